#include "DataFolderLock.h"

#include "EngineError.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QThread>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace engine {

DataFolderLock::DataFolderLock(const QString& folder, Mode mode, int timeoutMs) {
    m_fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (m_fd < 0)
        return;
    const int operation = (mode == Mode::Exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB;
    const QDeadlineTimer deadline(timeoutMs);
    // flock has no timeout of its own: the lock is asked for again until the deadline,
    // as SQLite's busy handler does for the table files.
    while (::flock(m_fd, operation) != 0) {
        if (errno != EWOULDBLOCK && errno != EINTR) {
            // A file system without these locks: each table file stays consistent
            // through SQLite's own locks, which is all that can be had there.
            ::close(m_fd);
            m_fd = -1;
            return;
        }
        if (deadline.hasExpired()) {
            ::close(m_fd);
            m_fd = -1;
            throw EngineError(
                QStringLiteral("Le dossier des données « %1 » est occupé par un autre programme. "
                               "Réessayez dans un instant.")
                    .arg(QDir::toNativeSeparators(folder)));
        }
        QThread::msleep(10);
    }
}

DataFolderLock::~DataFolderLock() {
    if (m_fd >= 0)
        ::close(m_fd); // releases the lock
}

} // namespace engine
