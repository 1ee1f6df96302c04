/*
 * Tests the startup balance check and the window that reports it. The check tests build a
 * temporary program folder, write settings and account rows into it, run runStartupCheck and
 * compare the outcome, the date and the sums in cents. The window tests mostly fill in a
 * StartupCheckResult by hand and pass it to FormCreate, which says whether the event loop is to
 * run, then call Timer1Timer to show the window. ScriptedDialogs records message boxes, so errors
 * can be read back as text.
 */
#include "AmountText.h"
#include "Balances.h"
#include "CheckWindow.h"
#include "Controls.h"
#include "Conventions.h"
#include "Database.h"
#include "FixedToday.h"
#include "MoneyRules.h"
#include "OperationTypes.h"
#include "Paths.h"
#include "Profile.h"
#include "ScopedConventions.h"
#include "ScriptedDialogs.h"
#include "StartupCheck.h"
#include "Table.h"
#include "TempProgramFolder.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QRandomGenerator>
#include <QTest>
#include <QTimer>
#include <SQLiteCpp/SQLiteCpp.h>
#include <future>
#include <thread>

using Outcome = engine::StartupCheckResult::Outcome;
using Row = TempProgramFolder::Row;

namespace {
// The default check date, a week on, is 27 March, still in the same month. That matters for
// deferred debits, which are left out in the month of the check date.
const QDate Today(2024, 3, 20);

// Writes to the ini file that Paths gives at the time of the call, so each test builds its
// TempProgramFolder first.
void setVerif(const QString& key, const QString& value) {
    engine::Profile(engine::Paths::persoIni())
        .writeString(engine::StartupCheckKeys::Section, key, value);
}

// Just the date, the amount and the type vary, as the expected balances depend on these. The type
// defaults to an immediate operation, which counts from its own date on.
Row op(const QDate& date, double prix, const QString& type = engine::TypeImmediat) {
    return Row{QString(), date, QStringLiteral("op"), QStringLiteral("Divers"), prix, type};
}

// The starter data holds one empty account, Courant; the tests give it their own rows.
void emptyDataFolder(const TempProgramFolder& folder) {
    // The account files go but the folder stays: a folder without accounts is a normal case, a
    // missing folder is an error. A test must create its accounts again before adding rows.
    const auto files = QDir(folder.compte()).entryList({QStringLiteral("*.DB")}, QDir::Files);
    for (const QString& f : files)
        QFile::remove(QDir(folder.compte()).filePath(f));
}
} // namespace

// Qt Test runs each private slot as a test. A slot with a _data partner runs once for each row the
// partner adds, and QFETCH reads that row's columns by name.
class TestCheckWindow : public QObject {
    Q_OBJECT
private slots:
    void checkDate_data();
    void checkDate();
    void threshold_data();
    void threshold();
    void rowsCountedAtTheCheckDate();
    void aggregateEqualsRowWalk();
    void exactBalanceOfManyRows();
    void headingAndLines_data();
    void headingAndLines();
    void noAccountFile_data();
    void noAccountFile();
    void errors_data();
    void errors();
    void tableBeingWrittenIsWaitedFor();
    void windowForEachOutcome_data();
    void windowForEachOutcome();
    void errorEndsTheProgram_data();
    void errorEndsTheProgram();
    void escapeAndEnterClose_data();
    void escapeAndEnterClose();
    void asksForTheKeysUntilItHasThem();
};

// The stored value is a number of days, except that 2 means a week, as does an absent key. So 5
// gives 25 March and 2 gives 27 March, not 22 March.
void TestCheckWindow::checkDate_data() {
    QTest::addColumn<QString>("stored"); // empty: key absent
    QTest::addColumn<QDate>("expected");
    QTest::newRow("absent: a week") << QString() << Today.addDays(7);
    QTest::newRow("0: today") << QStringLiteral("0") << Today;
    QTest::newRow("1: tomorrow") << QStringLiteral("1") << Today.addDays(1);
    QTest::newRow("2: a week") << QStringLiteral("2") << Today.addDays(7);
    QTest::newRow("5: five days") << QStringLiteral("5") << Today.addDays(5);
    QTest::newRow("-1: yesterday") << QStringLiteral("-1") << Today.addDays(-1);
}

