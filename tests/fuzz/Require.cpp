/*
 * Ends the process through abort after naming the broken property on stderr.
 */
#include "FuzzTargets.h"

#include <cstdio>
#include <cstdlib>

namespace fuzz {

void require(bool holds, const char* what) {
    if (holds)
        return;
    std::fprintf(stderr, "fuzz: property broken: %s\n", what);
    std::abort();
}

} // namespace fuzz
