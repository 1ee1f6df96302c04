/*
 * Runs a removal window against a real table of six operations and checks what is left, what was
 * asked and what the statement shows. Setup writes the rows, opens a filtered statement on them,
 * positions it and shows the form on that row. The tests then pick a ComboBox1 entry, queue an
 * answer and click BitBtn1, in that order, because the click reads both. The outcome is read back
 * from the table file, the recorded dialogs and the counters that the form's signal updates.
 */
#include "Controls.h"
#include "Dialogs.h"
#include "ScriptedDialogs.h"
#include "TableDump.h"
#include "TempProgramFolder.h"

#include "Balances.h"
#include "MainWindow.h"
#include "Operations.h"
#include "Paths.h"
#include "SeriesRemovalDialog.h"
#include "Table.h"

#include <QComboBox>
#include <QPushButton>
#include <QtTest>

namespace {
// Expects day first: "05/03/2003" is 5 March. Text that does not fit the pattern gives an invalid
// QDate, not an error.
QDate d(const char* text) {
    return QDate::fromString(QString::fromLatin1(text), "dd/MM/yyyy");
}

TempProgramFolder::Row row(const char* date, double prix, const char* type) {
    TempProgramFolder::Row r;
    r.date = d(date);
    r.description = QStringLiteral("op");
    r.prix = prix;
    // Read as UTF-8 because of the accent in "immédiat"; the loop in Setup decodes its argument
    // the same way, so the two compare equal.
    r.type = QString::fromUtf8(type);
    return r;
}

// The removal window opened from a statement of "Courant" that lists March 2003 only,
// positioned on one row. The statement's balance is the year's.
struct Setup {
    // Declaration order matters here: members are built from top to bottom and destroyed in
    // reverse. The form goes before the main window and the dialogs it was given, and the folder
    // outlives the table opened on its files.
    TempProgramFolder folder;
    ScriptedDialogs dialogs;
    MainWindow main{dialogs, MainWindow::Options{false}};
    SeriesRemovalDialog form{main, dialogs, &main};
    engine::Table compteAff{engine::DatabaseCompte, QStringLiteral("Courant.DB")};
    int refreshed = 0;
    double solde = 0;

    // The type must occur among the March rows, as the loop below stops on nothing else. For
    // "VirAuto3" it passes the 1000 and -20 rows and stops on the -50 of 5 March, with two earlier
    // and one later row of the series hidden by the filter.
    explicit Setup(const char* type) {
        folder.addRows("Courant",
                       {row("05/01/2003", -50, "VirAuto3"), row("05/02/2003", -50, "VirAuto3"),
                        row("05/03/2003", 1000, "immédiat"), row("05/03/2003", -20, "VirAuto4"),
                        row("05/03/2003", -50, "VirAuto3"), row("05/04/2003", -50, "VirAuto3")});
        compteAff.setFilter("Date>='01/03/2003'and Date<='31/03/2003' and Type<>'interne'");
        compteAff.setFiltered(true);
        compteAff.open();
        while (compteAff.fieldText("Type") != QString::fromUtf8(type))
            compteAff.next();
        // The statement refreshes its rows and its balance when told.
        QObject::connect(&form, &SeriesRemovalDialog::operationsSupprimees, &form, [this]() {
            compteAff.refresh();
            ++refreshed;
            // Summed over the year, so rows hidden by the March filter count too. The six rows
            // start at 780; without the four VirAuto3 rows the sum is 980.
            solde = engine::totalsUpTo("Courant.DB", d("01/01/2003"), d("31/12/2003")).solde;
        });
        form.ShowModalOn(QStringLiteral("Courant"), engine::currentOperation(compteAff)->rowId);
        // Forgets what opening the window recorded, so the tests see just the dialogs caused by
        // their own click.
        dialogs.clear();
    }
    QStringList rows() const {
        return dumpTable(folder.file("Data/Compte/Courant.DB"), "Date, Type");
    }
};

// In insertion order, as dumpTable gives them. Index 4 is the row the form is opened on, and the
// expected lists below pick from these by index.
const QStringList AllRows{"2003-01-05|VirAuto3", "2003-02-05|VirAuto3", "2003-03-05|immédiat",
                          "2003-03-05|VirAuto4", "2003-03-05|VirAuto3", "2003-04-05|VirAuto3"};
} // namespace

