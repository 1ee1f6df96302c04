#pragma once

#include <QString>
#include <QStringList>

namespace engine {

// Why a new account name cannot be used, as a French message; empty when it can.
// The name becomes the base name of files in the account folder, so it must stay a
// plain file name there and differ, without regard to case, from every existing account.
QString accountNameRefusal(const QString& name, const QStringList& existingAccounts);

// The files of a folder named base + "." + one extension (no further dot), matched
// without regard to case, sorted by name.
QStringList filesOfBase(const QString& folder, const QString& base);

// Copies every file of the model, modelFolder/modelBase.<ext>, to targetBasePath.<ext>.
// A failure removes the files already copied and raises EngineError; so does a model
// that has no table file.
void copyAccountFile(const QString& modelFolder, const QString& modelBase,
                     const QString& targetBasePath);

// Deletes the files of an account (its name followed by one extension), never the
// settings files Categorie.ini and compte.ini. A file that cannot be deleted is left in
// place. Returns the names of the files deleted.
QStringList removeAccount(const QString& folder, const QString& account);

} // namespace engine
