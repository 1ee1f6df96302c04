#include "Fenetres.h"

#include "Main.h"
#include "etatCompte.h"

void createWindows(TForm1& main, Dialogs& dialogs) {
    auto* etatCompte = new TForm8(main, dialogs, &main);
    main.connectCommand(main.Etatcompte1, [etatCompte]() { etatCompte->ShowModal(); });
}
