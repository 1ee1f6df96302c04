#pragma once

#include "SettingsMerge.h"
#include "Snapshot.h"
#include "SyncConfig.h"
#include "ThreeWayMerge.h"

#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace engine {

// Taking in what the other computers published, and publishing this computer's data.
//
// Every snapshot says, per computer, the latest of that computer's states it includes (its
// manifest's "etats", a version vector); etat.json says the same of the data. A snapshot
// that the data already includes brings nothing. Otherwise the base of the merge is, of the
// snapshots this computer keeps (its own published copies, each computer's snapshot taken
// in last), the latest one that both the data and the snapshot include. From it: only the
// other side changed, and the snapshot includes every state the data holds → its snapshot
// replaces the data; only this side → nothing to take; otherwise the three-way merge,
// whose conflicts the user settles. A snapshot of an older version, without "etats", has
// as base this computer's snapshot that it names in "incorpore", or the one taken in last
// from it. Several computers' snapshots are taken one after another, each prepared again
// on the data that the ones before it left. Whatever replaces the data goes through a
// backup of the data as it was, then the journaled switch of a restore: all or nothing,
// finished at the next start if it was cut short.
namespace Exchange {

struct Incoming {
    enum class Kind {
        UpToDate,      // the newest snapshot of that computer was already taken in
        NotArrived,    // nothing complete from it yet (or refused: see message)
        TakeWhole,     // only the other side changed
        NothingToTake, // only this side changed, or neither
        Merge,         // both changed: the plan
        FirstExchange, // no state shared yet: the user says which data to keep
    };
    Kind kind = Kind::UpToDate;
    QString ordinateur;
    std::optional<Snapshot> snapshot;
    QString message; // why nothing could be taken (a newer version), in French
    // For a merge: the plan (its conflicts to settle) and the folders it was made from.
    std::shared_ptr<MergePlan> plan;
    QString baseFolder;
    bool remoteNewer = false;
    // For a first exchange: whether this computer's accounts hold any operation.
    bool localEmpty = false;
    // The choices the user made on the conflicts, one line each, for the summary.
    QStringList choices;
    // The state of the exchange it was prepared on: takeIn() prepares it again when a take-in
    // changed the data since.
    QString preparedOn;
};

// Reads what every other computer published and says, for each, what taking it in would
// do. Writes nothing but the identities of the local tables (OperationIdentities::ensure).
// Raises EngineError when the exchange is not set up or a file cannot be read.
QList<Incoming> prepare(const SyncConfig& config);
Incoming prepareFrom(const SyncConfig& config, const QString& ordinateur);

// What taking in did, for the summary.
struct TakeResult {
    bool dataChanged = false; // the data folder was replaced (the windows read it again)
    QString resume;           // in French, as the window and keskaro-sync show it
};

// For a first exchange: which data is kept.
enum class FirstChoice { KeepLocal, TakeRemote };

// Takes in one computer's snapshot as prepared (a merge's conflicts all settled first); if
// another take-in changed the data since, prepared again first, the choices made carried
// over (when new choices are then needed, nothing is taken and the summary says so).
// Records it in etat.json, keeps a copy of it as a base, and publishes the result when
// the data changed. `continuerSansSauvegarde` is asked, with its message, whether to go on
// when the backup before the switch fails. Raises EngineError; the data is then as it was.
TakeResult takeIn(const SyncConfig& config, const Incoming& incoming,
                  const std::function<bool(const QString&)>& continuerSansSauvegarde,
                  FirstChoice first = FirstChoice::KeepLocal);

// Puts the data set laid in a backup work folder (Backups::newWorkFolder) in place of the
// data, as a restore does: made a backup of that reason, the data backed up first (both
// backups kept by the exchanges' retention rule), then switched all or nothing. Raises EngineError;
// the data is then as it was.
void switchIn(const QString& work, const QString& raison,
              const std::function<bool(const QString&)>& continuerSansSauvegarde);

// Publishes this computer's data, saying which snapshots of the others it holds.
Snapshot publish(const SyncConfig& config);

// "Courant : 3 ajoutées, 1 modifiée, 2 supprimées" for each account of a plan, one per line.
QString planSummary(const MergePlan& plan);
// The table's name as the user knows it: "Courant", or "Virements entre catégories".
QString tableLabel(const QString& chemin);

} // namespace Exchange

} // namespace engine
