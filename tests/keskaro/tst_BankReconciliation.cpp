/*
 * Checks how the statement window compares the bank's balance with the validated operations, and
 * how it finds, shows and ticks what explains a gap. Statement builds a program folder holding
 * month(), a fixed date and the windows, then acts through the real controls. Typing a balance
 * sets the gap label and the find button; findAndChoose() runs the search and picks a line; the
 * tick button writes the marks, which storedVal() reads back from the account's file. The gap is
 * the bank's balance less the validated balance at the bank's date, so it is negative when the
 * bank has less.
 */
#include "Controls.h"
#include "Conventions.h"
#include "DatePicker.h"
#include "FixedToday.h"
#include "MainWindow.h"
#include "Paths.h"
#include "ScopedConventions.h"
#include "ScriptedDialogs.h"
#include "Settings.h"
#include "StatementWindow.h"
#include "TempProgramFolder.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <SQLiteCpp/SQLiteCpp.h>
#include <memory>

using Row = TempProgramFolder::Row;

namespace {
const QDate Today(2001, 9, 15);

// Validated at 15/09/2001: 2150 - 650 - 45,30 = 1454,70 €. The statement lists 15/08 to
// 15/09; the old cheque is before it, the last row after the bank's date.
QList<Row> month() {
    // The first field is the mark: "X" for a validated row, {} for one without, stored as NULL.
    // The expected explanations rest on these amounts: -61,30 and -21,00 make -82,30, and -33,33
    // stands alone. Changing a row means working out the gaps of the tests again.
    return {
        {"X", QDate(2001, 8, 10), "Salaire", "Salaire", 2150},
        {"X", QDate(2001, 8, 20), "Loyer", "Logement", -650},
        {{}, QDate(2001, 8, 28), "Essence", "Transport", -61.3},
        {{}, QDate(2001, 9, 3), "Cinéma", "Loisirs", -21},
        {"X", QDate(2001, 9, 5), "Électricité", "Logement", -45.3},
        {{}, QDate(2001, 9, 10), "Restaurant", "Alimentation", -42.15},
        {{}, QDate(2001, 7, 2), "Vieux chèque", "Divers", -33.33},
        {{}, QDate(2001, 9, 20), "Plus tard", "Divers", -5},
    };
}

// The statement on a program folder, opened as the menu opens it, with the franc display
// off and a decimal comma.
struct Statement {
    explicit Statement(const QList<Row>& rows = month()) {
        // The rows are written before the main window is made, and the franc display is switched
        // off before the statement is activated, so it opens with both in place.
        folder.addRows("Courant", rows);
        main = std::make_unique<MainWindow>(dialogs, MainWindow::Options{false});
        controlOf<QAction>(main, "AfficherdescorrespondancesenFrancs1")->setChecked(false);
        form = std::make_unique<StatementWindow>(*main, dialogs);
        form->FormActivate();
        dialogs.clear();
    }
    template <typename W> W* control(const char* name) const {
        W* widget = form->findChild<W*>(QString::fromLatin1(name));
        // A misspelt name stops the run here, so callers can use the pointer without testing it.
        if (!widget)
            qFatal("no control %s", name);
        return widget;
    }
    QLineEdit* balance() const { return control<QLineEdit>("EditSoldeBanque"); }
    DatePicker* bankDate() const { return control<DatePicker>("DateSoldeBanque"); }
    QLabel* gap() const { return control<QLabel>("LabelEcart"); }
    QPushButton* find() const { return control<QPushButton>("BtnTrouverEcart"); }
    QPushButton* tick() const { return control<QPushButton>("BtnPointerExplication"); }
    QLabel* explanation() const { return control<QLabel>("LabelExplication"); }

