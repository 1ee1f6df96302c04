#pragma once

#include "Dialogs.h"
#include "EngineError.h"

#include <QObject>
#include <QString>
#include <QWidget>
#include <cstddef>
#include <exception>
#include <functional>
#include <tuple>
#include <type_traits>
#include <utility>

// The box that tells an error: most windows show it as an error, some as a warning.
enum class ErrorBox { Error, Warning };

// The text the user reads for an error: the engine's French message, or what() of any
// other exception.
QString errorText(const std::exception& error);

// Logs the error (keskaro.widgets) and shows it in a box over parent: its text alone, or
// put into frame at %1 when a window says more around it.
void reportError(Dialogs& dialogs, QWidget* parent, const std::exception& error,
                 const QString& frame = QString(), ErrorBox box = ErrorBox::Error);

// Runs a handler; an error stops it and is shown in the standard error box, so that
// nothing throws through the event loop. Returns false when the handler failed.
template <typename Handler> bool guarded(Dialogs& dialogs, QWidget* parent, Handler&& handler) {
    try {
        std::forward<Handler>(handler)();
        return true;
    } catch (const std::exception& e) {
        reportError(dialogs, parent, e);
    }
    return false;
}

namespace guard_detail {
template <typename Handler, typename Arguments, std::size_t... I>
constexpr bool invocableWith(std::index_sequence<I...>) {
    return std::is_invocable_v<Handler&, std::tuple_element_t<I, Arguments>...>;
}

// Calls the handler with as many of the signal's first arguments as it takes.
template <std::size_t N, typename Handler, typename Arguments>
void invokeWithFirst(Handler& handler, const Arguments& arguments) {
    if constexpr (invocableWith<Handler, Arguments>(std::make_index_sequence<N>{})) {
        [&]<std::size_t... I>(std::index_sequence<I...>) {
            std::invoke(handler, std::get<I>(arguments)...);
        }
        (std::make_index_sequence<N>{});
    } else {
        static_assert(N > 0, "the handler takes arguments that the signal does not give");
        invokeWithFirst<N - 1>(handler, arguments);
    }
}
} // namespace guard_detail

// Connects a signal to a handler run through guarded(): whatever it throws is reported
// over the context window. The handler takes the signal's first arguments or none; a
// member function of the context is called on it.
template <typename Sender, typename Signal, typename Context, typename Handler>
QMetaObject::Connection connectGuarded(const Sender* sender, Signal signal, Context* context,
                                       Dialogs& dialogs, Handler handler) {
    static_assert(std::is_base_of_v<QWidget, Context>, "errors are shown over a window");
    return QObject::connect(
        sender, signal, context,
        [&dialogs, context, handler = std::move(handler)](const auto&... arguments) mutable {
            guarded(dialogs, context, [&] {
                if constexpr (std::is_member_function_pointer_v<Handler>) {
                    std::invoke(handler, context);
                } else {
                    const auto all = std::forward_as_tuple(arguments...);
                    guard_detail::invokeWithFirst<sizeof...(arguments)>(handler, all);
                }
            });
        });
}
