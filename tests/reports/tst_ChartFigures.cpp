// The figures behind the charts: daily balances, monthly category sums and shares,
// compared with the row-by-row rules of the statement and the account state.
#include "AmountText.h"
#include "Balances.h"
#include "CategoryState.h"
#include "ChartFigures.h"
#include "Conventions.h"
#include "EngineError.h"
#include "MoneyRules.h"
#include "OperationTypes.h"
#include "Paths.h"
#include "Profile.h"
#include "RowByRow.h"
#include "ScopedConventions.h"
#include "StartupCheck.h"
#include "StartupCheckSettings.h"
#include "Table.h"
#include "TempProgramFolder.h"
#include "generate.h"

#include <QtTest>
#include <map>

using Row = TempProgramFolder::Row;

namespace {
// The same reference date goes to every balance call, so that the balances compared or subtracted
// from one another share it.
const QDate Origin(2000, 1, 1);

// The day inside the month does not matter: 10/02/2020 becomes 01/02, then 01/03, and one day back
// gives 29/02/2020, so leap years and month lengths come from the calendar.
QDate endOfMonth(const QDate& month) {
    return QDate(month.year(), month.month(), 1).addMonths(1).addDays(-1);
}

// Deferred and immediate rows on the edges of months and years, so that the month a
// deferred debit moves to is exercised.
QList<Row> edgeRows() {
    QList<Row> rows;
    // Three rows for each day: a deferred debit, an immediate one, and a zero amount, which
    // walkMonths files under credits and which is enough to make its category appear.
    for (const QDate& day : {QDate(2019, 12, 31), QDate(2020, 1, 1), QDate(2020, 2, 29),
                             QDate(2020, 3, 1), QDate(2021, 12, 1), QDate(2021, 12, 31)}) {
        rows << Row{QStringLiteral("X"),      day,    QStringLiteral("Carte"),
                    QStringLiteral("Divers"), -12.34, engine::TypeDiffere}
             << Row{QString(), day, QStringLiteral("Retrait"), QStringLiteral("Divers"), -7.5}
             << Row{QString(), day, QStringLiteral("Remise"), QStringLiteral("Salaire"), 0.0};
    }
    return rows;
}

// Writes a generated data set into its own temporary folder. The folder is declared before the
// data because members are built in order and the constructor needs its path. The edge rows go to
// the first account, the one that tables(1) returns, so the single-account checks meet them too.
struct Generated {
    TempProgramFolder folder{false};
    bench::GeneratedData data;
    Generated() {
        bench::GenerateOptions options;
        options.operations = 4000;
        options.transfers = 300;
        data = bench::generate(folder.path(), options);
        folder.addRows(data.accounts.first(), edgeRows());
    }
    // Gives the table file names of the first count accounts. The default of -1 makes mid() return
    // the whole list.
    QStringList tables(qsizetype count = -1) const {
        QStringList result;
        for (const QString& account : data.accounts.mid(0, count))
            result << account + QStringLiteral(".DB");
        return result;
    }
};

// The row-by-row rule of the account state, month by month: a row belongs to month M
// when it counts in a category's balance at the end of M and did not at the end of the
// month before.
using Walked = std::map<QString, std::vector<engine::MonthSums>>;
// Builds the expected monthly sums without the engine's own aggregation: each row is tried against
// each month, and the month where it starts to count receives it. Slow, but simple enough to serve
// as the reference.
Walked walkMonths(const QStringList& tables, const QDate& firstMonth, int months) {
    Walked result;
    for (const QString& name : tables) {
        engine::Table table(engine::DatabaseCompte, name);
        table.open();
        for (table.first(); !table.eof(); table.next()) {
            const QDate date = table.fieldValue(QStringLiteral("Date")).toDate();
            // Rows without a valid date, or dated before the categories start to count, belong to
            // no month at all.
            if (!date.isValid() || date < engine::DebutCategories)
                continue;
            const QString type = table.fieldText(QStringLiteral("Type"));
            // The date test comes first because a row never counts before its own day;
            // countsInBalance then decides whether a deferred row has been debited yet.
            const auto counts = [&](const QDate& at) {
                return date <= at && engine::countsInBalance(type, date, at);
            };
            for (int m = 0; m < months; ++m) {
                const QDate end = endOfMonth(firstMonth.addMonths(m));
                // Keeps a row in one month only. A deferred debit of 29/02/2020 does not count at
                // the end of February, counts on 31/03 and so goes to March; in April it already
                // counted on 31/03 and is skipped. Rows already counted before the first month are
                // dropped in the same way.
                if (!counts(end) || counts(firstMonth.addMonths(m).addDays(-1)))
                    continue;
                // The entry is created only once a row falls inside the period, so a category
                // without any stays absent from the result. The resize gives a new entry one
                // zeroed cell per month and changes nothing on later rows.
                auto& sums = result[table.fieldText(QStringLiteral("Categorie"))];
                sums.resize(size_t(months));
                const double prix = table.fieldValue(QStringLiteral("Prix")).toDouble();
                (prix >= 0 ? sums[size_t(m)].credit : sums[size_t(m)].debit) += prix;
            }
        }
    }
    return result;
}
} // namespace

