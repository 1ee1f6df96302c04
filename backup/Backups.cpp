#include "Backups.h"

#include "BackupInternals.h"
#include "BackupLog.h"
#include "Conventions.h"
#include "Database.h"
#include "EngineError.h"
#include "Manifest.h"
#include "Paths.h"
#include "Privacy.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QMutex>
#include <QSet>
#include <SQLiteCpp/SQLiteCpp.h>
#include <algorithm>
#include <map>
#include <memory>
#include <sqlite3.h>
#include <sys/stat.h>

#ifndef KESKARO_VERSION
#define KESKARO_VERSION ""
#endif

namespace engine::Backups {

using namespace detail;

namespace {

// Folders of the backup folder that Keskaro is writing or removing: hidden from the list.
const QString PrefixeEnCours = QStringLiteral(".en-cours-");
const QString PrefixeSuppression = QStringLiteral(".suppression-");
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
    std::optional<Manifest> m = Manifest::fromJson(file.read(1 << 20));
    if (!m)
        *defaut = QStringLiteral("manifeste illisible");
    return m;
}

// ---- Checks.

// That the folder holds the manifest's files with their sizes, and nothing else.
QString checkLayout(const QString& folder, const QList<BackupFile>& fichiers) {
    QSet<QString> expected{Manifeste};
    QSet<QString> folders;
    for (const BackupFile& f : fichiers) {
        expected.insert(f.chemin);
        for (qsizetype slash = f.chemin.indexOf(u'/'); slash > 0;
             slash = f.chemin.indexOf(u'/', slash + 1))
            folders.insert(f.chemin.left(slash));
    }
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    const QDir root(folder);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString relative = root.relativeFilePath(path);
        const QFileInfo info(path);
        const bool known = info.isDir() && !info.isSymLink() ? folders.contains(relative)
                                                             : expected.contains(relative);
        if (!known || info.isSymLink())
            return QStringLiteral("fichier étranger « %1 »").arg(native(relative));
    }
    for (const BackupFile& f : fichiers) {
        const QFileInfo info(under(folder, f.chemin));
        if (!info.isFile())
            return QStringLiteral("fichier manquant « %1 »").arg(native(f.chemin));
        if (info.size() != f.taille)
            return QStringLiteral("fichier tronqué ou modifié « %1 »").arg(native(f.chemin));
    }
    return {};
}

// SQLite's quick check of a copied table and its row count against the manifest.
QString checkTable(const QString& file, const BackupFile& f) {
    try {
        SQLite::Database db(file.toStdString(), SQLite::OPEN_READONLY);
        const std::string check = db.execAndGet("PRAGMA quick_check").getString();
        if (check != "ok")
            return QStringLiteral("table abîmée « %1 »").arg(native(f.chemin));
        if (db.execAndGet("SELECT count(*) FROM Operations").getInt64() != f.operations)
            return QStringLiteral("nombre d'opérations différent dans « %1 »")
                .arg(native(f.chemin));
    } catch (const SQLite::Exception&) {
        return QStringLiteral("table illisible « %1 »").arg(native(f.chemin));
    }
    return {};
}

QString checkChecksum(const QString& folder, const BackupFile& f) {
    QString hash;
    try {
        hash = hashFile(under(folder, f.chemin));
    } catch (const EngineError&) {
        return QStringLiteral("fichier illisible « %1 »").arg(native(f.chemin));
    }
    if (hash != f.empreinte)
        return QStringLiteral("contenu modifié « %1 »").arg(native(f.chemin));
    return {};
}

// The contents: checksums (when asked), then tables.
QString checkContents(const QString& folder, const QList<BackupFile>& fichiers, bool checksums) {
    for (const BackupFile& f : fichiers) {
        if (checksums) {
            QString defaut = checkChecksum(folder, f);
            if (!defaut.isEmpty())
                return defaut;
        }
        if (f.estTable()) {
            QString defaut = checkTable(under(folder, f.chemin), f);
            if (!defaut.isEmpty())
                return defaut;
        }
    }
    return {};
}

