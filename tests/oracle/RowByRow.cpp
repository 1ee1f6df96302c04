/*
 * Adds up balances by walking a table cursor row by row. A date filter first narrows the rows,
 * then countsInBalance decides on each one left, and the amounts that pass are summed as doubles.
 * One function covers a single table; the other carries one running total across several account
 * tables.
 */
#include "RowByRow.h"

#include "AmountText.h"
#include "MoneyRules.h"
#include "Paths.h"
#include "Table.h"

namespace rowbyrow {

engine::Balances totalsUpTo(const QString& tableName, const QDate& debut, const QDate& fin) {
    engine::Table compteCal(engine::DatabaseCompte, tableName);
    compteCal.setFiltered(true);
    // Both bounds are inclusive, so rows dated on debut and on fin are candidates.
    compteCal.setFilter(QStringLiteral("Date>= '") + engine::shortDateText(debut) +
                        QStringLiteral("' and Date<='") + engine::shortDateText(fin) + u'\'');
    compteCal.open();
    engine::Balances result;
    for (compteCal.first(); !compteCal.eof(); compteCal.next()) {
        if (!engine::countsInBalance(compteCal.fieldText(QStringLiteral("Type")),
                                     compteCal.fieldValue(QStringLiteral("Date")).toDate(), fin))
            continue;
        const double prix = compteCal.fieldValue(QStringLiteral("Prix")).toDouble();
        result.solde += prix;
        // A validated row adds to both sums, so soldeValide covers a subset of the rows in solde.
        if (compteCal.fieldText(QStringLiteral("Val")) == QStringLiteral("X"))
            result.soldeValide += prix;
    }
    return result;
}

engine::CategoryTotal CalculTotalCatAu(const QString& categorie, const QDate& etat,
                                       const QDate& debut, const QStringList& comptes) {
    // The account tables in list order, then the internal-transfer table.
    engine::CategoryTotal total;
    engine::Table compteCal;
    compteCal.setDatabaseName(engine::DatabaseCompte);
    compteCal.setFiltered(true);
    for (const QString& table : comptes + QStringList{engine::TableVirementsInternes}) {
        compteCal.close();
        compteCal.setTableName(table);
        compteCal.open();
        // The lower bound is DebutCategories, not debut, because solde must also take in the rows
        // before debut.
        compteCal.setFilter(QStringLiteral("Date>='") +
                            engine::shortDateText(engine::DebutCategories) +
                            QStringLiteral("'and Date<='") + engine::shortDateText(etat) + u'\'');
        for (compteCal.first(); !compteCal.eof(); compteCal.next()) {
            if (compteCal.fieldText(QStringLiteral("Categorie")) != categorie)
                continue;
            const QDate date = compteCal.fieldValue(QStringLiteral("Date")).toDate();
            if (!engine::countsInBalance(compteCal.fieldText(QStringLiteral("Type")), date, etat))
                continue;
            const double prix = compteCal.fieldValue(QStringLiteral("Prix")).toDouble();
            total.solde += prix;
            // Strictly after: a row dated on debut goes into solde alone. A zero amount falls on
            // the credit side.
            if (date > debut)
                (prix >= 0 ? total.credit : total.debit) += prix;
        }
    }
    compteCal.close();
    return total;
}

} // namespace rowbyrow