// Qt Test calls each private slot as a test, and a slot ending in _data first, to fill the rows
// that its namesake fetches. The class has no fields: each test that needs files builds its own
// folder, so no test depends on another having run.
class TestChartFigures : public QObject {
    Q_OBJECT
private slots:
    void dailyBalancesFollowTheStatementRule();
    void monthlySumsFollowTheAccountStateRule_data();
    void monthlySumsFollowTheAccountStateRule();
    void shares_data();
    void shares();
    void stacksKeepEachSign();
    void emptyAndBadPeriods();
    void thresholdAndFirstDayBelow();
    void amountsAreGrouped();
    void dayMarks_data();
    void dayMarks();
    void monthLabels_data();
    void monthLabels();
    void valueScale_data();
    void valueScale();
};

// Every day's figure equals the statement's balance at that day, for one account and for
// all accounts added up, across the deferred debits of month and year ends.
void TestChartFigures::dailyBalancesFollowTheStatementRule() {
    Generated generated;
    // The period surrounds all the edge rows, including the deferred debit of 31/12/2021, which
    // only reaches the balance in January 2022.
    const QDate debut(2019, 11, 20), fin(2022, 1, 15);
    for (const QStringList& tables : {generated.tables(1), generated.tables()}) {
        const engine::DailyBalances days = engine::dailyBalances(tables, debut, fin);
        // Both ends are included, hence the extra one: 787 days separate the two dates, so 788
        // balances are expected.
        QCOMPARE(days.soldes.size(), size_t(debut.daysTo(fin) + 1));
        QCOMPARE(days.jour(days.soldes.size() - 1), fin);
        for (size_t i = 0; i < days.soldes.size(); ++i) {
            const QDate day = days.jour(i);
            // Every day on the busy account; the month edges on the sum of all.
            if (tables.size() > 1 && day.day() > 2 && day.addDays(1).day() != 1)
                continue;
            // With several tables only the 1st, the 2nd and the last day of each month get here:
            // 29/02/2020 is kept because the next day is a 1st, 15/02/2020 is not. The expected
            // figure is the plain sum of each account's own balance.
            double expected = 0;
            for (const QString& table : tables)
                expected += engine::totalsUpTo(table, Origin, day).solde;
            // The two sides add the same amounts in different ways, so rounding may differ
            // slightly and exact equality would be too strict.
            QVERIFY2(qAbs(days.soldes[i] - expected) < 1e-6, qPrintable(day.toString(Qt::ISODate)));
        }
    }
    // The walk itself, on the days around a deferred debit's month.
    const QString busy = generated.tables(1).first();
    // Four days, indexes 0 to 3, for 28/02, 29/02, 01/03 and 02/03. They are checked against the
    // row-by-row totals rather than the engine's, so that an error shared by both engine functions
    // would still show.
    const engine::DailyBalances days =
        engine::dailyBalances({busy}, QDate(2020, 2, 28), QDate(2020, 3, 2));
    for (size_t i = 0; i < days.soldes.size(); ++i)
        QVERIFY(qAbs(days.soldes[i] - rowbyrow::totalsUpTo(busy, Origin, days.jour(i)).solde) <
                1e-6);
    QVERIFY(days.soldes[1] != days.soldes[2]); // 29/02 to 01/03 moves the deferred debits
}

void TestChartFigures::monthlySumsFollowTheAccountStateRule_data() {
    QTest::addColumn<bool>("virementsInternes");
    QTest::addColumn<QDate>("debut");
    QTest::addColumn<QDate>("fin");
    // Both dates fall inside a month, and the period touches sixty months, March 2019 to February
    // 2024.
    QTest::newRow("with internal transfers, five years")
        << true << QDate(2019, 3, 15) << QDate(2024, 2, 10);
    QTest::newRow("without internal transfers, year ends")
        << false << QDate(2019, 11, 1) << QDate(2022, 1, 31);
    // Start and end are the same day, 31/03/2020, yet the sums of the whole of March are expected.
    QTest::newRow("one month") << true << QDate(2020, 3, 31) << QDate(2020, 3, 1).addDays(30);
    // Starts in June 1999, so that months with nothing to count are included in the 21 requested.
    QTest::newRow("before categories count") << true << QDate(1999, 6, 1) << QDate(2001, 2, 1);
}

