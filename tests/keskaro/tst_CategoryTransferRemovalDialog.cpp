/*
 * Checks how the removal dialog deletes automatic transfers between categories, by comparing dumps
 * of the table taken before and after a click on its button. Each test builds a Setup, which fills
 * a temporary table and activates the form; validate() then picks a choice and a row, queues the
 * answer and clicks. Expected results are row numbers struck out of the first dump by without(),
 * and the unfiltered list follows the same row order. An answered question closes the list, so a
 * test that goes on activates the form again or lets the next click reopen it.
 */
#include "Controls.h"
#include "DatePicker.h"
#include "Dialogs.h"
#include "FixedToday.h"
#include "ScriptedDialogs.h"
#include "TableDump.h"
#include "TempProgramFolder.h"

#include "CategoryTransferRemovalDialog.h"
#include "MainWindow.h"
#include "Transfers.h"

#include <QComboBox>
#include <QPushButton>
#include <QTableView>
#include <QtTest>

namespace {
// A series VirAuto0 on 10/01, 10/02 and 10/03/2003, then a one-off VirAuto1 on 10/02.
const char* const Paired =
    "INSERT INTO Operations (Description, Prix, Type, Categorie, Date) VALUES "
    "('s',-1,'VirAuto0','A','2003-01-10'), ('s',1,'VirAuto0','B','2003-01-10'),"
    "('s',-1,'VirAuto0','A','2003-02-10'), ('s',1,'VirAuto0','B','2003-02-10'),"
    "('s',-1,'VirAuto0','A','2003-03-10'), ('s',1,'VirAuto0','B','2003-03-10'),"
    "('o',-2,'VirAuto1','A','2003-02-10'), ('o',2,'VirAuto1','B','2003-02-10')";
const QString Whole = QStringLiteral("Supprimer le virement automatique sur toute sa durée");
const QString From = QStringLiteral("Supprimer le virement automatique à partir de cette date");
const QString Just = QStringLiteral("Supprimer le virement juste pour cette date");

// Members are built from top to bottom and destroyed in reverse, so the folder, the fixed day and
// the scripted answers exist before the two windows and outlive them. The fixed day, the last of a
// month of 31 days, matters to the starting dates checked in datesFilterTheList().
struct Setup {
    TempProgramFolder folder;
    FixedToday today{QDate(2003, 3, 31)};
    ScriptedDialogs dialogs;
    MainWindow main{dialogs, MainWindow::Options{false}};
    CategoryTransferRemovalDialog form{main, dialogs, &main};

    explicit Setup(const char* rows = Paired) {
        execOnTable(file(), rows);
        form.FormActivate();
    }
    QString file() const { return folder.file("Data/Compte/Categorie/Categorie.DB"); }
    QStringList rows() const { return dumpTable(file(), "Type, Date, Prix"); }
    // The row is a position in the list as it stands, filter included, so the list must be open.
    // The answer is queued before the click because the question is asked while click() runs.
    void validate(int choice, int row, Dialogs::Answer answer) {
        controlOf<QComboBox>(form, "ComboBox1")->setCurrentIndex(choice);
        controlOf<QTableView>(form, "DBGrid1")
            ->setCurrentIndex(controlOf<QTableView>(form, "DBGrid1")->model()->index(row, 1));
        dialogs.answers.push_back(answer);
        controlOf<QPushButton>(form, "BitBtn1")->click();
    }
};

// Strikes rows from the last number to the first, so that a removal does not shift those still to
// come: for {2, 3}, row 3 goes and then row 2. The numbers must be ascending and within the list.
QStringList without(QStringList rows, const QList<int>& gone) {
    for (qsizetype i = gone.size() - 1; i >= 0; --i)
        rows.removeAt(gone[i]);
    return rows;
}
} // namespace

