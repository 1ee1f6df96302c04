/*
 * Loads the tables and category list of data folders into memory for a merge, and compares stored
 * values exactly. readDataSets() runs a readDataSet() per folder in parallel; that one lists the
 * table files and has readTable() load each through its own connection. storedValue() keeps
 * SQLite's storage class as the QVariant's type, and sameStoredValue() relies on that mapping, so
 * the two must change together. The text pools belong to a single readTable() call, so parallel
 * reads do not share them.
 */
#include "DataSetState.h"

#include "Accounts.h"
#include "Database.h"
#include "Paths.h"
#include "Profile.h"
#include "SyncLog.h"

#include <QDir>
#include <QFileInfo>
#include <SQLiteCpp/SQLiteCpp.h>
#include <bit>
#include <deque>
#include <exception>
#include <future>
#include <memory>
#include <sqlite3.h>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace engine {

namespace {

// Texts repeat from row to row (dates, categories, types, ticks): each distinct one of a
// column is converted once per table and shared, which spares most of the allocations of a
// read. A column whose texts hardly repeat (descriptions) stops being pooled.
class TextPool {
public:
    // `data` points into SQLite's own buffer, which the next step may overwrite; the bytes are
    // therefore copied into m_lastBytes for the comparison with the next row.
    QString text(const char* data, int size) {
        const std::string_view bytes(data, std::size_t(size));
        if (bytes == m_lastBytes) // rows in date order often repeat the previous row's text
            return m_last;
        m_lastBytes.assign(bytes);
        m_last = pooled(bytes);
        return m_last;
    }

private:
    QString pooled(std::string_view bytes) {
        // After the pool is given up, each new text is converted directly; the shortcut for a
        // repeated text in text() still works.
        if (m_full)
            return QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
        const auto it = m_texts.find(bytes);
        if (it != m_texts.end())
            return it->second;
        // Reached by the 1025th distinct text. The map is emptied first because its keys are views
        // into m_bytes. Strings already handed out stay valid, as QString shares its data by
        // reference count.
        if (m_texts.size() >= Limit) {
            m_full = true;
            m_texts.clear();
            m_bytes.clear();
            return QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
        }
        // The key must view this kept copy: `bytes` itself belongs to SQLite and does not outlast
        // the row.
        const std::string& kept = m_bytes.emplace_back(bytes);
        return m_texts
            .emplace(std::string_view(kept), QString::fromUtf8(kept.data(), qsizetype(kept.size())))
            .first->second;
    }