void TestChartFigures::monthlySumsFollowTheAccountStateRule() {
    QFETCH(bool, virementsInternes);
    QFETCH(QDate, debut);
    QFETCH(QDate, fin);
    Generated generated;
    const engine::MonthlyCategorySums sums =
        engine::monthlyCategorySums(generated.tables(), virementsInternes, debut, fin);
    // The sums cover whole months: a period starting on 15/03/2019 is counted from 01/03/2019, and
    // its last month runs to its end.
    const QDate firstMonth(debut.year(), debut.month(), 1);
    // Counts the months touched, both ends included: from November 2019 to January 2022 gives 36 +
    // 1 - 11 + 1 = 27.
    const int months = (fin.year() - debut.year()) * 12 + fin.month() - debut.month() + 1;
    QCOMPARE(sums.premierMois, firstMonth);

    QStringList tables = generated.tables();
    // Internal transfers sit in a table of their own, so including them means walking one more
    // table with the same rule.
    if (virementsInternes)
        tables << engine::TableVirementsInternes;
    const Walked walked = walkMonths(tables, firstMonth, months);
    // Equal counts, together with the lookup of each name below, show that neither side has a
    // category the other lacks.
    QCOMPARE(sums.categories.size(), qsizetype(walked.size()));
    for (qsizetype c = 0; c < sums.categories.size(); ++c) {
        const auto found = walked.find(sums.categories[c]);
        // A failed check leaves the test, so the iterator is only dereferenced below once it is
        // known to point to a category.
        QVERIFY2(found != walked.end(), qPrintable(sums.categories[c]));
        QCOMPARE(sums.mois(), months);
        for (int m = 0; m < months; ++m) {
            const engine::MonthSums& got = sums.sommes[size_t(c)][size_t(m)];
            const engine::MonthSums& want = found->second[size_t(m)];
            QVERIFY(qAbs(got.debit - want.debit) < 1e-6 && qAbs(got.credit - want.credit) < 1e-6);
        }
    }

    // Over the whole period, each category moves as its balance in the account state does.
    if (virementsInternes && !sums.categories.isEmpty()) {
        const QDate last = endOfMonth(firstMonth.addMonths(months - 1));
        // This call takes account names without the .DB suffix. The replacement works in place on
        // the fresh list returned by tables(), so nothing else is altered. The totals are read
        // back by index, in the order of the categories passed.
        const auto atEnd = engine::categoryTotals(
            sums.categories, last, Origin,
            generated.tables().replaceInStrings(QStringLiteral(".DB"), QString()));
        // The day before the first month, so that the difference between the two balances is what
        // moved during the period and nothing earlier.
        const auto atStart = engine::categoryTotals(
            sums.categories, firstMonth.addDays(-1), Origin,
            generated.tables().replaceInStrings(QStringLiteral(".DB"), QString()));
        for (qsizetype c = 0; c < sums.categories.size(); ++c) {
            // Debits are stored as negative amounts, so adding both figures gives the net
            // movement, which is what a balance difference shows.
            double moved = 0;
            for (const engine::MonthSums& m : sums.sommes[size_t(c)])
                moved += m.debit + m.credit;
            QVERIFY2(qAbs(moved - (atEnd[size_t(c)].solde - atStart[size_t(c)].solde)) < 1e-6,
                     qPrintable(sums.categories[c]));
        }
    }
    // Makes sure the comparisons above did not pass on empty results. The edge rows put Divers in
    // each of the tested periods that end after 2001.
    if (fin.year() > 2001)
        QVERIFY(sums.categories.contains(QStringLiteral("Divers")));
}