void TestCheckWindow::checkDate() {
    QFETCH(QString, stored);
    QFETCH(QDate, expected);
    TempProgramFolder folder;
    FixedToday today(Today);
    if (!stored.isEmpty())
        setVerif(engine::StartupCheckKeys::Date, stored);
    // A row on the check date counts, one the day after does not.
    folder.addRows(QStringLiteral("Courant"), {op(expected, -5), op(expected.addDays(1), -100)});
    // With no threshold stored the limit is 0, so the -5 row alone puts the account on the list.
    const engine::StartupCheckResult result = engine::runStartupCheck();
    QCOMPARE(result.date, expected);
    QCOMPARE(result.outcome, Outcome::List);
    QCOMPARE(result.below.size(), 1);
    // -500 cents is the row on the check date alone; with the next day's row it would be -10500.
    QCOMPARE(result.below[0].sum, engine::Cents(-500));
}

// An account is listed when its sum is strictly below the threshold: at 150,25 a sum of 150,24 is
// listed and 150,25 is not. The threshold is written with the separator in force. A negative one
// works the same way: -199,5 is above -200 and stays off the list.
void TestCheckWindow::threshold_data() {
    QTest::addColumn<QChar>("separator");
    QTest::addColumn<QString>("seuil"); // empty: key absent
    QTest::addColumn<double>("sum");
    QTest::addColumn<bool>("listed");
    QTest::newRow("absent, sum 0") << QChar(u',') << QString() << 0.0 << false;
    QTest::newRow("0, sum 0") << QChar(u',') << QStringLiteral("0") << 0.0 << false;
    QTest::newRow("0, sum -0.01") << QChar(u',') << QStringLiteral("0") << -0.01 << true;
    QTest::newRow("150,25 equal") << QChar(u',') << QStringLiteral("150,25") << 150.25 << false;
    QTest::newRow("150,25 below") << QChar(u',') << QStringLiteral("150,25") << 150.24 << true;
    QTest::newRow("150.25 equal") << QChar(u'.') << QStringLiteral("150.25") << 150.25 << false;
    QTest::newRow("150.25 below") << QChar(u'.') << QStringLiteral("150.25") << 150.24 << true;
    QTest::newRow("negative") << QChar(u',') << QStringLiteral("-200") << -199.5 << false;
}

void TestCheckWindow::threshold() {
    QFETCH(QChar, separator);
    QFETCH(QString, seuil);
    QFETCH(double, sum);
    QFETCH(bool, listed);
    ScopedConventions sep(separator);
    TempProgramFolder folder;
    FixedToday today(Today);
    // isNull, not isEmpty: a key stored with an empty text is an error, which errors() covers,
    // while an absent key means 0.
    if (!seuil.isNull())
        setVerif(engine::StartupCheckKeys::Seuil, seuil);
    folder.addRows(QStringLiteral("Courant"), {op(Today, sum)});
    const engine::StartupCheckResult result = engine::runStartupCheck();
    // No Ecran key is written here, and a check that finds nothing below the threshold then gives
    // the picture.
    QCOMPARE(result.outcome, listed ? Outcome::List : Outcome::Picture);
    QCOMPARE(result.below.size(), listed ? 1 : 0);
}

