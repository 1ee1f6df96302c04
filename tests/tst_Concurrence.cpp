/*
 * Polls a total from this process while a separate writer process fills the same folder in
 * batches, and checks that no total shows part of a batch or goes backwards. Once the writer has
 * ended, its exit code and the final total are checked.
 */
#include "Balances.h"
#include "Fixture.h"

#include <QProcess>
#include <QtTest>

using namespace store;

// Keskaro and Veglinor may use the same files at once: a reader never sees half a
// batch and never fails while another process writes.
class TestConcurrence : public QObject {
    Q_OBJECT
private slots:
    void readerWhileAnotherProcessWrites();
};

void TestConcurrence::readerWhileAnotherProcessWrites() {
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
        const Soldes s =
            CalculTotalDuAu(QStringLiteral("Courant"), QDate(2000, 1, 1), QDate(2030, 1, 1));
        // A batch adds 25 to the total, so 50 passes while 60 leaves a remainder of 10.
        QCOMPARE(std::fmod(s.solde, perBatch), 0.0); // whole batches only
        QVERIFY(s.solde >= last);
        last = s.solde;
        ++reads;
        // No event loop runs here, so this wait is also what lets state() see the process end.
        process.waitForFinished(1);
    }
    QCOMPARE(process.exitCode(), 0);
    QCOMPARE(CalculTotalDuAu(QStringLiteral("Courant"), QDate(2000, 1, 1), QDate(2030, 1, 1)).solde,
             double(batches * perBatch));
    QVERIFY(reads > 0);
}

QTEST_GUILESS_MAIN(TestConcurrence)
#include "tst_Concurrence.moc"
