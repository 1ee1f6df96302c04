#pragma once

#include "Backups.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

namespace engine::Backups::detail {

inline const QString FormatSauvegarde = QStringLiteral("Keskaro sauvegarde");

// Whether a manifest's path names a file that a backup may hold.
bool acceptedPath(const QString& chemin);

// The manifest of a backup folder: when and why it was made, and each file it holds with
// its size and checksum.
struct Manifest {
    QDateTime date;
    QString raison;
    QString version;
    QList<BackupFile> fichiers;

    QByteArray toJson() const;
    // Nothing when the bytes are not a manifest that this version reads: another format,
    // a path outside the data folder's files, a path twice, a size or count that is no
    // count, a checksum of the wrong length.
    static std::optional<Manifest> fromJson(const QByteArray& bytes);
};

} // namespace engine::Backups::detail