class TestSeriesRemovalDialog : public QObject {
    Q_OBJECT
private slots:
    void removal_data() {
        QTest::addColumn<int>("choice");
        QTest::addColumn<QStringList>("left");
        QTest::addColumn<double>("solde");
        QTest::newRow("whole, outside the statement's dates too")
            << 1 << QStringList{AllRows[2], AllRows[3]} << 980.0;
        // The row itself and the later one go, the two earlier ones stay: 1000 - 20 - 50 - 50 =
        // 880.
        QTest::newRow("from 05/03")
            << 2 << QStringList{AllRows[0], AllRows[1], AllRows[2], AllRows[3]} << 880.0;
        QTest::newRow("just this one")
            << 3 << QStringList{AllRows[0], AllRows[1], AllRows[2], AllRows[3], AllRows[5]}
            << 830.0;
    }
    void removal() {
        QFETCH(int, choice);
        Setup s("VirAuto3");
        controlOf<QComboBox>(s.form, "ComboBox1")->setCurrentIndex(choice);
        s.dialogs.answers.push_back(Dialogs::Answer::Yes);
        controlOf<QPushButton>(s.form, "BitBtn1")->click();
        // The question shown must be the text of the chosen entry itself.
        QCOMPARE(s.dialogs.texts("question"),
                 QStringList{controlOf<QComboBox>(s.form, "ComboBox1")->itemText(choice)});
        QTEST(s.rows(), "left");
        // The statement lists the result and its balance is recomputed once.
        QCOMPARE(s.compteAff.recordCount(), 2);
        // One signal for the whole removal, however many rows went: four, two or one.
        QCOMPARE(s.refreshed, 1);
        QTEST(s.solde, "solde");
        QCOMPARE(s.form.result(), int(QDialog::Accepted));
    }

    void nothingChanges_data() {
        QTest::addColumn<int>("choice");
        QTest::addColumn<QStringList>("questions");
        // Entry 0 leaves without a question, so the queued No stays unused; entry 1 asks first,
        // and the No stops it.
        QTest::newRow("Annuler") << 0 << QStringList{};
        QTest::newRow("No") << 1
                            << QStringList{"Supprimer le virement automatique sur toute sa durée"};
    }
    void nothingChanges() {
        QFETCH(int, choice);
        Setup s("VirAuto3");
        QCOMPARE(controlOf<QComboBox>(s.form, "ComboBox1")->itemText(0),
                 QStringLiteral("Annuler la suppression du virement automatique"));
        controlOf<QComboBox>(s.form, "ComboBox1")->setCurrentIndex(choice);
        s.dialogs.answers.push_back(Dialogs::Answer::No);
        controlOf<QPushButton>(s.form, "BitBtn1")->click();
        QTEST(s.dialogs.texts("question"), "questions");
        QCOMPARE(s.rows(), AllRows);
        QCOMPARE(s.refreshed, 0);
        // Giving up also closes the window as Accepted, so the result does not tell whether rows
        // were removed; the signal does.
        QCOMPARE(s.form.result(), int(QDialog::Accepted));
        // Each showing starts again from "Annuler".
        s.form.FormActivate();
        QCOMPARE(controlOf<QComboBox>(s.form, "ComboBox1")->currentIndex(), 0);
    }

    // An ordinary operation carries no series mark: its Type must never select rows.
    void ordinaryRowIsRefused() {
        Setup s("immédiat");
        controlOf<QComboBox>(s.form, "ComboBox1")->setCurrentIndex(1);
        // Yes is queued so that a question, if one were asked, would go through and the row check
        // at the end would catch the loss.
        s.dialogs.answers.push_back(Dialogs::Answer::Yes);
        controlOf<QPushButton>(s.form, "BitBtn1")->click();
        QCOMPARE(s.dialogs.texts("error"),
                 QStringList{"Cette opération ne fait pas partie d'un virement automatique."});
        QCOMPARE(s.rows(), AllRows);
    }
};

QTEST_MAIN(TestSeriesRemovalDialog)
#include "tst_SeriesRemovalDialog.moc"
