#pragma once

#include "Snapshot.h"
#include "SyncConfig.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <optional>

namespace engine {

// The shared folder's layout and the snapshots in it:
//   <shared>/Keskaro/<ORDINATEUR>/<yyyy-MM-dd_HHmmss-zzz>/  snapshots, the last 2 kept
//   <shared>/Keskaro/presence/<ORDINATEUR>.json             who has Keskaro open (Presence)
// Nothing else is written there: every file is meant to travel. A snapshot is laid under
// its final names with its manifest last, and removed manifest first; a sync service
// delivers files late and out of order (a manifest before its tables), so a snapshot that
// does not pass checkSnapshot() has not arrived yet, which is no error.
namespace SharedFolder {

inline constexpr int SnapshotsKept = 2; // in the shared folder, per computer
inline constexpr int PublishedKept = 3; // copies in Data/Synchronisation/publies (the bases)
inline const QString Reason = QStringLiteral("échange"); // the manifest's "raison"

QString root(const QString& shared);                                    // <shared>/Keskaro
QString computerFolder(const QString& shared, const QString& computer); // <shared>/Keskaro/<name>
QString presenceFolder(const QString& shared);                          // <shared>/Keskaro/presence

// Gives every table file of the data folder the identities of its operations
// (OperationIdentities::ensure), as an exchange needs them before reading or copying it.
void giveIdentities();

// Publishes the data folder as a snapshot of config.ordinateur: ensures the identities of
// every table file (OperationIdentities::ensure), copies the data set into
// Data/Synchronisation/publies/<id>/ (checked; the last PublishedKept kept, the bases of
// the merges, and beyond them the copies named in `spared`), then lays that copy into the
// shared folder, manifest last; removes this computer's snapshots there but the
// SnapshotsKept newest, and what a publish or a removal cut short left. `incorpore` and
// `etats` go into the manifest. Raises EngineError (French) when the config is not set or
// the copy fails; what was laid is then removed, or left without a manifest (never taken)
// for the next publish to remove.
Snapshot publish(const SyncConfig& config, const QMap<QString, QString>& incorpore,
                 const QMap<QString, qint64>& etats = {}, const QStringList& spared = {});

// The snapshot folders of a computer, newest first (by the manifest's date, else the
// name's), complete or not; hidden folders are never listed.
QList<Snapshot> snapshotsOf(const QString& shared, const QString& computer);

// The computers that published in the shared folder, but config.ordinateur (compared
// without regard to case), sorted; "presence" and hidden folders are not computers.
QStringList otherComputers(const SyncConfig& config);

// Empty when the snapshot is complete: its manifest read, the folder holding exactly its
// files with their sizes, every checksum right and SQLite's quick check of every table
// passed. Otherwise why, in French: "not arrived yet" for a missing or short file, or the
// refusal of a newer version ("… a été publié par une version plus récente de Keskaro …",
// see Snapshot::newerVersion).
QString checkSnapshot(const Snapshot& snapshot);

// The newest complete snapshot of a computer; the incomplete ones before it are passed
// over (not arrived yet). Nothing when none is complete, or when a newer one is of a newer
// version: `refus` then gets checkSnapshot()'s message, which the caller shows.
std::optional<Snapshot> newestComplete(const QString& shared, const QString& computer,
                                       QString* refus = nullptr);

// Copies another computer's snapshot, as checked, into a folder of this computer (made;
// given empty or missing): the files its manifest lists, each checked against its checksum
// as it is copied, then the manifest. Raises SnapshotChanged when the snapshot is no longer
// the one described (removed or replaced by the sync service meanwhile), EngineError for
// a failure of the copy itself.
void copySnapshot(const Snapshot& snapshot, const QString& to);

// This computer's copies of what it published (Data/Synchronisation/publies/<id>/), the
// bases of the three-way merges, newest first; publishedCopy() gives one by id.
QList<Snapshot> publishedCopies();
std::optional<Snapshot> publishedCopy(const QString& id);
// A copy kept on this computer (a published one, or one taken in) as its manifest says.
Snapshot describeCopy(const QString& folder);

} // namespace SharedFolder

} // namespace engine
