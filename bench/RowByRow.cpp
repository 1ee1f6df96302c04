/*
 * Computes account balances and category totals by walking through table rows one at a time and
 * adding them up in code. A date filter narrows the rows, then DebitOK decides from the type and
 * date of each whether it counts at the end date. The tables are reached through the registered
 * account database, which must be set up beforehand.
 */
#include "RowByRow.h"

#include "Money.h"
#include "Paths.h"
#include "Table.h"

namespace rowbyrow {

store::Soldes CalculTotalDuAu(const QString& tableName, const QDate& debut, const QDate& fin) {
    store::Table compteCal(store::DatabaseCompte, tableName);
    compteCal.setFiltered(true);
    // Both ends of the period are included.
    compteCal.setFilter(QStringLiteral("Date>= '") + store::shortDateText(debut) +
                        QStringLiteral("' and Date<='") + store::shortDateText(fin) + u'\'');
    compteCal.open();
    store::Soldes result;
    for (compteCal.first(); !compteCal.eof(); compteCal.next()) {
        if (!store::DebitOK(compteCal.fieldText(QStringLiteral("Type")),
                            compteCal.fieldValue(QStringLiteral("Date")).toDate(), fin))
            continue;
        const double prix = compteCal.fieldValue(QStringLiteral("Prix")).toDouble();
        result.solde += prix;
        // soldeValide is the part of solde whose rows are marked X.
        if (compteCal.fieldText(QStringLiteral("Val")) == QStringLiteral("X"))
            result.soldeValide += prix;
    }
    return result;
}

store::TotalCategorie CalculTotalCatAu(const QString& categorie, const QDate& etat,
                                       const QDate& debut, const QStringList& comptes) {
    // The account tables in list order, then the internal-transfer table.
    store::TotalCategorie total;
    store::Table compteCal;
    compteCal.setDatabaseName(store::DatabaseCompte);
    compteCal.setFiltered(true);
    for (const QString& table : comptes + QStringList{store::TableVirementsInternes}) {
        // Closed before the name changes, as the same table object serves for each account in
        // turn.
        compteCal.close();
        compteCal.setTableName(table);
        compteCal.open();
        compteCal.setFilter(QStringLiteral("Date>='") +
                            store::shortDateText(store::DebutCategories) +
                            QStringLiteral("'and Date<='") + store::shortDateText(etat) + u'\'');
        for (compteCal.first(); !compteCal.eof(); compteCal.next()) {
            // The category is tested here and not in the filter, so every row of the date range is
            // visited.
            if (compteCal.fieldText(QStringLiteral("Categorie")) != categorie)
                continue;
            const QDate date = compteCal.fieldValue(QStringLiteral("Date")).toDate();
            if (!store::DebitOK(compteCal.fieldText(QStringLiteral("Type")), date, etat))
                continue;
            const double prix = compteCal.fieldValue(QStringLiteral("Prix")).toDouble();
            total.solde += prix;
            // solde covers everything since DebutCategories, credit and debit only what comes
            // strictly after debut. With debut on 31 January, -20 on that day changes solde alone;
            // on 1 February it also goes into debit, which keeps its negative sign.
            if (date > debut)
                (prix >= 0 ? total.credit : total.debit) += prix;
        }
    }
    compteCal.close();
    return total;
}

} // namespace rowbyrow