// Each row stands for one rule about what counts at 20 March. The amounts differ so that a wrongly
// counted or missing row shows in the sum.
void TestCheckWindow::rowsCountedAtTheCheckDate() {
    TempProgramFolder folder;
    FixedToday today(Today);
    setVerif(engine::StartupCheckKeys::Date, QStringLiteral("0"));
    // The expected sum is 0, which the default threshold would not list; with 1000 the account
    // appears in below and its sum can be read.
    setVerif(engine::StartupCheckKeys::Seuil, QStringLiteral("1000"));
    folder.addRows(
        QStringLiteral("Courant"),
        {
            op(QDate(1995, 6, 1), 100),                               // however old
            op(QDate(2024, 3, 2), -1, engine::TypeDiffere),           // check month: left out
            op(QDate(2024, 2, 28), -10, engine::TypeDiffere),         // earlier month
            op(QDate(2023, 3, 5), -20, engine::TypeDiffere),          // same month, other year
            op(QDate(2024, 3, 1), -30, engine::TypeInterne),          // internal rows count
            op(QDate(2024, 3, 20), -40, QStringLiteral("VirAuto12")), // on the check date
            op(QDate(2024, 3, 21), -1000),                            // after it
            op(QDate(2024, 4, 1), -1000, engine::TypeDiffere),
        });
    const engine::StartupCheckResult result = engine::runStartupCheck();
    QCOMPARE(result.below.size(), 1);
    // The amounts are whole, so the factor 100 turns them into cents. The sum is 0; had the
    // deferred row of 2 March counted, it would be -100 cents.
    QCOMPARE(result.below[0].sum, engine::Cents(100 - 10 - 20 - 30 - 40) * 100);

    // Seen from a week later the check date is in April: the March deferred debit counts.
    QCOMPARE(engine::accountSumAt(QStringLiteral("Courant"), QDate(2024, 4, 3)),
             engine::Cents(100 - 1 - 10 - 20 - 30 - 40 - 1000) * 100);
}

// Compares accountSumAt with a plain loop over the same rows, on random data that mixes dates,
// signs and types, an empty type among them.
void TestCheckWindow::aggregateEqualsRowWalk() {
    TempProgramFolder folder;
    // The fixed seed gives the same rows on each run, so a failure can be repeated.
    QRandomGenerator random(42);
    const QStringList types = {engine::TypeImmediat, engine::TypeDiffere, engine::TypeInterne,
                               QStringLiteral("VirAuto3"), QString()};
    QList<Row> rows;
    // The dates run from 1 January 2023 to 30 November 2024 at the latest. The amounts lie between
    // -10000 and 10000 and carry an extra fraction below a thousandth, so they are not whole cents
    // and each row has to be rounded.
    for (int i = 0; i < 3000; ++i)
        rows << op(QDate(2023, 1, 1).addDays(random.bounded(700)),
                   (random.bounded(2000000) - 1000000) / 100.0 + random.generateDouble() / 1000,
                   types[random.bounded(int(types.size()))]);
    folder.addRows(QStringLiteral("Courant"), rows);
    // The first date takes in a single day, 29 February tests the end of a leap month, and the
    // last lies after all the rows.
    for (const QDate& date :
         {QDate(2023, 1, 1), QDate(2023, 6, 30), QDate(2024, 2, 29), QDate(2024, 12, 31)}) {
        // Each row is rounded to cents before it is added, and the sum is an integer. Rounding
        // only the final total could give another result, as the small fractions of thousands of
        // rows would add up.
        engine::Cents expected = 0;
        for (const Row& row : rows) {
            if (row.date <= date && engine::countsInBalance(row.type, row.date, date))
                expected += *engine::centsOf(row.prix);
        }
        // The name carries its .DB ending here, while other tests pass it without: accountSumAt
        // has to take both.
        QCOMPARE(engine::accountSumAt(QStringLiteral("Courant.DB"), date), expected);
    }
}