// A second backup in the same second gets "_2", "_3", ...: the number orders them.
int suffixOf(const QString& nom) {
    const qsizetype underscore = nom.lastIndexOf(u'_');
    return underscore > FormatNom.size() - 2 ? nom.mid(underscore + 1).toInt() : 0;
}

bool newerFirst(const Backup& a, const Backup& b) {
    if (a.date.isValid() != b.date.isValid())
        return a.date.isValid();
    if (a.date != b.date)
        return a.date > b.date;
    if (suffixOf(a.nom) != suffixOf(b.nom))
        return suffixOf(a.nom) > suffixOf(b.nom);
    return a.nom > b.nom;
}

// Removes a folder that Keskaro wrote. It is first renamed to a hidden name, so that
// a removal cut short never shows as a backup; its manifest goes last, so that what is
// left of it can still be recognised as Keskaro's and removed next time.
void removeOwnFolder(const QString& folder) {
    QString doomed = folder;
    const QString name = QFileInfo(folder).fileName();
    if (!name.startsWith(u'.')) {
        doomed = under(QFileInfo(folder).path(), PrefixeSuppression + name);
        renameFile(folder, doomed);
    }
    QStringList files;
    QStringList folders;
    QDirIterator it(doomed, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        (QFileInfo(path).isDir() && !QFileInfo(path).isSymLink() ? folders : files) << path;
    }
    const QString manifest = under(doomed, Manifeste);
    for (const QString& file : std::as_const(files)) {
        if (file != manifest)
            QFile::remove(file);
    }
    QFile::remove(manifest);
    std::sort(folders.begin(), folders.end(), std::greater<>()); // the deepest first
    for (const QString& sub : std::as_const(folders))
        QDir().rmdir(sub);
    QDir().rmdir(doomed);
}

// Removes what a backup or a removal that was cut short left behind: hidden folders
// that hold Keskaro's manifest (written first, removed last), or nothing at all.
void removeLeftovers() {
    const QDir folder(dossier());
    const QStringList hidden =
        folder.entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString& name : hidden) {
        if (!name.startsWith(PrefixeEnCours) && !name.startsWith(PrefixeSuppression))
            continue;
        const QString path = folder.filePath(name);
        QFile manifest(under(path, Manifeste));
        const bool ours = manifest.open(QIODevice::ReadOnly) &&
                          QJsonDocument::fromJson(manifest.read(1 << 20))
                                  .object()
                                  .value(QStringLiteral("format")) == FormatSauvegarde;
        manifest.close();
        QDirIterator files(path, QDir::Files | QDir::Hidden | QDir::System,
                           QDirIterator::Subdirectories);
        if (ours || !files.hasNext())
            removeOwnFolder(path);
    }
}

// ---- Copies.

struct TableCopy {
    qint64 operations = 0;
    quint32 modifications = 0;
};

// The French error for a failed copy of a table into a backup: a table that cannot be
// read is named as the engine names it; the backup folder's own failures are told apart.
EngineError copyError(int code, const QString& source) {
    const EngineError::Kind kind = sqliteErrorKind(code);
    switch (code & 0xff) {
    case SQLITE_FULL:
        return EngineError(QStringLiteral("Le disque est plein : la copie de la table « %1 » "
                                          "n'a pas pu être écrite.")
                               .arg(native(source)),
                           kind);
    case SQLITE_READONLY:
    case SQLITE_CANTOPEN:
    case SQLITE_PERM:
        return EngineError(
            QStringLiteral("Impossible d'écrire dans le dossier des sauvegardes « %1 ».")
                .arg(native(dossier())),
            EngineError::Kind::ReadOnly);
    default:
        return EngineError(QStringLiteral("Impossible de copier la table « %1 » : %2")
                               .arg(native(source), QString::fromUtf8(sqlite3_errstr(code))),
                           kind);
    }
}

