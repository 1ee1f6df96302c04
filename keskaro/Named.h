#pragma once

#include <QString>

// Gives a control its name, so that tests and the code find it by the same name.
template <typename W> W* named(W* widget, const char* name) {
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

#include <QComboBox>
#include <QStringList>

// Refills a list from the main window's items and selects the first one, if any.
inline void fillCombo(QComboBox* combo, const QStringList& items) {
    combo->clear();
    combo->addItems(items);
    combo->setCurrentIndex(items.isEmpty() ? -1 : 0);
}
