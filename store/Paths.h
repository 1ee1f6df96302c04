#pragma once

#include <QString>

namespace store {

// Every path is built from the program folder: the folder of the running program,
// never the current folder. Tests point it at a temporary program folder.
namespace Paths {
QString programFolder();
void setProgramFolder(const QString& folder); // empty: back to the running program's folder

QString dataFolder();           // <program>/Data
QString compteFolder();         // <program>/Data/Compte, the database "Compte"
QString modelFolder();          // <program>/Data/Compte/Vide
QString persoIni();             // <program>/Data/perso.ini
QString categorieIni();         // <program>/Data/Compte/Categorie.ini
QString changementCategories(); // <program>/Data/ChangementCategories.json
QString compteIni();            // <program>/Data/Compte/compte.ini
QString restoreFolder();        // <program>/Data/Restauration.en-cours
// The journal of a restore: present from the moment a restore starts switching files
// until it has finished.
QString restoreJournal();             // <program>/Data/Restauration.en-cours/journal.json
QString helpPage();                   // <program>/Aide/Aide.htm
QString program(const QString& name); // a program installed beside this one
} // namespace Paths

// The database name under which the account folder is registered.
inline const QString DatabaseCompte = QStringLiteral("Compte");
// The internal-transfer table, relative to the account folder.
inline const QString TableVirementsInternes = QStringLiteral("Categorie\\Categorie.DB");
// Base name of the model table in the model folder.
inline const QString ModelTableBase = QStringLiteral("CompteModel");

} // namespace store
