#pragma once

#include <QDate>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace engine {

class RowVisitor;

// A category's balance at a date, with its debits and credits over a shorter period.
struct CategoryTotal {
    double solde = 0;
    double debit = 0;  // zero or negative
    double credit = 0; // zero or positive
};

// Rows dated before this day never count in a category.
inline const QDate DebutCategories{2001, 1, 1};

// The line of the state that carries the rows without a category.
inline const QString LibelleSansCategorie = QStringLiteral("(sans catégorie)");

// The balance of each category of the list at the date `etat` (result i for categories[i]),
// over the account tables `comptes` (in that order) and the internal-transfer table, read in
// one pass over each table: rows from DebutCategories to `etat` whose category equals the
// name exactly and that countsInBalance accepts at `etat`. The debit and credit sums take those of
// them dated after `debut`, an amount of 0 being a credit. With sansCategorie, the same sums
// of the rows that name no category (empty or blanks, unless the list holds that very name)
// go there, left empty when no such row counts: the lines of the state then add up.
std::vector<CategoryTotal> categoryTotals(const QStringList& categories, const QDate& etat,
                                          const QDate& debut, const QStringList& comptes,
                                          std::optional<CategoryTotal>* sansCategorie = nullptr);

// Hands every row of these tables (in list order, each in natural order) to the visitor as
// Categorie, Prix, Date, Type: the rows behind every sum by category.
void visiterLignesCategories(const QStringList& tables, RowVisitor& visitor);

} // namespace engine
