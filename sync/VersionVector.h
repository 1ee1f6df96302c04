#pragma once

#include <QMap>
#include <QString>

namespace engine {

// What a data set includes of each computer's history: per computer, the number of the
// latest of its states that went into it (each computer numbers the states it publishes
// 1, 2, 3…). A state includes another when its vector is at least as high everywhere.
using VersionVector = QMap<QString, qint64>;

namespace Versions {

// Whether `a` includes every state that `b` includes.
bool includes(const VersionVector& a, const VersionVector& b);
// The states of both: the higher number of each computer.
VersionVector merged(const VersionVector& a, const VersionVector& b);
// The sum of the numbers: a state that includes another, and more, has a larger one.
qint64 total(const VersionVector& v);

} // namespace Versions

} // namespace engine
