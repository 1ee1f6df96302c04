#pragma once

#include <QString>
#include <stdexcept>

namespace store {

// The one error type of the store: its message is the French text shown to the user.
class EngineError : public std::runtime_error {
public:
    explicit EngineError(const QString& message)
        : std::runtime_error(message.toStdString()), m_message(message) {}
    const QString& message() const noexcept { return m_message; }

private:
    QString m_message;
};

} // namespace store
