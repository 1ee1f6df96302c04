/*
 * Edits one stored operation in a modal dialog, addressed by an account name and a row id. The
 * controls are built once, in the constructor; each ShowModalOn call records the address, reloads
 * the fields from storage through FormActivate and only then runs the dialog. Saving checks the
 * fields, reads the stored row again, then updates it in place or moves it to another account's
 * table. m_compte and m_rowId follow the row when it moves. Loading and saving both rely on
 * operationActuelle, which throws when there is no such row.
 */
#include "OperationEditor.h"

#include "DatePicker.h"
#include "EntryChecks.h"
#include "Geometry.h"
#include "Named.h"
#include "SharedListCombo.h"

#include "Accounts.h"
#include "AmountField.h"
#include "AmountText.h"
#include "Conventions.h"
#include "Dialogs.h"
#include "Guard.h"
#include "MainContext.h"
#include "OperationTypes.h"
#include "Operations.h"
#include "Settings.h"

#include <QCollator>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <algorithm>

namespace {
// The earliest date that the date picker offers.
const QDate EarliestDate(2001, 1, 1);
} // namespace

OperationEditor::OperationEditor(MainContext& main, Dialogs& dialogs, QWidget* parent)
    : QDialog(parent), m_main(main), m_dialogs(dialogs) {
    setObjectName(QStringLiteral("Form9"));
    setWindowTitle(QStringLiteral("Modifier"));
    buildControls();
}

OperationEditor::~OperationEditor() = default;

