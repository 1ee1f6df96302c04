/*
 * Sets Unix rights on files and folders in two ways. makePrivate() forces 0700 or 0600 on
 * something Keskaro has just made, while tighten() only takes rights away from what is already
 * there, so it can run again and again without giving the owner anything new. Paths are checked
 * with lstat() first, so that a symbolic link is left as it is along with its target. The results
 * of chmod() and fchmod() are ignored.
 */
#include "Privacy.h"

#include "Paths.h"

#include <QDir>
#include <QDirIterator>
#include <QFileDevice>
#include <QFileInfo>
#include <sys/stat.h>

namespace engine::Privacy {

namespace {

constexpr mode_t FolderMode = 0700;
constexpr mode_t FileMode = 0600;

// Removes the rights of the group and the others; the owner keeps his (a read-only file
// stays read-only). Links are not followed: what they point at is not Keskaro's.
void tighten(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    struct stat info {};
    if (::lstat(name.constData(), &info) != 0 || S_ISLNK(info.st_mode))
        return;
    // 0644 becomes 0600 and a read-only 0444 becomes 0400; a mode with nothing for group or others
    // is not touched.
    if (info.st_mode & 077)
        ::chmod(name.constData(), info.st_mode & 07700);
}

void tightenTree(const QString& folder) {
    // A link to a folder also counts as a folder in isDir(), hence the second test. Below the top,
    // the iterator does not enter linked folders.
    if (!QFileInfo(folder).isDir() || QFileInfo(folder).isSymLink())
        return;
    tighten(folder);
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        tighten(it.next());
}

// The table files of a folder with their journals, and what an interrupted atomic write
// left ("." + name + ".*.ecriture-keskaro").
void tightenTables(const QDir& folder) {
    // QDir matches these patterns without regard to case, so "*.db" also takes CompteModel.DB.
    // Names starting with a dot are listed only because of QDir::Hidden.
    const QStringList tables =
        folder.entryList({QStringLiteral("*.db"), QStringLiteral("*.db-journal"),
                          QStringLiteral("*.db-wal"), QStringLiteral("*.db-shm"),
                          QStringLiteral("*.ini"), QStringLiteral(".*.ecriture-keskaro")},
                         QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : tables)
        tighten(folder.filePath(name));
}

} // namespace

// The added '/' keeps a neighbour such as Data2 from passing for a part of Data. Cleaning is done
// on the text of the path: ".." is resolved, links are not.
bool inDataFolder(const QString& path) {
    const QString data = QDir::cleanPath(QFileInfo(Paths::dataFolder()).absoluteFilePath());
    const QString file = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    return file == data || file.startsWith(data + u'/');
}

void makePrivate(QFileDevice& file) {
    makePrivate(file.handle());
}

// QFileDevice::handle() gives -1 for a file that is not open, which is skipped here.
void makePrivate(int descriptor) {
    if (descriptor >= 0)
        ::fchmod(descriptor, FileMode);
}

void makePrivate(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    struct stat info {};
    if (::lstat(name.constData(), &info) != 0 || S_ISLNK(info.st_mode))
        return;
    ::chmod(name.constData(), S_ISDIR(info.st_mode) ? FolderMode : FileMode);
}

bool makeFolder(const QString& folder) {
    // The folders that are missing, from the outermost.
    QStringList missing;
    // The list must be made before mkpath(), after which nothing is missing any more. Only these
    // folders are made private; those that existed keep their rights.
    for (QString f = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
         !QFileInfo::exists(f) && f != QDir::rootPath(); f = QFileInfo(f).path())
        missing.prepend(f);
    if (!QDir().mkpath(folder))
        return false;
    for (const QString& f : std::as_const(missing))
        makePrivate(f);
    return true;
}

void makeTreePrivate(const QString& folder) {
    makePrivate(folder);
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        makePrivate(it.next());
}

void tightenDataFolder() {
    const QDir data(Paths::dataFolder());
    if (!data.exists())
        return;
    tighten(data.path());
    tighten(Paths::persoIni());
    tighten(Paths::changementCategories());
    tighten(data.filePath(DataLayout::LockFile));
    const QDir compte(Paths::compteFolder());
    // These three folders are not searched in depth, and only names that match a table, journal or
    // settings pattern are tightened; other files in them keep their rights.
    for (const QDir& folder :
         {compte, QDir(data.filePath(DataLayout::InternalFolder)), QDir(Paths::modelFolder())}) {
        if (!folder.exists())
            continue;
        tighten(folder.path());
        tightenTables(folder);
    }
    // Backups and a restore under way are Keskaro's through and through.
    tightenTree(data.filePath(DataLayout::Backups));
    tightenTree(data.filePath(DataLayout::RestoreUnderWay));
}

} // namespace engine::Privacy
