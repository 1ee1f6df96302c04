#include "Fenetres.h"

#include "Main.h"
#include "SuppVirementAutomatique.h"
#include "SuppVirementAutomatiqueCateg.h"
#include "VirementAuto.h"
#include "VirementAutoCat.h"
#include "VirementCategorie.h"

void createWindows(TForm1& main, Dialogs& dialogs) {
    auto* form2 = new TForm2(main, dialogs, &main);
    auto* form3 = new TForm3(main, dialogs, &main);
    auto* form4 = new TForm4(main, dialogs, &main);
    // The statement opens it on a row of an automatic series (setStatement).
    new TForm14(main, dialogs, &main);
    auto* form15 = new TForm15(main, dialogs, &main);

    form2->setRemovalWindow(form15);
    form3->setRemovalWindow(form15);
    main.connectCommand(main.Viremententrecatgorie1, [form2]() { form2->ShowModal(); });
    main.connectCommand(main.Virementautomatiqueentrecatgorie1, [form3]() { form3->ShowModal(); });
    main.connectCommand(main.Virementautomatiquesuruncompte1, [form4]() { form4->ShowModal(); });
}
