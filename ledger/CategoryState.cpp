#include "CategoryState.h"

#include "Accounts.h"
#include "AmountText.h"
#include "Conventions.h"
#include "Database.h"
#include "OperationTypes.h"
#include "Paths.h"
#include "Table.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <sqlite3.h>
#include <string>
#include <string_view>
#include <unordered_map>

namespace engine {

namespace {
// The account tables in list order, then the internal-transfer table.
QStringList tablesOf(const QStringList& comptes) {
    QStringList tables;
    tables.reserve(comptes.size() + 1);
    for (const QString& compte : comptes)
        tables << accountTable(compte);
    return tables << TableVirementsInternes;
}

void add(CategoryTotal& total, double prix, bool inPeriod) {
    total.solde += prix;
    if (inPeriod)
        (prix >= 0 ? total.credit : total.debit) += prix;
}

struct StringHash {
    using is_transparent = void;
    size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
};
using Totals = std::unordered_map<std::string, CategoryTotal, StringHash, std::equal_to<>>;

// Adds each row that counts at `etat` to its category's total, as SQLite hands the rows
// over inside one statement: rows from DebutCategories to `etat` (texts compared as they
// are), a deferred debit of the month of `etat` left out, a missing category read as an
// empty name and a missing amount as zero.
class CategoryVisitor : public RowVisitor {
public:
    CategoryVisitor(Totals& totals, const QDate& debut, const QDate& etat,
                    std::optional<CategoryTotal>* none)
        : m_totals(totals), m_none(none), m_debut(isoDate(debut).toStdString()),
          m_from(isoDate(DebutCategories).toStdString()), m_etat(isoDate(etat).toStdString()),
          m_month(isoDate(QDate(etat.year(), etat.month(), 1)).toStdString()) {}

    // Categorie, Prix, Date, Type
    void visit(int, sqlite3_value** values) noexcept override {
        if (sqlite3_value_type(values[2]) != SQLITE_TEXT)
            return;
        const std::string_view day = visitedText(values[2]);
        if (day.compare(m_from) < 0 || day.compare(m_etat) > 0)
            return;
        if (day.compare(m_month) >= 0 && sqlite3_value_type(values[3]) == SQLITE_TEXT &&
            visitedText(values[3]) == m_differe)
            return;
        const std::string_view categorie = visitedText(values[0]);
        const auto found = m_totals.find(categorie);
        if (found != m_totals.end()) {
            add(found->second, sqlite3_value_double(values[1]), day.compare(m_debut) > 0);
        } else if (m_none && categorie.find_first_not_of(" \t") == std::string_view::npos) {
            if (!*m_none)
                m_none->emplace();
            add(**m_none, sqlite3_value_double(values[1]), day.compare(m_debut) > 0);
        }
    }

private:
    Totals& m_totals;
    std::optional<CategoryTotal>* m_none;
    const std::string m_debut, m_from, m_etat, m_month;
    const std::string m_differe = TypeDiffere.toStdString();
};
} // namespace

std::vector<CategoryTotal> categoryTotals(const QStringList& categories, const QDate& etat,
                                          const QDate& debut, const QStringList& comptes,
                                          std::optional<CategoryTotal>* sansCategorie) {
    // One running total per distinct name; the rows are added in the order of the tables
    // and, inside a table, in natural order, so each sum is made of the same additions,
    // in the same order, as the row-by-row rule makes.
    Totals totals;
    for (const QString& name : categories)
        totals.try_emplace(name.toStdString());

    if (sansCategorie)
        sansCategorie->reset();
    CategoryVisitor visitor(totals, debut, etat, sansCategorie);
    visiterLignesCategories(tablesOf(comptes), visitor);

    std::vector<CategoryTotal> result;
    result.reserve(categories.size());
    for (const QString& name : categories)
        result.push_back(totals.find(name.toStdString())->second);
    return result;
}

void visiterLignesCategories(const QStringList& tables, RowVisitor& visitor) {
    for (const QString& name : tables) {
        Table table(DatabaseCompte, name);
        table.open();
        visitRows(table.connection(),
                  "SELECT keskaro_visit(?1, Categorie, Prix, Date, Type) "
                  "FROM Operations NOT INDEXED",
                  visitor);
    }
}

} // namespace engine
