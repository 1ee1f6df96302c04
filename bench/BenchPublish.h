#pragma once

#include <QString>

namespace bench {

class Registry;

// Publishing this computer's data in the shared folder of an exchange, as Keskaro does at
// quit: every table copied as a backup is, checked, renamed into place, a copy kept as a
// base and the older snapshots removed. It runs on a copy of the program folder's data
// made beside it, so that the identities the exchange gives every operation stay out of
// the other figures; the first publish, which gives them, is made before the runs.
void addPublishMeasurements(Registry& registry, const QString& programFolder);

} // namespace bench
