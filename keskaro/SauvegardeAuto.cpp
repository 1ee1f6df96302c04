/*
 * Runs the automatic backups around the program's life and its commands, and decides what a
 * failure means each time. At startup and at closing a failed backup only gives a warning, but
 * before a command the user chooses whether to go on, and a refusal stops an import by an
 * exception. An interrupted restoration can also be resumed here, with the startup link then
 * matched to the restored settings.
 */
#include "SauvegardeAuto.h"

#include "AppLog.h"
#include "Autostart.h"
#include "Dialogs.h"
#include "EngineError.h"
#include "Guard.h"
#include "Sauvegardes.h"

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>

namespace SauvegardeAuto {

// Override cursors form a stack: each constructor pushes one and its destructor pops it. A Pause
// must therefore end before the CurseurAttente it interrupts.
CurseurAttente::CurseurAttente() {
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
}
CurseurAttente::~CurseurAttente() {
    QGuiApplication::restoreOverrideCursor();
}
CurseurAttente::Pause::Pause() {
    QGuiApplication::setOverrideCursor(Qt::ArrowCursor);
}
CurseurAttente::Pause::~Pause() {
    QGuiApplication::restoreOverrideCursor();
}

// True means the command may go on: the backup call succeeded, or it failed and the user accepted
// to continue without one.
bool avantCommande(Dialogs& dialogs, QWidget* parent, const QString& raison) {
    QString failure;
    {
        // This block closes before the question is asked, so the box does not open under a wait
        // cursor. That is why the message is carried out in failure.
        const CurseurAttente attente;
        try {
            store::Sauvegardes::sauvegarderSiModifiee(raison);
            return true;
        } catch (const store::EngineError& e) {
            qCWarning(lcApp).noquote() << "automatic backup failed:" << e.message();
            failure = e.message();
        }
    }
    return dialogs.question(parent,
                            QStringLiteral("La sauvegarde automatique des données a échoué :\n%1"
                                           "\n\nVoulez-vous continuer sans sauvegarde ?")
                                .arg(failure)) == Dialogs::Answer::Yes;
}

store::SauvegardeAvantImport avantImport(Dialogs& dialogs, QWidget* parent) {
    // The returned function holds a reference to dialogs and the bare parent pointer, so both must
    // live as long as it may be called.
    return [&dialogs, parent](const QString& raison) {
        // The box goes over the import window when it is the one open.
        QWidget* over =
            QApplication::activeModalWidget() ? QApplication::activeModalWidget() : parent;
        if (!avantCommande(dialogs, over, raison))
            throw store::EngineError(QStringLiteral("Rien n'a été écrit : la sauvegarde "
                                                    "automatique n'a pas pu être faite."));
    };
}

void accorderLienDemarrage(Dialogs& dialogs, QWidget* parent, store::Autostart& autostart) {
    try {
        store::matchLogOnEntry(autostart);
    } catch (const store::EngineError& e) {
        reportError(dialogs, parent, e,
                    QStringLiteral("Le lancement de la vérification des comptes à l'ouverture de "
                                   "session n'a pas pu être accordé aux réglages restaurés :\n%1"
                                   "\n\nRefaites-le par Outils › « Verifier au demarrage du PC "
                                   "l'etat des comptes »."),
                    ErrorBox::Warning);
    }
}

void reprendreRestauration(Dialogs& dialogs, QWidget* parent) {
    using Etat = store::Sauvegardes::Reprise::Etat;
    store::Sauvegardes::Reprise reprise;
    // On an error, guarded gives false and reprise holds no result to act on.
    if (!guarded(dialogs, parent, [&] { reprise = store::Sauvegardes::reprendreRestauration(); }))
        return;
    if (reprise.etat == Etat::Terminee) {
        dialogs.information(parent,
                            QStringLiteral("Une restauration interrompue a été terminée : les "
                                           "données sont celles de la sauvegarde « %1 ».")
                                .arg(reprise.nom));
        // The restored settings may differ from the login entry on this machine, so the two are
        // matched again. A cancelled restoration left the data as it was and needs no such step.
        accorderLienDemarrage(dialogs, parent, *store::defaultAutostart());
    } else if (reprise.etat == Etat::Annulee)
        dialogs.information(parent, QStringLiteral("Une restauration interrompue a été annulée : "
                                                   "les données sont restées telles qu'avant."));
}

void auDemarrage(Dialogs& dialogs, QWidget* parent) {
    try {
        // Declared inside the try block, so the cursor is restored before the handler shows its
        // box.
        const CurseurAttente attente;
        store::Sauvegardes::sauvegardeDemarrage();
    } catch (const store::EngineError& e) {
        reportError(dialogs, parent, e,
                    QStringLiteral("La sauvegarde automatique du démarrage a échoué :\n%1"),
                    ErrorBox::Warning);
    }
}

void aLaFermeture(Dialogs& dialogs, QWidget* parent) {
    try {
        const CurseurAttente attente;
        store::Sauvegardes::sauvegardeFermeture();
    } catch (const store::EngineError& e) {
        reportError(dialogs, parent, e,
                    QStringLiteral("La sauvegarde automatique de fin de session a échoué :\n%1"),
                    ErrorBox::Warning);
    }
}

} // namespace SauvegardeAuto
