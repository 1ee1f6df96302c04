#include "Fenetres.h"

#include "ConfigVerifDemarrage.h"
#include "Main.h"

void createWindows(TForm1& main, Dialogs& dialogs) {
    auto* form17 = new TForm17(main, dialogs, &main);
    main.connectCommand(main.VerifierauDemarrage1, [form17]() { form17->ShowModal(); });
}
