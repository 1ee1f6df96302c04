/*
 * Enters a transfer between two categories that repeats every few months and has the engine write
 * the whole series in one call. ShowModal first resets the entry through FormActivate, then runs
 * the window. While the amount is edited, EditValKeyUp may show a franc echo under it;
 * BtnValiderClick checks the entry and writes it. The window is not closed by a successful write,
 * so several series can be entered in a row. Both the echo and the check read the amount as text,
 * with the decimal separator of the engine's conventions.
 */
#include "CategorySeriesWindow.h"
#include "DatePicker.h"
#include "Named.h"

#include "AmountField.h"
#include "AmountText.h"
#include "CategoryTransferRemovalDialog.h"
#include "Conventions.h"
#include "Dialogs.h"
#include "EntryChecks.h"
#include "Guard.h"
#include "MainContext.h"
#include "MonthSpinBox.h"
#include "SharedListCombo.h"
#include "Transfers.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>

namespace {
DatePicker* datePicker(QWidget* parent, const char* name) {
    return named(new DatePicker(parent), name);
}
} // namespace

CategorySeriesWindow::CategorySeriesWindow(MainContext& main, Dialogs& dialogs, QWidget* parent)
    : QDialog(parent), m_main(main), m_dialogs(dialogs) {
    setObjectName(QStringLiteral("Form3"));
    setWindowTitle(QStringLiteral("Virement automatique entre catégorie"));

    Label1 = named(new QLabel(QStringLiteral("Catégorie à débiter:"), this), "Label1");
    ComboCategorie = named(new QComboBox(this), "ComboCategorie");
    // Both combos are filled from the same modeleCategories() of the main context, so the debit
    // and credit sides offer the same categories.
    montrerListe(ComboCategorie, m_main.modeleCategories());
    ValComptDebit = named(new QLabel(this), "ValComptDebit");
    Label2 = named(new QLabel(QStringLiteral("Catégorie à créditer:"), this), "Label2");
    ComboCategorie1 = named(new QComboBox(this), "ComboCategorie1");
    montrerListe(ComboCategorie1, m_main.modeleCategories());
    ValComptCredit = named(new QLabel(this), "ValComptCredit");
    Label3 = named(new QLabel(QStringLiteral("Transfert de:"), this), "Label3");
    EditVal = named(new AmountField(this), "EditVal");
    Label4 = named(new QLabel(QStringLiteral("Euro(s)"), this), "Label4");
    LabelMontant = named(new QLabel(this), "LabelMontant");
    Label5 = named(new QLabel(QStringLiteral("Date de debut:"), this), "Label5");
    DateTimeDebut = datePicker(this, "DateTimeDebut");
    Label6 = named(new QLabel(QStringLiteral("Date de fin:"), this), "Label6");
    DateTimeFin = datePicker(this, "DateTimeFin");
    v = named(new QLabel(QStringLiteral("à raison d'une fois tous les  "), this), "v");
    SpinEdit1 = named(new MonthSpinBox(this), "SpinEdit1");
    Label8 =
        named(new QLabel(QStringLiteral("mois à partir de la date de début."), this), "Label8");
    BitBtn1 = named(new QPushButton(style()->standardIcon(QStyle::SP_TrashIcon),
                                    QStringLiteral("&Supprimer un virement"), this),
                    "BitBtn1");
    BtnValider = named(new QPushButton(style()->standardIcon(QStyle::SP_DialogApplyButton),
                                       QStringLiteral("      &Valider"), this),
                       "BtnValider");
    // As the default button it is also clicked by Enter, which is why BtnValiderClick cannot count
    // on the focus having left the field being typed in.
    BtnValider->setDefault(true);
    for (QComboBox* combo : {ComboCategorie, ComboCategorie1})
        combo->setMinimumWidth(180);

    auto* grid = new QGridLayout(this);
    grid->addWidget(Label1, 0, 0);
    grid->addWidget(ComboCategorie, 0, 1, 1, 2);
    grid->addWidget(ValComptDebit, 0, 3);
    grid->addWidget(Label2, 1, 0);
    grid->addWidget(ComboCategorie1, 1, 1, 1, 2);
    grid->addWidget(ValComptCredit, 1, 3);
    grid->addWidget(Label3, 2, 0);
    grid->addWidget(EditVal, 2, 1);
    grid->addWidget(Label4, 2, 2);
    grid->addWidget(LabelMontant, 3, 1, 1, 3);
    grid->addWidget(Label5, 4, 0);
    grid->addWidget(DateTimeDebut, 4, 1);
    grid->addWidget(Label6, 5, 0);
    grid->addWidget(DateTimeFin, 5, 1);
    // Three widgets form one sentence around the number of months; the stretch at the end keeps
    // them together when the window is widened.
    auto* sentence = new QHBoxLayout;
    sentence->setSpacing(2);
    sentence->addWidget(v);
    sentence->addWidget(SpinEdit1);
    sentence->addWidget(Label8);
    sentence->addStretch();
    grid->addLayout(sentence, 6, 0, 1, 4);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(BitBtn1);
    buttons->addStretch();
    buttons->addWidget(BtnValider);
    // Row 7 holds no widget. It takes the spare height, which keeps the button row at the bottom
    // of the window.
    grid->setRowStretch(7, 1);
    grid->addLayout(buttons, 8, 0, 1, 4);
    grid->setColumnStretch(3, 1);

    // Each call places its second widget right after its first, so the chain has to be written in
    // the order the user will follow.
    QWidget::setTabOrder(ComboCategorie, ComboCategorie1);
    QWidget::setTabOrder(ComboCategorie1, EditVal);
    QWidget::setTabOrder(EditVal, DateTimeDebut);
    QWidget::setTabOrder(DateTimeDebut, DateTimeFin);
    QWidget::setTabOrder(DateTimeFin, SpinEdit1);
    QWidget::setTabOrder(SpinEdit1, BitBtn1);
    QWidget::setTabOrder(BitBtn1, BtnValider);

    EditVal->setEcho(m_dialogs, this, [this] { EditValKeyUp(); });
    connectGuarded(BtnValider, &QPushButton::clicked, this, m_dialogs,
                   [this] { BtnValiderClick(); });
    connectGuarded(BitBtn1, &QPushButton::clicked, this, m_dialogs, [this] { BitBtn1Click(); });
    // Comes after the controls are built, since it writes to both date pickers.
    FormCreate();
}

