#pragma once

#include <QString>
#include <QStringList>

namespace engine {

// The account names of a database folder: the files directly in it whose names end
// in ".db" in any case, sorted without regard to case, less their last three characters.
// The conflict copies that a sync service leaves beside an account are not accounts.
QStringList accountNames(const QString& folder);
// The same files with their full names, in the same order.
QStringList accountFiles(const QString& folder);

// The table name of an account inside the database "Compte": its name followed by ".DB".
// Every opening of an account goes through it, so that a name that itself ends in ".db"
// still names its own file and never the account without that ending.
QString accountTable(const QString& account);
// The account that a table file of the database folder holds: the file name less its
// ".db" ending, in whatever case the file system shows it.
QString nomCompte(const QString& fileName);

// The file that a table name denotes inside a database folder. The name may be
// "Courant", "Courant.DB" or "courant.db", and may name a sub-folder with "\" or "/"
// ("Categorie\Categorie.DB"). Every part is matched without regard to case. A name
// that is absolute, holds "..", a drive colon or a control character, or that names
// no existing file, raises EngineError.
QString resolveTableFile(const QString& folder, const QString& tableName);

} // namespace engine
