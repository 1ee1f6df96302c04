#include "Fenetres.h"

#include "ChoixCompte.h"
#include "ConfigVerifDemarrage.h"
#include "Main.h"
#include "ModifierAjouterCompte.h"
#include "ModifierEnregistrement.h"
#include "ModifierMenuDescription.h"
#include "ReleveDoperation.h"
#include "Unit7.h"
#include "etatCompte.h"

void createWindows(TForm1& main, Dialogs& dialogs) {
    auto* form5 = new TForm5(main, dialogs, &main);
    auto* form8 = new TForm8(main, dialogs, &main);
    auto* form7 = new TForm7(main, dialogs, *form5, &main);
    auto* form10 = new TForm10(main, dialogs, &main);
    auto* form12 = new TForm12(main, dialogs, &main);
    auto* form17 = new TForm17(main, dialogs, &main);
    auto* form6 = new TForm6(main, dialogs, &main);
    auto* form9 = new TForm9(main, dialogs, form6->CompteAff, &main);
    form6->setEditor([form9]() { form9->ShowModal(); });
    main.connectCommand(main.Relevdopration1, [form6]() { form6->ShowModal(); });

    main.connectCommand(main.Etatcompte1, [form8] { form8->ShowModal(); });
    main.connectCommand(main.Suprimermodifierunecategorie1, [form7] { form7->ShowModal(); });
    main.connectLabel(main.Label6, false, [form7] { form7->ShowModal(); });
    main.connectCommand(main.Suprimermofieruncompte1, [form12] { form12->ShowModal(); });
    main.connectLabel(main.Label4, true, [form12] { form12->ShowModal(); });
    main.connectLabel(main.Label1, true, [form10] { form10->ShowModal(); });
    main.connectCommand(main.VerifierauDemarrage1, [form17] { form17->ShowModal(); });
}