void OperationEditor::buildControls() {
    GroupBox1 = named(new QGroupBox(QStringLiteral("Modifier une operation"), this), "GroupBox1");
    // The given places, moved right where a text of this desktop's font would be cut.
    const auto after = [](std::initializer_list<QWidget*> column, int at) {
        // Widgets need their geometry before they are passed here, since only their right edges
        // count. QRect::right() is left + width - 1, so ComboDescription (x 8, width 201) ends at
        // 208 and pushes the next column to 215, past the given 213.
        for (QWidget* w : column)
            at = qMax(at, w->geometry().right() + 7);
        return at;
    };

    Label1 =
        Geometry::label(GroupBox1, "Label1", QStringLiteral("Description/Référence:"), {8, 16});
    ComboDescription = named(new QComboBox(GroupBox1), "ComboDescription");
    ComboDescription->setEditable(true);
    ComboDescription->setInsertPolicy(QComboBox::NoInsert);
    ComboDescription->setGeometry(8, 32, 201, 21);

    int x = after({Label1, ComboDescription}, 213);
    Label5 = Geometry::label(GroupBox1, "Label5", QStringLiteral("Débit (ou credit):"), {x, 16});
    ComboDebit = named(new QComboBox(GroupBox1), "ComboDebit");
    ComboDebit->addItems({engine::TypeImmediat, engine::TypeDiffere});
    // Adding items to an empty combo selects the first one; this undoes that, so no kind is chosen
    // until an operation is loaded.
    ComboDebit->setCurrentIndex(-1);
    ComboDebit->setGeometry(x, 32, qMax(94, ComboDebit->sizeHint().width()), 21);

    x = after({Label5, ComboDebit}, 314);
    Label2 = Geometry::label(GroupBox1, "Label2", QStringLiteral("Montant (€):"), {x, 16});
    EditMontant = named(new AmountField(GroupBox1), "EditMontant");
    EditMontant->setGeometry(x, 32, 72, 21);

    x = after({Label2, EditMontant}, 392);
    Label3 = Geometry::label(GroupBox1, "Label3", QStringLiteral("Date opération:"), {x, 16});
    DateTime1 = named(new DatePicker(GroupBox1), "DateTime1");
    DateTime1->setMinimumDate(EarliestDate);
    DateTime1->setGeometry(x, 32, std::max({82, DateTime1->sizeHint().width(), Label3->width()}),
                           21);

    Label4 = Geometry::label(GroupBox1, "Label4", QStringLiteral("Compte à debiter (ou créditer):"),
                             {8, 58});
    ComboCompte = named(new QComboBox(GroupBox1), "ComboCompte");
    // The combo is given the context's own model rather than a copy of the names, so FormActivate
    // only selects in it and never refills it. The category combo works the same way.
    montrerListe(ComboCompte, m_main.modeleComptes());
    ComboCompte->setGeometry(8, 74, qMax(161, Label4->width()), 21);

    x = after({Label4, ComboCompte}, 176);
    Label6 = Geometry::label(GroupBox1, "Label6", QStringLiteral("Catégorie:"), {x, 58});
    ComboCategorie = named(new QComboBox(GroupBox1), "ComboCategorie");
    montrerListe(ComboCategorie, m_main.modeleCategories());
    ComboCategorie->setGeometry(x, 74, 136, 21);

    x = after({ComboCategorie}, 312);
    LabelMontant = named(new QLabel(GroupBox1), "LabelMontant");
    LabelMontant->setGeometry(x, 56, 165, 15);

    BitBtn1 = named(new QPushButton(style()->standardIcon(QStyle::SP_DialogApplyButton),
                                    QStringLiteral("  &Modifier"), GroupBox1),
                    "BitBtn1");
    BitBtn1->setGeometry(after({ComboCategorie}, 340), 72, 125, 25);
    BitBtn1->setDefault(true);
    BitBtn1->setAutoDefault(true);

    // The + 1 turns a right-edge coordinate into a width. If the font widens nothing, LabelMontant
    // starts at 318 and ends at 482, so the result is 482 + 7 + 1 = 490 and wins over 481.
    const int width = qMax(481, after({DateTime1, BitBtn1, LabelMontant}, 0) + 1);
    GroupBox1->setGeometry(0, 0, width, 105);
    setFixedSize(width, 105);

    // As the fields stand, and as in the main window.
    QWidget::setTabOrder(ComboDescription, ComboDebit);
    // Each call places its second widget just after its first, so the calls have to follow the
    // chain from start to end.
    QWidget::setTabOrder(ComboDebit, EditMontant);
    QWidget::setTabOrder(EditMontant, DateTime1);
    QWidget::setTabOrder(DateTime1, ComboCompte);
    QWidget::setTabOrder(ComboCompte, ComboCategorie);
    QWidget::setTabOrder(ComboCategorie, BitBtn1);

    connectGuarded(BitBtn1, &QPushButton::clicked, this, m_dialogs, [this] { BitBtn1Click(); });
    EditMontant->setEcho(m_dialogs, this, [this] { EditMontantKeyUp(); });
}

// The address must be stored before FormActivate, which reads the row through it. When loading
// fails, the dialog is not run and the caller gets Rejected, the same answer as for a cancelled
// edit.
int OperationEditor::ShowModalOn(const QString& compte, qint64 rowId) {
    m_compte = compte;
    m_rowId = rowId;
    // Applied at each opening because the option can change in between, and before the dialog is
    // shown because Qt hides a visible window when its flags change.
    setWindowFlag(Qt::WindowStaysOnTopHint, m_main.alwaysOnTop());
    if (!guarded(m_dialogs, this, [this]() { FormActivate(); }))
        return QDialog::Rejected;
    return m_dialogs.exec(*this);
}

