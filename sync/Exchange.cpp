#include "Exchange.h"

#include "Backups.h"
#include "Conventions.h"
#include "DataSetState.h"
#include "EngineError.h"
#include "ExchangeState.h"
#include "ImportJournal.h"
#include "MergeApplier.h"
#include "Paths.h"
#include "SharedFolder.h"
#include "SnapshotChanged.h"
#include "SyncLog.h"
#include "VersionVector.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>

namespace engine::Exchange {

namespace {

QString native(const QString& path) {
    return QDir::toNativeSeparators(path);
}

// Data/Synchronisation/recus/<ORDINATEUR>: the other computer's snapshot taken in last.
QString receivedCopy(const QString& ordinateur) {
    return QDir(SyncConfig::localFolder()).filePath(QStringLiteral("recus/") + ordinateur);
}

QString manifestId(const QString& folder) {
    QFile file(QDir(folder).filePath(QStringLiteral("manifeste.json")));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QJsonObject echange = QJsonDocument::fromJson(file.readAll())
                                    .object()
                                    .value(QStringLiteral("echange"))
                                    .toObject();
    return echange.value(QStringLiteral("id")).toString();
}

void copyFolderFiles(const QString& from, const QString& to) {
    QDir().mkpath(to);
    const QDir source(from);
    for (const QString& entry : source.entryList(QDir::Files | QDir::Hidden)) {
        if (!QFile::copy(source.filePath(entry), QDir(to).filePath(entry)))
            throw EngineError(
                QStringLiteral("Impossible de copier « %1 ».").arg(native(source.filePath(entry))));
        QFile(QDir(to).filePath(entry))
            .setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    for (const QString& sub : source.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        copyFolderFiles(source.filePath(sub), QDir(to).filePath(sub));
}

// The snapshot about to be taken in, copied and checked into the data folder first
// (Data/Synchronisation/recus/<ORDINATEUR>.en-cours): the sync service may remove it from
// the shared folder at any moment, and what is taken must be what was checked.
QString stage(const Snapshot& snapshot) {
    QString building = receivedCopy(snapshot.ordinateur) + QStringLiteral(".en-cours");
    QDir(building).removeRecursively();
    SharedFolder::copySnapshot(snapshot, building);
    return building;
}

// Keeps the snapshot taken in (its staged copy) as the base of the next merge with that
// computer, in place of the previous one.
void keepReceived(const QString& staged, const QString& ordinateur) {
    const QString target = receivedCopy(ordinateur);
    QDir(target).removeRecursively();
    if (!QDir().rename(staged, target))
        throw EngineError(
            QStringLiteral("Impossible de garder la copie de « %1 ».").arg(native(target)));
}

// The same operations, known by the same identities, in the same tables: what a take-in
// that stopped after its switch, before it was recorded, leaves.
bool sameOperations(const DataSetState& a, const DataSetState& b) {
    if (a.tables.size() != b.tables.size())
        return false;
    for (const auto& [chemin, table] : a.tables) {
        const auto other = b.tables.find(chemin);
        if (other == b.tables.end() || !table.hasIdentities || !other->second.hasIdentities ||
            table.rows.size() != other->second.rows.size() ||
            table.columns != other->second.columns)
            return false;
        for (auto row = table.rows.cbegin(); row != table.rows.cend(); ++row) {
            const auto match = other->second.rows.constFind(row.key());
            if (match == other->second.rows.cend() || !sameStoredValues(row->values, match->values))
                return false;
        }
    }
    return true;
}

bool holdsOperations(const DataSetState& state) {
    for (const auto& [chemin, table] : state.tables) {
        if (!table.rows.isEmpty())
            return true;
    }
    return false;
}

QByteArray bytesOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

const QList<SettingsFile> AllSettings = {SettingsFile::Perso, SettingsFile::Categories,
                                         SettingsFile::Accounts};

QDateTime newestLocalSettings() {
    QDateTime newest;
    for (const SettingsFile which : AllSettings) {
        const QFileInfo info(QDir(Paths::dataFolder()).filePath(settingsFilePath(which)));
        if (info.exists() && (!newest.isValid() || info.lastModified() > newest))
            newest = info.lastModified();
    }
    return newest;
}

void record(const Snapshot& snapshot, const QString& staged, bool fusion, const QString& resume) {
    ExchangeState state = ExchangeState::load();
    ExchangeState::Received received;
    received.id = snapshot.id;
    received.date = snapshot.date;
    received.incorpore = Clock::now();
    received.fusion = fusion;
    received.resume = resume;
    state.recus.insert(snapshot.ordinateur, received);
    state.etats = Versions::merged(state.etats, snapshot.etats);
    state.save();
    keepReceived(staged, snapshot.ordinateur);
}

// The imports of the tables taken whole are told as the other computer's, but those it
// had from this one.
void markImportComputers(const QString& work, const QString& from, const QString& here) {
    QDirIterator tables(QDir(work).filePath(QStringLiteral("Compte")), {QStringLiteral("*.db")},
                        QDir::Files, QDirIterator::Subdirectories);
    while (tables.hasNext()) {
        const QString table = tables.next();
        try {
            ImportJournal::markComputer(table, from, here);
        } catch (const EngineError& e) {
            // A file that is no table (a snapshot may carry one as it is): no imports.
            qCWarning(lcSync).noquote() << "imports' computer not marked:" << e.message();
        }
    }
}

// What the plans of a preparation were made on: the last publish (every take-in that
// changes the data publishes it) and the states the data includes.
QString preparedOn(const ExchangeState& state) {
    QStringList parts{state.publie ? state.publie->id : QString()};
    for (auto it = state.etats.cbegin(); it != state.etats.cend(); ++it)
        parts << it.key() + u'=' + QString::number(it.value());
    return parts.join(u' ');
}

// The base of a merge with `snapshot`: of the snapshots this computer keeps (its own
// published copies, and each computer's snapshot taken in last), the latest one that both
// the local data and the snapshot include, by their version vectors. Empty when there is
// none, or when the snapshot has no vector (an older version's).
QString commonAncestor(const ExchangeState& state, const Snapshot& snapshot) {
    if (snapshot.etats.isEmpty() || state.etats.isEmpty())
        return {};
    QList<Snapshot> kept = SharedFolder::publishedCopies();
    for (auto it = state.recus.cbegin(); it != state.recus.cend(); ++it) {
        const Snapshot copy = SharedFolder::describeCopy(receivedCopy(it.key()));
        if (!copy.id.isEmpty() && copy.id == it->id)
            kept << copy;
    }
    QString best;
    qint64 bestTotal = -1;
    for (const Snapshot& candidate : std::as_const(kept)) {
        if (candidate.id.isEmpty() || candidate.etats.isEmpty() ||
            !Versions::includes(state.etats, candidate.etats) ||
            !Versions::includes(snapshot.etats, candidate.etats))
            continue;
        const qint64 total = Versions::total(candidate.etats);
        if (total > bestTotal) {
            best = candidate.dossier;
            bestTotal = total;
        }
    }
    return best;
}

// The published copies that may still be the base of a merge with another computer: for
// each one, the newest of this computer's copies that its newest snapshot includes.
QStringList neededCopies(const SyncConfig& config) {
    const QList<Snapshot> copies = SharedFolder::publishedCopies();
    QStringList needed;
    for (const QString& other : SharedFolder::otherComputers(config)) {
        const QList<Snapshot> theirs = SharedFolder::snapshotsOf(config.dossier, other);
        if (theirs.isEmpty())
            continue;
        const qint64 included = theirs.first().etats.value(config.ordinateur);
        for (const Snapshot& copy : copies) {
            const qint64 number = copy.etats.value(config.ordinateur);
            if (number > 0 && number <= included) {
                needed << copy.id;
                break;
            }
        }
    }
    return needed;
}

// Two computers that exchanged before, directly or through another, share a state.
bool shareHistory(const VersionVector& a, const VersionVector& b) {
    for (auto it = a.cbegin(); it != a.cend(); ++it) {
        if (b.value(it.key()) > 0)
            return true;
    }
    return false;
}

QString reasonFor(const QString& ordinateur) {
    return QStringLiteral("échange avec « %1 »").arg(ordinateur);
}

} // namespace

void switchIn(const QString& work, const QString& raison,
              const std::function<bool(const QString&)>& continuerSansSauvegarde) {
    const Backups::Backup adopted = Backups::adopt(work, raison, Backups::Origin::Exchange);
    if (!Backups::restaurer(adopted.nom, continuerSansSauvegarde, Backups::Origin::Exchange))
        throw EngineError(QStringLiteral("Rien n'a été pris : les données sont restées telles "
                                         "qu'elles étaient."));
}

QString tableLabel(const QString& chemin) {
    if (chemin == DataLayout::InternalTable)
        return QStringLiteral("Virements entre catégories");
    return QFileInfo(chemin).completeBaseName();
}

QString planSummary(const MergePlan& plan) {
    const auto count = [](int n, const char* one, const char* many) {
        return QStringLiteral("%1 %2").arg(n).arg(QString::fromUtf8(n > 1 ? many : one));
    };
    QStringList lines;
    for (const auto& [chemin, counts] : plan.counts()) {
        QString line = tableLabel(chemin) + QStringLiteral(" : ");
        if (const auto it = plan.tables.find(chemin); it != plan.tables.end()) {
            if (it->second.whole == TablePlan::Whole::Remove) {
                lines << line + QStringLiteral("compte retiré");
                continue;
            }
        }
        line += QStringList{count(counts.added, "ajoutée", "ajoutées"),
                            count(counts.changed, "modifiée", "modifiées"),
                            count(counts.removed, "supprimée", "supprimées")}
                    .join(QStringLiteral(", "));
        lines << line;
    }
    return lines.join(u'\n');
}

namespace {

Incoming prepareOnce(const SyncConfig& config, const QString& ordinateur) {
    Incoming in;
    in.ordinateur = ordinateur;
    const ExchangeState state = ExchangeState::load();
    in.preparedOn = preparedOn(state);
    QString refus;
    in.snapshot = SharedFolder::newestComplete(config.dossier, ordinateur, &refus);
    if (!in.snapshot) {
        in.kind = Incoming::Kind::NotArrived;
        in.message = refus;
        return in;
    }
    const Snapshot& snapshot = *in.snapshot;
    if (state.recus.contains(ordinateur) && state.recus.value(ordinateur).id == snapshot.id) {
        in.kind = Incoming::Kind::UpToDate;
        return in;
    }

    // Everything the snapshot holds is in the data already.
    if (!snapshot.etats.isEmpty() && Versions::includes(state.etats, snapshot.etats)) {
        in.kind = Incoming::Kind::NothingToTake;
        return in;
    }

    SharedFolder::giveIdentities();

    // The base: a state both sides include, by their version vectors; for a snapshot of an
    // older version, the latest state both computers are known to share.
    QString base = commonAncestor(state, snapshot);
    QDateTime baseWhen;
    if (base.isEmpty()) {
        if (const QString id = snapshot.incorpore.value(config.ordinateur); !id.isEmpty()) {
            if (const std::optional<Snapshot> mine = SharedFolder::publishedCopy(id)) {
                base = mine->dossier;
                baseWhen = mine->date;
            }
        }
        if (state.recus.contains(ordinateur)) {
            const ExchangeState::Received& last = state.recus.value(ordinateur);
            const QString copy = receivedCopy(ordinateur);
            if (manifestId(copy) == last.id && (base.isEmpty() || last.incorpore > baseWhen)) {
                base = copy;
                baseWhen = last.incorpore;
            }
        }
    }

    // The three data sets are read side by side, as the merge's benchmark measures them.
    QStringList folders{Paths::dataFolder(), snapshot.dossier};
    if (!base.isEmpty())
        folders << base;
    std::vector<DataSetState> read;
    try {
        read = readDataSets(folders);
    } catch (const std::exception&) {
        if (manifestId(snapshot.dossier) != snapshot.id)
            throw SnapshotChanged(ordinateur);
        throw;
    }
    const DataSetState& local = read[0];
    const DataSetState& remote = read[1];
    // Without a kept base, computers that share a history still merge: from nothing, every
    // operation of either side kept, the user choosing where they differ.
    const bool fromNothing =
        base.isEmpty() && shareHistory(state.etats, snapshot.etats) && holdsOperations(local);
    if (base.isEmpty() && !fromNothing) {
        in.localEmpty = !holdsOperations(local);
        if (sameOperations(local, remote))
            in.kind = Incoming::Kind::NothingToTake;
        else if (in.localEmpty)
            in.kind = Incoming::Kind::TakeWhole;
        else if (!holdsOperations(remote))
            in.kind = Incoming::Kind::NothingToTake;
        else
            in.kind = Incoming::Kind::FirstExchange;
        return in;
    }

    // A folder that is never made: a base without settings files.
    in.baseFolder =
        fromNothing ? QDir(SyncConfig::localFolder()).filePath(QStringLiteral("sans-base")) : base;
    in.remoteNewer = snapshot.date > newestLocalSettings();
    in.plan = std::make_shared<MergePlan>(
        planMerge(fromNothing ? DataSetState() : read[2], local, remote));
    bool localChanged = in.plan->localChanged;
    bool remoteChanged = in.plan->remoteChanged;
    for (const SettingsFile which : AllSettings) {
        const QString chemin = settingsFilePath(which);
        SettingsMergeInput input;
        input.base = bytesOf(QDir(in.baseFolder).filePath(chemin));
        input.local = bytesOf(QDir(Paths::dataFolder()).filePath(chemin));
        input.remote = bytesOf(QDir(snapshot.dossier).filePath(chemin));
        input.remoteNewer = in.remoteNewer;
        localChanged = localChanged || input.local != input.base;
        remoteChanged = remoteChanged || mergeSettings(which, input).localChanged;
    }
    // Taken whole only when the snapshot includes every state the data holds and nothing
    // changed here since: otherwise merged, which never drops what the snapshot lacks.
    if (!remoteChanged)
        in.kind = Incoming::Kind::NothingToTake;
    else if (!localChanged && Versions::includes(snapshot.etats, state.etats))
        in.kind = Incoming::Kind::TakeWhole;
    else
        in.kind = Incoming::Kind::Merge;
    return in;
}

} // namespace

Incoming prepareFrom(const SyncConfig& config, const QString& ordinateur) {
    // A snapshot removed while it was read leaves a newer one: that one is tried.
    for (int attempt = 1;; ++attempt) {
        try {
            return prepareOnce(config, ordinateur);
        } catch (const SnapshotChanged& e) {
            if (attempt == 3)
                throw;
            qCDebug(lcSync).noquote() << e.message();
        }
    }
}

QList<Incoming> prepare(const SyncConfig& config) {
    if (!config.isSet())
        throw EngineError(QStringLiteral("L'échange entre ordinateurs n'est pas réglé : "
                                         "choisissez d'abord le dossier partagé et le nom "
                                         "de cet ordinateur."),
                          EngineError::Kind::RefusedInput);
    if (!QFileInfo(config.dossier).isDir())
        throw EngineError(QStringLiteral("Le dossier partagé « %1 » est introuvable.")
                              .arg(native(config.dossier)),
                          EngineError::Kind::Missing);
    QList<Incoming> all;
    for (const QString& other : SharedFolder::otherComputers(config))
        all << prepareFrom(config, other);
    // A snapshot that includes another one is taken first: the other then brings nothing.
    const auto total = [](const Incoming& in) {
        return in.snapshot ? Versions::total(in.snapshot->etats) : 0;
    };
    std::stable_sort(all.begin(), all.end(),
                     [&](const Incoming& a, const Incoming& b) { return total(a) > total(b); });
    return all;
}

TakeResult takeIn(const SyncConfig& config, const Incoming& in,
                  const std::function<bool(const QString&)>& continuerSansSauvegarde,
                  FirstChoice first) {
    TakeResult result;
    if (!in.snapshot)
        return result;
    const bool takes = in.kind != Incoming::Kind::UpToDate && in.kind != Incoming::Kind::NotArrived;
    if (takes && preparedOn(ExchangeState::load()) != in.preparedOn) {
        // Another computer's snapshot was taken in since this one was prepared: it is
        // prepared again on the data as it is now, with the choices already made.
        Incoming again = prepareFrom(config, in.ordinateur);
        if (again.plan && in.plan) {
            for (auto it = in.plan->settled.cbegin(); it != in.plan->settled.cend(); ++it)
                settle(*again.plan, it.key(), it.value());
        }
        again.choices = in.choices;
        const bool choicesLeft =
            (again.kind == Incoming::Kind::FirstExchange && in.kind != again.kind) ||
            (again.kind == Incoming::Kind::Merge && again.plan && again.plan->conflictCount() > 0);
        if (choicesLeft) {
            result.resume = QStringLiteral("Rien n'a été pris de « %1 » pour l'instant : avec "
                                           "ce qui vient d'être pris, des choix restent à faire. "
                                           "Ils seront proposés au prochain échange.")
                                .arg(in.ordinateur);
            return result;
        }
        return takeIn(config, again, continuerSansSauvegarde, first);
    }
    const Snapshot& snapshot = *in.snapshot;
    const QString from = QStringLiteral("« %1 »").arg(in.ordinateur);
    if (in.kind == Incoming::Kind::UpToDate || in.kind == Incoming::Kind::NotArrived)
        return result;
    const QString staged = stage(snapshot);
    switch (in.kind) {
    case Incoming::Kind::UpToDate:
    case Incoming::Kind::NotArrived:
        return result;
    case Incoming::Kind::NothingToTake:
        result.resume =
            QStringLiteral("Rien à prendre de %1 : cet ordinateur a déjà tout.").arg(from);
        record(snapshot, staged, false, result.resume);
        return result;
    case Incoming::Kind::FirstExchange:
        if (first == FirstChoice::KeepLocal) {
            result.resume =
                QStringLiteral("Premier échange : les données de cet ordinateur ont été "
                               "gardées ; %1 les recevra.")
                    .arg(from);
            record(snapshot, staged, false, result.resume);
            publish(config);
            return result;
        }
        [[fallthrough]];
    case Incoming::Kind::TakeWhole: {
        const QString work = Backups::newWorkFolder(false);
        copyFolderFiles(staged, work);
        QFile::remove(QDir(work).filePath(QStringLiteral("manifeste.json")));
        markImportComputers(work, in.ordinateur, config.ordinateur);
        switchIn(work, reasonFor(in.ordinateur), continuerSansSauvegarde);
        result.dataChanged = true;
        result.resume = QStringLiteral("Les données de %1 ont été reprises telles quelles (les "
                                       "précédentes sont dans les sauvegardes).")
                            .arg(from);
        record(snapshot, staged, false, result.resume);
        publish(config);
        return result;
    }
    case Incoming::Kind::Merge:
        break;
    }

    if (!in.plan)
        return result;
    const QString work = Backups::newWorkFolder(true);
    QList<SettingsClash> clashes;
    try {
        clashes = applyMerge(*in.plan, MergeFolders{work, in.baseFolder, staged, in.remoteNewer,
                                                    true, in.ordinateur, config.ordinateur});
    } catch (...) {
        QDir(work).removeRecursively();
        throw;
    }
    switchIn(work, reasonFor(in.ordinateur), continuerSansSauvegarde);
    result.dataChanged = true;
    QString summary = planSummary(*in.plan);
    if (summary.isEmpty())
        summary = QStringLiteral("Aucune opération à prendre ; réglages fusionnés.");
    result.resume = QStringLiteral("Fusion avec %1 :\n%2").arg(from, summary);
    for (const SettingsClash& clash : clashes)
        result.resume +=
            QStringLiteral("\nRéglage [%1] %2 changé des deux côtés : gardé %3.")
                .arg(clash.section, clash.key,
                     clash.kept == SettingsSide::Local ? QStringLiteral("celui de cet ordinateur")
                                                       : QStringLiteral("celui de %1").arg(from));
    for (const QString& choice : in.choices)
        result.resume += u'\n' + choice;
    record(snapshot, staged, true, result.resume);
    publish(config);
    return result;
}

Snapshot publish(const SyncConfig& config) {
    ExchangeState state = ExchangeState::load();
    // This computer's states are numbered on from the highest it knows of, should etat.json
    // have been lost.
    qint64 mine = state.etats.value(config.ordinateur);
    for (const Snapshot& copy : SharedFolder::publishedCopies())
        mine = std::max(mine, copy.etats.value(config.ordinateur));
    state.etats.insert(config.ordinateur, mine + 1);
    Snapshot published =
        SharedFolder::publish(config, state.incorporated(), state.etats, neededCopies(config));
    state.publie = ExchangeState::Published{published.id, published.date};
    state.save();
    qCDebug(lcSync) << "published" << published.dossier;
    return published;
}

} // namespace engine::Exchange
