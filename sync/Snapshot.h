#pragma once

#include <QDateTime>
#include <QMap>
#include <QString>

namespace engine {

// A snapshot of one computer's data in the shared folder:
// <shared>/Keskaro/<ORDINATEUR>/<yyyy-MM-dd_HHmmss-zzz>/, laid out as a backup folder
// (the table files, the settings files, manifeste.json with checksums), its manifest
// naming it in its "echange" object.
struct Snapshot {
    QString ordinateur; // the computer that published it (its folder's name)
    QString nom;        // the folder's name
    QString dossier;    // absolute path
    // From the manifest; when the manifest has not arrived or cannot be read, id is empty
    // and date comes from the folder's name.
    QString id;
    QDateTime date;
    QMap<QString, QString> incorpore; // other computer → id of its snapshot taken in
    // Computer → the number of the latest of its states this snapshot includes (VersionVector);
    // empty for a snapshot of a version that did not write it.
    QMap<QString, qint64> etats;
    // The manifest was written by a newer Keskaro (a "versionFormat" this one does not read).
    bool newerVersion = false;
};

} // namespace engine