    // Types a balance as the user does, ending with Enter unless told.
    void type(const QString& text, bool enter = true) const {
        // Goes through key events, not setText(), so the field's own handling of keys and of Enter
        // is exercised. With an empty text, Delete alone empties the field.
        balance()->selectAll();
        QTest::keyClick(balance(), Qt::Key_Delete);
        QTest::keyClicks(balance(), text);
        if (enter)
            QTest::keyClick(balance(), Qt::Key_Return);
    }
    bool green() const {
        return gap()->palette().color(QPalette::WindowText) == QColor(Qt::darkGreen);
    }
    // Finds the gap, and picks the explanation at `row` of the list (none: -1, cancelled).
    QStringList findAndChoose(int row) {
        QStringList offered;
        // The script runs while the list is executing, so `offered` is filled before click()
        // returns. If the search opens no list it stays empty, which noExplanation() relies on.
        dialogs.onExec = [&](QDialog& dialog) {
            auto* list = dialog.findChild<QListWidget*>("ListeExplications");
            for (int k = 0; k < list->count(); ++k)
                offered << list->item(k)->text();
            if (row < 0)
                return int(QDialog::Rejected);
            list->setCurrentRow(row);
            return int(QDialog::Accepted);
        };
        find()->click();
        return offered;
    }
    // The rows selected in the grid, by description, and the current one.
    QStringList selected() const {
        QStringList texts;
        // Column 2 holds the description. The sort below makes the result independent of the order
        // of the rows in the grid.
        for (const QModelIndex& index :
             controlOf<QTableView>(form, "DBGrid1")->selectionModel()->selectedRows(2))
            texts << index.data().toString();
        texts.sort();
        return texts;
    }
    QString current() const {
        return controlOf<QTableView>(form, "DBGrid1")
            ->model()
            ->index(controlOf<QTableView>(form, "DBGrid1")->currentIndex().row(), 2)
            .data()
            .toString();
    }
    QString storedVal(const QString& description) const {
        // Reads the account's file, not the grid, so a mark counts once it is written. The
        // connection is read-only, SQLiteCpp's default. A missing mark reads "NULL" and a missing
        // row "absent", which tells an unticked operation from a deleted one.
        SQLite::Database db(QDir(folder.compte()).filePath("Courant.DB").toStdString());
        SQLite::Statement query(db, "SELECT ifnull(Val, 'NULL') FROM Operations "
                                    "WHERE Description=?");
        query.bind(1, description.toStdString());
        return query.executeStep() ? QString::fromStdString(query.getColumn(0)) : "absent";
    }

    // The order matters: members are made from the top down and destroyed from the bottom up. The
    // separator, the folder and the date are in place before the windows, and the statement goes
    // before the main window and the dialogs it was given.
    ScopedConventions comma{u','};
    TempProgramFolder folder;
    FixedToday today{Today};
    ScriptedDialogs dialogs;
    std::unique_ptr<MainWindow> main;
    std::unique_ptr<StatementWindow> form;
};
} // namespace

// A slot ending in _data fills the rows on which its namesake is run, once per row. Each test
// builds its own Statement, so no saved balance or mark carries over to the next.
class TestBankReconciliation : public QObject {
    Q_OBJECT
private slots:
    void gapWithTheValidatedBalance_data();
    void gapWithTheValidatedBalance();
    void rememberedPerAccount();
    void badBalanceChangesNothing_data();
    void badBalanceChangesNothing();
    void explanationShownAndTicked();
    void explanationBeforeTheStatementWidensIt();
    void slipIsShownNotTicked();
    void noExplanation_data();
    void noExplanation();
    void cancelledListChangesNothing();
    void rowGoneBeforeTickingChangesNothing();
    void explanationGoesWhenTheRowsChange_data();
    void explanationGoesWhenTheRowsChange();
};

void TestBankReconciliation::gapWithTheValidatedBalance_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QString>("label");
    QTest::addColumn<bool>("zero");
    // Worked from the 1454,70 validated at 15/09: 1500 - 1454,70 = 45,30, and 1372,40 - 1454,70 =
    // -82,30. At 31/08 the validated rows give 2150 - 650 = 1500, hence no gap.
    QTest::newRow("bank higher") << "1500" << Today << "Écart avec le solde validé: 45,30 €"
                                 << false;
    QTest::newRow("bank lower, point typed as comma")
        << "1372.4" << Today << "Écart avec le solde validé: -82,30 €" << false;
    QTest::newRow("equal") << "1454,70" << Today << "Écart avec le solde validé: 0,00 €" << true;
    // At an earlier date the electricity bill is not in the validated balance yet.
    QTest::newRow("earlier bank date")
        << "1500" << QDate(2001, 8, 31) << "Écart avec le solde validé: 0,00 €" << true;
    // No operation counts at this date, so the validated balance is 0 and the gap is the typed
    // amount itself.
    QTest::newRow("date before any operation")
        << "-12,5" << QDate(2001, 1, 1) << "Écart avec le solde validé: -12,50 €" << false;
}