// Shares of the debits: largest first, small ones and those past the maximum gathered
// in "Autres", which never stands for a single category and names what it gathers.
void TestChartFigures::shares_data() {
    QTest::addColumn<QList<double>>("debits"); // one category per figure, in name order
    QTest::addColumn<int>("maximum");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QList<double>>("amounts");
    // The total is 1000, so the 1 and the 2 fall under the 3% threshold and are gathered as 3,
    // while the 197 stays.
    QTest::newRow("large ones kept, small ones gathered")
        << QList<double>{-500, -1, -300, -2, -197} << 10 << QStringList{"C0", "C2", "C4", "Autres"}
        << QList<double>{500, 300, 197, 3};
    // The 1 is also under the threshold, but gathering it alone would only hide its name.
    QTest::newRow("a single small one keeps its name")
        << QList<double>{-600, -1, -399} << 10 << QStringList{"C0", "C2", "C1"}
        << QList<double>{600, 399, 1};
    // Autres takes one of the three places, so only 50 and 40 keep their names and 30 + 20 + 10
    // make 60. The maximum wins here even though that is 40% of the total.
    QTest::newRow("more categories than the maximum")
        << QList<double>{-10, -20, -30, -40, -50} << 3 << QStringList{"C4", "C3", "Autres"}
        << QList<double>{50, 40, 60};
    QTest::newRow("credits and empty categories left out")
        << QList<double>{0, -25, 0} << 10 << QStringList{"C1"} << QList<double>{25};
    QTest::newRow("no debit") << QList<double>{0, 0} << 10 << QStringList{} << QList<double>{};
    // Many small categories: more are shown until "Autres" weighs a fifth at most.
    QList<double> many;
    QStringList kept;
    QList<double> keptAmounts;
    // Amounts run from 25 down to 1, 325 in total. The threshold of 3% is 9.75, so the sixteen
    // from 25 to 10 keep their names. The rest, 9 down to 1, add up to 45, which is less than a
    // fifth of the total.
    for (int i = 0; i < 25; ++i) {
        many << -(25 - i);
        if (i < 16) {
            kept << QStringLiteral("C%1").arg(i);
            keptAmounts << 25 - i;
        }
    }
    kept << QStringLiteral("Autres");
    keptAmounts << 45;
    QTest::newRow("Autres stays small") << many << 20 << kept << keptAmounts;
}

void TestChartFigures::shares() {
    QFETCH(QList<double>, debits);
    QFETCH(int, maximum);
    QFETCH(QStringList, names);
    QFETCH(QList<double>, amounts);
    engine::MonthlyCategorySums sums;
    sums.premierMois = QDate(2020, 1, 1);
    for (qsizetype i = 0; i < debits.size(); ++i) {
        // Categories are named by position, so the expected lists can refer to them as C0, C1 and
        // so on. Halving these whole amounts is exact, so the two months add back to the original
        // figure.
        sums.categories << QStringLiteral("C%1").arg(i);
        // Split over two months, with a credit that must not count.
        sums.sommes.push_back({{debits[i] / 2, 100}, {debits[i] / 2, 0}});
    }
    const auto parts = engine::debitShares(sums, 0.03, 0.2, maximum);
    QStringList gotNames, gathered;
    QList<double> gotAmounts;
    double total = 0;
    for (const engine::CategoryShare& p : parts) {
        gotNames << p.categorie;
        gotAmounts << p.montant;
        total += p.part;
        // A share standing for one category must list just that category, so a reader of the list
        // needs no special case for Autres.
        if (p.categorie != engine::NomAutres)
            QCOMPARE(p.categories, QStringList{p.categorie});
        gathered << p.categories;
    }
    QCOMPARE(gotNames, names);
    QCOMPARE(gotAmounts, amounts);
    if (!parts.empty())
        QVERIFY(qAbs(total - 1) < 1e-12);
    // Every category with debits is in exactly one share, "Autres" holding the rest.
    QStringList withDebits;
    for (qsizetype i = 0; i < debits.size(); ++i)
        if (debits[i] < 0)
            withDebits << sums.categories[i];
    // Shares come by size and the expected names by position, so both are sorted before comparing.
    // Duplicates are kept, so a category placed in two shares would fail.
    gathered.sort();
    withDebits.sort();
    QCOMPARE(gathered, withDebits);
    if (!parts.empty() && parts.back().categorie == engine::NomAutres) {
        // Shares carry positive amounts and the debits are negative, hence the subtraction: -1 and
        // -2 give 3. The comparison above has already shown that each gathered name exists, so
        // indexOf finds it.
        double sum = 0;
        for (const QString& name : parts.back().categories)
            sum -= debits[sums.categories.indexOf(name)];
        QCOMPARE(sum, parts.back().montant);
    }
}

