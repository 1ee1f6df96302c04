#include "DataSetCopy.h"

#include "BackupInternals.h"
#include "BackupLog.h"
#include "Database.h"
#include "EngineError.h"
#include "Privacy.h"
#include "TableSharing.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <SQLiteCpp/SQLiteCpp.h>
#include <algorithm>
#include <map>
#include <memory>
#include <sqlite3.h>

namespace engine::Backups::detail {

namespace {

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

// ---- Copies.

struct TableCopy {
    qint64 operations = 0;
    quint32 modifications = 0;
};

// The French error for a failed copy of a table: a table that cannot be read is named as
// the engine names it; the failures of the folder that gets the copy are told apart.
EngineError copyError(int code, const QString& source, const QString& cannotWrite) {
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
        return EngineError(cannotWrite, EngineError::Kind::ReadOnly);
    default:
        return EngineError(QStringLiteral("Impossible de copier la table « %1 » : %2")
                               .arg(native(source), QString::fromUtf8(sqlite3_errstr(code))),
                           kind);
    }
}

// Copies a table file through SQLite's online backup: the copy is the file as one
// committed state, row ids included, even while another program reads or writes it.
// Nothing when SQLite cannot read the file as a table: the caller keeps its bytes.
std::optional<TableCopy> copyTable(const QString& source, const QString& target,
                                   const QString& cannotWrite) {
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
            throw copyError(code, source, cannotWrite);
        Privacy::makePrivate(target);
        // The copy needs no journal of its own: a copy cut short is thrown away whole. It
        // is made durable with the whole backup, instead of at each step of SQLite's commit.
        sqlite3_exec(to.get(), "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF", nullptr, nullptr,
                     nullptr);
        sqlite3_backup* backup = sqlite3_backup_init(to.get(), "main", from->getHandle(), "main");
        if (!backup)
            throw copyError(sqlite3_errcode(to.get()), source, cannotWrite);
        code = sqlite3_backup_step(backup, -1);
        const int finished = sqlite3_backup_finish(backup);
        if (code != SQLITE_DONE)
            throw copyError(code, source, cannotWrite);
        if (finished != SQLITE_OK)
            throw copyError(finished, source, cannotWrite);
        read->commit();
    } catch (const SQLite::Exception& e) {
        throw copyError(e.getErrorCode(), source, cannotWrite);
    }
    return copy;
}

} // namespace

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

// Removes a folder that Keskaro wrote. It is first renamed to a hidden name, so that
// a removal cut short never shows as a copy; its manifest goes last, so that what is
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
void removeLeftovers(const QString& parent) {
    const QDir folder(parent);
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

std::optional<Manifest> writeDataSetCopy(const CopyRequest& request) {
    const QList<Source> sources = dataFiles();
    makeFolder(request.parent);
    removeLeftovers(request.parent);
    const QString building = under(request.parent, PrefixeEnCours + request.name);
    makeFolder(building);
    const QString cannotWrite = request.cannotWrite.arg(native(request.parent));
    Manifest manifest = request.manifest;
    manifest.fichiers.clear();
    try {
        // Written first, so that whatever a cut-short copy leaves is known as Keskaro's.
        writeFile(
            under(building, Manifeste),
            QJsonDocument(QJsonObject{{QStringLiteral("format"), FormatSauvegarde}}).toJson());
        std::map<QString, QByteArray> settings; // the bytes read, to compare with the copies
        for (const Source& source : sources) {
            const QString target = under(building, source.chemin);
            makeFolder(QFileInfo(target).path());
            BackupFile f;
            f.chemin = source.chemin;
            if (source.table) {
                if (const std::optional<TableCopy> copy =
                        copyTable(source.fichier, target, cannotWrite)) {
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

        // Checked before it is trusted.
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
            throw EngineError(request.checkFailed.arg(defaut));
        if (request.keep && !request.keep(manifest)) {
            try {
                removeOwnFolder(building);
            } catch (const EngineError& e) {
                // Left hidden; removed by the next copy.
                qCWarning(lcBackup).noquote() << "copy left behind:" << e.message();
            }
            return std::nullopt;
        }
        if (!request.shareWith.isEmpty())
            shareWithEarlier(building, manifest.fichiers, request.shareWith);
        renameFile(building, under(request.parent, request.name));
        syncFolder(request.parent);
    } catch (const EngineError& e) {
        try {
            removeOwnFolder(building);
        } catch (const EngineError& removal) {
            // Left hidden; removed by the next copy.
            qCWarning(lcBackup).noquote() << "copy left behind:" << removal.message();
        }
        throw EngineError(e.message() + request.failed, e.kind());
    }
    return manifest;
}

} // namespace engine::Backups::detail
