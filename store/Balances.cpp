#include "Balances.h"

#include "Money.h"
#include "Paths.h"
#include "Table.h"

#include <SQLiteCpp/SQLiteCpp.h>

namespace store {

Soldes CalculTotalDuAu(const QString& tableName, const QDate& debut, const QDate& fin) {
    Table compteCal(DatabaseCompte, tableName);
    compteCal.open();
    Connection& connection = compteCal.connection();
    // NOT INDEXED keeps the rows in their natural order, so that the sum is added
    // up in the same order as a walk over the table gives.
    static const char* const sql =
        "SELECT TOTAL(CASE WHEN deferred THEN 0 ELSE Prix END),"
        "       TOTAL(CASE WHEN IFNULL(Val,'')='X' AND NOT deferred THEN Prix ELSE 0 END) "
        "FROM (SELECT Val, Prix, IFNULL(Type,'')=? AND substr(Date,1,7)=? AS deferred "
        "      FROM Operations NOT INDEXED WHERE Date>=? AND Date<=?)";
    Soldes result;
    try {
        SQLite::Statement query(connection.db(), sql);
        query.bind(1, TypeDiffere.toStdString());
        query.bind(2, fin.toString(QStringLiteral("yyyy-MM")).toStdString());
        query.bind(3, isoDate(debut).toStdString());
        query.bind(4, isoDate(fin).toStdString());
        if (query.executeStep()) {
            result.solde = query.getColumn(0).getDouble();
            result.soldeValide = query.getColumn(1).getDouble();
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
