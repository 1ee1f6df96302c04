#include "Fenetres.h"

#include "Main.h"
#include "ModifierEnregistrement.h"
#include "ReleveDoperation.h"

void createWindows(TForm1& main, Dialogs& dialogs) {
    auto* form6 = new TForm6(main, dialogs, &main);
    auto* form9 = new TForm9(main, dialogs, form6->CompteAff, &main);
    form6->setEditor([form9]() { form9->ShowModal(); });
    main.connectCommand(main.Relevdopration1, [form6]() { form6->ShowModal(); });
}