// Credits above zero and debits below, each category with its own stack of each sign,
// never a net figure; credits only when asked.
void TestChartFigures::stacksKeepEachSign() {
    engine::MonthlyCategorySums sums;
    sums.premierMois = QDate(2026, 11, 1);
    sums.categories = {QStringLiteral("Alimentation"), QStringLiteral("Remboursements"),
                       QStringLiteral("Salaire")};
    // One entry per category, then one pair per month holding the debit and the credit.
    // Remboursements has both in the first month, -100 and 40, which must not become -60.
    sums.sommes = {{{-1340.42, 0}, {-200, 0}}, {{-100, 40}, {0, 0}}, {{0, 2500}, {0, 2500}}};

    // Salaire has no debit, so it gets no stack when credits are not asked for, rather than a
    // stack of zeros.
    const auto debits = engine::monthStacks(sums, false);
    QCOMPARE(debits.size(), size_t(2));
    QCOMPARE(debits[0].categorie, QStringLiteral("Alimentation"));
    QCOMPARE(debits[0].valeurs, (std::vector<double>{-1340.42, -200}));
    QCOMPARE(debits[1].valeurs, (std::vector<double>{-100, 0}));
    QVERIFY(!debits[0].credits && !debits[1].credits);

    const auto both = engine::monthStacks(sums, true);
    QStringList order;
    for (const engine::MonthStack& pile : both)
        order << pile.categorie + (pile.credits ? u'+' : u'-');
    // The expected order follows the size of each stack over the period, whatever its sign: 5000,
    // 1540.42, 100, then 40.
    QCOMPARE(order,
             (QStringList{"Salaire+", "Alimentation-", "Remboursements-", "Remboursements+"}));
    QCOMPARE(both[0].valeurs, (std::vector<double>{2500, 2500}));
    QCOMPARE(both[1].valeurs, (std::vector<double>{-1340.42, -200}));
    QCOMPARE(both[2].valeurs, (std::vector<double>{-100, 0}));
    QCOMPARE(both[3].valeurs, (std::vector<double>{40, 0}));

    // Past the maximum: "Autres" of each sign, with the categories it adds up.
    const auto gathered = engine::monthStacks(sums, true, 0.03, 0.2, 2);
    // The gathered debits are added month by month: -1340.42 and -100 make -1440.42, then -200 and
    // 0 make -200. The credit of 40 stays in a stack of its own sign.
    QCOMPARE(gathered.size(), size_t(3));
    QCOMPARE(gathered[1].categorie, engine::NomAutres);
    QCOMPARE(gathered[1].categories, (QStringList{"Alimentation", "Remboursements"}));
    QCOMPARE(gathered[1].valeurs, (std::vector<double>{-1440.42, -200}));
    QCOMPARE(gathered[2].valeurs, (std::vector<double>{40, 0}));
    QVERIFY(gathered[2].credits);
}

void TestChartFigures::emptyAndBadPeriods() {
    TempProgramFolder folder;
    folder.createAccount(QStringLiteral("Vide"));
    const QStringList vide{QStringLiteral("Vide.DB")};
    // Passed as (start, before) the period is reversed and must give nothing; passed as (before,
    // start) it is a valid period of two days.
    const QDate start(2020, 5, 31), before(2020, 5, 30);
    QVERIFY(engine::dailyBalances(vide, start, before).soldes.empty());
    // With no table at all the result is empty even for a valid period, unlike an account without
    // operations, which still gets a balance for each day.
    QVERIFY(engine::dailyBalances({}, before, start).soldes.empty());
    QVERIFY(engine::monthlyCategorySums(vide, true, start, before).sommes.empty());
    QVERIFY(engine::monthlyCategorySums({}, true, before, start).sommes.empty());

    // An account with no operation: a flat line at zero, no category.
    const auto flat = engine::dailyBalances(vide, before, start);
    QCOMPARE(flat.soldes, (std::vector<double>{0, 0}));
    const auto none = engine::monthlyCategorySums(vide, false, before, start);
    QVERIFY(none.categories.isEmpty());
    QVERIFY(engine::debitShares(none).empty());

    bool refused = false;
    try {
        // A missing table must raise the engine's error instead of passing for an account at zero.
        engine::dailyBalances({QStringLiteral("Absent.DB")}, before, start);
    } catch (const engine::EngineError&) {
        refused = true;
    }
    QVERIFY(refused);
}

