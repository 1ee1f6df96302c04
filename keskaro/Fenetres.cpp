#include "Fenetres.h"

#include "Main.h"

void createWindows(TForm1& main, Dialogs& dialogs) {
    (void)main;
    (void)dialogs;
}
