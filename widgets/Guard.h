#pragma once

#include "Dialogs.h"
#include "EngineError.h"

#include <exception>
#include <utility>

class QWidget;

// Runs a handler; an error stops it and is shown in the standard error box, so that
// nothing throws through the event loop. Returns false when the handler failed.
template <typename Handler> bool guarded(Dialogs& dialogs, QWidget* parent, Handler&& handler) {
    try {
        std::forward<Handler>(handler)();
        return true;
    } catch (const store::EngineError& e) {
        dialogs.error(parent, e.message());
    } catch (const std::exception& e) {
        dialogs.error(parent, QString::fromLocal8Bit(e.what()));
    }
    return false;
}
