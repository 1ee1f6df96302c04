#pragma once

#include <QString>

namespace bench {

// The disk that the exchange's backups take: `exchanges` take-ins, each with one operation
// changed in one account (the accounts in turn), put in place as the exchange does (a work
// folder holding the merged data, its backup "échange avec …", the backup "avant
// restauration", the switch, the retention rule). Prints the disk used by the backup
// folder (each file counted once, however many backups share it) beside what the same
// backups would take as whole copies. Runs on the program folder given: use a copy.
int runExchangeBackups(const QString& programFolder, int exchanges);

} // namespace bench
