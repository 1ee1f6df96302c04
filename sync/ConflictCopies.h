#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <optional>

namespace engine {

// The copies that sync services leave beside a file that two computers changed at once,
// found in Data/Compte (tables and compte.ini, Categorie.ini) and Data (perso.ini):
//   Courant.sync-conflict-20261215-101500-ABCDEFG.DB      (Syncthing)
//   Courant (conflicted copy 2026-12-15).DB               (Dropbox)
//   Courant (Ordinateur's conflicted copy 2026-12-15).DB  (Dropbox)
//   Courant (copie en conflit 2026-12-15).DB              (Dropbox, in French)
//   Courant_conflict-20261215-101500.DB                   (Nextcloud)
// extensions without regard to case. They are only reported: nothing is deleted.
struct ConflictCopy {
    QString fichier;  // absolute path of the copy
    QString original; // the file it copies, its name beside it: "Courant.DB"
    QString table;    // the original's base name: "Courant"
    QDate date;       // the date in its name
};

namespace ConflictCopies {

// The conflict copy that a file name is, or nothing. `fichier` is left to the caller.
std::optional<ConflictCopy> match(const QString& fileName);

// The conflict copies of the data folder (Compte/ and the data folder itself), by name.
QList<ConflictCopy> find(const QString& dataFolder);

} // namespace ConflictCopies

} // namespace engine
