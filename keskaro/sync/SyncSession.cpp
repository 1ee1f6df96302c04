/*
 * Runs the exchange of accounts with other computers around the life of the program: it takes in
 * their data at start, announces that the program is open here while it runs, and publishes at
 * quit. Conflict copies left by a sync service are merged with the accounts through the same
 * choice dialog as the exchanges. Work that can fail mostly runs inside guarded, with the dialogs
 * and the parent window passed along. Merges and exchanges leave their text in m_lastSummary, and
 * dataReplaced tells listeners that the accounts have changed. The presence object and its timer
 * go together: both are started by startPresence and ended by stopPresence.
 */
#include "SyncSession.h"

#include "AutomaticBackup.h"
#include "ConflictCopies.h"
#include "ConflictCopyMerge.h"
#include "ConflictDialog.h"
#include "Dialogs.h"
#include "EngineError.h"
#include "Exchange.h"
#include "Guard.h"
#include "Paths.h"
#include "SnapshotChanged.h"
#include "SyncConfig.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QWidget>

namespace {

Q_LOGGING_CATEGORY(lcSyncSession, "keskaro.sync.session", QtWarningMsg)

constexpr int RefreshMs = 60 * 1000;

} // namespace

// The timer is only configured here; it starts once a presence has been announced. The handler
// catches EngineError itself because it runs from the event loop, with no caller to report to.
SyncSession::SyncSession(Dialogs& dialogs, QObject* parent) : QObject(parent), m_dialogs(dialogs) {
    m_refresh.setInterval(RefreshMs);
    connect(&m_refresh, &QTimer::timeout, this, [this] {
        if (!m_presence)
            return;
        try {
            m_presence->refresh();
        } catch (const engine::EngineError& e) {
            // The shared folder may be away for a while (an unplugged disk): said at quit.
            qCWarning(lcSyncSession).noquote() << "presence not refreshed:" << e.message();
        }
    });
}

// Covers an end without atQuit. After atQuit the presence is already gone and this does nothing
// more.
SyncSession::~SyncSession() {
    stopPresence();
}

// Does nothing when no synchronisation is set. Errors from announce go to the caller, so both
// callers wrap this in guarded; the timer is then not started.
void SyncSession::startPresence() {
    const engine::SyncConfig config = engine::SyncConfig::load();
    if (!config.isSet())
        return;
    m_presence = std::make_unique<engine::Presence>(config);
    m_presence->announce();
    m_refresh.start();
}

// Can be called any number of times, since it returns when there is no presence. A failed
// withdrawal is only logged, and the object is dropped all the same, so quitting, the destructor
// and a change of setting can go on.
void SyncSession::stopPresence() {
    m_refresh.stop();
    if (!m_presence)
        return;
    try {
        m_presence->withdraw();
    } catch (const engine::EngineError& e) {
        qCWarning(lcSyncSession).noquote() << "presence not withdrawn:" << e.message();
    }
    m_presence.reset();
}

// The order matters. Conflict copies are dealt with first, even when no synchronisation is set;
// then the other open computers are listed before this one announces itself; the exchange comes
// last. mergeConflictCopies does not emit dataReplaced, so it is done here, whereas receive emits
// its own.
void SyncSession::atStart(QWidget* parent) {
    if (mergeConflictCopies(parent))
        emit dataReplaced();
    guarded(m_dialogs, parent, [&] {
        const engine::SyncConfig config = engine::SyncConfig::load();
        if (!config.isSet())
            return;
        const QDateTime now = QDateTime::currentDateTime();
        QStringList open;
        for (const engine::Presence::Entry& other : engine::Presence(config).othersOpen(now))
            open << engine::Presence::text(other, now) + u'.';
        if (!open.isEmpty())
            m_dialogs.information(
                parent, open.join(u'\n') + QStringLiteral("\n\nVous pouvez travailler ici aussi : "
                                                          "les changements des deux ordinateurs "
                                                          "seront fusionnés."));
        startPresence();
    });
    receive(parent);
}

// The old presence is withdrawn first, through the object built from the former setting.
// startPresence then loads the new one, and leaves no presence if synchronisation was turned off.
void SyncSession::settingChanged(QWidget* parent) {
    stopPresence();
    guarded(m_dialogs, parent, [&] { startPresence(); });
}

// The presence is withdrawn after the publication, so this computer stays announced while its data
// is being written. The result of publish is not used: the withdrawal follows either way.
void SyncSession::atQuit(QWidget* parent) {
    if (engine::SyncConfig::load().isSet())
        publish(parent);
    stopPresence();
}