void OperationEditor::FormActivate() {
    QStringList descriptions = engine::Settings::allDescriptions();
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // The sort is stable, so descriptions that differ only in case keep the order in which the
    // settings gave them.
    std::stable_sort(
        descriptions.begin(), descriptions.end(),
        [&](const QString& a, const QString& b) { return collator.compare(a, b) < 0; });
    ComboDescription->clear();
    ComboDescription->addItems(descriptions);

    const engine::Operation operation = operationActuelle();
    const engine::OperationValues& values = operation.values;
    // Set after the list is filled, since adding items to an empty editable combo puts the first
    // one in its edit field. The text need not be in the list.
    ComboDescription->setEditText(values.description);
    ComboCategorie->setCurrentIndex(
        ComboCategorie->findText(values.categorie, Qt::MatchExactly | Qt::MatchCaseSensitive));
    const int debit = ComboDebit->findText(values.type, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (debit >= 0)
        ComboDebit->setCurrentIndex(debit);
    // BitBtn1Click repeats this exact formatting to detect an untouched amount, so both calls must
    // change together.
    EditMontant->setText(
        engine::formatGeneral(values.prix, engine::conventions().decimalSeparator));
    // An older operation keeps its date: the picker reaches back to it for this opening.
    const QDate date = values.date;
    // The minimum is set before the date so that the older date is in range. An operation of
    // 1999-12-31 lowers it to that day; the next opening on one from 2005 puts back 2001-01-01.
    DateTime1->setMinimumDate(date.isValid() && date < EarliestDate ? date : EarliestDate);
    if (date.isValid())
        DateTime1->setDate(date);
    ComboCompte->setCurrentIndex(
        ComboCompte->findText(m_compte, Qt::MatchExactly | Qt::MatchCaseSensitive));
    // Loading involves no key press, so the franc text is computed here once. The other branch
    // removes what an earlier opening may have left.
    if (m_main.francDisplay())
        EditMontantKeyUp();
    else
        LabelMontant->clear();
    // Each opening starts at the first field, whichever field the last one ended in.
    ComboDescription->setFocus();
}

void OperationEditor::EditMontantKeyUp() {
    if (m_main.francDisplay())
        LabelMontant->setText(texteFrancs(QStringLiteral("Montant (FF):"), EditMontant->text()));
}

// Reads storage on every call, with nothing cached. An editor that was never given an operation
// (empty account, id -1) and a row that has since disappeared end in the same error.
engine::Operation OperationEditor::operationActuelle() const {
    std::optional<engine::Operation> operation;
    if (!m_compte.isEmpty() && m_rowId >= 0)
        operation = engine::readOperation(engine::accountTable(m_compte), m_rowId);
    if (!operation)
        throw engine::EngineError(QStringLiteral("Il n'y a aucune opération à modifier."));
    return *operation;
}

void OperationEditor::BitBtn1Click() {
    // A refused date says why under its field; the operation waits for a real one.
    if (!DateTime1->interpretText()) {
        DateTime1->setFocus();
        return;
    }
    const QString description = ComboDescription->currentText();
    if (!champsOperationRemplis(m_dialogs, this, description, EditMontant->text(),
                                ComboCategorie->currentText()))
        return;
    // Read again at save time: a row deleted since the opening throws here, before anything is
    // written.
    const engine::Operation operation = operationActuelle();
    // The amount is read before anything is written, so a refused text changes nothing. An
    // amount left as it was shown keeps its stored value, even one typed with a fraction of
    // a cent before such amounts were refused.
    const QChar sep = engine::conventions().decimalSeparator;
    // A stored 12.345 left as displayed gives equal texts and goes back as 12.345, without passing
    // through parseMoney. Any other text is parsed and may be refused.
    const double prix = EditMontant->text() == engine::formatGeneral(operation.values.prix, sep)
                            ? operation.values.prix
                            : engine::parseMoney(EditMontant->text(), sep);
    // Remembered first: nothing is written when the description cannot be.
    m_main.SauvDescPerso(description);
    const engine::OperationValues values{description, prix, ComboDebit->currentText(),
                                         ComboCategorie->currentText(), DateTime1->date()};
    const QString compte = ComboCompte->currentText();
    if (compte != m_compte) {
        // The row gets a new id in the destination table. If the move throws, neither member is
        // assigned and both still name the original row.
        m_rowId = engine::moveOperation(engine::accountTable(m_compte), operation.rowId,
                                        engine::accountTable(compte), values);
        m_compte = compte;
    } else {
        engine::updateOperation(engine::accountTable(m_compte), operation.rowId, values);
    }
    // The dialog closes before the signal, and m_compte already names the destination, so a
    // listener calling compte() gets the account that now holds the operation.
    accept();
    emit operationModifiee();
}