// Thousands of amounts in cents add up, as doubles, to a sum with noise in its last
// digits (59969,9999999984); the check shows and compares the exact balance.
void TestCheckWindow::exactBalanceOfManyRows() {
    ScopedConventions sep(u',');
    TempProgramFolder folder;
    FixedToday today(Today);
    // Far above the balance, so that the account is listed and its sum can be read.
    setVerif(engine::StartupCheckKeys::Seuil, QStringLiteral("1000000"));
    QList<Row> rows;
    double naive = 0;
    for (int i = 0; i < 3000; ++i) {
        // The rows are spread over the 900 days up to Today, so none is after the check date, and
        // as immediate operations they all count.
        rows << op(Today.addDays(-(i % 900)), 19.99);
        naive += 19.99;
    }
    folder.addRows(QStringLiteral("Courant"), rows);
    // Guards the test itself: if the plain double sum already printed as 59970, the checks below
    // would pass without proving anything.
    QVERIFY2(engine::formatGeneral(naive, u',') != QStringLiteral("59970"),
             "the data must show the noise");

    const engine::StartupCheckResult result = engine::runStartupCheck();
    QCOMPARE(result.below.size(), 1);
    // 3000 times 1999 cents is 5997000 cents, exactly 59970 euros.
    QCOMPARE(result.below[0].sum, engine::Cents(3000 * 1999));
    QCOMPARE(result.lines(u',').value(1), QStringLiteral("  - Courant: 59970 €"));

    // A threshold equal to the exact balance does not list the account; a cent more does.
    setVerif(engine::StartupCheckKeys::Seuil, QStringLiteral("59970"));
    // The noisy double sum, a little under 59970, would be below this threshold and list the
    // account.
    QCOMPARE(engine::runStartupCheck().outcome, Outcome::Picture);
    setVerif(engine::StartupCheckKeys::Seuil, QStringLiteral("59970,01"));
    // The settings are read again on each run, so the new threshold applies without a new folder.
    QCOMPARE(engine::runStartupCheck().outcome, Outcome::List);
}

// The heading is singular for one account and plural for more. Amounts follow the separator and
// drop trailing zeros: -12,5 and not -12,50.
void TestCheckWindow::headingAndLines_data() {
    QTest::addColumn<QChar>("separator");
    QTest::addColumn<QStringList>("accounts");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("one, comma") << QChar(u',') << QStringList{QStringLiteral("Courant")}
                                << QStringList{
                                       QStringLiteral("Ce compte est en dessous du seuil limite:"),
                                       QStringLiteral("  - Courant: -12,5 €")};
    QTest::newRow("one, point") << QChar(u'.') << QStringList{QStringLiteral("Courant")}
                                << QStringList{
                                       QStringLiteral("Ce compte est en dessous du seuil limite:"),
                                       QStringLiteral("  - Courant: -12.5 €")};
    // In the order of the account list, whatever the order of creation.
    QTest::newRow("two") << QChar(u',')
                         << QStringList{QStringLiteral("Livret"), QStringLiteral("Courant")}
                         << QStringList{
                                QStringLiteral("Ces comptes sont en dessous du seuil limite:"),
                                QStringLiteral("  - Courant: -12,5 €"),
                                QStringLiteral("  - Livret: -12,5 €")};
}

void TestCheckWindow::headingAndLines() {
    QFETCH(QChar, separator);
    QFETCH(QStringList, accounts);
    QFETCH(QStringList, expected);
    ScopedConventions sep(separator);
    TempProgramFolder folder;
    FixedToday today(Today);
    // Courant from the starter data must go, or it would exist before Livret and the case would
    // not show that the list order is independent of creation order.
    emptyDataFolder(folder);
    for (const QString& account : accounts) {
        folder.createAccount(account);
        // Two rows per account, 100 and -112.5, so that the shown -12.5 has to be a sum and not
        // one row's amount.
        folder.addRows(account, {op(Today, 100), op(Today, -112.5)});
    }
    folder.createAccount(QStringLiteral("Epargne")); // at 0: not below
    const engine::StartupCheckResult result = engine::runStartupCheck();
    QCOMPARE(result.outcome, Outcome::List);
    QCOMPARE(result.lines(separator), expected);

    // The window must show the same lines as the result, joined by line breaks.
    ScriptedDialogs dialogs;
    veglinor::CheckWindow form(dialogs);
    QVERIFY(form.FormCreate(result));
    QCOMPARE(controlOf<QPlainTextEdit>(form, "Memo1")->toPlainText(), expected.join(u'\n'));
}

// With no account to check, the outcome is the same as when none is below: the picture if Ecran is
// 1, nothing if it is 0.
void TestCheckWindow::noAccountFile_data() {
    QTest::addColumn<QString>("ecran");
    QTest::addColumn<Outcome>("expected");
    QTest::newRow("Ecran 1") << QStringLiteral("1") << Outcome::Picture;
    QTest::newRow("Ecran 0") << QStringLiteral("0") << Outcome::Nothing;
}

