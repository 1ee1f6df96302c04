#pragma once

#include <QString>
#include <SQLiteCpp/SQLiteCpp.h>

// The identities of a table file's operations as the data folders that take part in an
// exchange hold them: the table, the two triggers, and an identity for each row already there.
inline void giveIdentities(const QString& tableFile, bool toRowsAlreadyThere = true) {
    SQLite::Database db(tableFile.toStdString(), SQLite::OPEN_READWRITE);
    SQLite::Transaction transaction(db);
    db.exec("CREATE TABLE IF NOT EXISTS IdentitesOperations ("
            "Operation INTEGER PRIMARY KEY, Identite TEXT NOT NULL UNIQUE)");
    db.exec("CREATE TRIGGER IF NOT EXISTS IdentitesOperationAjoutee AFTER INSERT ON Operations "
            "BEGIN INSERT OR REPLACE INTO IdentitesOperations (Operation, Identite) "
            "VALUES (new.rowid, lower(hex(randomblob(16)))); END");
    db.exec("CREATE TRIGGER IF NOT EXISTS IdentitesOperationSupprimee AFTER DELETE ON Operations "
            "BEGIN DELETE FROM IdentitesOperations WHERE Operation = old.rowid; END");
    if (toRowsAlreadyThere)
        db.exec("INSERT INTO IdentitesOperations (Operation, Identite) "
                "SELECT rowid, lower(hex(randomblob(16))) FROM Operations "
                "WHERE rowid NOT IN (SELECT Operation FROM IdentitesOperations)");
    transaction.commit();
}
