/*
 * Builds throwaway data folders, breaks an account file or perso.ini in a chosen way, then drives
 * the engine, the windows and the log-on check over them. The table-driven tests take the kind of
 * damage from a data slot, and the helpers in the unnamed namespace turn it into bytes. The
 * account tests that open windows, and the settings test, compare bytes or snapshots taken before
 * and after, so a stray write shows up as a failure. Dialogs go through a scripted double, which
 * lets the tests count and read the messages. Order matters: damage is written before the code
 * under test opens the file.
 */
#include "AccountStateWindow.h"
#include "Accounts.h"
#include "AmountField.h"
#include "Controls.h"
#include "Conventions.h"
#include "Database.h"
#include "EngineError.h"
#include "FixedToday.h"
#include "MainWindow.h"
#include "Paths.h"
#include "Profile.h"
#include "Reliability.h"
#include "ScopedConventions.h"
#include "ScriptedDialogs.h"
#include "StartupCheck.h"
#include "StatementWindow.h"
#include "Table.h"
#include "TableModel.h"
#include "TempProgramFolder.h"

#include <QComboBox>
#include <QProcess>
#include <QPushButton>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTableView>
#include <QtTest>
#include <memory>

using namespace engine;

// Lets QTest store the enum in a data column and QFETCH take it back in errorKinds. The macro has
// to stand outside any namespace, hence the fully qualified name.
Q_DECLARE_METATYPE(engine::EngineError::Kind)

// Damaged or foreign files in the data folder: each gets a clear French message or the
// defaults, every window stays usable, and merely opening a file never changes it.
class TestDamagedFiles : public QObject {
    Q_OBJECT
private slots:
    // QTest runs each private slot as a test, except that a slot ending in _data fills the rows
    // for the slot of the same name, which then runs once per row.
    void damagedAccountFile_data();
    void damagedAccountFile();
    void readOnlyAccountFile();
    void errorKinds_data();
    void errorKinds();
    void gridOnADamagedPage();
    void damagedSettings_data();
    void damagedSettings();
};

