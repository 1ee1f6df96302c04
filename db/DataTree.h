#pragma once

#include <QString>
#include <QStringList>

namespace engine {

// Lays the data tree of a program folder: Data/Compte with the model table
// Vide/CompteModel.DB and the internal-transfer table Categorie/Categorie.DB, and
// starter data (a short category list and one empty account "Courant").
// Does nothing at all when <programFolder>/Data already exists, so a user's data is
// never touched. Returns false in that case. Raises EngineError when a file cannot be made.
bool layDataTree(const QString& programFolder);

// Makes a new, empty account table file (the format of the model table).
void createAccountTable(const QString& filePath);
// Makes a new, empty internal-transfer table file.
void createInternalTransferTable(const QString& filePath);

QStringList starterCategories();

} // namespace engine
