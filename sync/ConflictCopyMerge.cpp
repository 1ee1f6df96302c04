/*
 * Merges a conflict copy of an account table into that table by a three-way merge whose common
 * ancestor is taken from a backup. prepare() lays the base, the local table and the copy out in
 * one temporary folder, gives the three comparable row identities, and computes the plan; apply()
 * carries that plan out in a work folder and hands the result to Exchange::switchIn(). Prepared
 * holds the state between the two calls: it keeps the temporary folder alive, and apply() still
 * reads the base and the copy from it. The caller settles the plan's conflicts in between.
 * Identities made from rowids are written to the laid-out files, not to the originals.
 */
#include "ConflictCopyMerge.h"

#include "Backups.h"
#include "DataSetState.h"
#include "EngineError.h"
#include "Exchange.h"
#include "MergeApplier.h"
#include "OperationIdentities.h"
#include "Paths.h"
#include "SyncConfig.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUuid>
#include <SQLiteCpp/SQLiteCpp.h>

namespace engine::ConflictCopyMerge {

namespace {

QString native(const QString& path) {
    return QDir::toNativeSeparators(path);
}

bool hasIdentities(const QString& file) {
    // Opened read-only, so a missing file raises an error instead of being created empty. Asking
    // sqlite_master gives 0 for an absent table, where a SELECT on the table itself would fail.
    SQLite::Database db(file.toStdString(), SQLite::OPEN_READONLY);
    return db.execAndGet("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = "
                         "'IdentitesOperations'")
               .getInt() > 0;
}

// Copies a table file into a folder laid as a data folder, under the table's path.
QString layCopy(const QString& from, const QString& folder, const QString& chemin) {
    // "Compte/Courant.DB" laid in ".../base" becomes ".../base/Compte/Courant.DB", the layout that
    // readDataSet() expects.
    QString to = QDir(folder).filePath(chemin);
    QDir().mkpath(QFileInfo(to).path());
    // QFile::copy() does not overwrite: the destination must not exist yet, which holds in a new
    // temporary folder.
    if (!QFile::copy(from, to))
        throw EngineError(QStringLiteral("Impossible de copier « %1 ».").arg(native(from)));
    // The copy takes over the source's permissions; a read-only source would otherwise stop
    // identitiesFromRowids() from writing to it.
    QFile(to).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return to;
}

// Identities from rowids: "b<rowid>" for a row whose rowid the base holds, the side's prefix
// and the rowid for the others.
void identitiesFromRowids(const QString& file, const QString& baseFile, const QString& side) {
    {
        // The block closes this connection before OperationIdentities::ensure() is given the same
        // file. Dropping a table removes just the triggers set on that table, so these two are
        // dropped by name.
        SQLite::Database db(file.toStdString(), SQLite::OPEN_READWRITE);
        db.exec("DROP TRIGGER IF EXISTS IdentitesOperationAjoutee");
        db.exec("DROP TRIGGER IF EXISTS IdentitesOperationSupprimee");
        db.exec("DROP TABLE IF EXISTS IdentitesOperations");
    }
    // ensure() is relied on to leave a row per operation in IdentitesOperations: the UPDATE
    // statements below replace identities and add no rows.
    OperationIdentities::ensure(file);
    SQLite::Database db(file.toStdString(), SQLite::OPEN_READWRITE);
    // The base is its own ancestor, so its rows need no lookup: rowid 42 becomes "b42".
    if (file == baseFile) {
        db.exec("UPDATE IdentitesOperations SET Identite = 'b' || Operation");
        return;
    }
    // The path is bound as a value, so a quote in a folder name needs no escaping.
    SQLite::Statement attach(db, "ATTACH DATABASE ? AS base");
    attach.bind(1, baseFile.toStdString());
    attach.exec();
    // Say the base ends at rowid 10 and both sides then added a rowid 11. Row 10 is "b10" in the
    // three files and is compared as one operation, while the new rows become "l<token>-11" and
    // "c<token>-11", two different operations that the merge does not confuse.
    SQLite::Statement name(db, "UPDATE IdentitesOperations SET Identite = CASE WHEN Operation IN "
                               "(SELECT rowid FROM base.Operations) THEN 'b' || Operation ELSE "
                               "? || Operation END");
    name.bind(1, side.toStdString());
    name.exec();
}

// The newest sound backup older than the moment given that holds the table.
std::optional<Backups::Backup> baseFor(const QString& chemin, const QDateTime& before) {
    // The first backup that passes is taken, so "newest" rests on Backups::liste() giving the
    // newest first. One dated exactly at `before` is passed over.
    for (const Backups::Backup& backup : Backups::liste()) {
        if (!backup.saine() || !backup.date.isValid() || backup.date >= before)
            continue;
        // A sound backup may lack this table, for instance one made before the account existed;
        // the search then goes on to the next.
        for (const Backups::BackupFile& f : backup.fichiers) {
            if (f.chemin == chemin && f.estTable() && !f.illisible)
                return backup;
        }
    }
    return std::nullopt;
}

} // namespace

QList<ConflictCopy> setAsideCopies() {
    QList<ConflictCopy> tables;
    // find() also reports copies of the .ini files, which have no rows to merge; the original's
    // extension sorts them out.
    for (const ConflictCopy& copy : ConflictCopies::find(SyncConfig::setAsideFolder())) {
        if (copy.original.endsWith(QStringLiteral(".db"), Qt::CaseInsensitive))
            tables << copy;
    }
    return tables;
}

ConflictCopy setAside(const ConflictCopy& copy) {
    return ConflictCopies::setAside(copy, SyncConfig::setAsideFolder());
}

std::optional<Prepared> prepare(const ConflictCopy& copy) {
    // The copy may lie beside its table or where it was set aside.
    const QString chemin = copy.chemin;
    const QString original = QDir(Paths::dataFolder()).filePath(chemin);
    // With the table itself gone there is nothing to merge into; the caller gets the same answer
    // as when no backup fits.
    if (!QFileInfo::exists(original))
        return std::nullopt;
    // The earlier of the two times bounds the base. If the table was last written on the 15th and
    // the copy on the 14th, a backup made between them could already hold one side's changes, and
    // the merge would take these for common history.
    const QDateTime before =
        std::min(QFileInfo(original).lastModified(), QFileInfo(copy.fichier).lastModified());
    const std::optional<Backups::Backup> backup = baseFor(chemin, before);
    if (!backup)
        return std::nullopt;

    Prepared prepared;
    prepared.copy = copy;
    prepared.baseBackup = backup->nom;
    // Copies of a Prepared share the folder, which is deleted when the last of them goes.
    prepared.work = std::make_shared<QTemporaryDir>();
    if (!prepared.work->isValid())
        throw EngineError(QStringLiteral("Impossible de créer un dossier temporaire."));
    const QDir work(prepared.work->path());
    const QString baseFile = layCopy(QDir(backup->dossier).filePath(chemin),
                                     work.filePath(QStringLiteral("base")), chemin);
    const QString localFile = layCopy(original, work.filePath(QStringLiteral("local")), chemin);
    const QString remoteFile =
        layCopy(copy.fichier, work.filePath(QStringLiteral("copie")), chemin);
    // Asked before identitiesFromRowids() adds the table to the local file, after which the answer
    // would be yes in any case. apply() needs the first answer.
    prepared.localHadIdentities = hasIdentities(localFile);
    // One file without identities is enough to renumber the three, since identities of different
    // origins would not match one another.
    if (!prepared.localHadIdentities || !hasIdentities(remoteFile) || !hasIdentities(baseFile)) {
        // Rows added on a side get a token of this merge: an identity written into the table
        // never meets one that another merge made.
        const QString token = QUuid::createUuid().toString(QUuid::Id128).left(12);
        identitiesFromRowids(localFile, baseFile, QStringLiteral("l") + token + u'-');
        identitiesFromRowids(remoteFile, baseFile, QStringLiteral("c") + token + u'-');
        identitiesFromRowids(baseFile, baseFile, QStringLiteral("b"));
    }
    prepared.plan =
        std::make_shared<MergePlan>(planMerge(readDataSet(work.filePath(QStringLiteral("base"))),
                                              readDataSet(work.filePath(QStringLiteral("local"))),
                                              readDataSet(work.filePath(QStringLiteral("copie")))));
    return prepared;
}

QString apply(const Prepared& prepared,
              const std::function<bool(const QString&)>& continuerSansSauvegarde) {
    const QDir work(prepared.work->path());
    const QString target = Backups::newWorkFolder(true);
    try {
        applyMerge(*prepared.plan, MergeFolders{target,
                                                work.filePath(QStringLiteral("base")),
                                                work.filePath(QStringLiteral("copie")),
                                                false,
                                                false,
                                                {},
                                                {}});
        // prepare() gave the tables identities that the user's file did not have.
        if (!prepared.localHadIdentities) {
            // The identities were only the merge's means: the table goes back as it was.
            for (const auto& [chemin, table] : prepared.plan->tables) {
                const QString file = QDir(target).filePath(chemin);
                // A table absent from the result is skipped: opening it without the create flag
                // would raise an error and undo the whole merge.
                if (!QFileInfo::exists(file))
                    continue;
                SQLite::Database db(file.toStdString(), SQLite::OPEN_READWRITE);
                db.exec("DROP TRIGGER IF EXISTS IdentitesOperationAjoutee");
                db.exec("DROP TRIGGER IF EXISTS IdentitesOperationSupprimee");
                db.exec("DROP TABLE IF EXISTS IdentitesOperations");
            }
        }
    } catch (const SQLite::Exception& e) {
        // Whatever fails up to here, the half-made folder is removed and the data is not switched.
        // SQLite errors are reworded to name the copy; others pass on unchanged.
        QDir(target).removeRecursively();
        throw EngineError(QStringLiteral("La fusion de la copie « %1 » a échoué : %2")
                              .arg(native(prepared.copy.fichier), QString::fromUtf8(e.what())));
    } catch (...) {
        QDir(target).removeRecursively();
        throw;
    }
    // Outside the try: once the switch has begun, the work folder is no longer removed from here.
    Exchange::switchIn(target,
                       QStringLiteral("fusion de la copie en conflit « %1 »")
                           .arg(QFileInfo(prepared.copy.fichier).fileName()),
                       continuerSansSauvegarde);
    const QString summary = Exchange::planSummary(*prepared.plan);
    return QStringLiteral("Copie « %1 » fusionnée :\n%2")
        .arg(QFileInfo(prepared.copy.fichier).fileName(),
             summary.isEmpty() ? QStringLiteral("rien de nouveau") : summary);
}

} // namespace engine::ConflictCopyMerge
