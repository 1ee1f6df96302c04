/*
 * Tests the account statement window from the outside, by working its controls and comparing the
 * grid, the four balance labels, the SQLite file and the boxes it opened. Tests usually build a
 * Statement, which sets up a temporary program folder, a fixed date and scripted dialogs before
 * the two windows, then call FormActivate to load the list before acting. Answers and callbacks
 * must be in place before the key press or click that uses them. Many tests share the rows of
 * sample(), so changing one of its dates, amounts, marks or types moves expected figures in
 * several tests.
 */
#include "AmountField.h"
#include "Controls.h"
#include "Conventions.h"
#include "DatePicker.h"
#include "Dialogs.h"
#include "FixedToday.h"
#include "Geometry.h"
#include "MainWindow.h"
#include "OperationEditor.h"
#include "ScopedConventions.h"
#include "ScreenFit.h"
#include "ScriptedDialogs.h"
#include "Selection.h"
#include "StatementWindow.h"
#include "TempProgramFolder.h"
#include "TestsFolder.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTableView>
#include <QTest>
#include <QTextDocument>
#include <SQLiteCpp/SQLiteCpp.h>
#include <memory>

using Row = TempProgramFolder::Row;

namespace {
// The default period that follows from this date is 15/08/2001 to 15/09/2001. The rows of sample()
// are placed around those two days, so the dates must move together.
const QDate Today(2001, 9, 15);
// Type text of a deferred debit. Such a row is listed at its own date but enters the balance only
// in the next month: the -80 of 05/09 is missing from the balance at 15/09 and present in the one
// at 01/10.
const QString Differe = QStringLiteral("différé fin mois");

// A program folder with the main window and the statement built on it, as at start.
struct Statement {
    // Neither window is handed the folder or the date, so both must be in place before the windows
    // are built. The rows are ignored when withAccount is false. The list stays unloaded: the test
    // calls FormActivate itself, after any further setup.
    explicit Statement(const QList<Row>& rows = {}, bool withAccount = true) {
        // The folder comes with an account named Courant. Its file has to go before MainWindow is
        // built for the windows to start without any account.
        if (!withAccount)
            QFile::remove(QDir(folder.compte()).filePath("Courant.DB"));
        else
            folder.addRows("Courant", rows);
        main = std::make_unique<MainWindow>(dialogs, MainWindow::Options{false});
        form = std::make_unique<StatementWindow>(*main, dialogs);
        // Forgets what was recorded while the windows were being built, so a test can expect boxes
        // to be empty or to hold only what its own actions opened.
        dialogs.clear();
    }
    // The descriptions of the listed rows, in the grid's order.
    QStringList listed() const {
        // Column 2 is the description. Reading the grid's model rather than the database checks
        // the filter and the sort order as the user sees them.
        QStringList texts;
        QAbstractItemModel* model = controlOf<QTableView>(form, "DBGrid1")->model();
        for (int row = 0; row < model->rowCount(); ++row)
            texts << model->index(row, 2).data().toString();
        return texts;
    }
    // Makes the first row with this description current, as a click would. The list must be loaded
    // first. A failed check returns from this helper only: the test is marked as failed, but its
    // next lines still run.
    void select(const QString& description) const {
        const int row = listed().indexOf(description);
        QVERIFY2(row >= 0, qPrintable(description));
        controlOf<QTableView>(form, "DBGrid1")
            ->setCurrentIndex(controlOf<QTableView>(form, "DBGrid1")->model()->index(row, 1));
        // The commands act on the table's current record, not on the grid's cell, so this confirms
        // that the record followed the grid before a test deletes or ticks anything.
        QCOMPARE(form->compteAff().fieldText("Description"), description);
    }
    // Order: balance at the start date, its validated part, balance at the end date, its validated
    // part. The expected lists in the tests rely on it.
    QStringList labels() const {
        return {controlOf<QLabel>(form, "LabelSolde")->text(),
                controlOf<QLabel>(form, "LabelSolde1")->text(),
                controlOf<QLabel>(form, "LabelSoldeF")->text(),
                controlOf<QLabel>(form, "LabelSoldeF1")->text()};
    }
    // The stored validation mark of a row, "NULL" when there is none.
    QString storedVal(const QString& description, const QString& account = "Courant") const {
        // Opens a connection of its own on the account file, so the result is what was really
        // written and not what the window holds in memory.
        SQLite::Database db(QDir(folder.compte()).filePath(account + ".DB").toStdString());
        SQLite::Statement query(db, "SELECT Val FROM Operations WHERE Description=?");
        query.bind(1, description.toStdString());
        // A deleted row must differ from a row without a mark. The results are "absent" for no
        // such row, "NULL" for a null mark, and otherwise the stored text, which may be empty.
        if (!query.executeStep())
            return "absent";
        return query.getColumn(0).isNull() ? "NULL" : QString::fromStdString(query.getColumn(0));
    }

    // Members are destroyed in reverse order: the statement first, then the main window it refers
    // to, then the dialogs both use, and the date and folder last. Keep this order when adding a
    // member.
    TempProgramFolder folder;
    FixedToday today{Today};
    ScriptedDialogs dialogs;
    std::unique_ptr<MainWindow> main;
    std::unique_ptr<StatementWindow> form;
};

// Balances of 12,50 € / 10,00 € at the start date and 2,50 € / -20,00 € at the end date.
QList<Row> sample() {
    // Start date: 2,50 + 10 = 12,50, of which 10 is validated. End date: 2,50 + 10 - 30 + 20 =
    // 2,50, of which 10 - 30 = -20 is validated. The internal transfer counts though it is not
    // listed, the deferred -80 is listed but does not count yet, "demain" falls one day after the
    // period, and the 1000 from 1999 enters no balance.
    return {
        {"", QDate(2000, 3, 1), "ancien", "Divers", 2.5},
        {"X", QDate(2001, 8, 15), "premier jour", "Divers", 10},
        {"X", QDate(2001, 8, 20), "virement interne", "Divers", -30, "interne"},
        {"", QDate(2001, 9, 5), "carte", "Divers", -80, Differe},
        {"", QDate(2001, 9, 10), "salaire", "Salaire", 20},
        {"X", QDate(2001, 9, 16), "demain", "Divers", 7},
        {"X", QDate(1999, 12, 31), "avant 2000", "Divers", 1000},
    };
}
} // namespace

