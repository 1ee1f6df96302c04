#include "Paths.h"

#include "EngineError.h"
#include "Privacy.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QMutex>
#include <QTemporaryDir>
#include <cerrno>
#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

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
// The kind of a failed write: the system's error when Qt tells it only as a write error.
EngineError::Kind writeFailure(const QFile& file, int error) {
    const EngineError::Kind kind = errorKindOf(file);
    return kind == EngineError::Kind::Other ? errorKindOfErrno(error) : kind;
}

// Copies a file whole; false with the kind of the failure.
bool copyFile(const QString& from, const QString& to, EngineError::Kind& kind) {
    QFile source(from);
    QFile copy(to);
    if (!source.open(QIODevice::ReadOnly)) {
        kind = writeFailure(source, errno);
        return false;
    }
    if (!copy.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        kind = writeFailure(copy, errno);
        return false;
    }
    while (!source.atEnd()) {
        const QByteArray block = source.read(1 << 16);
        if (block.isEmpty() && source.error() != QFileDevice::NoError) {
            kind = writeFailure(source, errno);
            return false;
        }
        if (copy.write(block) != block.size()) {
            kind = writeFailure(copy, errno);
            return false;
        }
    }
    // What the cache held is written now: a full disk may only show here.
    if (!copy.flush()) {
        kind = writeFailure(copy, errno);
        return false;
    }
    copy.close();
    if (copy.error() != QFileDevice::NoError) {
        kind = writeFailure(copy, errno);
        return false;
    }
    return true;
}

// Copies a tree, links as links; false at the first thing that cannot be copied, with the
// kind of the failure.
bool copyTree(const QString& from, const QString& to, EngineError::Kind& kind) {
    QDirIterator it(from, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    const QDir source(from);
    const QDir target(to);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info = it.fileInfo();
        const QString copy = target.filePath(source.relativeFilePath(path));
        const QByteArray name = QFile::encodeName(copy);
        if (info.isSymLink()) {
            if (::symlink(QFile::encodeName(info.symLinkTarget()).constData(), name.constData()) !=
                0) {
                kind = errorKindOfErrno(errno);
                return false;
            }
        } else if (info.isDir()) {
            if (::mkdir(name.constData(), 0700) != 0) {
                kind = errorKindOfErrno(errno);
                return false;
            }
        } else if (info.isFile()) {
            if (!copyFile(path, copy, kind))
                return false;
        } else {
            // A pipe or a socket has no content to copy.
            kind = EngineError::Kind::Other;
            return false;
        }
    }
    return true;
}

// The failure to lay the user's data folder, told as the other writes tell a full disk.
EngineError cannotLay(const QString& data, EngineError::Kind kind) {
    const QString folder = QDir::toNativeSeparators(data);
    if (kind == EngineError::Kind::DiskFull)
        return EngineError(
            QStringLiteral("Le disque est plein : le dossier « %1 » n'a pas été créé.").arg(folder),
            kind);
    return EngineError(QStringLiteral("Impossible de créer le dossier « %1 ».").arg(folder), kind);
}
} // namespace

bool Paths::layUserDataFolder() {
    const QString data = dataFolder();
    const QString starter = starterData(programFolder());
    if (data == QDir(programFolder()).filePath(DataLayout::Data) || !QFileInfo(starter).isDir())
        return false;
    // Without a home folder the data folder would be named from the root of the disk.
    const QString xdg = qEnvironmentVariable("XDG_DATA_HOME");
    if ((xdg.isEmpty() || QDir::isRelativePath(xdg)) && qEnvironmentVariable("HOME").isEmpty())
        throw EngineError(
            QStringLiteral("Le dossier personnel de l'utilisateur est inconnu (la variable HOME "
                           "n'est pas définie) : les comptes ne peuvent pas y être créés."),
            EngineError::Kind::Missing);
    if (QFileInfo::exists(data))
        return false;
    const QString parent = QFileInfo(data).path();
    if (!Privacy::makeFolder(parent))
        throw cannotLay(data, errorKindOfErrno(errno));
    Privacy::makePrivate(parent);
    // A side folder that a crash left behind keeps its odd name: it is never read.
    QTemporaryDir building(QDir(parent).filePath(QStringLiteral(".Data.en-cours-XXXXXX")));
    if (!building.isValid())
        throw cannotLay(data, errorKindOfErrno(errno));
    EngineError::Kind kind = EngineError::Kind::Other;
    if (!copyTree(starter, building.path(), kind))
        throw cannotLay(data, kind);
    Privacy::makeTreePrivate(building.path());
    if (std::rename(QFile::encodeName(building.path()).constData(),
                    QFile::encodeName(data).constData()) != 0) {
        const int error = errno;
        // Another program of the suite, started at the same moment, laid it first.
        if (QFileInfo(data).isDir())
            return false;
        throw cannotLay(data, errorKindOfErrno(error));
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
