/*
 * Gives a test its own program folder and plain SQL access to the account tables in it. The
 * constructor lays the data tree if asked, then points the store at it; the destructor resets the
 * path. Each SQL helper opens and closes its own connection, taking "Courant" to
 * Data/Compte/Courant.DB.
 */
#include "TempProgramFolder.h"

#include "DataTree.h"
#include "Database.h"
#include "Paths.h"
#include "Table.h"

#include <QDir>
#include <SQLiteCpp/SQLiteCpp.h>
#include <stdexcept>

TempProgramFolder::TempProgramFolder(bool withData) {
    if (!m_dir.isValid())
        throw std::runtime_error("no temporary folder");
    if (withData)
        store::layDataTree(m_dir.path());
    // Set before compteFolder() is read below, so that the database is registered on the temporary
    // tree.
    store::Paths::setProgramFolder(m_dir.path());
    store::Databases::registerDatabase(store::DatabaseCompte, store::Paths::compteFolder());
}

TempProgramFolder::~TempProgramFolder() {
    // m_dir deletes the folder only after this body has run.
    store::Paths::setProgramFolder(QString());
}

QString TempProgramFolder::compte() const {
    return file(QStringLiteral("Data/Compte"));
}

QString TempProgramFolder::file(const QString& relative) const {
    return QDir(m_dir.path()).filePath(relative);
}

void TempProgramFolder::createAccount(const QString& account) const {
    store::createAccountTable(QDir(compte()).filePath(account + QStringLiteral(".DB")));
}

void TempProgramFolder::addRows(const QString& account, const QList<Row>& rows) const {
    SQLite::Database db(QDir(compte()).filePath(account + QStringLiteral(".DB")).toStdString(),
                        SQLite::OPEN_READWRITE);
    SQLite::Transaction transaction(db);
    SQLite::Statement insert(db, "INSERT INTO Operations (Val, Date, Description, Categorie, Prix, "
                                 "Type) VALUES (?,?,?,?,?,?)");
    for (const Row& row : rows) {
        // Bound explicitly because reset() keeps bindings: after a row with "X", a null val would
        // inherit it.
        if (row.val.isNull())
            insert.bind(1);
        else
            insert.bind(1, row.val.toStdString());
        insert.bind(2, store::isoDate(row.date).toStdString());
        insert.bind(3, row.description.toStdString());
        insert.bind(4, row.categorie.toStdString());
        insert.bind(5, row.prix);
        insert.bind(6, row.type.toStdString());
        insert.exec();
        insert.reset();
    }
    transaction.commit();
}

int TempProgramFolder::rowCount(const QString& account) const {
    // Counts committed rows only; a missing file throws.
    SQLite::Database db(QDir(compte()).filePath(account + QStringLiteral(".DB")).toStdString(),
                        SQLite::OPEN_READONLY);
    return db.execAndGet("SELECT count(*) FROM Operations").getInt();
}
