/*
 * Measures what repeated exchanges cost in backup space and in time. It publishes once and makes a
 * start-up backup, then for each exchange edits one account database in a new work folder and
 * times the switch that puts that folder in place. At the end it walks the backup folder and
 * prints its real size beside the size of the same files as whole copies. The data under the given
 * program folder are really changed.
 */
#include "BenchBackups.h"

#include "Registry.h"

#include "Accounts.h"
#include "Backups.h"
#include "Database.h"
#include "Exchange.h"
#include "Paths.h"
#include "SyncConfig.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QSet>
#include <QTextStream>
#include <SQLiteCpp/SQLiteCpp.h>
#include <sys/stat.h>
#include <utility>
#include <vector>

namespace bench {

namespace {

struct Disk {
    qint64 used = 0;     // bytes of the disk's blocks, each file once
    qint64 apparent = 0; // the sizes of every name: the same backups as whole copies
    int folders = 0;
};

// Walks the folder and its subfolders. Two names with the same device and inode are one file on
// the disk: a 10 MB file linked under three names adds 30 MB to apparent, but its blocks once to
// used.
Disk diskOf(const QString& folder) {
    Disk disk;
    QSet<std::pair<quint64, quint64>> seen;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        struct stat st {};
        // lstat does not follow links, so a symbolic link counts for itself and not for its
        // target. A file that cannot be examined is left out of both totals.
        if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
            continue;
        disk.apparent += st.st_size;
        if (!seen.contains({quint64(st.st_dev), quint64(st.st_ino)})) {
            seen.insert({quint64(st.st_dev), quint64(st.st_ino)});
            // st_blocks counts units of 512 bytes on Linux, whatever the block size of the file
            // system.
            disk.used += qint64(st.st_blocks) * 512;
        }
    }
    // Direct subfolders only, one per backup when the folder given is that of the backups.
    disk.folders = int(QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size());
    return disk;
}

QString megabytes(qint64 bytes) {
    return QStringLiteral("%1 MB").arg(bytes / 1e6, 0, 'f', 1);
}

} // namespace

int runExchangeBackups(const QString& programFolder, int exchanges) {
    // Comes first because compteFolder() is asked for on the next line.
    engine::Paths::setProgramFolder(QDir(programFolder).absolutePath());
    engine::Databases::registerDatabase(engine::DatabaseCompte, engine::Paths::compteFolder());
    QTextStream out(stdout);
    // The first publish gives every operation its identity, as the data of an exchange has.
    engine::SyncConfig config;
    config.dossier = QDir(programFolder).absoluteFilePath(QStringLiteral("partage-banc"));
    config.ordinateur = QStringLiteral("BANC");
    QDir().mkpath(config.dossier);
    engine::Exchange::publish(config);
    const QStringList accounts = engine::accountFiles(engine::Paths::compteFolder());
    const Disk data = diskOf(engine::Paths::compteFolder());
    out << "data: " << accounts.size() << " accounts, " << megabytes(data.used)
        << " with the operations' identities" << Qt::endl;

    // Keskaro's start made one before the exchanges.
    engine::Backups::sauvegarder(engine::Backups::RaisonDemarrage);
    std::vector<double> times;
    for (int i = 0; i < exchanges; ++i) {
        const QString work = engine::Backups::newWorkFolder(true);
        {
            // The inner block closes the statement and the database before the folder is switched
            // in. The accounts take turns: with three of them, i = 0, 1, 2, 3 opens numbers 0, 1,
            // 2, 0.
            SQLite::Database db(
                QDir(work)
                    .filePath(QStringLiteral("Compte/") + accounts[i % accounts.size()])
                    .toStdString(),
                SQLite::OPEN_READWRITE);
            SQLite::Statement change(db, "UPDATE Operations SET Description = Description || "
                                         "'.' WHERE rowid = (SELECT rowid FROM Operations "
                                         "ORDER BY rowid LIMIT 1 OFFSET ?)");
            // Spreads the edits over the offsets 0 to 999: i = 1 gives 919, i = 2 gives 838. As
            // 7919 and 1000 share no factor, an offset comes back after 1000 exchanges.
            change.bind(1, (i * 7919) % 1000);
            change.exec();
        }
        // Started after the edit, so that the switch alone is timed.
        QElapsedTimer timer;
        timer.start();
        engine::Exchange::switchIn(work, QStringLiteral("échange avec « BANC »"), {});
        times.push_back(timer.nsecsElapsed() / 1e6);
    }
    const Disk backups = diskOf(engine::Backups::dossier());
    int ofExchanges = 0;
    for (const engine::Backups::Backup& s : engine::Backups::liste())
        ofExchanges += s.parEchange;
    out << exchanges << " exchanges, one operation changed in each: " << backups.folders
        << " backups kept (" << ofExchanges << " of the exchanges), " << megabytes(backups.used)
        << " on the disk, " << megabytes(backups.apparent)
        << " as whole copies; one take-in switched with its two backups: median "
        << QString::number(median(times), 'f', 0) << " ms" << Qt::endl;
    return 0;
}

} // namespace bench