// The reset comes before exec, which returns only once the window is closed. The result is the one
// Dialogs::exec gives.
int CategorySeriesWindow::ShowModal() {
    FormActivate();
    return m_dialogs.exec(*this);
}

// Run by the constructor and not by ShowModal: dates chosen by the user are still there when the
// same window is opened again. Today is taken from the engine's clock, as in the other transfer
// windows.
void CategorySeriesWindow::FormCreate() {
    DateTimeDebut->setDate(engine::Clock::today());
    DateTimeFin->setDate(engine::Clock::today());
}

// Clears the amount with its echo and puts both combos back on their first entry. The dates and
// the number of months are left as they were at the last use.
void CategorySeriesWindow::FormActivate() {
    LabelMontant->clear();
    selectFirst(ComboCategorie1);
    selectFirst(ComboCategorie);
    EditVal->clear();
    ComboCategorie->setFocus();
}

// Without franc display the label is not touched and stays empty, as FormActivate left it. The
// echo works from the raw text, since the amount is not checked before BtnValiderClick.
void CategorySeriesWindow::EditValKeyUp() {
    if (m_main.francDisplay())
        LabelMontant->setText(
            engine::francEcho(EditVal->text(), engine::conventions().decimalSeparator));
}

// Works in a fixed order: settle the number of months, check, write, then clear. Nothing is
// written until the check has accepted the amount, dates and interval together.
void CategorySeriesWindow::BtnValiderClick() {
    // Enter or a click may validate while the spin field still holds what was typed.
    SpinEdit1->interpretText();
    // If 30 was typed in the spin field, value() is already 24 at this point, because
    // interpretText has run MonthSpinBox::fixup. Without that call the check and the write could
    // both use the number held before the typing.
    const engine::TransferCheck check = engine::checkTransferEntry(
        {EditVal->text(), engine::conventions().decimalSeparator, DateTimeDebut->date(),
         DateTimeFin->date(), SpinEdit1->value()});
    // A refusal leaves before the fields are cleared, so the user can correct what was typed.
    if (!transferAccepted(m_dialogs, this, check))
        return;
    // The category to debit goes first, the one to credit second. The amount is the one the check
    // produced from the text, so it is not parsed a second time.
    engine::addCategorySeries(ComboCategorie->currentText(), ComboCategorie1->currentText(),
                              check.montant, DateTimeDebut->date(), DateTimeFin->date(),
                              SpinEdit1->value());
    // The amount goes but the categories, dates and interval stay, so a second click does not
    // carry the same amount again.
    EditVal->clear();
    LabelMontant->clear();
}

// Without a window given through setRemovalWindow the button does nothing.
void CategorySeriesWindow::BitBtn1Click() {
    if (m_removal)
        m_removal->ShowModal();
}
