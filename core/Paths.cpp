#include "Paths.h"

#include "EngineError.h"
#include "Privacy.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QMutex>
#include <QTemporaryDir>
#include <cstdio>

#ifndef KESKARO_SHARED_FROM_PROGRAM
#error "KESKARO_SHARED_FROM_PROGRAM: the shared folder of a system install, from its program folder"
#endif

namespace engine {

namespace {
QString& overrideFolder() {
    static QString folder;
    return folder;
}
// Every setting read asks for the data folder: the answer is kept while the program folder
// and the environment stay the same.
struct ChosenDataFolder {
    QMutex mutex;
    QString askedFor;
    QString answer;
};
ChosenDataFolder& chosen() {
    static ChosenDataFolder c;
    return c;
}
QString starterData(const QString& programFolder) {
    return QDir(Paths::sharedFolder(programFolder)).filePath(DataLayout::Data);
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
    const QMutexLocker lock(&chosen().mutex);
    chosen().askedFor.clear();
}

QString Paths::sharedFolder(const QString& programFolder) {
    return QDir::cleanPath(
        QDir(programFolder).filePath(QStringLiteral(KESKARO_SHARED_FROM_PROGRAM)));
}

bool Paths::isSystemInstall(const QString& programFolder, bool programFolderWritable) {
    // A writable folder with its own data stays a folder of the user's own, whatever lies
    // above it.
    return !programFolderWritable ||
           (!QFileInfo::exists(QDir(programFolder).filePath(DataLayout::Data)) &&
            QFileInfo(starterData(programFolder)).isDir());
}

QString Paths::chooseDataFolder(const QString& programFolder, bool programFolderWritable,
                                const QString& xdgDataHome, const QString& home) {
    if (!isSystemInstall(programFolder, programFolderWritable))
        return QDir(programFolder).filePath(DataLayout::Data);
    const QString base = !xdgDataHome.isEmpty() && QDir::isAbsolutePath(xdgDataHome)
                             ? xdgDataHome
                             : QDir(home).filePath(QStringLiteral(".local/share"));
    return QDir::cleanPath(QDir(base).filePath(QStringLiteral("Keskaro/") + DataLayout::Data));
}

QString Paths::dataFolder() {
    const QString program = programFolder();
    const QString xdg = qEnvironmentVariable("XDG_DATA_HOME");
    const QString home = QDir::homePath();
    const QString key = program + u'\n' + xdg + u'\n' + home;
    ChosenDataFolder& c = chosen();
    const QMutexLocker lock(&c.mutex);
    if (c.askedFor != key) {
        c.answer = chooseDataFolder(program, QFileInfo(program).isWritable(), xdg, home);
        c.askedFor = key;
    }
    return c.answer;
}

namespace {
// Copies a tree, links as links; false at the first thing that cannot be copied.
bool copyTree(const QString& from, const QString& to) {
    QDirIterator it(from, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    const QDir source(from);
    const QDir target(to);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info = it.fileInfo();
        const QString copy = target.filePath(source.relativeFilePath(path));
        if (info.isSymLink() ? !QFile::link(info.symLinkTarget(), copy)
            : info.isDir()   ? !QDir().mkpath(copy)
                             : !QFile::copy(path, copy))
            return false;
    }
    return true;
}
} // namespace

bool Paths::layUserDataFolder() {
    const QString data = dataFolder();
    const QString starter = starterData(programFolder());
    if (data == QDir(programFolder()).filePath(DataLayout::Data) || QFileInfo::exists(data) ||
        !QFileInfo(starter).isDir())
        return false;
    const QString parent = QFileInfo(data).path();
    const auto cannot = [&] {
        return EngineError(QStringLiteral("Impossible de créer le dossier « %1 ».")
                               .arg(QDir::toNativeSeparators(data)));
    };
    if (!Privacy::makeFolder(parent))
        throw cannot();
    Privacy::makePrivate(parent);
    // A side folder that a crash left behind keeps its odd name: it is never read.
    QTemporaryDir building(QDir(parent).filePath(QStringLiteral(".Data.en-cours-XXXXXX")));
    if (!building.isValid() || !copyTree(starter, building.path()))
        throw cannot();
    Privacy::makeTreePrivate(building.path());
    if (std::rename(QFile::encodeName(building.path()).constData(),
                    QFile::encodeName(data).constData()) != 0) {
        // Another program of the suite, started at the same moment, laid it first.
        if (QFileInfo(data).isDir())
            return false;
        throw cannot();
    }
    building.setAutoRemove(false);
    return true;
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
    const QString page = QStringLiteral("Aide/Aide.htm");
    const QString program = programFolder();
    if (isSystemInstall(program, QFileInfo(program).isWritable()))
        return QDir(sharedFolder(program)).filePath(page);
    return under(page);
}
QString Paths::program(const QString& name) {
    return under(name);
}

} // namespace engine
