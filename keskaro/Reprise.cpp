#include "Reprise.h"

#include "ChangementCategories.h"
#include "DataFolder.h"
#include "Dialogs.h"
#include "EngineError.h"

bool reprendreTravauxInterrompus(Dialogs& dialogs, QWidget* parent) {
    store::openDataFolder();
    try {
        store::TerminerChangementCategories();
        return true;
    } catch (const store::EngineError& e) {
        dialogs.error(parent,
                      QStringLiteral("La modification des catégories commencée lors d'une séance "
                                     "précédente n'a pas pu être terminée :\n\r") +
                          e.message() +
                          QStringLiteral("\n\rElle sera reprise au prochain démarrage."));
    }
    return false;
}