// Qt Test runs the private slots as tests, in the order declared here, and calls the matching
// _data slot first to get the rows of a test. Every test builds its own folder and windows, so
// none depends on what another one left behind.
class TestStatementWindow : public QObject {
    Q_OBJECT
private slots:
    void defaultDates_data();
    void defaultDates();
    void activationListsAndCounts();
    void everyColumnShows_data();
    void everyColumnShows();
    void balanceLabels_data();
    void balanceLabels();
    void datesAndAccountRefresh();
    void spaceTogglesTheMark_data();
    void spaceTogglesTheMark();
    void typingDoesNotMoveTheRow_data();
    void typingDoesNotMoveTheRow();
    void backspaceAsksBeforeDeleting_data();
    void backspaceAsksBeforeDeleting();
    void supprimerRecomputesBalances();
    void seriesRows();
    void ctrlDeleteUsesTheGridConfirmation_data();
    void ctrlDeleteUsesTheGridConfirmation();
    void titleClickSorts();
    void emptyListCommandsDoNothing();
    void noAccountShowsNothing();
    void reopeningKeepsThePosition();
    void datesKeptWhileKeskaroIsOpen();
    void editOpensTheEditorAndRecounts();
    void escapeCloses();
    void keyboardLeavesTheGrid();
    void fitsASmallScreen();
    void printing();
    void printingManyPages();
};

// The start date is the same day one month earlier. When that month is shorter its last day is
// taken: 31/03/2002 gives 28/02/2002. January goes back into the previous year.
void TestStatementWindow::defaultDates_data() {
    QTest::addColumn<QDate>("today");
    QTest::addColumn<QDate>("debut");
    QTest::newRow("same day") << QDate(2001, 9, 16) << QDate(2001, 8, 16);
    QTest::newRow("end of March") << QDate(2002, 3, 31) << QDate(2002, 2, 28);
    QTest::newRow("the 28th") << QDate(2001, 10, 28) << QDate(2001, 9, 28);
    QTest::newRow("January") << QDate(2002, 1, 5) << QDate(2001, 12, 5);
}

void TestStatementWindow::defaultDates() {
    QFETCH(QDate, today);
    QFETCH(QDate, debut);
    TempProgramFolder folder;
    // Must be set before the windows are built: the dates are checked right after construction,
    // without FormActivate, so this shows that the constructor already fills them in.
    FixedToday fixed(today);
    ScriptedDialogs dialogs;
    MainWindow main(dialogs, MainWindow::Options{false});
    StatementWindow form(main, dialogs);
    QCOMPARE(controlOf<DatePicker>(form, "DateTimeDebut")->date(), debut);
    QCOMPARE(controlOf<DatePicker>(form, "DateTimeFin")->date(), today);
    QCOMPARE(controlOf<QComboBox>(form, "ComboCompte")->currentText(), QString("Courant"));
}

void TestStatementWindow::activationListsAndCounts() {
    Statement s(sample());
    s.form->FormActivate();
    // The period includes both of its ends, and the selection itself leaves out internal
    // transfers. It is compared whole, so a change of kind or of either date fails here even if
    // the same rows happened to be listed.
    QVERIFY(s.form->compteAff().selection() ==
            engine::Selection::periodeHorsInternes({2001, 8, 15}, {2001, 9, 15}));
    // The start day is listed; internal rows and days outside the range are not.
    QCOMPARE(s.listed(), QStringList({"premier jour", "carte", "salaire"}));
    QCOMPARE(s.form->compteAff().fieldText("Description"), QString("premier jour"));
    QVERIFY(s.dialogs.boxes.isEmpty());

    QHeaderView* titles = controlOf<QTableView>(s.form, "DBGrid1")->horizontalHeader();
    QAbstractItemModel* model = controlOf<QTableView>(s.form, "DBGrid1")->model();
    const QStringList expectedTitles = {"Val.",      "Date ope.",  "Description/Référence",
                                        "Categorie", "Valeur (€)", "Type"};
    for (int column = 0; column < expectedTitles.size(); ++column)
        QCOMPARE(model->headerData(column, Qt::Horizontal).toString(), expectedTitles[column]);
    // The given widths at the desktop's font scale, widened only where a title or a date
    // would be cut.
    int widths[] = {23, 74, 268, 77, 75};
    for (int& width : widths)
        width = Geometry::px(width);
    // The titles are measured with the header's own font, since that is what decides whether they
    // are cut.
    const QFontMetrics font(titles->font());
    for (int column = 0; column < 5; ++column) {
        QVERIFY(titles->sectionSize(column) >= widths[column]);
        QVERIFY(titles->sectionSize(column) > font.horizontalAdvance(expectedTitles[column]));
        // A title that fits with 10 pixels to spare must leave the column at exactly its scaled
        // width. Column 1 is left out because the date text may widen it too; it has its own check
        // below.
        if (font.horizontalAdvance(expectedTitles[column]) + 10 <= widths[column] && column != 1)
            QCOMPARE(titles->sectionSize(column), widths[column]);
    }
    QVERIFY(
        titles->sectionSize(1) >
        controlOf<QTableView>(s.form, "DBGrid1")->fontMetrics().horizontalAdvance("15/08/2001"));
    // Row 0 is "premier jour", which carries an X. The mark must be centred, bold and green: a
    // colour with some green and no red.
    const QModelIndex mark = model->index(0, 0);
    QCOMPARE(mark.data().toString(), QString("X"));
    QCOMPARE(mark.data(Qt::TextAlignmentRole).toInt(), int(Qt::AlignCenter));
    QVERIFY(mark.data(Qt::FontRole).value<QFont>().bold());
    QCOMPARE(mark.data(Qt::ForegroundRole).value<QColor>().green() > 0, true);
    QCOMPARE(mark.data(Qt::ForegroundRole).value<QColor>().red(), 0);
}

void TestStatementWindow::everyColumnShows_data() {
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("pointSize"); // 0: the desktop's own font
    QTest::newRow("short list") << 3 << 0;
    QTest::newRow("long list") << 60 << 0;
    QTest::newRow("long list, large font") << 60 << 14;
}

