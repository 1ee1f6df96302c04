#pragma once

#include <QObject>
#include <QString>
#include <memory>
#include <stdexcept>
#include <string>

// A control of a window by its object name, among the window's own descendants: the
// windows it parents may be found, but are not searched. Throws when there is none, so the test
// fails with the name instead of crashing.
QObject* findControl(const QObject& window, const QString& name);
template <typename T> T* controlOf(const QObject& window, const char* name) {
    T* control = dynamic_cast<T*>(findControl(window, QString::fromLatin1(name)));
    if (!control)
        throw std::runtime_error(std::string("control of another type: ") + name);
    return control;
}
template <typename T> T* controlOf(const QObject* window, const char* name) {
    return controlOf<T>(*window, name);
}
template <typename T, typename W> T* controlOf(const std::unique_ptr<W>& window, const char* name) {
    return controlOf<T>(*window, name);
}
