#pragma once

#include <QString>
#include <stdexcept>

class QFileDevice;

namespace engine {

// The one error type of the engine: its message is the French text shown to the user; its
// kind lets a caller act on it (try again later, offer a backup, ask for other input)
// without reading the text.
class EngineError : public std::runtime_error {
public:
    enum class Kind {
        Other,
        Busy,         // another program holds the file: the same command may work later
        Missing,      // a file or folder is not there, or cannot be opened
        Damaged,      // a file is there but is not what it should be
        DiskFull,     // no room left: nothing of the failed write was kept
        ReadOnly,     // a file or folder may not be written
        RefusedInput, // what the user typed was refused before anything changed
    };

    explicit EngineError(const QString& message, Kind kind = Kind::Other)
        : std::runtime_error(message.toStdString()), m_message(message), m_kind(kind) {}
    const QString& message() const noexcept { return m_message; }
    Kind kind() const noexcept { return m_kind; }

private:
    QString m_message;
    Kind m_kind;
};

// The kind of a failed system call from its errno: a full disk, a file missing or
// refused; anything else is Other.
EngineError::Kind errorKindOfErrno(int error);
// The kind of the last failure of a file: Qt tells a full disk as a resource error.
EngineError::Kind errorKindOf(const QFileDevice& file);

} // namespace engine
