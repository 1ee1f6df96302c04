/*
 * Builds the secondary windows and wires them together, so that they need not know one another:
 * the links between them are functions and signal connections made here. Each window is created
 * once as a child of the main window, which deletes it, and menu commands and labels then open
 * that same instance again and again. Creation comes first, then the links between windows, then
 * the commands that open them.
 */
#include "Fenetres.h"

#include "ChoixCompte.h"
#include "ConfigVerifDemarrage.h"
#include "Exportation.h"
#include "FenetreGraphiques.h"
#include "FenetreSauvegardes.h"
#include "Guard.h"
#include "ImportReleve.h"
#include "Main.h"
#include "ModifierAjouterCompte.h"
#include "ModifierEnregistrement.h"
#include "ModifierMenuDescription.h"
#include "Recherche.h"
#include "RechercheDoperation.h"
#include "ReleveDoperation.h"
#include "SauvegardeAuto.h"
#include "Settings.h"
#include "SuppVirementAutomatique.h"
#include "SuppVirementAutomatiqueCateg.h"
#include "Unit7.h"
#include "VirementAuto.h"
#include "VirementAutoCat.h"
#include "VirementCategorie.h"
#include "etatCompte.h"

#include <initializer_list>

// Called once the main window exists. The handlers outlive this call: they copy the window
// pointers but hold main and dialogs by reference, so both must live as long as the windows.
void createWindows(TForm1& main, Dialogs& dialogs) {
    // Created once, in this order: some copy the main window's lists as they are made.
    auto* form2 = new TForm2(main, dialogs, &main);
    auto* form3 = new TForm3(main, dialogs, &main);
    auto* form4 = new TForm4(main, dialogs, &main);
    auto* form5 = new TForm5(main, dialogs, &main);
    auto* form8 = new TForm8(main, dialogs, &main);
    auto* form6 = new TForm6(main, dialogs, &main);
    // Takes form5 by reference, so form5 has to be created before it.
    auto* form7 = new TForm7(main, dialogs, *form5, &main);
    auto* form9 = new TForm9(main, dialogs, &main);
    auto* form10 = new TForm10(main, dialogs, &main);
    auto* form12 = new TForm12(main, dialogs, &main);
    auto* form14 = new TForm14(main, dialogs, &main);
    auto* form15 = new TForm15(main, dialogs, &main);
    auto* form17 = new TForm17(main, dialogs, &main);
    auto* sauvegardes = new FenetreSauvegardes(dialogs, &main);
    auto* recherche = new RechercheDoperation(main, dialogs, &main);
    auto* graphiques = new TFormGraphiques(main, dialogs, &main);
    // Imports and their undo are backed up first; when the backup fails, the user decides
    // whether the write goes on without it.
    const store::SauvegardeAvantImport sauvegarde = SauvegardeAuto::avantImport(dialogs, &main);
    // Gets the same backup step as the undo command below, so importing and undoing an import are
    // protected alike.
    auto* importReleve = new ImportReleve(main, dialogs, sauvegarde, &main);

    // "Toujours au premier plan" switches these with the main window.
    for (QWidget* window : std::initializer_list<QWidget*>{
             form2, form3, form4, form5, form6, form7, form8, form9, form10, form12, form14, form15,
             form17, sauvegardes, recherche, importReleve, graphiques})
        main.registerTopWindow(window);

    // One removal window serves both form2 and form3.
    form2->setRemovalWindow(form15);
    form3->setRemovalWindow(form15);
    // The statement opens its editor and its series removal through functions, which pass the
    // account and the row to work on.
    form6->setEditor(
        [form9](const QString& compte, qint64 rowId) { form9->ShowModalOn(compte, rowId); });
    form6->setSeriesRemoval(
        [form14](const QString& compte, qint64 rowId) { form14->ShowModalOn(compte, rowId); });
    // Only the statement lists the rows these two windows change.
    QObject::connect(form9, &TForm9::operationModifiee, form6, &TForm6::rafraichir);
    QObject::connect(form14, &TForm14::operationsSupprimees, form6, &TForm6::rafraichir);

    main.connectCommand("Viremententrecatgorie1", [form2] { form2->ShowModal(); });
    main.connectCommand("Virementautomatiqueentrecatgorie1", [form3] { form3->ShowModal(); });
    main.connectCommand("Virementautomatiquesuruncompte1", [form4] { form4->ShowModal(); });
    // A command and a label open the same window here, as they do for form7 below.
    main.connectCommand("Suprimermofieruncompte1", [form12] { form12->ShowModal(); });
    main.connectLabel("Label4", true, [form12] { form12->ShowModal(); });
    main.connectCommand("Suprimermodifierunecategorie1", [form7] { form7->ShowModal(); });
    main.connectLabel("Label6", false, [form7] { form7->ShowModal(); });
    main.connectLabel("Label1", true, [form10] { form10->ShowModal(); });
    main.connectCommand("VerifierauDemarrage1", [form17] { form17->ShowModal(); });
    main.connectCommand("Etatcompte1", [form8] { form8->ShowModal(); });
    main.connectCommand("Relevdopration1", [form6] { form6->ShowModal(); });
    main.connectCommand("Sauvegardes1", [sauvegardes] { sauvegardes->ShowModal(); });
    // A restored backup brings other accounts, categories and descriptions.
    connectGuarded(sauvegardes, &FenetreSauvegardes::donneesRestaurees, &main, dialogs,
                   [&main] { main.donneesRemplacees(); });

    main.connectCommand("Recherchedopration1", [recherche] { recherche->ShowModal(); });
    recherche->setExport(
        [recherche, &main, &dialogs] { exporterRecherche(*recherche, main, dialogs); });
    // form6 is the receiver, so Qt drops the connection if that window is destroyed first.
    QObject::connect(recherche, &RechercheDoperation::releveDemande, form6,
                     [form6](const QString& compte, const QDate& date, qint64 rowId) {
                         form6->ShowModalOn(compte, date, rowId);
                     });
    // A found operation gets an editor of its own, above the search window.
    QObject::connect(
        recherche, &RechercheDoperation::modificationDemandee, recherche,
        [&main, &dialogs, recherche](const QString& compte, qint64 rowId) {
            // A row changed or removed since the search is told as such.
            if (!guarded(dialogs, recherche, [&] { store::operationTrouvee(compte, rowId); }))
                return;
            // On the stack, as ShowModalOn() returns only once the editor is closed. Its parent is
            // the search window, which keeps it above that window; the shared form9 belongs to the
            // main window instead.
            TForm9 editor(main, dialogs, recherche);
            editor.ShowModalOn(compte, rowId);
        });

    main.connectCommand("ImporterReleve1", [importReleve] { importReleve->ShowModal(); });
    // The backup step is copied into the handler, since the local variable is gone by the time the
    // command is used.
    main.connectCommand("AnnulerDernierImport1", [&main, &dialogs, sauvegarde] {
        annulerDernierImport(&main, main, dialogs, sauvegarde);
    });

    main.connectCommand("Graphiques1", [graphiques] { graphiques->ShowModal(); });
    QObject::connect(graphiques, &TFormGraphiques::rechercheDemandee, recherche,
                     [recherche](const store::CriteresRecherche& criteres) {
                         recherche->ShowModalSur(criteres);
                     });
}
