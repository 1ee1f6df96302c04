/*
 * Drives the dialog that edits one stored bank operation from the statement window, and checks
 * both what it shows and what ends up in the account files. A fixture builds a temporary program
 * folder, fixes the date, and wires the main window, statement and editor together, with scripted
 * dialogs in place of modal ones. A test selects a row, opens the editor on it, changes fields,
 * presses the confirm button, then compares the SQLite rows, dialog result and recorded messages.
 * The cases cover saves in place, moves, and refusals or failures that must leave both files
 * unchanged.
 */
#include "AmountField.h"
#include "AmountText.h"
#include "Controls.h"
#include "Conventions.h"
#include "DatePicker.h"
#include "FixedToday.h"
#include "MainWindow.h"
#include "OperationEditor.h"
#include "Paths.h"
#include "ScopedConventions.h"
#include "ScriptedDialogs.h"
#include "Settings.h"
#include "StatementWindow.h"
#include "TempProgramFolder.h"

#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <SQLiteCpp/SQLiteCpp.h>
#include <memory>

using Row = TempProgramFolder::Row;

namespace {
// One constant serves both as the stored Type of a row and as the text expected in ComboDebit,
// accents included.
const QString Differe = QStringLiteral("différé fin mois");

// The statement open on "Courant" (15/08/2001 to 15/09/2001) with the editor wired to it.
struct Editing {
    // Both accounts are written to disk before the windows are made, so the windows find them when
    // they load. Epargne is left empty: it is the target of the moves, and a row found there has
    // to come from the editor.
    explicit Editing(const QList<Row>& rows) {
        folder.addRows("Courant", rows);
        folder.createAccount("Epargne");
        main = std::make_unique<MainWindow>(dialogs, MainWindow::Options{false});
        statement = std::make_unique<StatementWindow>(*main, dialogs);
        editor = std::make_unique<OperationEditor>(*main, dialogs);
        // "&Editer" on the statement reaches the editor through this callback, which hands over
        // the account name and the rowid of the operation.
        statement->setEditor(
            [this](const QString& compte, qint64 rowId) { editor->ShowModalOn(compte, rowId); });
        // Makes the statement read its rows again after a save; the tests that look at listed() or
        // at the current record afterwards depend on it.
        QObject::connect(editor.get(), &OperationEditor::operationModifiee, statement.get(),
                         &StatementWindow::rafraichir);
        // Fills the statement's grid. Whatever this start recorded is dropped right after, so a
        // test begins with an empty list of dialogs.
        statement->FormActivate();
        dialogs.clear();
    }
    // Makes a row current and activates the editor on it, as "&Editer" does.
    void open(const QString& description) {
        // Column 2 holds the description. The loop does not stop at a match, so of two equal
        // descriptions the last becomes current; with no match the current row stays as it was,
        // which the comparison below is there to catch.
        QAbstractItemModel* model = controlOf<QTableView>(statement, "DBGrid1")->model();
        for (int row = 0; row < model->rowCount(); ++row) {
            if (model->index(row, 2).data().toString() == description)
                controlOf<QTableView>(statement, "DBGrid1")->setCurrentIndex(model->index(row, 0));
        }
        QCOMPARE(statement->compteAff().fieldText("Description"), description);
        // A QDialog keeps the result of its last closing. Set to 0 here, a result() that is still
        // 0 after a click means that this opening was not accepted.
        editor->setResult(0);
        statement->Editer1Click();
        // The opening is recorded as well; dropping it leaves in the list what the test's own
        // actions cause.
        dialogs.clear();
    }
    // The stored rows of an account as "Val|Date|Description|Categorie|Prix|Type".
    QStringList stored(const QString& account) const {
        // Reads through a connection of its own, which SQLiteCpp opens read-only by default, so
        // the rows are those committed to the file and not what the windows hold in memory.
        SQLite::Database db(QDir(folder.compte()).filePath(account + ".DB").toStdString());
        // IFNULL tells a NULL tick from an empty one: an unticked sample row begins with "|", a
        // row moved to another account with "NULL|". The rowid order makes first() and last()
        // independent of the sort shown in the grid. Prix comes back with a point whatever the
        // separator, 1500 as "1500.0".
        SQLite::Statement query(db, "SELECT IFNULL(Val,'NULL'), Date, Description, Categorie, "
                                    "Prix, Type FROM Operations ORDER BY rowid");
        QStringList rows;
        while (query.executeStep()) {
            QStringList fields;
            for (int i = 0; i < 6; ++i)
                fields << QString::fromStdString(query.getColumn(i).getString());
            rows << fields.join('|');
        }
        return rows;
    }
    // The descriptions as the grid has them, within its date range and in its sort order, whereas
    // stored() sees the whole file.
    QStringList listed() const {
        QStringList texts;
        QAbstractItemModel* model = controlOf<QTableView>(statement, "DBGrid1")->model();
        for (int row = 0; row < model->rowCount(); ++row)
            texts << model->index(row, 2).data().toString();
        return texts;
    }

