#pragma once

#include <QString>

namespace engine {

// Where a program's accounts are, once openDataFolder() has made them reachable.
struct DataFolder {
    QString accounts; // <program>/Data/Compte
    bool found = false;
};

// The set-up every program that reads accounts makes first: the account folder of the
// program folder is registered as the database "Compte", whether or not it exists (a
// missing folder is the caller's to report, each program in its own way).
DataFolder openDataFolder();

// "Le dossier des comptes « … » est introuvable."
QString missingAccountsMessage(const QString& folder);

} // namespace engine
