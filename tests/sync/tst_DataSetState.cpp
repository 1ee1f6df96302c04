/*
 * Checks how a data folder on disk is read into a DataSetState, and that states read from real
 * files can be planned into a merge. The tests each work in a temporary program folder of their
 * own and share only the two table paths and the small file helpers. Tables are filled through
 * addRows or plain SQL, then the folder is read and its tables, keys and stored values are
 * compared. The last test goes the whole way: one folder is copied three times, two copies are
 * edited differently, and the three states go to planMerge.
 */
#include "DataSetState.h"
#include "DataTree.h"
#include "EngineError.h"
#include "TempProgramFolder.h"
#include "TestIdentities.h"
#include "ThreeWayMerge.h"

#include <QDir>
#include <QDirIterator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <SQLiteCpp/SQLiteCpp.h>

using namespace engine;

namespace {

const QString Courant = QStringLiteral("Compte/Courant.DB");
const QString Interne = QStringLiteral("Compte/Categorie/Categorie.DB");

// Runs one or several statements separated by semicolons. The connection closes on return, so a
// later read or copy of the file does not meet it still open.
void run(const QString& file, const char* sql) {
    SQLite::Database db(file.toStdString(), SQLite::OPEN_READWRITE);
    db.exec(sql);
}

// Copies every file, hidden ones too, to the same relative path under the target. QFile::copy
// neither creates folders nor overwrites, so the parent is made first and the target should start
// empty.
void copyTree(const QString& from, const QString& to) {
    QDirIterator it(from, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        const QString target = QDir(to).filePath(QDir(from).relativeFilePath(file));
        QDir().mkpath(QFileInfo(target).path());
        QFile::copy(file, target);
    }
}

} // namespace

class tst_DataSetState : public QObject {
    Q_OBJECT
private slots:
    void readsTablesRowsAndCategories();
    void tableWithRowsLackingIdentities();
    void missingFolder();
    void mergesRealFiles();
};

void tst_DataSetState::readsTablesRowsAndCategories() {
    TempProgramFolder folder;
    // Set up before any row is added, so that the rows written below, by addRows or by plain SQL,
    // all get an identity.
    giveIdentities(folder.file(QStringLiteral("Data/") + Courant));
    folder.addRows(QStringLiteral("Courant"),
                   {{QString(), QDate(2026, 12, 1), QStringLiteral("Boulangerie"),
                     QStringLiteral("Alimentation"), -4.5},
                    {QStringLiteral("X"), QDate(2026, 12, 2), QStringLiteral("Loyer"),
                     QStringLiteral("Logement"), -700}});
    // Plain SQL puts in what addRows is not used for here: a blob as description, a whole number
    // as amount, and nothing in the other columns. It is the third insert, so its rowid is 3.
    run(folder.file(QStringLiteral("Data/") + Courant),
        "INSERT INTO Operations (Description, Prix) VALUES (x'00ff', 3)");

    const DataSetState state = readDataSet(folder.file(QStringLiteral("Data")));
    QStringList chemins;
    for (const auto& [chemin, table] : state.tables)
        chemins << chemin;
    // The model table stays out: it is the local side's alone.
    QCOMPARE(chemins, (QStringList{Interne, Courant}));
    QCOMPARE(state.categories, starterCategories());

    const TableState& courant = state.tables.at(Courant);
    QCOMPARE(courant.chemin, Courant);
    QCOMPARE(courant.columns,
             (QStringList{"Val", "Date", "Description", "Categorie", "Prix", "Type"}));
    QVERIFY(courant.hasIdentities);
    QCOMPARE(courant.rows.size(), 3);
    QHash<qint64, OperationRow> byRowid;
    for (const OperationRow& row : courant.rows) {
        QVERIFY(
            QRegularExpression(QStringLiteral("^[0-9a-f]{32}$")).match(row.identite).hasMatch());
        // The rows are keyed by identity: looking a row up by its own must lead back to the same
        // rowid.
        QCOMPARE(courant.rows.value(row.identite).rowid, row.rowid);
        byRowid.insert(row.rowid, row);
    }
    // Values follow the order of columns: 0 is Val, 1 Date, 2 Description, 3 Categorie, 4 Prix, 5
    // Type. The empty Val given to addRows comes back as NULL.
    const QVariantList first = byRowid.value(1).values;
    QVERIFY(first[0].isNull());
    QCOMPARE(first[1], QVariant(QStringLiteral("2026-12-01")));
    QCOMPARE(first[3], QVariant(QStringLiteral("Alimentation")));
    QCOMPARE(first[4].metaType().id(), QMetaType::Double);
    QCOMPARE(first[4].toDouble(), -4.5);
    QCOMPARE(byRowid.value(2).values[0], QVariant(QStringLiteral("X")));
    // Storage classes come back as stored: a blob stays bytes, a whole number in a REAL
    // column is a REAL.
    const QVariantList third = byRowid.value(3).values;
    QCOMPARE(third[2].metaType().id(), QMetaType::QByteArray);
    // The length is given because the bytes start with a zero, which would otherwise end the
    // string at once.
    QCOMPARE(third[2].toByteArray(), QByteArray("\x00\xff", 2));
    QCOMPARE(third[4].metaType().id(), QMetaType::Double);
    QVERIFY(third[5].isNull());

    const TableState& interne = state.tables.at(Interne);
    QVERIFY(!interne.hasIdentities);
    QCOMPARE(interne.columns, (QStringList{"Description", "Prix", "Type", "Categorie", "Date"}));
}

