#pragma once

#include "SettingsMerge.h"
#include "ThreeWayMerge.h"

#include <QList>
#include <QString>

namespace engine {

// Where the three data sets of a merge lie, each laid out as the data folder is.
struct MergeFolders {
    QString copy;   // a copy of the local data set: the one that is changed
    QString base;   // the state both sides started from
    QString remote; // the other computer's snapshot
    // The other computer's snapshot is newer than this computer's settings: on a setting
    // that both sides changed, its value is kept.
    bool remoteNewer = false;
    // Whether the settings files are merged too (not for a single table).
    bool settings = true;
    // The computers the remote snapshot and this data come from: the imports that come
    // along are told as the other computer's (ImportJournal::markComputer). Unknown (a
    // sync service's conflict copy): they come as they are.
    QString remoteComputer;
    QString localComputer;
};

// Carries a merge plan out on the copy of the local data set: each table in one
// transaction (rows removed, changed, added with the identity they have on the other
// side, and the import identities of the rows added), whole tables taken or removed, then
// the three settings files merged. The plan's conflicts must all be settled. Gives the
// settings that both sides changed and the value kept. Raises EngineError naming the
// file; the copy is then to be thrown away.
QList<SettingsClash> applyMerge(const MergePlan& plan, const MergeFolders& folders);

} // namespace engine
