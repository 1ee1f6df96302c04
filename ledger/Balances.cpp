#include "Balances.h"

#include "AmountText.h"
#include "Database.h"
#include "OperationTypes.h"
#include "Paths.h"
#include "Table.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <algorithm>
#include <sqlite3.h>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

namespace {

// One end date of a balance: its day and the first day of its month, as stored texts.
struct EndDate {
    std::string day;
    std::string monthStart;
    Balances soldes;
};

// Adds up the balances at every end date over the rows in their natural order, so that
// each sum is made in the same order as a walk over the table. A row counts when its
// Date is a text between the start day and the end day, unless it is a deferred debit
// dated in the end date's month; only Val "X" counts as validated. The tests run in C++
// on each row's fields as SQLite hands them over inside one statement: one pass serves
// every end date, and no comparison goes through the DATE column's numeric affinity.
class BalanceVisitor : public RowVisitor {
public:
    BalanceVisitor(const QDate& debut, std::vector<EndDate>& ends)
        : m_start(isoDate(debut).toStdString()), m_ends(ends) {}

    // Date, Type, Val, Prix
    void visit(int, sqlite3_value** values) noexcept override {
        if (sqlite3_value_type(values[0]) != SQLITE_TEXT ||
            sqlite3_value_type(values[3]) == SQLITE_NULL)
            return;
        const std::string_view day = visitedText(values[0]);
        if (day.compare(m_start) < 0)
            return;
        const double prix = sqlite3_value_double(values[3]);
        const bool deferred =
            sqlite3_value_type(values[1]) == SQLITE_TEXT && visitedText(values[1]) == m_differe;
        const bool validated = sqlite3_value_type(values[2]) == SQLITE_TEXT &&
                               visitedText(values[2]) == std::string_view("X");
        for (EndDate& end : m_ends) {
            if (day.compare(end.day) > 0)
                continue;
            if (deferred && day.compare(end.monthStart) >= 0)
                continue;
            end.soldes.solde += prix;
            if (validated)
                end.soldes.soldeValide += prix;
        }
    }

private:
    const std::string m_start;
    const std::string m_differe = TypeDiffere.toStdString();
    std::vector<EndDate>& m_ends;
};

void addUpBalances(const QString& tableName, const QDate& debut, std::vector<EndDate>& ends) {
    Table compteCal(DatabaseCompte, tableName);
    compteCal.open();
    BalanceVisitor visitor(debut, ends);
    visitRows(compteCal.connection(),
              "SELECT keskaro_visit(?1, Date, Type, Val, Prix) FROM Operations NOT INDEXED",
              visitor);
}

EndDate endDate(const QDate& fin) {
    return {
        isoDate(fin).toStdString(), isoDate(QDate(fin.year(), fin.month(), 1)).toStdString(), {}};
}

} // namespace

Balances totalsUpTo(const QString& tableName, const QDate& debut, const QDate& fin) {
    std::vector<EndDate> ends{endDate(fin)};
    addUpBalances(tableName, debut, ends);
    return ends[0].soldes;
}

std::array<Balances, 2> totalsUpTo(const QString& tableName, const QDate& debut,
                                   const std::array<QDate, 2>& fins) {
    std::vector<EndDate> ends{endDate(fins[0]), endDate(fins[1])};
    addUpBalances(tableName, debut, ends);
    return {ends[0].soldes, ends[1].soldes};
}

} // namespace engine
