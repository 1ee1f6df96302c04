/*
 * Small entry checks that report the problem themselves and return false to stop the caller, plus
 * the wording of a franc equivalent.
 */
#include "ControleSaisie.h"

#include "Conventions.h"
#include "Dialogs.h"
#include "Money.h"

bool champsOperationRemplis(Dialogs& dialogs, QWidget* parent, const QString& description,
                            const QString& montant, const QString& categorie) {
    // The checks stop at the first empty field: with both description and amount empty, only the
    // description is reported.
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

bool debutSerieAvantFin(Dialogs& dialogs, QWidget* parent, const QDate& debut, const QDate& fin) {
    // Equal dates pass, so a series may start and end on the same day.
    if (debut <= fin)
        return true;
    dialogs.warning(parent, QStringLiteral("La date de début est postérieure à la date de fin.\n"
                                           "Aucun virement n'a été enregistré."));
    return false;
}

QString texteFrancs(const QString& avant, const QString& euros, const QString& apres) {
    // No space is added, so the caller's words must bring their own.
    return avant + store::EuroToFranc(euros, store::conventions().decimalSeparator) + apres;
}
