/*
 * Reads, hashes, writes and flushes the files that backups are made of. There are two ways to
 * write: writeFile() and copyFile() go through QSaveFile, so the target changes whole or not at
 * all, while writeNewFile() and copyToNewFile() write straight to the final path and leave the
 * flush to a later syncTree(). Both copies pass through hashFile(), which hashes the same blocks
 * that it writes, so one reading of the source gives the copy and its checksum. Most failures are
 * raised as EngineError, but syncFolder() ignores them and changeCounter() answers 0.
 */
#include "BackupInternals.h"

#include "Accounts.h"
#include "EngineError.h"
#include "Paths.h"
#include "Privacy.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace engine::Backups::detail {

namespace {
// makePrivate() comes before the first byte is written, so no content is in the file ahead of it.
// Opening unbuffered makes write() itself report a full disk.
QSaveFile* openForWriting(QSaveFile& file) {
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        throw EngineError(QStringLiteral("Impossible de créer le fichier « %1 » : %2")
                              .arg(native(file.fileName()), file.errorString()),
                          errorKindOf(file));
    Privacy::makePrivate(file);
    return &file;
}

// Until this succeeds the bytes are in a temporary file. A QSaveFile destroyed without it drops
// that file, so an exception thrown between opening and here leaves the old target untouched.
void commit(QSaveFile& file) {
    if (!file.commit())
        throw EngineError(QStringLiteral("Impossible d'écrire le fichier « %1 » : %2")
                              .arg(native(file.fileName()), file.errorString()),
                          errorKindOf(file));
}
} // namespace

QString native(const QString& path) {
    return QDir::toNativeSeparators(path);
}

QString under(const QString& folder, const QString& relative) {
    return QDir(folder).filePath(relative);
}

// The case is ignored because table files are named ".DB" as well as ".db".
bool isTableName(const QString& name) {
    return name.endsWith(QStringLiteral(".db"), Qt::CaseInsensitive);
}

// Makes what was just renamed or created in a folder durable: the folder's entry is
// written to disk, not only the file's bytes.
void syncFolder(const QString& folder) {
    const int fd =
        ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // A folder that cannot be opened is passed over without an error, and so is a failed fsync().
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

void syncFile(const QString& path) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    // When the open failed, fdatasync() is not called and errno still holds the reason for the
    // open.
    const bool synced = fd >= 0 && ::fdatasync(fd) == 0;
    // Kept before close(), which may set errno itself.
    const int error = errno;
    if (fd >= 0)
        ::close(fd);
    if (!synced)
        throw EngineError(QStringLiteral("Impossible d'écrire le fichier « %1 » sur le disque : %2")
                              .arg(native(path), QString::fromLocal8Bit(strerror(error))),
                          errorKindOfErrno(error));
}

void makeFolder(const QString& folder) {
    if (!Privacy::makeFolder(folder))
        throw EngineError(
            QStringLiteral("Impossible de créer le dossier « %1 ».").arg(native(folder)));
}

void renameFile(const QString& from, const QString& to) {
    // rename() replaces the target in one step, which QFile::rename does not.
    if (::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0) {
        // Kept before the message is built, since the calls that build it may change errno.
        const int error = errno;
        throw EngineError(
            QStringLiteral("Impossible de déplacer « %1 » vers « %2 » : %3")
                .arg(native(from), native(to), QString::fromLocal8Bit(strerror(error))),
            errorKindOfErrno(error));
    }
}

// hashFile() and hashBytes() must use the same algorithm for their results to be compared. Another
// one here would make the checksums in existing manifests differ from those of unchanged files,
// and NomEmpreinte would have to follow.
constexpr auto Empreinte = QCryptographicHash::Blake2b_256;

// The checksum of a file's bytes in hexadecimal, read in blocks; `copie`, when given, gets
// the same bytes written (unbuffered, so that a full disk fails the write itself).
QString hashFile(const QString& path, QFileDevice* copie) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw EngineError(QStringLiteral("Impossible de lire le fichier « %1 » : %2")
                              .arg(native(path), file.errorString()),
                          errorKindOf(file));
    QCryptographicHash hash(Empreinte);
    // One block of 1 MiB serves the whole file, whatever its size. It can stay uninitialised
    // because only the first `read` bytes are used after each read.
    QByteArray block(1 << 20, Qt::Uninitialized);
    for (;;) {
        const qint64 read = file.read(block.data(), block.size());
        if (read < 0)
            throw EngineError(QStringLiteral("Impossible de lire le fichier « %1 » : %2")
                                  .arg(native(path), file.errorString()),
                              errorKindOf(file));
        // An empty file ends here at once and gets the digest of zero bytes, which is not an
        // error.
        if (read == 0)
            break;
        hash.addData(QByteArrayView(block.constData(), read));
        // A write that takes fewer bytes than were read counts as a failure, otherwise the copy
        // would be short while the checksum described the whole source.
        if (copie && copie->write(block.constData(), read) != read)
            throw EngineError(QStringLiteral("Impossible d'écrire le fichier « %1 » : %2")
                                  .arg(native(copie->fileName()), copie->errorString()),
                              errorKindOf(*copie));
    }
    return QString::fromLatin1(hash.result().toHex());
}