void tst_DataSetState::tableWithRowsLackingIdentities() {
    // A row written before the identities came, with none given since: the rows cannot be
    // matched, the table is keyed by rowid.
    TempProgramFolder folder;
    folder.addRows(QStringLiteral("Courant"), {{QString(), QDate(2026, 12, 1), QStringLiteral("a"),
                                                QStringLiteral("Divers"), -1}});
    // Row "a" loses its identity here while "b", added next, gets one. A single row without is
    // enough for the whole table to fall back to rowids.
    giveIdentities(folder.file(QStringLiteral("Data/") + Courant), false);
    folder.addRows(QStringLiteral("Courant"), {{QString(), QDate(2026, 12, 2), QStringLiteral("b"),
                                                QStringLiteral("Divers"), -2}});
    // Must come before the read; the test also fails if the warning never appears.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("without identity")));
    const TableState courant = readDataSet(folder.file(QStringLiteral("Data"))).tables.at(Courant);
    QVERIFY(!courant.hasIdentities);
    QCOMPARE(courant.rows.size(), 2);
    QCOMPARE(courant.rows.value(QStringLiteral("2")).values[2], QVariant(QStringLiteral("b")));
}

void tst_DataSetState::missingFolder() {
    TempProgramFolder folder;
    const QString data = folder.file(QStringLiteral("Data"));
    const QString missing = folder.file(QStringLiteral("Ailleurs/Data"));
    // Read alone, or among others read side by side.
    for (const QStringList& folders : {QStringList{missing}, QStringList{data, missing, data}}) {
        try {
            readDataSets(folders);
            QFAIL("no error");
        } catch (const EngineError& e) {
            QCOMPARE(e.kind(), EngineError::Kind::Missing);
            QVERIFY(e.message().contains(QStringLiteral("introuvable")));
        }
    }
}

// Two copies of one data folder, each written by plain SQL as the programs would, read back
// and merged.
void tst_DataSetState::mergesRealFiles() {
    TempProgramFolder folder;
    const QString data = folder.file(QStringLiteral("Data"));
    // Done before the copies are made, so that a row has the same identity in base, local and
    // remote and can be matched across them.
    for (const QString& chemin : {Courant, Interne})
        giveIdentities(QDir(data).filePath(chemin));
    folder.addRows(
        QStringLiteral("Courant"),
        {{QString(), QDate(2026, 12, 1), QStringLiteral("a"), QStringLiteral("Divers"), -1},
         {QString(), QDate(2026, 12, 2), QStringLiteral("b"), QStringLiteral("Divers"), -2},
         {QString(), QDate(2026, 12, 3), QStringLiteral("c"), QStringLiteral("Divers"), -3}});
    QTemporaryDir sides;
    const QString base = sides.filePath(QStringLiteral("base"));
    const QString local = sides.filePath(QStringLiteral("local"));
    const QString remote = sides.filePath(QStringLiteral("remote"));
    for (const QString& side : {base, local, remote})
        copyTree(data, side);

    run(QDir(local).filePath(Courant),
        "UPDATE Operations SET Val = 'X' WHERE Description = 'a';"
        "INSERT INTO Operations (Date, Description, Prix) VALUES ('2026-12-04', 'ici', -4)");
    // Rowid 3 is still the highest once "b" (2) is gone, so the new row takes 4, just as "ici" did
    // locally.
    run(QDir(remote).filePath(Courant),
        "DELETE FROM Operations WHERE Description = 'b';"
        "UPDATE Operations SET Prix = -30 WHERE Description = 'c';"
        "INSERT INTO Operations (Date, Description, Prix) VALUES ('2026-12-05', 'là-bas', -5)");
    createAccountTable(QDir(remote).filePath(QStringLiteral("Compte/Livret.DB")));

    // The states come back in the order of the folders, and planMerge takes them as base, local,
    // remote.
    const std::vector<DataSetState> states = readDataSets({base, local, remote});
    const MergePlan plan = planMerge(states[0], states[1], states[2]);
    QVERIFY(plan.localChanged);
    QVERIFY(plan.remoteChanged);
    // The local side touched "a", the remote one "b" and "c": no row was edited on both.
    QCOMPARE(plan.conflictCount(), 0);
    const TablePlan& courant = plan.tables.at(Courant);
    // The table stays and is changed row by row. The steps hold the remote edits only, since the
    // local tick and "ici" are already there.
    QCOMPARE(courant.whole, TablePlan::Whole::Keep);
    QCOMPARE(courant.remove.size(), 1);
    QCOMPARE(courant.remove[0].rowid, 2);
    QCOMPARE(courant.change.size(), 1);
    QCOMPARE(courant.change[0].rowid, 3);
    QCOMPARE(courant.change[0].values[4].toDouble(), -30.0);
    // Both new rows took rowid 4: the remote one gets another.
    QCOMPARE(courant.add.size(), 1);
    QCOMPARE(courant.add[0].values[2], QVariant(QStringLiteral("là-bas")));
    // Zero asks for the next free rowid when the plan is carried out: with 1, 3 and 4 held, that
    // would be 5.
    QCOMPARE(courant.add[0].rowid, 0);
    QCOMPARE(plan.tables.at(QStringLiteral("Compte/Livret.DB")).whole,
             TablePlan::Whole::TakeRemote);
    // A table that is the same on all three sides has no entry in the plan.
    QVERIFY(!plan.tables.count(Interne));
}

QTEST_GUILESS_MAIN(tst_DataSetState)
#include "tst_DataSetState.moc"
