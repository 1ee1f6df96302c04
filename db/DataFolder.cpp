/*
 * Ties the account database to its folder and notes whether that folder exists, so that callers
 * can open accounts by database name.
 */
#include "DataFolder.h"

#include "Database.h"
#include "Paths.h"

#include <QDir>

namespace engine {

DataFolder openDataFolder() {
    DataFolder data{Paths::compteFolder()};
    Databases::registerDatabase(DatabaseCompte, data.accounts);
    data.found = QDir(data.accounts).exists();
    return data;
}

QString missingAccountsMessage(const QString& folder) {
    return QStringLiteral("Le dossier des comptes « %1 » est introuvable.")
        .arg(QDir::toNativeSeparators(folder));
}

} // namespace engine
