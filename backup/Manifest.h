#pragma once

#include "Backups.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>
#include <optional>

namespace engine::Backups::detail {

inline const QString FormatSauvegarde = QStringLiteral("Keskaro sauvegarde");
// The version of the manifest's layout that this program writes and reads.
inline constexpr int VersionFormat = 1;

// Whether a manifest's path names a file that a backup may hold.
bool acceptedPath(const QString& chemin);

// What a snapshot published for the exchange between computers says of itself, in the
// manifest's "echange" object: the computer that published it, the snapshot's identity, and
// for each other computer the identity of its snapshot that this data had taken in. Since
// "etats": for every computer (this one too), the number of the latest of its states that
// this data includes, each computer numbering its own states 1, 2, 3… (a version vector).
// A snapshot written before holds none; older readers pass over the key.
struct ManifestExchange {
    QString ordinateur;
    QString id; // 32 lowercase hex characters
    QMap<QString, QString> incorpore;
    QMap<QString, qint64> etats;
    bool operator==(const ManifestExchange&) const = default;
};

// The manifest of a backup folder: when and why it was made, and each file it holds with
// its size and checksum.
struct Manifest {
    QDateTime date;
    QString raison;
    QString version;
    QList<BackupFile> fichiers;
    // Written only when set; a backup has none. Older readers ignore it.
    std::optional<ManifestExchange> echange;
    // A backup made by the exchange between computers ("parEchange"): written only when set,
    // ignored by older readers.
    bool parEchange = false;

    QByteArray toJson() const;
    // Nothing when the bytes are not a manifest that this version reads: another format,
    // a path outside the data folder's files, a path twice, a size or count that is no
    // count, a checksum of the wrong length, an "echange" object that is not one.
    static std::optional<Manifest> fromJson(const QByteArray& bytes);
    // The "versionFormat" of a manifest of Keskaro's format, whether this version reads it
    // or not (a newer one may have written it); nothing when the bytes are not one.
    static std::optional<int> formatVersionOf(const QByteArray& bytes);
};

} // namespace engine::Backups::detail
