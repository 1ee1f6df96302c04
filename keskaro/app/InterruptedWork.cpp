/*
 * Runs the leftover category change and turns an engine error into a message box and a false
 * result, so the caller can carry on starting.
 */
#include "InterruptedWork.h"

#include "CategoryReplacement.h"
#include "DataFolder.h"
#include "Dialogs.h"
#include "EngineError.h"
#include "Guard.h"

bool resumeInterruptedWork(Dialogs& dialogs, QWidget* parent) {
    // Comes first because the step below works on the files of that folder.
    engine::openDataFolder();
    try {
        engine::finishCategoryReplacement();
        return true;
    } catch (const engine::EngineError& e) {
        reportError(dialogs, parent, e,
                    QStringLiteral("La modification des catégories commencée lors d'une séance "
                                   "précédente n'a pas pu être terminée :\n\r%1\n\rElle sera "
                                   "reprise au prochain démarrage."));
    }
    return false;
}
