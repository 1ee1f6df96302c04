#pragma once

#include "DataSetState.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <map>
#include <optional>

namespace engine {

// A three-way merge of two data sets against the one they both started from. The plan says
// what to do to the LOCAL data folder so that it holds the changes of both sides; it is
// computed in memory only, and nothing is guessed: where the sides disagree the plan holds
// a Conflict until the user settles it.
//
// Comparisons are made on rows where each side's category renames have been replayed on the
// other side's rows, and the remote rows whose series number collides with a new local
// series have been given a fresh number. A rename alone is no change of a row: a row that
// one side renamed and the other changed takes both, and the plan may rewrite a local row
// that only carries the old name of a category that the remote side renamed.

enum class Choice { Local, Remote };

// Two versions of one row (or of one whole table) that cannot both be kept.
struct Conflict {
    QString chemin;
    QString identite; // empty for a conflict of the whole table
    // Each side's version, absent where that side has no such row; values in the local
    // table's column order, after the replays described above. local.rowid is the row
    // in the local table; remote.rowid the row in the remote table.
    std::optional<OperationRow> base;
    std::optional<OperationRow> local;
    std::optional<OperationRow> remote;
    // The local version differs from the stored row only by a replayed rename: keeping it
    // still rewrites the row.
    bool localReplayed = false;
    // For a conflict of the whole table: whether each side still has it (it was changed on
    // one side and removed on the other, or changed on both without identities), and how
    // many rows it holds there.
    bool localHasTable = true;
    bool remoteHasTable = true;
    int localRows = 0;
    int remoteRows = 0;
    QStringList remoteColumns;

    bool wholeTable() const { return identite.isEmpty(); }
    // What settle() takes: the identity, or the table's chemin for a whole table.
    QString key() const { return wholeTable() ? chemin : identite; }
};

// What happens to each account, for the summary shown to the user.
struct AccountCounts {
    int added = 0;
    int changed = 0;
    int removed = 0;
    bool operator==(const AccountCounts&) const = default;
};

// What to do to one table of the local data folder.
struct TablePlan {
    // Before the rows: Keep the local file; TakeRemote creates the table from the remote
    // file (added remotely) or replaces the local one with it (a table without identities
    // that only the remote side changed, or a settled conflict of the whole table); Remove
    // deletes the local file and nothing else follows. After TakeRemote the rows below refer
    // to the copied file: "change" then rewrites the rows given a new category name or a
    // new series number, by their rowid in the remote file.
    enum class Whole { Keep, TakeRemote, Remove };

    QString chemin;
    Whole whole = Whole::Keep;
    // The column order of every values list below: the local table's, or the remote's when
    // the table is taken from the remote side. Remote values are matched to it by name; a
    // column that the remote side lacks is NULL.
    QStringList columns;

    // Rows to insert, with their identity (to write in IdentitesOperations). rowid != 0:
    // insert with that rowid, which is free in the local table; rowid == 0: let SQLite
    // give a new one (the rowid was taken locally by another row).
    QList<OperationRow> add;
    // Rows to overwrite: rowid is the local row's, values the whole new row.
    QList<OperationRow> change;
    // Rows to delete: rowid is the local row's, values as the local side has them now.
    QList<OperationRow> remove;
    // Conflicts not settled yet; settle() moves each into add/change/remove or drops it.
    QList<Conflict> conflicts;

    // For the counts of a table taken or removed whole: the rows it brings, the rows it
    // drops.
    int wholeAdded = 0;
    int wholeRemoved = 0;

    // What the user reads: the rows the local table gains, sees changed, loses; a table
    // taken or removed whole counts all its rows. Unsettled conflicts are not counted.
    AccountCounts counts() const;
    bool empty() const;
};

struct MergePlan {
    // Only the tables where something happens or that hold a conflict.
    std::map<QString, TablePlan> tables; // by chemin
    // The renames replayed, old name → new name, from both sides (the settings merge applies
    // them to the category list). A category renamed differently on the two sides is left
    // out: its rows then show as conflicts.
    QMap<QString, QString> categoryRenames;
    // The numbers that the series counters of compte.ini must give next ("VirAutomatique"
    // for the accounts, "VirAutomatiqueCat" for the internal-transfer table), set only for
    // a counter that some row of either side uses; the settings merge keeps the maximum.
    QMap<QString, int> seriesCounters;
    // Whether each side differs from the base at all (tables, rows, category list).
    bool localChanged = false;
    bool remoteChanged = false;
    // The choices settle() and settleAll() made, by the conflict's key(): a plan made again
    // on changed data takes them over.
    QMap<QString, Choice> settled;

    int conflictCount() const;
    QList<Conflict> allConflicts() const;
    std::map<QString, AccountCounts> counts() const; // by chemin, tables with something done
};

// The plan that brings the remote side's changes since base into local. Pure.
MergePlan planMerge(const DataSetState& base, const DataSetState& local,
                    const DataSetState& remote);

// Settles the conflict whose key() is given: Local keeps the local version (an added row
// stays, a removed row stays removed), Remote takes the remote one into the plan, a row it
// brings back getting a new rowid. Returns false when no conflict has that key.
bool settle(MergePlan& plan, const QString& key, Choice choice);
// Settles every conflict of the plan the same way.
void settleAll(MergePlan& plan, Choice choice);

} // namespace engine
