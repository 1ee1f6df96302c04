/*
 * Enters a series of movements of one amount on one account, repeated every given number of months
 * between two dates. The constructor builds the controls and sets both dates; ShowModal() then
 * clears the amount and returns the lists to their first entry at each opening. Validating passes
 * the entry through the transfer check, gives the amount its sign from the chosen direction and
 * hands the series to the engine. The window stays open afterwards, ready for another series.
 */
#include "AccountSeriesWindow.h"
#include "DatePicker.h"
#include "Named.h"

#include "AmountField.h"
#include "AmountText.h"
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
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QVBoxLayout>

namespace {
// Put in the field at construction and again after each series added. FormActivate() leaves the
// description alone, so a text typed but not validated is still there when the same window opens
// again.
const QString DescriptionParDefaut = QStringLiteral("Virement automatique");

DatePicker* datePicker(QWidget* parent, const char* name) {
    return named(new DatePicker(parent), name);
}
} // namespace

AccountSeriesWindow::AccountSeriesWindow(MainContext& main, Dialogs& dialogs, QWidget* parent)
    : QDialog(parent), m_main(main), m_dialogs(dialogs) {
    setObjectName(QStringLiteral("Form4"));
    setWindowTitle(QStringLiteral("Virement automatique"));
    // The hint only concerns the window frame on Windows; the fixed size itself comes from the
    // layout constraint set further down.
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);

    GroupBox1 = named(new QGroupBox(this), "GroupBox1");
    GroupBox1->setFlat(true);
    // The selector goes by object name, so it must match the name given to the box; the rule then
    // spares any other group box.
    GroupBox1->setStyleSheet(QStringLiteral("QGroupBox#GroupBox1 { border: none; }"));
    QWidget* box = GroupBox1;
    CreditBox = named(new QRadioButton(QStringLiteral("Créditer ou"), box), "CreditBox");
    // Must agree with the first text of Label2, since followDirection() runs only on a click. The
    // two radio buttons share a parent, so Qt keeps them exclusive and reading CreditBox alone
    // gives the direction.
    CreditBox->setChecked(true);
    RadioButton2 = named(new QRadioButton(QStringLiteral("débiter"), box), "RadioButton2");
    Label2 = named(new QLabel(QStringLiteral("Compte à créditer"), box), "Label2");
    ComboCompte = named(new QComboBox(box), "ComboCompte");
    montrerListe(ComboCompte, m_main.modeleComptes());
    Label7 = named(new QLabel(QStringLiteral("Catégorie:"), box), "Label7");
    ComboCategorie = named(new QComboBox(box), "ComboCategorie");
    montrerListe(ComboCategorie, m_main.modeleCategories());
    Label3 = named(new QLabel(QStringLiteral("Transfert de:"), box), "Label3");
    EditVal = named(new AmountField(box), "EditVal");
    Label4 = named(new QLabel(QStringLiteral("Euro(s)"), box), "Label4");
    LabelMontant = named(new QLabel(box), "LabelMontant");
    Label5 = named(new QLabel(QStringLiteral("Date de debut:"), box), "Label5");
    DateTimeDebut = datePicker(box, "DateTimeDebut");
    Label6 = named(new QLabel(QStringLiteral("Date de fin:"), box), "Label6");
    DateTimeFin = datePicker(box, "DateTimeFin");
    v = named(new QLabel(QStringLiteral("à raison d'une fois tous les  "), box), "v");
    SpinEdit1 = named(new MonthSpinBox(box), "SpinEdit1");
    Label8 = named(new QLabel(QStringLiteral("mois à partir de la date de début."), box), "Label8");
    Label1 = named(new QLabel(QStringLiteral("Déscription"), box), "Label1");
    EditDescription = named(new QLineEdit(DescriptionParDefaut, box), "EditDescription");
    BtnValider = named(new QPushButton(style()->standardIcon(QStyle::SP_DialogApplyButton),
                                       QStringLiteral("       &Valider"), box),
                       "BtnValider");
    BtnValider->setDefault(true);
    for (QComboBox* combo : {ComboCompte, ComboCategorie})
        combo->setMinimumWidth(160);

    auto* grid = new QGridLayout(box);
    auto* direction = new QHBoxLayout;
    direction->addWidget(CreditBox);
    direction->addWidget(RadioButton2);
    direction->addStretch();
    grid->addLayout(direction, 0, 0, 1, 4);
    grid->addWidget(Label2, 1, 0);
    grid->addWidget(ComboCompte, 1, 1, 1, 2);
    grid->addWidget(Label7, 2, 0);
    grid->addWidget(ComboCategorie, 2, 1, 1, 2);
    grid->addWidget(Label3, 3, 0);
    grid->addWidget(EditVal, 3, 1);
    grid->addWidget(Label4, 3, 2);
    grid->addWidget(LabelMontant, 4, 1, 1, 3);
    grid->addWidget(Label5, 5, 0);
    grid->addWidget(DateTimeDebut, 5, 1);
    grid->addWidget(Label6, 6, 0);
    grid->addWidget(DateTimeFin, 6, 1);
    auto* sentence = new QHBoxLayout;
    sentence->setSpacing(2);
    sentence->addWidget(v);
    sentence->addWidget(SpinEdit1);
    sentence->addWidget(Label8);
    sentence->addStretch();
    grid->addLayout(sentence, 7, 0, 1, 4);
    grid->addWidget(Label1, 8, 0);
    grid->addWidget(EditDescription, 8, 1, 1, 3);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BtnValider);
    grid->addLayout(buttons, 9, 0, 1, 4);
    // The last column takes the spare width, which keeps the labels and fields of the first three
    // close together.
    grid->setColumnStretch(3, 1);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(GroupBox1);
    // The window takes the size its contents ask for, and the user cannot resize it.
    outer->setSizeConstraint(QLayout::SetFixedSize);

    // From the top down, as the controls stand.
    QWidget::setTabOrder(CreditBox, RadioButton2);
    // Each call places its second control just after its first, so the chain must be built in
    // order. A control inserted in the middle needs a link on both sides.
    QWidget::setTabOrder(RadioButton2, ComboCompte);
    QWidget::setTabOrder(ComboCompte, ComboCategorie);
    QWidget::setTabOrder(ComboCategorie, EditVal);
    QWidget::setTabOrder(EditVal, DateTimeDebut);
    QWidget::setTabOrder(DateTimeDebut, DateTimeFin);
    QWidget::setTabOrder(DateTimeFin, SpinEdit1);
    QWidget::setTabOrder(SpinEdit1, EditDescription);
    QWidget::setTabOrder(EditDescription, BtnValider);

    // clicked answers the user only: code that calls setChecked() must also call
    // followDirection(), or the label would name the wrong direction.
    connect(CreditBox, &QRadioButton::clicked, this, &AccountSeriesWindow::CreditBoxClick);
    connect(RadioButton2, &QRadioButton::clicked, this, &AccountSeriesWindow::RadioButton2Click);
    EditVal->setEcho(m_dialogs, this, [this] { EditValKeyUp(); });
    connectGuarded(BtnValider, &QPushButton::clicked, this, m_dialogs,
                   [this] { BtnValiderClick(); });
    // Comes last because it writes to the date fields, which must already exist.
    FormCreate();
}

