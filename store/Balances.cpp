#include "Balances.h"

#include "Money.h"
#include "Paths.h"
#include "Table.h"

#include <SQLiteCpp/SQLiteCpp.h>

namespace store {

Soldes CalculTotalDuAu(const QString& tableName, const QDate& debut, const QDate& fin) {
    return CalculTotalDuAu(tableName, debut, {fin, fin})[0];
}

std::array<Soldes, 2> CalculTotalDuAu(const QString& tableName, const QDate& debut,
                                      const std::array<QDate, 2>& fins) {
    Table compteCal(DatabaseCompte, tableName);
    compteCal.open();
    Connection& connection = compteCal.connection();
    // One scan gives both end dates. NOT INDEXED keeps the rows in their natural order, so
    // that each sum is added up in the same order as a walk over the table gives; a range
    // from 2000 on holds most rows anyway, where the date index would not save reads.
    static const char* const sql =
        "SELECT TOTAL(CASE WHEN Date<=?1 AND NOT (differe AND mois=?2) THEN Prix END),"
        "       TOTAL(CASE WHEN Date<=?1 AND valide AND NOT (differe AND mois=?2) THEN Prix END),"
        "       TOTAL(CASE WHEN Date<=?3 AND NOT (differe AND mois=?4) THEN Prix END),"
        "       TOTAL(CASE WHEN Date<=?3 AND valide AND NOT (differe AND mois=?4) THEN Prix END) "
        "FROM (SELECT Date, Prix, IFNULL(Val,'')='X' AS valide, IFNULL(Type,'')=?5 AS differe,"
        "             substr(Date,1,7) AS mois"
        "      FROM Operations NOT INDEXED WHERE Date>=?6 AND Date<=?7)";
    std::array<Soldes, 2> result;
    try {
        SQLite::Statement query(connection.db(), sql);
        for (int i = 0; i < 2; ++i) {
            query.bind(1 + 2 * i, isoDate(fins[i]).toStdString());
            query.bind(2 + 2 * i, fins[i].toString(QStringLiteral("yyyy-MM")).toStdString());
        }
        query.bind(5, TypeDiffere.toStdString());
        query.bind(6, isoDate(debut).toStdString());
        query.bind(7, isoDate(std::max(fins[0], fins[1])).toStdString());
        if (query.executeStep()) {
            for (int i = 0; i < 2; ++i) {
                result[i].solde = query.getColumn(2 * i).getDouble();
                result[i].soldeValide = query.getColumn(2 * i + 1).getDouble();
            }
        }
    } catch (const SQLite::Exception& e) {
        throw connection.error(e);
    }
    return result;
}

Soldes CalculTotalDuAuRowByRow(const QString& tableName, const QDate& debut, const QDate& fin) {
    Table compteCal(DatabaseCompte, tableName);
    compteCal.setFiltered(true);
    compteCal.setFilter(QStringLiteral("Date>= '") + shortDateText(debut) +
                        QStringLiteral("' and Date<='") + shortDateText(fin) + u'\'');
    compteCal.open();
    Soldes result;
    for (compteCal.first(); !compteCal.eof(); compteCal.next()) {
        if (!DebitOK(compteCal.fieldText(QStringLiteral("Type")),
                     compteCal.fieldValue(QStringLiteral("Date")).toDate(), fin))
            continue;
        const double prix = compteCal.fieldValue(QStringLiteral("Prix")).toDouble();
        result.solde += prix;
        if (compteCal.fieldText(QStringLiteral("Val")) == QStringLiteral("X"))
            result.soldeValide += prix;
    }
    return result;
}

} // namespace store