class TestCategoryTransferRemovalDialog : public QObject {
    Q_OBJECT
private slots:
    void removal_data() {
        QTest::addColumn<int>("choice");
        QTest::addColumn<int>("row");
        QTest::addColumn<QList<int>>("gone");
        // Row 3 is the credit of 10/02, yet the January pair, rows 0 and 1, goes as well: the
        // whole series does not start at the selected date.
        QTest::newRow("whole, from a credit row") << 0 << 3 << QList<int>{0, 1, 2, 3, 4, 5};
        QTest::newRow("from 10/02, debit row") << 1 << 2 << QList<int>{2, 3, 4, 5};
        QTest::newRow("from 10/02, credit row") << 1 << 3 << QList<int>{2, 3, 4, 5};
        QTest::newRow("just 10/02, debit row") << 2 << 2 << QList<int>{2, 3};
        QTest::newRow("just 10/02, credit row") << 2 << 3 << QList<int>{2, 3};
        QTest::newRow("just, first row of the list") << 2 << 0 << QList<int>{0, 1};
        // Rows 2 and 3 bear the same date as rows 6 and 7 but another mark, so they must stay.
        QTest::newRow("just the one-off, its credit row") << 2 << 7 << QList<int>{6, 7};
    }
    void removal() {
        QFETCH(int, choice);
        QFETCH(int, row);
        QFETCH(QList<int>, gone);
        Setup s;
        const QStringList before = s.rows();
        s.validate(choice, row, Dialogs::Answer::Yes);
        QCOMPARE(s.dialogs.texts("question"),
                 QStringList{controlOf<QComboBox>(s.form, "ComboBox1")->itemText(choice)});
        QCOMPARE(s.rows(), without(before, gone));
        // The list is closed and its filter emptied after a removal.
        QVERIFY(!s.form.TableVir.isOpen());
        QVERIFY(s.form.TableVir.selection().isEmpty());
        QCOMPARE(controlOf<QTableView>(s.form, "DBGrid1")->model()->rowCount(), 0);
    }

    // Found by mark and date, never by position: pairs that are not neighbours.
    void occurrenceNotInPairOrder() {
        Setup s("INSERT INTO Operations (Description, Prix, Type, Categorie, Date) VALUES "
                "('s',-1,'VirAuto0','A','2003-02-10'), ('o',-2,'VirAuto1','A','2003-02-10'),"
                "('s',1,'VirAuto0','B','2003-02-10'), ('o',2,'VirAuto1','B','2003-02-10'),"
                "('s',-1,'VirAuto0','A','2003-03-10'), ('s',1,'VirAuto0','B','2003-03-10')");
        const QStringList before = s.rows();
        s.validate(2, 2, Dialogs::Answer::Yes); // the credit row of VirAuto0 on 10/02
        QCOMPARE(s.rows(), without(before, {0, 2}));
        // The removal closed the list. Once reopened it holds the old rows 1, 3, 4 and 5, so its
        // row 0 is the old row 1, and the two removals together take rows 0 to 3 of the first
        // dump.
        s.form.FormActivate();
        s.validate(2, 0, Dialogs::Answer::Yes); // the debit row of VirAuto1
        QCOMPARE(s.rows(), without(before, {0, 1, 2, 3}));
    }

    void noRemovesNothing() {
        Setup s;
        const QStringList before = s.rows();
        s.validate(0, 3, Dialogs::Answer::No);
        QCOMPARE(s.rows(), before);
        QVERIFY(!s.form.TableVir.isOpen());
        // The next validation opens the list again at its first row.
        controlOf<QComboBox>(s.form, "ComboBox1")->setCurrentIndex(2);
        s.dialogs.answers.push_back(Dialogs::Answer::Yes);
        controlOf<QPushButton>(s.form, "BitBtn1")->click();
        // No row was picked, so row 0 counts and its occurrence of 10/01 goes, rows 0 and 1.
        QCOMPARE(s.rows(), without(before, {0, 1}));
    }

