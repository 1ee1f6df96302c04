#pragma once

class QListWidget;
class QMenu;

// Opens a menu on a right click in a list. The right click leaves the list's selection
// as it was, so the menu's commands act on the entry the user selected before.
void attachPopup(QListWidget* list, QMenu* menu);

// The row of the selected entry of a list, or -1 when none is selected.
int selectedRow(const QListWidget* list);
