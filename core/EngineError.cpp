/*
 * Sorts failures into the kinds callers act on, from an errno value or from a Qt file's last
 * error. A code without a case of its own becomes Other.
 */
#include "EngineError.h"

#include <QFileDevice>
#include <cerrno>

namespace engine {

EngineError::Kind errorKindOfErrno(int error) {
    switch (error) {
    case ENOSPC:
    // A user's exhausted quota counts as a full disk.
    case EDQUOT:
        return EngineError::Kind::DiskFull;
    case ENOENT:
    case ENOTDIR:
        return EngineError::Kind::Missing;
    case EACCES:
    case EPERM:
    case EROFS:
        return EngineError::Kind::ReadOnly;
    case EBUSY:
    case ETXTBSY:
        return EngineError::Kind::Busy;
    default:
        return EngineError::Kind::Other;
    }
}

EngineError::Kind errorKindOf(const QFileDevice& file) {
    switch (file.error()) {
    case QFileDevice::ResourceError:
        return EngineError::Kind::DiskFull;
    case QFileDevice::PermissionsError:
        return EngineError::Kind::ReadOnly;
    // Qt's general open and write errors land here; writeFailure in Paths.cpp then looks to errno
    // for a finer kind.
    default:
        return EngineError::Kind::Other;
    }
}

} // namespace engine
