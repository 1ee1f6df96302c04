#pragma once

class Dialogs;
class MainWindow;

// Creates every other window of Keskaro once, owned by the main window, and connects
// the menu items and labels that open them.
void createWindows(MainWindow& main, Dialogs& dialogs);
