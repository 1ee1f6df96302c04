#include "Accounts.h"
#include "BackupStates.h"
#include "Backups.h"
#include "Conventions.h"
#include "InterruptedWork.h"
#include "Paths.h"
#include "Profile.h"
#include "Reliability.h"
#include "ScriptedDialogs.h"
#include "Settings.h"
#include "StartupCheck.h"
#include "Table.h"
#include "TempProgramFolder.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QtTest>
#include <csignal>

using namespace engine;

// A second process writes through the engine and is killed with SIGKILL at random
// moments. After each kill every table opens and is sound, every write the process
// reported as committed is there, and no write is found half done: a series has all
// its occurrences, an account has all its categories swapped or none, the settings
// file holds the whole old list or the whole new one. A category rename killed part-way
// is finished by Keskaro's start: every row is then under the final names. Backups (with
// their check and the retention rule) leave the data untouched and every backup listed as
// sound passes its full check; a restore leaves, once the next start has taken it up, the
// whole old state or the whole restored one, and the start-up check never reads a mix of
// both.
// KESKARO_KILLS sets the number of kills per kind (10 by default).
class TestCrash : public QObject {
    Q_OBJECT
private slots:
    void killedWhileWriting_data();
    void killedWhileWriting();
};

namespace {
constexpr int SeriesOccurrences = 120; // 01/2001 to 12/2010, monthly
constexpr int SettingsItems = 200;
const QStringList CategoryAccounts = {"C1", "C2", "C3", "C4"};
const QStringList RenameAccounts = {"R1", "R2", "R3", "R4"};
constexpr int RowsPerCategory = 200;

int killCount() {
    bool ok = false;
    const int n = qEnvironmentVariableIntValue("KESKARO_KILLS", &ok);
    return ok && n > 0 ? n : 10;
}

// The complete lines a killed process printed, "ready" left out.
QStringList reportedLines(const QByteArray& output) {
    QStringList lines = QString::fromUtf8(output).split(u'\n');
    lines.removeLast(); // the text after the last line break, if any, is no report
    lines.removeAll(QStringLiteral("ready"));
    return lines;
}

SQLite::Database openDb(const QString& file) {
    return SQLite::Database(file.toStdString(), SQLite::OPEN_READONLY);
}

// Counts of rows per series mark.
QMap<QString, int> seriesCounts(const QString& file) {
    SQLite::Database db = openDb(file);
    SQLite::Statement q(db, "SELECT Type, count(*) FROM Operations WHERE Type LIKE 'VirAuto%' "
                            "GROUP BY Type");
    QMap<QString, int> counts;
    while (q.executeStep())
        counts.insert(QString::fromUtf8(q.getColumn(0).getText()), q.getColumn(1).getInt());
    return counts;
}

int markNumber(const QString& mark) {
    return mark.mid(7).toInt();
}

// Whether an account of the category test has A and B swapped, or -1 for a mix.
int swappedState(const TempProgramFolder& folder, const QString& account) {
    SQLite::Database db = openDb(QDir(folder.compte()).filePath(account + ".DB"));
    const int a = db.execAndGet("SELECT count(*) FROM Operations WHERE Categorie='A'").getInt();
    const int b = db.execAndGet("SELECT count(*) FROM Operations WHERE Categorie='B'").getInt();
    if (a == 3 && b == 5)
        return 0;
    if (a == 5 && b == 3)
        return 1;
    return -1;
}

// The tables and settings files of the data folder, the backups left out.
QMap<QString, QByteArray> dataFiles() {
    QMap<QString, QByteArray> files = reliability::snapshot(Paths::dataFolder());
    for (auto it = files.begin(); it != files.end();)
        it = it.key().startsWith("Sauvegardes/") ? files.erase(it) : std::next(it);
    return files;
}

// What survives a kill, per kind; `next` is the number the next process starts from.
struct Checker {
    TempProgramFolder& folder;
    QString kind;
    int next = 1;
    int journalsLeft = 0; // kills that left a write under way in a journal
    int changesLeft = 0;  // kills that left a category change for the start to finish
    QList<int> swapped{0, 0, 0, 0};
    QMap<QString, QByteArray> untouched{}; // the data that backups only read
    std::optional<reliability::EtatsSauvegardes> etats{};
    int current = 0;          // the state the data was left in, 0 for A and 1 for B
    int restoresFinished = 0; // kills after which the next start finished a restore
    int restoresUndone = 0;   // kills after which the next start dropped its copies
    int checksRefused = 0;    // start-up checks that met an unfinished switch

