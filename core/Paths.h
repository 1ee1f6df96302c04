#pragma once

#include <QString>

namespace engine {

// The layout of the data tree, each part relative to the data folder with '/' between
// folders: a backup, which mirrors the data folder, names its files the same way.
namespace DataLayout {
inline const QString Data = QStringLiteral("Data"); // relative to the program folder
inline const QString Compte = QStringLiteral("Compte");
inline const QString Model = QStringLiteral("Compte/Vide");
inline const QString ModelTable = QStringLiteral("Compte/Vide/CompteModel.DB");
inline const QString InternalFolder = QStringLiteral("Compte/Categorie");
inline const QString InternalTable = QStringLiteral("Compte/Categorie/Categorie.DB");
inline const QString StarterAccountTable = QStringLiteral("Compte/Courant.DB");
inline const QString PersoIni = QStringLiteral("perso.ini");
inline const QString CategorieIni = QStringLiteral("Compte/Categorie.ini");
inline const QString CompteIni = QStringLiteral("Compte/compte.ini");
inline const QString ChangementCategories = QStringLiteral("ChangementCategories.json");
inline const QString Backups = QStringLiteral("Sauvegardes");
inline const QString RestoreUnderWay = QStringLiteral("Restauration.en-cours");
inline const QString LockFile = QStringLiteral("Keskaro.verrou");
} // namespace DataLayout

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
QString backupFolder();         // <program>/Data/Sauvegardes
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

} // namespace engine
