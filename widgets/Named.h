#pragma once

#include <QString>

// Gives a control its name, so that tests and the code find it by the same name.
template <typename W> W* named(W* widget, const char* name) {
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

#include <QComboBox>

// Selects the first item of a list, if any.
inline void selectFirst(QComboBox* combo) {
    combo->setCurrentIndex(combo->count() > 0 ? 0 : -1);
}