    void prepare() {
        if (kind == "categories") {
            for (const QString& account : CategoryAccounts) {
                folder.createAccount(account);
                QList<TempProgramFolder::Row> rows;
                for (int i = 0; i < 3; ++i)
                    rows.append({{}, QDate(2002, 3, 1 + i), "a", "A", -1});
                for (int i = 0; i < 5; ++i)
                    rows.append({{}, QDate(2002, 4, 1 + i), "b", "B", -2});
                rows.append({{}, QDate(2002, 5, 1), "c", "Autre", 3});
                folder.addRows(account, rows);
            }
        } else if (kind == "settings") {
            Profile(Paths::persoIni()).writeString("DateDerUtilisation", "Date", "01/01/2002");
        } else if (kind == "rename") {
            // Rows "cat<i>" belong to the i-th category of the list, whatever its name.
            const QStringList names{"A", "B", "C0"};
            Settings::saveCategories(names);
            QList<TempProgramFolder::Row> rows;
            for (int i = 0; i < names.size(); ++i) {
                for (int r = 0; r < RowsPerCategory; ++r)
                    rows.append({{},
                                 QDate(2002, 1 + i, 1 + r % 28),
                                 "cat" + QString::number(i),
                                 names[i],
                                 -1});
            }
            rows.append({{}, QDate(2002, 5, 1), "autre", "Autre", 3});
            for (const QString& account : RenameAccounts) {
                folder.createAccount(account);
                folder.addRows(account, rows);
            }
            SQLite::Database db(transfers().toStdString(), SQLite::OPEN_READWRITE);
            for (int i = 0; i < names.size(); ++i)
                db.exec(QStringLiteral("INSERT INTO Operations (Description, Prix, Type, "
                                       "Categorie, Date) VALUES ('cat%1', 5, 'VirAuto1', '%2', "
                                       "'2002-01-01')")
                            .arg(i)
                            .arg(names[i])
                            .toStdString());
        } else if (kind == "sauvegarde") {
            QList<TempProgramFolder::Row> rows;
            for (int i = 0; i < 2000; ++i)
                rows.append({{}, QDate(2002, 1, 1).addDays(i), "op", "Divers", -1.5});
            folder.addRows("Courant", rows);
            Profile(Paths::persoIni()).writeString("Description", "Des1", "Café");
            untouched = dataFiles();
        } else if (kind == "restauration") {
            prepareStates();
        }
    }

    // Two states, A and B, each in a backup; B is in place and A is restored first.
    void prepareStates() {
        etats.emplace(folder);
        QVERIFY(etats->rows[0] != etats->rows[1] && etats->checks[0] != etats->checks[1]);
        current = 1;
        next = 0;
    }

    QString transfers() const { return folder.file("Data/Compte/Categorie/Categorie.DB"); }

    void check(const QStringList& lines) {
        // Every table opens through the engine and is sound; opening rolled back what a
        // killed write left in its journal.
        for (const QString& file : reliability::tableFiles(folder.compte()))
            journalsLeft += QFileInfo::exists(file + "-journal");
        for (const QString& file : reliability::tableFiles(folder.compte()))
            QCOMPARE(reliability::integrity(file), QStringLiteral("ok"));
        for (const QString& account : accountNames(folder.compte())) {
            Table table(DatabaseCompte, account);
            table.open();
            table.last();
        }
        if (kind == "operations")
            checkOperations(lines);
        else if (kind == "serie")
            checkSeries(lines);
        else if (kind == "categories")
            checkCategories(lines);
        else if (kind == "rename")
            checkRename(lines);
        else if (kind == "sauvegarde")
            checkBackups(lines);
        else if (kind == "restauration")
            checkRestore(lines);
        else
            checkSettings(lines);
    }

    // Every backup that the list shows as sound passes the full check.
    void checkListedBackups() {
        int sound = 0;
        for (const Backups::Backup& s : Backups::liste()) {
            if (!s.saine())
                continue;
            // Those made before a restore are kept for a while outside the count.
            sound += !Backups::protectedReason(s.raison);
            QVERIFY2(Backups::verifier(s.nom).isEmpty(),
                     qPrintable(s.nom + ": " + Backups::verifier(s.nom)));
        }
        // The retention rule ran after each backup but maybe the last one.
        QVERIFY(sound <= Backups::GardeesDernieres + Backups::GardeesMois + 1);
    }

