#pragma once

#include <QDate>
#include <QString>
#include <utility>

namespace store {

struct Soldes {
    double solde = 0;       // every row in the range that counts at the end date
    double soldeValide = 0; // the same, rows ticked "X" only
};

// Balance of one account table of the database "Compte" between two days (both
// included), deferred debits of the end date's month left out.
Soldes CalculTotalDuAu(const QString& tableName, const QDate& debut, const QDate& fin);

// The balances at two end dates from the same start date (a statement's start and end
// balances), each equal to CalculTotalDuAu's, in one pass over the table.
std::pair<Soldes, Soldes> CalculTotalDuAu(const QString& tableName, const QDate& debut,
                                          const QDate& fin1, const QDate& fin2);

// The same figures computed by walking the rows one by one through a Table cursor.
// Slow; kept to check the aggregate against the rule.
Soldes CalculTotalDuAuRowByRow(const QString& tableName, const QDate& debut, const QDate& fin);

} // namespace store
