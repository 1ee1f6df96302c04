#include "Paths.h"

#include <QCoreApplication>
#include <QDir>

namespace engine {

namespace {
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
    overrideFolder() = folder.isEmpty() ? QString() : QDir(folder).absolutePath();
}

QString Paths::dataFolder() {
    return under(DataLayout::Data);
}
namespace {
QString inData(const QString& relative) {
    return QDir(Paths::dataFolder()).filePath(relative);
}
} // namespace
QString Paths::compteFolder() {
    return inData(DataLayout::Compte);
}
QString Paths::modelFolder() {
    return inData(DataLayout::Model);
}
QString Paths::persoIni() {
    return inData(DataLayout::PersoIni);
}
QString Paths::categorieIni() {
    return inData(DataLayout::CategorieIni);
}
QString Paths::compteIni() {
    return inData(DataLayout::CompteIni);
}
QString Paths::changementCategories() {
    return inData(DataLayout::ChangementCategories);
}
QString Paths::backupFolder() {
    return inData(DataLayout::Backups);
}
QString Paths::restoreFolder() {
    return inData(DataLayout::RestoreUnderWay);
}
QString Paths::restoreJournal() {
    return QDir(restoreFolder()).filePath(QStringLiteral("journal.json"));
}
QString Paths::helpPage() {
    return under(QStringLiteral("Aide/Aide.htm"));
}
QString Paths::program(const QString& name) {
    return under(name);
}

} // namespace engine