void TestBankReconciliation::gapWithTheValidatedBalance() {
    QFETCH(QString, typed);
    QFETCH(QDate, date);
    QFETCH(QString, label);
    QFETCH(bool, zero);
    Statement s;
    // Nothing typed yet: no gap, the bank's date is the statement's end date.
    QCOMPARE(s.bankDate()->date(), Today);
    QCOMPARE(s.gap()->text(), QString());
    QVERIFY(!s.find()->isEnabled());

    s.bankDate()->setDate(date);
    // The gap follows the keys; the balance is kept when the field is left.
    s.type(typed, false);
    QCOMPARE(s.gap()->text(), label);
    QVERIFY(!engine::Settings::savedBankBalance("Courant"));
    QTest::keyClick(s.balance(), Qt::Key_Return);
    QVERIFY(engine::Settings::savedBankBalance("Courant"));
    QCOMPARE(s.gap()->text(), label);
    QCOMPARE(s.green(), zero);
    // With a gap of zero there is nothing to look for, so the search is off exactly when the label
    // is green.
    QCOMPARE(s.find()->isEnabled(), !zero);
    QVERIFY(s.dialogs.boxes.isEmpty());

    // The statement's own refresh (a tick in the grid) recounts the gap.
    controlOf<QTableView>(s.form, "DBGrid1")
        ->setCurrentIndex(controlOf<QTableView>(s.form, "DBGrid1")->model()->index(0, 1));
    const QString before = s.gap()->text();
    QTest::keyClick(controlOf<QTableView>(s.form, "DBGrid1"), Qt::Key_Space);
    // The listed rows lie between 15/08 and 15/09, so each counts at Today and toggling the first
    // one moves the gap. At an earlier bank date that row may fall outside the balance, and the
    // gap may rightly stay.
    if (date == Today)
        QVERIFY(s.gap()->text() != before);
}

void TestBankReconciliation::rememberedPerAccount() {
    Statement s;
    s.folder.createAccount("Epargne");
    // The account was created straight in the folder: the main window has to read the accounts
    // again, and the statement to be activated again, before Epargne is chosen below.
    s.main->reloadAccounts();
    s.form->FormActivate();
    s.bankDate()->setDate(QDate(2001, 9, 12));
    s.type("1400,5");
    QCOMPARE(s.balance()->text(), QString("1400,50"));

    // Epargne has no saved balance, so nothing of Courant's may show: the field is empty and the
    // date goes back to the statement's end.
    controlOf<QComboBox>(s.form, "ComboCompte")
        ->setCurrentIndex(controlOf<QComboBox>(s.form, "ComboCompte")->findText("Epargne"));
    QCOMPARE(s.balance()->text(), QString());
    QCOMPARE(s.bankDate()->date(), Today);
    // Without a balance, the bank's date follows the statement's end date.
    controlOf<DatePicker>(s.form, "DateTimeFin")->setDate(QDate(2001, 9, 14));
    QCOMPARE(s.bankDate()->date(), QDate(2001, 9, 14));

    // Courant gets back its own 12/09 although the statement's end was moved to 14/09: a saved
    // date wins over the end date. The gap is 1400,50 - 1454,70 = -54,20.
    controlOf<QComboBox>(s.form, "ComboCompte")
        ->setCurrentIndex(controlOf<QComboBox>(s.form, "ComboCompte")->findText("Courant"));
    QCOMPARE(s.balance()->text(), QString("1400,50"));
    QCOMPARE(s.bankDate()->date(), QDate(2001, 9, 12));
    QCOMPARE(s.gap()->text(), QString("Écart avec le solde validé: -54,20 €"));

    // Kept in perso.ini for the next start, whatever the separator then.
    const auto stored = engine::Settings::savedBankBalance("Courant");
    QVERIFY(stored);
    // The amount is kept in whole cents: 1400,50 is 140050.
    QCOMPARE(stored->solde, engine::Cents(140050));
    QCOMPARE(stored->date, QDate(2001, 9, 12));
    // A second window has typed nothing of its own, so what its field shows must come from the
    // saved balance.
    StatementWindow again(*s.main, s.dialogs);
    again.FormActivate();
    QCOMPARE(again.findChild<QLineEdit*>("EditSoldeBanque")->text(), QString("1400,50"));

    // An emptied field forgets it.
    s.type("");
    QVERIFY(!engine::Settings::savedBankBalance("Courant"));
    QCOMPARE(s.gap()->text(), QString());
    QVERIFY(s.dialogs.boxes.isEmpty());
}