// The threshold comes from the start-up check's settings, read with the desktop's
// separator; the first day below it is looked for after today only.
void TestChartFigures::thresholdAndFirstDayBelow() {
    TempProgramFolder folder;
    ScopedConventions comma(u',');
    engine::Profile perso(engine::Paths::persoIni());
    // Nothing has been written to the settings yet, so the threshold falls back to 0.
    QCOMPARE(engine::checkThreshold(), std::optional<double>(0));
    perso.writeString(engine::StartupCheckKeys::Section, engine::StartupCheckKeys::Seuil,
                      QStringLiteral("-150,5"));
    QCOMPARE(engine::checkThreshold(), std::optional<double>(-150.5));
    // Text that is not a number gives no threshold at all, which callers can tell apart from a
    // threshold of 0.
    perso.writeString(engine::StartupCheckKeys::Section, engine::StartupCheckKeys::Seuil,
                      QStringLiteral("beaucoup"));
    QCOMPARE(engine::checkThreshold(), std::nullopt);

    // Balance that follows from these rows: 0 up to 04/01, 100 from 05/01, -200 from 10/01, -300
    // from 01/03 when the deferred debit lands, then 200 from 03/03. The dates expected below are
    // read from this line.
    folder.addRows(
        QStringLiteral("Courant"),
        {{QStringLiteral("X"), QDate(2026, 1, 5), QStringLiteral("Paie"), QStringLiteral("Salaire"),
          100},
         {QString(), QDate(2026, 1, 10), QStringLiteral("Loyer"), QStringLiteral("Loyer"), -300},
         {QString(), QDate(2026, 2, 20), QStringLiteral("Carte"), QStringLiteral("Divers"), -100,
          engine::TypeDiffere},
         {QString(), QDate(2026, 3, 3), QStringLiteral("Paie"), QStringLiteral("Salaire"), 500}});
    const auto days = engine::dailyBalances({QStringLiteral("Courant.DB")}, QDate(2026, 1, 1),
                                            QDate(2026, 4, 30));
    // Below -150 from the 10th of January; after today the 20th of February, the deferred
    // debit takes the balance from -200 to -300 on the first of March.
    QCOMPARE(engine::firstDayBelow(days, -150, QDate(2025, 12, 31)), QDate(2026, 1, 10));
    QCOMPARE(engine::firstDayBelow(days, -250, QDate(2026, 2, 20)), QDate(2026, 3, 1));
    // Below is strict: the lowest balance is exactly -300, so no day lies under -300.
    QCOMPARE(engine::firstDayBelow(days, -300, QDate(2026, 1, 1)), std::nullopt);

    // Seen from today: already below (since a day of the period when it is known), below
    // later, or never; nothing said when today is not among the days.
    using Cas = engine::ThresholdState::Cas;
    // Pairs the case with its day so that one comparison checks both.
    const auto etat = [&](double seuil, const QDate& today) {
        const engine::ThresholdState e = engine::thresholdState(days, seuil, today);
        return std::pair(e.cas, e.jour);
    };
    // The balance is -200 on 15/02 and has been under 0 since 10/01, so that day is reported, not
    // today.
    QCOMPARE(etat(0, QDate(2026, 2, 15)), std::pair(Cas::Deja, std::optional(QDate(2026, 1, 10))));
    // The balance is under 50 from the first day of the period, so when it went below cannot be
    // known and the day is left empty.
    QCOMPARE(etat(50, QDate(2026, 1, 3)), std::pair(Cas::Deja, std::optional<QDate>()));
    // A balance of 0 is not below a threshold of 0, so the case is still to come, on 10/01.
    QCOMPARE(etat(0, QDate(2026, 1, 2)), std::pair(Cas::AVenir, std::optional(QDate(2026, 1, 10))));
    QCOMPARE(etat(-250, QDate(2026, 2, 20)),
             std::pair(Cas::AVenir, std::optional(QDate(2026, 3, 1))));
    QCOMPARE(etat(-1000, QDate(2026, 2, 20)), std::pair(Cas::Jamais, std::optional<QDate>()));
    // Today lies after the last day here and before the first one in the next check; both give the
    // same answer as a threshold never crossed, without a day.
    QCOMPARE(etat(0, QDate(2026, 5, 10)), std::pair(Cas::Jamais, std::optional<QDate>()));
    QCOMPARE(etat(0, QDate(2025, 12, 31)), std::pair(Cas::Jamais, std::optional<QDate>()));
}

// Amounts as the charts write them: two decimals, the separator in use, the thousands
// grouped by a mark that cannot be taken for it.
void TestChartFigures::amountsAreGrouped() {
    for (const QChar separator : {QChar(u','), QChar(u'.')}) {
        ScopedConventions conventions(separator);
        // The expected texts take the grouping mark and the minus sign from the locale, since
        // neither has to be a plain space or hyphen.
        const QString group = engine::amountLocale().groupSeparator();
        QVERIFY(!group.isEmpty() && group != QString(separator));
        QCOMPARE(engine::texteMontant(1400303.81),
                 QStringLiteral("1") + group + QStringLiteral("400") + group +
                     QStringLiteral("303") + separator + QStringLiteral("81 €"));
        QCOMPARE(engine::texteMontant(-999.5), engine::amountLocale().negativeSign() +
                                                   QStringLiteral("999") + separator +
                                                   QStringLiteral("50 €"));
        // An amount that rounds to zero must lose its minus sign.
        QCOMPARE(engine::texteMontant(-0.004),
                 QStringLiteral("0") + separator + QStringLiteral("00 €"));
    }
}