// Every column shows whole, without a horizontal scroll bar, and the longest kind of
// operation fits in the last one.
void TestStatementWindow::everyColumnShows() {
    QFETCH(int, rows);
    QFETCH(int, pointSize);
    // The font belongs to the whole application, so the guard puts it back even when a failed
    // check returns early. It is declared before the Statement, so the windows are gone by the
    // time it runs.
    const QFont desktopFont = QApplication::font();
    const auto restoreFont = qScopeGuard([&]() { QApplication::setFont(desktopFont); });
    if (pointSize > 0) {
        QFont large = desktopFont;
        large.setPointSize(pointSize);
        // Set before the windows are built, so that they take their measurements from the large
        // font.
        QApplication::setFont(large);
    }
    QList<Row> list;
    // The days run from 1 to 14 September and start again (i = 13 gives the 14th, i = 14 the 1st),
    // so all the rows fall inside the default period and the row count can be compared directly.
    // Odd rows carry the long deferred type, even rows a series type.
    for (int i = 0; i < rows; ++i)
        list << Row{
            "",       QDate(2001, 9, 1 + i % 14),     QString("opération %1").arg(i), "Divers",
            -1234.56, i % 2 ? Differe : "VirAuto1234"};
    Statement s(list);
    s.form->FormActivate();
    s.form->show();
    // The sizes and scroll bars are read only once the window is really on screen.
    QVERIFY(QTest::qWaitForWindowExposed(s.form.get()));
    QTableView* grid = controlOf<QTableView>(s.form, "DBGrid1");
    QCOMPARE(grid->model()->rowCount(), rows);
    // The short list of 3 rows needs no vertical bar; the lists of 60 do. The bar takes width from
    // the columns, which is why both cases are tried.
    QCOMPARE(grid->verticalScrollBar()->isVisible(), rows > 20);
    QVERIFY(!grid->horizontalScrollBar()->isVisible());
    // A hidden bar could still leave a column out of reach. A maximum of 0 means there is nothing
    // to scroll to.
    QCOMPARE(grid->horizontalScrollBar()->maximum(), 0);
    QHeaderView* titles = grid->horizontalHeader();
    const int last = titles->count() - 1;
    QVERIFY(titles->sectionViewportPosition(last) + titles->sectionSize(last) <=
            grid->viewport()->width());
    // The last column must hold the deferred type in full, not just be present.
    QVERIFY(titles->sectionSize(last) > grid->fontMetrics().horizontalAdvance(Differe));
    // The labels and the buttons follow the grid's width, inside the window.
    QCOMPARE(controlOf<QLabel>(s.form, "LabelSoldeF")->width(), grid->width());
    QCOMPARE(controlOf<QPushButton>(s.form, "BitBtn1")->geometry().right(),
             grid->geometry().right());
    QVERIFY(s.form->rect().contains(controlOf<QPushButton>(s.form, "BitBtn1")->geometry()));
    QVERIFY(controlOf<QPushButton>(s.form, "BtnImprimer")->geometry().right() <
            controlOf<QPushButton>(s.form, "BitBtn1")->x());
}

void TestStatementWindow::balanceLabels_data() {
    // The separator changes only the amounts, never the dates. Francs are worked out from the euro
    // amount at 6.55957 per euro: 12,50 gives 81,99 and -20,00 gives -131,19. With francs off, the
    // whole bracket disappears.
    QTest::addColumn<QChar>("separator");
    QTest::addColumn<bool>("francs");
    QTest::addColumn<QStringList>("labels");
    QTest::newRow("comma, francs")
        << QChar(',') << true
        << QStringList{"Solde du compte au 15/08/2001: 12,50 €  (soit: 81,99 FF)",
                       "Solde du compte (case non validée non comptée): 10,00 €  (soit: 65,60 FF)",
                       "Solde du compte au 15/09/2001: 2,50 €  (soit: 16,40 FF)",
                       "Solde du compte (case non validée non comptée): -20,00 €  (soit: -131,19 "
                       "FF)"};
    QTest::newRow("point, francs")
        << QChar('.') << true
        << QStringList{"Solde du compte au 15/08/2001: 12.50 €  (soit: 81.99 FF)",
                       "Solde du compte (case non validée non comptée): 10.00 €  (soit: 65.60 FF)",
                       "Solde du compte au 15/09/2001: 2.50 €  (soit: 16.40 FF)",
                       "Solde du compte (case non validée non comptée): -20.00 €  (soit: -131.19 "
                       "FF)"};
    QTest::newRow("comma, no francs")
        << QChar(',') << false
        << QStringList{"Solde du compte au 15/08/2001: 12,50 €",
                       "Solde du compte (case non validée non comptée): 10,00 €",
                       "Solde du compte au 15/09/2001: 2,50 €",
                       "Solde du compte (case non validée non comptée): -20,00 €"};
}

void TestStatementWindow::balanceLabels() {
    QFETCH(QChar, separator);
    QFETCH(bool, francs);
    QFETCH(QStringList, labels);
    // Set before the windows exist and kept until they are gone. Tests that compare amounts as
    // text fix the separator in this way, so the machine's settings cannot change the result.
    ScopedConventions sep(separator);
    Statement s(sample());
    // The choice lives in a menu action of the main window. It is set before FormActivate, which
    // writes the labels.
    controlOf<QAction>(s.main, "AfficherdescorrespondancesenFrancs1")->setChecked(francs);
    s.form->FormActivate();
    QCOMPARE(s.labels(), labels);
}

void TestStatementWindow::datesAndAccountRefresh() {
    ScopedConventions sep(u',');
    Statement s(sample());
    controlOf<QAction>(s.main, "AfficherdescorrespondancesenFrancs1")->setChecked(false);
    // The main window read its accounts when it was built, so an account created afterwards
    // appears in the statement's list only after reloadAccounts.
    s.folder.createAccount("Epargne");
    s.folder.addRows("Epargne", {{"X", QDate(2001, 9, 1), "livret", "Épargne", 500}});
    s.main->reloadAccounts();
    s.form->FormActivate();

    // In the next month the deferred debit counts, and the later row is listed.
    controlOf<DatePicker>(s.form, "DateTimeFin")->setDate(QDate(2001, 10, 1));
    QVERIFY(s.form->compteAff().selection() ==
            engine::Selection::periodeHorsInternes({2001, 8, 15}, {2001, 10, 1}));
    QCOMPARE(s.listed(), QStringList({"premier jour", "carte", "salaire", "demain"}));
    QCOMPARE(controlOf<QLabel>(s.form, "LabelSoldeF")->text(),
             QString("Solde du compte au 01/10/2001: -70,50 €"));
    QCOMPARE(controlOf<QLabel>(s.form, "LabelSoldeF1")->text(),
             QString("Solde du compte (case non validée non comptée): -13,00 €"));

    // The start balance is now 2,50 + 10 - 30 = -17,50: the deferred -80 of 05/09 still does not
    // count within its own month. The end date stays at 01/10.
    controlOf<DatePicker>(s.form, "DateTimeDebut")->setDate(QDate(2001, 9, 6));
    QCOMPARE(s.listed(), QStringList({"salaire", "demain"}));
    QCOMPARE(controlOf<QLabel>(s.form, "LabelSolde")->text(),
             QString("Solde du compte au 06/09/2001: -17,50 €"));

    // The dates survive the change of account. The only row of Epargne dates from 01/09, before
    // the new start, so the list is empty while its 500 is already in the start balance.
    controlOf<QComboBox>(s.form, "ComboCompte")
        ->setCurrentIndex(controlOf<QComboBox>(s.form, "ComboCompte")->findText("Epargne"));
    QCOMPARE(s.form->compteAff().tableName(), QString("Epargne.DB"));
    QCOMPARE(s.listed(), QStringList({}));
    QCOMPARE(controlOf<QLabel>(s.form, "LabelSolde")->text(),
             QString("Solde du compte au 06/09/2001: 500,00 €"));
    QVERIFY(s.dialogs.boxes.isEmpty());
}

