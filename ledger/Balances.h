#pragma once

#include <QDate>
#include <QString>
#include <array>

namespace engine {

struct Balances {
    double solde = 0;       // every row in the range that counts at the end date
    double soldeValide = 0; // the same, rows ticked "X" only
};

// Balance of one account table of the database "Compte" between two days (both
// included), deferred debits of the end date's month left out.
Balances totalsUpTo(const QString& tableName, const QDate& debut, const QDate& fin);

// The balances at two end dates from one start date, in one pass over the table: each
// equals totalsUpTo(tableName, debut, fin) for its end date.
std::array<Balances, 2> totalsUpTo(const QString& tableName, const QDate& debut,
                                   const std::array<QDate, 2>& fins);

} // namespace engine
