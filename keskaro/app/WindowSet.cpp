/*
 * Builds the secondary windows with the main window as parent and wires them together. Menu
 * commands and labels open them through lambdas. Signals and callbacks between windows carry an
 * account and a row, a date or search criteria, so one window can open another at the right place.
 * The windows are reused from one opening to the next, except the editor opened from a search,
 * which is made anew each time. Creation comes first and wiring second, because the links need
 * both ends to exist.
 */
#include "WindowSet.h"

#include "AccountListEditor.h"
#include "AccountSeriesWindow.h"
#include "AccountStateWindow.h"
#include "AutomaticBackup.h"
#include "BackupWindow.h"
#include "CategoryListEditor.h"
#include "CategoryReplacementDialog.h"
#include "CategorySeriesWindow.h"
#include "CategoryTransferRemovalDialog.h"
#include "CategoryTransferWindow.h"
#include "ChartWindow.h"
#include "DescriptionListEditor.h"
#include "ExportCommands.h"
#include "Guard.h"
#include "ImportWindow.h"
#include "MainWindow.h"
#include "OperationEditor.h"
#include "Search.h"
#include "SearchWindow.h"
#include "SeriesRemovalDialog.h"
#include "Settings.h"
#include "StartupCheckSetupWindow.h"
#include "StatementWindow.h"
#include "SyncSession.h"
#include "SyncWindow.h"

#include <initializer_list>