namespace {
// A fixed seed gives the same bytes on every run, so a failure can be reproduced. The array starts
// uninitialised because the loop fills every byte, with values from 0 to 255.
QByteArray randomBytes(int size, quint32 seed) {
    QRandomGenerator random(seed);
    QByteArray bytes(size, Qt::Uninitialized);
    for (char& b : bytes)
        b = char(random.bounded(256));
    return bytes;
}

// A sound account table of many rows, as bytes.
QByteArray fullAccount(const TempProgramFolder& folder) {
    // The 600 rows with 40-character texts make the file span many database pages, so that cutting
    // it in half really loses data. The file is removed once read: the caller expects to find only
    // Abime and Courant in the folder.
    folder.createAccount("Modele");
    QList<TempProgramFolder::Row> rows;
    for (int i = 0; i < 600; ++i)
        rows.append({{}, QDate(2002, 1, 1).addDays(i), QString(40, u'd'), "Divers", -1.5});
    folder.addRows("Modele", rows);
    const QString path = QDir(folder.compte()).filePath("Modele.DB");
    const QByteArray bytes = reliability::readAll(path);
    QFile::remove(path);
    return bytes;
}

// Makes a valid SQLite file holding just the given schema, to stand for a database from elsewhere.
// The temporary folder goes away on return; only the bytes survive.
QByteArray sqliteWith(const QString& schema) {
    QTemporaryDir dir;
    const QString path = dir.filePath("x.db");
    {
        SQLite::Database db(path.toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        db.exec(schema.toStdString());
    }
    return reliability::readAll(path);
}

// Accepts a text only if it starts with one of the known French openings and also names Abime.DB.
// It therefore serves damagedAccountFile alone; tests on Courant.DB check the beginnings
// themselves.
bool isFrenchFileMessage(const QString& text) {
    static const QRegularExpression form(
        QStringLiteral("^(Le fichier|La table|Impossible|Erreur de lecture|Erreur sur la table)"));
    return form.match(text).hasMatch() && text.contains(QStringLiteral("Abime.DB"));
}
} // namespace

void TestDamagedFiles::damagedAccountFile_data() {
    QTest::addColumn<QString>("damage");
    // This tag matches no branch in the test, so the byte array stays empty and a zero-length file
    // is written.
    QTest::newRow("empty") << "empty";
    QTest::newRow("truncated") << "truncated";
    QTest::newRow("random bytes") << "random";
    QTest::newRow("SQLite without Operations") << "foreign";
    QTest::newRow("Operations with other columns") << "columns";
    // Unlike the row above, the columns present have names the program uses, Date and Prix; only
    // the rest are absent.
    QTest::newRow("half the columns") << "half";
}

// One damaged account beside a sound one: the engine refuses it with a French message,
// the main window, the statement, the account state and the log-on check tell it and
// go on, and no file of the data folder changes.
void TestDamagedFiles::damagedAccountFile() {
    QFETCH(QString, damage);
    ScopedConventions sep(u',');
    FixedToday today(QDate(2003, 6, 1));
    TempProgramFolder folder;
    QByteArray bytes;
    if (damage == "truncated") {
        const QByteArray full = fullAccount(folder);
        bytes = full.left(full.size() / 2);
    } else if (damage == "random") {
        bytes = randomBytes(20000, 7);
    } else if (damage == "foreign") {
        bytes = sqliteWith("CREATE TABLE Autre (x TEXT); INSERT INTO Autre VALUES ('a')");
    } else if (damage == "columns") {
        bytes = sqliteWith("CREATE TABLE Operations (a TEXT, b INTEGER)");
    } else if (damage == "half") {
        bytes = sqliteWith("CREATE TABLE Operations (Date DATE, Prix DOUBLE)");
    }
    const QString path = QDir(folder.compte()).filePath("Abime.DB");
    QVERIFY(reliability::writeAll(path, bytes));
    folder.addRows("Courant", {{{}, QDate(2003, 5, 20), "Salaire", "Divers", 100}});
    // Taken once both accounts are on disk and before anything opens them, so the comparison at
    // the end covers every step in between.
    const auto before = reliability::snapshot(folder.compte());

    // A damaged file is still listed as an account. It also comes first, which is why the windows
    // below start on it.
    QCOMPARE(accountNames(folder.compte()), QStringList({"Abime", "Courant"}));
    // The fault may surface on opening, on moving to the last row or on reading a field, depending
    // on the damage. All three calls share one try, and the failure line is reached only if none
    // of them threw.
    try {
        Table table(DatabaseCompte, "Abime.DB");
        table.open();
        table.last();
        table.fieldValue("Prix");
        QFAIL("a damaged table was read as sound");
    } catch (const EngineError& e) {
        QVERIFY2(isFrenchFileMessage(e.message()), qPrintable(e.message()));
        QCOMPARE(e.kind(), EngineError::Kind::Damaged);
    }

    ScriptedDialogs dialogs;
    MainWindow main(dialogs, MainWindow::Options{false});
    QCOMPARE(controlOf<QComboBox>(main, "ComboCompte")->currentText(), QStringLiteral("Abime"));
    controlOf<QComboBox>(main, "ComboDescription")->setEditText("Courses");
    // The comma in the amount matches the separator passed to ScopedConventions above.
    controlOf<AmountField>(main, "EditMontant")->setText("-12,5");
    controlOf<QPushButton>(main, "BitBtn1")->click();
    // Exactly one box: a single click on a damaged account must not repeat the message.
    QCOMPARE(dialogs.texts("error").size(), 1);
    QVERIFY2(isFrenchFileMessage(dialogs.texts("error").first()),
             qPrintable(dialogs.texts("error").first()));

    // The statement opens on the damaged account first, then goes to the sound one.
    dialogs.clear();
    StatementWindow statement(main, dialogs, &main);
    // Stands in for the user while the statement is shown, by picking the sound account. Returning
    // 0 is the value of a rejected dialog.
    dialogs.onExec = [&](QDialog&) {
        controlOf<QComboBox>(statement, "ComboCompte")
            ->setCurrentIndex(controlOf<QComboBox>(statement, "ComboCompte")->findText("Courant"));
        return 0;
    };
    statement.ShowModal();
    QVERIFY(!dialogs.texts("error").isEmpty());
    for (const QString& text : dialogs.texts("error"))
        QVERIFY2(isFrenchFileMessage(text), qPrintable(text));
    // The one record is Courant's only row, which proves that the switch away from the damaged
    // account took effect.
    QCOMPARE(statement.compteAff().recordCount(), 1);

    // The account state sums every account: it tells the fault and stays usable.
    dialogs.clear();
    // Without this reset the hook would run again for the next window and act on the statement's
    // combo box.
    dialogs.onExec = {};
    AccountStateWindow state(main, dialogs, &main);
    state.ShowModal();
    QVERIFY(!dialogs.texts("error").isEmpty());
    QVERIFY2(isFrenchFileMessage(dialogs.texts("error").first()),
             qPrintable(dialogs.texts("error").first()));

    const StartupCheckResult check = runStartupCheck();
    QCOMPARE(check.outcome, StartupCheckResult::Outcome::Error);
    QVERIFY2(isFrenchFileMessage(check.error), qPrintable(check.error));

    QCOMPARE(reliability::snapshot(folder.compte()), before);
}

// A file that cannot be written (immutable, since root ignores permissions): reading
// works, every write gets the French message and changes nothing.
void TestDamagedFiles::readOnlyAccountFile() {
    ScopedConventions sep(u',');
    FixedToday today(QDate(2003, 6, 1));
    TempProgramFolder folder;
    folder.addRows("Courant", {{{}, QDate(2003, 5, 20), "Salaire", "Divers", 100}});
    const QString path = QDir(folder.compte()).filePath("Courant.DB");
    // QProcess::execute gives a negative value when the program cannot be started and the exit
    // code otherwise, so a missing chattr and a refused one both lead to the skip.
    if (QProcess::execute("chattr", {"+i", path}) != 0)
        QSKIP("chattr +i is not available here: the read-only file case is skipped");
    // Declared after the folder, so it is destroyed first: the flag is lifted before the temporary
    // folder deletes its files. It also runs when a failed check returns early.
    const auto unlock = qScopeGuard([&] { QProcess::execute("chattr", {"-i", path}); });
    const auto before = reliability::snapshot(folder.compte());

    ScriptedDialogs dialogs;
    MainWindow main(dialogs, MainWindow::Options{false});
    controlOf<QComboBox>(main, "ComboDescription")->setEditText("Courses");
    controlOf<AmountField>(main, "EditMontant")->setText("-12,5");
    controlOf<QPushButton>(main, "BitBtn1")->click();
    QCOMPARE(dialogs.texts("error").size(), 1);
    QVERIFY2(dialogs.texts("error").first().startsWith("La table") ||
                 dialogs.texts("error").first().startsWith("Impossible"),
             qPrintable(dialogs.texts("error").first()));

    dialogs.clear();
    StatementWindow statement(main, dialogs, &main);
    statement.ShowModal();
    QCOMPARE(statement.compteAff().recordCount(), 1);
    QTest::keyClick(controlOf<QTableView>(statement, "DBGrid1"),
                    Qt::Key_Space); // ticking off is a write
    // The list was cleared before the statement was created, so a single error means that showing
    // the account raised none and the key press raised one.
    QCOMPARE(dialogs.texts("error").size(), 1);
    // The log-on check only reads here, so the write protection must not turn its outcome into an
    // error.
    QCOMPARE(runStartupCheck().outcome, StartupCheckResult::Outcome::Picture);
    QCOMPARE(reliability::snapshot(folder.compte()), before);
}

void TestDamagedFiles::errorKinds_data() {
    QTest::addColumn<QString>("fault");
    QTest::addColumn<EngineError::Kind>("kind");
    QTest::addColumn<QString>("begins"); // the message as it was before errors had a kind
    QTest::newRow("locked by another connection")
        << "busy" << EngineError::Kind::Busy << "La table « ";
    // The two Missing rows differ in their path: this one acquires a connection on a full path
    // whose file was deleted, the next asks a Table for a name that the folder never held.
    QTest::newRow("file gone under an open name")
        << "gone" << EngineError::Kind::Missing << "Impossible d'ouvrir la table « ";
    QTest::newRow("no such table in the folder")
        << "unknown" << EngineError::Kind::Missing << "La table « Absent » n'existe pas";
    QTest::newRow("random bytes") << "random" << EngineError::Kind::Damaged << "Le fichier « ";
    QTest::newRow("damaged page") << "page" << EngineError::Kind::Damaged << "Le fichier « ";
    QTest::newRow("refused name") << "name" << EngineError::Kind::RefusedInput
                                  << "Nom de table incorrect";
}

// The kind of an error follows what SQLite or the file system said, so that a window can
// act on it; the French message stays what it was.
void TestDamagedFiles::errorKinds() {
    QFETCH(QString, fault);
    QFETCH(EngineError::Kind, kind);
    QFETCH(QString, begins);
    TempProgramFolder folder;
    folder.addRows("Courant", {{{}, QDate(2003, 5, 20), "Salaire", "Divers", 100}});
    const QString path = QDir(folder.compte()).filePath("Courant.DB");
    // Stays empty when nothing is thrown, which lets the checks after the try tell a missing error
    // from a wrong one.
    std::optional<EngineError> error;
    try {
        if (fault == "busy") {
            // Another program holds the file for writing; this reader does not wait.
            SQLite::Database writer(path.toStdString(), SQLite::OPEN_READWRITE);
            // The exclusive transaction keeps the reader out. It is never committed, so the
            // deletion is rolled back when the writer closes.
            writer.exec("BEGIN EXCLUSIVE");
            writer.exec("DELETE FROM Operations");
            SQLite::Database reader(path.toStdString(), SQLite::OPEN_READONLY);
            // SQLite's own exception would slip past the outer catch, which takes only
            // EngineError. It is converted here, and the conversion is what this row tests.
            try {
                reader.execAndGet("SELECT count(*) FROM Operations");
            } catch (const SQLite::Exception& e) {
                throw sqliteError(e, path);
            }
        } else if (fault == "gone") {
            QVERIFY(QFile::remove(path));
            Connection::acquire(path);
        } else if (fault == "unknown") {
            Table(DatabaseCompte, "Absent").open();
        } else if (fault == "random" || fault == "page") {
            QByteArray bytes = reliability::readAll(path);
            if (fault == "random")
                bytes = randomBytes(bytes.size(), 3);
            else // the page of the table's rows, after the schema's
                bytes.replace(4096, 4096, randomBytes(4096, 5));
            QVERIFY(reliability::writeAll(path, bytes));
            Table table(DatabaseCompte, "Courant");
            table.open();
            table.last();
            table.fieldValue("Prix");
        } else if (fault == "name") {
            // Courant.DB does exist in the data folder; it is the path in the name that must be
            // refused, hence RefusedInput and not Missing.
            Table(DatabaseCompte, "../Courant").open();
        }
    } catch (const EngineError& e) {
        error = e;
    }
    // Must come before the lines below, which dereference the optional.
    QVERIFY2(error, "no error was raised");
    QVERIFY2(error->message().startsWith(begins), qPrintable(error->message()));
    QCOMPARE(error->kind(), kind);
    // fromStdString decodes UTF-8, so this also checks that accents and guillemets survive in
    // what().
    QCOMPARE(QString::fromStdString(error->what()), error->message());
}

// A grid over a table whose rows cannot be read shows none, logs the fault and tells its
// window once, after the painting, so that the window can show it.
void TestDamagedFiles::gridOnADamagedPage() {
    TempProgramFolder folder;
    folder.addRows("Courant", {{{}, QDate(2003, 5, 20), "Salaire", "Divers", 100}});
    const QString path = QDir(folder.compte()).filePath("Courant.DB");
    QByteArray bytes = reliability::readAll(path);
    bytes.replace(4096, 4096, randomBytes(4096, 5));
    QVERIFY(reliability::writeAll(path, bytes));
    auto table = std::make_unique<Table>(DatabaseCompte, "Courant");
    // Opening succeeds because the first page is sound; the fault appears only when the model asks
    // for rows.
    table->open();
    TableModel model(std::move(table), QStringList{"Date", "Prix"}, QStringList{"Date", "Prix"});
    QSignalSpy told(&model, &TableModel::readFailed);

    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("grid read failed: Le fichier « .*"));
    // Asked twice, as a view does while painting. Both calls answer 0, and the signal count below
    // shows that the second one does not report again.
    QCOMPARE(model.rowCount(), 0);
    QCOMPARE(model.rowCount(), 0);
    // Nothing may be emitted from inside rowCount itself; the signal arrives only once the event
    // loop runs, which processEvents does here.
    QVERIFY(told.isEmpty());
    QCoreApplication::processEvents();
    QCOMPARE(told.size(), 1);
    QVERIFY(told.first().first().toString().startsWith(QStringLiteral("Le fichier « ")));
}

