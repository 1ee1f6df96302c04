#pragma once

#include "BusyTimeout.h"

#include <QString>

namespace engine {

// A lock on the whole data folder, between the programs that share it. SQLite keeps
// each table file consistent on its own; this lock keeps the folder consistent as a
// whole: a restore replaces many files, and holds the lock exclusively while it
// switches them, while Veglinor holds it shared for its whole check. The lock is the
// system's advisory lock on the folder itself: no file is made for it, and it goes
// with the process that holds it, however that process ends.
class DataFolderLock {
public:
    enum class Mode { Shared, Exclusive };
    // Waits up to timeoutMs for the other programs. Raises EngineError when the lock
    // cannot be had in that time. A folder that does not exist takes no lock (there is
    // nothing to keep consistent), so callers report a missing folder their own way.
    DataFolderLock(const QString& folder, Mode mode, int timeoutMs = BusyTimeoutMs);
    ~DataFolderLock();
    DataFolderLock(const DataFolderLock&) = delete;
    DataFolderLock& operator=(const DataFolderLock&) = delete;

private:
    int m_fd = -1;
};

} // namespace engine