void TestBankReconciliation::badBalanceChangesNothing_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("why");
    // Shared by the inputs that don't read as an amount; too many decimals and too large an amount
    // each give their own reason.
    const QString example = "tapez un montant comme 1234,56 ou -1234,56.";
    QTest::newRow("two separators") << "12,3,4" << example;
    QTest::newRow("lone minus") << "-" << example;
    QTest::newRow("minus inside") << "1-2" << example;
    QTest::newRow("fraction of a cent") << "12,345"
                                        << "deux décimales au plus.";
    QTest::newRow("separator at the end") << "12," << example;
    QTest::newRow("too large") << "99999999999999999"
                               << "le montant est trop grand.";
}

void TestBankReconciliation::badBalanceChangesNothing() {
    QFETCH(QString, typed);
    QFETCH(QString, why);
    Statement s;
    // A good balance first, saved by Enter, so there is something to lose: the refused input must
    // bring back "1500,00", not leave the field empty.
    s.type("1500");
    const QString label = s.gap()->text();
    const QString ini = engine::Paths::persoIni();
    QFile file(ini);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The raw bytes show a change to any entry of perso.ini, not just to the balance.
    const QByteArray before = file.readAll();
    file.close();

    s.type(typed);
    QCOMPARE(s.dialogs.texts("error"),
             QStringList{"Le solde « " + typed + " » ne se lit pas : " + why});
    QCOMPARE(s.dialogs.boxes.last().title, QStringLiteral("Trouver l'écart"));
    QCOMPARE(s.balance()->text(), QString("1500,00"));
    QCOMPARE(s.gap()->text(), label);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), before);
}

void TestBankReconciliation::explanationShownAndTicked() {
    Statement s;
    s.type("1372,40", false); // the button reads the balance still being typed
    QVERIFY(s.find()->isEnabled());
    const QStringList offered = s.findAndChoose(0);
    QCOMPARE(s.dialogs.texts("exec"), QStringList{"ExplicationsEcart"});
    // value(0) gives an empty string if nothing was offered, so the comparison fails instead of
    // the test crashing. The two amounts, -61,30 and -21,00, make up the whole gap.
    QCOMPARE(offered.value(0),
             QString("Pointer 2 opérations, total -82,30 € : « Essence » du "
                     "28/08/2001 (-61,30 €), « Cinéma » du 03/09/2001 (-21,00 €)"));
    // Its operations are selected in the grid, the current row on the first of them.
    QCOMPARE(s.selected(), QStringList({"Cinéma", "Essence"}));
    QCOMPARE(s.current(), QString("Essence"));
    QCOMPARE(s.form->compteAff().fieldText("Description"), QString("Essence"));
    QCOMPARE(s.explanation()->text(), offered.value(0));
    // The form is activated but not shown in these tests, so isVisible() would be false;
    // isVisibleTo() tells whether the button would appear with the form.
    QVERIFY(s.tick()->isVisibleTo(s.form.get()));
    QCOMPARE(s.tick()->text(), QString("&Pointer ces opérations"));

    s.tick()->click();
    QCOMPARE(s.storedVal("Essence"), QString("X"));
    QCOMPARE(s.storedVal("Cinéma"), QString("X"));
    QCOMPARE(s.gap()->text(), QString("Écart avec le solde validé: 0,00 €"));
    QVERIFY(s.green());
    QVERIFY(!s.find()->isEnabled());
    // The gap is explained: the explanation goes, the button stays to undo.
    QCOMPARE(s.explanation()->text(), QString());
    QVERIFY(s.tick()->isVisibleTo(s.form.get()));
    // Both rows now count in the validated balance: 1454,70 - 82,30 = 1372,40, the bank's figure.
    QCOMPARE(controlOf<QLabel>(s.form, "LabelSoldeF1")->text(),
             QString("Solde du compte (case non validée non comptée): 1372,40 €"));
    QCOMPARE(s.selected(), QStringList({"Cinéma", "Essence"}));

    // The same button puts the marks back.
    QCOMPARE(s.tick()->text(), QString("&Dépointer ces opérations"));
    s.tick()->click();
    // Unticking puts back NULL, which the rows had at first, and not an empty text.
    QCOMPARE(s.storedVal("Essence"), QString("NULL"));
    QCOMPARE(s.storedVal("Cinéma"), QString("NULL"));
    QCOMPARE(s.gap()->text(), QString("Écart avec le solde validé: -82,30 €"));
    QCOMPARE(s.explanation()->text(), offered.value(0));
    QVERIFY(s.dialogs.texts("error").isEmpty());
}