void TestStatementWindow::spaceTogglesTheMark_data() {
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");
    QTest::addColumn<QString>("validated");
    const QString X("X");
    // Only a capital X counts as validated. It is cleared to NULL, not to an empty text, and
    // anything else becomes X. The validated end balance is -20 without "salaire" and -20 + 20 = 0
    // with it.
    QTest::newRow("X is cleared") << X << QString("NULL") << QString("-20,00");
    QTest::newRow("empty is ticked") << QString("") << X << QString("0,00");
    QTest::newRow("no mark is ticked") << QString() << X << QString("0,00");
    QTest::newRow("lower-case x is ticked") << QString("x") << X << QString("0,00");
    QTest::newRow("other text is ticked") << QString("Y") << X << QString("0,00");
}

void TestStatementWindow::spaceTogglesTheMark() {
    QFETCH(QString, before);
    QFETCH(QString, after);
    QFETCH(QString, validated);
    ScopedConventions sep(u',');
    QList<Row> rows = sample();
    rows[4].val = before; // "salaire", 20 €
    Statement s(rows);
    controlOf<QAction>(s.main, "AfficherdescorrespondancesenFrancs1")->setChecked(false);
    s.form->FormActivate();
    s.select("salaire");
    // The full balance is noted before the key press because ticking must change only the
    // validated one.
    const QString balance = controlOf<QLabel>(s.form, "LabelSoldeF")->text();
    QTest::keyClick(controlOf<QTableView>(s.form, "DBGrid1"), Qt::Key_Space);
    QCOMPARE(s.storedVal("salaire"), after);
    QCOMPARE(controlOf<QLabel>(s.form, "LabelSoldeF1")->text(),
             "Solde du compte (case non validée non comptée): " + validated + " €");
    QCOMPARE(controlOf<QLabel>(s.form, "LabelSoldeF")->text(), balance);
    QCOMPARE(s.form->compteAff().fieldText("Description"), QString("salaire"));
    // "salaire" is third in the list, so row 2. Ticking refreshes the labels without losing the
    // user's place.
    QCOMPARE(controlOf<QTableView>(s.form, "DBGrid1")->currentIndex().row(), 2);
    QVERIFY(s.dialogs.boxes.isEmpty());
}

void TestStatementWindow::typingDoesNotMoveTheRow_data() {
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("typed");
    // Qt's item views normally jump to the next row whose text in the current column starts with
    // what is typed. Each case has such a row to jump to: "s" would reach "salaire", "C" would
    // reach "carte", and "10/09" the date of "salaire".
    QTest::newRow("letter in the descriptions") << 2 << "s";
    QTest::newRow("capital letter") << 2 << "C";
    QTest::newRow("word") << 2 << "salaire";
    QTest::newRow("digit in the dates") << 1 << "1";
    QTest::newRow("date") << 1 << "10/09";
    QTest::newRow("letter in the categories") << 3 << "S";
}

// Letters and digits typed in the grid leave the current row where it is, so the next
// Space ticks the operation the user chose.
void TestStatementWindow::typingDoesNotMoveTheRow() {
    QFETCH(int, column);
    QFETCH(QString, typed);
    Statement s(sample());
    s.form->FormActivate();
    s.select("premier jour");
    // Qt searches in the column of the current cell, so the cell is moved to the column under test
    // while the row stays at 0.
    controlOf<QTableView>(s.form, "DBGrid1")
        ->setCurrentIndex(controlOf<QTableView>(s.form, "DBGrid1")->model()->index(0, column));
    QTest::keyClicks(controlOf<QTableView>(s.form, "DBGrid1"), typed);
    QCOMPARE(controlOf<QTableView>(s.form, "DBGrid1")->currentIndex().row(), 0);
    QCOMPARE(s.form->compteAff().fieldText("Description"), QString("premier jour"));
    // The X of "premier jour" is cleared to NULL, while the other two rows keep their empty marks.
    // Had the typing moved the row, one of those would have become X.
    QTest::keyClick(controlOf<QTableView>(s.form, "DBGrid1"), Qt::Key_Space);
    QCOMPARE(s.storedVal("premier jour"), QString("NULL"));
    QCOMPARE(s.storedVal("carte"), QString(""));
    QCOMPARE(s.storedVal("salaire"), QString(""));
    QVERIFY(s.dialogs.boxes.isEmpty());
}

void TestStatementWindow::backspaceAsksBeforeDeleting_data() {
    QTest::addColumn<bool>("yes");
    QTest::newRow("yes") << true;
    QTest::newRow("no") << false;
}

void TestStatementWindow::backspaceAsksBeforeDeleting() {
    QFETCH(bool, yes);
    ScopedConventions sep(u',');
    Statement s(sample());
    s.form->FormActivate();
    s.select("salaire");
    // Read before the deletion and compared with itself afterwards, so the separator and the
    // francs choice do not matter for this check.
    const QStringList labels = s.labels();
    // Without a real box on screen, the answer has to be ready before the key is pressed.
    s.dialogs.answers = {yes ? Dialogs::Answer::Yes : Dialogs::Answer::No};
    QTest::keyClick(controlOf<QTableView>(s.form, "DBGrid1"), Qt::Key_Backspace);
    // The question names the operation it deletes.
    QCOMPARE(s.dialogs.texts("question"),
             QStringList({"Voulez vous supprimer cet enregistrement?\n"
                          "Le 10/09/2001 : « salaire », 20,00\u00a0€"}));
    // One comparison covers both cases: the row is gone from the file exactly when the answer was
    // yes, and the next line checks the same for the list.
    QCOMPARE(s.storedVal("salaire") == "absent", yes);
    QCOMPARE(s.listed().contains("salaire"), !yes);
    QCOMPARE(s.labels(), labels); // Backspace leaves the balances as they were
}