// Marks of the balance's time axis: on days for short periods, then on the first of
// months, then of years, never more than asked, each saying the day it stands on.
void TestChartFigures::dayMarks_data() {
    QTest::addColumn<QDate>("debut");
    QTest::addColumn<QDate>("fin");
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<QList<qint64>>("positions");
    // Positions are days counted from the start of the period, so its first day is 0.
    QTest::newRow("one day") << QDate(2026, 12, 15) << QDate(2026, 12, 15)
                             << QStringList{"15/12/2026"} << QList<qint64>{0};
    QTest::newRow("a week") << QDate(2026, 12, 29) << QDate(2027, 1, 2)
                            << QStringList{"29/12/2026", "30/12/2026", "31/12/2026", "01/01/2027",
                                           "02/01/2027"}
                            << QList<qint64>{0, 1, 2, 3, 4};
    // Thirty-one daily marks would exceed the ten allowed. The first Monday is 02/03/2026, hence a
    // first position of 1 instead of 0.
    QTest::newRow("one month: Mondays")
        << QDate(2026, 3, 1) << QDate(2026, 3, 31)
        << QStringList{"02/03/2026", "09/03/2026", "16/03/2026", "23/03/2026", "30/03/2026"}
        << QList<qint64>{1, 8, 15, 22, 29};
    QTest::newRow("three months: 1st and 16th")
        << QDate(2026, 1, 10) << QDate(2026, 4, 10)
        << QStringList{"16/01/2026", "01/02/2026", "16/02/2026",
                       "01/03/2026", "16/03/2026", "01/04/2026"}
        << QList<qint64>{6, 22, 37, 50, 65, 81};
    // Eighteen firsts of the month fall in the period, too many for ten marks, so every second one
    // is kept. The first, 01/01/2026, is 17 days after the start.
    QTest::newRow("eighteen months: every other month")
        << QDate(2025, 12, 15) << QDate(2027, 6, 15)
        << QStringList{"janv. 2026", "mars 2026",  "mai 2026",  "juil. 2026", "sept. 2026",
                       "nov. 2026",  "janv. 2027", "mars 2027", "mai 2027"}
        << QList<qint64>{17, 76, 137, 198, 260, 321, 382, 441, 502};
    // Steps alternate between 730 and 731 days, because each pair of years from 2008 on contains a
    // leap year in every other pair.
    QTest::newRow("twenty years: every other year")
        << QDate(2006, 1, 1) << QDate(2025, 12, 31)
        << QStringList{"2006", "2008", "2010", "2012", "2014",
                       "2016", "2018", "2020", "2022", "2024"}
        << QList<qint64>{0, 730, 1461, 2191, 2922, 3652, 4383, 5113, 5844, 6574};
}

void TestChartFigures::dayMarks() {
    QFETCH(QDate, debut);
    QFETCH(QDate, fin);
    QFETCH(QStringList, texts);
    QFETCH(QList<qint64>, positions);
    QStringList gotTexts;
    QList<qint64> gotPositions;
    for (const engine::AxisMark& mark : engine::dayAxisMarks(debut, fin, 10)) {
        gotTexts << mark.texte;
        gotPositions << mark.position;
    }
    QCOMPARE(gotTexts, texts);
    QCOMPARE(gotPositions, positions);
    // Ending the day before the start keeps the period reversed even for the one-day row, where
    // both dates are equal.
    QVERIFY(engine::dayAxisMarks(fin, debut.addDays(-1)).empty());
}

