#include "Balances.h"

#include "Money.h"
#include "Paths.h"
#include "Table.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <algorithm>
#include <cstring>
#include <memory>
#include <sqlite3.h>
#include <string>
#include <vector>

namespace store {

namespace {

// One end date of a balance: its day and the first day of its month, as stored texts.
struct EndDate {
    std::string day;
    std::string monthStart;
    Soldes soldes;
};

// Text comparison as SQLite makes it between two texts (bytes, then length).
int compareText(const char* text, int size, const std::string& other) {
    const int common = std::min<int>(size, static_cast<int>(other.size()));
    const int c = std::memcmp(text, other.data(), common);
    return c != 0 ? c : size - static_cast<int>(other.size());
}

// Adds up the balances at every end date in one pass over the rows in their natural
// order, so that each sum is made in the same order as a walk over the table. A row
// counts when its Date is a text between the start day and the end day, unless it is
// a deferred debit dated in the end date's month; only Val "X" counts as validated.
// The tests run in C++ on each row's fields: one pass serves every end date, and no
// comparison goes through the DATE column's numeric affinity.
void addUpBalances(const QString& tableName, const QDate& debut, std::vector<EndDate>& ends) {
    Table compteCal(DatabaseCompte, tableName);
    compteCal.open();
    Connection& connection = compteCal.connection();
    const std::string start = isoDate(debut).toStdString();
    const std::string differe = TypeDiffere.toStdString();
    // The C interface reads the fields in place; this loop runs once per row.
    sqlite3_stmt* raw = nullptr;
    const int prepared = sqlite3_prepare_v2(
        connection.db().getHandle(), "SELECT Date, Type, Val, Prix FROM Operations NOT INDEXED", -1,
        &raw, nullptr);
    const std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> query(raw, sqlite3_finalize);
    if (prepared != SQLITE_OK)
        throw connection.error(SQLite::Exception(connection.db().getHandle(), prepared));
    int step;
    while ((step = sqlite3_step(raw)) == SQLITE_ROW) {
        if (sqlite3_column_type(raw, 0) != SQLITE_TEXT ||
            sqlite3_column_type(raw, 3) == SQLITE_NULL)
            continue;
        const char* day = reinterpret_cast<const char*>(sqlite3_column_text(raw, 0));
        const int daySize = sqlite3_column_bytes(raw, 0);
        if (compareText(day, daySize, start) < 0)
            continue;
        const double prix = sqlite3_column_double(raw, 3);
        const bool deferred =
            sqlite3_column_type(raw, 1) == SQLITE_TEXT &&
            sqlite3_column_bytes(raw, 1) == static_cast<int>(differe.size()) &&
            std::memcmp(sqlite3_column_text(raw, 1), differe.data(), differe.size()) == 0;
        const bool validated = sqlite3_column_type(raw, 2) == SQLITE_TEXT &&
                               sqlite3_column_bytes(raw, 2) == 1 &&
                               sqlite3_column_text(raw, 2)[0] == 'X';
        for (EndDate& end : ends) {
            if (compareText(day, daySize, end.day) > 0)
                continue;
            if (deferred && compareText(day, daySize, end.monthStart) >= 0)
                continue;
            end.soldes.solde += prix;
            if (validated)
                end.soldes.soldeValide += prix;
        }
    }
    if (step != SQLITE_DONE)
        throw connection.error(SQLite::Exception(connection.db().getHandle(), step));
}

EndDate endDate(const QDate& fin) {
    return {
        isoDate(fin).toStdString(), isoDate(QDate(fin.year(), fin.month(), 1)).toStdString(), {}};
}

} // namespace

Soldes CalculTotalDuAu(const QString& tableName, const QDate& debut, const QDate& fin) {
    std::vector<EndDate> ends{endDate(fin)};
    addUpBalances(tableName, debut, ends);
    return ends[0].soldes;
}

std::array<Soldes, 2> CalculTotalDuAu(const QString& tableName, const QDate& debut,
                                      const std::array<QDate, 2>& fins) {
    std::vector<EndDate> ends{endDate(fins[0]), endDate(fins[1])};
    addUpBalances(tableName, debut, ends);
    return {ends[0].soldes, ends[1].soldes};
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