    // The order of these members matters. The folder, the date and the dialogs exist before the
    // constructor body makes the windows, and destruction runs backwards: editor, statement and
    // main window go before the dialogs they were given a reference to.
    TempProgramFolder folder;
    FixedToday today{QDate(2001, 9, 15)};
    ScriptedDialogs dialogs;
    std::unique_ptr<MainWindow> main;
    std::unique_ptr<StatementWindow> statement;
    std::unique_ptr<OperationEditor> editor;
};

// Both dates lie in the statement's range, so both rows are listed. Loyer is ticked, deferred and
// negative; Salaire is unticked and gives no type, which is stored as "immédiat".
QList<Row> sample() {
    return {{"X", QDate(2001, 9, 5), "Loyer", "Logement", -12.5, Differe},
            {"", QDate(2001, 9, 10), "Salaire", "Salaire", 1500}};
}
} // namespace

// QtTest runs the private slots in their declared order and calls a slot ending in _data first, to
// get the rows for the test of the same name. Each test builds its own Editing, so neither files
// nor windows carry over from one to the next.
class TestOperationEditor : public QObject {
    Q_OBJECT
private slots:
    void activationShowsTheRow_data();
    void activationShowsTheRow();
    void checks_data();
    void checks();
    void unknownCategoryIsNotSelected();
    void eachOpeningStartsAtTheDescription();
    void editInPlace_data();
    void editInPlace();
    void dateOutsideTheRangeLeavesTheList();
    void olderDateIsKept();
    void moveToAnotherAccount();
    void refusedAmountChangesNothing_data();
    void refusedAmountChangesNothing();
    void storedFractionOfACentIsKept();
    void failingTargetKeepsTheOperation();
    void failedDescriptionWriteChangesNothing_data();
    void failedDescriptionWriteChangesNothing();
    void mainDescriptionKeepsItsText_data();
    void mainDescriptionKeepsItsText();
};

// At 6.55957 francs to the euro, -12.5 gives -81.994625, shown rounded as -81,99. The separator
// has to reach the amount field and the label alike, and with the francs switched off the label is
// empty.
void TestOperationEditor::activationShowsTheRow_data() {
    QTest::addColumn<QChar>("separator");
    QTest::addColumn<bool>("francs");
    QTest::addColumn<QString>("amount");
    QTest::addColumn<QString>("francText");
    QTest::newRow("comma, francs") << QChar(',') << true << "-12,5"
                                   << "Montant (FF):-81,99";
    QTest::newRow("point, francs") << QChar('.') << true << "-12.5"
                                   << "Montant (FF):-81.99";
    QTest::newRow("comma, no francs") << QChar(',') << false << "-12,5"
                                      << "";
}

void TestOperationEditor::activationShowsTheRow() {
    QFETCH(QChar, separator);
    QFETCH(bool, francs);
    QFETCH(QString, amount);
    QFETCH(QString, francText);
    // Declared before the fixture, so the separator is in force while the windows are built and
    // filled, and until they are gone.
    ScopedConventions sep(separator);
    Editing e(sample());
    // Set in both cases and before the opening, so the label does not depend on the option's
    // default.
    controlOf<QAction>(e.main, "AfficherdescorrespondancesenFrancs1")->setChecked(francs);
    e.open("Loyer");
    QCOMPARE(controlOf<QComboBox>(e.editor, "ComboDescription")->currentText(), QString("Loyer"));
    QCOMPARE(controlOf<QComboBox>(e.editor, "ComboCategorie")->currentText(), QString("Logement"));
    QCOMPARE(controlOf<QComboBox>(e.editor, "ComboDebit")->currentText(), Differe);
    QCOMPARE(controlOf<AmountField>(e.editor, "EditMontant")->text(), amount);
    QCOMPARE(controlOf<DatePicker>(e.editor, "DateTime1")->date(), QDate(2001, 9, 5));
    QCOMPARE(controlOf<QComboBox>(e.editor, "ComboCompte")->currentText(), QString("Courant"));
    QCOMPARE(e.editor->compte(), QString("Courant"));
    QCOMPARE(controlOf<QLabel>(e.editor, "LabelMontant")->text(), francText);
}