void TestCheckWindow::noAccountFile() {
    QFETCH(QString, ecran);
    QFETCH(Outcome, expected);
    TempProgramFolder folder;
    emptyDataFolder(folder);
    setVerif(engine::StartupCheckKeys::Ecran, ecran);
    const engine::StartupCheckResult result = engine::runStartupCheck();
    QCOMPARE(result.outcome, expected);
    QVERIFY(result.below.isEmpty());
}

// The first column picks the fault that errors() sets up, the second is a text the error must
// contain. An empty threshold is refused like any other text that is no number.
void TestCheckWindow::errors_data() {
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("message");
    QTest::newRow("Seuil no number")
        << QStringLiteral("seuil") << engine::notANumberMessage(QStringLiteral("12a"));
    QTest::newRow("Seuil empty") << QStringLiteral("empty") << engine::notANumberMessage(QString());
    QTest::newRow("no folder") << QStringLiteral("folder") << QStringLiteral("introuvable");
    QTest::newRow("not a table") << QStringLiteral("table") << QStringLiteral("Casse.DB");
}

void TestCheckWindow::errors() {
    QFETCH(QString, fault);
    QFETCH(QString, message);
    TempProgramFolder folder;
    // Ecran is 0 so that the last check can tell that the setting is carried in the result even
    // when the check fails.
    setVerif(engine::StartupCheckKeys::Ecran, QStringLiteral("0"));
    if (fault == QStringLiteral("seuil"))
        setVerif(engine::StartupCheckKeys::Seuil, QStringLiteral("12a"));
    else if (fault == QStringLiteral("empty"))
        setVerif(engine::StartupCheckKeys::Seuil, QString());
    else if (fault == QStringLiteral("folder"))
        QVERIFY(QDir(folder.compte()).removeRecursively());
    else {
        // The file object closes at the end of this block, so the text is on disk before the check
        // runs. The starter account is still readable, yet one bad file makes the whole outcome an
        // error, and the message names that file.
        QFile bad(QDir(folder.compte()).filePath(QStringLiteral("Casse.DB")));
        QVERIFY(bad.open(QIODevice::WriteOnly));
        bad.write("not a database, only text that happens to end in .DB");
    }
    const engine::StartupCheckResult result = engine::runStartupCheck();
    QCOMPARE(result.outcome, Outcome::Error);
    QVERIFY2(result.error.contains(message), qPrintable(result.error));
    QCOMPARE(result.ecran, false);
}

// Another program holds the table in a write transaction when the check starts: the
// check waits for the commit and sums every row of it, and reports no error.
void TestCheckWindow::tableBeingWrittenIsWaitedFor() {
    TempProgramFolder folder;
    FixedToday today(Today);
    folder.addRows(QStringLiteral("Courant"), {op(Today, 10)});
    const std::string path =
        QDir(folder.compte()).filePath(QStringLiteral("Courant.DB")).toStdString();

    // Tells the main thread that the writer holds its lock; without it the check could run first
    // and meet no lock at all.
    std::promise<void> locked;
    std::thread writer([&]() {
        // The writer has its own connection, as another program would.
        SQLite::Database db(path, SQLite::OPEN_READWRITE);
        // EXCLUSIVE takes the lock at once instead of at the first insert.
        db.exec("BEGIN EXCLUSIVE");
        SQLite::Statement insert(
            db, "INSERT INTO Operations (Date, Description, Prix, Type) VALUES (?, 'w', -1, ?)");
        for (int i = 0; i < 500; ++i) {
            insert.bind(1, engine::isoDate(Today).toStdString());
            insert.bind(2, engine::TypeImmediat.toStdString());
            insert.exec();
            // A statement that has run must be reset before new values can be bound to it.
            insert.reset();
        }
        // Signalled with the 500 rows inserted but not committed, so the check starts in the
        // middle of the transaction.
        locked.set_value();
        // The writer is busy for a while, well within the reader's busy timeout.
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        db.exec("COMMIT");
    });
    locked.get_future().wait();
    const engine::StartupCheckResult result = engine::runStartupCheck();
    // Joined before the comparisons: a failing QCOMPARE returns from the function, and destroying
    // a thread that is still joinable ends the program.
    writer.join();
    QCOMPARE(result.error, QString());
    QCOMPARE(result.outcome, Outcome::List);
    QCOMPARE(result.below.size(), 1);
    // 10 less 500 rows of 1 is -490 euros, or -49000 cents. Any higher sum would mean that some of
    // the writer's rows were missed.
    QCOMPARE(result.below[0].sum, engine::Cents(10 - 500) * 100);
}