bool SyncSession::publish(QWidget* parent) {
    return guarded(m_dialogs, parent, [&] {
        AutomaticBackup::WaitCursor wait;
        engine::Exchange::publish(engine::SyncConfig::load());
    });
}

// Returns whether an account changed and leaves the signal to the caller.
bool SyncSession::mergeConflictCopies(QWidget* parent) {
    bool changed = false;
    guarded(m_dialogs, parent, [&] {
        QStringList leftAlone;
        QList<engine::ConflictCopy> tables;
        for (const engine::ConflictCopy& copy :
             engine::ConflictCopies::find(engine::Paths::dataFolder())) {
            // Only copies of account files can be merged. The test ignores case, so an original
            // ending in ".DB" counts as an account; anything else is only named to the user in one
            // message at the end.
            if (copy.original.endsWith(QStringLiteral(".db"), Qt::CaseInsensitive))
                tables << copy;
            else
                leftAlone << QStringLiteral("« %1 » (copie de « %2 »)")
                                 .arg(QFileInfo(copy.fichier).fileName(), copy.original);
        }
        changed = offerCopies(tables, parent, true);
        if (!leftAlone.isEmpty())
            m_dialogs.information(
                parent, QStringLiteral("Le service de synchronisation a laissé ces copies en "
                                       "conflit de vos réglages : %1. Keskaro les laisse telles "
                                       "quelles ; comparez-les avec vos fichiers et supprimez-les "
                                       "vous-même.")
                            .arg(leftAlone.join(QStringLiteral(", "))));
    });
    return changed;
}

// Offers again the copies that were refused earlier and moved out of the accounts folder. Unlike
// mergeConflictCopies it emits dataReplaced itself.
bool SyncSession::mergeSetAsideCopies(QWidget* parent) {
    bool changed = false;
    guarded(m_dialogs, parent, [&] {
        changed = offerCopies(engine::ConflictCopyMerge::setAsideCopies(), parent, false);
    });
    if (changed)
        emit dataReplaced();
    return changed;
}

