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
// extensions without regard to case. They are never read as accounts (accountFiles passes
// them over) and never deleted here: a copy of an account that the user does not want
// merged now is set aside, out of the account folder, to be offered again.
struct ConflictCopy {
    QString fichier;  // absolute path of the copy
    QString original; // the file it copies, its name beside it: "Courant.DB"
    QString table;    // the original's base name: "Courant"
    QDate date;       // the date in its name
    // The original's path in the data folder, '/' between folders: "Compte/Courant.DB".
    QString chemin;
};

namespace ConflictCopies {

// The conflict copy that a file name is, or nothing. `fichier` is left to the caller.
std::optional<ConflictCopy> match(const QString& fileName);

// The conflict copies of a folder laid out as the data folder (Compte/, Compte/Categorie/
// and the folder itself), by name.
QList<ConflictCopy> find(const QString& dataFolder);

// Moves a copy found in dataFolder into asideFolder, under the same path (the copy of
// Compte/Courant.DB to <asideFolder>/Compte/), its date kept. Gives the copy where it now
// lies. Raises EngineError when it cannot be moved; the copy is then where it was.
ConflictCopy setAside(const ConflictCopy& copy, const QString& asideFolder);

} // namespace ConflictCopies

} // namespace engine
