/*
 * Plans, without touching a file, how the local data set takes in a remote one that grew from the
 * same base. A Planner first works out the category renames of each side and the series numbers
 * used twice, since the replays of rows read both; it then decides table by table, pairing rows by
 * identity and comparing them once renames and columns are brought into line. The MergePlan it
 * returns lists rows to add, change or remove in the local tables, tables to take or remove whole,
 * and conflicts. settle() and settleAll() later turn those conflicts into the same kinds of
 * changes.
 */
#include "ThreeWayMerge.h"

#include "OperationTypes.h"
#include "Paths.h"
#include "Transfers.h"

#include <QSet>
#include <algorithm>

namespace engine {

namespace {

using Renames = QHash<QString, QString>;
// Per counter section: old number → new number, for the remote side's new series.
using Renumbering = QHash<QString, QHash<int, int>>;

// Case is ignored, and -1 means that the table lacks the column; Replay turns that -1 into a null
// value, the other callers skip the table or the rename.
int columnIndex(const QStringList& columns, const QString& name) {
    for (int i = 0; i < columns.size(); ++i)
        if (columns[i].compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

const TableState* findTable(const DataSetState& state, const QString& chemin) {
    const auto it = state.tables.find(chemin);
    return it == state.tables.end() ? nullptr : &it->second;
}

// A null table is accepted and holds no row, so a table that the base lacks makes each of its rows
// count as new without a special case in the callers.
const OperationRow* findRow(const TableState* table, const QString& identite) {
    if (!table)
        return nullptr;
    const auto it = table->rows.constFind(identite);
    return it == table->rows.constEnd() ? nullptr : &*it;
}

// Series are numbered per section: the internal table has its own, and all the other tables share
// one, so a number used in two accounts counts as the same number.
QString counterSection(const QString& chemin) {
    return chemin.compare(DataLayout::InternalTable, Qt::CaseInsensitive) == 0
               ? SectionVirementsCategories
               : SectionVirementsCompte;
}

// The number of a series Type ("VirAuto12" → 12), or -1.
int seriesNumber(const QVariant& type) {
    // The type must be tested before the cast below, which reads the variant's storage directly as
    // a QString to avoid a copy.
    if (type.metaType().id() != QMetaType::QString)
        return -1;
    const QStringView text(*static_cast<const QString*>(type.constData()));
    if (!text.startsWith(VirAutoPrefix))
        return -1;
    bool ok = false;
    const int number = text.mid(VirAutoPrefix.size()).toInt(&ok);
    // The prefix alone, or a suffix that is not a whole number of 0 or more, gives -1: "VirAuto-3"
    // parses as -3 and is refused here.
    return ok && number >= 0 ? number : -1;
}

// Compares content by identity, leaving rowids aside. Equal sizes plus every row of a found in b
// are enough, as identities are unique keys. The columns must match in order and case too, since
// values are compared by position.
bool sameTable(const TableState& a, const TableState& b) {
    if (a.columns != b.columns || a.rows.size() != b.rows.size())
        return false;
    for (auto it = a.rows.constBegin(); it != a.rows.constEnd(); ++it) {
        const OperationRow* other = findRow(&b, it.key());
        if (!other || !sameStoredValues(it->values, other->values))
            return false;
    }
    return true;
}

// Whether every table of a is in b.
bool sameTableSet(const DataSetState& a, const DataSetState& b) {
    // Looks one way only: a caller that wants equal sets asks twice, with the arguments swapped.
    for (const auto& [chemin, table] : a.tables)
        if (!findTable(b, chemin))
            return false;
    return true;
}

// Two absent rows are the same, and an absent row differs from a present one, so removals and
// additions are seen as changes.
bool sameRow(const OperationRow* a, const OperationRow* b) {
    return a && b ? sameStoredValues(a->values, b->values) : !a && !b;
}

// old → new where old left the side's list and every base row of old that the side kept
// now carries new. A category that no kept row names (an empty one, or one whose rows the
// side removed) is renamed when its place in a list of the same length holds a new name:
// the rows that the other side files under it then follow.
Renames renamesOf(const DataSetState& base, const DataSetState& side) {
    QSet<QString> left;
    for (const QString& name : base.categories)
        if (!side.categories.contains(name))
            left.insert(name);
    if (left.isEmpty())
        return {};
    Renames found;
    // A name whose rows disagree is refused for good, so the order in which the hash yields rows
    // does not matter. With base rows r1 and r2 in "Food", now "Meals" and "Fun", r1 gives
    // Food→Meals, then r2 contradicts it: no rename remains, and both are treated as plain edits
    // of rows.
    QSet<QString> refused;
    for (const auto& [chemin, table] : base.tables) {
        const int column = columnIndex(table.columns, QStringLiteral("Categorie"));
        const TableState* sideTable = findTable(side, chemin);
        if (column < 0 || !sideTable)
            continue;
        const int sideColumn = columnIndex(sideTable->columns, QStringLiteral("Categorie"));
        if (sideColumn < 0)
            continue;
        for (const OperationRow& row : table.rows) {
            const QVariant& value = row.values[column];
            if (value.metaType().id() != QMetaType::QString)
                continue;
            const QString old = value.toString();
            if (!left.contains(old) || refused.contains(old))
                continue;
            // A row that the side removed says nothing about a rename, for or against.
            const OperationRow* kept = findRow(sideTable, row.identite);
            if (!kept)
                continue;
            const QVariant& now = kept->values[sideColumn];
            const QString carried =
                now.metaType().id() == QMetaType::QString ? now.toString() : QString();
            const auto it = found.constFind(old);
            // An emptied category, or a kept row still carrying the old name although it left the
            // list, also rules the rename out.
            if (carried.isEmpty() || carried == old || (it != found.constEnd() && *it != carried)) {
                refused.insert(old);
                found.remove(old);
            } else {
                found.insert(old, carried);
            }
        }
    }
    // Places are compared only between lists of equal length, as an insertion or removal would
    // shift them. With base [A, B, C] and side [A, X, C], and no kept row naming B, B→X is found.
    // A new name that the base already had is a move, not a rename, and one that is already the
    // target of another rename is not given twice.
    if (base.categories.size() == side.categories.size()) {
        QSet<QString> targets;
        for (const QString& name : std::as_const(found))
            targets.insert(name);
        for (qsizetype i = 0; i < base.categories.size(); ++i) {
            const QString& old = base.categories[i];
            const QString& now = side.categories[i];
            if (left.contains(old) && !found.contains(old) && !refused.contains(old) &&
                !base.categories.contains(now) && !targets.contains(now)) {
                found.insert(old, now);
                targets.insert(now);
            }
        }
    }
    return found;
}

// The name a category ends with: a rename of `first` applied, then the renames of each side
// in turn, so that A→B on one side and B→C on the other lead to C. With `eitherFirst`, a
// name that `first` does not rename may start with `second`. A swap (A→B, B→A on one side)
// is applied once, never undone.
QString finalName(const QString& name, const Renames& first, const Renames& second,
                  bool eitherFirst) {
    // The two maps take turns, so one side's renames are never applied twice in a row. With first
    // {A→B} and second {B→C}, A goes to B, then C, then stops as first has no C.
    const Renames* maps[2] = {&first, &second};
    int turn = eitherFirst && !first.contains(name) ? 1 : 0;
    QString current = name;
    QSet<QString> seen{name};
    for (;;) {
        const auto it = maps[turn]->constFind(current);
        if (it == maps[turn]->constEnd())
            break;
        current = *it;
        // Ends a loop between the two sides: with first {A→B} and second {B→A}, A goes to B and
        // back to A, which is what is returned.
        if (seen.contains(current))
            break;
        seen.insert(current);
        turn = 1 - turn;
    }
    return current;
}

// A row brought to the local table's columns, with the renames and renumbering replayed.
class Replay {
public:
    // Prepares the column map and the positions once per table, so that each row costs only
    // lookups. The renames and the renumbering are kept as pointers and must outlive the object;
    // null stands for none.
    Replay(const QStringList& target, const QStringList& source, const Renames* first,
           const Renames* second, const QHash<int, int>* renumbering, bool eitherFirst = false)
        : m_first(first ? first : &m_none), m_second(second ? second : &m_none),
          m_renumbering(renumbering && !renumbering->isEmpty() ? renumbering : nullptr),
          m_eitherFirst(eitherFirst) {
        // Without eitherFirst a chain can only begin in the first map, so when that one is empty
        // the second has no effect and the category need not be looked at.
        m_renames = !m_first->isEmpty() || (eitherFirst && !m_second->isEmpty());
        m_identity = target == source;
        if (!m_identity) {
            m_map.reserve(target.size());
            // One source index per target column: for target [Date, Montant, Note] and source
            // [Montant, Date] the map is [1, 0, -1], and Note comes out null.
            for (const QString& name : target)
                m_map << columnIndex(source, name);
        }
        m_category = columnIndex(target, QStringLiteral("Categorie"));
        m_type = columnIndex(target, QStringLiteral("Type"));
    }
    // m_first and m_second may point at this object's own m_none, which a copy would keep pointing
    // at in the original.
    Replay(const Replay&) = delete;
    Replay& operator=(const Replay&) = delete;

    // Gives the row as it would stand after the merge, with its rowid and identity unchanged, or
    // nothing for an absent row. Callers set renumber only for rows that the base lacks, so a
    // series known to the base keeps its number.
    std::optional<OperationRow> operator()(const OperationRow* row, bool renumber) const {
        if (!row)
            return std::nullopt;
        OperationRow out = *row;
        if (!m_identity) {
            QVariantList values;
            values.reserve(m_map.size());
            for (int index : m_map)
                values << (index >= 0 ? row->values[index] : QVariant());
            out.values = std::move(values);
        }
        if (m_renames && m_category >= 0) {
            const QVariant& value = out.values.at(m_category);
            if (value.metaType().id() == QMetaType::QString) {
                const QString name = value.toString();
                const QString renamed = finalName(name, *m_first, *m_second, m_eitherFirst);
                // Written only when the name differs, since writing detaches the value list that
                // the copy still shares with the stored row.
                if (renamed != name)
                    out.values[m_category] = renamed;
            }
        }
        if (renumber && m_renumbering && m_type >= 0) {
            // A Type that is no series mark gives -1, which the renumbering cannot hold as its
            // keys are 0 or more.
            const auto it = m_renumbering->constFind(seriesNumber(out.values.at(m_type)));
            if (it != m_renumbering->constEnd())
                out.values[m_type] = seriesMark(*it);
        }
        return out;
    }

private:
    Renames m_none;
    const Renames* m_first;
    const Renames* m_second;
    const QHash<int, int>* m_renumbering;
    bool m_eitherFirst = false;
    bool m_renames = false;
    bool m_identity = true;
    QList<int> m_map;
    int m_category = -1;
    int m_type = -1;
};

// Compares values only: the same operation may have another rowid in each file.
bool same(const std::optional<OperationRow>& a, const std::optional<OperationRow>& b) {
    if (!a || !b)
        return !a && !b;
    return sameStoredValues(a->values, b->values);
}

// Holds the three states by reference and builds one plan in m_plan, which the steps fill as they
// go. The states must outlive it, and plan() is meant for one call per object, as nothing is
// reset.
class Planner {
public:
    Planner(const DataSetState& base, const DataSetState& local, const DataSetState& remote)
        : m_base(base), m_local(local), m_remote(remote) {}

    MergePlan plan() {
        // Whether each side differs from the base: from the lists and the tables here, from
        // the rows as they are compared below.
        m_plan.localChanged = m_base.categories != m_local.categories ||
                              !sameTableSet(m_base, m_local) || !sameTableSet(m_local, m_base);
        m_plan.remoteChanged = m_base.categories != m_remote.categories ||
                               !sameTableSet(m_base, m_remote) || !sameTableSet(m_remote, m_base);
        findRenames();
        findSeries();
        // A table found only in the base was removed on both sides and needs no action; the set
        // comparisons above have already marked both sides as changed.
        QSet<QString> chemins;
        for (const auto& [chemin, table] : m_local.tables)
            chemins.insert(chemin);
        for (const auto& [chemin, table] : m_remote.tables)
            chemins.insert(chemin);
        QStringList sorted(chemins.begin(), chemins.end());
        std::sort(sorted.begin(), sorted.end());
        for (const QString& chemin : sorted) {
            TablePlan table = planTable(chemin);
            if (!table.empty())
                m_plan.tables.emplace(chemin, std::move(table));
        }
        return m_plan;
    }

private:
    // Keeps for each side the renames that the other does not contradict. If Food became Meals
    // here and Fun there, both are dropped: a base row of Food then compares as Food, Meals and
    // Fun, which is a conflict on the row. The same rename made on both sides stays in both maps,
    // so joining them in m_allRenames loses nothing.
    void findRenames() {
        const Renames localRenames = renamesOf(m_base, m_local);
        const Renames remoteRenames = renamesOf(m_base, m_remote);
        for (auto it = localRenames.constBegin(); it != localRenames.constEnd(); ++it) {
            const auto other = remoteRenames.constFind(it.key());
            if (other == remoteRenames.constEnd() || *other == *it)
                m_localRenames.insert(it.key(), *it);
        }
        for (auto it = remoteRenames.constBegin(); it != remoteRenames.constEnd(); ++it) {
            const auto other = localRenames.constFind(it.key());
            if (other == localRenames.constEnd() || *other == *it)
                m_remoteRenames.insert(it.key(), *it);
        }
        m_allRenames = m_localRenames;
        m_allRenames.insert(m_remoteRenames);
        // The list takes each name to the end of its chain, as the rows do.
        for (auto it = m_allRenames.constBegin(); it != m_allRenames.constEnd(); ++it)
            m_plan.categoryRenames.insert(
                it.key(), finalName(it.key(), m_localRenames, m_remoteRenames, true));
    }

    // A number taken by new series on both sides gets, on the remote side, a number above
    // every one in use.
    void findSeries() {
        QHash<QString, int> highest;
        QHash<QString, QSet<int>> inBase, addedLocal, addedRemote;
        // Gathers the numbers of one state by section and raises the highest one seen. With
        // onlyAdded the set takes just the rows whose identity the base table lacks, while the
        // highest number still counts every row.
        const auto scan = [&](const DataSetState& state, QHash<QString, QSet<int>>* sets,
                              bool onlyAdded) {
            for (const auto& [chemin, table] : state.tables) {
                const int column = columnIndex(table.columns, QStringLiteral("Type"));
                if (column < 0)
                    continue;
                const QString section = counterSection(chemin);
                const TableState* baseTable = findTable(m_base, chemin);
                for (const OperationRow& row : table.rows) {
                    const int number = seriesNumber(row.values[column]);
                    if (number < 0)
                        continue;
                    int& top = highest[section];
                    top = std::max(top, number);
                    if (sets && (!onlyAdded || !findRow(baseTable, row.identite)))
                        (*sets)[section].insert(number);
                }
            }
        };
        scan(m_base, &inBase, false);
        scan(m_local, &addedLocal, true);
        scan(m_remote, &addedRemote, true);
        // Runs after all three scans, so that a new number is above those of every side. If both
        // sides added series 12 and 13 and 13 is the highest, the remote ones become 14 and 15,
        // and the counter ends at 16. A number that the base also uses is left alone, as both
        // sides may be adding rows to that one series.
        for (auto it = addedRemote.constBegin(); it != addedRemote.constEnd(); ++it) {
            QList<int> taken;
            for (int number : *it)
                if (addedLocal.value(it.key()).contains(number) &&
                    !inBase.value(it.key()).contains(number))
                    taken << number;
            std::sort(taken.begin(), taken.end());
            int& top = highest[it.key()];
            for (int number : taken)
                m_renumbering[it.key()].insert(number, ++top);
        }
        for (auto it = highest.constBegin(); it != highest.constEnd(); ++it)
            m_plan.seriesCounters.insert(it.key(), *it + 1);
    }

    // Chooses how a table merges by which of the three states hold it. The path comes from the
    // local or the remote set, so at least one of these two is not null, which the choice of
    // columns relies on. An empty plan means that the local table stays as it is.
    TablePlan planTable(const QString& chemin) {
        const TableState* base = findTable(m_base, chemin);
        const TableState* local = findTable(m_local, chemin);
        const TableState* remote = findTable(m_remote, chemin);
        TablePlan plan;
        plan.chemin = chemin;
        plan.columns = local ? local->columns : remote->columns;
        if (local && !remote) {
            if (base)
                return removedRemotely(std::move(plan), *base, *local);
            if (local->hasIdentities) {
                // Added here: only the remote side's renames may touch it.
                TableState none;
                // An empty remote table with the same columns, and no base: each local row then
                // sees remote and base agree on absence, so it is kept, no conflict can arise, and
                // only a replayed rename yields a change.
                none.columns = local->columns;
                mergeRows(plan, nullptr, *local, none);
            }
            return plan;
        }
        if (!local) {
            if (!base)
                return takeRemote(std::move(plan), *remote, nullptr);
            // Removed here and unchanged there, so it stays away. Any other remote change sets a
            // removal against an edit, which is a conflict on the whole table.
            if (untouchedButRenames(*base, *remote, m_remoteRenames))
                return plan;
            m_plan.remoteChanged = true;
            plan.conflicts << wholeConflict(chemin, nullptr, remote);
            return plan;
        }
        if (!base && sameTable(*local, *remote))
            return plan;
        // Without identities on every state present, rows cannot be paired, so the table is
        // decided as one piece. With no base, both sides count as changed.
        if (!local->hasIdentities || !remote->hasIdentities || (base && !base->hasIdentities)) {
            const bool localChanged = !base || !sameTable(*base, *local);
            const bool remoteChanged = !base || !sameTable(*base, *remote);
            m_plan.localChanged = m_plan.localChanged || localChanged;
            m_plan.remoteChanged = m_plan.remoteChanged || remoteChanged;
            // The remote table is taken only if it alone changed. An unchanged remote or two equal
            // tables keep the local one, and two different changes conflict.
            if (!remoteChanged || sameTable(*local, *remote))
                return plan;
            if (!localChanged)
                return takeRemote(std::move(plan), *remote, local);
            plan.conflicts << wholeConflict(chemin, local, remote);
            return plan;
        }
        mergeRows(plan, base, *local, *remote);
        return plan;
    }

    // Whether a side left a table as the base has it, but for that side's own renames: a
    // table removed on the other side then goes (or stays away) without a conflict.
    static bool untouchedButRenames(const TableState& base, const TableState& side,
                                    const Renames& renames) {
        // With no rename to discount, or with columns or row counts that differ, the plain
        // comparison decides.
        if (renames.isEmpty() || base.columns != side.columns ||
            base.rows.size() != side.rows.size())
            return sameTable(base, side);
        // Base rows are put through the side's own renames and then compared: after Food→Meals, a
        // base row of Food matches a side row of Meals if nothing else differs.
        const Replay replay(side.columns, base.columns, &renames, nullptr, nullptr);
        for (const OperationRow& row : base.rows) {
            const OperationRow* kept = findRow(&side, row.identite);
            if (!kept || !sameStoredValues(replay(&row, false)->values, kept->values))
                return false;
        }
        return true;
    }

    // The other side removed the table: it goes here too if only renames touched it, otherwise the
    // local edits stand against the removal as a conflict.
    TablePlan removedRemotely(TablePlan plan, const TableState& base, const TableState& local) {
        if (untouchedButRenames(base, local, m_localRenames)) {
            plan.whole = TablePlan::Whole::Remove;
            plan.wholeRemoved = int(local.rows.size());
        } else {
            m_plan.localChanged = true;
            plan.conflicts << wholeConflict(plan.chemin, &local, nullptr);
        }
        return plan;
    }

    // Carries the row counts and the remote columns because settleConflict() has only the plan to
    // work from, not the states.
    Conflict wholeConflict(const QString& chemin, const TableState* local,
                           const TableState* remote) const {
        Conflict conflict;
        conflict.chemin = chemin;
        conflict.localHasTable = local != nullptr;
        conflict.remoteHasTable = remote != nullptr;
        conflict.localRows = local ? int(local->rows.size()) : 0;
        conflict.remoteRows = remote ? int(remote->rows.size()) : 0;
        if (remote)
            conflict.remoteColumns = remote->columns;
        return conflict;
    }

    // The remote file is copied whole; its rows that the replays rewrite are then changed.
    TablePlan takeRemote(TablePlan plan, const TableState& remote, const TableState* replaced) {
        plan.whole = TablePlan::Whole::TakeRemote;
        plan.columns = remote.columns;
        plan.wholeAdded = int(remote.rows.size());
        plan.wholeRemoved = replaced ? int(replaced->rows.size()) : 0;
        // The columns are the remote table's own, so only categories and series marks can change.
        // Indexing m_renumbering makes an empty entry when the section has none, which Replay
        // takes as no renumbering.
        const Replay replay(remote.columns, remote.columns, &m_localRenames, &m_remoteRenames,
                            &m_renumbering[counterSection(plan.chemin)]);
        const TableState* base = findTable(m_base, plan.chemin);
        for (const OperationRow& row : remote.rows) {
            // Only rows that the base lacks are renumbered. A row that comes out different goes
            // into change under its remote rowid, which holds because the file itself is copied.
            std::optional<OperationRow> out = replay(&row, !findRow(base, row.identite));
            if (!sameStoredValues(out->values, row.values))
                plan.change << *out;
        }
        sortByRowid(plan.change);
        return plan;
    }

    // Merges one table row by row into plan, in the local columns. Each identity is decided once;
    // base may be null, and then every row counts as added.
    void mergeRows(TablePlan& plan, const TableState* base, const TableState& local,
                   const TableState& remote) {
        const QString section = counterSection(plan.chemin);
        const QHash<int, int>* renumbering = &m_renumbering[section];
        // Each replay starts with the renames its rows have not had: either side's for the base,
        // the other side's for local and remote rows. With A→B here and B→C there, a row that was
        // A is stored as A, B and A in base, local and remote; all three come out as C, so there
        // is no conflict and the local row is changed to C.
        const Replay baseReplay(local.columns, base ? base->columns : local.columns,
                                &m_localRenames, &m_remoteRenames, nullptr, true);
        const Replay localReplay(local.columns, local.columns, &m_remoteRenames, &m_localRenames,
                                 nullptr);
        const Replay remoteReplay(local.columns, remote.columns, &m_localRenames, &m_remoteRenames,
                                  renumbering);

        // Most rows are the same on the three sides: those are passed over without copies,
        // unless a rename would touch them.
        const bool plainColumns =
            base && base->columns == local.columns && remote.columns == local.columns;
        const int category = columnIndex(local.columns, QStringLiteral("Categorie"));
        // Looking at the base row is enough, as it is called only once the three rows are known to
        // be equal.
        const auto renamed = [&](const OperationRow& row) {
            if (m_allRenames.isEmpty() || category < 0)
                return false;
            const QVariant& value = row.values.at(category);
            return value.metaType().id() == QMetaType::QString &&
                   m_allRenames.contains(*static_cast<const QString*>(value.constData()));
        };

        // A change of columns marks its side as changed even where no row differs.
        if (base && base->columns != local.columns)
            m_plan.localChanged = true;
        if (base && base->columns != remote.columns)
            m_plan.remoteChanged = true;
        qsizetype seenBase = 0;
        QList<OperationRow> added;
        // Decides one identity; storedLocal is null for a row found only on the remote side. The
        // changed flags compare the stored rows, so a rename counts as a change, whereas the
        // decision compares the replayed ones, so that a rename alone is no conflict.
        const auto decide = [&](const QString& identite, const OperationRow* storedLocal) {
            const OperationRow* storedBase = findRow(base, identite);
            const OperationRow* storedRemote = findRow(&remote, identite);
            if (plainColumns && storedLocal && storedBase && storedRemote &&
                sameStoredValues(storedLocal->values, storedBase->values) &&
                sameStoredValues(storedRemote->values, storedBase->values) &&
                !renamed(*storedBase)) {
                ++seenBase;
                return;
            }
            if (storedBase)
                ++seenBase;
            if (!sameRow(storedLocal, storedBase))
                m_plan.localChanged = true;
            if (!sameRow(storedRemote, storedBase))
                m_plan.remoteChanged = true;
            const std::optional<OperationRow> b = baseReplay(storedBase, false);
            const std::optional<OperationRow> l = localReplay(storedLocal, false);
            const std::optional<OperationRow> r = remoteReplay(storedRemote, !storedBase);
            const std::optional<OperationRow>* result = nullptr;
            // A side that still equals the base yields to the other. From a base of 10, local 12
            // and remote 10 give 12, local 10 and remote 15 give 15, and 12 against 15 is a
            // conflict. Absence counts as a value: a row removed on one side and unchanged on the
            // other is removed.
            if (same(l, r) || same(r, b))
                result = &l;
            else if (same(l, b))
                result = &r;
            if (!result) {
                Conflict conflict;
                conflict.chemin = plan.chemin;
                conflict.identite = identite;
                conflict.base = b;
                conflict.local = l;
                conflict.remote = r;
                // Tells settleConflict() that choosing the local row still means writing it, since
                // the replay rewrote it.
                conflict.localReplayed = l && !sameStoredValues(l->values, storedLocal->values);
                plan.conflicts << conflict;
                return;
            }
            const std::optional<OperationRow>& chosen = *result;
            if (!chosen) {
                if (storedLocal)
                    plan.remove << *storedLocal;
            } else if (!storedLocal) {
                added << *chosen;
            } else if (!sameStoredValues(chosen->values, storedLocal->values)) {
                OperationRow row = *chosen;
                // The remote values go into the existing local row, so the change must carry the
                // local rowid.
                row.rowid = storedLocal->rowid;
                plan.change << row;
            }
        };
        // Local rows come first, then the remote rows they do not cover, so no identity is decided
        // twice.
        for (const OperationRow& row : local.rows)
            decide(row.identite, &row);
        for (const OperationRow& row : remote.rows)
            if (!local.rows.contains(row.identite))
                decide(row.identite, nullptr);
        if (base && seenBase < base->rows.size()) {
            // Rows that both sides removed.
            m_plan.localChanged = true;
            m_plan.remoteChanged = true;
        }

        // A remote row keeps its rowid unless a local row, or another row brought in, has it.
        sortByRowid(added);
        if (!added.isEmpty()) {
            std::vector<qint64> taken;
            taken.reserve(std::size_t(local.rows.size()));
            for (const OperationRow& row : local.rows)
                taken.push_back(row.rowid);
            std::sort(taken.begin(), taken.end());
            // 0 marks a row that cannot keep its rowid. With 5 taken locally, added rowids 5, 8, 8
            // become 0, 8, 0.
            qint64 previous = 0;
            for (OperationRow& row : added) {
                // added is in rowid order: a rowid given twice comes out twice in a row.
                if (row.rowid == previous ||
                    std::binary_search(taken.begin(), taken.end(), row.rowid))
                    row.rowid = 0;
                else
                    previous = row.rowid;
            }
        }
        plan.add = std::move(added);
        // The rows come from hashes in no fixed order; sorting makes equal inputs give the same
        // plan.
        sortByRowid(plan.change);
        sortByRowid(plan.remove);
        std::sort(plan.conflicts.begin(), plan.conflicts.end(),
                  [](const Conflict& a, const Conflict& b) { return a.identite < b.identite; });
    }

    static void sortByRowid(QList<OperationRow>& rows) {
        std::sort(rows.begin(), rows.end(), [](const OperationRow& a, const OperationRow& b) {
            // The identity breaks ties, so that rows sharing a rowid still have a fixed order.
            return a.rowid != b.rowid ? a.rowid < b.rowid : a.identite < b.identite;
        });
    }

    const DataSetState& m_base;
    const DataSetState& m_local;
    const DataSetState& m_remote;
    Renames m_localRenames;
    Renames m_remoteRenames;
    Renames m_allRenames;
    QHash<QString, QHash<int, int>> m_renumbering;
    MergePlan m_plan;
};

} // namespace

// Under TakeRemote the rows in change are rewrites of rows already counted as added, so changed is
// left out: taking 40 rows in place of 38 counts 40 added and 38 removed, even if 5 of them are
// rewritten.
AccountCounts TablePlan::counts() const {
    AccountCounts counts;
    counts.added = wholeAdded;
    counts.removed = wholeRemoved;
    if (whole == Whole::Remove)
        return counts;
    if (whole == Whole::Keep)
        counts.changed = int(change.size());
    counts.added += int(add.size());
    counts.removed += int(remove.size());
    return counts;
}

// Unsettled conflicts keep a table in the plan even when it has nothing to apply yet.
bool TablePlan::empty() const {
    return whole == Whole::Keep && add.isEmpty() && change.isEmpty() && remove.isEmpty() &&
           conflicts.isEmpty();
}

int MergePlan::conflictCount() const {
    int count = 0;
    for (const auto& [chemin, table] : tables)
        count += int(table.conflicts.size());
    return count;
}

QList<Conflict> MergePlan::allConflicts() const {
    QList<Conflict> all;
    for (const auto& [chemin, table] : tables)
        all << table.conflicts;
    return all;
}

std::map<QString, AccountCounts> MergePlan::counts() const {
    std::map<QString, AccountCounts> all;
    for (const auto& [chemin, table] : tables) {
        // A table that holds only unsettled conflicts counts nothing and gets no entry.
        const AccountCounts counts = table.counts();
        if (counts != AccountCounts{})
            all.emplace(chemin, counts);
    }
    return all;
}

// The sides are not interchangeable: the plan changes the local tables, and when both sides added
// the same series number the remote one gives way.
MergePlan planMerge(const DataSetState& base, const DataSetState& local,
                    const DataSetState& remote) {
    return Planner(base, local, remote).plan();
}

namespace {

// Turns a conflict, already taken out of the table's list by the caller, into changes of the plan.
// Rows are appended at the end, so the lists are no longer in rowid order afterwards.
void settleConflict(TablePlan& table, const Conflict& conflict, Choice choice) {
    if (conflict.wholeTable()) {
        if (choice == Choice::Local)
            return;
        // The remote choice follows what the remote side has: its table replaces the local one, or
        // its removal is carried out here.
        if (conflict.remoteHasTable) {
            table.whole = TablePlan::Whole::TakeRemote;
            table.columns = conflict.remoteColumns;
            table.wholeAdded = conflict.remoteRows;
            table.wholeRemoved = conflict.localRows;
        } else {
            table.whole = TablePlan::Whole::Remove;
            table.wholeRemoved = conflict.localRows;
        }
        return;
    }
    if (choice == Choice::Local) {
        // Keeping the local row needs no write unless a rename was replayed on it; a row removed
        // here simply stays removed.
        if (conflict.local && conflict.localReplayed)
            table.change << *conflict.local;
        return;
    }
    // The remote side removed the row, so choosing it removes the local one.
    if (!conflict.remote) {
        if (conflict.local)
            table.remove << *conflict.local;
    } else if (conflict.local) {
        OperationRow row = *conflict.remote;
        row.rowid = conflict.local->rowid;
        table.change << row;
    } else {
        OperationRow row = *conflict.remote;
        // The row is absent here and its remote rowid has not been checked against the local ones,
        // so it is given up, as mergeRows() does for a taken one.
        row.rowid = 0;
        table.add << row;
    }
}

} // namespace

// Settles the first conflict with this key and records the choice. Returns false, with the plan
// unchanged, when no conflict has it, as when it was settled before.
bool settle(MergePlan& plan, const QString& key, Choice choice) {
    for (auto& [chemin, table] : plan.tables) {
        for (qsizetype i = 0; i < table.conflicts.size(); ++i) {
            if (table.conflicts[i].key() != key)
                continue;
            // Copied out, as takeAt() removes the entry that settleConflict() still has to read.
            const Conflict conflict = table.conflicts.takeAt(i);
            settleConflict(table, conflict, choice);
            plan.settled.insert(key, choice);
            return true;
        }
    }
    return false;
}

void settleAll(MergePlan& plan, Choice choice) {
    for (auto& [chemin, table] : plan.tables) {
        // The list is emptied before its conflicts are settled. Those settled earlier are no
        // longer in it, so they keep their own choice.
        const QList<Conflict> conflicts = std::exchange(table.conflicts, {});
        for (const Conflict& conflict : conflicts) {
            settleConflict(table, conflict, choice);
            plan.settled.insert(conflict.key(), choice);
        }
    }
}

} // namespace engine
