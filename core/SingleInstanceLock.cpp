#include "SingleInstanceLock.h"

#include "Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSysInfo>

namespace engine {

QString SingleInstanceLock::fileName(const QString& dataFolder) {
    return QDir(dataFolder).filePath(DataLayout::LockFile);
}

SingleInstanceLock::SingleInstanceLock(const QString& dataFolder)
    : m_lock(std::make_unique<QLockFile>(fileName(dataFolder))) {
    // A lock is never taken over for its age: a Keskaro may stay open for days. Only the
    // death of the process that wrote it frees it.
    m_lock->setStaleLockTime(0);
}

SingleInstanceLock::~SingleInstanceLock() = default;

bool SingleInstanceLock::tryLock() {
    m_message.clear();
    if (m_lock->tryLock(0)) {
        // It names this computer and this process: for the user alone.
        QFile::setPermissions(m_lock->fileName(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        return true;
    }
    if (m_lock->error() != QLockFile::LockFailedError)
        return true;
    const QString file = QDir::toNativeSeparators(m_lock->fileName());
    const QString folder = QDir::toNativeSeparators(QFileInfo(m_lock->fileName()).path());
    qint64 pid = 0;
    QString host;
    QString program;
    if (!m_lock->getLockInfo(&pid, &host, &program)) {
        m_message = QStringLiteral("Keskaro est déjà ouvert sur ces comptes (dossier « %1 »).\n\n"
                                   "Utilisez la fenêtre de Keskaro déjà ouverte, ou fermez-la "
                                   "avant de relancer Keskaro.")
                        .arg(folder);
        return false;
    }
    if (program.isEmpty())
        program = QStringLiteral("Keskaro");
    m_message = QStringLiteral("Keskaro est déjà ouvert sur ces comptes (dossier « %1 ») : "
                               "processus %2 (%3) sur l'ordinateur « %4 ».\n\n"
                               "Utilisez la fenêtre de Keskaro déjà ouverte, ou fermez-la avant "
                               "de relancer Keskaro.")
                    .arg(folder, QString::number(pid), program, host);
    // A process of another computer cannot be checked from here.
    if (host != QSysInfo::machineHostName())
        m_message += QStringLiteral("\nSi ce Keskaro n'est plus ouvert sur « %1 », supprimez le "
                                    "fichier « %2 ».")
                         .arg(host, file);
    return false;
}

} // namespace engine