// Takes the copies one at a time: question, preparation, choices if there are conflicts, merge,
// then the offer to delete the copy. Giving up on one copy moves on to the next. inDataFolder says
// where the copies lie, which decides the wording and what a refusal does. The result is true as
// soon as one copy has been merged.
bool SyncSession::offerCopies(const QList<engine::ConflictCopy>& copies, QWidget* parent,
                              bool inDataFolder) {
    bool changed = false;
    QStringList setAside;
    for (const engine::ConflictCopy& copy : copies) {
        const QString name = QFileInfo(copy.fichier).fileName();
        const QString question =
            inDataFolder
                ? QStringLiteral("Le service de synchronisation a laissé une copie en conflit "
                                 "du compte « %1 » : « %2 ».\n\nLa fusionner avec le compte ? "
                                 "Les opérations ajoutées des deux côtés sont gardées ; celles "
                                 "changées des deux côtés vous seront montrées.\n\nNon : la "
                                 "copie est mise de côté, hors du dossier des comptes, et vous "
                                 "pourrez la fusionner plus tard (Fichier > Synchronisation...).")
                : QStringLiteral("La copie en conflit « %2 » du compte « %1 » a été mise de "
                                 "côté.\n\nLa fusionner maintenant avec le compte ? Les "
                                 "opérations ajoutées des deux côtés sont gardées ; celles "
                                 "changées des deux côtés vous seront montrées.\n\nNon : elle "
                                 "reste de côté.");
        // The two wordings use %1 and %2 in opposite orders; arg fills them by number, so the
        // account comes first in the call for both. A refused copy that is already set aside
        // simply stays there.
        if (m_dialogs.question(parent, question.arg(copy.table, name)) != Dialogs::Answer::Yes) {
            if (!inDataFolder)
                continue;
            // Caught here so that one copy that cannot be moved is reported and the loop carries
            // on with the others.
            try {
                const engine::ConflictCopy moved = engine::ConflictCopyMerge::setAside(copy);
                setAside << QStringLiteral("« %1 » dans « %2 »")
                                .arg(name,
                                     QDir::toNativeSeparators(QFileInfo(moved.fichier).path()));
            } catch (const engine::EngineError& e) {
                m_dialogs.error(parent, e.message());
            }
            continue;
        }
        // Declared outside the block so that it survives it: the block exists only to end the wait
        // cursor before a dialog opens.
        std::optional<engine::ConflictCopyMerge::Prepared> prepared;
        {
            AutomaticBackup::WaitCursor wait;
            prepared = engine::ConflictCopyMerge::prepare(copy);
        }
        // A merge needs a backup older than both files as its common starting point. Without one
        // the copy is left where it is.
        if (!prepared) {
            m_dialogs.warning(parent,
                              QStringLiteral("Aucune sauvegarde antérieure aux deux fichiers "
                                             "ne contient le compte « %1 » : la copie « %2 » "
                                             "ne peut pas être fusionnée, elle est laissée "
                                             "telle quelle.")
                                  .arg(copy.table, name));
            continue;
        }
        // The dialog settles the prepared plan in place, so the merge below works on the user's
        // choices. Cancelling skips this copy before anything is applied or deleted.
        if (prepared->plan->conflictCount() > 0) {
            ConflictDialog choices(*prepared->plan, name, parent);
            if (m_dialogs.exec(choices) != QDialog::Accepted)
                continue;
        }
        {
            AutomaticBackup::WaitCursor wait;
            // The callback asks whether to merge without a backup. It runs inside the wait
            // cursor's scope, hence the Pause around the question.
            m_lastSummary = engine::ConflictCopyMerge::apply(*prepared, [&](const QString& m) {
                AutomaticBackup::WaitCursor::Pause pause;
                return m_dialogs.question(parent, m + QStringLiteral("\n\nFusionner quand "
                                                                     "même sans sauvegarde ?")) ==
                       Dialogs::Answer::Yes;
            });
        }
        // Set before the deletion is offered: the account has changed whatever becomes of the
        // copy.
        changed = true;
        // The file is removed only after a Yes, and the error shows only if that removal fails.
        // arg applies to the literal alone, so a percent sign in the summary is not taken for a
        // placeholder.
        if (m_dialogs.question(parent,
                               m_lastSummary + QStringLiteral("\n\nSupprimer la copie en conflit "
                                                              "« %1 » ?")
                                                   .arg(name)) == Dialogs::Answer::Yes &&
            !QFile::remove(copy.fichier))
            m_dialogs.error(parent, QStringLiteral("Impossible de supprimer « %1 ».")
                                        .arg(QDir::toNativeSeparators(copy.fichier)));
    }
    // Copies set aside are announced together after the loop, with one wording for a single copy
    // and another for several.
    if (setAside.size() == 1)
        m_dialogs.information(
            parent, QStringLiteral("La copie en conflit %1 a été mise de côté, hors du dossier des "
                                   "comptes : elle n'est pas lue comme un compte. Fichier > "
                                   "Synchronisation... vous la proposera de nouveau.")
                        .arg(setAside.first()));
    else if (setAside.size() > 1)
        m_dialogs.information(
            parent, QStringLiteral("Ces copies en conflit ont été mises de côté, hors du dossier "
                                   "des comptes : %1. Elles ne sont pas lues comme des comptes ; "
                                   "Fichier > Synchronisation... vous les proposera de nouveau.")
                        .arg(setAside.join(QStringLiteral(", "))));
    return changed;
}

