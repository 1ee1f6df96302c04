/*
 * Builds the paths of the program's files from one base folder, which is the override when one is
 * set and otherwise the folder of the running application. The base is looked up at each call, so
 * a new override applies to the next path asked for, but not to paths already handed out.
 */
#include "Paths.h"

#include <QCoreApplication>
#include <QDir>

namespace store {

namespace {
// A static inside a function is created at first use, whatever the initialisation order of other
// globals.
QString& overrideFolder() {
    static QString folder;
    return folder;
}
QString under(const QString& relative) {
    return QDir(Paths::programFolder()).filePath(relative);
}
} // namespace

QString Paths::programFolder() {
    if (!overrideFolder().isEmpty())
        return overrideFolder();
    return QCoreApplication::applicationDirPath();
}

void Paths::setProgramFolder(const QString& folder) {
    // Made absolute at once, so a later change of current folder does not move it.
    overrideFolder() = folder.isEmpty() ? QString() : QDir(folder).absolutePath();
}

QString Paths::dataFolder() {
    return under(QStringLiteral("Data"));
}
QString Paths::compteFolder() {
    return under(QStringLiteral("Data/Compte"));
}
QString Paths::modelFolder() {
    return under(QStringLiteral("Data/Compte/Vide"));
}
QString Paths::persoIni() {
    return under(QStringLiteral("Data/perso.ini"));
}
QString Paths::categorieIni() {
    return under(QStringLiteral("Data/Compte/Categorie.ini"));
}
QString Paths::compteIni() {
    return under(QStringLiteral("Data/Compte/compte.ini"));
}
QString Paths::changementCategories() {
    return under(QStringLiteral("Data/ChangementCategories.json"));
}
QString Paths::restoreFolder() {
    return under(QStringLiteral("Data/Restauration.en-cours"));
}
QString Paths::restoreJournal() {
    return under(QStringLiteral("Data/Restauration.en-cours/journal.json"));
}
QString Paths::helpPage() {
    return under(QStringLiteral("Aide/Aide.htm"));
}
QString Paths::program(const QString& name) {
    return under(name);
}

} // namespace store