// Each row breaks one rule and meets the other two, so the expected message can come from one
// check alone. Category 0 is the first entry of the combo, -1 no selection.
void TestOperationEditor::checks_data() {
    QTest::addColumn<QString>("description");
    QTest::addColumn<QString>("amount");
    QTest::addColumn<int>("category");
    QTest::addColumn<QString>("message");
    QTest::newRow("description") << ""
                                 << "5" << 0 << "Vous n'avez pas indiqué de référence";
    QTest::newRow("amount") << "Loyer"
                            << "" << 0 << "Vous n'avez pas indiqué de montant";
    QTest::newRow("category") << "Loyer"
                              << "5" << -1 << "Vous n'avez pas indiqué de catégorie";
}

void TestOperationEditor::checks() {
    QFETCH(QString, description);
    QFETCH(QString, amount);
    QFETCH(int, category);
    QFETCH(QString, message);
    Editing e(sample());
    e.open("Loyer");
    const QStringList before = e.stored("Courant");
    controlOf<QComboBox>(e.editor, "ComboDescription")->setEditText(description);
    controlOf<AmountField>(e.editor, "EditMontant")->setText(amount);
    controlOf<QComboBox>(e.editor, "ComboCategorie")->setCurrentIndex(category);
    // The account is changed too: if the move began before the checks, a row would appear in
    // Epargne or vanish from Courant.
    controlOf<QComboBox>(e.editor, "ComboCompte")
        ->setCurrentIndex(controlOf<QComboBox>(e.editor, "ComboCompte")->findText("Epargne"));
    controlOf<QPushButton>(e.editor, "BitBtn1")->click();
    QCOMPARE(e.dialogs.texts("error"), QStringList({message}));
    QCOMPARE(e.stored("Courant"), before);
    QCOMPARE(e.stored("Epargne"), QStringList());
    // Still the 0 set by open(): the refusal did not accept the dialog.
    QCOMPARE(e.editor->result(), 0);
}

void TestOperationEditor::unknownCategoryIsNotSelected() {
    // The row carries a category that the combo does not offer. The combo must then show no
    // selection instead of some other entry, or a plain save would silently change the category;
    // the user has to choose one before the save goes through.
    Editing e({{"", QDate(2001, 9, 5), "Cadeau", "Rubrique supprimée", -20}});
    e.open("Cadeau");
    QCOMPARE(controlOf<QComboBox>(e.editor, "ComboCategorie")->currentIndex(), -1);
    e.editor->BitBtn1Click();
    QCOMPARE(e.dialogs.texts("error"), QStringList({"Vous n'avez pas indiqué de catégorie"}));
}

// The same editor object serves both openings, so a focus left on the amount would still be there
// the second time unless the opening moves it back.
void TestOperationEditor::eachOpeningStartsAtTheDescription() {
    Editing e(sample());
    e.open("Loyer");
    auto* description = controlOf<QComboBox>(e.editor, "ComboDescription");
    QCOMPARE(e.editor->focusWidget(), description);
    controlOf<AmountField>(e.editor, "EditMontant")->setFocus();
    e.open("Salaire");
    QCOMPARE(e.editor->focusWidget(), description);
}

void TestOperationEditor::editInPlace_data() {
    QTest::addColumn<QChar>("separator");
    QTest::addColumn<QString>("amount");
    QTest::newRow("comma") << QChar(',') << "-42,75";
    QTest::newRow("point") << QChar('.') << "-42.75";
}