void TestDamagedFiles::damagedSettings_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("seuil"); // what the log-on check reads
    QTest::addColumn<bool>("francs");   // the franc display at start
    // Replacing every '[' ensures that the random bytes cannot form a section header, so both
    // values must be the defaults, "0" and true.
    QTest::newRow("binary garbage") << randomBytes(5000, 11).replace('[', '(') << "0" << true;
    // The key is followed by a NUL before its '=', and the second header lacks its closing
    // bracket. Neither the 3 nor the 0 may be taken, and the defaults are expected.
    static const char withNuls[] = "[VerifAuto]\0\0\x81\x8d\xff\r\rSeuil\0=3\n[AfficherLesEuros\n"
                                   "Afficher=0\n";
    QTest::newRow("garbage with NULs and sections")
        << QByteArray(withNuls, sizeof(withNuls) - 1) << "0" << true;
    // A line of over a million characters comes before Seuil, which must still be found. The
    // 100000 zeros must read as 0, giving false and not the default true.
    QTest::newRow("very long lines")
        << (QByteArray("[VerifAuto]\r\nX=") + QByteArray(1 << 20, 'x') +
            "\r\nSeuil=150,5\r\n[AfficherLesEuros]\r\nAfficher=" + QByteArray(100000, '0') + "\r\n")
        << "150,5" << false;
    // The first occurrence wins, whatever the case of the names: 150,5 is kept over the later 999
    // and 7, and Afficher=0 over the later 1.
    QTest::newRow("duplicate keys and sections")
        << QByteArray(
               "[verifauto]\r\nSeuil=150,5\r\nseuil=999\r\n[AfficherLesEuros]\r\n"
               "Afficher=0\r\n[VERIFAUTO]\r\nSeuil=7\r\n[AfficherLesEuros]\r\nAfficher=1\r\n")
        << "150,5" << false;
}

