#pragma once

#include <QString>

namespace bench {

class Registry;

// The bank statement import measured on an account: a 5000-line OFX file made from its
// latest operations (three lines in five are operations already entered, with the card
// labels banks write; the others are new), read and compared to the whole account, then
// applied, then read again with every line already imported. Each run leaves the account
// as it found it: the import is undone between runs, outside the time measured.
void addImportMeasurements(Registry& registry, const QString& programFolder,
                           const QString& account);

} // namespace bench
