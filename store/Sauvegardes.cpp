#include "Sauvegardes.h"

#include "Accounts.h"
#include "Conventions.h"
#include "Database.h"
#include "EngineError.h"
#include "Paths.h"
#include "VerrouDonnees.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QSet>
#include <SQLiteCpp/SQLiteCpp.h>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <memory>
#include <sqlite3.h>
#include <unistd.h>

#ifndef KESKARO_VERSION
#define KESKARO_VERSION ""
#endif

namespace store::Sauvegardes {

namespace {

const QString Manifeste = QStringLiteral("manifeste.json");
const QString FormatSauvegarde = QStringLiteral("Keskaro sauvegarde");
const QString FormatRestauration = QStringLiteral("Keskaro restauration");
constexpr int VersionFormat = 1;
// Folders of the backup folder that Keskaro is writing or removing: hidden from the list.
const QString PrefixeEnCours = QStringLiteral(".en-cours-");
const QString PrefixeSuppression = QStringLiteral(".suppression-");
const QString FormatNom = QStringLiteral("yyyy-MM-dd_HHmmss");
// Files that SQLite keeps beside a table file while it writes it.
const QStringList CompagnonsTable = {QStringLiteral("-journal"), QStringLiteral("-wal"),
                                     QStringLiteral("-shm")};

const QString CheminPerso = QStringLiteral("perso.ini");
const QString CheminCategorieIni = QStringLiteral("Compte/Categorie.ini");
const QString CheminCompteIni = QStringLiteral("Compte/compte.ini");
const QString CheminInterne = QStringLiteral("Compte/Categorie/Categorie.DB");
const QString CheminModele = QStringLiteral("Compte/Vide/CompteModel.DB");

QString native(const QString& path) {
    return QDir::toNativeSeparators(path);
}

QString under(const QString& folder, const QString& relative) {
    return QDir(folder).filePath(relative);
}

bool isTableName(const QString& name) {
    return name.endsWith(QStringLiteral(".db"), Qt::CaseInsensitive);
}

// Makes what was just renamed or created in a folder durable: the folder's entry is
// written to disk, not only the file's bytes.
void syncFolder(const QString& folder) {
    const int fd =
        ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

void syncFile(const QString& path) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    const bool synced = fd >= 0 && ::fdatasync(fd) == 0;
    if (fd >= 0)
        ::close(fd);
    if (!synced)
        throw EngineError(QStringLiteral("Impossible d'écrire le fichier « %1 » sur le disque : %2")
                              .arg(native(path), QString::fromLocal8Bit(strerror(errno))));
}

void makeFolder(const QString& folder) {
    if (!QDir().mkpath(folder))
        throw EngineError(
            QStringLiteral("Impossible de créer le dossier « %1 ».").arg(native(folder)));
}

void renameFile(const QString& from, const QString& to) {
    // rename() replaces the target in one step, which QFile::rename does not.
    if (::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0)
        throw EngineError(
            QStringLiteral("Impossible de déplacer « %1 » vers « %2 » : %3")
                .arg(native(from), native(to), QString::fromLocal8Bit(strerror(errno))));
}

// The checksum of the manifests: BLAKE2b with a 256-bit digest, as strong as SHA-256 and
// twice as fast here; `b2sum -l 256` gives the same figure.
constexpr auto Empreinte = QCryptographicHash::Blake2b_256;
const QString NomEmpreinte = QStringLiteral("BLAKE2b-256");

// The checksum of a file's bytes in hexadecimal, read in blocks; `copie`, when given, gets
// the same bytes written (unbuffered, so that a full disk fails the write itself).
QString hashFile(const QString& path, QSaveFile* copie = nullptr) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw EngineError(QStringLiteral("Impossible de lire le fichier « %1 » : %2")
                              .arg(native(path), file.errorString()));
    QCryptographicHash hash(Empreinte);
    QByteArray block(1 << 20, Qt::Uninitialized);
    for (;;) {
        const qint64 read = file.read(block.data(), block.size());
        if (read < 0)
            throw EngineError(QStringLiteral("Impossible de lire le fichier « %1 » : %2")
                                  .arg(native(path), file.errorString()));
        if (read == 0)
            break;
        hash.addData(QByteArrayView(block.constData(), read));
        if (copie && copie->write(block.constData(), read) != read)
            throw EngineError(QStringLiteral("Impossible d'écrire le fichier « %1 » : %2")
                                  .arg(native(copie->fileName()), copie->errorString()));
    }
    return QString::fromLatin1(hash.result().toHex());
}

QString hashBytes(const QByteArray& bytes) {
    return QString::fromLatin1(QCryptographicHash::hash(bytes, Empreinte).toHex());
}

QSaveFile* openForWriting(QSaveFile& file) {
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        throw EngineError(QStringLiteral("Impossible de créer le fichier « %1 » : %2")
                              .arg(native(file.fileName()), file.errorString()));
    return &file;
}

void commit(QSaveFile& file) {
    if (!file.commit())
        throw EngineError(QStringLiteral("Impossible d'écrire le fichier « %1 » : %2")
                              .arg(native(file.fileName()), file.errorString()));
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QSaveFile file(path);
    openForWriting(file);
    if (file.write(bytes) != bytes.size())
        throw EngineError(QStringLiteral("Impossible d'écrire le fichier « %1 » : %2")
                              .arg(native(path), file.errorString()));
    commit(file);
}

// Copies a file in one replacement of the target and gives the checksum of its bytes.
QString copyFile(const QString& from, const QString& to) {
    QSaveFile out(to);
    openForWriting(out);
    const QString hash = hashFile(from, &out);
    commit(out);
    return hash;
}

// SQLite's file change counter, which every commit moves on (header bytes 24 to 27).
quint32 changeCounter(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray header = file.read(28);
    if (header.size() < 28)
        return 0;
    const auto byte = [&](int i) { return quint32(quint8(header[i])); };
    return byte(24) << 24 | byte(25) << 16 | byte(26) << 8 | byte(27);
}

// ---- The files of the data folder that a backup holds.

struct Source {
    QString chemin;  // relative to the data folder
    QString fichier; // absolute
    bool table = false;
};

// The files of the data folder that a backup holds. A restore may find the account
// folder gone (it is what is being restored); a backup needs it.
QList<Source> dataFiles(bool compteRequired = true) {
    const QString data = Paths::dataFolder();
    const QString compte = Paths::compteFolder();
    if (compteRequired && !QFileInfo(compte).isDir())
        throw EngineError(
            QStringLiteral("Le dossier des comptes « %1 » est introuvable.").arg(native(compte)));
    const QDir dataDir(data);
    QList<Source> files;
    const auto add = [&](const QString& file, bool table) {
        files.append({dataDir.relativeFilePath(file), file, table});
    };
    for (const QString& settings : {Paths::persoIni(), Paths::categorieIni(), Paths::compteIni()}) {
        if (QFileInfo(settings).isFile())
            add(settings, false);
    }
    for (const QString& name : accountFiles(compte)) {
        if (QFileInfo(under(compte, name)).isFile())
            add(under(compte, name), true);
    }
    for (const QString& table :
         {TableVirementsInternes, QStringLiteral("Vide/") + ModelTableBase}) {
        try {
            add(resolveTableFile(compte, table), true);
        } catch (const EngineError&) {
            // Not there: nothing of it to keep.
        }
    }
    return files;
}

// Whether a manifest's path names a file that a backup may hold, and which.
bool acceptedPath(const QString& chemin) {
    if (chemin == CheminPerso || chemin == CheminCategorieIni || chemin == CheminCompteIni)
        return true;
    if (chemin.compare(CheminInterne, Qt::CaseInsensitive) == 0 ||
        chemin.compare(CheminModele, Qt::CaseInsensitive) == 0)
        return true;
    if (!chemin.startsWith(QStringLiteral("Compte/")))
        return false;
    const QString name = chemin.mid(7);
    return name.size() > 3 && isTableName(name) && !name.startsWith(u'.') && !name.contains(u'/') &&
           !name.contains(u'\\') && !name.contains(u':') &&
           std::none_of(name.cbegin(), name.cend(), [](QChar c) { return c.unicode() < 32; });
}

// ---- Manifests.

struct Manifest {
    QDateTime date;
    QString raison;
    QString version;
    QList<Fichier> fichiers;
};

QByteArray manifestBytes(const Manifest& m) {
    QJsonArray files;
    for (const Fichier& f : m.fichiers) {
        QJsonObject o{{QStringLiteral("chemin"), f.chemin},
                      {QStringLiteral("taille"), double(f.taille)},
                      {QStringLiteral("empreinte"), f.empreinte}};
        if (f.estTable()) {
            o.insert(QStringLiteral("operations"), double(f.operations));
            o.insert(QStringLiteral("modifications"), double(f.modifications));
        }
        files.append(o);
    }
    const QJsonObject root{
        {QStringLiteral("format"), FormatSauvegarde},
        {QStringLiteral("versionFormat"), VersionFormat},
        {QStringLiteral("date"), m.date.toString(Qt::ISODateWithMs)},
        {QStringLiteral("raison"), m.raison},
        {QStringLiteral("programme"), m.version},
        {QStringLiteral("empreinte"), NomEmpreinte},
        {QStringLiteral("fichiers"), files},
    };
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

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
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(file.read(1 << 20), &error);
    const QJsonObject root = document.object();
    if (error.error != QJsonParseError::NoError || !document.isObject() ||
        root.value(QStringLiteral("format")).toString() != FormatSauvegarde ||
        root.value(QStringLiteral("versionFormat")).toInt() != VersionFormat ||
        root.value(QStringLiteral("empreinte")).toString() != NomEmpreinte ||
        !root.value(QStringLiteral("fichiers")).isArray()) {
        *defaut = QStringLiteral("manifeste illisible");
        return std::nullopt;
    }
    Manifest m;
    m.date =
        QDateTime::fromString(root.value(QStringLiteral("date")).toString(), Qt::ISODateWithMs);
    m.raison = root.value(QStringLiteral("raison")).toString();
    m.version = root.value(QStringLiteral("programme")).toString();
    QSet<QString> seen;
    for (const QJsonValue& value : root.value(QStringLiteral("fichiers")).toArray()) {
        const QJsonObject o = value.toObject();
        Fichier f;
        f.chemin = o.value(QStringLiteral("chemin")).toString();
        f.taille = qint64(o.value(QStringLiteral("taille")).toDouble(-1));
        f.empreinte = o.value(QStringLiteral("empreinte")).toString();
        const bool table = o.contains(QStringLiteral("operations"));
        f.operations = table ? qint64(o.value(QStringLiteral("operations")).toDouble(-1)) : -1;
        f.modifications = quint32(o.value(QStringLiteral("modifications")).toDouble(0));
        const QString key = f.chemin.toLower();
        if (!acceptedPath(f.chemin) || seen.contains(key) || f.taille < 0 ||
            f.empreinte.size() != 64 || table != isTableName(f.chemin) ||
            (table && f.operations < 0)) {
            *defaut = QStringLiteral("manifeste illisible");
            return std::nullopt;
        }
        seen.insert(key);
        m.fichiers.append(f);
    }
    if (!m.date.isValid()) {
        *defaut = QStringLiteral("manifeste illisible");
        return std::nullopt;
    }
    return m;
}

// ---- Checks.

// That the folder holds the manifest's files with their sizes, and nothing else.
QString checkLayout(const QString& folder, const QList<Fichier>& fichiers) {
    QSet<QString> expected{Manifeste};
    QSet<QString> folders;
    for (const Fichier& f : fichiers) {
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
    for (const Fichier& f : fichiers) {
        const QFileInfo info(under(folder, f.chemin));
        if (!info.isFile())
            return QStringLiteral("fichier manquant « %1 »").arg(native(f.chemin));
        if (info.size() != f.taille)
            return QStringLiteral("fichier tronqué ou modifié « %1 »").arg(native(f.chemin));
    }
    return {};
}

// SQLite's quick check of a copied table and its row count against the manifest.
QString checkTable(const QString& file, const Fichier& f) {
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

// The contents: checksums (when asked), then tables.
QString checkContents(const QString& folder, const QList<Fichier>& fichiers, bool checksums) {
    for (const Fichier& f : fichiers) {
        if (checksums) {
            QString hash;
            try {
                hash = hashFile(under(folder, f.chemin));
            } catch (const EngineError&) {
                return QStringLiteral("fichier illisible « %1 »").arg(native(f.chemin));
            }
            if (hash != f.empreinte)
                return QStringLiteral("contenu modifié « %1 »").arg(native(f.chemin));
        }
        if (f.estTable()) {
            const QString defaut = checkTable(under(folder, f.chemin), f);
            if (!defaut.isEmpty())
                return defaut;
        }
    }
    return {};
}

Sauvegarde describe(const QString& folder) {
    Sauvegarde s;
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

// A second backup in the same second gets "_2", "_3", ...: the number orders them.
int suffixOf(const QString& nom) {
    const qsizetype underscore = nom.lastIndexOf(u'_');
    return underscore > FormatNom.size() - 2 ? nom.mid(underscore + 1).toInt() : 0;
}

bool newerFirst(const Sauvegarde& a, const Sauvegarde& b) {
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
// read is named as the store names it; the backup folder's own failures are told apart.
EngineError copyError(int code, const QString& source) {
    switch (code & 0xff) {
    case SQLITE_FULL:
        return EngineError(QStringLiteral("Le disque est plein : la copie de la table « %1 » "
                                          "n'a pas pu être écrite.")
                               .arg(native(source)));
    case SQLITE_READONLY:
    case SQLITE_CANTOPEN:
    case SQLITE_PERM:
        return EngineError(
            QStringLiteral("Impossible d'écrire dans le dossier des sauvegardes « %1 ».")
                .arg(native(dossier())));
    default:
        return EngineError(QStringLiteral("Impossible de copier la table « %1 » : %2")
                               .arg(native(source), QString::fromUtf8(sqlite3_errstr(code))));
    }
}

// Copies a table file through SQLite's online backup: the copy is the file as one
// committed state, row ids included, even while another program reads or writes it.
TableCopy copyTable(const QString& source, const QString& target) {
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
        throw sqliteError(e, source); // the table itself cannot be read
    }
    try {

        sqlite3* raw = nullptr;
        int code = sqlite3_open_v2(QFile::encodeName(target).constData(), &raw,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                                   nullptr);
        const std::unique_ptr<sqlite3, int (*)(sqlite3*)> to(raw, sqlite3_close);
        if (code != SQLITE_OK)
            throw copyError(code, source);
        // The copy needs no journal of its own: a copy cut short is thrown away whole. It
        // is made durable once, at the end, instead of at each step of SQLite's commit.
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
        syncFile(target);
    } catch (const SQLite::Exception& e) {
        throw copyError(e.getErrorCode(), source);
    }
    return copy;
}

QString nextName(const QDateTime& when) {
    const QDir folder(dossier());
    const QString base = when.toString(FormatNom);
    for (int n = 1;; ++n) {
        const QString name = n == 1 ? base : base + QStringLiteral("_%1").arg(n);
        if (!folder.exists(name) && !folder.exists(PrefixeEnCours + name) &&
            !folder.exists(PrefixeSuppression + name))
            return name;
    }
}

QString programVersion() {
    return QStringLiteral(KESKARO_VERSION);
}

void prune(const QDateTime& now, const QStringList& epargner) {
    const QList<Sauvegarde> all = liste();
    for (const QString& name : aSupprimer(all, now, epargner)) {
        try {
            removeOwnFolder(under(dossier(), name));
        } catch (const EngineError&) {
            // Kept for now: the next backup tries again; keeping more is never a loss.
        }
    }
}

std::optional<Sauvegarde> newestSound() {
    for (const Sauvegarde& s : liste()) {
        if (s.saine())
            return s;
    }
    return std::nullopt;
}

// ---- Restores.

const QString DossierRestauration = QStringLiteral("Restauration.en-cours");
const QString Journal = QStringLiteral("journal.json");

QString restoreFolder() {
    return under(Paths::dataFolder(), DossierRestauration);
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

struct Plan {
    struct Installer {
        QString source; // in the backup and in fichiers/
        QString cible;  // in the data folder
        bool existait = false;
    };
    QString nom;
    QList<Installer> installer;
    QStringList retirer; // data files that the backup does not hold
};

QByteArray planBytes(const Plan& plan) {
    QJsonArray install;
    for (const Plan::Installer& i : plan.installer)
        install.append(QJsonObject{{QStringLiteral("source"), i.source},
                                   {QStringLiteral("cible"), i.cible},
                                   {QStringLiteral("existait"), i.existait}});
    return QJsonDocument(
               QJsonObject{{QStringLiteral("format"), FormatRestauration},
                           {QStringLiteral("sauvegarde"), plan.nom},
                           {QStringLiteral("installer"), install},
                           {QStringLiteral("retirer"), QJsonArray::fromStringList(plan.retirer)}})
        .toJson(QJsonDocument::Indented);
}

std::optional<Plan> readPlan() {
    QFile file(under(restoreFolder(), Journal));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QJsonObject root = QJsonDocument::fromJson(file.readAll()).object();
    if (root.value(QStringLiteral("format")).toString() != FormatRestauration)
        throw EngineError(QStringLiteral("Le journal de restauration « %1 » est illisible : "
                                         "la restauration interrompue ne peut pas être reprise.")
                              .arg(native(file.fileName())));
    Plan plan;
    plan.nom = root.value(QStringLiteral("sauvegarde")).toString();
    for (const QJsonValue& v : root.value(QStringLiteral("installer")).toArray()) {
        const QJsonObject o = v.toObject();
        plan.installer.append({o.value(QStringLiteral("source")).toString(),
                               o.value(QStringLiteral("cible")).toString(),
                               o.value(QStringLiteral("existait")).toBool()});
    }
    for (const QJsonValue& v : root.value(QStringLiteral("retirer")).toArray())
        plan.retirer << v.toString();
    return plan;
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

bool Fichier::estCompte() const {
    return estTable() && chemin.startsWith(QStringLiteral("Compte/")) &&
           !chemin.mid(7).contains(u'/');
}

int Sauvegarde::comptes() const {
    return int(std::count_if(fichiers.cbegin(), fichiers.cend(),
                             [](const Fichier& f) { return f.estCompte(); }));
}

qint64 Sauvegarde::operations() const {
    qint64 total = 0;
    for (const Fichier& f : fichiers) {
        if (f.estCompte())
            total += f.operations;
    }
    return total;
}

QString dossier() {
    return under(Paths::dataFolder(), QStringLiteral("Sauvegardes"));
}

QList<Sauvegarde> liste() {
    QList<Sauvegarde> all;
    const QDir folder(dossier());
    for (const QString& name : folder.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (!name.startsWith(u'.'))
            all.append(describe(folder.filePath(name)));
    }
    std::sort(all.begin(), all.end(), newerFirst);
    return all;
}

Sauvegarde sauvegarder(const QString& raison, const QStringList& epargner) {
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
            Fichier f;
            f.chemin = source.chemin;
            if (source.table) {
                const TableCopy copy = copyTable(source.fichier, target);
                f.operations = copy.operations;
                f.modifications = copy.modifications;
                f.empreinte = hashFile(target);
            } else {
                QFile in(source.fichier);
                if (!in.open(QIODevice::ReadOnly))
                    throw EngineError(QStringLiteral("Impossible de lire le fichier « %1 » : %2")
                                          .arg(native(source.fichier), in.errorString()));
                const QByteArray bytes = in.readAll();
                writeFile(target, bytes);
                f.empreinte = hashBytes(bytes);
                settings[source.chemin] = bytes;
            }
            f.taille = QFileInfo(target).size();
            manifest.fichiers.append(f);
        }
        writeFile(under(building, Manifeste), manifestBytes(manifest));

        // Checked before it is trusted, and before any older one is let go.
        QString defaut = checkLayout(building, manifest.fichiers);
        if (defaut.isEmpty())
            defaut = checkContents(building, manifest.fichiers, false);
        for (const auto& [chemin, bytes] : settings) {
            QFile copy(under(building, chemin));
            if (defaut.isEmpty() && (!copy.open(QIODevice::ReadOnly) || copy.readAll() != bytes))
                defaut = QStringLiteral("copie différente de « %1 »").arg(native(chemin));
        }
        if (!defaut.isEmpty())
            throw EngineError(
                QStringLiteral("La sauvegarde n'a pas passé sa vérification (%1).").arg(defaut));
        renameFile(building, under(dossier(), name));
        syncFolder(dossier());
    } catch (const EngineError& e) {
        try {
            removeOwnFolder(building);
        } catch (const EngineError&) {
            // Left hidden; removed by the next backup.
        }
        throw EngineError(e.message() +
                          QStringLiteral("\nLes sauvegardes précédentes sont conservées."));
    }
    prune(now, epargner + QStringList{name});
    return describe(under(dossier(), name));
}

QString verifier(const QString& nom) {
    const Sauvegarde s = describe(under(dossier(), nom));
    if (!s.saine())
        return s.defaut;
    return checkContents(s.dossier, s.fichiers, true);
}

QStringList aSupprimer(const QList<Sauvegarde>& sauvegardes, const QDateTime& maintenant,
                       const QStringList& epargner) {
    QList<Sauvegarde> sound;
    for (const Sauvegarde& s : sauvegardes) {
        if (s.saine() && s.date.isValid())
            sound.append(s);
    }
    std::sort(sound.begin(), sound.end(), newerFirst);
    const QDate month(maintenant.date().year(), maintenant.date().month(), 1);
    const QDate oldestMonth = month.addMonths(-(GardeesMois - 1));
    QSet<QString> kept(epargner.cbegin(), epargner.cend());
    QSet<QDate> monthsSeen;
    for (qsizetype i = 0; i < sound.size(); ++i) {
        const QDate date = sound[i].date.date();
        const QDate itsMonth(date.year(), date.month(), 1);
        if (i < GardeesDernieres)
            kept.insert(sound[i].nom);
        if (itsMonth >= oldestMonth && itsMonth <= month && !monthsSeen.contains(itsMonth)) {
            monthsSeen.insert(itsMonth);
            kept.insert(sound[i].nom);
        }
    }
    QStringList removed;
    for (const Sauvegarde& s : std::as_const(sound)) {
        if (!kept.contains(s.nom))
            removed << s.nom;
    }
    return removed;
}

bool modifieeDepuisDerniere() {
    const std::optional<Sauvegarde> last = newestSound();
    if (!last)
        return true;
    const QList<Source> sources = dataFiles();
    if (sources.size() != last->fichiers.size())
        return true;
    for (const Source& source : sources) {
        const auto f = std::find_if(last->fichiers.cbegin(), last->fichiers.cend(),
                                    [&](const Fichier& f) { return f.chemin == source.chemin; });
        if (f == last->fichiers.cend() || QFileInfo(source.fichier).size() != f->taille)
            return true;
        // A table's change counter moves on with every commit; a settings file is small
        // enough to be read.
        if (source.table ? changeCounter(source.fichier) != f->modifications
                         : hashFile(source.fichier) != f->empreinte)
            return true;
    }
    return false;
}

std::optional<Sauvegarde> sauvegardeDemarrage() {
    if (!QFileInfo(Paths::compteFolder()).isDir())
        return std::nullopt;
    const std::optional<Sauvegarde> last = newestSound();
    if (last && last->date.date() == Clock::today())
        return std::nullopt;
    if (!modifieeDepuisDerniere())
        return std::nullopt;
    return sauvegarder(RaisonDemarrage);
}

std::optional<Sauvegarde> sauvegardeFermeture() {
    if (!QFileInfo(Paths::compteFolder()).isDir() || !modifieeDepuisDerniere())
        return std::nullopt;
    return sauvegarder(RaisonFermeture);
}

bool restaurationInachevee() {
    return QFileInfo::exists(under(restoreFolder(), Journal));
}

Reprise reprendreRestauration() {
    if (!QFileInfo::exists(restoreFolder()))
        return {};
    const VerrouDonnees verrou(Paths::dataFolder(), VerrouDonnees::Mode::Exclusif);
    const std::optional<Plan> plan = readPlan();
    if (!plan) {
        // The journal is written once every file is ready: without it the data folder
        // was never touched, and what was being prepared is dropped.
        removeRestoreFolder();
        return {Reprise::Etat::Annulee, {}};
    }
    applyPlan(*plan);
    QFile::remove(under(restoreFolder(), Journal));
    removeRestoreFolder();
    return {Reprise::Etat::Terminee, plan->nom};
}

bool restaurer(const QString& nom,
               const std::function<bool(const QString&)>& continuerSansSauvegarde) {
    reprendreRestauration();
    const Sauvegarde s = describe(under(dossier(), nom));
    if (!QFileInfo(s.dossier).isDir())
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
        for (const Fichier& f : s.fichiers) {
            makeFolder(QFileInfo(stagedFile(f.chemin)).path());
            if (copyFile(under(s.dossier, f.chemin), stagedFile(f.chemin)) != f.empreinte)
                throw refuse(QStringLiteral("contenu modifié « %1 »").arg(native(f.chemin)));
        }

        try {
            sauvegarder(RaisonAvantRestauration, {nom});
        } catch (const EngineError& e) {
            if (!continuerSansSauvegarde || !continuerSansSauvegarde(e.message())) {
                removeRestoreFolder();
                return false;
            }
        }

        const QList<Source> live = dataFiles(false);
        QSet<QString> targets;
        for (const Fichier& f : s.fichiers) {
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
        } catch (const EngineError&) {
            // Dropped by the next start.
        }
        throw EngineError(e.message() + QStringLiteral("\nLes données n'ont pas été modifiées."));
    }

    // The switch: other programs wait, the journal is written, then the renames.
    std::optional<VerrouDonnees> verrou;
    try {
        verrou.emplace(Paths::dataFolder(), VerrouDonnees::Mode::Exclusif);
        writeFile(under(restoreFolder(), Journal), planBytes(plan));
        syncFolder(restoreFolder());
    } catch (const EngineError&) {
        QFile::remove(under(restoreFolder(), Journal));
        removeRestoreFolder();
        throw;
    }
    try {
        applyPlan(plan);
    } catch (const EngineError& e) {
        try {
            undoPlan(plan);
            QFile::remove(under(restoreFolder(), Journal));
            removeRestoreFolder();
        } catch (const EngineError&) {
            throw EngineError(e.message() +
                              QStringLiteral("\nLa restauration sera terminée au prochain "
                                             "démarrage de Keskaro."));
        }
        throw EngineError(e.message() + QStringLiteral("\nLes données sont restées telles "
                                                       "qu'avant la restauration."));
    }
    QFile::remove(under(restoreFolder(), Journal));
    syncFolder(restoreFolder());
    try {
        removeRestoreFolder();
    } catch (const EngineError&) {
        // Only the old files are left there; the next start removes them.
    }
    return true;
}

} // namespace store::Sauvegardes
