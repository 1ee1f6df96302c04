#pragma once

#include <QDate>
#include <QString>
#include <QStringList>
#include <vector>

namespace store {

// A category's balance at a date, with its debits and credits over a shorter period.
struct TotalCategorie {
    double solde = 0;
    double debit = 0;  // zero or negative
    double credit = 0; // zero or positive
};

// Rows dated before this day never count in a category.
inline const QDate DebutCategories{2001, 1, 1};

// Balance of one category at the date `etat`, over the account tables `comptes` (in that
// order) and the internal-transfer table: rows from DebutCategories to `etat` whose
// category equals `categorie` exactly and that DebitOK accepts at `etat`. The debit and
// credit sums take those of them dated after `debut`, an amount of 0 being a credit.
// Walks the rows one by one; the window uses CalculTotauxCategories.
TotalCategorie CalculTotalCatAu(const QString& categorie, const QDate& etat, const QDate& debut,
                                const QStringList& comptes);

// The same figures for every category of the list (result i for categories[i]), read in
// one pass over each table.
std::vector<TotalCategorie> CalculTotauxCategories(const QStringList& categories, const QDate& etat,
                                                   const QDate& debut, const QStringList& comptes);

} // namespace store