// A damaged perso.ini: the log-on check reads defaults from it and never changes it;
// Keskaro starts with the defaults, notes the day of use and keeps the other lines.
void TestDamagedFiles::damagedSettings() {
    QFETCH(QByteArray, content);
    QFETCH(QString, seuil);
    QFETCH(bool, francs);
    ScopedConventions sep(u',');
    FixedToday today(QDate(2003, 6, 1));
    TempProgramFolder folder;
    QVERIFY(reliability::writeAll(Paths::persoIni(), content));

    const StartupCheckSettings settings = StartupCheckSettings::read();
    QCOMPARE(settings.seuil, seuil);
    // The same 2 is expected for all four contents, so it is the default date setting.
    QCOMPARE(settings.date, 2);
    QVERIFY(runStartupCheck().outcome != StartupCheckResult::Outcome::Error);
    // Has to be checked before the main window is built, since its start writes the day of use
    // into this file.
    QCOMPARE(reliability::readAll(Paths::persoIni()), content);

    ScriptedDialogs dialogs;
    MainWindow main(dialogs, MainWindow::Options{false});
    QVERIFY(dialogs.boxes.isEmpty());
    QCOMPARE(main.francDisplay(), francs);
    Profile perso(Paths::persoIni());
    // The date fixed above, 1 June 2003, written as day/month/year. Finding it shows that the
    // entry can be read back even from a file that began as garbage.
    QCOMPARE(perso.readString("DateDerUtilisation", "Date"), QStringLiteral("01/06/2003"));
    QCOMPARE(StartupCheckSettings::read().seuil, seuil);
    // Noting the day may lengthen the file; a shorter one would mean that existing content was
    // lost.
    QVERIFY(reliability::readAll(Paths::persoIni()).size() >= content.size());
}

// Supplies main() with an application object, which the widgets need. The moc output is included
// afterwards because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestDamagedFiles)
#include "tst_DamagedFiles.moc"
