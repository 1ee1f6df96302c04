#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <optional>
#include <vector>

namespace engine {

class Table;
struct Selection;

// Operations of a table of the database "Compte", named by its table name: an account
// ("Courant") or the internal-transfer table (TableVirementsInternes). A row is named
// by its identity (rowid), which never changes while the row lives. Each function opens
// the file itself, writes in one transaction and raises EngineError naming the file;
// a cursor open on the same file sees the change after its refresh().
// Texts longer than their field keep their leading characters; an empty text is stored
// as NULL; a description is stored on one line (descriptionOnOneLine).

// The fields that the operation windows write.
struct OperationValues {
    QString description;
    double prix = 0;
    QString type;
    QString categorie;
    QDate date;
};

// One stored row.
struct Operation {
    qint64 rowId = -1;
    bool ticked = false; // Val is "X"
    OperationValues values;
};

// A description as it is stored: on one line, each tab or line break that a paste brought
// (a CR LF pair counting as one) turned into a space.
QString descriptionOnOneLine(const QString& description);

// Adds one operation, not ticked, and returns its identity.
qint64 addOperation(const QString& tableName, const OperationValues& values);
// Adds rows in one transaction (all or none), each ticked as it says, and returns their
// identities in the same order. A table without a Val field refuses a ticked row.
std::vector<qint64> addOperations(const QString& tableName, const std::vector<Operation>& rows);

// The row with that identity, or nothing when there is none.
std::optional<Operation> readOperation(const QString& tableName, qint64 rowId);
// The current row of an open cursor as it is stored, or nothing when there is none.
std::optional<Operation> currentOperation(const Table& table);

// Writes the values over the row; its tick stays. Raises EngineError when the row is gone.
void updateOperation(const QString& tableName, qint64 rowId, const OperationValues& values);

// Moves the row into another table of the same database, written with the given values
// and not ticked. Both files change in one transaction: the operation ends either in its
// old table unchanged or in the new one. Returns its identity in the new table. Raises
// EngineError when the row is gone, and changes nothing then.
qint64 moveOperation(const QString& sourceTable, qint64 rowId, const QString& targetTable,
                     const OperationValues& values);

// Removes the row; false when it was already gone.
bool removeOperation(const QString& tableName, qint64 rowId);
// Removes every row of the selection in one transaction and returns how many went. An
// empty selection is refused: it would take every row.
int removeOperations(const QString& tableName, const Selection& selection);

// Ticks ("X") or unticks (NULL) a row. Raises EngineError when the row is gone.
void setTicked(const QString& tableName, qint64 rowId, bool ticked);
// Unticks a row ticked "X", ticks any other, and returns its new state.
bool toggleTicked(const QString& tableName, qint64 rowId);
// Ticks or unticks every row of the list in one transaction and returns how many rows
// changed; a row that is gone counts for nothing.
int setTicked(const QString& tableName, const QList<qint64>& rowIds, bool ticked);

} // namespace engine