    void checkBackups(const QStringList& lines) {
        QCOMPARE(dataFiles(), untouched);
        checkListedBackups();
        if (!lines.isEmpty()) { // the newest reported backup is kept, and sound
            const QString newest = lines.last().section(u' ', 2, 2);
            QVERIFY2(Backups::verifier(newest).isEmpty(), qPrintable(newest));
        }
        next = lastReported(lines) + 1;
    }

    void checkRestore(const QStringList& lines) {
        // Before Keskaro starts again: the start-up check reads one whole state, or
        // refuses while the switch is unfinished.
        const StartupCheckResult read = runStartupCheck();
        if (Backups::restoreUnfinished()) {
            ++checksRefused;
            QCOMPARE(read.outcome, StartupCheckResult::Outcome::Error);
            QVERIFY2(read.error.contains("restauration"), qPrintable(read.error));
        } else {
            const QStringList lines = reliability::checked(read);
            QVERIFY2(lines == etats->checks[0] || lines == etats->checks[1],
                     qPrintable(lines.join(", ")));
        }
        const Backups::RestoreRecovery reprise = Backups::resumeRestore();
        restoresFinished += reprise.etat == Backups::RestoreRecovery::Etat::Terminee;
        restoresUndone += reprise.etat == Backups::RestoreRecovery::Etat::Annulee;
        QVERIFY(!QFileInfo::exists(folder.file("Data/Restauration.en-cours")));
        const QMap<QString, QStringList> now = reliability::dataRows();
        const int state = now == etats->rows[0] ? 0 : now == etats->rows[1] ? 1 : -1;
        QVERIFY2(state >= 0, "the data is neither state A nor state B");
        if (reprise.etat == Backups::RestoreRecovery::Etat::Terminee) { // the backup it restored
            for (const Backups::Backup& s : Backups::liste()) {
                if (s.nom == reprise.nom)
                    QCOMPARE(state, s.raison == "état A" ? 0 : 1);
            }
        }
        // The last reported restore is in place, or the one after it.
        if (!lines.isEmpty())
            current = lines.last().section(u' ', 2, 2) == "A" ? 0 : 1;
        if (state != current) {
            QCOMPARE(state, 1 - current);
            current = state;
        }
        checkListedBackups();
        next = lastReported(lines) + 1;
        if ((next % 2 == 0) == (current == 0)) // the next restore brings the other state
            ++next;
    }

    int lastReported(const QStringList& lines) const {
        return lines.isEmpty() ? next - 1 : lines.last().section(u' ', 1, 1).toInt();
    }

    void checkOperations(const QStringList& lines) {
        SQLite::Database db = openDb(QDir(folder.compte()).filePath("Courant.DB"));
        SQLite::Statement q(db, "SELECT Description FROM Operations ORDER BY rowid");
        int expected = 1;
        while (q.executeStep()) {
            const QString description = QString::fromUtf8(q.getColumn(0).getText());
            QCOMPARE(description, QStringLiteral("op%1").arg(expected));
            ++expected;
        }
        const int found = expected - 1;
        const int reported = lastReported(lines);
        // Everything reported is there; at most the one write under way when the
        // process died was committed without being reported.
        QVERIFY2(found == reported || found == reported + 1,
                 qPrintable(QStringLiteral("%1 rows, %2 reported").arg(found).arg(reported)));
        next = found + 1;
    }

    void checkSeries(const QStringList& lines) {
        const QMap<QString, int> compte =
            seriesCounts(QDir(folder.compte()).filePath("Courant.DB"));
        const QMap<QString, int> interne =
            seriesCounts(QDir(folder.compte()).filePath("Categorie/Categorie.DB"));
        for (auto it = compte.cbegin(); it != compte.cend(); ++it)
            QVERIFY2(it.value() == SeriesOccurrences, qPrintable(it.key()));
        for (auto it = interne.cbegin(); it != interne.cend(); ++it)
            QVERIFY2(it.value() == 2 * SeriesOccurrences, qPrintable(it.key()));
        for (const QString& line : lines) {
            const QString mark = "VirAuto" + line.section(u' ', 3, 3);
            QVERIFY2((line.section(u' ', 2, 2) == "compte" ? compte : interne).contains(mark),
                     qPrintable(line));
        }
        // The counters were written before the rows: no series number is ever used twice.
        Profile ini(Paths::compteIni());
        const int nextCompte = ini.readInteger("VirAutomatique", "PNumero", -1);
        const int nextInterne = ini.readInteger("VirAutomatiqueCat", "PNumero", -1);
        if (!compte.isEmpty())
            QVERIFY(nextCompte > markNumber(compte.lastKey()));
        if (!interne.isEmpty())
            QVERIFY(nextInterne > markNumber(interne.lastKey()));
        next = lastReported(lines) + 1;
    }