void TestBankReconciliation::explanationBeforeTheStatementWidensIt() {
    Statement s;
    // 1421,37 - 1454,70 = -33,33, the amount of the cheque alone. Its date is before the
    // statement's start of 15/08, so the start moves back to 02/07 for the row to be listed and
    // made current, while the end stays.
    s.type("1421,37"); // the old cheque of 2 July went through
    const QStringList offered = s.findAndChoose(0);
    QCOMPARE(offered.value(0), QString("Pointer « Vieux chèque » du 02/07/2001 : -33,33 €"));
    QCOMPARE(controlOf<DatePicker>(s.form, "DateTimeDebut")->date(), QDate(2001, 7, 2));
    QCOMPARE(controlOf<DatePicker>(s.form, "DateTimeFin")->date(), Today);
    QCOMPARE(s.current(), QString("Vieux chèque"));
    QCOMPARE(s.tick()->text(), QString("&Pointer l'opération"));
    s.tick()->click();
    QCOMPARE(s.storedVal("Vieux chèque"), QString("X"));
    QVERIFY(s.green());
}

void TestBankReconciliation::slipIsShownNotTicked() {
    Statement s;
    // 1445,70 - 1454,70 = -9,00, or 900 cents. Swapping two neighbouring digits always shifts an
    // amount by a multiple of 9 of its smallest unit, here 54 - 45 = 9, which is what the search
    // recognises.
    s.type("1445,70"); // the bill was 54,30 €, typed 45,30 €
    const QStringList offered = s.findAndChoose(0);
    QCOMPARE(offered.value(0),
             QString("Chiffres inversés ? « Électricité » du 05/09/2001 : saisi -45,30 €, "
                     "peut-être -54,30 € (l'écart est un multiple de 9 centimes)"));
    QCOMPARE(s.current(), QString("Électricité"));
    // The bill is already validated, so a mark can't close this gap: the text asks for a new
    // amount and the button stays hidden.
    QVERIFY(!s.tick()->isVisibleTo(s.form.get()));
    QVERIFY(s.explanation()->text().startsWith(offered.value(0)));
    QVERIFY(s.explanation()->text().contains("corriger son montant"));
}

void TestBankReconciliation::noExplanation_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QString>("message");
    // The unticked amounts are all negative, so they can't add up to a gap of +0,01, and one cent
    // is no multiple of 9.
    QTest::newRow("one cent") << "1454,71" << Today
                              << "Aucune explication trouvée\n\nVérifiez la date et le montant "
                                 "du relevé bancaire, ou cherchez une opération qui manque dans "
                                 "vos comptes.";
    QTest::newRow("date before any operation")
        << "100" << QDate(2001, 1, 1)
        << "Aucune explication trouvée\n\nAucune opération du compte n'entre dans le solde au "
           "01/01/2001 : vérifiez la date du relevé.";
}

void TestBankReconciliation::noExplanation() {
    QFETCH(QString, typed);
    QFETCH(QDate, date);
    QFETCH(QString, message);
    Statement s;
    s.bankDate()->setDate(date);
    s.type(typed);
    const QStringList offered = s.findAndChoose(0);
    QVERIFY(offered.isEmpty());
    QCOMPARE(s.dialogs.texts("information"), QStringList{message});
    QCOMPARE(s.dialogs.boxes.last().title, QStringLiteral("Trouver l'écart"));
    QVERIFY(s.dialogs.texts("exec").isEmpty());
    QCOMPARE(s.explanation()->text(), QString());
}