    void activationSelectsTheWholeSeries() {
        Setup s;
        controlOf<QComboBox>(s.form, "ComboBox1")->setCurrentIndex(2);
        s.form.TableVir.close();
        s.form.FormActivate();
        QCOMPARE(controlOf<QComboBox>(s.form, "ComboBox1")->currentText(), Whole);
        QCOMPARE(controlOf<QComboBox>(s.form, "ComboBox1")->itemText(1), From);
        QCOMPARE(controlOf<QComboBox>(s.form, "ComboBox1")->itemText(2), Just);
        s.dialogs.answers.push_back(Dialogs::Answer::Yes);
        controlOf<QPushButton>(s.form, "BitBtn1")->click();
        // The first row belongs to VirAuto0, whose whole series is six of the eight rows; the pair
        // of VirAuto1 is left.
        QCOMPARE(s.rows().size(), 2);
    }

    void showingListsNewTransfers() {
        Setup s;
        QCOMPARE(controlOf<QTableView>(s.form, "DBGrid1")->model()->rowCount(), 8);
        engine::addCategorySeries("A", "B", 1, QDate(2003, 5, 1), QDate(2003, 6, 1), 1);
        s.form.FormActivate();
        QCOMPARE(controlOf<QTableView>(s.form, "DBGrid1")->model()->rowCount(), 12);
    }

    void datesFilterTheList() {
        Setup s;
        // Set once when the program starts; the filter waits for a change of date.
        QCOMPARE(controlOf<DatePicker>(s.form, "DateTimeDebut")->date(), QDate(2003, 2, 28));
        QCOMPARE(controlOf<DatePicker>(s.form, "DateTimeFin")->date(), QDate(2003, 3, 31));
        // The start is one month before 31/03, brought down to 28/02 because February 2003 has no
        // 31st. The rows of 10/01 and 10/02 lie before it, yet all eight are listed since no
        // filter is set.
        QVERIFY(s.form.TableVir.selection().isEmpty());
        QCOMPARE(controlOf<QTableView>(s.form, "DBGrid1")->model()->rowCount(), 8);
        controlOf<DatePicker>(s.form, "DateTimeDebut")->setDate(QDate(2003, 2, 1));
        controlOf<DatePicker>(s.form, "DateTimeFin")->setDate(QDate(2003, 2, 28));
        engine::Selection listed;
        listed.debut = QDate(2003, 2, 1);
        listed.fin = QDate(2003, 2, 28);
        listed.typeExclu = QStringLiteral("interne");
        QVERIFY(s.form.TableVir.selection() == listed);
        // Rows 2, 3, 6 and 7 remain: both marks have a pair on 10/02.
        QCOMPARE(controlOf<QTableView>(s.form, "DBGrid1")->model()->rowCount(), 4);
        QCOMPARE(controlOf<QTableView>(s.form, "DBGrid1")->model()->index(0, 0).data().toString(),
                 QStringLiteral("10/02/2003"));
        QCOMPARE(controlOf<QTableView>(s.form, "DBGrid1")
                     ->model()
                     ->headerData(2, Qt::Horizontal)
                     .toString(),
                 QStringLiteral("Valeur (€)"));
        // Removing from the listed row works within the filter.
        s.validate(2, 1, Dialogs::Answer::Yes);
        // Row 1 of the filtered list is row 3 of the table, the credit of VirAuto0 on 10/02; its
        // pair goes and six rows stay.
        QCOMPARE(s.rows().size(), 6);
    }

    void emptyListRemovesNothing() {
        Setup s;
        // Until the next line sets the end, the start lies after the old end of 31/03/2003.
        controlOf<DatePicker>(s.form, "DateTimeDebut")->setDate(QDate(2004, 1, 1));
        controlOf<DatePicker>(s.form, "DateTimeFin")->setDate(QDate(2004, 2, 1));
        QCOMPARE(controlOf<QTableView>(s.form, "DBGrid1")->model()->rowCount(), 0);
        s.dialogs.answers.push_back(Dialogs::Answer::Yes);
        controlOf<QPushButton>(s.form, "BitBtn1")->click();
        QCOMPARE(s.rows().size(), 8);
        QVERIFY(s.dialogs.texts("error").isEmpty());
    }
};

QTEST_MAIN(TestCategoryTransferRemovalDialog)
#include "tst_CategoryTransferRemovalDialog.moc"