    void checkCategories(const QStringList& lines) {
        for (const QString& line : lines) {
            const int index = CategoryAccounts.indexOf(line.section(u' ', 2, 2));
            QVERIFY(index >= 0);
            swapped[index] ^= 1;
        }
        const int last = lastReported(lines);
        const int underWay = (last + 1) % 4; // the account of write last + 1
        for (int i = 0; i < CategoryAccounts.size(); ++i) {
            const int state = swappedState(folder, CategoryAccounts[i]);
            QVERIFY2(state >= 0, qPrintable(CategoryAccounts[i] + " half rewritten"));
            if (state != swapped[i]) {
                QCOMPARE(i, underWay);
                swapped[i] = state;
                next = last + 2;
            }
        }
        next = qMax(next, last + 1);
    }

    void checkRename(const QStringList& lines) {
        // Keskaro starts again and finishes the change that the kill interrupted.
        changesLeft += QFileInfo::exists(Paths::changementCategories());
        ScriptedDialogs dialogs;
        QVERIFY(resumeInterruptedWork(dialogs, nullptr));
        QCOMPARE(dialogs.texts("error"), QStringList());
        QVERIFY(!QFileInfo::exists(Paths::changementCategories()));

        const QStringList names = Settings::categories();
        QCOMPARE(names.size(), 3);
        QStringList files{transfers()};
        for (const QString& account : RenameAccounts)
            files << QDir(folder.compte()).filePath(account + ".DB");
        for (const QString& file : files) {
            SQLite::Database db = openDb(file);
            SQLite::Statement q(db, "SELECT Description, Categorie, count(*) FROM Operations "
                                    "GROUP BY Description, Categorie");
            while (q.executeStep()) {
                const QString description = QString::fromUtf8(q.getColumn(0).getText());
                const QString categorie = QString::fromUtf8(q.getColumn(1).getText());
                const QString expected = description == "autre"
                                             ? QStringLiteral("Autre")
                                             : names.value(description.mid(3).toInt());
                QVERIFY2(categorie == expected,
                         qPrintable(QStringLiteral("%1: %2 rows %3 under %4, list %5")
                                        .arg(QFileInfo(file).fileName())
                                        .arg(q.getColumn(2).getInt())
                                        .arg(description, categorie, names.join(u','))));
            }
        }
        // The list is that of the last change reported, or of the one under way if the
        // kill came after its record was written.
        const int tag = names[2].mid(1).toInt();
        const int last = lastReported(lines);
        QVERIFY2(tag == last || tag == last + 1,
                 qPrintable(QStringLiteral("list %1, %2 reported").arg(tag).arg(last)));
        next = tag + 1;
    }

    void checkSettings(const QStringList& lines) {
        Profile perso(Paths::persoIni());
        QCOMPARE(perso.readString("DateDerUtilisation", "Date"), QStringLiteral("01/01/2002"));
        const QStringList items = perso.readList("Description", "NbDes", "Des");
        const int last = lastReported(lines);
        if (last == 0 && items.isEmpty()) {
            next = 1;
            return;
        }
        QCOMPARE(items.size(), SettingsItems);
        static const QRegularExpression form(
            QStringLiteral("^Description (\\d+) de l'écriture (\\d+)$"));
        const int tag = form.match(items.first()).captured(2).toInt();
        for (int i = 0; i < items.size(); ++i) {
            const auto m = form.match(items[i]);
            QVERIFY2(m.hasMatch() && m.captured(1).toInt() == i && m.captured(2).toInt() == tag,
                     qPrintable(items[i]));
        }
        QVERIFY2(tag == last || tag == last + 1,
                 qPrintable(QStringLiteral("list %1, %2 reported").arg(tag).arg(last)));
        next = tag + 1;
        // A replacement killed between its link and its rename leaves at most one hidden
        // file of its own, which the next write takes away; nothing else lies beside the
        // settings.
        QStringList files =
            QDir(Paths::dataFolder()).entryList(QDir::Files | QDir::Hidden | QDir::System);
        const qsizetype leftovers = files.removeIf([](const QString& name) {
            return name.startsWith(".perso.ini.") && name.endsWith(".ecriture-keskaro");
        });
        QVERIFY2(leftovers <= 1, qPrintable(QString::number(leftovers)));
        QCOMPARE(files, QStringList{"perso.ini"});
    }
};
} // namespace