void TestStatementWindow::supprimerRecomputesBalances() {
    ScopedConventions sep(u',');
    Statement s(sample());
    controlOf<QAction>(s.main, "AfficherdescorrespondancesenFrancs1")->setChecked(false);
    s.form->FormActivate();
    s.select("salaire");
    s.dialogs.answers = {Dialogs::Answer::Yes};
    // Unlike Backspace, the menu command recounts after deleting: 2,50 - 20 = -17,50 at the end
    // date.
    controlOf<QAction>(s.form, "Supprimer1")->trigger();
    QCOMPARE(s.storedVal("salaire"), QString("absent"));
    QCOMPARE(controlOf<QLabel>(s.form, "LabelSoldeF")->text(),
             QString("Solde du compte au 15/09/2001: -17,50 €"));
}

void TestStatementWindow::seriesRows() {
    QList<Row> rows = sample();
    // A type starting with "VirAuto" and a number marks a row that belongs to a series of
    // transfers. Such a row cannot be edited alone, and deleting it goes through a separate
    // callback.
    rows << Row{"", QDate(2001, 9, 1), "loyer auto", "Logement", -500, "VirAuto3"};
    Statement s(rows);
    s.form->FormActivate();

    s.select("salaire");
    // No menu is really opened here, so its popup handler is called by hand after each selection
    // to bring the state of the actions up to date.
    s.form->PopupMenu1Popup();
    QVERIFY(controlOf<QAction>(s.form, "Editer1")->isEnabled());

    s.select("loyer auto");
    s.form->PopupMenu1Popup();
    QVERIFY(!controlOf<QAction>(s.form, "Editer1")->isEnabled());
    QVERIFY(controlOf<QAction>(s.form, "Supprimer1")->isEnabled());
    int edited = 0;
    // A double click is a second way to the editor, so it must refuse series rows too and not rely
    // on the disabled menu action.
    s.form->setEditor([&](const QString&, qint64) { ++edited; });
    emit controlOf<QTableView>(s.form, "DBGrid1")
        ->doubleClicked(controlOf<QTableView>(s.form, "DBGrid1")->currentIndex());
    QCOMPARE(edited, 0);

    // With no removal window plugged in, the user is told and nothing is deleted.
    QTest::keyClick(controlOf<QTableView>(s.form, "DBGrid1"), Qt::Key_Backspace);
    // Backspace and the menu command each show one message, hence the two information boxes, and
    // neither asks the usual question.
    s.form->Supprimer1Click();
    QCOMPARE(s.dialogs.texts("question"), QStringList());
    QCOMPARE(s.dialogs.texts("information").size(), 2);
    QVERIFY(s.dialogs.texts("information")[0].contains("virement"));
    QCOMPARE(s.storedVal("loyer auto"), QString(""));

    s.dialogs.clear();
    int removals = 0;
    // The window leaves the whole removal to this callback, questions included. This one only
    // counts its calls, so the row must still be stored afterwards. The series row must still be
    // the current record when the callback runs.
    s.form->setSeriesRemoval([&](const QString&, qint64) {
        ++removals;
        QCOMPARE(s.form->compteAff().fieldText("Type"), QString("VirAuto3"));
    });
    QTest::keyClick(controlOf<QTableView>(s.form, "DBGrid1"), Qt::Key_Backspace);
    QCOMPARE(removals, 1);
    QVERIFY(s.dialogs.boxes.isEmpty());
    QCOMPARE(s.storedVal("loyer auto"), QString(""));
}

void TestStatementWindow::ctrlDeleteUsesTheGridConfirmation_data() {
    QTest::addColumn<QString>("description");
    QTest::addColumn<bool>("ok");
    QTest::newRow("plain row, OK") << "salaire" << true;
    // Ctrl+Delete treats a series row like any other and deletes that single row, without the
    // series callback or its message.
    QTest::newRow("series row, OK") << "loyer auto" << true;
    QTest::newRow("cancel") << "salaire" << false;
}

void TestStatementWindow::ctrlDeleteUsesTheGridConfirmation() {
    QFETCH(QString, description);
    QFETCH(bool, ok);
    QList<Row> rows = sample();
    rows << Row{"", QDate(2001, 9, 1), "loyer auto", "Logement", -500, "VirAuto3"};
    Statement s(rows);
    s.form->FormActivate();
    s.select(description);
    const QStringList labels = s.labels();
    const int count = s.folder.rowCount("Courant");
    s.dialogs.answers = {ok ? Dialogs::Answer::Ok : Dialogs::Answer::Cancel};
    QTest::keyClick(controlOf<QTableView>(s.form, "DBGrid1"), Qt::Key_Delete, Qt::ControlModifier);
    QCOMPARE(s.dialogs.texts("confirm"), QStringList({"Supprimer l'enregistrement ?"}));
    // The grid's own confirmation must be the only box, with neither the Backspace question nor a
    // series message on top of it.
    QCOMPARE(s.dialogs.boxes.size(), 1);
    // OK removes exactly one row. As with Backspace, the balance labels stay as they were.
    QCOMPARE(s.folder.rowCount("Courant"), ok ? count - 1 : count);
    QCOMPARE(s.storedVal(description) == "absent", ok);
    QCOMPARE(s.labels(), labels);
}

void TestStatementWindow::titleClickSorts() {
    // The rows are stored in an order that matches none of the expected ones, so a click that
    // sorted nothing would be noticed.
    Statement s({{"", QDate(2001, 9, 3), "c 20", "Divers", 20},
                 {"", QDate(2001, 9, 1), "a 20", "Divers", 20},
                 {"", QDate(2001, 9, 2), "b -5", "Divers", -5},
                 {"", QDate(2001, 8, 30), "d 100", "Divers", 100}});
    s.form->FormActivate();
    QHeaderView* titles = controlOf<QTableView>(s.form, "DBGrid1")->horizontalHeader();
    emit titles->sectionClicked(4);
    // Date breaks ties between equal amounts: "a 20" of 01/09 comes before "c 20" of 03/09.
    QCOMPARE(s.form->compteAff().indexFieldNames(), QString("Prix;Date"));
    QCOMPARE(s.listed(), QStringList({"b -5", "a 20", "c 20", "d 100"}));
    // A second click on the same title keeps the ascending order; it does not reverse it.
    emit titles->sectionClicked(4);
    QCOMPARE(s.listed(), QStringList({"b -5", "a 20", "c 20", "d 100"}));
    emit titles->sectionClicked(1);
    QCOMPARE(s.form->compteAff().indexFieldNames(), QString("Date"));
    QCOMPARE(s.listed(), QStringList({"d 100", "a 20", "b -5", "c 20"}));
    // The chosen order stays for the next opening.
    emit titles->sectionClicked(2);
    s.form->BitBtn1Click();
    s.form->FormActivate();
    QCOMPARE(s.listed(), QStringList({"a 20", "b -5", "c 20", "d 100"}));
}