void TestOperationEditor::editInPlace() {
    QFETCH(QChar, separator);
    QFETCH(QString, amount);
    ScopedConventions sep(separator);
    Editing e(sample());
    e.open("Loyer");
    // The 16 characters taken 4 times make 64, cut to 60, which is 10 more than the 50 that are
    // stored. Neither cut ends on a space, so trimming could not blur the comparison.
    const QString longText = QString("Loyer septembre ").repeated(4).left(60);
    controlOf<QComboBox>(e.editor, "ComboDescription")->setEditText(longText);
    controlOf<AmountField>(e.editor, "EditMontant")->setText(amount);
    // Index 0 is "immédiat", as the stored row shows below. With this, every field of the row
    // except its tick is changed.
    controlOf<QComboBox>(e.editor, "ComboDebit")->setCurrentIndex(0);
    controlOf<QComboBox>(e.editor, "ComboCategorie")
        ->setCurrentIndex(controlOf<QComboBox>(e.editor, "ComboCategorie")->findText("Divers"));
    controlOf<DatePicker>(e.editor, "DateTime1")->setDate(QDate(2001, 9, 7));
    e.editor->BitBtn1Click();
    QVERIFY(e.dialogs.boxes.isEmpty());
    QCOMPARE(e.editor->result(), int(QDialog::Accepted));
    // The mark is kept; the description is cut to its field and remembered whole.
    QCOMPARE(e.stored("Courant").first(),
             "X|2001-09-07|" + longText.left(50) + "|Divers|-42.75|immédiat");
    QVERIFY(engine::Settings::rememberedDescriptions().contains(longText));
    QCOMPARE(e.statement->compteAff().tableName(), QString("Courant.DB"));
    QCOMPARE(e.statement->compteAff().recNo(), 0);
}

void TestOperationEditor::dateOutsideTheRangeLeavesTheList() {
    Editing e(sample());
    e.open("Salaire");
    // 2 October is past the end of the statement's range, 15/09/2001, so the row leaves the grid.
    // It must still be in the file with its new date, which is why the stored rows are checked as
    // well.
    controlOf<DatePicker>(e.editor, "DateTime1")->setDate(QDate(2001, 10, 2));
    e.editor->BitBtn1Click();
    QCOMPARE(e.listed(), QStringList({"Loyer"}));
    QCOMPARE(e.stored("Courant").last(), QString("|2001-10-02|Salaire|Salaire|1500.0|immédiat"));
}

void TestOperationEditor::olderDateIsKept() {
    Editing e({{"X", QDate(2000, 6, 15), "Ancienne", "Divers", 10},
               {"", QDate(2001, 9, 5), "Récente", "Divers", 20}});
    // The statement's range starts on 15/08/2001 here; without an earlier start the row of 2000
    // would not be listed and could not be opened.
    controlOf<DatePicker>(e.statement, "DateTimeDebut")->setDate(QDate(2000, 1, 1));
    e.open("Ancienne");
    // The picker's usual minimum is 01/01/2001. Showing 15/06/2000 needs that minimum lowered for
    // this opening; a date pushed up to the minimum would be saved with the next change of another
    // field.
    QCOMPARE(controlOf<DatePicker>(e.editor, "DateTime1")->date(), QDate(2000, 6, 15));
    controlOf<QComboBox>(e.editor, "ComboDescription")->setEditText("Ancienne opération");
    e.editor->BitBtn1Click();
    QCOMPARE(e.stored("Courant").first(),
             QString("X|2000-06-15|Ancienne opération|Divers|10.0|immédiat"));

    // The next opening offers no day before 2001 again.
    e.open("Récente");
    QCOMPARE(controlOf<DatePicker>(e.editor, "DateTime1")->minimumDate(), QDate(2001, 1, 1));
}

void TestOperationEditor::moveToAnotherAccount() {
    Editing e(sample());
    // An order other than the one at opening, so the checks at the end can tell whether the move
    // brings it back.
    e.statement->DBGrid1TitleClick(4); // sorted by amount
    e.open("Loyer");
    controlOf<QComboBox>(e.editor, "ComboCompte")
        ->setCurrentIndex(controlOf<QComboBox>(e.editor, "ComboCompte")->findText("Epargne"));
    e.editor->BitBtn1Click();
    QVERIFY(e.dialogs.boxes.isEmpty());
    QCOMPARE(e.editor->result(), int(QDialog::Accepted));
    QCOMPARE(e.stored("Courant"), QStringList({"|2001-09-10|Salaire|Salaire|1500.0|immédiat"}));
    // The amount, date, category and type go along, but the tick does not: the "X" of the source
    // row becomes NULL in the new account.
    QCOMPARE(e.stored("Epargne"),
             QStringList({"NULL|2001-09-05|Loyer|Logement|-12.5|différé fin mois"}));
    // The statement shows the operation's own account again, sort order unchanged.
    QCOMPARE(e.statement->compteAff().tableName(), QString("Courant.DB"));
    QCOMPARE(e.statement->compteAff().indexFieldNames(), QString("Prix;Date"));
    QCOMPARE(e.listed(), QStringList({"Salaire"}));
}

