/*
 * Holds the checks and the franc text that entry windows share; refusals are shown here, so
 * callers only have to stop on false.
 */
#include "EntryChecks.h"

#include "AmountText.h"
#include "Conventions.h"
#include "Dialogs.h"
#include "Transfers.h"

// The fields are tested in turn and the first empty one ends the check, so the user gets one box
// at a time.
bool champsOperationRemplis(Dialogs& dialogs, QWidget* parent, const QString& description,
                            const QString& montant, const QString& categorie) {
    if (description.isEmpty()) {
        dialogs.error(parent, QStringLiteral("Vous n'avez pas indiqué de référence"));
        return false;
    }
    if (montant.isEmpty()) {
        dialogs.error(parent, QStringLiteral("Vous n'avez pas indiqué de montant"));
        return false;
    }
    if (categorie.isEmpty()) {
        dialogs.error(parent, QStringLiteral("Vous n'avez pas indiqué de catégorie"));
        return false;
    }
    return true;
}

bool transferAccepted(Dialogs& dialogs, QWidget* parent, const engine::TransferCheck& check) {
    if (check.accepted())
        return true;
    if (check.warning)
        dialogs.warning(parent, check.refusal);
    else
        dialogs.error(parent, check.refusal);
    return false;
}

// The euro text is converted with the decimal separator of the current conventions.
QString texteFrancs(const QString& avant, const QString& euros, const QString& apres) {
    return avant + engine::euroToFranc(euros, engine::conventions().decimalSeparator) + apres;
}
