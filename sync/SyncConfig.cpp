/*
 * Reads and writes this computer's exchange settings in one INI section, and builds the paths of
 * what the exchange keeps under the data folder. Each path starts from localFolder(), which asks
 * Paths for the data folder at every call, so none is cached here. load() hands back what the file
 * holds without checking it. The checks stand in save(), which tests the name, then the shared
 * folder, and creates or writes nothing until both pass.
 */
#include "SyncConfig.h"

#include "EngineError.h"
#include "Paths.h"
#include "Privacy.h"
#include "Profile.h"

#include <QDir>
#include <algorithm>

namespace engine {

namespace {
const QString Section = QStringLiteral("Synchronisation");
const QString KeyFolder = QStringLiteral("Dossier");
const QString KeyComputer = QStringLiteral("Ordinateur");
// Beside the computers' folders in <shared>/Keskaro.
const QString PresenceName = QStringLiteral("presence");
constexpr qsizetype NameMax = 64;
} // namespace

QString SyncConfig::localFolder() {
    return QDir(Paths::dataFolder()).filePath(QStringLiteral("Synchronisation"));
}

QString SyncConfig::file() {
    return QDir(localFolder()).filePath(QStringLiteral("synchronisation.ini"));
}

QString SyncConfig::publishedFolder() {
    return QDir(localFolder()).filePath(QStringLiteral("publies"));
}

QString SyncConfig::setAsideFolder() {
    return QDir(localFolder()).filePath(QStringLiteral("copies-en-conflit"));
}

QString SyncConfig::stateFile() {
    return QDir(localFolder()).filePath(QStringLiteral("etat.json"));
}

SyncConfig SyncConfig::load() {
    const Profile ini(file());
    return {ini.readString(Section, KeyFolder), ini.readString(Section, KeyComputer)};
}

void SyncConfig::save() const {
    if (const QString why = checkComputerName(ordinateur); !why.isEmpty())
        throw EngineError(
            QStringLiteral("Le nom d'ordinateur « %1 » ne convient pas : %2.").arg(ordinateur, why),
            EngineError::Kind::RefusedInput);
    if (dossier.isEmpty())
        throw EngineError(QStringLiteral("Le dossier partagé n'est pas indiqué."),
                          EngineError::Kind::RefusedInput);
    if (!Privacy::makeFolder(localFolder()))
        throw EngineError(QStringLiteral("Impossible de créer le dossier « %1 ».")
                              .arg(QDir::toNativeSeparators(localFolder())));
    Profile(file()).writeStrings(Section, {{KeyFolder, dossier}, {KeyComputer, ordinateur}});
}

QString SyncConfig::checkComputerName(const QString& name) {
    // Trimming serves this test alone: the name is saved as it was given.
    if (name.trimmed().isEmpty())
        return QStringLiteral("il est vide");
    // size() counts UTF-16 units, so a character outside the basic plane counts for two; a name of
    // exactly 64 passes.
    if (name.size() > NameMax)
        return QStringLiteral("il dépasse %1 caractères").arg(NameMax);
    if (name.startsWith(u'.'))
        return QStringLiteral("il commence par un point");
    // Windows drops a final dot or space from a folder name, so "PC." and "PC" would meet in one
    // folder.
    if (name.endsWith(u'.') || name.endsWith(u' '))
        return QStringLiteral("il finit par un point ou une espace");
    if (std::any_of(name.cbegin(), name.cend(),
                    [](QChar c) { return c.unicode() < 32 || c.unicode() == 127; }))
        return QStringLiteral("il contient un caractère de contrôle");
    // A sync service may carry the folder to Windows, whose folder names take none of these.
    static const QString forbidden = QStringLiteral("/\\:*?\"<>|");
    for (QChar c : name) {
        if (forbidden.contains(c))
            return QStringLiteral("il contient le caractère « %1 »").arg(c);
    }
    // Case is ignored because on a file system that ignores it "Presence" would be the presence
    // folder itself.
    if (name.compare(PresenceName, Qt::CaseInsensitive) == 0)
        return QStringLiteral("ce nom est réservé");
    return {};
}

} // namespace engine