void TestStatementWindow::emptyListCommandsDoNothing() {
    // The account does hold a row, but outside the period. The list is empty while the table is
    // not, so a command that picked up an unlisted row would show in the final count.
    Statement s({{"", QDate(2001, 1, 3), "hors période", "Divers", 20}});
    s.form->FormActivate();
    QCOMPARE(s.listed(), QStringList());
    int edited = 0, removed = 0;
    s.form->setEditor([&](const QString&, qint64) { ++edited; });
    s.form->setSeriesRemoval([&](const QString&, qint64) { ++removed; });
    // Consenting answers are ready, so a box opened by mistake would let the deletion go through
    // and be caught.
    s.dialogs.answers = {Dialogs::Answer::Yes, Dialogs::Answer::Ok};
    QTest::keyClick(controlOf<QTableView>(s.form, "DBGrid1"), Qt::Key_Backspace);
    QTest::keyClick(controlOf<QTableView>(s.form, "DBGrid1"), Qt::Key_Space);
    QTest::keyClick(controlOf<QTableView>(s.form, "DBGrid1"), Qt::Key_Delete, Qt::ControlModifier);
    s.form->Editer1Click();
    s.form->Supprimer1Click();
    s.form->DBGrid1DblClick();
    QVERIFY(s.dialogs.boxes.isEmpty());
    QCOMPARE(edited + removed, 0);
    QCOMPARE(s.folder.rowCount("Courant"), 1);
}

void TestStatementWindow::noAccountShowsNothing() {
    ScopedConventions sep(u',');
    Statement s({}, false);
    controlOf<QAction>(s.main, "AfficherdescorrespondancesenFrancs1")->setChecked(false);
    QCOMPARE(controlOf<QComboBox>(s.form, "ComboCompte")->count(), 0);
    // Goes through the modal opening instead of FormActivate, to check that the whole path works
    // with no table to open: an empty grid, four zero balances and no error.
    s.form->ShowModal();
    QCOMPARE(s.dialogs.texts("error"), QStringList());
    QCOMPARE(controlOf<QTableView>(s.form, "DBGrid1")->model()->rowCount(), 0);
    QCOMPARE(s.labels(), QStringList({"Solde du compte au 15/08/2001: 0,00 €",
                                      "Solde du compte (case non validée non comptée): 0,00 €",
                                      "Solde du compte au 15/09/2001: 0,00 €",
                                      "Solde du compte (case non validée non comptée): 0,00 €"}));
    // The refresh caused by a date change, the Space key and the delete command must also cope
    // with having no account.
    controlOf<DatePicker>(s.form, "DateTimeDebut")->setDate(QDate(2001, 1, 1));
    QTest::keyClick(controlOf<QTableView>(s.form, "DBGrid1"), Qt::Key_Space);
    s.form->Supprimer1Click();
    QCOMPARE(s.dialogs.texts("error"), QStringList());
}

void TestStatementWindow::reopeningKeepsThePosition() {
    Statement s;
    for (const char* name : {"Alpha", "Beta"})
        s.folder.createAccount(name);
    s.folder.addRows("Beta", {{"", QDate(2001, 9, 1), "dans Beta", "Divers", 1}});
    s.main->reloadAccounts();
    s.form->FormActivate();
    // The accounts are listed as Alpha, Beta, Courant, so position 1 is Beta. What is kept between
    // openings is this position, not the name.
    controlOf<QComboBox>(s.form, "ComboCompte")->setCurrentIndex(1);
    QCOMPARE(s.listed(), QStringList({"dans Beta"}));
    s.form->BitBtn1Click();
    // Closing the statement also closes its table.
    QVERIFY(!s.form->compteAff().isOpen());

    // Position 1 now holds another account.
    QFile::remove(QDir(s.folder.compte()).filePath("Alpha.DB"));
    s.main->reloadAccounts();
    s.form->FormActivate();
    // With Alpha gone the list is Beta, Courant, so the same position 1 now means Courant.
    QCOMPARE(controlOf<QComboBox>(s.form, "ComboCompte")->currentIndex(), 1);
    QCOMPARE(s.form->compteAff().tableName(), QString("Courant.DB"));

    // The list is now too short for position 1: the first account shows.
    QFile::remove(QDir(s.folder.compte()).filePath("Courant.DB"));
    s.main->reloadAccounts();
    s.form->FormActivate();
    QCOMPARE(controlOf<QComboBox>(s.form, "ComboCompte")->currentText(), QString("Beta"));
    QCOMPARE(s.listed(), QStringList({"dans Beta"}));
}

// The dates stay from one opening to the next while Keskaro runs; a new start sets them
// again, and the help says so.
void TestStatementWindow::datesKeptWhileKeskaroIsOpen() {
    Statement s(sample());
    s.form->FormActivate();
    controlOf<DatePicker>(s.form, "DateTimeDebut")->setDate(QDate(2001, 1, 1));
    controlOf<DatePicker>(s.form, "DateTimeFin")->setDate(QDate(2001, 2, 1));
    s.form->BitBtn1Click();
    s.form->FormActivate();
    QCOMPARE(s.form->debut(), QDate(2001, 1, 1));
    QCOMPARE(s.form->fin(), QDate(2001, 2, 1));

    // A second pair of windows on the same folder stands for a new start. It must go back to the
    // default period, so the dates may not be saved in the folder.
    MainWindow restarted(s.dialogs, MainWindow::Options{false});
    StatementWindow again(restarted, s.dialogs);
    again.FormActivate();
    QCOMPARE(again.debut(), QDate(2001, 8, 15));
    QCOMPARE(again.fin(), Today);

    QFile help(testsFolder() + QStringLiteral("/../install/Aide/Aide.htm"));
    QVERIFY(help.open(QIODevice::ReadOnly));
    // simplified() turns each run of spaces and line breaks into one space, so the sentence is
    // found even where the page breaks it over two lines. This test needs the help page at this
    // place beside the tests folder.
    const QString page = QString::fromUtf8(help.readAll()).simplified();
    QVERIFY(page.contains("Tant que Keskaro reste ouvert, le relevé garde ses dates"));
    QVERIFY(!page.contains("d'une ouverture à l'autre"));
}

