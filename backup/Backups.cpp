/*
 * Makes, lists, checks and thins out the dated backup folders. makeBackup() describes the wanted
 * copy in a CopyRequest, lets writeDataSetCopy() produce it, and prunes older backups only
 * afterwards; adopt() instead writes the manifest for a folder that a caller has filled and
 * renames it into place, without pruning. Reading goes through liste() and describe(), which put
 * the reason for any damage in `defaut`, and the choice of a backup to compare with, count or
 * remove rests on saine(). Results of checksum checks are shared by the whole process in
 * knownChecks(), under a mutex, and hold while the stamps of the files stay the same.
 */
#include "Backups.h"

#include "BackupInternals.h"
#include "BackupLog.h"
#include "Conventions.h"
#include "DataSetCopy.h"
#include "EngineError.h"
#include "Manifest.h"
#include "Paths.h"
#include "TableSharing.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMap>
#include <QMutex>
#include <QSet>
#include <SQLiteCpp/SQLiteCpp.h>
#include <algorithm>
#include <sys/stat.h>

#ifndef KESKARO_VERSION
// A build that defines no version still compiles, and its manifests then carry an empty one.
#define KESKARO_VERSION ""
#endif

namespace engine::Backups {

using namespace detail;

namespace {

// The format is 17 characters long, exactly like the names it produces. describe() and suffixOf()
// use its length to find where the date ends in a folder's name.
const QString FormatNom = QStringLiteral("yyyy-MM-dd_HHmmss");

// The manifest of a folder, or the reason it cannot be used.
std::optional<Manifest> readManifest(const QString& folder, QString* defaut) {
    QFile file(under(folder, Manifeste));
    if (!file.exists()) {
        *defaut = QStringLiteral("pas de manifeste");
        return std::nullopt;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        *defaut = QStringLiteral("manifeste illisible");
        return std::nullopt;
    }
    // At most 1 MiB is read, so an oversized file cannot fill the memory.
    std::optional<Manifest> m = Manifest::fromJson(file.read(1 << 20));
    if (!m)
        *defaut = QStringLiteral("manifeste illisible");
    return m;
}

// A second backup in the same second gets "_2", "_3", ...: the number orders them.
int suffixOf(const QString& nom) {
    const qsizetype underscore = nom.lastIndexOf(u'_');
    // The underscore inside the date is at index 10, below the limit of 17 - 2 = 15, so
    // "2024-05-01_101500" gives 0. In "2024-05-01_101500_2" the last one is at index 17 and the
    // result is 2. A name without an underscore gives -1 for the index, hence 0.
    return underscore > FormatNom.size() - 2 ? nom.mid(underscore + 1).toInt() : 0;
}

// Backups without a valid date come last. For equal dates the suffix is compared as a number,
// because as text "_10" would sort before "_9". The name settles what remains, so the order does
// not depend on how the folder was read.
bool newerFirst(const Backup& a, const Backup& b) {
    if (a.date.isValid() != b.date.isValid())
        return a.date.isValid();
    if (a.date != b.date)
        return a.date > b.date;
    if (suffixOf(a.nom) != suffixOf(b.nom))
        return suffixOf(a.nom) > suffixOf(b.nom);
    return a.nom > b.nom;
}

// Tries the plain date, then "_2", "_3" and so on. A name also counts as taken while a folder
// carries it behind the prefix of a backup being written or removed, since that folder may still
// need it.
QString nextName(const QDateTime& when) {
    const QDir folder(dossier());
    const QString base = when.toString(FormatNom);
    for (int n = 1;; ++n) {
        QString name = n == 1 ? base : base + QStringLiteral("_%1").arg(n);
        if (!folder.exists(name) && !folder.exists(PrefixeEnCours + name) &&
            !folder.exists(PrefixeSuppression + name))
            return name;
    }
}

QString programVersion() {
    return QStringLiteral(KESKARO_VERSION);
}

// The checks of checkChecksums() already made, by folder, with what its files were:
// a file that is written again gets another change time.
struct FileStamp {
    qint64 size = 0;
    quint64 inode = 0;
    qint64 modified = 0; // ns
    // Unlike the modification time, this one cannot be set back by a program, so a file rewritten
    // with its old date still shows. Making a hard link moves it too: a file newly shared with
    // another backup is therefore checked again.
    qint64 changed = 0;  // ns
    // Inode numbers are unique only within one file system.
    quint64 device = 0;
    bool operator==(const FileStamp&) const = default;
};
// The checksums of the files read in one pass over the backups, by device and inode.
using FilesRead = QHash<std::pair<quint64, quint64>, std::pair<FileStamp, QString>>;
// The stamps are in the order of stampsOf(), the manifest first. An empty `defaut` records a check
// that passed.
struct KnownCheck {
    QList<FileStamp> stamps;
    QString defaut;
};

std::optional<FileStamp> stampOf(const QString& path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return std::nullopt;
    // The times become a single count of nanoseconds: 5 s and 7 ns give 5000000007.
    return FileStamp{qint64(st.st_size), quint64(st.st_ino),
                     qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec,
                     qint64(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec,
                     quint64(st.st_dev)};
}

// The checksum of a file that backups share, read once in one pass over the backups.
QString checkChecksumOnce(const QString& folder, const BackupFile& f, FilesRead& pass) {
    const QString path = under(folder, f.chemin);
    const std::optional<FileStamp> stamp = stampOf(path);
    // Without a stamp there is no key to share a result under, so the file is checked on its own.
    if (!stamp)
        return checkChecksum(folder, f);
    const auto key = std::pair(stamp->device, stamp->inode);
    // What is remembered is the checksum, not a verdict: each backup compares it with its own
    // manifest, so one shared file can match in one backup and differ in another. The full stamp
    // must be equal as well, in case the file was written since it was read.
    if (const auto known = pass.constFind(key); known != pass.cend() && known->first == *stamp)
        return known->second == f.empreinte
                   ? QString()
                   : QStringLiteral("contenu modifié « %1 »").arg(native(f.chemin));
    QString hash;
    try {
        hash = hashFile(path);
    } catch (const EngineError&) {
        return QStringLiteral("fichier illisible « %1 »").arg(native(f.chemin));
    }
    // A file that changed while it was being read is not remembered, because its checksum may
    // belong to neither state.
    if (stampOf(path) == stamp)
        pass.insert(key, {*stamp, hash});
    return hash == f.empreinte ? QString()
                               : QStringLiteral("contenu modifié « %1 »").arg(native(f.chemin));
}

// The stamps of a backup's manifest and files, or nothing when one is missing.
std::optional<QList<FileStamp>> stampsOf(const Backup& s) {
    // Including the manifest means that rewriting it alone also ends the validity of a remembered
    // check.
    QStringList paths{Manifeste};
    for (const BackupFile& f : s.fichiers)
        paths << f.chemin;
    QList<FileStamp> stamps;
    for (const QString& chemin : std::as_const(paths)) {
        const std::optional<FileStamp> stamp = stampOf(under(s.dossier, chemin));
        if (!stamp)
            return std::nullopt;
        stamps << *stamp;
    }
    return stamps;
}

// Guards knownChecks(). It is held for the lookup and for the update but not while files are read,
// so two threads may check the same backup at once, and the later one to finish decides what is
// remembered.
QMutex knownChecksMutex;
QHash<QString, KnownCheck>& knownChecks() {
    static QHash<QString, KnownCheck> checks;
    return checks;
}

// Compares paths and checksums only, whatever the order of the lists. Sizes, row counts and change
// counters play no part, so a table whose counter differs cannot match unless its bytes do.
bool sameFiles(const QList<BackupFile>& a, const QList<BackupFile>& b) {
    const auto checksums = [](const QList<BackupFile>& files) {
        QMap<QString, QString> map;
        for (const BackupFile& f : files)
            map.insert(f.chemin, f.empreinte);
        return map;
    };
    return checksums(a) == checksums(b);
}

// Relies on the order of liste(). Sound means here that the manifest and the layout are in order;
// the bytes are not read.
std::optional<Backup> newestSound() {
    for (const Backup& s : liste()) {
        if (s.saine())
            return s;
    }
    return std::nullopt;
}

// Declared ahead because prune() needs it, while its body comes after the functions that it is
// grouped with.
QString checkChecksumsIn(const Backup& s, FilesRead* pass);

void prune(const QDateTime& now, const QStringList& epargner) {
    QList<Backup> all = liste();
    // A backup whose bytes changed is no backup to count on: it keeps no other one out. A
    // file that backups share is read once in the pass.
    FilesRead pass;
    for (Backup& s : all) {
        // The reason is set on the copy in `all` only, and nothing is written to the backup.
        // aSupprimer() then leaves that backup out, so it neither takes a place among those kept
        // nor gets removed.
        if (s.saine())
            s.defaut = checkChecksumsIn(s, &pass);
    }
    for (const QString& name : aSupprimer(all, now, epargner)) {
        try {
            removeOwnFolder(under(dossier(), name));
        } catch (const EngineError& e) {
            // Kept for now: the next backup tries again; keeping more is never a loss.
            qCWarning(lcBackup).noquote() << "old backup kept:" << e.message();
        }
    }
}

} // namespace

Backup detail::describe(const QString& folder) {
    Backup s;
    s.dossier = QDir(folder).absolutePath();
    s.nom = QFileInfo(folder).fileName();
    const std::optional<Manifest> m = readManifest(folder, &s.defaut);
    if (!m) {
        // A name that does not begin with a date gives an invalid one, which newerFirst() puts at
        // the end.
        s.date = QDateTime::fromString(s.nom.left(FormatNom.size()), FormatNom);
        return s;
    }
    s.date = m->date;
    s.raison = m->raison;
    s.version = m->version;
    s.parEchange = m->parEchange;
    s.fichiers = m->fichiers;
    s.defaut = checkLayout(folder, s.fichiers);
    return s;
}

bool BackupFile::estCompte() const {
    // "Compte/" has 7 characters, so mid(7) is the rest of the path. "Compte/Courant.DB" is an
    // account, "Compte/Ancien/Courant.DB" is not.
    return isTableName(chemin) && chemin.startsWith(QStringLiteral("Compte/")) &&
           !chemin.mid(7).contains(u'/');
}

int Backup::comptes() const {
    return int(std::count_if(fichiers.cbegin(), fichiers.cend(),
                             [](const BackupFile& f) { return f.estCompte(); }));
}

qint64 Backup::operations() const {
    qint64 total = 0;
    for (const BackupFile& f : fichiers) {
        // An unreadable table has -1 for its row count; without the estTable() test it would take
        // one off the total.
        if (f.estCompte() && f.estTable())
            total += f.operations;
    }
    return total;
}

QStringList Backup::illisibles() const {
    QStringList files;
    for (const BackupFile& f : fichiers) {
        if (f.illisible)
            files << f.chemin;
    }
    return files;
}

QString dossier() {
    return Paths::backupFolder();
}

QList<Backup> liste() {
    QList<Backup> all;
    const QDir folder(dossier());
    for (const QString& name : folder.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (!name.startsWith(u'.'))
            all.append(describe(folder.filePath(name)));
    }
    std::sort(all.begin(), all.end(), newerFirst);
    return all;
}

namespace {
// Makes a backup; when `pareille` is given and the copies are the same files with the same
// checksums, they are thrown away and nothing is made.
std::optional<Backup> makeBackup(const QString& raison, const QStringList& epargner, Origin origin,
                                 const Backup* pareille) {
    // Done before nextName(), which treats the name of a leftover folder as taken.
    removeLeftovers(dossier());
    // One moment serves for the folder's name, the manifest and the retention rule, so they cannot
    // fall on different seconds or days.
    const QDateTime now = Clock::now();
    const QString name = nextName(now);
    CopyRequest request;
    request.parent = dossier();
    request.name = name;
    request.manifest = Manifest{now, raison, programVersion(), {}, std::nullopt};
    request.manifest.parEchange = origin == Origin::Exchange;
    // The earlier backups whose identical table files the new one can link to.
    request.shareWith = liste();
    request.checkFailed = QStringLiteral("La sauvegarde n'a pas passé sa vérification (%1).");
    request.cannotWrite =
        QStringLiteral("Impossible d'écrire dans le dossier des sauvegardes « %1 ».");
    // Returning false has the finished copy dropped. The lambda holds only a pointer, so
    // `pareille` must live until writeDataSetCopy() returns.
    if (pareille)
        request.keep = [pareille](const Manifest& written) {
            return !sameFiles(written.fichiers, pareille->fichiers);
        };
    request.failed = QStringLiteral("\nLes sauvegardes précédentes sont conservées.");
    if (!writeDataSetCopy(request))
        return std::nullopt;
    // Runs only once the new backup stands, so a failed one costs no older backup. The new name is
    // spared explicitly: if the clock was set back, it may not be among the newest.
    prune(now, epargner + QStringList{name});
    return describe(under(dossier(), name));
}
} // namespace

namespace {
const QString PrefixeTravail = QStringLiteral(".travail-");
// A work folder older than this was left by a process that stopped.
constexpr qint64 TravailAbandonneSecondes = qint64(24) * 3600;

// Gives -1 when SQLite cannot open the file or count the rows of an Operations table in it.
// adopt() turns that into `illisible` instead of failing.
qint64 rowsOf(const QString& file) {
    try {
        SQLite::Database db(file.toStdString(), SQLite::OPEN_READONLY);
        return db.execAndGet("SELECT count(*) FROM Operations").getInt64();
    } catch (const SQLite::Exception&) {
        return -1;
    }
}
} // namespace

QString newWorkFolder(bool withData) {
    makeFolder(dossier());
    const QDateTime now = Clock::now();
    const QDir folder(dossier());
    for (const QString& name :
         folder.entryList({PrefixeTravail + u'*'}, QDir::Dirs | QDir::Hidden)) {
        const QFileInfo info(folder.filePath(name));
        // The limit is 24 * 3600 = 86400 seconds. A younger folder is left alone, since another
        // running process may still be filling it. The age is taken from the system clock, like
        // the folder's own time.
        if (info.lastModified().secsTo(QDateTime::currentDateTime()) > TravailAbandonneSecondes)
            QDir(info.filePath()).removeRecursively();
    }
    // The leading dot keeps the folder out of liste(). Milliseconds and the process number keep
    // apart the folders of processes that start in the same second.
    const QString name = PrefixeTravail + now.toString(QStringLiteral("yyyyMMdd-HHmmsszzz")) +
                         u'-' + QString::number(QCoreApplication::applicationPid());
    QString work = under(dossier(), name);
    if (!withData) {
        makeFolder(work);
        return work;
    }
    CopyRequest request;
    request.parent = dossier();
    request.name = name;
    request.manifest = Manifest{now, QString(), programVersion(), {}, std::nullopt};
    writeDataSetCopy(request);
    // The caller may still change the files, so this manifest would no longer describe them;
    // adopt() writes the final one.
    QFile::remove(under(work, Manifeste));
    return work;
}

Backup adopt(const QString& workFolder, const QString& raison, Origin origin) {
    try {
        Manifest manifest{Clock::now(), raison, programVersion(), {}, std::nullopt};
        manifest.parEchange = origin == Origin::Exchange;
        QDirIterator files(workFolder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        const QDir root(workFolder);
        while (files.hasNext()) {
            const QString path = files.next();
            const QString chemin = root.relativeFilePath(path);
            // A manifest already present is not listed as data, and the one written below replaces
            // it.
            if (chemin == Manifeste)
                continue;
            if (!acceptedPath(chemin))
                throw EngineError(
                    QStringLiteral("« %1 » n'est pas un fichier de données.").arg(native(chemin)),
                    EngineError::Kind::RefusedInput);
            BackupFile f;
            f.chemin = chemin;
            f.taille = QFileInfo(path).size();
            f.empreinte = hashFile(path);
            if (isTableName(chemin)) {
                f.operations = rowsOf(path);
                // An unreadable table keeps 0 as its change counter; changedSinceLast() compares
                // such a file by its checksum instead.
                f.illisible = f.operations < 0;
                if (!f.illisible)
                    f.modifications = changeCounter(path);
            }
            manifest.fichiers.append(f);
        }
        // The folder walk has no fixed order, so sorting gives the same manifest for the same
        // files.
        std::sort(manifest.fichiers.begin(), manifest.fichiers.end(),
                  [](const BackupFile& a, const BackupFile& b) { return a.chemin < b.chemin; });
        // The data reaches the disk before the manifest is written, so that a manifest found after
        // a crash does not name files whose bytes were lost.
        syncTree(workFolder);
        writeFile(under(workFolder, Manifeste), manifest.toJson());
        // Names and sizes are checked first, and the contents are read only when those agree.
        QString defaut = checkLayout(workFolder, manifest.fichiers);
        if (defaut.isEmpty())
            defaut = checkContents(workFolder, manifest.fichiers, true);
        if (!defaut.isEmpty())
            throw EngineError(
                QStringLiteral("Les données préparées n'ont pas passé leur vérification (%1).")
                    .arg(defaut));
        // Sharing waits until the folder's own files have passed their check. The work folder is
        // hidden from liste(), so it is not offered to itself as an earlier backup.
        shareWithEarlier(workFolder, manifest.fichiers, liste());
        const QString name = nextName(manifest.date);
        // The backup appears under its final name in one step, already complete; the syncFolder()
        // that follows makes the rename durable.
        renameFile(workFolder, under(dossier(), name));
        syncFolder(dossier());
        return describe(under(dossier(), name));
    } catch (...) {
        // Whatever was thrown, the work folder goes. After the rename nothing is left at this
        // path, so a backup already in place is not touched.
        QDir(workFolder).removeRecursively();
        throw;
    }
}

Backup sauvegarder(const QString& raison, const QStringList& epargner, Origin origin) {
    // The result can be dereferenced because without `pareille` no keep() is set that could turn
    // the copy down.
    return *makeBackup(raison, epargner, origin, nullptr);
}

BackupResult backUpIfChanged(const QString& raison, const QStringList& epargner, Origin origin) {
    const QList<Backup> all = liste();
    if (!all.isEmpty()) {
        const Backup& newest = all.first();
        // The newest backup can stand in for a new one only if it is sound, its bytes still match
        // its manifest, and it is kept at least as firmly. For "avant l'import" after a
        // "fermeture" backup of the same data, a new one is made, because only a protected reason
        // gets the 30 days.
        if (newest.saine() && (!protectedReason(raison) || protectedReason(newest.raison)) &&
            checkChecksums(newest).isEmpty()) {
            if (std::optional<Backup> made = makeBackup(raison, epargner, origin, &newest))
                return {*made, true};
            return {newest, false};
        }
    }
    return {sauvegarder(raison, epargner, origin), true};
}

std::function<void(const QString& raison)> beforeWrite() {
    // The hook also returns normally when nothing new was needed, so its return means that the
    // data is held by a backup.
    return [](const QString& raison) {
        try {
            backUpIfChanged(raison);
        } catch (const EngineError& e) {
            throw EngineError(
                QStringLiteral("La sauvegarde automatique a échoué, rien n'a été écrit :\n%1")
                    .arg(e.message()));
        }
    };
}

bool protectedReason(const QString& raison) {
    // A restore's reason is matched whole, the imports' by their beginning, since the statement
    // and the account follow: "avant l'import d'un relevé sur Courant".
    return raison == RaisonAvantRestauration || raison.startsWith(RaisonAvantImport) ||
           raison.startsWith(RaisonAvantAnnulationImport);
}

QString checkChecksums(const Backup& s) {
    return checkChecksumsIn(s, nullptr);
}

namespace {
QString checkChecksumsIn(const Backup& s, FilesRead* pass) {
    if (!s.saine())
        return s.defaut;
    const std::optional<QList<FileStamp>> before = stampsOf(s);
    // With a file missing there are no stamps to compare, and checkLayout() below finds the
    // reason.
    if (before) {
        const QMutexLocker lock(&knownChecksMutex);
        const auto known = knownChecks().constFind(s.dossier);
        if (known != knownChecks().cend() && known->stamps == *before)
            return known->defaut;
    }
    // Taken before any reading, as the settling test below measures from the start of the check.
    const qint64 started = QDateTime::currentMSecsSinceEpoch();
    QString defaut = checkLayout(s.dossier, s.fichiers);
    for (const BackupFile& f : s.fichiers) {
        // The first fault found is the one reported, and the remaining files are then not read.
        if (defaut.isEmpty())
            defaut = pass ? checkChecksumOnce(s.dossier, f, *pass) : checkChecksum(s.dossier, f);
    }
    // Remembered only when no file was written in the last moments before the check: a
    // change made in the same tick of the file system's clock would not show in its times.
    const std::optional<QList<FileStamp>> after = stampsOf(s);
    const bool settled = before && after && *before == *after &&
                         std::all_of(after->cbegin(), after->cend(), [&](const FileStamp& f) {
                             // Nanoseconds become milliseconds, and the last change must be more
                             // than 2 s before the start. With a start at 10000 ms, a change at
                             // 7500 is settled and one at 9000 is not.
                             return f.changed / 1000000 < started - 2000;
                         });
    // An unsettled check also removes the earlier entry for this folder; its result is still
    // returned, but the next call reads the files again.
    const QMutexLocker lock(&knownChecksMutex);
    if (settled)
        knownChecks().insert(s.dossier, {*after, defaut});
    else
        knownChecks().remove(s.dossier);
    return defaut;
}
} // namespace

// Does not consult the remembered checks: a backup that passes the listing's checks has its
// contents read on each call.
QString verifier(const QString& nom) {
    const Backup s = describe(under(dossier(), nom));
    if (!s.saine())
        return s.defaut;
    return checkContents(s.dossier, s.fichiers, true);
}

QStringList aSupprimer(const QList<Backup>& sauvegardes, const QDateTime& maintenant,
                       const QStringList& epargner) {
    QList<Backup> sound;
    for (const Backup& s : sauvegardes) {
        // Damaged or undated backups are left out here, so they take no place in any count and are
        // never in the result.
        if (s.saine() && s.date.isValid())
            sound.append(s);
    }
    std::sort(sound.begin(), sound.end(), newerFirst);
    const QDate month(maintenant.date().year(), maintenant.date().month(), 1);
    // The present month is one of the 12, hence 11 months back: in May 2024 the oldest is June
    // 2023. Both dates are the first of a month, so months compare as plain dates.
    const QDate oldestMonth = month.addMonths(-(GardeesMois - 1));
    const QDateTime protectedSince = maintenant.addDays(-JoursProtegees);
    // Spared names are kept from the start, yet they still use up places in the counts below when
    // their turn comes.
    QSet<QString> kept(epargner.cbegin(), epargner.cend());
    QSet<QDate> monthsSeen;
    int counted = 0;
    // An exchange makes one backup of the data taken in and one "avant restauration".
    int exchangesTaken = 0;
    int exchangesBefore = 0;
    // The list is newest first, so each counter gives its places to the newest backups of its
    // kind.
    for (qsizetype i = 0; i < sound.size(); ++i) {
        const QDate date = sound[i].date.date();
        const QDate itsMonth(date.year(), date.month(), 1);
        if (sound[i].parEchange) {
            // The two kinds are counted apart, so five exchanges can keep up to ten backups.
            int& seen =
                sound[i].raison == RaisonAvantRestauration ? exchangesBefore : exchangesTaken;
            if (seen++ < GardeesEchanges)
                kept.insert(sound[i].nom);
        } else if (protectedReason(sound[i].raison) && sound[i].date >= protectedSince)
            kept.insert(sound[i].nom);
        else if (counted++ < GardeesDernieres)
            kept.insert(sound[i].nom);
        // Applies to backups of all kinds, even those that the counts above passed over. The first
        // one seen in a month is its newest. One dated after the present month gets no place by
        // this rule.
        if (itsMonth >= oldestMonth && itsMonth <= month && !monthsSeen.contains(itsMonth)) {
            monthsSeen.insert(itsMonth);
            kept.insert(sound[i].nom);
        }
    }
    QStringList removed;
    for (const Backup& s : std::as_const(sound)) {
        if (!kept.contains(s.nom))
            removed << s.nom;
    }
    return removed;
}

bool changedSinceLast() {
    const std::optional<Backup> last = newestSound();
    if (!last)
        return true;
    const QList<Source> sources = dataFiles();
    // With equal counts, finding each source in the manifest below is enough to show that no file
    // was added or taken away.
    if (sources.size() != last->fichiers.size())
        return true;
    for (const Source& source : sources) {
        const auto f = std::find_if(last->fichiers.cbegin(), last->fichiers.cend(),
                                    [&](const BackupFile& f) { return f.chemin == source.chemin; });
        // The size is compared first because it costs no reading; only files of equal size go on
        // to the counter or the checksum.
        if (f == last->fichiers.cend() || QFileInfo(source.fichier).size() != f->taille)
            return true;
        // A table's change counter moves on with every commit; a settings file is small
        // enough to be read.
        if (source.table && !f->illisible ? changeCounter(source.fichier) != f->modifications
                                          : hashFile(source.fichier) != f->empreinte)
            return true;
    }
    return false;
}

std::optional<Backup> startupBackup() {
    // Tested first because dataFiles(), reached through changedSinceLast(), raises an error when
    // the account folder is missing.
    if (!QFileInfo(Paths::compteFolder()).isDir())
        return std::nullopt;
    const std::optional<Backup> last = newestSound();
    // Any sound backup made today counts, whatever its reason, not only one made at a start.
    if (last && last->date.date() == Clock::today())
        return std::nullopt;
    if (!changedSinceLast())
        return std::nullopt;
    const BackupResult made = backUpIfChanged(RaisonDemarrage);
    // A change counter can move while the copies turn out the same as the newest backup; nothing
    // is made then, and the result is empty.
    return made.faite ? std::optional(made.sauvegarde) : std::nullopt;
}

std::optional<Backup> closingBackup() {
    // No limit per day here, unlike startupBackup(). The order of the two tests matters, since the
    // second raises an error without the account folder.
    if (!QFileInfo(Paths::compteFolder()).isDir() || !changedSinceLast())
        return std::nullopt;
    const BackupResult made = backUpIfChanged(RaisonFermeture);
    return made.faite ? std::optional(made.sauvegarde) : std::nullopt;
}

} // namespace engine::Backups
