#pragma once

#include "ConflictCopies.h"
#include "ThreeWayMerge.h"

#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class QTemporaryDir;

namespace engine {

// The merge of a table's conflict copy, left by a sync service in the data folder of a
// household that synced Data/ itself, into the table it copies. The base is the newest
// sound backup older than both files that holds the table. Rows are known by their
// identity when the three files have them; otherwise by their rowid, which the copies kept
// from their common ancestor: a row of the base by its rowid on every side, a row added
// after it by the side that added it, so that rows added on both sides are both kept.
namespace ConflictCopyMerge {

struct Prepared {
    ConflictCopy copy;
    QString baseBackup; // the backup used as the base, its name
    std::shared_ptr<MergePlan> plan;
    // The three versions of the table laid out as data folders, with identities.
    std::shared_ptr<QTemporaryDir> work;
    bool localHadIdentities = false;
};

// The plan, or nothing when no backup older than both files holds the table (the copy is
// then left to the user). Reads only. Raises EngineError when a file cannot be read.
std::optional<Prepared> prepare(const ConflictCopy& copy);

// The conflict copies of accounts that the user set aside (SyncConfig::setAsideFolder()),
// to be offered again; each knows the table it copies.
QList<ConflictCopy> setAsideCopies();
// Sets a copy of an account aside, out of the account folder. Gives where it now lies.
// Raises EngineError; the copy is then where it was.
ConflictCopy setAside(const ConflictCopy& copy);

// Merges the copy into the table (its conflicts all settled first), after a backup, as a
// restore switches the data. The copy itself is left where it is. Gives the summary.
QString apply(const Prepared& prepared,
              const std::function<bool(const QString&)>& continuerSansSauvegarde);

} // namespace ConflictCopyMerge

} // namespace engine
