#include "BackupStates.h"
#include "Backups.h"
#include "Balances.h"
#include "FixedToday.h"
#include "Paths.h"
#include "Profile.h"
#include "Reliability.h"
#include "SingleInstanceLock.h"
#include "StartupCheck.h"
#include "TempProgramFolder.h"

#include <QProcess>
#include <QSysInfo>
#include <QtTest>

using namespace engine;

// Keskaro and Veglinor may use the same files at once: a reader never sees half a
// batch and never fails while another process writes.
class TestConcurrency : public QObject {
    Q_OBJECT
private slots:
    void readerWhileAnotherProcessWrites();
    void startupCheckWhileSeriesAreWritten();
    void startupCheckWhileBackupsAreRestored();
    void oneKeskaroPerDataFolder();
};

void TestConcurrency::readerWhileAnotherProcessWrites() {
    TempProgramFolder folder;
    const QString writer =
        qEnvironmentVariable("KESKARO_TEST_HELPERS") + QStringLiteral("/keskaro_writer");
    if (!QFileInfo::exists(writer))
        QSKIP("keskaro_writer not built");
    constexpr int batches = 60;
    constexpr int perBatch = 25;
    QProcess process;
    process.start(writer, {folder.path(), QStringLiteral("Courant"), QString::number(batches),
                           QString::number(perBatch)});
    QVERIFY(process.waitForStarted());
    int reads = 0;
    double last = 0;
    while (process.state() != QProcess::NotRunning || reads == 0) {
        const Balances s =
            totalsUpTo(QStringLiteral("Courant"), QDate(2000, 1, 1), QDate(2030, 1, 1));
        QCOMPARE(std::fmod(s.solde, perBatch), 0.0); // whole batches only
        QVERIFY(s.solde >= last);
        last = s.solde;
        ++reads;
        process.waitForFinished(1);
    }
    QCOMPARE(process.exitCode(), 0);
    QCOMPARE(totalsUpTo(QStringLiteral("Courant"), QDate(2000, 1, 1), QDate(2030, 1, 1)).solde,
             double(batches * perBatch));
    QVERIFY(reads > 0);
}

// Veglinor's whole check, run again and again while another process writes 10-year
// series: it never fails, and every sum it reads is that of whole series.
void TestConcurrency::startupCheckWhileSeriesAreWritten() {
    TempProgramFolder folder;
    const QString crasher = reliability::helper(QStringLiteral("keskaro_crasher"));
    if (!QFileInfo::exists(crasher))
        QSKIP("keskaro_crasher not built");
    FixedToday today(QDate(2011, 1, 1));
    folder.createAccount(QStringLiteral("Epargne"));
    folder.addRows(QStringLiteral("Epargne"), {{{}, QDate(2002, 1, 1), "Dépôt", "Divers", 10}});
    Profile perso(Paths::persoIni());
    perso.writeString(StartupCheckKeys::Section, StartupCheckKeys::Seuil,
                      QStringLiteral("1000000"));
    perso.writeInteger(StartupCheckKeys::Section, StartupCheckKeys::Date, 0);
    constexpr int series = 12;
    constexpr double perSeries = 120 * 2.5; // one series: 120 months of 2,5
    QProcess process;
    process.start(crasher, {folder.path(), QStringLiteral("serie"), QStringLiteral("1"),
                            QString::number(series)});
    QVERIFY(process.waitForStarted());
    int reads = 0;
    double last = 0;
    while (process.state() != QProcess::NotRunning || reads == 0) {
        const StartupCheckResult result = runStartupCheck();
        QVERIFY2(result.outcome == StartupCheckResult::Outcome::List, qPrintable(result.error));
        QCOMPARE(result.below.size(), 2);
        QCOMPARE(result.below[0].account, QStringLiteral("Courant"));
        QCOMPARE(result.below[1].sum, Cents(1000));
        const double sum = static_cast<double>(result.below[0].sum) / 100.0;
        QCOMPARE(std::fmod(sum, perSeries), 0.0);
        QVERIFY(sum >= last);
        last = sum;
        ++reads;
        process.waitForFinished(1);
    }
    QCOMPARE(process.exitCode(), 0);
    QCOMPARE(static_cast<double>(runStartupCheck().below[0].sum) / 100.0, series * perSeries);
    qInfo("%d start-up checks read while %d series were written", reads, series);
}