void TestChartFigures::monthLabels_data() {
    QTest::addColumn<QDate>("premierMois");
    QTest::addColumn<int>("mois");
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<QList<qint64>>("positions");
    // Here a position is the index of a month, starting from 0 at the first one.
    QTest::newRow("a quarter: full names")
        << QDate(2026, 11, 1) << 3 << QStringList{"novembre 2026", "décembre 2026", "janvier 2027"}
        << QList<qint64>{0, 1, 2};
    QTest::newRow("a year: short names")
        << QDate(2026, 1, 1) << 12
        << QStringList{"janv. 2026", "févr. 2026", "mars 2026",  "avr. 2026",
                       "mai 2026",   "juin 2026",  "juil. 2026", "août 2026",
                       "sept. 2026", "oct. 2026",  "nov. 2026",  "déc. 2026"}
        << QList<qint64>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
    QStringList years;
    QList<qint64> januaries;
    // Index 0 is June 2006, so January 2008 is at 2 * 12 - 5 = 19. Marks stand on even years, and
    // the 235 months end in December 2025, which makes 2024 the last.
    for (int y = 2008; y <= 2025; y += 2) {
        years << QString::number(y);
        januaries << (y - 2006) * 12 - 5;
    }
    QTest::newRow("twenty years: every other year under January")
        << QDate(2006, 6, 1) << 235 << years << januaries;
    QStringList fifth;
    QList<qint64> fifthJanuaries;
    // The 1200 months end in December 2099, so the ten labels run from 2000 to 2090, 120 months
    // apart.
    for (int y = 2000; y < 2100; y += 10) {
        fifth << QString::number(y);
        fifthJanuaries << (y - 2000) * 12;
    }
    QTest::newRow("a century: every tenth year")
        << QDate(2000, 1, 1) << 1200 << fifth << fifthJanuaries;
}

void TestChartFigures::monthLabels() {
    QFETCH(QDate, premierMois);
    QFETCH(int, mois);
    QFETCH(QStringList, texts);
    QFETCH(QList<qint64>, positions);
    QStringList gotTexts;
    QList<qint64> gotPositions;
    for (const engine::AxisMark& mark : engine::monthAxisMarks(premierMois, mois)) {
        gotTexts << mark.texte;
        gotPositions << mark.position;
    }
    QCOMPARE(gotTexts, texts);
    QCOMPARE(gotPositions, positions);
}

// Round bounds that hold the values, a few steps, and decimals only where the steps need
// them: no label written twice, no "1, 1, 0, -1, -1" for an empty chart.
void TestChartFigures::valueScale_data() {
    QTest::addColumn<double>("bas");
    QTest::addColumn<double>("haut");
    QTest::addColumn<double>("min");
    QTest::addColumn<double>("max");
    QTest::addColumn<int>("intervalles");
    QTest::addColumn<int>("decimales");
    // With no spread to work from, the scale still needs a height, so it gets a single step from 0
    // to 1.
    QTest::newRow("nothing") << 0.0 << 0.0 << 0.0 << 1.0 << 1 << 0;
    // Five steps over 2.5 are 0.5 each, so one decimal is needed.
    QTest::newRow("a single small value") << -4.2 << -4.2 << -5.5 << -3.0 << 5 << 1;
    QTest::newRow("large") << 0.0 << 1400303.81 << 0.0 << 1600000.0 << 8 << 0;
    QTest::newRow("both signs") << -3748.13 << 2500.0 << -4000.0 << 3000.0 << 7 << 0;
    // The step is 0.01, so two decimals are needed and a single interval is enough.
    QTest::newRow("one cent apart") << 10.0 << 10.01 << 10.0 << 10.01 << 1 << 2;
}

void TestChartFigures::valueScale() {
    QFETCH(double, bas);
    QFETCH(double, haut);
    QFETCH(double, min);
    QFETCH(double, max);
    QFETCH(int, intervalles);
    QFETCH(int, decimales);
    const engine::ValueScale scale = engine::valueScaleFor(bas, haut);
    QVERIFY(qAbs(scale.min - min) < 1e-9);
    QVERIFY(qAbs(scale.max - max) < 1e-9);
    QCOMPARE(scale.intervalles, intervalles);
    QCOMPARE(scale.decimales, decimales);
    // Compared without tolerance: a bound even slightly inside the data would leave a value off
    // the chart.
    QVERIFY(scale.min <= bas && scale.max >= haut);
    QStringList labels;
    // One more label than intervals, since both ends are labelled. Written with no decimals, the
    // scale from -5.5 to -3.0 would repeat a label.
    for (int i = 0; i <= scale.intervalles; ++i)
        labels << QString::number(scale.min + (scale.max - scale.min) * i / scale.intervalles, 'f',
                                  scale.decimales);
    // removeDuplicates returns how many entries it removed, so 0 means that all the labels differ.
    QCOMPARE(labels.removeDuplicates(), 0);
}

// Supplies main(). The class is declared in a .cpp file, so the moc output included below has to
// come after its declaration.
QTEST_MAIN(TestChartFigures)
#include "tst_ChartFigures.moc"