    static constexpr std::size_t Limit = 1024;
    std::string m_lastBytes;
    QString m_last;
    bool m_full = false;
    std::deque<std::string> m_bytes; // the keys' storage: a deque never moves its elements
    std::unordered_map<std::string_view, QString> m_texts;
};

// `column` counts in the statement, not in the table, and `pools` is indexed the same way.
QVariant storedValue(sqlite3_stmt* statement, int column, std::vector<TextPool>& pools) {
    switch (sqlite3_column_type(statement, column)) {
    case SQLITE_INTEGER:
        // qlonglong, not int, so that the type meets the LongLong case of sameStoredValue().
        return QVariant(qlonglong(sqlite3_column_int64(statement, column)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(statement, column));
    case SQLITE_TEXT:
        // The length comes from SQLite, so a text with a zero byte inside is kept whole.
        return QVariant(pools[std::size_t(column)].text(
            reinterpret_cast<const char*>(sqlite3_column_text(statement, column)),
            sqlite3_column_bytes(statement, column)));
    case SQLITE_BLOB: {
        // QByteArray copies the bytes, which SQLite may free at the next step. An empty blob still
        // gives a QByteArray and so stays distinct from NULL.
        const void* blob = sqlite3_column_blob(statement, column);
        return QVariant(
            QByteArray(static_cast<const char*>(blob), sqlite3_column_bytes(statement, column)));
    }
    // NULL becomes an invalid QVariant, the UnknownType case of sameStoredValue().
    default:
        return {};
    }
}

struct StatementDeleter {
    void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};

TableState readTable(const QString& dataFolder, const QString& chemin) {
    const QString filePath = QDir(dataFolder).filePath(chemin);
    TableState table;
    table.chemin = chemin;
    try {
        // One thread reads each connection: SQLite's own locking is not needed.
        SQLite::Database db(filePath.toStdString(), SQLite::OPEN_READONLY | SQLite::OPEN_NOMUTEX);
        SQLite::Statement info(db, "PRAGMA table_info(Operations)");
        while (info.executeStep())
            table.columns << QString::fromUtf8(info.getColumn(1).getText());
        if (table.columns.isEmpty())
            throw EngineError(
                QStringLiteral("Le fichier « %1 » ne contient pas de table d'opérations.")
                    .arg(QDir::toNativeSeparators(filePath)),
                EngineError::Kind::Damaged);
        table.hasIdentities = db.tableExists("IdentitesOperations");

        // Both queries have the same layout: rowid at 0, identity or NULL at 1, the table's
        // columns from 2. The LEFT JOIN keeps operations without an identity, which an inner join
        // would silently drop.
        const char* sql = table.hasIdentities
                              ? "SELECT o.rowid, i.Identite, o.* FROM Operations o LEFT JOIN "
                                "IdentitesOperations i ON i.Operation = o.rowid"
                              : "SELECT rowid, NULL, * FROM Operations";
        sqlite3_stmt* prepared = nullptr;
        // Errors of the direct SQLite calls are raised as SQLite::Exception, so the catch at the
        // end turns them into the same errors as the others.
        if (const int code = sqlite3_prepare_v2(db.getHandle(), sql, -1, &prepared, nullptr);
            code != SQLITE_OK)
            throw SQLite::Exception(db.getHandle(), code);
        // Declared after the connection, hence finalized before it closes, also when an exception
        // leaves the block.
        const std::unique_ptr<sqlite3_stmt, StatementDeleter> statement(prepared);

        const int count = int(table.columns.size());
        // Two more than the table's columns, to match the statement's numbering: with 5 columns
        // there are 7 pools, and the first column uses pools[2].
        std::vector<TextPool> pools(std::size_t(count) + 2);
        bool everyIdentity = true;
        table.rows.reserve(db.execAndGet("SELECT count(*) FROM Operations").getInt());
        int code = SQLITE_ROW;
        while ((code = sqlite3_step(prepared)) == SQLITE_ROW) {
            OperationRow row;
            row.rowid = sqlite3_column_int64(prepared, 0);
            // The rowid stands in as the key, for instance "7". In a table without identities this
            // is the path of every row.
            if (sqlite3_column_type(prepared, 1) == SQLITE_NULL) {
                everyIdentity = false;
                row.identite = QString::number(row.rowid);
            } else {
                row.identite = QString::fromUtf8(
                    reinterpret_cast<const char*>(sqlite3_column_text(prepared, 1)),
                    sqlite3_column_bytes(prepared, 1));
            }
            row.values.reserve(count);
            for (int i = 0; i < count; ++i)
                row.values.append(storedValue(prepared, i + 2, pools));
            // Copied first, because the row that holds the identity is moved from in the same
            // call.
            const QString key = row.identite;
            table.rows.emplace(key, std::move(row));
        }
        // The loop also stops on errors. Taking a read cut short for a complete table would make
        // the rows after it look deleted to a merge.
        if (code != SQLITE_DONE)
            throw SQLite::Exception(db.getHandle(), code);
        if (table.hasIdentities && !everyIdentity) {
            // Half-given identities cannot be matched: the table is then taken whole.
            qCWarning(lcSync) << "rows without identity in" << filePath;
            table.hasIdentities = false;
            QHash<QString, OperationRow> byRowid;
            byRowid.reserve(table.rows.size());
            // Rows that had an identity are rekeyed too, so that identities and rowids do not mix
            // in one table.
            for (OperationRow& row : table.rows) {
                row.identite = QString::number(row.rowid);
                const QString key = row.identite;
                byRowid.emplace(key, std::move(row));
            }
            table.rows = std::move(byRowid);
        }
    } catch (const SQLite::Exception& e) {
        throw sqliteError(e, filePath);
    }
    return table;
}

} // namespace

DataSetState readDataSet(const QString& dataFolder) {
    DataSetState state;
    const QDir data(dataFolder);
    const QString compte = data.filePath(DataLayout::Compte);
    // Raised rather than giving an empty data set, which a merge could take for the removal of all
    // accounts.
    if (!QFileInfo(compte).isDir())
        throw EngineError(QStringLiteral("Le dossier « %1 » est introuvable.")
                              .arg(QDir::toNativeSeparators(compte)),
                          EngineError::Kind::Missing);
    QStringList chemins;
    // Built with '/' on any platform, so that the same account has the same key, such as
    // "Compte/Courant.DB", in the folders being compared.
    for (const QString& file : accountFiles(compte))
        chemins << DataLayout::Compte + QLatin1Char('/') + QFileInfo(file).fileName();
    // This table may be missing: the state then has no entry for it, and no error is raised.
    if (QFileInfo::exists(data.filePath(DataLayout::InternalTable)))
        chemins << DataLayout::InternalTable;
    for (const QString& chemin : chemins)
        state.tables.emplace(chemin, readTable(dataFolder, chemin));
    state.categories =
        Profile(data.filePath(DataLayout::CategorieIni))
            .readList(QStringLiteral("Categorie"), QStringLiteral("NbCat"), QStringLiteral("Cat"));
    return state;
}

std::vector<DataSetState> readDataSets(const QStringList& dataFolders) {
    std::vector<std::future<DataSetState>> reads;
    reads.reserve(std::size_t(dataFolders.size()));
    // Without std::launch::async the library could put off a read until get() and run them one
    // after another. The folder is captured by value for the thread's own use.
    for (const QString& folder : dataFolders)
        reads.push_back(std::async(std::launch::async, [folder] { return readDataSet(folder); }));
    std::vector<DataSetState> states;
    states.reserve(reads.size());
    std::exception_ptr failure;
    // Collected in the order of the folders, whichever read ends first. A failure is held until
    // the last get(); with several, the one of the earliest folder in the list is raised.
    for (std::future<DataSetState>& read : reads) {
        try {
            states.push_back(read.get());
        } catch (...) {
            if (!failure)
                failure = std::current_exception();
        }
    }
    if (failure)
        std::rethrow_exception(failure);
    return states;
}

bool sameStoredValue(const QVariant& a, const QVariant& b) {
    // Types are compared before values: the integer 1 and the real 1.0 are different here.
    const int type = a.metaType().id();
    if (type != b.metaType().id())
        return false;
    switch (type) {
    // Two NULLs are the same value, unlike in SQL.
    case QMetaType::UnknownType:
        return true;
    case QMetaType::LongLong:
        return a.toLongLong() == b.toLongLong();
    // As a result 0.0 and -0.0 differ, though == finds them equal.
    case QMetaType::Double:
        // Bit for bit: the value written back must be the one read.
        return std::bit_cast<quint64>(a.toDouble()) == std::bit_cast<quint64>(b.toDouble());
    // Compared in place, without copying the string out; the type check above makes the cast
    // valid.
    case QMetaType::QString:
        return *static_cast<const QString*>(a.constData()) ==
               *static_cast<const QString*>(b.constData());
    case QMetaType::QByteArray:
        return *static_cast<const QByteArray*>(a.constData()) ==
               *static_cast<const QByteArray*>(b.constData());
    default:
        return a == b;
    }
}

// Compared by position, with no knowledge of names: both lists must follow the same column order.
bool sameStoredValues(const QVariantList& a, const QVariantList& b) {
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (!sameStoredValue(a[i], b[i]))
            return false;
    return true;
}

} // namespace engine
