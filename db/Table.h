#pragma once

#include "Database.h"
#include "Selection.h"

#include <QDate>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace engine {

// A cursor over the Operations table of one table file: database name + table name,
// an optional filter and sort order, navigation, and row changes through an edit
// buffer. The rows under the filter and sort are kept as a list of row ids taken when
// they are first needed; the fields of a row are read when it becomes current.
class Table {
public:
    enum class State { Inactive, Browse, Edit, Insert };

    Table();
    Table(const QString& databaseName, const QString& tableName);
    ~Table();
    Table(const Table&) = delete;
    Table& operator=(const Table&) = delete;

    void setDatabaseName(const QString& name);
    const QString& databaseName() const { return m_databaseName; }
    void setTableName(const QString& name); // only while closed
    const QString& tableName() const { return m_tableName; }

    // Which rows are listed, as typed conditions; applies at once when open. It holds
    // whether or not the filter text is switched on, together with it when both are set.
    void setSelection(const Selection& selection);
    const Selection& selection() const { return m_selection; }
    // Rows by the key, then by date; natural order without a key. Sets the index fields.
    void setSortKey(std::optional<Field> key);

    void setFilter(const QString& text); // parsed at once; applies at once when open
    const QString& filter() const { return m_filterText; }
    void setFiltered(bool on);
    bool filtered() const { return m_filtered; }
    void setIndexFieldNames(const QString& fields); // "Prix;Date", ascending
    const QString& indexFieldNames() const { return m_indexFields; }

    void open();
    void close();
    bool isOpen() const { return m_state != State::Inactive; }
    State state() const { return m_state; }
    QString filePath() const;
    const std::vector<FieldDef>& fields() const;

    // Navigation over the rows under the filter, in sort order (rowid when no sort).
    void first();
    void last();
    void next();
    bool eof() const;
    bool isEmpty() const;
    int recordCount() const;
    int recNo() const; // index of the current row, -1 when there is none
    void moveTo(int index);

    void append(); // a new empty row in the edit buffer
    void edit();
    void post();
    void cancel();
    void remove(); // the next row becomes current, or end-of-table
    void refresh();
    // Deletes every row under the filter in one transaction.
    int removeAll();

    // Fields by name, without regard to case.
    QString fieldText(const QString& name) const;
    QVariant fieldValue(const QString& name) const;
    void setFieldText(const QString& name, const QString& text);
    void setFieldValue(const QString& name, const QVariant& value);

    // For grids: the row id and the values of the row at an index (in field order).
    qint64 rowIdAt(int index) const;
    std::vector<QVariant> rowValues(int index) const;
    // Text of a stored value as fieldText shows it.
    static QString textOf(const FieldDef& field, const QVariant& value);

    // The shared connection of the open file, for grouped writes and aggregates.
    Connection& connection();

    // Called after the rows or their order may have changed, and after one row changed.
    void setListener(std::function<void()> rowsReset, std::function<void(int)> rowChanged);

private:
    struct Where {
        QString sql;
        std::vector<QVariant> values;
    };
    void requireOpen() const;
    void requireBrowse() const;
    void ensureRows() const;
    void invalidateRows();
    void loadCurrent() const;
    Where buildWhere() const;
    QString orderBy() const;
    const FieldDef& fieldDef(const QString& name) const;
    int fieldIndex(const QString& name) const;
    QVariant convertText(const FieldDef& field, const QString& text) const;
    QVariant convertValue(const FieldDef& field, const QVariant& value) const;
    void notifyReset();
    void rowsChanged();
    bool filterReads(const QString& fieldName) const;
    std::vector<QVariant> fetchRow(qint64 rowId) const;

    QString m_databaseName;
    QString m_tableName;
    Selection m_selection;
    QString m_filterText;
    bool m_filtered = false;
    QString m_indexFields;
    State m_state = State::Inactive;
    std::shared_ptr<Connection> m_connection;

    mutable bool m_rowsValid = false;
    mutable std::vector<qint64> m_rowIds;
    mutable int m_pos = 0;
    mutable bool m_eof = true;
    mutable std::optional<qint64> m_wantedRowId; // where to stand once rows are read again
    mutable bool m_currentLoaded = false;
    mutable std::vector<QVariant> m_current;

    std::vector<QVariant> m_buffer;
    std::vector<bool> m_changed;

    std::function<void()> m_onReset;
    std::function<void(int)> m_onRowChanged;
};

// Writes a value as a table stores it: dates as ISO day text.
QString isoDate(const QDate& date);

} // namespace engine
