#pragma once

#include "EngineError.h"

namespace engine {

// Another computer's snapshot was removed or replaced by the sync service while it was
// being read (that computer published a newer one and removed the oldest): nothing was
// taken, and the newest complete snapshot of that computer is the one to try.
class SnapshotChanged : public EngineError {
public:
    explicit SnapshotChanged(const QString& ordinateur)
        : EngineError(QStringLiteral("L'instantané de « %1 » a changé pendant sa lecture : le "
                                     "service de synchronisation l'a remplacé par un plus récent.")
                          .arg(ordinateur),
                      Kind::Busy),
          m_ordinateur(ordinateur) {}
    const QString& ordinateur() const noexcept { return m_ordinateur; }

private:
    QString m_ordinateur;
};

} // namespace engine