void TestCrash::killedWhileWriting_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("maxDelayMs");
    // When above 0, the process kills itself after a random step of a restore's switch
    // (1 to this many renames), a moment too short for a kill from outside to hit often.
    QTest::addColumn<int>("switchSteps");
    QTest::newRow("operations") << "operations" << 60 << 0;
    QTest::newRow("10-year series") << "serie" << 200 << 0;
    QTest::newRow("category rewrite") << "categories" << 80 << 0;
    QTest::newRow("settings") << "settings" << 60 << 0;
    QTest::newRow("category rename over several accounts") << "rename" << 250 << 0;
    QTest::newRow("backup and retention") << "sauvegarde" << 600 << 0;
    QTest::newRow("restore") << "restauration" << 800 << 0;
    QTest::newRow("restore, killed in its switch") << "restauration" << 0 << 14;
}

void TestCrash::killedWhileWriting() {
    QFETCH(QString, kind);
    QFETCH(int, maxDelayMs);
    QFETCH(int, switchSteps);
    const QString crasher = reliability::helper("keskaro_crasher");
    if (!QFileInfo::exists(crasher))
        QSKIP("keskaro_crasher not built");
    TempProgramFolder folder;
    Checker checker{folder, kind};
    checker.prepare();
    QRandomGenerator random(20240917u + qHash(kind) + switchSteps);
    const int kills = killCount();
    int reports = 0;
    for (int k = 0; k < kills; ++k) {
        QProcess process;
        if (switchSteps > 0) {
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            environment.insert("KESKARO_KILL_AT_SWITCH_STEP",
                               QString::number(1 + random.bounded(switchSteps)));
            process.setProcessEnvironment(environment);
        }
        process.start(crasher, {folder.path(), kind, QString::number(checker.next), "0"});
        QVERIFY(process.waitForStarted());
        QByteArray output;
        QDeadlineTimer ready(10000);
        while (!output.contains("ready\n") && !ready.hasExpired()) {
            process.waitForReadyRead(int(ready.remainingTime()));
            output += process.readAllStandardOutput();
        }
        QVERIFY(output.contains("ready\n"));
        if (switchSteps > 0) {
            QVERIFY(process.waitForFinished(30000));
            QVERIFY2(process.exitStatus() == QProcess::CrashExit,
                     process.readAllStandardError().constData());
        } else {
            // The kill lands at a random moment of the writes; the process never ends by
            // itself.
            process.waitForFinished(int(random.bounded(maxDelayMs)));
            QVERIFY2(process.state() == QProcess::Running,
                     process.readAllStandardError().constData());
            ::kill(pid_t(process.processId()), SIGKILL);
            QVERIFY(process.waitForFinished(10000));
        }
        output += process.readAllStandardOutput();
        QVERIFY2(process.readAllStandardError().isEmpty(), "the writer reported an error");
        const QStringList lines = reportedLines(output);
        reports += lines.size();
        checker.check(lines);
        if (QTest::currentTestFailed()) {
            qWarning() << "kill" << k << "after" << lines;
            return;
        }
    }
    qInfo("%s: %d kills survived, %d committed writes checked, %d journals left by a write "
          "under way, %d changes finished at restart",
          qPrintable(kind), kills, reports, checker.journalsLeft, checker.changesLeft);
    if (kind == "restauration")
        qInfo("restore: the next start finished %d restores and dropped the copies of %d; "
              "%d start-up checks met an unfinished switch",
              checker.restoresFinished, checker.restoresUndone, checker.checksRefused);
}

QTEST_GUILESS_MAIN(TestCrash)
#include "tst_Crash.moc"