// Both refusals run with the account kept and with it changed, since a save in place and a move
// touch different files. "12,5,0" has two separators and is no number; "-45,006" is a number, but
// with three decimals.
void TestOperationEditor::refusedAmountChangesNothing_data() {
    QTest::addColumn<QString>("account");
    QTest::addColumn<QString>("amount");
    QTest::addColumn<QString>("message");
    const QString fraction = "'-45,006' n'est pas un montant correct : deux décimales au plus.";
    QTest::newRow("same account") << "Courant"
                                  << "12,5,0" << engine::notANumberMessage("12,5,0");
    QTest::newRow("moved") << "Epargne"
                           << "12,5,0" << engine::notANumberMessage("12,5,0");
    QTest::newRow("fraction of a cent") << "Courant"
                                        << "-45,006" << fraction;
    QTest::newRow("fraction of a cent, moved") << "Epargne"
                                               << "-45,006" << fraction;
}

// A row stored with a fraction of a cent before such amounts were refused keeps it while
// its amount is left as shown; a new amount is read in cents.
void TestOperationEditor::storedFractionOfACentIsKept() {
    ScopedConventions sep(u',');
    Editing e({{"", QDate(2001, 9, 5), "Ancienne", "Divers", -45.005}});
    e.open("Ancienne");
    QCOMPARE(controlOf<AmountField>(e.editor, "EditMontant")->text(), "-45,005");
    // Just the description changes. The amount still reads "-45,005" as it was shown, so its third
    // decimal is not refused and -45.005 is written back unrounded.
    controlOf<QComboBox>(e.editor, "ComboDescription")->setEditText("Renommée");
    controlOf<QPushButton>(e.editor, "BitBtn1")->click();
    QCOMPARE(e.dialogs.texts("error"), QStringList());
    QCOMPARE(e.stored("Courant"), QStringList({"|2001-09-05|Renommée|Divers|-45.005|immédiat"}));
    e.open("Renommée");
    // A retyped amount has to meet the rule of two decimals: "-45,01" does, and replaces the old
    // fraction.
    controlOf<AmountField>(e.editor, "EditMontant")->setText("-45,01");
    controlOf<QPushButton>(e.editor, "BitBtn1")->click();
    QCOMPARE(e.dialogs.texts("error"), QStringList());
    QCOMPARE(e.stored("Courant"), QStringList({"|2001-09-05|Renommée|Divers|-45.01|immédiat"}));
}

void TestOperationEditor::refusedAmountChangesNothing() {
    QFETCH(QString, account);
    QFETCH(QString, amount);
    QFETCH(QString, message);
    ScopedConventions sep(u',');
    Editing e(sample());
    e.open("Loyer");
    const QStringList before = e.stored("Courant");
    controlOf<QComboBox>(e.editor, "ComboDescription")->setEditText("Nouvelle description");
    controlOf<AmountField>(e.editor, "EditMontant")->setText(amount);
    controlOf<QComboBox>(e.editor, "ComboCompte")
        ->setCurrentIndex(controlOf<QComboBox>(e.editor, "ComboCompte")->findText(account));
    controlOf<QPushButton>(e.editor, "BitBtn1")->click();
    QCOMPARE(e.dialogs.texts("error"), QStringList({message}));
    QCOMPARE(e.stored("Courant"), before);
    QCOMPARE(e.stored("Epargne"), QStringList());
    // The amount has to be refused before the description is remembered, or a failed save would
    // still add an entry to the settings.
    QVERIFY(!engine::Settings::rememberedDescriptions().contains("Nouvelle description"));
    // Back in Browse, the table holds no pending edit that a later change of record could write.
    QCOMPARE(e.statement->compteAff().state(), engine::Table::State::Browse);
    QCOMPARE(e.editor->result(), 0);
}

