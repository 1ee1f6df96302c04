#pragma once

#include "Balances.h"
#include "EtatCategories.h"

#include <QDate>
#include <QString>
#include <QStringList>

// The balance rules computed the slow and obvious way: a Table cursor walks the rows one
// by one and DebitOK decides for each. The tests and the benchmark hold the store's
// one-pass aggregates against them; the programs never use them.
namespace rowbyrow {

// What store::CalculTotalDuAu gives for one end date.
store::Soldes CalculTotalDuAu(const QString& tableName, const QDate& debut, const QDate& fin);

// What store::CalculTotauxCategories gives for one category.
store::TotalCategorie CalculTotalCatAu(const QString& categorie, const QDate& etat,
                                       const QDate& debut, const QStringList& comptes);

} // namespace rowbyrow