// The list has a frame and the memo; the picture has neither, but starts Timer2. With nothing to
// show, FormCreate returns false and neither timer runs.
void TestCheckWindow::windowForEachOutcome_data() {
    QTest::addColumn<Outcome>("outcome");
    QTest::addColumn<bool>("runsLoop");
    QTest::addColumn<bool>("frameless");
    QTest::addColumn<bool>("memo");
    QTest::addColumn<bool>("timer2");
    QTest::newRow("list") << Outcome::List << true << false << true << false;
    QTest::newRow("picture") << Outcome::Picture << true << true << false << true;
    QTest::newRow("nothing") << Outcome::Nothing << false << false << false << false;
}

void TestCheckWindow::windowForEachOutcome() {
    QFETCH(Outcome, outcome);
    QFETCH(bool, runsLoop);
    QFETCH(bool, frameless);
    QFETCH(bool, memo);
    QFETCH(bool, timer2);
    engine::StartupCheckResult result;
    result.outcome = outcome;
    // A fixed date, so that the text of LabelDate can be compared; it does not depend on the
    // current day.
    result.date = QDate(2001, 9, 22);
    if (outcome == Outcome::List)
        result.below = {{QStringLiteral("Courant"), -1250}};
    ScriptedDialogs dialogs;
    veglinor::CheckWindow form(dialogs);
    QCOMPARE(form.windowTitle(), QStringLiteral("Verification des soldes des dif. comptes"));
    QCOMPARE(form.size(), QSize(400, 271));

    QCOMPARE(form.FormCreate(result), runsLoop);
    // Nothing shows before the event loop runs Timer1.
    QVERIFY(!form.isVisible());
    QCOMPARE(controlOf<QTimer>(form, "Timer1")->isActive(), runsLoop);
    QCOMPARE(controlOf<QTimer>(form, "Timer2")->isActive(), timer2);
    QCOMPARE(bool(form.windowFlags() & Qt::FramelessWindowHint), frameless);
    // The form is still hidden, so isVisible would be false for every control. isVisibleTo tells
    // whether the control will show once the form does.
    QCOMPARE(controlOf<QPlainTextEdit>(form, "Memo1")->isVisibleTo(&form), memo);
    QCOMPARE(controlOf<QLabel>(form, "Label5")->isVisibleTo(&form), !memo);
    // Whichever look it has, the window says the day the balances were taken at.
    QCOMPARE(controlOf<QLabel>(form, "LabelDate")->isVisibleTo(&form), runsLoop);
    if (runsLoop) {
        auto* date = controlOf<QLabel>(form, "LabelDate");
        QCOMPARE(date->text(), QStringLiteral("Soldes vérifiés au 22/09/2001"));
        // A control may share the area of the date only if it is hidden in this look. The
        // control's name is the failure message, which tells which one overlaps.
        for (const char* other : {"Label5", "Memo1", "Label2", "Label4"}) {
            const auto* w = form.findChild<QWidget*>(QLatin1String(other));
            QVERIFY2(!w->isVisibleTo(&form) || !w->geometry().intersects(date->geometry()), other);
        }
        QVERIFY(form.rect().contains(date->geometry()));
    }
    QVERIFY(dialogs.boxes.isEmpty());
    if (runsLoop) {
        // Calls the timer's slot directly, so the test needs no event loop. The slot shows the
        // window and stops Timer1.
        form.Timer1Timer();
        QVERIFY(form.isVisible());
        QVERIFY(!controlOf<QTimer>(form, "Timer1")->isActive());
    }
}