// The lambdas below copy the window pointers but hold main and dialogs by reference, so both must
// outlive the connections. A null sync is accepted and replaced by a session created here.
void createWindows(MainWindow& main, Dialogs& dialogs, SyncSession* sync) {
    // Created once, in this order: some copy the main window's lists as they are made.
    auto* form2 = new CategoryTransferWindow(main, dialogs, &main);
    auto* form3 = new CategorySeriesWindow(main, dialogs, &main);
    auto* form4 = new AccountSeriesWindow(main, dialogs, &main);
    auto* form5 = new CategoryReplacementDialog(main, dialogs, &main);
    auto* form8 = new AccountStateWindow(main, dialogs, &main);
    auto* form6 = new StatementWindow(main, dialogs, &main);
    // Takes the replacement dialog by reference, so form5 has to be created before it.
    auto* form7 = new CategoryListEditor(main, dialogs, *form5, &main);
    auto* form9 = new OperationEditor(main, dialogs, &main);
    auto* form10 = new DescriptionListEditor(main, dialogs, &main);
    auto* form12 = new AccountListEditor(main, dialogs, &main);
    auto* form14 = new SeriesRemovalDialog(main, dialogs, &main);
    auto* form15 = new CategoryTransferRemovalDialog(main, dialogs, &main);
    auto* form17 = new StartupCheckSetupWindow(main, dialogs, &main);
    auto* sauvegardes = new BackupWindow(dialogs, &main);
    auto* recherche = new SearchWindow(main, dialogs, &main);
    auto* graphiques = new ChartWindow(main, dialogs, &main);
    // Imports and their undo are backed up first; when the backup fails, the user decides
    // whether the write goes on without it.
    const engine::BackupBeforeWrite sauvegarde = AutomaticBackup::avantImport(dialogs, &main);
    auto* importReleve = new ImportWindow(main, dialogs, sauvegarde, &main);
    // The main window is the parent of this session and so deletes it. A session passed in keeps
    // its own owner.
    if (!sync)
        sync = new SyncSession(dialogs, &main);
    auto* synchronisation = new SyncWindow(*sync, dialogs, &main);

    // "Toujours au premier plan" switches these with the main window.
    for (QWidget* window : std::initializer_list<QWidget*>{
             form2, form3, form4, form5, form6, form7, form8, form9, form10, form12, form14, form15,
             form17, sauvegardes, recherche, importReleve, graphiques, synchronisation})
        main.registerTopWindow(window);

    // Both transfer windows share one removal dialog. It is created after them, hence a setter
    // instead of a constructor argument.
    form2->setRemovalWindow(form15);
    form3->setRemovalWindow(form15);
    // The statement window gets plain callbacks for editing a row and removing a series, and so
    // need not know the windows that do it.
    form6->setEditor(
        [form9](const QString& compte, qint64 rowId) { form9->ShowModalOn(compte, rowId); });
    form6->setSeriesRemoval(
        [form14](const QString& compte, qint64 rowId) { form14->ShowModalOn(compte, rowId); });
    // Only the statement lists the rows these two windows change.
    QObject::connect(form9, &OperationEditor::operationModifiee, form6,
                     &StatementWindow::rafraichir);
    QObject::connect(form14, &SeriesRemovalDialog::operationsSupprimees, form6,
                     &StatementWindow::rafraichir);

    // The command names are plain strings, so the compiler does not catch a misspelt one. Keep
    // their odd spelling unless the matching name changes too.
    main.connectCommand("Viremententrecatgorie1", [form2] { form2->ShowModal(); });
    main.connectCommand("Virementautomatiqueentrecatgorie1", [form3] { form3->ShowModal(); });
    main.connectCommand("Virementautomatiquesuruncompte1", [form4] { form4->ShowModal(); });
    main.connectCommand("Suprimermofieruncompte1", [form12] { form12->ShowModal(); });
    // The same window as the menu command above: both ways in share one instance and its state.
    main.connectLabel("Label4", true, [form12] { form12->ShowModal(); });
    main.connectCommand("Suprimermodifierunecategorie1", [form7] { form7->ShowModal(); });
    main.connectLabel("Label6", false, [form7] { form7->ShowModal(); });
    main.connectLabel("Label1", true, [form10] { form10->ShowModal(); });
    // ShowModal() reloads the stored settings, so reusing this window shows current values each
    // time.
    main.connectCommand("VerifierauDemarrage1", [form17] { form17->ShowModal(); });
    main.connectCommand("Etatcompte1", [form8] { form8->ShowModal(); });
    main.connectCommand("Relevdopration1", [form6] { form6->ShowModal(); });
    main.connectCommand("Sauvegardes1", [sauvegardes] { sauvegardes->ShowModal(); });
    // A restored backup brings other accounts, categories and descriptions.
    connectGuarded(sauvegardes, &BackupWindow::donneesRestaurees, &main, dialogs,
                   [&main] { main.donneesRemplacees(); });

    // Opens the window on the session chosen above, the same one whose dataReplaced signal is
    // connected below.
    main.connectCommand("Synchronisation1", [synchronisation] { synchronisation->ShowModal(); });
    // Data taken in from another computer brings other rows, accounts and categories.
    connectGuarded(sync, &SyncSession::dataReplaced, &main, dialogs,
                   [&main] { main.donneesRemplacees(); });

    main.connectCommand("Recherchedopration1", [recherche] { recherche->ShowModal(); });
    // The export needs the search window's content as well as the main window and the dialogs, so
    // the three are bound here and the search window only has to call the function.
    recherche->setExport(
        [recherche, &main, &dialogs] { exporterRecherche(*recherche, main, dialogs); });
    // This overload also takes a date, unlike the editor's, so the statement opens for the account
    // and day of the row that was found.
    QObject::connect(recherche, &SearchWindow::releveDemande, form6,
                     [form6](const QString& compte, const QDate& date, qint64 rowId) {
                         form6->ShowModalOn(compte, date, rowId);
                     });
    // A found operation gets an editor of its own, above the search window.
    QObject::connect(
        recherche, &SearchWindow::modificationDemandee, recherche,
        [&main, &dialogs, recherche](const QString& compte, qint64 rowId) {
            // A row changed or removed since the search is told as such.
            if (!guarded(dialogs, recherche, [&] { engine::foundOperation(compte, rowId); }))
                return;
            // A local object parented to the search window: it is destroyed when ShowModalOn()
            // returns, and form9, which belongs to the main window, is left alone. The row was
            // looked up just before, so a missing one is reported without opening an editor.
            OperationEditor editor(main, dialogs, recherche);
            editor.ShowModalOn(compte, rowId);
        });

    main.connectCommand("ImporterReleve1", [importReleve] { importReleve->ShowModal(); });
    // The backup function is captured by copy because the local one is gone when this command
    // runs. Undoing an import thus gets the same backup step as the import window.
    main.connectCommand("AnnulerDernierImport1", [&main, &dialogs, sauvegarde] {
        annulerDernierImport(&main, main, dialogs, sauvegarde);
    });

    main.connectCommand("Graphiques1", [graphiques] { graphiques->ShowModal(); });
    // The chart window hands over its criteria and the search window opens on them. With the
    // search window as context, the connection ends when either window is destroyed.
    QObject::connect(
        graphiques, &ChartWindow::rechercheDemandee, recherche,
        [recherche](const engine::SearchCriteria& criteres) { recherche->ShowModalSur(criteres); });
}