// Copies a table file through SQLite's online backup: the copy is the file as one
// committed state, row ids included, even while another program reads or writes it.
// Nothing when SQLite cannot read the file as a table: the caller keeps its bytes.
std::optional<TableCopy> copyTable(const QString& source, const QString& target) {
    TableCopy copy;
    std::unique_ptr<SQLite::Database> from;
    std::unique_ptr<SQLite::Transaction> read;
    try {
        from = std::make_unique<SQLite::Database>(source.toStdString(), SQLite::OPEN_READWRITE,
                                                  BusyTimeoutMs);
        // One read transaction holds the state that is counted and copied.
        read = std::make_unique<SQLite::Transaction>(*from, SQLite::TransactionBehavior::DEFERRED);
        copy.operations = from->execAndGet("SELECT count(*) FROM Operations").getInt64();
        copy.modifications = changeCounter(source);
    } catch (const SQLite::Exception& e) {
        const int code = e.getErrorCode() & 0xff;
        if (code == SQLITE_NOTADB || code == SQLITE_CORRUPT || code == SQLITE_ERROR)
            return std::nullopt;      // no table file, or no Operations table in it
        throw sqliteError(e, source); // busy, unreadable: a try later may succeed
    }
    try {
        sqlite3* raw = nullptr;
        int code = sqlite3_open_v2(QFile::encodeName(target).constData(), &raw,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                                   nullptr);
        const std::unique_ptr<sqlite3, int (*)(sqlite3*)> to(raw, sqlite3_close);
        if (code != SQLITE_OK)
            throw copyError(code, source);
        Privacy::makePrivate(target);
        // The copy needs no journal of its own: a copy cut short is thrown away whole. It
        // is made durable with the whole backup, instead of at each step of SQLite's commit.
        sqlite3_exec(to.get(), "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF", nullptr, nullptr,
                     nullptr);
        sqlite3_backup* backup = sqlite3_backup_init(to.get(), "main", from->getHandle(), "main");
        if (!backup)
            throw copyError(sqlite3_errcode(to.get()), source);
        code = sqlite3_backup_step(backup, -1);
        const int finished = sqlite3_backup_finish(backup);
        if (code != SQLITE_DONE)
            throw copyError(code, source);
        if (finished != SQLITE_OK)
            throw copyError(finished, source);
        read->commit();
    } catch (const SQLite::Exception& e) {
        throw copyError(e.getErrorCode(), source);
    }
    return copy;
}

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

