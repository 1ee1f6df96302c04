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

SyncSession::~SyncSession() {
    stopPresence();
}

void SyncSession::startPresence() {
    const engine::SyncConfig config = engine::SyncConfig::load();
    if (!config.isSet())
        return;
    m_presence = std::make_unique<engine::Presence>(config);
    m_presence->announce();
    m_refresh.start();
}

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

bool SyncSession::mergeConflictCopies(QWidget* parent) {
    bool changed = false;
    guarded(m_dialogs, parent, [&] {
        QStringList leftAlone;
        for (const engine::ConflictCopy& copy :
             engine::ConflictCopies::find(engine::Paths::dataFolder())) {
            const QString name = QFileInfo(copy.fichier).fileName();
            if (!copy.original.endsWith(QStringLiteral(".db"), Qt::CaseInsensitive)) {
                leftAlone << QStringLiteral("« %1 » (copie de « %2 »)").arg(name, copy.original);
                continue;
            }
            if (m_dialogs.question(
                    parent,
                    QStringLiteral("Le service de synchronisation a laissé une copie en conflit "
                                   "du compte « %1 » : « %2 ».\n\nLa fusionner avec le compte ? "
                                   "Les opérations ajoutées des deux côtés sont gardées ; celles "
                                   "changées des deux côtés vous seront montrées.")
                        .arg(copy.table, name)) != Dialogs::Answer::Yes)
                continue;
            std::optional<engine::ConflictCopyMerge::Prepared> prepared;
            {
                AutomaticBackup::WaitCursor wait;
                prepared = engine::ConflictCopyMerge::prepare(copy);
            }
            if (!prepared) {
                m_dialogs.warning(parent,
                                  QStringLiteral("Aucune sauvegarde antérieure aux deux fichiers "
                                                 "ne contient le compte « %1 » : la copie « %2 » "
                                                 "ne peut pas être fusionnée, elle est laissée "
                                                 "telle quelle.")
                                      .arg(copy.table, name));
                continue;
            }
            if (prepared->plan->conflictCount() > 0) {
                ConflictDialog choices(*prepared->plan, name, parent);
                if (m_dialogs.exec(choices) != QDialog::Accepted)
                    continue;
            }
            {
                AutomaticBackup::WaitCursor wait;
                m_lastSummary = engine::ConflictCopyMerge::apply(*prepared, [&](const QString& m) {
                    AutomaticBackup::WaitCursor::Pause pause;
                    return m_dialogs.question(parent,
                                              m + QStringLiteral("\n\nFusionner quand "
                                                                 "même sans sauvegarde ?")) ==
                           Dialogs::Answer::Yes;
                });
            }
            changed = true;
            if (m_dialogs.question(parent, m_lastSummary +
                                               QStringLiteral("\n\nSupprimer la copie en conflit "
                                                              "« %1 » ?")
                                                   .arg(name)) == Dialogs::Answer::Yes &&
                !QFile::remove(copy.fichier))
                m_dialogs.error(parent, QStringLiteral("Impossible de supprimer « %1 ».")
                                            .arg(QDir::toNativeSeparators(copy.fichier)));
        }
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
        for (engine::Exchange::Incoming& in : all) {
            const QString other = in.ordinateur;
            auto first = engine::Exchange::FirstChoice::KeepLocal;
            switch (in.kind) {
            case Kind::UpToDate:
                continue;
            case Kind::NotArrived:
                if (!in.message.isEmpty())
                    m_dialogs.warning(parent, in.message);
                continue;
            case Kind::FirstExchange:
                if (m_dialogs.question(
                        parent,
                        QStringLiteral("Les données de cet ordinateur et celles de « %1 » n'ont "
                                       "encore jamais été échangées.\n\nPrendre les données de "
                                       "« %1 » à la place de celles de cet ordinateur ? Celles-ci "
                                       "seront d'abord sauvegardées.\n\nNon : les données de cet "
                                       "ordinateur sont gardées, et « %1 » les recevra.")
                            .arg(other)) == Dialogs::Answer::Yes)
                    first = engine::Exchange::FirstChoice::TakeRemote;
                break;
            case Kind::Merge:
                if (in.plan && in.plan->conflictCount() > 0) {
                    ConflictDialog choices(*in.plan, other, parent);
                    if (m_dialogs.exec(choices) != QDialog::Accepted) {
                        summaries << QStringLiteral("Rien n'a été pris de « %1 » : les choix "
                                                    "seront proposés de nouveau.")
                                         .arg(other);
                        continue;
                    }
                    in.choices = choices.choices();
                }
                break;
            default:
                break;
            }
            AutomaticBackup::WaitCursor wait;
            const engine::Exchange::TakeResult done = engine::Exchange::takeIn(
                config, in,
                [&](const QString& message) {
                    AutomaticBackup::WaitCursor::Pause pause;
                    return m_dialogs.question(parent,
                                              message + QStringLiteral("\n\nPrendre quand même les "
                                                                       "données de « %1 » sans "
                                                                       "sauvegarde ?")
                                                            .arg(other)) == Dialogs::Answer::Yes;
                },
                first);
            changed = changed || done.dataChanged;
            if (!done.resume.isEmpty())
                summaries << done.resume;
        }
        if (!summaries.isEmpty())
            m_lastSummary = summaries.join(QStringLiteral("\n\n"));
    });
    if (changed)
        emit dataReplaced();
    return changed;
}
