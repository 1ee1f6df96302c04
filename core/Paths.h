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
//
// Two kinds of install lay the program folder:
// - a program folder of the user's own (run.sh): the programs, Aide/ and Data/ side by side;
// - a system install (the package): the programs in a folder the user cannot write, the help
//   page and the starter data in the shared folder, each user's data under
//   $XDG_DATA_HOME/Keskaro/Data, laid from the starter data on first start.
namespace Paths {
QString programFolder();
void setProgramFolder(const QString& folder); // empty: back to the running program's folder

// The shared folder of a system install, <program>/../../share/keskaro, with the help page
// and the starter data tree; absent beside a program folder of the user's own.
QString sharedFolder(const QString& programFolder);
// A system install: the program folder cannot be written, or it has no Data/ of its own and
// the starter data of a system install is found in its shared folder (root can write
// everywhere, yet his data does not belong in /usr).
bool isSystemInstall(const QString& programFolder, bool programFolderWritable);
// The one rule for the data folder: <program>/Data beside a program folder of the user's own,
// otherwise <xdgDataHome>/Keskaro/Data, with ~/.local/share when $XDG_DATA_HOME is unset or
// not absolute (the base directory rules ignore a relative one).
QString chooseDataFolder(const QString& programFolder, bool programFolderWritable,
                         const QString& xdgDataHome, const QString& home);
// Gives a system install's user his own data folder, a copy of the starter data, when he has
// none: copied into a side folder, made private (0700), then renamed into place, so that a
// copy cut short is never taken for a data folder. Returns whether it laid one; a user's
// folder is never touched. Raises EngineError when the copy fails.
bool layUserDataFolder();

QString dataFolder();           // the data folder chosen by chooseDataFolder()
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
QString helpPage();                   // Aide/Aide.htm of the program or shared folder
QString program(const QString& name); // a program installed beside this one
} // namespace Paths

// The database name under which the account folder is registered.
inline const QString DatabaseCompte = QStringLiteral("Compte");
// The internal-transfer table, relative to the account folder.
inline const QString TableVirementsInternes = QStringLiteral("Categorie\\Categorie.DB");
// Base name of the model table in the model folder.
inline const QString ModelTableBase = QStringLiteral("CompteModel");

} // namespace engine