QString hashBytes(const QByteArray& bytes) {
    return QString::fromLatin1(QCryptographicHash::hash(bytes, Empreinte).toHex());
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QSaveFile file(path);
    openForWriting(file);
    if (file.write(bytes) != bytes.size())
        throw EngineError(QStringLiteral("Impossible d'écrire le fichier « %1 » : %2")
                              .arg(native(path), file.errorString()),
                          errorKindOf(file));
    commit(file);
}

// Copies a file in one replacement of the target and gives the checksum of its bytes.
QString copyFile(const QString& from, const QString& to) {
    QSaveFile out(to);
    openForWriting(out);
    // If reading or writing throws here, commit() is not reached and the target keeps its former
    // content.
    QString hash = hashFile(from, &out);
    commit(out);
    return hash;
}

namespace {
// Truncates what is already at that path, and a failure later on leaves a partial file there. That
// suits only a folder which is thrown away as a whole when its making fails.
QFile* openNew(QFile& file) {
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered))
        throw EngineError(QStringLiteral("Impossible de créer le fichier « %1 » : %2")
                              .arg(native(file.fileName()), file.errorString()),
                          errorKindOf(file));
    Privacy::makePrivate(file);
    return &file;
}

// QFile::close() returns nothing, so a failure at closing shows only in error(), read afterwards.
void close(QFile& file) {
    file.close();
    if (file.error() != QFileDevice::NoError)
        throw EngineError(QStringLiteral("Impossible d'écrire le fichier « %1 » : %2")
                              .arg(native(file.fileName()), file.errorString()),
                          errorKindOf(file));
}
} // namespace

void writeNewFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    openNew(file);
    if (file.write(bytes) != bytes.size())
        throw EngineError(QStringLiteral("Impossible d'écrire le fichier « %1 » : %2")
                              .arg(native(path), file.errorString()),
                          errorKindOf(file));
    close(file);
}

QString copyToNewFile(const QString& from, const QString& to) {
    QFile out(to);
    QString hash = hashFile(from, openNew(out));
    close(out);
    return hash;
}

// Flushes the files during the walk and the folders after it, `folder` included. The entry of
// `folder` in its own parent is not covered: adopt() calls syncFolder() on the parent after its
// rename.
void syncTree(const QString& folder) {
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    QStringList folders{folder};
    while (it.hasNext()) {
        const QString path = it.next();
        if (it.fileInfo().isDir())
            folders << path;
        else
            syncFile(path);
    }
    for (const QString& sub : std::as_const(folders))
        syncFolder(sub);
}

// SQLite's file change counter, which every commit moves on (header bytes 24 to 27).
quint32 changeCounter(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray header = file.read(28);
    // 0 also stands for a file that cannot be opened or is shorter than 28 bytes, so it does not
    // prove that a table was never written.
    if (header.size() < 28)
        return 0;
    // The cast to quint8 keeps a byte of 128 or more from being extended with its sign. The bytes
    // are read most significant first: 0, 0, 1, 2 give 1 * 256 + 2 = 258.
    const auto byte = [&](int i) { return quint32(quint8(header[i])); };
    return byte(24) << 24 | byte(25) << 16 | byte(26) << 8 | byte(27);
}

// The files of the data folder that a backup holds. A restore may find the account
// folder gone (it is what is being restored); a backup needs it.
QList<Source> dataFiles(bool compteRequired) {
    const QString data = Paths::dataFolder();
    const QString compte = Paths::compteFolder();
    if (compteRequired && !QFileInfo(compte).isDir())
        throw EngineError(
            QStringLiteral("Le dossier des comptes « %1 » est introuvable.").arg(native(compte)));
    const QDir dataDir(data);
    QList<Source> files;
    const auto add = [&](const QString& file, bool table) {
        // The relative path is the name that manifests use, and the absolute one is what gets
        // read.
        files.append({dataDir.relativeFilePath(file), file, table});
    };
    // A settings file that does not exist is left out without an error.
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

} // namespace engine::Backups::detail