void TestStatementWindow::editOpensTheEditorAndRecounts() {
    ScopedConventions sep(u',');
    Statement s(sample());
    controlOf<QAction>(s.main, "AfficherdescorrespondancesenFrancs1")->setChecked(false);
    OperationEditor editor(*s.main, s.dialogs);
    // The statement knows the editor only through this callback, which receives the account and
    // the row's id. The way back is the signal connected below, which makes the statement reload
    // and recount. Both links are needed for the new balance to show.
    s.form->setEditor(
        [&](const QString& compte, qint64 rowId) { editor.ShowModalOn(compte, rowId); });
    connect(&editor, &OperationEditor::operationModifiee, s.form.get(),
            &StatementWindow::rafraichir);
    QString shown;
    // Called in place of a modal dialog, so it plays the user: it reads the description, types the
    // amount, accepts and returns the result. Any other dialog gets 0, as if it had been refused.
    s.dialogs.onExec = [&](QDialog& dialog) {
        if (&dialog != &editor)
            return 0;
        shown = controlOf<QComboBox>(editor, "ComboDescription")->currentText();
        controlOf<AmountField>(editor, "EditMontant")->setText("120");
        editor.BitBtn1Click();
        return dialog.result();
    };
    s.form->FormActivate();
    s.select("salaire");
    emit controlOf<QTableView>(s.form, "DBGrid1")
        ->doubleClicked(controlOf<QTableView>(s.form, "DBGrid1")->currentIndex());
    QCOMPARE(s.dialogs.texts("exec"), QStringList({"Form9"}));
    QCOMPARE(shown, QString("salaire"));
    QCOMPARE(editor.result(), int(QDialog::Accepted));
    // The 20 of "salaire" has become 120: 2,50 - 20 + 120 = 102,50.
    QCOMPARE(controlOf<QLabel>(s.form, "LabelSoldeF")->text(),
             QString("Solde du compte au 15/09/2001: 102,50 €"));
}

void TestStatementWindow::escapeCloses() {
    Statement s(sample());
    s.form->show();
    s.form->FormActivate();
    QVERIFY(s.form->compteAff().isOpen());
    // The key is sent to the grid, not to the window, because the grid usually has the focus and
    // must let Escape through. The close has to release the table as well as hide the window.
    QTest::keyClick(controlOf<QTableView>(s.form, "DBGrid1"), Qt::Key_Escape);
    QVERIFY(!s.form->isVisible());
    QVERIFY(!s.form->compteAff().isOpen());
}

// Tab and Shift+Tab leave the grid while the arrows move between its cells, and the
// bank's balance has a shortcut of its own in the window; Space and Backspace stay the
// grid's (spaceTogglesTheMark, backspaceAsksBeforeDeleting).
void TestStatementWindow::keyboardLeavesTheGrid() {
    Statement s(sample());
    s.form->FormActivate();
    s.form->show();
    // Focus can only be followed in an active window; merely being shown is not enough.
    QVERIFY(QTest::qWaitForWindowActive(s.form.get()));
    auto* grid = controlOf<QTableView>(s.form, "DBGrid1");
    const auto inGrid = [grid] {
        QWidget* focus = QApplication::focusWidget();
        // The focus may sit on the grid itself or on a widget inside it, and both count as being
        // in the grid.
        return focus == grid || grid->isAncestorOf(focus);
    };
    grid->setFocus();
    grid->setCurrentIndex(grid->model()->index(0, 1));
    QTest::keyClick(grid, Qt::Key_Right);
    QTest::keyClick(grid, Qt::Key_Down);
    // Right goes from (0,1) to (0,2), then Down to (1,2).
    QCOMPARE(grid->currentIndex(), grid->model()->index(1, 2));
    QVERIFY(inGrid());

    QTest::keyClick(grid, Qt::Key_Tab);
    QVERIFY(!inGrid());
    // Sent to whichever widget Tab reached, so the test does not depend on the name of the grid's
    // neighbour.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ShiftModifier);
    QVERIFY(inGrid());
    QTest::keyClick(grid, Qt::Key_Tab, Qt::ShiftModifier);
    QVERIFY(!inGrid());
    // Leaving and coming back must not move the current cell, or the next Space would tick another
    // operation.
    QCOMPARE(grid->currentIndex(), grid->model()->index(1, 2));

    grid->setFocus();
    QTest::keyClick(grid, Qt::Key_S, Qt::AltModifier);
    QCOMPARE(QApplication::focusWidget(), controlOf<QWidget>(s.form, "EditSoldeBanque"));

    // The shortcut is the window's only one on its letter.
    QStringList letters;
    for (const QWidget* w : s.form->findChildren<QWidget*>()) {
        QString text;
        // A label's "&" makes a shortcut only when the label has a buddy to pass the focus to, so
        // other labels are skipped.
        if (const auto* button = qobject_cast<const QAbstractButton*>(w))
            text = button->text();
        else if (const auto* label = qobject_cast<const QLabel*>(w); label && label->buddy())
            text = label->text();
        // "&&" is a literal ampersand and is removed first. In "A && &Solde", only the "&" before
        // the S is left, which gives the letter "s".
        const qsizetype amp = text.remove(QStringLiteral("&&")).indexOf(u'&');
        if (amp >= 0 && amp + 1 < text.size())
            letters << text.at(amp + 1).toLower();
    }
    // If two controls shared the letter, Alt+S would be ambiguous and would no longer lead
    // straight to one field.
    QCOMPARE(letters.count(QStringLiteral("s")), 1);
}

