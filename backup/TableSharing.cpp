/*
 * Saves disk space by swapping table files of a new backup for hard links to identical files of
 * earlier ones. A candidate is picked by its manifest entry, linked under a temporary name beside
 * the copy, compared byte for byte, and then renamed over the copy. The copy keeps its name until
 * that rename, so a failure in an earlier step costs nothing but the sharing.
 */
#include "TableSharing.h"

#include "BackupInternals.h"
#include "BackupLog.h"
#include "EngineError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace engine::Backups::detail {

namespace {

// A hard link `to` to the regular file `from`, or false (another disk, a file system
// without links, too many links, a file gone).
bool hardLink(const QString& from, const QString& to) {
    const QByteArray target = QFile::encodeName(to);
    ::unlink(target.constData()); // left by a link cut short
    if (::link(QFile::encodeName(from).constData(), target.constData()) != 0) {
        qCDebug(lcBackup).noquote() << "no link to" << from << ":" << strerror(errno);
        return false;
    }
    // On some systems link() given a symbolic link makes another name for the link itself. lstat
    // does not follow it, so anything but a regular file is seen here and its new name taken away.
    struct stat st {};
    if (::lstat(target.constData(), &st) != 0 || !S_ISREG(st.st_mode)) {
        ::unlink(target.constData());
        return false;
    }
    return true;
}

} // namespace

bool sameBytes(const QString& a, const QString& b) {
    QFile first(a);
    QFile second(b);
    if (!first.open(QIODevice::ReadOnly) || !second.open(QIODevice::ReadOnly) ||
        first.size() != second.size())
        return false;
    QByteArray blockA(1 << 20, Qt::Uninitialized);
    QByteArray blockB(1 << 20, Qt::Uninitialized);
    for (;;) {
        const qint64 readA = first.read(blockA.data(), blockA.size());
        const qint64 readB = second.read(blockB.data(), blockB.size());
        // A failed second read gives -1, which differs from a readA already known not to be
        // negative, so both files are covered.
        if (readA < 0 || readA != readB)
            return false;
        if (readA == 0)
            return true;
        if (std::memcmp(blockA.constData(), blockB.constData(), size_t(readA)) != 0)
            return false;
    }
}

QStringList shareWithEarlier(const QString& folder, const QList<BackupFile>& fichiers,
                             const QList<Backup>& earlier) {
    QStringList shared;
    // A set, so that a folder holding several replaced tables is synced once, after its last
    // rename.
    QSet<QString> changedFolders;
    const QString self = QDir(folder).absolutePath();
    for (const BackupFile& f : fichiers) {
        if (!f.estTable() || f.illisible)
            continue;
        for (const Backup& other : earlier) {
            // The list may hold the backup being made; linking a file to itself would compare
            // equal and save nothing.
            if (!other.saine() || other.dossier == self)
                continue;
            const auto same = std::find_if(
                other.fichiers.cbegin(), other.fichiers.cend(), [&](const BackupFile& o) {
                    return o.chemin == f.chemin && o.taille == f.taille &&
                           o.empreinte == f.empreinte && o.estTable() && !o.illisible;
                });
            if (same == other.fichiers.cend())
                continue;
            // The newest backup holding these bytes: the link is checked against the copy
            // just made, so that an earlier file damaged since is never taken on.
            const QString own = under(folder, f.chemin);
            const QString link = own + QStringLiteral(".lien");
            if (hardLink(under(other.dossier, f.chemin), link)) {
                bool replaced = false;
                if (sameBytes(link, own)) {
                    try {
                        renameFile(link, own);
                        replaced = true;
                    } catch (const EngineError& e) {
                        qCWarning(lcBackup).noquote() << "table kept as a copy:" << e.message();
                    }
                }
                if (replaced) {
                    shared << f.chemin;
                    changedFolders.insert(QFileInfo(own).path());
                } else {
                    // Reached when the bytes differ or the rename failed. This takes away the
                    // extra name; the earlier backup's file keeps its own.
                    QFile::remove(link);
                }
            }
            // The first manifest match settles the file: if its link fails or its bytes differ,
            // the copy stays and the backups further down the list are not tried.
            break;
        }
    }
    for (const QString& changed : std::as_const(changedFolders))
        syncFolder(changed);
    return shared;
}

} // namespace engine::Backups::detail
