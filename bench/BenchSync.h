#pragma once

#include <QString>

namespace bench {

class Registry;

// The merge of two computers' data: three copies of the data folder (the common base,
// this computer's, the other's), each side with 500 operations changed in its own way
// (ticks and amounts, entries, deletions, spread over the accounts). A run reads the three
// copies into memory and makes the merge plan; nothing is written. The copies are made on
// the first run, outside the time measured, beside the data (Echange-banc/).
void addSyncMeasurements(Registry& registry, const QString& programFolder, int operations);

} // namespace bench