void TestOperationEditor::failingTargetKeepsTheOperation() {
    Editing e(sample());
    {
        // The trigger is stored in the file, so it also stops inserts made through the windows'
        // own connections. Creating it needs OPEN_READWRITE, and the block closes this connection
        // before the move is tried.
        SQLite::Database db(QDir(e.folder.compte()).filePath("Epargne.DB").toStdString(),
                            SQLite::OPEN_READWRITE);
        db.exec("CREATE TRIGGER refuse BEFORE INSERT ON Operations "
                "BEGIN SELECT RAISE(ABORT, 'écriture refusée'); END");
    }
    e.open("Loyer");
    const QStringList before = e.stored("Courant");
    controlOf<QComboBox>(e.editor, "ComboCompte")
        ->setCurrentIndex(controlOf<QComboBox>(e.editor, "ComboCompte")->findText("Epargne"));
    controlOf<QPushButton>(e.editor, "BitBtn1")->click();
    QCOMPARE(e.dialogs.texts("error").size(), 1);
    QVERIFY(e.dialogs.texts("error").first().contains("Epargne"));
    // The target refuses its insert, so the source row must still be there: a move that deleted
    // first and kept the deletion would lose the operation.
    QCOMPARE(e.stored("Courant"), before);
    QCOMPARE(e.stored("Epargne"), QStringList());
    QCOMPARE(e.editor->result(), 0);

    // The file is left usable: the same move to a sound account works.
    e.folder.createAccount("Livret");
    // Livret was created after the combo was filled; without the reload, findText would give -1
    // and no account would be selected.
    e.main->reloadAccounts();
    e.open("Loyer");
    controlOf<QComboBox>(e.editor, "ComboCompte")
        ->setCurrentIndex(controlOf<QComboBox>(e.editor, "ComboCompte")->findText("Livret"));
    e.editor->BitBtn1Click();
    QCOMPARE(e.stored("Livret").size(), 1);
    QCOMPARE(e.stored("Courant").size(), 1);
}

void TestOperationEditor::failedDescriptionWriteChangesNothing_data() {
    QTest::addColumn<QString>("account");
    QTest::newRow("same account") << "Courant";
    QTest::newRow("moved") << "Epargne";
}

// A new description that perso.ini cannot take: the error shows and nothing is written,
// however often "Modifier" is pressed; the statement stays on the operation.
void TestOperationEditor::failedDescriptionWriteChangesNothing() {
    QFETCH(QString, account);
    Editing e(sample());
    // The file goes first, because mkpath cannot create a folder where a file of that name stands.
    // With a folder at that path, the settings can no longer be written.
    QFile::remove(engine::Paths::persoIni());
    QVERIFY(QDir().mkpath(engine::Paths::persoIni())); // a folder in its place
    e.open("Loyer");
    const QStringList before = e.stored("Courant");
    controlOf<QComboBox>(e.editor, "ComboDescription")->setEditText("Loyer d'octobre");
    controlOf<QComboBox>(e.editor, "ComboCompte")
        ->setCurrentIndex(controlOf<QComboBox>(e.editor, "ComboCompte")->findText(account));
    // The recorded errors add up, so their number equals the press: 1, then 2. The second press
    // shows that the first failure did not leave the description marked as known, which would let
    // the save go through.
    for (int press = 1; press <= 2; ++press) {
        controlOf<QPushButton>(e.editor, "BitBtn1")->click();
        QCOMPARE(e.dialogs.texts("error").size(), press);
        QCOMPARE(e.stored("Courant"), before);
        QCOMPARE(e.stored("Epargne"), QStringList());
        QCOMPARE(e.editor->result(), 0);
        QCOMPARE(e.statement->compteAff().fieldText("Description"), QString("Loyer"));
    }
}

void TestOperationEditor::mainDescriptionKeepsItsText_data() {
    QTest::addColumn<QString>("inMain");
    QTest::newRow("empty after an entry") << "";
    QTest::newRow("being typed") << "0612345678";
}

// The editor remembers a new description: the main window offers it, and its own field
// keeps what it held instead of showing the first remembered description.
void TestOperationEditor::mainDescriptionKeepsItsText() {
    QFETCH(QString, inMain);
    Editing e(sample());
    // Puts a description in the main window's list, so there is a first entry that a refilled
    // combo could wrongly show.
    e.main->SauvDescPerso("Auchan");
    auto* mainDescription = controlOf<QComboBox>(e.main, "ComboDescription");
    // Removing the selection also empties the text of an editable combo, so the text is set after
    // it and not before.
    mainDescription->setCurrentIndex(-1);
    mainDescription->setEditText(inMain);
    e.open("Loyer");
    controlOf<QComboBox>(e.editor, "ComboDescription")->setEditText("Boulangerie");
    e.editor->BitBtn1Click();
    QCOMPARE(e.editor->result(), int(QDialog::Accepted));
    QVERIFY(mainDescription->findText("Boulangerie") >= 0);
    QCOMPARE(mainDescription->currentText(), inMain);
    QCOMPARE(mainDescription->currentIndex(), -1);
}

QTEST_MAIN(TestOperationEditor)
#include "tst_OperationEditor.moc"
