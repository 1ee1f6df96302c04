/*
 * Checks that each row of the Operations table has one identity of its own in IdentitesOperations,
 * tied to it by row id. A first call of ensure() gives identities to the rows already there; from
 * then on triggers in the file follow inserts and deletes, and a later ensure() mends what they
 * missed. The helpers read and change the file through their own short-lived SQLite connections,
 * so the results do not rest on the code under test.
 */
#include "EngineError.h"
#include "OperationIdentities.h"
#include "TempProgramFolder.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QTest>
#include <SQLiteCpp/SQLiteCpp.h>

namespace ids = engine::OperationIdentities;
using Row = TempProgramFolder::Row;

namespace {

// Row id → identity, read by plain SQL.
QMap<qint64, QString> identities(const QString& file) {
    // Read-only, so that looking at the file cannot change the bytes a test compares. The
    // connection closes on return, before the next step opens the file.
    SQLite::Database db(file.toStdString(), SQLite::OPEN_READONLY);
    SQLite::Statement query(db, "SELECT Operation, Identite FROM IdentitesOperations");
    // A QMap keeps its keys in ascending order, which is why keys() can be compared directly with
    // the sorted list of rowIds().
    QMap<qint64, QString> result;
    while (query.executeStep())
        result.insert(query.getColumn(0).getInt64(),
                      QString::fromStdString(query.getColumn(1).getString()));
    return result;
}

QList<qint64> rowIds(const QString& file) {
    SQLite::Database db(file.toStdString(), SQLite::OPEN_READONLY);
    SQLite::Statement query(db, "SELECT rowid FROM Operations ORDER BY rowid");
    QList<qint64> result;
    while (query.executeStep())
        result << query.getColumn(0).getInt64();
    return result;
}

void exec(const QString& file, const char* sql) {
    // Without the create flag a wrong path throws instead of making an empty database. The text
    // may hold several statements, which run in turn.
    SQLite::Database db(file.toStdString(), SQLite::OPEN_READWRITE);
    db.exec(sql);
}

QByteArray bytesOf(const QString& file) {
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class tst_OperationIdentities : public QObject {
    Q_OBJECT

private slots:
    void existingRowsGetOneIdentityEach() {
        TempProgramFolder folder;
        const QString file = folder.file(QStringLiteral("Data/Compte/Courant.DB"));
        const QDate d(2026, 12, 1);
        folder.addRows(QStringLiteral("Courant"), {{{}, d, QStringLiteral("a"), {}, -1},
                                                   {{}, d, QStringLiteral("b"), {}, -2},
                                                   {{}, d, QStringLiteral("c"), {}, -3}});
        QVERIFY(!ids::present(file));

        ids::ensure(file);
        QVERIFY(ids::present(file));
        const QMap<qint64, QString> given = identities(file);
        // Equal lists mean that no row lacks an identity and no identity lacks a row.
        QCOMPARE(given.keys(), rowIds(file));
        static const QRegularExpression hex(QStringLiteral("^[0-9a-f]{32}$"));
        QSet<QString> distinct;
        for (const QString& id : given) {
            QVERIFY2(hex.match(id).hasMatch(), qPrintable(id));
            distinct.insert(id);
        }
        // The set drops duplicates, so equal sizes mean that the three identities all differ.
        QCOMPARE(distinct.size(), given.size());

        // Once there, nothing is written again: not even a commit that changes no row.
        const QByteArray before = bytesOf(file);
        ids::ensure(file);
        // Comparing all the bytes also catches a write that leaves every row the same.
        QCOMPARE(bytesOf(file), before);
        QCOMPARE(identities(file), given);
    }

    // The triggers keep the identities whoever writes the file.
    void plainSqlInsertAndDelete() {
        TempProgramFolder folder;
        const QString file = folder.file(QStringLiteral("Data/Compte/Courant.DB"));
        const QDate d(2026, 12, 1);
        folder.addRows(QStringLiteral("Courant"), {{{}, d, QStringLiteral("a"), {}, -1},
                                                   {{}, d, QStringLiteral("b"), {}, -2}});
        ids::ensure(file);
        const QMap<qint64, QString> first = identities(file);

        // No ensure() follows this insert or the deletes below: the triggers alone must keep the
        // two tables in step.
        folder.addRows(QStringLiteral("Courant"), {{{}, d, QStringLiteral("c"), {}, -3}});
        QMap<qint64, QString> now = identities(file);
        QCOMPARE(now.keys(), rowIds(file));
        QCOMPARE(now.size(), 3);
        const qint64 last = rowIds(file).last();
        QVERIFY(!first.values().contains(now.value(last)));

        exec(file, "DELETE FROM Operations WHERE Description = 'a'");
        now = identities(file);
        QCOMPARE(now.keys(), rowIds(file));
        // The lowest row id is that of "a", the first row added; its identity must have gone with
        // it.
        QVERIFY(!now.values().contains(first.first()));

        // SQLite hands the id of a deleted last row out again: the new row is another
        // operation, and gets another identity.
        const QString lastIdentity = now.value(last);
        exec(file, "DELETE FROM Operations WHERE Description = 'c'");
        folder.addRows(QStringLiteral("Courant"), {{{}, d, QStringLiteral("d"), {}, -4}});
        // Makes sure that the case really arises. If a, b and c had ids 1, 2 and 3, then with a
        // and c deleted the highest left is 2, and "d" gets 3 again.
        QCOMPARE(rowIds(file).last(), last);
        now = identities(file);
        QCOMPARE(now.keys(), rowIds(file));
        QVERIFY(now.value(last) != lastIdentity);
    }

    // A row that a program without the triggers left (an older copy of the file written
    // back) gets its identity at the next ensure(); an identity of a row gone goes.
    void ensureMendsWhatTriggersMissed() {
        TempProgramFolder folder;
        const QString file = folder.file(QStringLiteral("Data/Compte/Courant.DB"));
        const QDate d(2026, 12, 1);
        folder.addRows(QStringLiteral("Courant"), {{{}, d, QStringLiteral("a"), {}, -1},
                                                   {{}, d, QStringLiteral("b"), {}, -2}});
        ids::ensure(file);
        // The order matters: with the triggers dropped first, deleting "a" leaves its identity
        // behind, and the row "c" added next gets none. With ids 1 and 2 at the start, the
        // identities are then {1, 2} and the rows {2, 3}: as many of each, so only comparing the
        // ids shows the gap.
        exec(file, "DROP TRIGGER IdentitesOperationAjoutee; DROP TRIGGER "
                   "IdentitesOperationSupprimee; DELETE FROM Operations WHERE Description = 'a'");
        folder.addRows(QStringLiteral("Courant"), {{{}, d, QStringLiteral("c"), {}, -3}});
        ids::ensure(file);
        QCOMPARE(identities(file).keys(), rowIds(file));
        // Added with no further ensure(): "e" can have an identity only if the call above also put
        // the triggers back.
        folder.addRows(QStringLiteral("Courant"), {{{}, d, QStringLiteral("e"), {}, -5}});
        QCOMPARE(identities(file).keys(), rowIds(file));
    }

    void notATable() {
        TempProgramFolder folder;
        const QString file = folder.file(QStringLiteral("Data/Compte/Faux.DB"));
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // A SQLite file has to begin with a fixed header text, so 4096 times "x" is no database.
        // The failure must come out as the engine's own error type, not as that of the SQLite
        // library.
        f.write(QByteArray(4096, 'x'));
        // Closing writes out what is still buffered, so ensure() meets the full content.
        f.close();
        QVERIFY_THROWS_EXCEPTION(engine::EngineError, ids::ensure(file));
    }
};

QTEST_GUILESS_MAIN(tst_OperationIdentities)
#include "tst_OperationIdentities.moc"
