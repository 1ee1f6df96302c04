/*
 * Opens the data folder, then completes a category change left unfinished by an earlier session.
 * An EngineError from that second step is reported and gives false, while an exception from
 * opening the folder goes to the caller.
 */
#include "Reprise.h"

#include "ChangementCategories.h"
#include "DataFolder.h"
#include "Dialogs.h"
#include "EngineError.h"
#include "Guard.h"

bool reprendreTravauxInterrompus(Dialogs& dialogs, QWidget* parent) {
    store::openDataFolder();
    try {
        store::TerminerChangementCategories();
        return true;
    } catch (const store::EngineError& e) {
        reportError(dialogs, parent, e,
                    QStringLiteral("La modification des catégories commencée lors d'une séance "
                                   "précédente n'a pas pu être terminée :\n\r%1\n\rElle sera "
                                   "reprise au prochain démarrage."));
    }
    return false;
}
