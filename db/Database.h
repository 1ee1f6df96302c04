#pragma once

#include "BusyTimeout.h"
#include "EngineError.h"

#include <QString>
#include <QVariant>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

struct sqlite3_value;

namespace SQLite {
class Database;
class Exception;
class Statement;
} // namespace SQLite

namespace engine {

// Database names registered for this run: a name (matched without regard to case)
// and the folder that holds its tables.
namespace Databases {
void registerDatabase(const QString& name, const QString& folder);
QString folder(const QString& name); // raises EngineError for an unknown name
} // namespace Databases

// A declared column of the Operations table.
struct FieldDef {
    enum class Kind { Text, Date, Float, Integer };
    QString name;
    Kind kind = Kind::Text;
    int width = 0; // characters kept for text fields, 0: no limit

    // A text as a text field keeps it: its leading characters up to the width; an empty
    // text is stored as NULL.
    QVariant storedText(const QString& text) const;
};

// One open table file. Every Table of the process on the same file shares one
// connection, so that a read on one cursor never blocks a write on another.
class Connection {
public:
    // Opens an existing file and checks that it holds our Operations table; never
    // creates or changes a file. Raises EngineError naming the file otherwise.
    static std::shared_ptr<Connection> acquire(const QString& filePath);
    ~Connection();

    SQLite::Database& db() { return *m_db; }
    const QString& filePath() const { return m_path; }
    const std::vector<FieldDef>& fields() const { return m_fields; }
    const FieldDef* field(const QString& name) const; // without regard to case, or nullptr

    // The French error for a failed SQLite call on this file.
    EngineError error(const SQLite::Exception& e) const;
    // The values of every field of a row (in field order; dates as QDate, numbers as
    // double or qlonglong), or nothing when there is no row of that identity. The query
    // is prepared once for the connection: a grid reads its rows one by one.
    std::optional<std::vector<QVariant>> readRow(qint64 rowId);

private:
    explicit Connection(const QString& filePath);
    QString m_path;
    std::unique_ptr<SQLite::Database> m_db;
    std::vector<FieldDef> m_fields;
    std::unique_ptr<SQLite::Statement> m_rowStatement; // before m_db goes
};

// A write transaction on one connection: rolled back by the destructor unless committed.
// Other files can join it through ATTACH on the same connection.
class Transaction {
public:
    explicit Transaction(Connection& connection);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    void commit();

private:
    Connection& m_connection;
    bool m_done = false;
};

// The French error for a failed SQLite call on the given file, of the kind that its result
// code tells.
EngineError sqliteError(const SQLite::Exception& e, const QString& filePath);
// The kind of error that an SQLite result code (plain or extended) stands for.
EngineError::Kind sqliteErrorKind(int code);

// Rows handed to C++ from inside one statement, in the order they come, without
// leaving SQLite one step at a time: visitRows runs a statement such as
// "SELECT keskaro_visit(?1, Date, Prix) FROM Operations NOT INDEXED" with ?1 bound to
// the visitor, whose visit() gets the other arguments of each row.
class RowVisitor {
public:
    virtual ~RowVisitor() = default;
    // Must not throw: it runs inside SQLite.
    virtual void visit(int count, sqlite3_value** values) noexcept = 0;
};

// Runs such a statement on the connection. Raises EngineError naming the file.
void visitRows(Connection& connection, const char* sql, RowVisitor& visitor);

// The bytes of a value handed to a visitor, as UTF-8 text (empty for NULL). Two of them
// compare with std::string_view::compare as SQLite compares two texts: bytes, then length.
std::string_view visitedText(sqlite3_value* value);

} // namespace engine
