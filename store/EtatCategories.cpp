/*
 * Computes category balances at a date, with debits and credits over a shorter period, across the
 * account tables and then the internal-transfer table. One function filters and tests rows one at
 * a time for a single category; the other runs one SQL query per table and spreads the rows over a
 * map of totals. Both feed add() in the same table order, and a change to the rules of one must be
 * made in the other.
 */
#include "EtatCategories.h"

#include "Conventions.h"
#include "Money.h"
#include "Paths.h"
#include "Table.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <string>
#include <string_view>
#include <unordered_map>

namespace store {

namespace {
// The account tables in list order, then the internal-transfer table.
QStringList tablesOf(const QStringList& comptes) {
    return comptes + QStringList{TableVirementsInternes};
}

void add(TotalCategorie& total, double prix, bool inPeriod) {
    total.solde += prix;
    // For example 100 before the period and -30 within it give a solde of 70, a debit of -30 and a
    // credit of 0.
    if (inPeriod)
        (prix >= 0 ? total.credit : total.debit) += prix;
}

// Lets the map be searched with a string_view, so no string is built for each row read.
struct StringHash {
    using is_transparent = void;
    size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
};
} // namespace

TotalCategorie CalculTotalCatAu(const QString& categorie, const QDate& etat, const QDate& debut,
                                const QStringList& comptes) {
    TotalCategorie total;
    Table compteCal;
    compteCal.setDatabaseName(DatabaseCompte);
    compteCal.setFiltered(true);
    for (const QString& table : tablesOf(comptes)) {
        compteCal.close();
        compteCal.setTableName(table);
        compteCal.open();
        compteCal.setFilter(QStringLiteral("Date>='") + shortDateText(DebutCategories) +
                            QStringLiteral("'and Date<='") + shortDateText(etat) + u'\'');
        for (compteCal.first(); !compteCal.eof(); compteCal.next()) {
            // The filter narrows by date only; the category and the deferred debits are tested on
            // each row.
            if (compteCal.fieldText(QStringLiteral("Categorie")) != categorie)
                continue;
            const QDate date = compteCal.fieldValue(QStringLiteral("Date")).toDate();
            if (!DebitOK(compteCal.fieldText(QStringLiteral("Type")), date, etat))
                continue;
            // Strictly after debut: a row dated on that day counts in the balance only.
            add(total, compteCal.fieldValue(QStringLiteral("Prix")).toDouble(), date > debut);
        }
    }
    compteCal.close();
    return total;
}

std::vector<TotalCategorie> CalculTotauxCategories(const QStringList& categories, const QDate& etat,
                                                   const QDate& debut, const QStringList& comptes) {
    // One running total per distinct name; the rows are added in the order of the tables
    // and, inside a table, in natural order, so each sum is made of the same additions,
    // in the same order, as the row-by-row rule makes.
    std::unordered_map<std::string, TotalCategorie, StringHash, std::equal_to<>> totals;
    for (const QString& name : categories)
        totals.try_emplace(name.toStdString());

    // The deferred-debit rule: a deferred row of the month of `etat` does not count.
    static const char* const sql =
        "SELECT IFNULL(Categorie,''), Prix, Date>? FROM Operations NOT INDEXED "
        "WHERE Date>=? AND Date<=? AND NOT (IFNULL(Type,'')=? AND substr(Date,1,7)=?)";
    const std::string debutText = isoDate(debut).toStdString();
    const std::string fromText = isoDate(DebutCategories).toStdString();
    const std::string etatText = isoDate(etat).toStdString();
    const std::string differe = TypeDiffere.toStdString();
    const std::string month = etat.toString(QStringLiteral("yyyy-MM")).toStdString();

    for (const QString& name : tablesOf(comptes)) {
        Table table(DatabaseCompte, name);
        table.open();
        Connection& connection = table.connection();
        try {
            // IFNULL on Type matters: for a row in the month of etat, a null type would make the
            // NOT condition null and drop a row that counts.
            SQLite::Statement query(connection.db(), sql);
            query.bind(1, debutText);
            query.bind(2, fromText);
            query.bind(3, etatText);
            query.bind(4, differe);
            query.bind(5, month);
            while (query.executeStep()) {
                const SQLite::Column categorie = query.getColumn(0);
                // The view points into SQLite's own memory and holds only until the next
                // executeStep, so it is used at once and not kept.
                const std::string_view key(static_cast<const char*>(categorie.getBlob()),
                                           static_cast<size_t>(categorie.getBytes()));
                const auto found = totals.find(key);
                if (found == totals.end())
                    continue;
                add(found->second, query.getColumn(1).getDouble(), query.getColumn(2).getInt());
            }
        } catch (const SQLite::Exception& e) {
            throw connection.error(e);
        }
    }

    std::vector<TotalCategorie> result;
    result.reserve(categories.size());
    // Every name was put in the map above, so find succeeds; a name listed twice gets the same
    // totals twice.
    for (const QString& name : categories)
        result.push_back(totals.find(name.toStdString())->second);
    return result;
}

} // namespace store
