#pragma once

#include "EngineError.h"

#include <QString>
#include <memory>
#include <vector>

namespace SQLite {
class Database;
class Exception;
} // namespace SQLite

namespace store {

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

private:
    explicit Connection(const QString& filePath);
    QString m_path;
    std::unique_ptr<SQLite::Database> m_db;
    std::vector<FieldDef> m_fields;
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

// The French error for a failed SQLite call on the given file.
EngineError sqliteError(const SQLite::Exception& e, const QString& filePath);

// Busy timeout for files that another program may be writing.
inline constexpr int BusyTimeoutMs = 5000;

} // namespace store