void TestBankReconciliation::cancelledListChangesNothing() {
    Statement s;
    s.type("1372,40");
    const QString current = s.current();
    const QDate start = controlOf<DatePicker>(s.form, "DateTimeDebut")->date();
    // A list with something in it proves that there was a choice to make, so the checks below are
    // about cancelling and not about a search that found nothing.
    QVERIFY(!s.findAndChoose(-1).isEmpty());
    QCOMPARE(s.current(), current);
    QCOMPARE(controlOf<DatePicker>(s.form, "DateTimeDebut")->date(), start);
    QCOMPARE(s.explanation()->text(), QString());
    QVERIFY(!s.tick()->isVisibleTo(s.form.get()));
}

// Another program deleted one of the rows after the search: nothing is ticked.
void TestBankReconciliation::rowGoneBeforeTickingChangesNothing() {
    Statement s;
    s.type("1372,40");
    s.findAndChoose(0);
    {
        // The braces close this connection before the click, so it doesn't hold the file while the
        // statement works on it.
        SQLite::Database db(QDir(s.folder.compte()).filePath("Courant.DB").toStdString(),
                            SQLite::OPEN_READWRITE);
        db.exec("DELETE FROM Operations WHERE Description='Cinéma'");
    }
    s.tick()->click();
    QCOMPARE(s.dialogs.texts("error").size(), 1);
    QVERIFY(s.dialogs.texts("error").front().contains("aucune n'a été pointée"));
    // Essence still exists but must stay unticked: marking it alone would leave a gap of -21,00
    // under an explanation that promised to close it.
    QCOMPARE(s.storedVal("Essence"), QString("NULL"));
    QCOMPARE(s.tick()->text(), QString("&Pointer ces opérations"));
}

void TestBankReconciliation::explanationGoesWhenTheRowsChange_data() {
    QTest::addColumn<QString>("change"); // SQL on the account's file
    QTest::addColumn<bool>("reopened");  // the statement closed meanwhile, else refreshed
    QTest::addColumn<bool>("kept");
    // An amount of -50,30 instead of -54,30 leaves a gap: 2150 - 650 - 50,30 = 1449,70, and
    // 1445,70 less that is -4,00. The explanation then has to go because its row changed, not
    // because the gap closed.
    const QString corrected = "UPDATE Operations SET Prix=-50.3 WHERE Description='Électricité'";
    QTest::newRow("corrected, statement refreshed") << corrected << false << false;
    QTest::newRow("corrected, statement reopened") << corrected << true << false;
    // The bill's row is untouched here, but validating Cinéma moves the gap from -9,00 to 1445,70
    // - 1433,70 = 12,00, which the swapped digits no longer explain.
    QTest::newRow("another row ticked")
        << "UPDATE Operations SET Val='X' WHERE Description='Cinéma'" << true << false;
    QTest::newRow("row gone") << "DELETE FROM Operations WHERE Description='Électricité'" << true
                              << false;
    // Renaming a row other than the bill leaves the amounts, the marks and the gap of -9,00 as
    // they were, so the text stays.
    QTest::newRow("unrelated row renamed")
        << "UPDATE Operations SET Description='Ciné' WHERE Description='Cinéma'" << true << true;
}

// The explanation is told for the rows it was drawn from: once they change, a statement
// refreshed or opened again no longer shows it under the new gap.
void TestBankReconciliation::explanationGoesWhenTheRowsChange() {
    QFETCH(QString, change);
    QFETCH(bool, reopened);
    QFETCH(bool, kept);
    Statement s;
    s.type("1445,70"); // the bill was 54,30 €, typed 45,30 €
    s.findAndChoose(0);
    const QString shown = s.explanation()->text();
    QVERIFY(shown.startsWith("Chiffres inversés ? « Électricité »"));
    // reject() closes the statement but the form object lives on, so FormActivate() below reopens
    // the same one, where an explanation it had kept could still show.
    if (reopened)
        s.form->reject();
    {
        SQLite::Database db(QDir(s.folder.compte()).filePath("Courant.DB").toStdString(),
                            SQLite::OPEN_READWRITE);
        db.exec(change.toStdString());
    }
    if (reopened)
        s.form->FormActivate();
    else
        s.form->rafraichir();
    // The saved balance still gives a gap in each case, so an empty explanation can't be put down
    // to an empty balance field.
    QVERIFY(!s.gap()->text().isEmpty());
    QCOMPARE(s.explanation()->text(), kept ? shown : QString());
    QVERIFY(s.dialogs.texts("error").isEmpty());
}

QTEST_MAIN(TestBankReconciliation)
#include "tst_BankReconciliation.moc"
