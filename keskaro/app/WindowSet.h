#pragma once

class Dialogs;
class MainWindow;
class SyncSession;

// Creates every other window of Keskaro once, owned by the main window, and connects
// the menu items and labels that open them. The exchange between computers goes through
// `sync` when given (the program's, which also runs at start and quit), else through a
// session of the main window's own.
void createWindows(MainWindow& main, Dialogs& dialogs, SyncSession* sync = nullptr);