void TestCheckWindow::errorEndsTheProgram_data() {
    QTest::addColumn<bool>("ecran");
    QTest::newRow("Ecran 1") << true;
    QTest::newRow("Ecran 0") << false;
}

// An error gives one error box with the result's text, and FormCreate returns false so that the
// caller runs no event loop. The window itself is visible behind the box only when Ecran is on.
void TestCheckWindow::errorEndsTheProgram() {
    QFETCH(bool, ecran);
    engine::StartupCheckResult result;
    result.outcome = Outcome::Error;
    result.ecran = ecran;
    result.error = engine::notANumberMessage(QStringLiteral("abc"));
    ScriptedDialogs dialogs;
    veglinor::CheckWindow form(dialogs);
    QVERIFY(!form.FormCreate(result));
    QCOMPARE(dialogs.texts(QStringLiteral("error")), QStringList{result.error});
    QCOMPARE(form.isVisible(), ecran);
    QVERIFY(!controlOf<QTimer>(form, "Timer1")->isActive());
    QVERIFY(!controlOf<QTimer>(form, "Timer2")->isActive());
}

void TestCheckWindow::escapeAndEnterClose_data() {
    QTest::addColumn<Outcome>("outcome");
    QTest::addColumn<int>("key");
    // Two looks and three keys make six rows. Qt has separate codes for the main Enter key,
    // Key_Return, and the keypad one, Key_Enter, so both need a test.
    for (const Outcome outcome : {Outcome::List, Outcome::Picture}) {
        const QByteArray look = outcome == Outcome::List ? "list, " : "picture, ";
        QTest::newRow(look + "Escape") << outcome << int(Qt::Key_Escape);
        QTest::newRow(look + "Enter") << outcome << int(Qt::Key_Return);
        QTest::newRow(look + "keypad Enter") << outcome << int(Qt::Key_Enter);
    }
}

// The window is closed from the keyboard as a message box is, whichever control has
// the keys.
void TestCheckWindow::escapeAndEnterClose() {
    QFETCH(Outcome, outcome);
    QFETCH(int, key);
    engine::StartupCheckResult result;
    result.outcome = outcome;
    result.date = QDate(2001, 9, 22);
    if (outcome == Outcome::List)
        result.below = {{QStringLiteral("Courant"), -1250}};
    ScriptedDialogs dialogs;
    veglinor::CheckWindow form(dialogs);
    QVERIFY(form.FormCreate(result));
    form.Timer1Timer();
    QVERIFY(form.isVisible());
    // focusWidget is null when no control has had the focus; the key then goes to the form itself.
    QWidget* target = form.focusWidget() ? form.focusWidget() : &form;
    // In the list look the key goes to the memo, the harder case, as a text control may handle
    // keys itself before the window sees them.
    if (outcome == Outcome::List)
        target = controlOf<QPlainTextEdit>(form, "Memo1");
    // A real keypad Enter arrives with the keypad modifier, so the simulated one carries it too.
    QTest::keyClick(target, Qt::Key(key),
                    key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
    QVERIFY(!form.isVisible());
}

// At log-on a window manager that starts after the window takes it in without giving it the
// keyboard: the window asks again until it has had the keys.
void TestCheckWindow::asksForTheKeysUntilItHasThem() {
    engine::StartupCheckResult result;
    result.outcome = Outcome::List;
    result.date = QDate(2001, 9, 22);
    result.below = {{QStringLiteral("Courant"), -1250}};
    ScriptedDialogs dialogs;
    veglinor::CheckWindow form(dialogs);
    QVERIFY(form.FormCreate(result));
    // A second window of the same program, there to take the keyboard away from the form.
    QWidget elsewhere;
    elsewhere.show();
    form.Timer1Timer();
    // The keys go elsewhere before the window ever had them.
    elsewhere.activateWindow();
    // QTRY_VERIFY keeps the event loop running while it polls, which lets the form's repeated
    // request take effect. A plain QVERIFY would look once, too early.
    QTRY_VERIFY(form.isActiveWindow());
}

// Q_OBJECT is used in a .cpp file, so the moc output has to be included after the class.
QTEST_MAIN(TestCheckWindow)
#include "tst_CheckWindow.moc"