// On a 1366 by 768 screen every control stays inside the window, the grid taking the
// height left; a larger window gives the grid the room.
void TestStatementWindow::fitsASmallScreen() {
    Statement s(sample());
    s.form->FormActivate();
    // The natural size, taken before the window is fitted to the small area; the larger size tried
    // further down starts from it.
    const QSize full = s.form->size();
    const QMargins frame(4, 28, 4, 4);
    fitToArea(*s.form, QRect(0, 0, 1366, 768), frame);
    s.form->show();
    QVERIFY(QTest::qWaitForWindowExposed(s.form.get()));
    // The frame takes its share of the screen: 768 - 28 - 4 leaves 736 for the height, and 1366 -
    // 4 - 4 leaves 1358 for the width.
    QVERIFY(s.form->height() <= 768 - frame.top() - frame.bottom());
    QVERIFY(s.form->width() <= 1366 - frame.left() - frame.right());

    const auto inside = [&](const char* name) {
        auto* w = s.form->findChild<QWidget*>(QString::fromLatin1(name));
        QVERIFY2(w, name);
        // A control's own position is relative to its parent, so it is converted to window
        // coordinates before the comparison.
        const QRect place(w->mapTo(s.form.get(), QPoint(0, 0)), w->size());
        QVERIFY2(s.form->rect().contains(place), name);
    };
    const auto gridBelowEverything = [&]() {
        // The grid must lie between the start balances above it and the end balances below it,
        // without overlapping either.
        const QRect grid = controlOf<QTableView>(s.form, "DBGrid1")->geometry();
        QVERIFY(grid.bottom() < controlOf<QLabel>(s.form, "LabelSoldeF")->y());
        QVERIFY(controlOf<QLabel>(s.form, "LabelSolde1")->geometry().bottom() < grid.top());
    };
    for (const char* name :
         {"DBGrid1", "LabelSoldeF", "LabelSoldeF1", "EditSoldeBanque", "DateSoldeBanque",
          "BtnTrouverEcart", "BtnExporter", "BtnImprimer", "BitBtn1"})
        inside(name);
    gridBelowEverything();
    const int smallGrid = controlOf<QTableView>(s.form, "DBGrid1")->height();

    s.form->resize(full.width() + 200, full.height() + 100);
    // The window system may apply the new size a little later, so the comparison is repeated until
    // it holds or times out.
    QTRY_COMPARE(s.form->size(), QSize(full.width() + 200, full.height() + 100));
    QVERIFY(controlOf<QTableView>(s.form, "DBGrid1")->height() > smallGrid);
    for (const char* name : {"DBGrid1", "EditSoldeBanque", "BitBtn1"})
        inside(name);
    gridBelowEverything();
    QCOMPARE(controlOf<QPushButton>(s.form, "BitBtn1")->geometry().right(),
             controlOf<QTableView>(s.form, "DBGrid1")->geometry().right());
}

namespace {
QString pdfText(const QString& path) {
    QProcess process;
    // "-layout" keeps the columns side by side and "-" sends the text to standard output. If the
    // program cannot run, the result is an empty text, so callers check beforehand that it is
    // installed.
    process.start("pdftotext", {"-layout", path, "-"});
    process.waitForFinished(60000);
    return QString::fromUtf8(process.readAllStandardOutput());
}
} // namespace

void TestStatementWindow::printing() {
    ScopedConventions sep(u',');
    Statement s(sample());
    s.form->FormActivate();
    const QString pdf = s.folder.file("releve.pdf");

    // No onPrint is set yet, which counts as cancelling: the dialog was shown once, but nothing
    // may be written.
    s.form->BtnImprimerClick(); // the print dialog cancelled
    QCOMPARE(s.dialogs.texts("print").size(), 1);
    QVERIFY(!QFile::exists(pdf));

    // Plays the user who accepts the dialog, after turning the printer into a PDF file so that no
    // real printer is needed.
    s.dialogs.onPrint = [&](QPrinter& printer) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        return true;
    };
    s.form->BtnImprimerClick();
    QVERIFY(QFile::exists(pdf));

    // The document's text is checked first because it needs no outside program. Only the checks on
    // the PDF's own text are skipped when pdftotext is missing.
    const QString text = s.form->statementDocument().toPlainText();
    for (const QString& expected :
         {QString("Compte: Courant"), QString("Du: 15/08/2001 au 15/09/2001"),
          QString("Description/Référence"), QString("Valeur (€)"), QString("premier jour"),
          controlOf<QLabel>(s.form, "LabelSolde")->text(),
          controlOf<QLabel>(s.form, "LabelSolde1")->text(),
          controlOf<QLabel>(s.form, "LabelSoldeF")->text(),
          controlOf<QLabel>(s.form, "LabelSoldeF1")->text()})
        QVERIFY2(text.contains(expected), qPrintable(expected));
    QVERIFY(text.indexOf("premier jour") < text.indexOf("carte"));
    QVERIFY(text.indexOf("carte") < text.indexOf("salaire"));
    QVERIFY(!text.contains("virement interne"));

    if (QStandardPaths::findExecutable("pdftotext").isEmpty())
        QSKIP("pdftotext is not installed");
    // The layout mode pads columns with spaces; simplified() reduces them so that the phrases can
    // be found.
    const QString printed = pdfText(pdf).simplified();
    for (const QString& expected : {QString("Compte: Courant"), QString("premier jour"),
                                    QString("salaire"), QString("Solde du compte au 15/09/2001")})
        QVERIFY2(printed.contains(expected), qPrintable(printed));
}

void TestStatementWindow::printingManyPages() {
    if (QStandardPaths::findExecutable("pdftotext").isEmpty())
        QSKIP("pdftotext is not installed");
    QList<Row> rows;
    // The days stay between 1 and 14 September, inside the period. The numbers are padded to three
    // digits, as in "opération 007", so that no description is the beginning of another.
    for (int i = 0; i < 150; ++i)
        rows << Row{"", QDate(2001, 9, 1).addDays(i % 14),
                    QString("opération %1").arg(i, 3, 10, QChar('0')), "Divers", double(i)};
    Statement s(rows);
    s.form->FormActivate();
    const QString pdf = s.folder.file("long.pdf");
    s.dialogs.onPrint = [&](QPrinter& printer) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        return true;
    };
    s.form->BtnImprimerClick();
    const QString printed = pdfText(pdf);
    QVERIFY(printed.count(QChar('\f')) >= 2); // one form feed per page
    // The first, a middle and the last row are looked for, so that rows lost at a page break or at
    // the end have a chance to show.
    for (int i : {0, 75, 149})
        QVERIFY2(printed.contains(QString("opération %1").arg(i, 3, 10, QChar('0'))),
                 qPrintable(QString::number(i)));
    QVERIFY(printed.contains("Solde du compte au 15/09/2001"));
}

// Supplies main() and the application object the widgets need. The moc include after it is
// required because a class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(TestStatementWindow)
#include "tst_StatementWindow.moc"