// Takes in what the other computers have published, one computer after the other. Every arrival is
// prepared first, then each goes through questions, choices and takeIn, and the summaries are
// joined at the end.
bool SyncSession::receive(QWidget* parent) {
    using Kind = engine::Exchange::Incoming::Kind;
    bool changed = false;
    guarded(m_dialogs, parent, [&] {
        const engine::SyncConfig config = engine::SyncConfig::load();
        if (!config.isSet())
            return;
        QList<engine::Exchange::Incoming> all;
        {
            AutomaticBackup::WaitCursor wait;
            all = engine::Exchange::prepare(config);
        }
        QStringList summaries;
        // A copy, not a reference, because a retry replaces it with a newer snapshot of the same
        // computer.
        for (engine::Exchange::Incoming in : all) {
            // Set when the snapshot was removed by the sync service while it was read: the
            // newest one of that computer is tried instead.
            QString changedWhileRead;
            // At most three attempts for one computer. A break inside the switch leaves only the
            // switch, so the flag nothing carries the decision to stop out to this loop.
            for (int attempt = 1;; ++attempt) {
                // Copied because in is replaced on a retry. The first choice and the flag are also
                // reset on each attempt, so a newer snapshot is asked about afresh.
                const QString other = in.ordinateur;
                auto first = engine::Exchange::FirstChoice::KeepLocal;
                bool nothing = false;
                switch (in.kind) {
                case Kind::UpToDate:
                    nothing = true;
                    break;
                case Kind::NotArrived:
                    if (!in.message.isEmpty())
                        m_dialogs.warning(parent, in.message);
                    nothing = true;
                    break;
                // Answering No does not skip the exchange: takeIn is still called, with KeepLocal.
                case Kind::FirstExchange:
                    if (m_dialogs.question(
                            parent, QStringLiteral(
                                        "Les données de cet ordinateur et celles de « %1 » n'ont "
                                        "encore jamais été échangées.\n\nPrendre les données de "
                                        "« %1 » à la place de celles de cet ordinateur ? Celles-ci "
                                        "seront d'abord sauvegardées.\n\nNon : les données de cet "
                                        "ordinateur sont gardées, et « %1 » les recevra.")
                                        .arg(other)) == Dialogs::Answer::Yes)
                        first = engine::Exchange::FirstChoice::TakeRemote;
                    break;
                case Kind::Merge:
                    // A merge without conflicts asks nothing and goes straight to takeIn.
                    if (in.plan && in.plan->conflictCount() > 0) {
                        ConflictDialog choices(*in.plan, other, parent);
                        if (m_dialogs.exec(choices) != QDialog::Accepted) {
                            summaries << QStringLiteral("Rien n'a été pris de « %1 » : les choix "
                                                        "seront proposés de nouveau.")
                                             .arg(other);
                            // The refusal has its own summary line. Clearing the text keeps the
                            // note about an incomplete snapshot, added below, from appearing as
                            // well.
                            changedWhileRead.clear();
                            nothing = true;
                            break;
                        }
                        // Read while the dialog still exists, and carried in the arrival itself so
                        // that takeIn receives the lines with the settled plan.
                        in.choices = choices.choices();
                    }
                    break;
                default:
                    break;
                }
                if (nothing) {
                    // Reached with a text when a snapshot vanished during the reading and the one
                    // tried in its place gave nothing to take.
                    if (!changedWhileRead.isEmpty())
                        summaries << changedWhileRead +
                                         QStringLiteral(" Le plus récent n'est pas encore "
                                                        "complet : rien n'a été pris pour "
                                                        "l'instant.");
                    break;
                }
                engine::Exchange::TakeResult done;
                try {
                    AutomaticBackup::WaitCursor wait;
                    // As in offerCopies, the callback asks whether to go on without a backup and
                    // pauses the wait cursor meanwhile.
                    done = engine::Exchange::takeIn(
                        config, in,
                        [&](const QString& message) {
                            AutomaticBackup::WaitCursor::Pause pause;
                            return m_dialogs.question(
                                       parent,
                                       message + QStringLiteral("\n\nPrendre quand même les "
                                                                "données de « %1 » sans "
                                                                "sauvegarde ?")
                                                     .arg(other)) == Dialogs::Answer::Yes;
                        },
                        first);
                } catch (const engine::SnapshotChanged& e) {
                    // If the snapshot changes during attempts 1 and 2, a newer one is prepared
                    // each time; on attempt 3 the exception goes on to guarded.
                    if (attempt == 3)
                        throw;
                    // Kept for the summary, which then explains why a newer snapshot was used. The
                    // continue moves on to the next attempt with the new arrival, whose kind may
                    // differ from the first.
                    changedWhileRead = e.message();
                    AutomaticBackup::WaitCursor wait;
                    in = engine::Exchange::prepareFrom(config, other);
                    continue;
                }
                // Accumulates over the computers: one that brought nothing does not erase a change
                // brought by an earlier one.
                changed = changed || done.dataChanged;
                // Puts the note about the replaced snapshot first, then the normal summary on a
                // new line if there is one.
                if (!changedWhileRead.isEmpty())
                    done.resume = changedWhileRead + QStringLiteral(" Le plus récent a été pris.") +
                                  (done.resume.isEmpty() ? QString() : u'\n' + done.resume);
                if (!done.resume.isEmpty())
                    summaries << done.resume;
                break;
            }
        }
        // With nothing to say, the summary of the previous operation is kept.
        if (!summaries.isEmpty())
            m_lastSummary = summaries.join(QStringLiteral("\n\n"));
    });
    // Emitted once, after all the computers are done, so listeners do not reload between two
    // exchanges.
    if (changed)
        emit dataReplaced();
    return changed;
}
