/*
 * Wraps the engine's backup and restore calls for the user interface: a wait cursor while they run
 * and a message box when they fail. Before a command, a failed backup becomes a question whose
 * answer decides whether the command goes on. At start and at closing, a failure is only a
 * warning. An interrupted restore is settled first at start, and its outcome is told to the user.
 */
#include "AutomaticBackup.h"

#include "AppLog.h"
#include "Autostart.h"
#include "Backups.h"
#include "Dialogs.h"
#include "EngineError.h"
#include "Guard.h"

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>

namespace AutomaticBackup {

// Qt keeps override cursors on a stack, so each one set must be restored once. Tying the pair to
// an object's lifetime holds that rule when an exception leaves the block.
WaitCursor::WaitCursor() {
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
}
WaitCursor::~WaitCursor() {
    QGuiApplication::restoreOverrideCursor();
}
// Puts an arrow on top of the wait cursor; its destructor uncovers the wait cursor again. A pause
// must therefore end before the WaitCursor it interrupts.
WaitCursor::Pause::Pause() {
    QGuiApplication::setOverrideCursor(Qt::ArrowCursor);
}
WaitCursor::Pause::~Pause() {
    QGuiApplication::restoreOverrideCursor();
}

// Returns true when the backup call succeeded or the user agrees to go on without it, false when
// the user declines.
bool avantCommande(Dialogs& dialogs, QWidget* parent, const QString& raison) {
    QString failure;
    {
        // Lives only in this inner block, so the normal cursor is back before the question
        // appears. That is why the error text is kept in a variable outside it.
        const WaitCursor attente;
        try {
            engine::Backups::backUpIfChanged(raison);
            return true;
        } catch (const engine::EngineError& e) {
            qCWarning(lcApp).noquote() << "automatic backup failed:" << e.message();
            failure = e.message();
        }
    }
    return dialogs.question(parent,
                            QStringLiteral("La sauvegarde automatique des données a échoué :\n%1"
                                           "\n\nVoulez-vous continuer sans sauvegarde ?")
                                .arg(failure)) == Dialogs::Answer::Yes;
}

// Turns a refusal into an EngineError, which stops the caller before it writes. The returned
// function keeps a reference to dialogs and the bare parent pointer, so both must outlive it.
engine::BackupBeforeWrite avantImport(Dialogs& dialogs, QWidget* parent) {
    return [&dialogs, parent](const QString& raison) {
        // The box goes over the import window when it is the one open.
        QWidget* over =
            QApplication::activeModalWidget() ? QApplication::activeModalWidget() : parent;
        if (!avantCommande(dialogs, over, raison))
            throw engine::EngineError(QStringLiteral("Rien n'a été écrit : la sauvegarde "
                                                     "automatique n'a pas pu être faite."));
    };
}

// Errors are reported here and not passed on: the restore itself is done, and only the log-on
// entry is left to be set by hand.
void accorderLienDemarrage(Dialogs& dialogs, QWidget* parent, engine::Autostart& autostart) {
    try {
        engine::matchLogOnEntry(autostart);
    } catch (const engine::EngineError& e) {
        reportError(dialogs, parent, e,
                    QStringLiteral("Le lancement de la vérification des comptes à l'ouverture de "
                                   "session n'a pas pu être accordé aux réglages restaurés :\n%1"
                                   "\n\nRefaites-le par Outils › « Verifier au demarrage du PC "
                                   "l'etat des comptes »."),
                    ErrorBox::Warning);
    }
}

void resumeRestore(Dialogs& dialogs, QWidget* parent) {
    using Etat = engine::Backups::RestoreRecovery::Etat;
    // Filled inside the guarded call; after a failure the function returns without looking at it.
    engine::Backups::RestoreRecovery reprise;
    if (!guarded(dialogs, parent, [&] { reprise = engine::Backups::resumeRestore(); }))
        return;
    // Just two outcomes are announced, finished and cancelled. In any other state the start goes
    // on without a message.
    if (reprise.etat == Etat::Terminee) {
        dialogs.information(parent,
                            QStringLiteral("Une restauration interrompue a été terminée : les "
                                           "données sont celles de la sauvegarde « %1 ».")
                                .arg(reprise.nom));
        // Needed only after a finished restore, which may have brought in other check settings. A
        // cancelled one leaves the settings, and so the entry, as they were.
        accorderLienDemarrage(dialogs, parent, *engine::defaultAutostart());
    } else if (reprise.etat == Etat::Annulee)
        dialogs.information(parent, QStringLiteral("Une restauration interrompue a été annulée : "
                                                   "les données sont restées telles qu'avant."));
}

// The cursor object belongs to the try block, so it is destroyed before the handler runs and the
// warning appears with the normal cursor. The start goes on after a failure.
void auDemarrage(Dialogs& dialogs, QWidget* parent) {
    try {
        const WaitCursor attente;
        engine::Backups::startupBackup();
    } catch (const engine::EngineError& e) {
        reportError(dialogs, parent, e,
                    QStringLiteral("La sauvegarde automatique du démarrage a échoué :\n%1"),
                    ErrorBox::Warning);
    }
}

// Same pattern as at start: a failed backup warns but does not keep the program from closing.
void aLaFermeture(Dialogs& dialogs, QWidget* parent) {
    try {
        const WaitCursor attente;
        engine::Backups::closingBackup();
    } catch (const engine::EngineError& e) {
        reportError(dialogs, parent, e,
                    QStringLiteral("La sauvegarde automatique de fin de session a échoué :\n%1"),
                    ErrorBox::Warning);
    }
}

} // namespace AutomaticBackup
