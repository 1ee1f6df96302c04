/*
 * Opens account tables through SQLite, shares one connection per file within the process and turns
 * SQLite's errors into EngineError. Connection::acquire is the way in: it reuses an open
 * connection or makes one, which reads the declared columns and refuses a file without the
 * required ones. Rows are then read singly by readRow, or in bulk by visitRows, which passes them
 * to a visitor from inside SQLite. Transaction wraps writes and rolls back unless commit
 * succeeded.
 */
#include "Database.h"

#include "AmountText.h"
#include "DbLog.h"
#include "EngineError.h"
#include "Sql.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QStringList>
#include <SQLiteCpp/SQLiteCpp.h>
#include <map>
#include <sqlite3.h>
#include <sys/stat.h>

namespace engine {

namespace {
// Keys are lower-case names, so both registering and looking up ignore case.
QHash<QString, QString>& registry() {
    static QHash<QString, QString> folders;
    return folders;
}

// The aggregate keskaro_visit: hands each row's values to the visitor bound as its
// first argument. A statement without a visitor bound visits nothing.
void visitStep(sqlite3_context*, int count, sqlite3_value** values) {
    // The pointer comes back only if the type string equals the one given in visitRows; otherwise
    // it is null. The visitor is then handed the values after it, hence count - 1 and values + 1.
    if (auto* visitor =
            static_cast<RowVisitor*>(sqlite3_value_pointer(values[0], "keskaro_row_visitor")))
        visitor->visit(count - 1, values + 1);
}

// The rows have already gone to the visitor, so the aggregate has no result of its own to give.
void visitFinal(sqlite3_context* context) {
    sqlite3_result_null(context);
}

// The connections open in this process, by file, with the identity of the file they
// opened: a file replaced since (a restored backup) gets a connection of its own.
struct OpenConnection {
    // Weak, so this table does not keep a file open: once the last user lets go, the connection
    // closes and lock() gives null.
    std::weak_ptr<Connection> connection;
    dev_t device = 0;
    ino_t inode = 0;
};

std::map<QString, OpenConnection>& openConnections() {
    static std::map<QString, OpenConnection> connections;
    return connections;
}

bool identify(const QString& filePath, dev_t* device, ino_t* inode) {
    struct stat info {};
    if (::stat(QFile::encodeName(filePath).constData(), &info) != 0)
        return false;
    *device = info.st_dev;
    *inode = info.st_ino;
    return true;
}

// The order of the tests decides the kind, and a type that fits none of them is text.
// "VARCHAR(50)" has its brackets at 7 and 10, so the two characters from 8 give width 50. A width
// that is no number or is negative becomes 0, which storedText takes as no limit.
FieldDef parseDeclared(const QString& name, const QString& declared) {
    FieldDef f;
    f.name = name;
    const QString type = declared.trimmed().toUpper();
    if (type.startsWith(QStringLiteral("DATE")))
        f.kind = FieldDef::Kind::Date;
    else if (type.contains(QStringLiteral("DOUBLE")) || type.contains(QStringLiteral("REAL")) ||
             type.contains(QStringLiteral("FLOA")) || type.contains(QStringLiteral("NUMERIC")) ||
             type.contains(QStringLiteral("DECIMAL")))
        f.kind = FieldDef::Kind::Float;
    else if (type.contains(QStringLiteral("INT")))
        f.kind = FieldDef::Kind::Integer;
    else {
        f.kind = FieldDef::Kind::Text;
        const qsizetype open = type.indexOf(u'(');
        const qsizetype close = type.indexOf(u')');
        if (open > 0 && close > open)
            f.width = qMax(0, type.mid(open + 1, close - open - 1).trimmed().toInt());
    }
    return f;
}
} // namespace

// Registering a name again replaces its folder.
void Databases::registerDatabase(const QString& name, const QString& folder) {
    registry().insert(name.toLower(), folder);
}

QString Databases::folder(const QString& name) {
    const auto it = registry().constFind(name.toLower());
    if (it == registry().constEnd())
        throw EngineError(
            QStringLiteral("La base de données « %1 » n'est pas déclarée.").arg(name));
    return *it;
}

// An extended SQLite code holds its primary code in the low byte: 517 (SQLITE_BUSY_SNAPSHOT) &
// 0xff is 5, SQLITE_BUSY.
EngineError::Kind sqliteErrorKind(int code) {
    switch (code & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return EngineError::Kind::Busy;
    case SQLITE_CANTOPEN:
    case SQLITE_NOTFOUND:
        return EngineError::Kind::Missing;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        return EngineError::Kind::Damaged;
    case SQLITE_FULL:
        return EngineError::Kind::DiskFull;
    case SQLITE_READONLY:
    case SQLITE_PERM:
        return EngineError::Kind::ReadOnly;
    default:
        return EngineError::Kind::Other;
    }
}

// The message is chosen apart from the kind, and the two groupings differ: SQLITE_PERM has the
// kind ReadOnly but the message of a table that cannot be opened, and SQLITE_IOERR has a message
// of its own under the kind Other.
EngineError sqliteError(const SQLite::Exception& e, const QString& filePath) {
    const QString file = QDir::toNativeSeparators(filePath);
    const QString detail = QString::fromUtf8(e.what());
    const EngineError::Kind kind = sqliteErrorKind(e.getErrorCode());
    const auto error = [kind](const QString& message) { return EngineError(message, kind); };
    switch (e.getErrorCode() & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return error(
            QStringLiteral(
                "La table « %1 » est occupée par un autre programme. Réessayez dans un instant.")
                .arg(file));
    case SQLITE_READONLY:
        return error(QStringLiteral("La table « %1 » est en lecture seule : rien n'a été modifié.")
                         .arg(file));
    case SQLITE_FULL:
        return error(QStringLiteral("Le disque est plein : la table « %1 » n'a pas été modifiée.")
                         .arg(file));
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT:
        return error(
            QStringLiteral("Le fichier « %1 » n'est pas une table de comptes valide.").arg(file));
    case SQLITE_CANTOPEN:
    case SQLITE_PERM:
        return error(QStringLiteral("Impossible d'ouvrir la table « %1 ».").arg(file));
    case SQLITE_IOERR:
        return error(QStringLiteral("Erreur de lecture ou d'écriture sur la table « %1 » (%2).")
                         .arg(file, detail));
    default:
        return error(QStringLiteral("Erreur sur la table « %1 » : %2").arg(file, detail));
    }
}

// Opened without OPEN_CREATE, so a missing file is an error and is not created empty. SQLite's
// errors are translated in the catch, while the check of the columns comes after it and raises its
// own EngineError.
Connection::Connection(const QString& filePath) : m_path(filePath) {
    try {
        // One thread uses a connection: no lock around every call into SQLite.
        m_db = std::make_unique<SQLite::Database>(
            filePath.toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_NOMUTEX, BusyTimeoutMs);
        // Reads only: opening a file must never change it, even a foreign one.
        SQLite::Statement info(*m_db, "PRAGMA table_info(\"Operations\")");
        // Columns 1 and 2 of table_info are the name and the declared type. A file without a table
        // Operations gives no row, which leaves m_fields empty and is refused below.
        while (info.executeStep()) {
            m_fields.push_back(parseDeclared(QString::fromUtf8(info.getColumn(1).getText()),
                                             QString::fromUtf8(info.getColumn(2).getText())));
        }
        // This setting belongs to the connection and is not stored in the file, so it is made at
        // each opening.
        m_db->exec("PRAGMA synchronous=FULL");
        // The -1 accepts any number of arguments, as queries pass different columns.
        // SQLITE_DIRECTONLY keeps views and triggers stored in a file from calling the function.
        const int registered = sqlite3_create_function_v2(m_db->getHandle(), "keskaro_visit", -1,
                                                          SQLITE_UTF8 | SQLITE_DIRECTONLY, nullptr,
                                                          nullptr, visitStep, visitFinal, nullptr);
        // The C call reports by return code; throwing here sends it through the same translation
        // as the other errors.
        if (registered != SQLITE_OK)
            throw SQLite::Exception(m_db->getHandle(), registered);
    } catch (const SQLite::Exception& e) {
        throw sqliteError(e, filePath);
    }
    const auto has = [&](const char* name) { return field(QString::fromLatin1(name)) != nullptr; };
    if (m_fields.empty() || !has("Date") || !has("Prix") || !has("Categorie") || !has("Type") ||
        !has("Description"))
        throw EngineError(QStringLiteral("Le fichier « %1 » n'est pas une table de comptes valide.")
                              .arg(QDir::toNativeSeparators(filePath)),
                          EngineError::Kind::Damaged);
}

Connection::~Connection() = default;

// Gives one value per entry of m_fields, in that order, or nothing when no row has this rowid. A
// NULL column, or a date that cannot be read, stays an invalid QVariant.
std::optional<std::vector<QVariant>> Connection::readRow(qint64 rowId) {
    try {
        // Prepared on first use and kept for later calls. The columns are listed from m_fields, so
        // column i of the result is field i.
        if (!m_rowStatement) {
            QStringList columns;
            for (const FieldDef& f : m_fields)
                columns << quoteIdentifier(f.name);
            m_rowStatement = std::make_unique<SQLite::Statement>(
                *m_db,
                ("SELECT " + columns.join(u',') + " FROM Operations WHERE rowid=?").toStdString());
        }
        SQLite::Statement& query = *m_rowStatement;
        // Reset after each use: a statement left stepping would hold the file's read lock.
        const struct Reset {
            SQLite::Statement& statement;
            // tryReset returns a code where reset could throw, and this destructor also runs while
            // an exception is on its way out.
            ~Reset() { statement.tryReset(); }
        } reset{query};
        query.bind(1, static_cast<int64_t>(rowId));
        if (!query.executeStep())
            return std::nullopt;
        std::vector<QVariant> values(m_fields.size());
        for (size_t i = 0; i < m_fields.size(); ++i) {
            const SQLite::Column column = query.getColumn(static_cast<int>(i));
            if (column.isNull())
                continue;
            switch (m_fields[i].kind) {
            case FieldDef::Kind::Date: {
                const QString text = QString::fromUtf8(column.getText());
                // The first ten characters drop a time of day: "2026-12-15 00:00:00" reads as
                // 2026-12-15. Only if that fails is the whole text tried as a short date.
                QDate d = QDate::fromString(text.left(10), Qt::ISODate);
                if (!d.isValid())
                    d = parseShortDate(text);
                if (d.isValid())
                    values[i] = d;
                break;
            }
            case FieldDef::Kind::Float:
                values[i] = column.getDouble();
                break;
            case FieldDef::Kind::Integer:
                values[i] = static_cast<qlonglong>(column.getInt64());
                break;
            case FieldDef::Kind::Text:
                values[i] = QString::fromUtf8(column.getText());
                break;
            }
        }
        return values;
    } catch (const SQLite::Exception& e) {
        throw error(e);
    }
}

// The statement must take the visitor as its first parameter and hand it to keskaro_visit as the
// first argument. The visitor is called during sqlite3_step, so every visit is over when this
// returns.
void visitRows(Connection& connection, const char* sql, RowVisitor& visitor) {
    sqlite3* db = connection.db().getHandle();
    sqlite3_stmt* raw = nullptr;
    int result = sqlite3_prepare_v2(db, sql, -1, &raw, nullptr);
    const std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> statement(raw, sqlite3_finalize);
    // No destructor is given, so SQLite does not own the visitor; the caller's object outlives the
    // statement, which is finalised on leaving this function.
    if (result == SQLITE_OK)
        result = sqlite3_bind_pointer(raw, 1, &visitor, "keskaro_row_visitor", nullptr);
    if (result == SQLITE_OK) {
        // Result rows are dropped, since the values reach the visitor through the aggregate.
        while ((result = sqlite3_step(raw)) == SQLITE_ROW) {
        }
    }
    // A failure to prepare, bind or step ends here alike, as only SQLITE_DONE means that the query
    // ran to its end.
    if (result != SQLITE_DONE)
        throw connection.error(SQLite::Exception(db, result));
}

// The view points into SQLite's memory, so a visitor that keeps the text must copy it before its
// visit returns. The text is asked for before its size because that call may convert the value,
// and the size must be that of the converted text. NULL gives an empty view.
std::string_view visitedText(sqlite3_value* value) {
    const auto* data = reinterpret_cast<const char*>(sqlite3_value_text(value));
    return data ? std::string_view(data, static_cast<size_t>(sqlite3_value_bytes(value)))
                : std::string_view();
}

// Empty text becomes an invalid QVariant, the same value that readRow gives for NULL. With width
// 25, longer text keeps its first 25 characters.
QVariant FieldDef::storedText(const QString& text) const {
    if (text.isEmpty())
        return {};
    return width > 0 ? text.left(width) : text;
}

// The canonical path is the key, so different spellings of a path and symbolic links share one
// connection. Device and inode must match too: after a replacement the path is the same but the
// file is not.
std::shared_ptr<Connection> Connection::acquire(const QString& filePath) {
    const QString key = QFileInfo(filePath).canonicalFilePath();
    auto& open = openConnections();
    dev_t device = 0;
    ino_t inode = 0;
    const bool identified = identify(filePath, &device, &inode);
    if (auto it = open.find(key); it != open.end()) {
        auto existing = it->second.connection.lock();
        if (existing && identified && it->second.device == device && it->second.inode == inode)
            return existing;
    }
    std::shared_ptr<Connection> connection(new Connection(filePath));
    // Replacing an entry does not close the older connection; those who hold it keep using the
    // file they opened.
    open[key] = {connection, device, inode};
    return connection;
}

// The pointer leads into m_fields, so it must not be kept longer than the connection.
const FieldDef* Connection::field(const QString& name) const {
    for (const FieldDef& f : m_fields) {
        if (f.name.compare(name, Qt::CaseInsensitive) == 0)
            return &f;
    }
    return nullptr;
}

EngineError Connection::error(const SQLite::Exception& e) const {
    return sqliteError(e, m_path);
}

// IMMEDIATE takes the write lock at once, so a table busy elsewhere fails here, before any change,
// and not at the first write.
Transaction::Transaction(Connection& connection) : m_connection(connection) {
    try {
        m_connection.db().exec("BEGIN IMMEDIATE");
    } catch (const SQLite::Exception& e) {
        throw m_connection.error(e);
    }
}

// A failed rollback is logged and not thrown, since an exception leaving a destructor would end
// the program.
Transaction::~Transaction() {
    if (!m_done) {
        try {
            m_connection.db().exec("ROLLBACK");
        } catch (const std::exception& e) {
            // SQLite rolls back on its own when the connection goes or the file is read again.
            qCWarning(lcDb) << "rollback failed on" << m_connection.filePath() << e.what();
        }
    }
}

void Transaction::commit() {
    try {
        m_connection.db().exec("COMMIT");
        // Set only after COMMIT has succeeded; if it throws, the destructor still rolls back.
        m_done = true;
    } catch (const SQLite::Exception& e) {
        throw m_connection.error(e);
    }
}

} // namespace engine
