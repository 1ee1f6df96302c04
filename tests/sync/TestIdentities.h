#pragma once

#include "OperationIdentities.h"

#include <QString>
#include <SQLiteCpp/SQLiteCpp.h>

// The identities of a table file's operations as the data folders that take part in an
// exchange hold them; without `toRowsAlreadyThere`, the rows already there have none (a
// file that some writer changed behind the triggers' back).
inline void giveIdentities(const QString& tableFile, bool toRowsAlreadyThere = true) {
    engine::OperationIdentities::ensure(tableFile);
    if (!toRowsAlreadyThere) {
        SQLite::Database db(tableFile.toStdString(), SQLite::OPEN_READWRITE);
        db.exec("DELETE FROM IdentitesOperations");
    }
}
