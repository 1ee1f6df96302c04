#pragma once

#include "Backups.h"
#include "Paths.h"

#include <QByteArray>
#include <QList>
#include <QString>

class QFileDevice;

// What the backup and restore units share; not for use elsewhere.
namespace engine::Backups::detail {

inline const QString Manifeste = QStringLiteral("manifeste.json");
// The two fixed tables of a data folder, as a backup names them.
inline const QString& CheminInterne = DataLayout::InternalTable;
inline const QString& CheminModele = DataLayout::ModelTable;

QString native(const QString& path);
QString under(const QString& folder, const QString& relative);
bool isTableName(const QString& name);

// Durable file operations: each raises EngineError with a French message.
void syncFolder(const QString& folder); // best effort: what was renamed in it reaches the disk
void syncFile(const QString& path);
void makeFolder(const QString& folder);
void renameFile(const QString& from, const QString& to); // replaces the target in one step
// Writes a file in one replacement of it.
void writeFile(const QString& path, const QByteArray& bytes);
// Copies a file in one replacement of the target; gives the checksum of the bytes copied.
QString copyFile(const QString& from, const QString& to);
// The same for files written into a folder being built (a backup, the copies of a
// restore): no replacement and no flush of their own, since the folder is only used
// once syncTree() has made all of it durable at once.
void writeNewFile(const QString& path, const QByteArray& bytes);
QString copyToNewFile(const QString& from, const QString& to);
void syncTree(const QString& folder);

// The checksum of the manifests: BLAKE2b with a 256-bit digest, as strong as SHA-256 and
// twice as fast here; `b2sum -l 256` gives the same figure.
inline const QString NomEmpreinte = QStringLiteral("BLAKE2b-256");
// The checksum of a file's bytes in hexadecimal, read in blocks; `copie`, when given,
// gets the same bytes written.
QString hashFile(const QString& path, QFileDevice* copie = nullptr);
QString hashBytes(const QByteArray& bytes);
// SQLite's file change counter, which every commit moves on (header bytes 24 to 27).
quint32 changeCounter(const QString& path);

// A file of the data folder that a backup holds.
struct Source {
    QString chemin;  // relative to the data folder
    QString fichier; // absolute
    bool table = false;
};
// The files of the data folder that a backup holds. A restore may find the account
// folder gone (it is what is being restored); a backup needs it.
QList<Source> dataFiles(bool compteRequired = true);

// A backup folder as the list shows it (its manifest, and the listing's checks).
Backup describe(const QString& folder);

} // namespace engine::Backups::detail
