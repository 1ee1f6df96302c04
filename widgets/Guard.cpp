/*
 * Turns an exception into a log line and a box: reportError() takes the text from errorText(),
 * chooses the log level by the kind of error, and shows the text as a warning or an error.
 */
#include "Guard.h"

#include "WidgetsLog.h"

namespace {
const char* kindName(engine::EngineError::Kind kind) {
    using Kind = engine::EngineError::Kind;
    // There is no default case, so that a compiler can point out a kind left unhandled.
    switch (kind) {
    case Kind::Other:
        return "other";
    case Kind::Busy:
        return "busy";
    case Kind::Missing:
        return "missing";
    case Kind::Damaged:
        return "damaged";
    case Kind::DiskFull:
        return "disk full";
    case Kind::ReadOnly:
        return "read-only";
    case Kind::RefusedInput:
        return "refused input";
    }
    return "other";
}
} // namespace

QString errorText(const std::exception& error) {
    if (const auto* engine = dynamic_cast<const engine::EngineError*>(&error))
        return engine->message();
    return QString::fromLocal8Bit(error.what());
}

void reportError(Dialogs& dialogs, QWidget* parent, const std::exception& error,
                 const QString& frame, ErrorBox box) {
    const QString text = errorText(error);
    const auto* engine = dynamic_cast<const engine::EngineError*>(&error);
    // Refused input is the user's to fix, not a fault worth a warning.
    if (engine && engine->kind() == engine::EngineError::Kind::RefusedInput)
        qCDebug(lcWidgets).noquote() << "refused:" << text;
    else
        qCWarning(lcWidgets).noquote()
            << (engine ? kindName(engine->kind()) : "exception") << "error:" << text;
    // The frame "Import: %1" with the text "no file" shows "Import: no file", while the log above
    // keeps the bare text.
    const QString shown = frame.isEmpty() ? text : frame.arg(text);
    if (box == ErrorBox::Warning)
        dialogs.warning(parent, shown);
    else
        dialogs.error(parent, shown);
}
