#pragma once

#include <QString>
#include <memory>

class QLockFile;

namespace engine {

// One Keskaro per data folder: the running Keskaro holds a small lock file in the data
// folder, which names its computer and process. A lock left by a Keskaro of this computer
// that has ended (a crash, a power cut) is taken over; one held by a running Keskaro is
// not. Veglinor and keskaro-import never take it: they work beside Keskaro.
class SingleInstanceLock {
public:
    explicit SingleInstanceLock(const QString& dataFolder);
    ~SingleInstanceLock();
    SingleInstanceLock(const SingleInstanceLock&) = delete;
    SingleInstanceLock& operator=(const SingleInstanceLock&) = delete;

    // Takes the lock for the life of the object. False only when another Keskaro holds
    // it; a data folder that is missing or cannot be written takes no lock, since nothing
    // can be written there anyway, and the program reports it its own way.
    bool tryLock();
    // Why tryLock() failed, in French: who holds the accounts.
    QString message() const { return m_message; }

    static QString fileName(const QString& dataFolder);

private:
    std::unique_ptr<QLockFile> m_lock;
    QString m_message;
};

} // namespace engine
