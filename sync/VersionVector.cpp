/*
 * Compares and joins version vectors computer by computer, one absent from a vector counting as 0.
 */
#include "VersionVector.h"

#include <algorithm>

namespace engine::Versions {

bool includes(const VersionVector& a, const VersionVector& b) {
    for (auto it = b.cbegin(); it != b.cend(); ++it) {
        // With a {X:3} and b {X:2, Y:1}, Y reads 0 < 1: false.
        if (a.value(it.key()) < it.value())
            return false;
    }
    return true;
}

VersionVector merged(const VersionVector& a, const VersionVector& b) {
    VersionVector out = a;
    // Computers found only in a keep their copied number.
    for (auto it = b.cbegin(); it != b.cend(); ++it)
        out[it.key()] = std::max(out.value(it.key()), it.value());
    return out;
}

qint64 total(const VersionVector& v) {
    qint64 sum = 0;
    // An empty vector gives 0.
    for (const qint64 n : v)
        sum += n;
    return sum;
}

} // namespace engine::Versions
