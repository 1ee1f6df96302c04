#pragma once

#include <QString>
#include <QVariant>
#include <vector>

namespace SQLite {
class Statement;
}

namespace engine {

// Small helpers for the SQL that the engine's own sources write. No text from a user
// ever becomes SQL: names of columns come from the table's declaration and are quoted
// here, values are always bound.

// A column name as an SQL identifier: in double quotes, inner quotes doubled.
QString quoteIdentifier(const QString& name);

// Binds the values to the statement's parameters from firstIndex on: a null QVariant as
// NULL, doubles and integers as numbers, a date as its ISO day text, anything else as text.
void bindValues(SQLite::Statement& statement, const std::vector<QVariant>& values,
                int firstIndex = 1);

} // namespace engine
