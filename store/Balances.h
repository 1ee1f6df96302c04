#pragma once

#include <QDate>
#include <QString>
#include <array>

namespace store {

struct Soldes {
    double solde = 0;       // every row in the range that counts at the end date
    double soldeValide = 0; // the same, rows ticked "X" only
};

// Balance of one account table of the database "Compte" between two days (both
// included), deferred debits of the end date's month left out.
Soldes CalculTotalDuAu(const QString& tableName, const QDate& debut, const QDate& fin);

// The balances at two end dates from one start date, in one pass over the table: each
// equals CalculTotalDuAu(tableName, debut, fin) for its end date.
std::array<Soldes, 2> CalculTotalDuAu(const QString& tableName, const QDate& debut,
                                      const std::array<QDate, 2>& fins);

} // namespace store
