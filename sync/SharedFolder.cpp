#include "SharedFolder.h"

#include "BackupInternals.h"
#include "Conventions.h"
#include "DataSetCopy.h"
#include "EngineError.h"
#include "KeskaroVersion.h"
#include "Manifest.h"
#include "OperationIdentities.h"
#include "SnapshotChanged.h"
#include "SyncLog.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <algorithm>
#include <functional>

namespace engine::SharedFolder {

using namespace Backups::detail;
using Backups::BackupFile;

namespace {

const QString FormatNom = QStringLiteral("yyyy-MM-dd_HHmmss-zzz");
const QString PresenceName = QStringLiteral("presence");

bool isSnapshotName(const QString& name) {
    static const QRegularExpression pattern(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}_\\d{6}-\\d{3}$"));
    return pattern.match(name).hasMatch();
}

QString newIdentity() {
    quint32 words[4];
    QRandomGenerator::system()->fillRange(words);
    return QString::fromLatin1(
        QByteArray(reinterpret_cast<const char*>(words), sizeof(words)).toHex());
}

QByteArray readManifestBytes(const QString& folder, bool* found) {
    QFile file(under(folder, Manifeste));
    *found = file.open(QIODevice::ReadOnly);
    return *found ? file.read(1 << 20) : QByteArray();
}

// A snapshot folder as its manifest describes it, whatever the state of its files.
Snapshot describe(const QString& folder, const QString& computer) {
    Snapshot s;
    s.ordinateur = computer;
    s.nom = QFileInfo(folder).fileName();
    s.dossier = QDir(folder).absolutePath();
    bool found = false;
    const QByteArray bytes = readManifestBytes(folder, &found);
    if (const std::optional<Manifest> m = found ? Manifest::fromJson(bytes) : std::nullopt) {
        s.date = m->date;
        if (m->echange) {
            if (s.ordinateur.isEmpty())
                s.ordinateur = m->echange->ordinateur;
            s.id = m->echange->id;
            s.incorpore = m->echange->incorpore;
            s.etats = m->echange->etats;
        }
    } else {
        const std::optional<int> version = found ? Manifest::formatVersionOf(bytes) : std::nullopt;
        s.newerVersion = version && *version > VersionFormat;
    }
    if (!s.date.isValid())
        s.date = QDateTime::fromString(s.nom, FormatNom);
    return s;
}

bool newerFirst(const Snapshot& a, const Snapshot& b) {
    if (a.date.isValid() != b.date.isValid())
        return a.date.isValid();
    if (a.date != b.date)
        return a.date > b.date;
    return a.nom > b.nom;
}

QList<Snapshot> describeAll(const QString& parent, const QString& computer, bool byName) {
    QList<Snapshot> all;
    const QDir dir(parent);
    for (const QString& name : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (!name.startsWith(u'.') && (!byName || isSnapshotName(name)))
            all.append(describe(dir.filePath(name), computer));
    }
    std::sort(all.begin(), all.end(), newerFirst);
    return all;
}

// Removes a snapshot of this computer from the shared folder where it lies: its manifest
// first, so that from the first step on it is no longer complete for any reader, then its
// files and folders. Nothing is renamed or left hidden there: a removal cut short leaves a
// folder without a manifest, which the next publish removes.
void removeSnapshot(const QString& folder) {
    QFile manifest(under(folder, Manifeste));
    if (manifest.exists() && !manifest.remove())
        throw EngineError(QStringLiteral("Impossible de supprimer « %1 » : %2")
                              .arg(native(manifest.fileName()), manifest.errorString()));
    syncFolder(folder);
    if (!QDir(folder).removeRecursively())
        throw EngineError(
            QStringLiteral("Impossible de supprimer le dossier « %1 ».").arg(native(folder)));
}

// Lays a checked copy (the local copy of what is published) into the shared folder under
// the final names, the manifest last: a sync service may deliver any of its files at any
// time, and a reader takes the snapshot only once its manifest vouches for all of them.
void lay(const QString& from, const Manifest& manifest, const QString& target) {
    makeFolder(target);
    try {
        for (const BackupFile& f : manifest.fichiers) {
            const QString to = under(target, f.chemin);
            makeFolder(QFileInfo(to).path());
            if (copyToNewFile(under(from, f.chemin), to) != f.empreinte)
                throw EngineError(QStringLiteral("La copie de « %1 » diffère de l'instantané.")
                                      .arg(native(f.chemin)));
        }
        syncTree(target);
        if (const QString defaut = checkLayout(target, manifest.fichiers); !defaut.isEmpty())
            throw EngineError(
                QStringLiteral("L'instantané n'a pas passé sa vérification (%1).").arg(defaut));
        copyToNewFile(under(from, Manifeste), under(target, Manifeste));
        syncFile(under(target, Manifeste));
        syncFolder(target);
    } catch (const EngineError&) {
        try {
            removeSnapshot(target);
        } catch (const EngineError& e) {
            qCWarning(lcSync).noquote() << "unfinished snapshot left behind:" << e.message();
        }
        throw;
    }
}

// This computer's snapshots that a publish or a removal cut short left without a sound
// manifest: nobody takes them, and only this computer writes in its folder.
void removeUnfinished(const QString& parent, const QString& computer) {
    for (const Snapshot& s : describeAll(parent, computer, true)) {
        if (!s.id.isEmpty() || s.newerVersion)
            continue;
        try {
            removeSnapshot(s.dossier);
        } catch (const EngineError& e) {
            qCWarning(lcSync).noquote() << "unfinished snapshot kept:" << e.message();
        }
    }
}

// Removes all but the `kept` newest of a list, logging what cannot be removed yet: the
// next publish tries again, and keeping more is never a loss.
void keepNewest(const QList<Snapshot>& newestFirst, qsizetype kept,
                const std::function<void(const QString&)>& remove) {
    for (qsizetype i = kept; i < newestFirst.size(); ++i) {
        try {
            remove(newestFirst[i].dossier);
        } catch (const EngineError& e) {
            qCWarning(lcSync).noquote() << "old snapshot kept:" << e.message();
        }
    }
}

QString nextName(const QString& parent, QDateTime when) {
    const QDir dir(parent);
    for (;; when = when.addMSecs(1)) {
        QString name = when.toString(FormatNom);
        if (!dir.exists(name) && !dir.exists(PrefixeEnCours + name) &&
            !dir.exists(PrefixeSuppression + name))
            return name;
    }
}

QString newerVersionMessage(const Snapshot& snapshot) {
    const QString when = snapshot.date.isValid()
                             ? snapshot.date.toString(QStringLiteral("dd/MM/yyyy à HH:mm"))
                             : snapshot.nom;
    return QStringLiteral("L'instantané de « %1 » du %2 a été publié par une version plus "
                          "récente de Keskaro : mettez Keskaro à jour sur cet ordinateur pour "
                          "le prendre en compte.")
        .arg(snapshot.ordinateur, when);
}

// checkSnapshot(), telling a newer version apart: the manifest is read again, since a sync
// service may have brought another one since the listing.
QString check(const Snapshot& snapshot, bool* newer) {
    *newer = snapshot.newerVersion;
    if (*newer)
        return newerVersionMessage(snapshot);
    bool found = false;
    const QByteArray bytes = readManifestBytes(snapshot.dossier, &found);
    if (!found)
        return QStringLiteral("pas encore de manifeste");
    const std::optional<Manifest> m = Manifest::fromJson(bytes);
    if (!m) {
        const std::optional<int> version = Manifest::formatVersionOf(bytes);
        *newer = version && *version > VersionFormat;
        return *newer ? newerVersionMessage(snapshot) : QStringLiteral("manifeste illisible");
    }
    if (!m->echange)
        return QStringLiteral("manifeste sans échange");
    if (m->echange->ordinateur.compare(snapshot.ordinateur, Qt::CaseInsensitive) != 0)
        return QStringLiteral("instantané publié par « %1 »").arg(m->echange->ordinateur);
    if (!snapshot.id.isEmpty() && m->echange->id != snapshot.id)
        return QStringLiteral("manifeste remplacé depuis sa lecture");
    QString defaut = checkLayout(snapshot.dossier, m->fichiers);
    if (defaut.isEmpty())
        defaut = checkContents(snapshot.dossier, m->fichiers, true);
    return defaut;
}

} // namespace

QString root(const QString& shared) {
    return QDir(shared).filePath(QStringLiteral("Keskaro"));
}

QString computerFolder(const QString& shared, const QString& computer) {
    return QDir(root(shared)).filePath(computer);
}

QString presenceFolder(const QString& shared) {
    return QDir(root(shared)).filePath(PresenceName);
}

void giveIdentities() {
    for (const Source& source : dataFiles()) {
        if (source.table)
            OperationIdentities::ensure(source.fichier);
    }
}

Snapshot publish(const SyncConfig& config, const QMap<QString, QString>& incorpore,
                 const QMap<QString, qint64>& etats, const QStringList& spared) {
    if (!config.isSet())
        throw EngineError(QStringLiteral("L'échange entre ordinateurs n'est pas réglé : le "
                                         "dossier partagé ou le nom de cet ordinateur manque."),
                          EngineError::Kind::RefusedInput);
    if (const QString why = SyncConfig::checkComputerName(config.ordinateur); !why.isEmpty())
        throw EngineError(QStringLiteral("Le nom d'ordinateur « %1 » ne convient pas : %2.")
                              .arg(config.ordinateur, why),
                          EngineError::Kind::RefusedInput);
    // The shared folder is the sync service's: never made here, where a missing mount would
    // have the snapshot written beside it.
    if (!QFileInfo(config.dossier).isDir())
        throw EngineError(QStringLiteral("Le dossier partagé « %1 » est introuvable.")
                              .arg(native(config.dossier)),
                          EngineError::Kind::Missing);

    giveIdentities();

    const QString parent = computerFolder(config.dossier, config.ordinateur);
    makeFolder(root(config.dossier));
    makeFolder(parent);
    // The hidden folders that earlier versions built and removed snapshots in.
    removeLeftovers(parent);
    removeUnfinished(parent, config.ordinateur);
    const QDateTime now = Clock::now();
    const QString name = nextName(parent, now);
    CopyRequest request;
    // The copy is made and checked in the data folder, where it stays as the base of the
    // next merges: kept before the snapshot shows in the shared folder, where the other
    // computer may take it in and name it.
    makeFolder(SyncConfig::localFolder());
    request.parent = SyncConfig::publishedFolder();
    request.manifest.date = now;
    request.manifest.raison = Reason;
    request.manifest.version = QStringLiteral(KESKARO_VERSION);
    request.manifest.echange = ManifestExchange{config.ordinateur, newIdentity(), incorpore, etats};
    request.name = request.manifest.echange->id;
    request.checkFailed = QStringLiteral("L'instantané n'a pas passé sa vérification (%1).");
    const std::optional<Manifest> written = writeDataSetCopy(request);
    const QString target = under(parent, name);
    try {
        lay(under(request.parent, request.name), *written, target);
    } catch (const EngineError& e) {
        // Never published: no other computer can name it as a base.
        try {
            removeOwnFolder(under(request.parent, request.name));
        } catch (const EngineError& removal) {
            qCWarning(lcSync).noquote() << "published copy left behind:" << removal.message();
        }
        throw EngineError(QStringLiteral("Impossible d'écrire dans le dossier partagé « %1 » : %2")
                              .arg(native(config.dossier), e.message()),
                          e.kind());
    }
    syncFolder(parent);

    keepNewest(describeAll(parent, config.ordinateur, true), SnapshotsKept, removeSnapshot);
    // Beyond the newest, the copies that another computer's latest snapshot includes: the
    // bases of the next merges with it.
    QList<Snapshot> copies;
    for (const Snapshot& copy : publishedCopies()) {
        if (copies.size() < PublishedKept || !spared.contains(copy.id))
            copies << copy;
    }
    keepNewest(copies, PublishedKept, removeOwnFolder);
    Snapshot made = describe(target, config.ordinateur);
    qCDebug(lcSync).noquote() << "published" << made.id << "in" << made.dossier;
    return made;
}

QList<Snapshot> snapshotsOf(const QString& shared, const QString& computer) {
    return describeAll(computerFolder(shared, computer), computer, true);
}

QStringList otherComputers(const SyncConfig& config) {
    QStringList computers;
    const QDir dir(root(config.dossier));
    for (const QString& name : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        if (!name.startsWith(u'.') && name.compare(PresenceName, Qt::CaseInsensitive) != 0 &&
            name.compare(config.ordinateur, Qt::CaseInsensitive) != 0)
            computers << name;
    }
    return computers;
}

QString checkSnapshot(const Snapshot& snapshot) {
    bool newer = false;
    return check(snapshot, &newer);
}

std::optional<Snapshot> newestComplete(const QString& shared, const QString& computer,
                                       QString* refus) {
    for (const Snapshot& s : snapshotsOf(shared, computer)) {
        bool newer = false;
        const QString defaut = check(s, &newer);
        if (defaut.isEmpty())
            return s;
        if (newer) {
            if (refus)
                *refus = defaut;
            return std::nullopt;
        }
        qCDebug(lcSync).noquote() << "not arrived yet:" << s.dossier << defaut;
    }
    return std::nullopt;
}

void copySnapshot(const Snapshot& snapshot, const QString& to) {
    bool found = false;
    const QByteArray bytes = readManifestBytes(snapshot.dossier, &found);
    const std::optional<Manifest> m = found ? Manifest::fromJson(bytes) : std::nullopt;
    if (!m || !m->echange || m->echange->id != snapshot.id)
        throw SnapshotChanged(snapshot.ordinateur);
    makeFolder(to);
    for (const BackupFile& f : m->fichiers) {
        const QString from = under(snapshot.dossier, f.chemin);
        const QString target = under(to, f.chemin);
        makeFolder(QFileInfo(target).path());
        QString hash;
        try {
            hash = copyToNewFile(from, target);
        } catch (const EngineError&) {
            // A file gone is the service's doing; a copy that cannot be written is ours.
            if (!QFileInfo(from).isFile())
                throw SnapshotChanged(snapshot.ordinateur);
            throw;
        }
        if (hash != f.empreinte)
            throw SnapshotChanged(snapshot.ordinateur);
    }
    writeNewFile(under(to, Manifeste), bytes);
    syncTree(to);
}

QList<Snapshot> publishedCopies() {
    return describeAll(SyncConfig::publishedFolder(), {}, false);
}

Snapshot describeCopy(const QString& folder) {
    return describe(folder, {});
}

std::optional<Snapshot> publishedCopy(const QString& id) {
    const QString folder = QDir(SyncConfig::publishedFolder()).filePath(id);
    if (id.isEmpty() || id.startsWith(u'.') || id.contains(u'/') || !QFileInfo(folder).isDir())
        return std::nullopt;
    Snapshot s = describe(folder, {});
    if (s.id != id)
        return std::nullopt;
    return s;
}

} // namespace engine::SharedFolder
