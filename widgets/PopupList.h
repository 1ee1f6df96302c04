#pragma once

#include <QList>

class QAction;
class QListWidget;
class QMenu;

// Opens a menu on a right click in a list. The right click leaves the list's selection
// as it was, so the menu's commands act on the entry the user selected before.
void attachPopup(QListWidget* list, QMenu* menu);

// Opens a menu on a right click in a list, on the entry under the mouse: the click selects
// it, so the menu's commands act on it. The commands that need an entry (rowActions) show
// only when there is one under the mouse.
void attachRowPopup(QListWidget* list, QMenu* menu, const QList<QAction*>& rowActions);

// The row of the selected entry of a list, or -1 when none is selected.
int selectedRow(const QListWidget* list);
