#pragma once

#include "Manifest.h"

#include <QString>
#include <functional>
#include <optional>

// A copy of the data folder's data set (the table files through SQLite's online backup,
// the settings files as bytes, a manifest with checksums), as the backups make it in
// Data/Sauvegardes and the exchange between computers publishes it in a shared folder.
namespace engine::Backups::detail {

// The prefixes of the hidden folders that a copy is built in and that a removal renames
// a folder to: never listed as copies, removed by removeLeftovers().
inline const QString PrefixeEnCours = QStringLiteral(".en-cours-");
inline const QString PrefixeSuppression = QStringLiteral(".suppression-");

// What writeDataSetCopy() asks of its caller.
struct CopyRequest {
    QString parent;    // the folder that gets the copy (made when missing)
    QString name;      // the copy's folder name in it; the caller makes it unique
    Manifest manifest; // date, reason, version, exchange: the files are filled in
    // The message when the copy fails its check, with %1 for the reason.
    QString checkFailed = QStringLiteral("La copie n'a pas passé sa vérification (%1).");
    // The message when the folder cannot be written, with %1 for the parent.
    QString cannotWrite = QStringLiteral("Impossible d'écrire dans le dossier « %1 ».");
    // Added to the message of a failure once the copy was begun.
    QString failed;
    // Asked once the copy is checked, before it is renamed into place: false throws the
    // copy away (nothing is made). Unset: always kept.
    std::function<bool(const Manifest& written)> keep;
    // Earlier backups whose unchanged table files the copy shares (shareWithEarlier()),
    // once checked and kept. Only for a backup: nothing may be written into its files.
    QList<Backup> shareWith;
};

// Copies the data set of the data folder into parent/.en-cours-<name>: the manifest first
// as a bare marker (so that what a copy cut short leaves is known as Keskaro's), the files,
// all made durable, then the whole manifest, the check (layout, quick check and row counts
// of the tables, settings files byte-equal to what was read), then the rename to
// parent/<name>. Leftovers of earlier cut-short copies in parent are removed first.
// Gives the manifest written, or nothing when `keep` declined it. Raises EngineError
// (French); the hidden folder is then removed, or left for the next copy to remove.
std::optional<Manifest> writeDataSetCopy(const CopyRequest& request);

// That a copy's folder holds the manifest's files with their sizes and nothing else
// (empty), or why not, in French.
QString checkLayout(const QString& folder, const QList<BackupFile>& fichiers);
// The contents: each file's checksum (when asked), then the quick check and row count of
// each table. Empty, or why not.
QString checkChecksum(const QString& folder, const BackupFile& f);
QString checkContents(const QString& folder, const QList<BackupFile>& fichiers, bool checksums);

// Removes a copy's folder: renamed to a hidden name first, its manifest last, so that a
// removal cut short is never listed and is finished by removeLeftovers().
void removeOwnFolder(const QString& folder);
// Removes the hidden folders of parent that a copy or a removal cut short left behind.
void removeLeftovers(const QString& parent);

} // namespace engine::Backups::detail