void prune(const QDateTime& now, const QStringList& epargner) {
    QList<Backup> all = liste();
    // A backup whose bytes changed is no backup to count on: it keeps no other one out.
    for (Backup& s : all) {
        if (s.saine())
            s.defaut = checkChecksums(s);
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

// The checks of checkChecksums() already made, by folder, with what its files were:
// a file that is written again gets another change time.
struct FileStamp {
    qint64 size = 0;
    quint64 inode = 0;
    qint64 modified = 0; // ns
    qint64 changed = 0;  // ns
    bool operator==(const FileStamp&) const = default;
};
struct KnownCheck {
    QList<FileStamp> stamps;
    QString defaut;
};

std::optional<FileStamp> stampOf(const QString& path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return std::nullopt;
    return FileStamp{qint64(st.st_size), quint64(st.st_ino),
                     qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec,
                     qint64(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec};
}

// The stamps of a backup's manifest and files, or nothing when one is missing.
std::optional<QList<FileStamp>> stampsOf(const Backup& s) {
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

QMutex knownChecksMutex;
QHash<QString, KnownCheck>& knownChecks() {
    static QHash<QString, KnownCheck> checks;
    return checks;
}

bool sameFiles(const QList<BackupFile>& a, const QList<BackupFile>& b) {
    const auto checksums = [](const QList<BackupFile>& files) {
        QMap<QString, QString> map;
        for (const BackupFile& f : files)
            map.insert(f.chemin, f.empreinte);
        return map;
    };
    return checksums(a) == checksums(b);
}

std::optional<Backup> newestSound() {
    for (const Backup& s : liste()) {
        if (s.saine())
            return s;
    }
    return std::nullopt;
}

} // namespace

Backup detail::describe(const QString& folder) {
    Backup s;
    s.dossier = QDir(folder).absolutePath();
    s.nom = QFileInfo(folder).fileName();
    const std::optional<Manifest> m = readManifest(folder, &s.defaut);
    if (!m) {
        s.date = QDateTime::fromString(s.nom.left(FormatNom.size()), FormatNom);
        return s;
    }
    s.date = m->date;
    s.raison = m->raison;
    s.version = m->version;
    s.fichiers = m->fichiers;
    s.defaut = checkLayout(folder, s.fichiers);
    return s;
}

bool BackupFile::estCompte() const {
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
std::optional<Backup> makeBackup(const QString& raison, const QStringList& epargner,
                                 const Backup* pareille) {
    const QList<Source> sources = dataFiles();
    makeFolder(dossier());
    removeLeftovers();
    const QDateTime now = Clock::now();
    const QString name = nextName(now);
    const QString building = under(dossier(), PrefixeEnCours + name);
    makeFolder(building);
    try {
        // Written first, so that whatever a cut-short backup leaves is known as Keskaro's.
        writeFile(
            under(building, Manifeste),
            QJsonDocument(QJsonObject{{QStringLiteral("format"), FormatSauvegarde}}).toJson());
        Manifest manifest{now, raison, programVersion(), {}};
        std::map<QString, QByteArray> settings; // the bytes read, to compare with the copies
        for (const Source& source : sources) {
            const QString target = under(building, source.chemin);
            makeFolder(QFileInfo(target).path());
            BackupFile f;
            f.chemin = source.chemin;
            if (source.table) {
                if (const std::optional<TableCopy> copy = copyTable(source.fichier, target)) {
                    f.operations = copy->operations;
                    f.modifications = copy->modifications;
                    f.empreinte = hashFile(target);
                } else {
                    f.illisible = true;
                    f.empreinte = copyToNewFile(source.fichier, target);
                }
            } else {
                QFile in(source.fichier);
                if (!in.open(QIODevice::ReadOnly))
                    throw EngineError(QStringLiteral("Impossible de lire le fichier « %1 » : %2")
                                          .arg(native(source.fichier), in.errorString()));
                const QByteArray bytes = in.readAll();
                writeNewFile(target, bytes);
                f.empreinte = hashBytes(bytes);
                settings[source.chemin] = bytes;
            }
            f.taille = QFileInfo(target).size();
            manifest.fichiers.append(f);
        }
        // Every copy on the disk before the manifest that vouches for them.
        syncTree(building);
        writeFile(under(building, Manifeste), manifest.toJson());

        // Checked before it is trusted, and before any older one is let go.
        QString defaut = checkLayout(building, manifest.fichiers);
        if (defaut.isEmpty())
            defaut = checkContents(building, manifest.fichiers, false);
        for (const auto& [chemin, bytes] : settings) {
            QFile copy(under(building, chemin));
            if (defaut.isEmpty() && (!copy.open(QIODevice::ReadOnly) || copy.readAll() != bytes))
                defaut = QStringLiteral("copie différente de « %1 »").arg(native(chemin));
        }
        for (const BackupFile& f : std::as_const(manifest.fichiers)) {
            if (defaut.isEmpty() && f.illisible &&
                hashFile(under(building, f.chemin)) != f.empreinte)
                defaut = QStringLiteral("copie différente de « %1 »").arg(native(f.chemin));
        }
        if (!defaut.isEmpty())
            throw EngineError(
                QStringLiteral("La sauvegarde n'a pas passé sa vérification (%1).").arg(defaut));
        if (pareille && sameFiles(manifest.fichiers, pareille->fichiers)) {
            try {
                removeOwnFolder(building);
            } catch (const EngineError& e) {
                // Left hidden; removed by the next backup.
                qCWarning(lcBackup).noquote() << "backup folder left behind:" << e.message();
            }
            return std::nullopt;
        }
        renameFile(building, under(dossier(), name));
        syncFolder(dossier());
    } catch (const EngineError& e) {
        try {
            removeOwnFolder(building);
        } catch (const EngineError& removal) {
            // Left hidden; removed by the next backup.
            qCWarning(lcBackup).noquote() << "backup folder left behind:" << removal.message();
        }
        throw EngineError(e.message() +
                              QStringLiteral("\nLes sauvegardes précédentes sont conservées."),
                          e.kind());
    }
    prune(now, epargner + QStringList{name});
    return describe(under(dossier(), name));
}
} // namespace

Backup sauvegarder(const QString& raison, const QStringList& epargner) {
    return *makeBackup(raison, epargner, nullptr);
}

BackupResult backUpIfChanged(const QString& raison, const QStringList& epargner) {
    const QList<Backup> all = liste();
    if (!all.isEmpty()) {
        const Backup& newest = all.first();
        if (newest.saine() && (!protectedReason(raison) || protectedReason(newest.raison)) &&
            checkChecksums(newest).isEmpty()) {
            if (std::optional<Backup> made = makeBackup(raison, epargner, &newest))
                return {*made, true};
            return {newest, false};
        }
    }
    return {sauvegarder(raison, epargner), true};
}

std::function<void(const QString& raison)> beforeWrite() {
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
    return raison == RaisonAvantRestauration || raison.startsWith(RaisonAvantImport) ||
           raison.startsWith(RaisonAvantAnnulationImport);
}

QString checkChecksums(const Backup& s) {
    if (!s.saine())
        return s.defaut;
    const std::optional<QList<FileStamp>> before = stampsOf(s);
    if (before) {
        const QMutexLocker lock(&knownChecksMutex);
        const auto known = knownChecks().constFind(s.dossier);
        if (known != knownChecks().cend() && known->stamps == *before)
            return known->defaut;
    }
    const qint64 started = QDateTime::currentMSecsSinceEpoch();
    QString defaut = checkLayout(s.dossier, s.fichiers);
    for (const BackupFile& f : s.fichiers) {
        if (defaut.isEmpty())
            defaut = checkChecksum(s.dossier, f);
    }
    // Remembered only when no file was written in the last moments before the check: a
    // change made in the same tick of the file system's clock would not show in its times.
    const std::optional<QList<FileStamp>> after = stampsOf(s);
    const bool settled = before && after && *before == *after &&
                         std::all_of(after->cbegin(), after->cend(), [&](const FileStamp& f) {
                             return f.changed / 1000000 < started - 2000;
                         });
    const QMutexLocker lock(&knownChecksMutex);
    if (settled)
        knownChecks().insert(s.dossier, {*after, defaut});
    else
        knownChecks().remove(s.dossier);
    return defaut;
}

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
        if (s.saine() && s.date.isValid())
            sound.append(s);
    }
    std::sort(sound.begin(), sound.end(), newerFirst);
    const QDate month(maintenant.date().year(), maintenant.date().month(), 1);
    const QDate oldestMonth = month.addMonths(-(GardeesMois - 1));
    const QDateTime protectedSince = maintenant.addDays(-JoursProtegees);
    QSet<QString> kept(epargner.cbegin(), epargner.cend());
    QSet<QDate> monthsSeen;
    int counted = 0;
    for (qsizetype i = 0; i < sound.size(); ++i) {
        const QDate date = sound[i].date.date();
        const QDate itsMonth(date.year(), date.month(), 1);
        if (protectedReason(sound[i].raison) && sound[i].date >= protectedSince)
            kept.insert(sound[i].nom);
        else if (counted++ < GardeesDernieres)
            kept.insert(sound[i].nom);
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
    if (sources.size() != last->fichiers.size())
        return true;
    for (const Source& source : sources) {
        const auto f = std::find_if(last->fichiers.cbegin(), last->fichiers.cend(),
                                    [&](const BackupFile& f) { return f.chemin == source.chemin; });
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
    if (!QFileInfo(Paths::compteFolder()).isDir())
        return std::nullopt;
    const std::optional<Backup> last = newestSound();
    if (last && last->date.date() == Clock::today())
        return std::nullopt;
    if (!changedSinceLast())
        return std::nullopt;
    const BackupResult made = backUpIfChanged(RaisonDemarrage);
    return made.faite ? std::optional(made.sauvegarde) : std::nullopt;
}

std::optional<Backup> closingBackup() {
    if (!QFileInfo(Paths::compteFolder()).isDir() || !changedSinceLast())
        return std::nullopt;
    const BackupResult made = backUpIfChanged(RaisonFermeture);
    return made.faite ? std::optional(made.sauvegarde) : std::nullopt;
}

} // namespace engine::Backups
