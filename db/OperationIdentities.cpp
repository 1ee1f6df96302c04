#include "OperationIdentities.h"

#include "Database.h"
#include "DbLog.h"

#include <SQLiteCpp/SQLiteCpp.h>

namespace engine::OperationIdentities {

namespace {

const char* const CreateTable = "CREATE TABLE IF NOT EXISTS IdentitesOperations ("
                                "Operation INTEGER PRIMARY KEY, "
                                "Identite TEXT NOT NULL UNIQUE)";
// INSERT OR REPLACE: a row id that SQLite hands out again after its row was deleted by a
// program that did not fire the triggers still gets an identity of its own.
const char* const CreateInsertTrigger =
    "CREATE TRIGGER IF NOT EXISTS IdentitesOperationAjoutee AFTER INSERT ON Operations "
    "BEGIN INSERT OR REPLACE INTO IdentitesOperations (Operation, Identite) "
    "VALUES (new.rowid, lower(hex(randomblob(16)))); END";
const char* const CreateDeleteTrigger =
    "CREATE TRIGGER IF NOT EXISTS IdentitesOperationSupprimee AFTER DELETE ON Operations "
    "BEGIN DELETE FROM IdentitesOperations WHERE Operation = old.rowid; END";

bool hasTable(SQLite::Database& db) {
    return db.execAndGet("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND "
                         "name = 'IdentitesOperations'")
               .getInt() > 0;
}

// Whether the side table, both triggers and an identity for each row, and for no other,
// are all there: then ensure() has nothing to write.
bool complete(SQLite::Database& db) {
    if (!hasTable(db))
        return false;
    const int triggers =
        db.execAndGet("SELECT count(*) FROM sqlite_master WHERE type = 'trigger' AND name IN "
                      "('IdentitesOperationAjoutee', 'IdentitesOperationSupprimee')")
            .getInt();
    if (triggers != 2)
        return false;
    return db.execAndGet("SELECT NOT EXISTS (SELECT 1 FROM Operations WHERE rowid NOT IN "
                         "(SELECT Operation FROM IdentitesOperations)) AND NOT EXISTS "
                         "(SELECT 1 FROM IdentitesOperations WHERE Operation NOT IN "
                         "(SELECT rowid FROM Operations))")
               .getInt() != 0;
}

} // namespace

void ensure(const QString& tableFile) {
    const std::shared_ptr<Connection> connection = Connection::acquire(tableFile);
    SQLite::Database& db = connection->db();
    try {
        if (complete(db))
            return;
        Transaction transaction(*connection);
        // Checked again inside the transaction: another program may have done it meanwhile.
        if (!complete(db)) {
            db.exec(CreateTable);
            db.exec(CreateInsertTrigger);
            db.exec(CreateDeleteTrigger);
            db.exec("DELETE FROM IdentitesOperations WHERE Operation NOT IN "
                    "(SELECT rowid FROM Operations)");
            const int given =
                db.exec("INSERT INTO IdentitesOperations (Operation, Identite) "
                        "SELECT rowid, lower(hex(randomblob(16))) FROM Operations "
                        "WHERE rowid NOT IN (SELECT Operation FROM IdentitesOperations)");
            qCDebug(lcDb).noquote() << "identities given:" << given << "in" << tableFile;
        }
        transaction.commit();
    } catch (const SQLite::Exception& e) {
        throw connection->error(e);
    }
}

bool present(const QString& tableFile) {
    const std::shared_ptr<Connection> connection = Connection::acquire(tableFile);
    try {
        return hasTable(connection->db());
    } catch (const SQLite::Exception& e) {
        throw connection->error(e);
    }
}

} // namespace engine::OperationIdentities
