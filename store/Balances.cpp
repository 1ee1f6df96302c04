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
    // NOT INDEXED keeps the rows in their natural order, so that the sum is added up in
    // the same order as a walk over the table gives. The unary + compares the stored
    // day texts as texts: the DATE column's numeric affinity would otherwise try to read
    // both sides as numbers on every row. A deferred debit is left out when it falls in
    // the end date's month, that is on or after its first day.
    static const char* const sql = "SELECT TOTAL(Prix), TOTAL(CASE WHEN Val='X' THEN Prix END) "
                                   "FROM Operations NOT INDEXED "
                                   "WHERE +Date>=? AND +Date<=? AND NOT (Type IS ? AND +Date>=?)";
    Soldes result;
    try {
        SQLite::Statement query(connection.db(), sql);
        query.bind(1, isoDate(debut).toStdString());
        query.bind(2, isoDate(fin).toStdString());
        query.bind(3, TypeDiffere.toStdString());
        query.bind(4, isoDate(QDate(fin.year(), fin.month(), 1)).toStdString());
        if (query.executeStep()) {
            result.solde = query.getColumn(0).getDouble();
            result.soldeValide = query.getColumn(1).getDouble();
        }
    } catch (const SQLite::Exception& e) {
        throw connection.error(e);
    }
    return result;
}

std::pair<Soldes, Soldes> CalculTotalDuAu(const QString& tableName, const QDate& debut,
                                          const QDate& fin1, const QDate& fin2) {
    Table compteCal(DatabaseCompte, tableName);
    compteCal.open();
    Connection& connection = compteCal.connection();
    // Each pair of sums takes the rows up to its own end date, less the deferred debits
    // of that date's month, as the one-date form does.
    static const char* const sql =
        "SELECT TOTAL(CASE WHEN +Date<=?2 AND NOT (Type IS ?4 AND +Date>=?5) THEN Prix END),"
        "       TOTAL(CASE WHEN Val='X' AND +Date<=?2 AND NOT (Type IS ?4 AND +Date>=?5) "
        "                  THEN Prix END),"
        "       TOTAL(CASE WHEN +Date<=?3 AND NOT (Type IS ?4 AND +Date>=?6) THEN Prix END),"
        "       TOTAL(CASE WHEN Val='X' AND +Date<=?3 AND NOT (Type IS ?4 AND +Date>=?6) "
        "                  THEN Prix END) "
        "FROM Operations NOT INDEXED WHERE +Date>=?1 AND +Date<=max(?2,?3)";
    std::pair<Soldes, Soldes> result;
    try {
        SQLite::Statement query(connection.db(), sql);
        query.bind(1, isoDate(debut).toStdString());
        query.bind(2, isoDate(fin1).toStdString());
        query.bind(3, isoDate(fin2).toStdString());
        query.bind(4, TypeDiffere.toStdString());
        query.bind(5, isoDate(QDate(fin1.year(), fin1.month(), 1)).toStdString());
        query.bind(6, isoDate(QDate(fin2.year(), fin2.month(), 1)).toStdString());
        if (query.executeStep()) {
            result.first = {query.getColumn(0).getDouble(), query.getColumn(1).getDouble()};
            result.second = {query.getColumn(2).getDouble(), query.getColumn(3).getDouble()};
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
