/*
 * Times the planning of a three-way merge between data folders that have drifted apart. The first
 * sample builds a base copy and two sides changed by seeded random edits; later samples reuse
 * these folders, which is sound because a run only reads them. Each sample loads the three states,
 * plans the merge and rejects an empty plan, so that a figure cannot come from a merge with
 * nothing to do.
 */
#include "BenchSync.h"

#include "OperationIdentities.h"

#include "Registry.h"

#include "Accounts.h"
#include "DataSetState.h"
#include "EngineError.h"
#include "Paths.h"
#include "ThreeWayMerge.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <SQLiteCpp/SQLiteCpp.h>
#include <memory>

namespace bench {

namespace {

// Edits drawn for each side, shared out over its account files.
constexpr int Changes = 500;

void copyTree(const QString& from, const QString& to) {
    // Absolute, so that the iterator's paths and the folder's agree (bench.sh gives a
    // relative folder).
    const QDir source(QDir(from).absolutePath());
    QDirIterator it(source.path(), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        const QString relative = source.relativeFilePath(file);
        if (relative.startsWith(engine::DataLayout::Backups))
            continue;
        const QString target = QDir(to).filePath(relative);
        QDir().mkpath(QFileInfo(target).path());
        // QFile::copy does not overwrite, which is why prepare() removes the old folders before it
        // copies.
        if (!QFile::copy(file, target))
            throw engine::EngineError(QStringLiteral("cannot copy %1").arg(file));
    }
}

// The internal table comes last, and changeSide() relies on that position to leave it out.
QStringList tableFiles(const QString& dataFolder) {
    QStringList files;
    const QString compte = QDir(dataFolder).filePath(engine::DataLayout::Compte);
    for (const QString& name : engine::accountFiles(compte))
        files << QDir(compte).filePath(name);
    files << QDir(dataFolder).filePath(engine::DataLayout::InternalTable);
    return files;
}

// Changes made on one side: two in five rows ticked or given another amount, one in
// five entered, the rest deleted, on accounts drawn at random.
void changeSide(const QString& dataFolder, quint32 seed) {
    // A fixed seed draws the same edits on the same data, so figures can be compared from one
    // session to the next.
    QRandomGenerator random(seed);
    QStringList files = tableFiles(dataFolder);
    files.removeLast(); // the internal transfers stay as they are
    for (const QString& file : files) {
        SQLite::Database db(file.toStdString(), SQLite::OPEN_READWRITE);
        // Read once before the edits: the rows entered below do not widen the range of the draws.
        const int rows = db.execAndGet("SELECT max(rowid) FROM Operations").getInt();
        SQLite::Transaction transaction(db);
        SQLite::Statement tick(db,
                               "UPDATE Operations SET Val = 'X', Prix = Prix - 1 WHERE rowid = ?");
        SQLite::Statement erase(db, "DELETE FROM Operations WHERE rowid = ?");
        SQLite::Statement enter(db,
                                "INSERT INTO Operations (Date, Description, Categorie, Prix, "
                                "Type) VALUES ('2026-12-01', 'saisie', 'Divers', ?, 'immédiat')");
        // The division drops the remainder: with 3 accounts each gets 166 edits, 498 in all.
        for (int i = 0; i < Changes / int(files.size()); ++i) {
            const int kind = random.bounded(5);
            if (kind < 2) {
                // bounded(rows) gives 0 to rows - 1, and adding 1 makes it a rowid from 1 to rows.
                // A rowid whose row is already deleted changes nothing, so the edits drawn are an
                // upper bound on the rows changed.
                tick.bind(1, int64_t(random.bounded(rows)) + 1);
                tick.exec();
                // SQLite refuses a new bind on a statement that has been stepped and not reset.
                tick.reset();
            } else if (kind == 2) {
                enter.bind(1, -double(random.bounded(10000)) / 100);
                enter.exec();
                enter.reset();
            } else {
                erase.bind(1, int64_t(random.bounded(rows)) + 1);
                erase.exec();
                erase.reset();
            }
        }
        // One commit per account spares a disk sync for each edit. Without it, the transaction's
        // destructor would roll the edits back.
        transaction.commit();
    }
}

struct Sides {
    QString base, local, remote;
};

Sides prepare(const QString& programFolder) {
    const QString root = QDir(programFolder).absoluteFilePath(QStringLiteral("Echange-banc"));
    QDir(root).removeRecursively();
    Sides sides{QDir(root).filePath(QStringLiteral("base")),
                QDir(root).filePath(QStringLiteral("local")),
                QDir(root).filePath(QStringLiteral("distant"))};
    copyTree(QDir(programFolder).filePath(engine::DataLayout::Data), sides.base);
    // Done on the base before it is copied, so that both sides start from the same identities and
    // an operation can be matched across the three folders.
    for (const QString& file : tableFiles(sides.base))
        engine::OperationIdentities::ensure(file);
    copyTree(sides.base, sides.local);
    copyTree(sides.base, sides.remote);
    // The seeds differ so that the two sides do not receive the same edits.
    changeSide(sides.local, 11);
    changeSide(sides.remote, 12);
    return sides;
}

} // namespace

void addSyncMeasurements(Registry& registry, const QString& programFolder, int operations) {
    // The optional sits behind a shared pointer so that every copy of the sample sees the folders
    // once they are made.
    auto sides = std::make_shared<std::optional<Sides>>();
    registry.add(
        {.key = QStringLiteral("merge-plan"),
         .label =
             QStringLiteral("merge plan, %1 operations, %2 changed on each side: 3 reads + plan")
                 .arg(operations)
                 .arg(Changes),
         .target = 1000,
         .sample = [programFolder, sides] {
             // If prepare() throws, the optional stays empty and a later call starts again from
             // scratch. This work is outside the sample's own timer, but Registry::run still
             // counts it in spentMs.
             if (!*sides)
                 *sides = prepare(programFolder);
             QElapsedTimer timer;
             timer.start();
             const std::vector<engine::DataSetState> states =
                 engine::readDataSets({(*sides)->base, (*sides)->local, (*sides)->remote});
             // The order is base, local, remote, the same as in the list of folders read above.
             const engine::MergePlan plan = engine::planMerge(states[0], states[1], states[2]);
             const double ms = timer.nsecsElapsed() / 1e6;
             if (!plan.localChanged || !plan.remoteChanged || plan.tables.empty())
                 throw engine::EngineError(QStringLiteral("the merge plan found nothing to do"));
             return ms;
         }});
}

} // namespace bench
