#pragma once

#include "Balances.h"
#include "CategoryState.h"

#include <QDate>
#include <QString>
#include <QStringList>

// The balance rules computed the slow and obvious way: a Table cursor walks the rows one
// by one and countsInBalance decides for each. The tests and the benchmark hold the engine's
// one-pass aggregates against them; the programs never use them.
namespace rowbyrow {

// What engine::totalsUpTo gives for one end date.
engine::Balances totalsUpTo(const QString& tableName, const QDate& debut, const QDate& fin);

// What engine::categoryTotals gives for one category.
engine::CategoryTotal CalculTotalCatAu(const QString& categorie, const QDate& etat,
                                       const QDate& debut, const QStringList& comptes);

} // namespace rowbyrow