// The reset comes before exec(), which returns only when the window closes.
int AccountSeriesWindow::ShowModal() {
    FormActivate();
    return m_dialogs.exec(*this);
}

// Done once, not at each opening, so dates chosen earlier are kept when the same window is shown
// again.
void AccountSeriesWindow::FormCreate() {
    DateTimeDebut->setDate(engine::Clock::today());
    DateTimeFin->setDate(engine::Clock::today());
}

// Direction, dates, interval and description are not reset here and keep their last values. The
// echo label is cleared with the amount, as it would otherwise still show the former one.
void AccountSeriesWindow::FormActivate() {
    LabelMontant->clear();
    selectFirst(ComboCompte);
    selectFirst(ComboCategorie);
    EditVal->clear();
    ComboCompte->setFocus();
}

void AccountSeriesWindow::followDirection() {
    Label2->setText(CreditBox->isChecked() ? QStringLiteral("Compte à créditer")
                                           : QStringLiteral("Compte à débiter"));
}

void AccountSeriesWindow::CreditBoxClick() {
    followDirection();
}

void AccountSeriesWindow::RadioButton2Click() {
    followDirection();
}

// Without franc display the label is never filled and stays empty. The echo works from the raw
// text, with the same decimal separator as the check made on validating.
void AccountSeriesWindow::EditValKeyUp() {
    if (m_main.francDisplay())
        LabelMontant->setText(
            engine::francEcho(EditVal->text(), engine::conventions().decimalSeparator));
}

// When the check is refused nothing is added or cleared, so the user can correct the entry in
// place.
void AccountSeriesWindow::BtnValiderClick() {
    // Enter or a click may validate while the spin field still holds what was typed.
    SpinEdit1->interpretText();
    // The values go by position: amount text, separator, start, end, then months. The two dates
    // sit side by side with the same type, so the compiler would not notice them swapped.
    const engine::TransferCheck check = engine::checkTransferEntry(
        {EditVal->text(), engine::conventions().decimalSeparator, DateTimeDebut->date(),
         DateTimeFin->date(), SpinEdit1->value()});
    if (!transferAccepted(m_dialogs, this, check))
        return;
    // The direction lives only in the sign: a checked amount of 50 is passed as 50 to credit and
    // as -50 to debit.
    const double montant = CreditBox->isChecked() ? check.montant : -check.montant;
    engine::addAccountSeries(ComboCompte->currentText(), EditDescription->text(), montant,
                             ComboCategorie->currentText(), DateTimeDebut->date(),
                             DateTimeFin->date(), SpinEdit1->value());
    // With the amount gone, a second Enter does not carry the same sum again. Account, category,
    // dates and interval stay for a similar series.
    EditVal->clear();
    LabelMontant->clear();
    EditDescription->setText(DescriptionParDefaut);
}
