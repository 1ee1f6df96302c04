#pragma once

#include <QDate>
#include <QString>

namespace store {

class Table;

// The fields that the operation editor writes.
struct OperationValues {
    QString description;
    double prix = 0;
    QString type;
    QString categorie;
    QDate date;
};

// Moves the current row of an open account table into another account table of the same
// database, written with the given values and no validation mark. Both files change in one
// transaction: the operation ends either in its old table unchanged or in the new one.
// The source table is refreshed afterwards. Raises EngineError when nothing was moved.
void moveOperation(Table& source, const QString& targetTableName, const OperationValues& values);

} // namespace store
