/*
 * Enters a single transfer between two categories and writes it with today's date. ShowModal
 * resets the fields and runs the window; the amount field calls EditValKeyUp for the franc echo,
 * and BtnValiderClick checks the amount before handing it to the engine. A successful write clears
 * the amount but does not close the window, so transfers can be entered one after another. The
 * delete button hands over to a separate removal window, if one was set.
 */
#include "CategoryTransferWindow.h"
#include "EntryChecks.h"
#include "Named.h"

#include "AmountField.h"
#include "AmountText.h"
#include "CategoryTransferRemovalDialog.h"
#include "Conventions.h"
#include "Dialogs.h"
#include "Guard.h"
#include "MainContext.h"
#include "SharedListCombo.h"
#include "Transfers.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>

CategoryTransferWindow::CategoryTransferWindow(MainContext& main, Dialogs& dialogs, QWidget* parent)
    : QDialog(parent), m_main(main), m_dialogs(dialogs) {
    setObjectName(QStringLiteral("Form2"));
    setWindowTitle(QStringLiteral("Virement entre categorie"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);

    Label1 = named(new QLabel(QStringLiteral("Catégorie à débiter:"), this), "Label1");
    ComboCategorie = named(new QComboBox(this), "ComboCategorie");
    montrerListe(ComboCategorie, m_main.modeleCategories());
    Label2 = named(new QLabel(QStringLiteral("Catégorie à créditer:"), this), "Label2");
    ComboCategorie1 = named(new QComboBox(this), "ComboCategorie1");
    montrerListe(ComboCategorie1, m_main.modeleCategories());
    Label3 = named(new QLabel(QStringLiteral("Transfert de:"), this), "Label3");
    EditVal = named(new AmountField(this), "EditVal");
    Label4 = named(new QLabel(QStringLiteral("Euro(s)"), this), "Label4");
    LabelMontant = named(new QLabel(this), "LabelMontant");
    // The label starts empty in a window sized by its layout. Reserving 180 pixels keeps an echo
    // that fits in them from widening the window.
    LabelMontant->setMinimumWidth(180);
    BtnValider = named(new QPushButton(style()->standardIcon(QStyle::SP_DialogApplyButton),
                                       QStringLiteral("      &Valider"), this),
                       "BtnValider");
    // Enter clicks this button, so an amount can be validated without leaving its field.
    BtnValider->setDefault(true);
    BitBtn1 = named(new QPushButton(style()->standardIcon(QStyle::SP_TrashIcon),
                                    QStringLiteral("&Supprimer un virement"), this),
                    "BitBtn1");
    for (QComboBox* combo : {ComboCategorie, ComboCategorie1})
        combo->setMinimumWidth(180);

    auto* grid = new QGridLayout(this);
    grid->addWidget(Label1, 0, 0);
    grid->addWidget(ComboCategorie, 0, 1, 1, 2);
    grid->addWidget(Label2, 1, 0);
    grid->addWidget(ComboCategorie1, 1, 1, 1, 2);
    grid->addWidget(Label3, 2, 0);
    grid->addWidget(EditVal, 2, 1);
    grid->addWidget(Label4, 2, 2);
    grid->addWidget(LabelMontant, 3, 1, 1, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(BtnValider);
    buttons->addStretch();
    buttons->addWidget(BitBtn1);
    grid->addLayout(buttons, 4, 0, 1, 3);
    // The window keeps the size its layout asks for and cannot be resized by the user. It still
    // follows the layout if a control needs more room.
    grid->setSizeConstraint(QLayout::SetFixedSize);

    // The chain follows the order of entry and must be declared in that order, since each call
    // places its second widget just after its first.
    QWidget::setTabOrder(ComboCategorie, ComboCategorie1);
    QWidget::setTabOrder(ComboCategorie1, EditVal);
    QWidget::setTabOrder(EditVal, BtnValider);
    QWidget::setTabOrder(BtnValider, BitBtn1);

    EditVal->setEcho(m_dialogs, this, [this] { EditValKeyUp(); });
    connectGuarded(BtnValider, &QPushButton::clicked, this, m_dialogs,
                   [this] { BtnValiderClick(); });
    connectGuarded(BitBtn1, &QPushButton::clicked, this, m_dialogs, [this] { BitBtn1Click(); });
}

// Resets before showing, so each opening starts with an empty amount whatever was left in the
// field last time.
int CategoryTransferWindow::ShowModal() {
    FormActivate();
    return m_dialogs.exec(*this);
}

// Both combos return to their first entry. The focus goes to the category to debit, the first
// field of the tab order.
void CategoryTransferWindow::FormActivate() {
    LabelMontant->clear();
    selectFirst(ComboCategorie1);
    selectFirst(ComboCategorie);
    EditVal->clear();
    ComboCategorie->setFocus();
}

// Runs on text still being typed, so it passes the raw text and the separator on. When franc
// display is off the label stays empty.
void CategoryTransferWindow::EditValKeyUp() {
    if (m_main.francDisplay())
        LabelMontant->setText(
            engine::francEcho(EditVal->text(), engine::conventions().decimalSeparator));
}

// Checks, writes, then clears. A refusal returns before the write and keeps the typed amount for
// correction.
void CategoryTransferWindow::BtnValiderClick() {
    // Refused here, before a series number is used.
    engine::TransferEntry entry; // a one-off transfer: no days, no period
    // Only the amount and its separator are filled in; the other fields of the entry keep their
    // defaults, unlike in CategorySeriesWindow, which passes dates and months too.
    entry.montant = EditVal->text();
    entry.decimalSeparator = engine::conventions().decimalSeparator;
    const engine::TransferCheck check = engine::checkTransferEntry(entry);
    if (!transferAccepted(m_dialogs, this, check))
        return;
    // The debited category comes first, the credited one second; swapping them would reverse the
    // transfer. The amount is the value produced by the check.
    engine::addCategoryTransfer(ComboCategorie->currentText(), ComboCategorie1->currentText(),
                                check.montant, engine::Clock::today());
    // The categories stay selected for a next transfer, but the amount has to be typed again, so a
    // repeated click does not carry it twice.
    EditVal->clear();
    LabelMontant->clear();
}

// The removal window is optional: while none has been set, a click has no effect.
void CategoryTransferWindow::BitBtn1Click() {
    if (m_removal)
        m_removal->ShowModal();
}