// Veglinor's whole check, run again and again while another process restores one
// backup over the other: it reads one whole state or the other, never a mix of the
// accounts and settings of both, and never fails.
void TestConcurrency::startupCheckWhileBackupsAreRestored() {
    TempProgramFolder folder;
    const QString crasher = reliability::helper(QStringLiteral("keskaro_crasher"));
    if (!QFileInfo::exists(crasher))
        QSKIP("keskaro_crasher not built");
    const reliability::EtatsSauvegardes etats(folder);
    constexpr int restores = 8;
    QProcess process;
    process.start(crasher, {folder.path(), QStringLiteral("restauration"), QStringLiteral("0"),
                            QString::number(restores)});
    QVERIFY(process.waitForStarted());
    int reads[2] = {0, 0};
    while (process.state() != QProcess::NotRunning || reads[0] + reads[1] == 0) {
        const QStringList lines = reliability::checked(runStartupCheck());
        QVERIFY2(lines == etats.checks[0] || lines == etats.checks[1],
                 qPrintable(lines.join(", ")));
        ++reads[lines == etats.checks[0] ? 0 : 1];
        process.waitForFinished(1);
    }
    QVERIFY2(process.exitCode() == 0, process.readAllStandardError().constData());
    QCOMPARE(reliability::checked(runStartupCheck()), etats.checks[1]); // the last restored
    qInfo("%d start-up checks read state A and %d state B while %d restores ran", reads[0],
          reads[1], restores);
}

// A second Keskaro on the same accounts is refused and told by whom they are held; what
// a crashed Keskaro left is taken over; the other programs work beside a running Keskaro.
void TestConcurrency::oneKeskaroPerDataFolder() {
    TempProgramFolder folder;
    const QString crasher = reliability::helper(QStringLiteral("keskaro_crasher"));
    if (!QFileInfo::exists(crasher))
        QSKIP("keskaro_crasher not built");
    Profile(Paths::persoIni()).writeInteger(StartupCheckKeys::Section, StartupCheckKeys::Date, 0);
    QProcess first;
    first.start(crasher, {folder.path(), QStringLiteral("verrou"), QStringLiteral("1"),
                          QStringLiteral("1")});
    QVERIFY(first.waitForStarted());
    QByteArray lines;
    while (!lines.contains("verrou 1") && first.waitForReadyRead(10000))
        lines += first.readAll();
    QVERIFY2(lines.contains("verrou 1"), lines.constData());
    const QString lockFile = SingleInstanceLock::fileName(Paths::dataFolder());
    QCOMPARE(QFileInfo(lockFile).permissions() & 0x0077, QFileDevice::Permissions());

    SingleInstanceLock second(Paths::dataFolder());
    QVERIFY(!second.tryLock());
    QVERIFY2(second.message().startsWith("Keskaro est déjà ouvert sur ces comptes"),
             qPrintable(second.message()));
    QVERIFY2(second.message().contains(QStringLiteral("processus %1").arg(first.processId())),
             qPrintable(second.message()));
    QVERIFY2(second.message().contains(QStringLiteral("« %1 »").arg(QSysInfo::machineHostName())),
             qPrintable(second.message()));
    // Veglinor's check and a backup (as keskaro-import makes) work beside it.
    QCOMPARE(runStartupCheck().outcome, StartupCheckResult::Outcome::Picture);
    Backups::sauvegarder(Backups::RaisonDemande);

    // Killed: its lock file stays, and is taken over without a question.
    first.kill();
    QVERIFY(first.waitForFinished());
    QVERIFY(QFileInfo::exists(lockFile));
    QVERIFY2(second.tryLock(), qPrintable(second.message()));
    SingleInstanceLock third(Paths::dataFolder());
    QVERIFY(!third.tryLock());
    QVERIFY(third.message().contains(
        QStringLiteral("processus %1").arg(QCoreApplication::applicationPid())));
}

QTEST_GUILESS_MAIN(TestConcurrency)
#include "tst_Concurrency.moc"
