#pragma once

class Dialogs;
class TForm1;

// Creates every other window of Keskaro once, owned by the main window, and connects
// the menu items and labels that open them.
void createWindows(TForm1& main, Dialogs& dialogs);
