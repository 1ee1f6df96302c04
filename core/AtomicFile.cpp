#include "AtomicFile.h"

#include "EngineError.h"
#include "Privacy.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace engine {

namespace {
// The name that the new file takes for the moment of the rename: hidden, and such that
// a later write recognises what a killed one left.
const QString SuffixeEcriture = QStringLiteral(".ecriture-keskaro");

QString nomEcriture(const QFileInfo& target) {
    return target.absolutePath() + QStringLiteral("/.") + target.fileName() + u'.' +
           QString::number(QRandomGenerator::global()->generate(), 36) + SuffixeEcriture;
}

// Removes what a write of this file that was killed between its two steps left behind.
void oterRestes(const QFileInfo& target) {
    const QDir folder = target.absoluteDir();
    const QStringList restes =
        folder.entryList({u'.' + target.fileName() + QStringLiteral(".*") + SuffixeEcriture},
                         QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& reste : restes)
        QFile::remove(folder.filePath(reste));
}
} // namespace

// The new bytes go to a file without a name in the target's folder (O_TMPFILE): a process
// killed while writing leaves nothing behind. Only once they are all on disk does the
// file get a name beside the target, for the moment of the rename over it. Where the
// file system has no such files, QSaveFile's named file beside the target does the work.
AtomicFile::AtomicFile(const QString& path, Ouverture ouverture) : m_path(path) {
    m_echec = ouverture == Ouverture::Creation ? "Impossible de créer le fichier « %1 » : %2"
                                               : "Impossible d'écrire le fichier « %1 » : %2";
    const QFileInfo target(path);
    // Refused as a rewrite in place would be: a folder, or a file that may not be written.
    if (target.isDir())
        fail(QStringLiteral("c'est un dossier"));
    if (target.exists() && !target.isWritable())
        fail(QStringLiteral("le fichier est en lecture seule"), EngineError::Kind::ReadOnly);
    const QByteArray folder = QFile::encodeName(target.absolutePath());
    const bool prive = Privacy::inDataFolder(path);
    m_fd = ::open(folder.constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, prive ? 0600 : 0666);
    if (m_fd >= 0) {
        // Elsewhere the replaced file keeps its permissions, as a rewrite in place would.
        struct stat existing {};
        if (prive)
            Privacy::makePrivate(m_fd);
        else if (::stat(QFile::encodeName(path).constData(), &existing) == 0)
            ::fchmod(m_fd, existing.st_mode & 07777);
        return;
    }
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
        failSystem();
    m_file.emplace(path);
    if (!m_file->open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        fail(m_file->errorString(), errorKindOf(*m_file));
    if (prive)
        Privacy::makePrivate(*m_file);
}

AtomicFile::~AtomicFile() {
    if (m_fd >= 0)
        ::close(m_fd); // without commit the nameless file goes with it
}

void AtomicFile::write(const char* data, qint64 size) {
    if (m_file) {
        if (m_file->write(data, size) != size)
            fail(m_file->errorString(), errorKindOf(*m_file));
        return;
    }
    while (size > 0) {
        const ssize_t written = ::write(m_fd, data, size_t(size));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            failSystem();
        }
        data += written;
        size -= written;
    }
}

void AtomicFile::commit() {
    if (m_file) {
        if (!m_file->commit())
            fail(m_file->errorString(), errorKindOf(*m_file));
        return;
    }
    // A full disk or an I/O error may only show here, before the old file is given up.
    if (::fdatasync(m_fd) != 0)
        failSystem();
    const QByteArray source = QByteArrayLiteral("/proc/self/fd/") + QByteArray::number(m_fd);
    const QFileInfo target(m_path);
    oterRestes(target);
    for (int attempt = 0;; ++attempt) {
        const QByteArray named = QFile::encodeName(nomEcriture(target));
        if (::linkat(AT_FDCWD, source.constData(), AT_FDCWD, named.constData(),
                     AT_SYMLINK_FOLLOW) == 0) {
            if (::rename(named.constData(), QFile::encodeName(m_path).constData()) != 0) {
                const int error = errno;
                ::unlink(named.constData());
                errno = error;
                failSystem();
            }
            break;
        }
        if (errno != EEXIST || attempt == 16)
            failSystem();
    }
    ::close(m_fd);
    m_fd = -1;
}

void AtomicFile::failSystem() {
    const int error = errno;
    fail(qt_error_string(error), errorKindOfErrno(error));
}

void AtomicFile::fail(const QString& why, EngineError::Kind kind) {
    throw EngineError(QString::fromUtf8(m_echec).arg(QDir::toNativeSeparators(m_path), why), kind);
}

void writeFileAtomically(const QString& path, const QByteArray& bytes) {
    AtomicFile file(path);
    file.write(bytes);
    file.commit();
}

} // namespace engine
