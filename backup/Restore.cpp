#include "Backups.h"

#include "BackupInternals.h"
#include "BackupLog.h"
#include "DataFolderLock.h"
#include "EngineError.h"
#include "Paths.h"
#include "RestoreJournal.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <optional>

namespace engine::Backups {

using namespace detail;

namespace {

// Files that SQLite keeps beside a table file while it writes it.
const QStringList CompagnonsTable = {QStringLiteral("-journal"), QStringLiteral("-wal"),
                                     QStringLiteral("-shm")};
QString restoreFolder() {
    return Paths::restoreFolder();
}
QString stagedFile(const QString& chemin) {
    return under(restoreFolder(), QStringLiteral("fichiers/") + chemin);
}
QString setAsideFile(const QString& chemin) {
    return under(restoreFolder(), QStringLiteral("anciens/") + chemin);
}
QString liveFile(const QString& chemin) {
    return under(Paths::dataFolder(), chemin);
}

using Plan = RestoreJournal;

std::optional<Plan> readPlan() {
    QFile file(Paths::restoreJournal());
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return Plan::fromJson(file.readAll(), file.fileName());
}

// Moves a data file and the files SQLite keeps beside it, from one place to another.
void moveWithCompanions(const QString& from, const QString& to) {
    makeFolder(QFileInfo(to).path());
    if (QFileInfo::exists(from))
        renameFile(from, to);
    for (const QString& suffix : CompagnonsTable) {
        if (QFileInfo::exists(from + suffix))
            renameFile(from + suffix, to + suffix);
    }
}

// Brings the data folder to the backup's files. Each step is one rename and is skipped
// when done, so that a switch cut short at any point is finished by running it again.
void applyPlan(const Plan& plan) {
    for (const Plan::Installer& i : plan.installer) {
        const QString staged = stagedFile(i.source);
        const QString live = liveFile(i.cible);
        if (!QFileInfo::exists(staged)) {
            if (!QFileInfo::exists(live))
                throw EngineError(QStringLiteral("La copie de « %1 » a disparu : la restauration "
                                                 "ne peut pas être terminée.")
                                      .arg(native(i.source)));
            continue; // already in place
        }
        // The old file goes aside with its journal: a journal left beside the new file
        // would be played back into it. What was set aside first is never replaced.
        const QString aside = setAsideFile(i.cible);
        moveWithCompanions(live, QFileInfo::exists(aside) ? aside + QStringLiteral(".2") : aside);
        makeFolder(QFileInfo(live).path());
        renameFile(staged, live);
    }
    for (const QString& chemin : plan.retirer)
        moveWithCompanions(liveFile(chemin), setAsideFile(chemin));
    syncFolder(Paths::dataFolder());
    syncFolder(Paths::compteFolder());
}

// Puts back what applyPlan set aside, the other way round.
void undoPlan(const Plan& plan) {
    for (auto it = plan.retirer.crbegin(); it != plan.retirer.crend(); ++it) {
        if (QFileInfo::exists(setAsideFile(*it)))
            moveWithCompanions(setAsideFile(*it), liveFile(*it));
    }
    for (auto it = plan.installer.crbegin(); it != plan.installer.crend(); ++it) {
        const QString live = liveFile(it->cible);
        const bool installed = !QFileInfo::exists(stagedFile(it->source));
        if (QFileInfo::exists(setAsideFile(it->cible))) {
            if (installed)
                renameFile(live, stagedFile(it->source));
            moveWithCompanions(setAsideFile(it->cible), live);
        } else if (installed && !it->existait && QFileInfo::exists(live)) {
            renameFile(live, stagedFile(it->source));
        }
    }
}

// The data file that a backup's file replaces: the present one when it is the same
// fixed table under another case, else the backup's own path.
QString targetOf(const QString& chemin, const QList<Source>& live) {
    if (chemin.compare(CheminInterne, Qt::CaseInsensitive) == 0 ||
        chemin.compare(CheminModele, Qt::CaseInsensitive) == 0) {
        for (const Source& s : live) {
            if (s.chemin.compare(chemin, Qt::CaseInsensitive) == 0)
                return s.chemin;
        }
    }
    return chemin;
}

void removeRestoreFolder() {
    if (!QDir(restoreFolder()).removeRecursively())
        throw EngineError(QStringLiteral("Impossible de supprimer le dossier « %1 ».")
                              .arg(native(restoreFolder())));
    syncFolder(Paths::dataFolder());
}

} // namespace

bool restoreUnfinished() {
    return QFileInfo::exists(Paths::restoreJournal());
}

RestoreRecovery resumeRestore() {
    if (!QFileInfo::exists(restoreFolder()))
        return {};
    const DataFolderLock verrou(Paths::dataFolder(), DataFolderLock::Mode::Exclusive);
    const std::optional<Plan> plan = readPlan();
    if (!plan) {
        // The journal is written once every file is ready: without it the data folder
        // was never touched, and what was being prepared is dropped.
        removeRestoreFolder();
        return {RestoreRecovery::Etat::Annulee, {}};
    }
    applyPlan(*plan);
    QFile::remove(Paths::restoreJournal());
    removeRestoreFolder();
    return {RestoreRecovery::Etat::Terminee, plan->nom};
}

bool restaurer(const QString& nom,
               const std::function<bool(const QString&)>& continuerSansSauvegarde, Origin origin) {
    resumeRestore();
    const Backup s = describe(under(dossier(), nom));
    // A name is one folder of the backup folder, never a path leading out of it.
    if (nom.isEmpty() || nom.startsWith(u'.') || nom.contains(u'/') ||
        !QFileInfo(s.dossier).isDir())
        throw EngineError(QStringLiteral("La sauvegarde « %1 » est introuvable.").arg(nom));
    const auto refuse = [&](const QString& defaut) {
        return EngineError(
            QStringLiteral("La sauvegarde « %1 » est abîmée (%2) : elle ne peut pas être "
                           "restaurée.")
                .arg(nom, defaut));
    };
    if (!s.saine())
        throw refuse(s.defaut);

    // The copies are made beside the data, on the same disk, and their checksums are
    // those of the manifest: the switch puts in place the very bytes that passed the
    // backup's check when it was made.
    Plan plan;
    plan.nom = nom;
    try {
        makeFolder(restoreFolder());
        for (const BackupFile& f : s.fichiers) {
            makeFolder(QFileInfo(stagedFile(f.chemin)).path());
            if (copyToNewFile(under(s.dossier, f.chemin), stagedFile(f.chemin)) != f.empreinte)
                throw refuse(QStringLiteral("contenu modifié « %1 »").arg(native(f.chemin)));
        }
        // On the disk before the journal that will put them in place.
        syncTree(restoreFolder());

        try {
            backUpIfChanged(RaisonAvantRestauration, {nom}, origin);
        } catch (const EngineError& e) {
            if (!continuerSansSauvegarde || !continuerSansSauvegarde(e.message())) {
                removeRestoreFolder();
                return false;
            }
        }

        const QList<Source> live = dataFiles(false);
        QSet<QString> targets;
        for (const BackupFile& f : s.fichiers) {
            const QString cible = targetOf(f.chemin, live);
            if (QFileInfo(liveFile(cible)).isDir())
                throw EngineError(QStringLiteral("« %1 » est un dossier : il ne peut pas être "
                                                 "remplacé par un fichier.")
                                      .arg(native(liveFile(cible))));
            plan.installer.append({f.chemin, cible, QFileInfo::exists(liveFile(cible))});
            targets.insert(cible);
        }
        for (const Source& source : live) {
            if (!targets.contains(source.chemin))
                plan.retirer << source.chemin;
        }
    } catch (const EngineError& e) {
        try {
            removeRestoreFolder();
        } catch (const EngineError& removal) {
            // Dropped by the next start.
            qCWarning(lcBackup).noquote() << "restore folder left behind:" << removal.message();
        }
        throw EngineError(e.message() + QStringLiteral("\nLes données n'ont pas été modifiées."),
                          e.kind());
    }

    // The switch: other programs wait, the journal is written, then the renames.
    std::optional<DataFolderLock> verrou;
    try {
        verrou.emplace(Paths::dataFolder(), DataFolderLock::Mode::Exclusive);
        writeFile(Paths::restoreJournal(), plan.toJson());
        syncFolder(restoreFolder());
    } catch (const EngineError&) {
        QFile::remove(Paths::restoreJournal());
        removeRestoreFolder();
        throw;
    }
    try {
        applyPlan(plan);
    } catch (const EngineError& e) {
        try {
            undoPlan(plan);
            QFile::remove(Paths::restoreJournal());
            removeRestoreFolder();
        } catch (const EngineError&) {
            throw EngineError(e.message() +
                                  QStringLiteral("\nLa restauration sera terminée au prochain "
                                                 "démarrage de Keskaro."),
                              e.kind());
        }
        throw EngineError(e.message() + QStringLiteral("\nLes données sont restées telles "
                                                       "qu'avant la restauration."),
                          e.kind());
    }
    QFile::remove(Paths::restoreJournal());
    syncFolder(restoreFolder());
    try {
        removeRestoreFolder();
    } catch (const EngineError& e) {
        // Only the old files are left there; the next start removes them.
        qCWarning(lcBackup).noquote() << "restore folder left behind:" << e.message();
    }
    return true;
}

} // namespace engine::Backups
