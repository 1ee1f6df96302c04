/*
 * Times the publishing of a data snapshot into a shared folder. The set-up copies the data set
 * into a fresh folder, publishes once from there so that first-time work stays out of the figures,
 * then registers a sample that repeats the publish. The program folder is state shared by the
 * whole engine, so both publishes run under a guard object that points it at the copy and puts it
 * back afterwards.
 */
#include "BenchPublish.h"

#include "Registry.h"

#include "Database.h"
#include "EngineError.h"
#include "Exchange.h"
#include "Paths.h"
#include "SharedFolder.h"
#include "SyncConfig.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>
#include <memory>

namespace bench {

namespace {

// The data set as the program folder holds it, without its backups and its lock.
void copyData(const QString& from, const QString& to) {
    // Absolute, so that the iterator's paths and the folder's agree (bench.sh gives a
    // relative folder).
    const QDir source(QDir(from).absolutePath());
    QDirIterator files(source.path(), QDir::Files | QDir::NoDotAndDotDot,
                       QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        const QString relative = source.relativeFilePath(path);
        if (relative.startsWith(QStringLiteral("Sauvegardes/")) ||
            relative.startsWith(QStringLiteral("Synchronisation/")) ||
            relative.endsWith(QStringLiteral(".verrou")))
            continue;
        const QString target = QDir(to).filePath(relative);
        QDir().mkpath(QFileInfo(target).absolutePath());
        // QFile::copy does not overwrite, so the target must start empty. A failure stops the
        // set-up rather than leaving a partial data set to be timed.
        if (!QFile::copy(path, target))
            throw engine::EngineError(QStringLiteral("cannot copy %1").arg(path));
    }
}

// Runs `work` with the exchange's copy as the program folder, then gives the bench's
// folder back.
class ProgramFolderSwitch {
public:
    // The destructor also runs when a publish throws, so the measurements that follow still find
    // their own folder.
    ProgramFolderSwitch(const QString& to, QString back) : m_back(std::move(back)) { use(to); }
    ~ProgramFolderSwitch() { use(m_back); }
    // A copy of the guard would give the folder back a second time, possibly while another switch
    // is in force.
    ProgramFolderSwitch(const ProgramFolderSwitch&) = delete;
    ProgramFolderSwitch& operator=(const ProgramFolderSwitch&) = delete;

private:
    static void use(const QString& folder) {
        engine::Paths::setProgramFolder(folder);
        // This comes second so that compteFolder() is asked once the new program folder is set.
        engine::Databases::registerDatabase(engine::DatabaseCompte, engine::Paths::compteFolder());
    }
    QString m_back;
};

} // namespace

void addPublishMeasurements(Registry& registry, const QString& programFolder) {
    // Absolute, as a program's own folder always is.
    const QString root = QDir(programFolder).absoluteFilePath(QStringLiteral("echange"));
    // Files left by an earlier run would make the copies fail.
    QDir(root).removeRecursively();
    const QString copy = QDir(root).filePath(QStringLiteral("programme"));
    copyData(QDir(programFolder).filePath(QStringLiteral("Data")),
             QDir(copy).filePath(QStringLiteral("Data")));
    // Shared, because the sample runs after this function has returned and std::function may copy
    // its captures.
    auto config = std::make_shared<engine::SyncConfig>();
    config->dossier = QDir(root).filePath(QStringLiteral("partage"));
    config->ordinateur = QStringLiteral("BANC");
    QDir().mkpath(config->dossier);

    {
        const ProgramFolderSwitch in(copy, programFolder);
        QElapsedTimer timer;
        timer.start();
        engine::Exchange::publish(*config);
        QTextStream(stderr) << "first publish, identities given to every operation: "
                            << timer.elapsed() << " ms" << Qt::endl;
    }

    registry.add({.key = QStringLiteral("sync-publish"),
                  .label = QStringLiteral("publish a snapshot of the data (exchange)"),
                  .target = 400,
                  .sample = [config, copy, programFolder] {
                      const ProgramFolderSwitch in(copy, programFolder);
                      QElapsedTimer timer;
                      timer.start();
                      const engine::Snapshot published = engine::Exchange::publish(*config);
                      // Read before the check and before the guard is destroyed, so neither the
                      // listing of snapshots nor the switch back is counted.
                      const double ms = timer.nsecsElapsed() / 1e6;
                      if (engine::SharedFolder::snapshotsOf(config->dossier, config->ordinateur)
                              .first()
                              .id != published.id)
                          throw engine::EngineError(QStringLiteral("publish: not the newest"));
                      return ms;
                  }});
}

} // namespace bench
