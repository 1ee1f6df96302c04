// The figures behind the charts: daily balances, monthly category sums and shares,
// compared with the row-by-row rules of the statement and the account state.
#include "Balances.h"
#include "Conventions.h"
#include "EngineError.h"
#include "EtatCategories.h"
#include "Fixture.h"
#include "Graphiques.h"
#include "Money.h"
#include "Paths.h"
#include "Profile.h"
#include "RowByRow.h"
#include "Table.h"
#include "VerificationDemarrage.h"
#include "generate.h"

#include <QtTest>
#include <map>

using Row = TempProgramFolder::Row;

namespace {
const QDate Origin(2000, 1, 1);

QDate endOfMonth(const QDate& month) {
    return QDate(month.year(), month.month(), 1).addMonths(1).addDays(-1);
}

// Deferred and immediate rows on the edges of months and years, so that the month a
// deferred debit moves to is exercised.
QList<Row> edgeRows() {
    QList<Row> rows;
    for (const QDate& day : {QDate(2019, 12, 31), QDate(2020, 1, 1), QDate(2020, 2, 29),
                             QDate(2020, 3, 1), QDate(2021, 12, 1), QDate(2021, 12, 31)}) {
        rows << Row{QStringLiteral("X"),      day,    QStringLiteral("Carte"),
                    QStringLiteral("Divers"), -12.34, store::TypeDiffere}
             << Row{QString(), day, QStringLiteral("Retrait"), QStringLiteral("Divers"), -7.5}
             << Row{QString(), day, QStringLiteral("Remise"), QStringLiteral("Salaire"), 0.0};
    }
    return rows;
}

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
using Walked = std::map<QString, std::vector<store::SommesMois>>;
Walked walkMonths(const QStringList& tables, const QDate& firstMonth, int months) {
    Walked result;
    for (const QString& name : tables) {
        store::Table table(store::DatabaseCompte, name);
        table.open();
        for (table.first(); !table.eof(); table.next()) {
            const QDate date = table.fieldValue(QStringLiteral("Date")).toDate();
            if (!date.isValid() || date < store::DebutCategories)
                continue;
            const QString type = table.fieldText(QStringLiteral("Type"));
            const auto counts = [&](const QDate& at) {
                return date <= at && store::DebitOK(type, date, at);
            };
            for (int m = 0; m < months; ++m) {
                const QDate end = endOfMonth(firstMonth.addMonths(m));
                if (!counts(end) || counts(firstMonth.addMonths(m).addDays(-1)))
                    continue;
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

class TestGraphiques : public QObject {
    Q_OBJECT
private slots:
    void dailyBalancesFollowTheStatementRule();
    void monthlySumsFollowTheAccountStateRule_data();
    void monthlySumsFollowTheAccountStateRule();
    void shares_data();
    void shares();
    void emptyAndBadPeriods();
    void thresholdAndFirstDayBelow();
};

// Every day's figure equals the statement's balance at that day, for one account and for
// all accounts added up, across the deferred debits of month and year ends.
void TestGraphiques::dailyBalancesFollowTheStatementRule() {
    Generated generated;
    const QDate debut(2019, 11, 20), fin(2022, 1, 15);
    for (const QStringList& tables : {generated.tables(1), generated.tables()}) {
        const store::SoldesJournaliers days = store::CalculSoldesJournaliers(tables, debut, fin);
        QCOMPARE(days.soldes.size(), size_t(debut.daysTo(fin) + 1));
        QCOMPARE(days.jour(days.soldes.size() - 1), fin);
        for (size_t i = 0; i < days.soldes.size(); ++i) {
            const QDate day = days.jour(i);
            // Every day on the busy account; the month edges on the sum of all.
            if (tables.size() > 1 && day.day() > 2 && day.addDays(1).day() != 1)
                continue;
            double expected = 0;
            for (const QString& table : tables)
                expected += store::CalculTotalDuAu(table, Origin, day).solde;
            QVERIFY2(qAbs(days.soldes[i] - expected) < 1e-6, qPrintable(day.toString(Qt::ISODate)));
        }
    }
    // The walk itself, on the days around a deferred debit's month.
    const QString busy = generated.tables(1).first();
    const store::SoldesJournaliers days =
        store::CalculSoldesJournaliers({busy}, QDate(2020, 2, 28), QDate(2020, 3, 2));
    for (size_t i = 0; i < days.soldes.size(); ++i)
        QVERIFY(qAbs(days.soldes[i] - rowbyrow::CalculTotalDuAu(busy, Origin, days.jour(i)).solde) <
                1e-6);
    QVERIFY(days.soldes[1] != days.soldes[2]); // 29/02 to 01/03 moves the deferred debits
}

void TestGraphiques::monthlySumsFollowTheAccountStateRule_data() {
    QTest::addColumn<bool>("virementsInternes");
    QTest::addColumn<QDate>("debut");
    QTest::addColumn<QDate>("fin");
    QTest::newRow("with internal transfers, five years")
        << true << QDate(2019, 3, 15) << QDate(2024, 2, 10);
    QTest::newRow("without internal transfers, year ends")
        << false << QDate(2019, 11, 1) << QDate(2022, 1, 31);
    QTest::newRow("one month") << true << QDate(2020, 3, 31) << QDate(2020, 3, 1).addDays(30);
    QTest::newRow("before categories count") << true << QDate(1999, 6, 1) << QDate(2001, 2, 1);
}

void TestGraphiques::monthlySumsFollowTheAccountStateRule() {
    QFETCH(bool, virementsInternes);
    QFETCH(QDate, debut);
    QFETCH(QDate, fin);
    Generated generated;
    const store::SommesCategoriesParMois sums =
        store::CalculSommesCategoriesParMois(generated.tables(), virementsInternes, debut, fin);
    const QDate firstMonth(debut.year(), debut.month(), 1);
    const int months = (fin.year() - debut.year()) * 12 + fin.month() - debut.month() + 1;
    QCOMPARE(sums.premierMois, firstMonth);

    QStringList tables = generated.tables();
    if (virementsInternes)
        tables << store::TableVirementsInternes;
    const Walked walked = walkMonths(tables, firstMonth, months);
    QCOMPARE(sums.categories.size(), qsizetype(walked.size()));
    for (qsizetype c = 0; c < sums.categories.size(); ++c) {
        const auto found = walked.find(sums.categories[c]);
        QVERIFY2(found != walked.end(), qPrintable(sums.categories[c]));
        QCOMPARE(sums.mois(), months);
        for (int m = 0; m < months; ++m) {
            const store::SommesMois& got = sums.sommes[size_t(c)][size_t(m)];
            const store::SommesMois& want = found->second[size_t(m)];
            QVERIFY(qAbs(got.debit - want.debit) < 1e-6 && qAbs(got.credit - want.credit) < 1e-6);
        }
    }

    // Over the whole period, each category moves as its balance in the account state does.
    if (virementsInternes && !sums.categories.isEmpty()) {
        const QDate last = endOfMonth(firstMonth.addMonths(months - 1));
        const auto atEnd = store::CalculTotauxCategories(
            sums.categories, last, Origin,
            generated.tables().replaceInStrings(QStringLiteral(".DB"), QString()));
        const auto atStart = store::CalculTotauxCategories(
            sums.categories, firstMonth.addDays(-1), Origin,
            generated.tables().replaceInStrings(QStringLiteral(".DB"), QString()));
        for (qsizetype c = 0; c < sums.categories.size(); ++c) {
            double moved = 0;
            for (const store::SommesMois& m : sums.sommes[size_t(c)])
                moved += m.debit + m.credit;
            QVERIFY2(qAbs(moved - (atEnd[size_t(c)].solde - atStart[size_t(c)].solde)) < 1e-6,
                     qPrintable(sums.categories[c]));
        }
    }
    if (fin.year() > 2001)
        QVERIFY(sums.categories.contains(QStringLiteral("Divers")));
}

// Shares of the debits: largest first, small ones and those past the maximum gathered
// in "Autres", which never stands for a single category.
void TestGraphiques::shares_data() {
    QTest::addColumn<QList<double>>("debits"); // one category per figure, in name order
    QTest::addColumn<int>("maximum");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QList<double>>("amounts");
    QTest::newRow("large ones kept, small ones gathered")
        << QList<double>{-500, -1, -300, -2, -197} << 10 << QStringList{"C0", "C2", "C4", "Autres"}
        << QList<double>{500, 300, 197, 3};
    QTest::newRow("a single small one keeps its name")
        << QList<double>{-600, -1, -399} << 10 << QStringList{"C0", "C2", "C1"}
        << QList<double>{600, 399, 1};
    QTest::newRow("more categories than the maximum")
        << QList<double>{-10, -20, -30, -40, -50} << 3 << QStringList{"C4", "C3", "Autres"}
        << QList<double>{50, 40, 60};
    QTest::newRow("credits and empty categories left out")
        << QList<double>{0, -25, 0} << 10 << QStringList{"C1"} << QList<double>{25};
    QTest::newRow("no debit") << QList<double>{0, 0} << 10 << QStringList{} << QList<double>{};
}

void TestGraphiques::shares() {
    QFETCH(QList<double>, debits);
    QFETCH(int, maximum);
    QFETCH(QStringList, names);
    QFETCH(QList<double>, amounts);
    store::SommesCategoriesParMois sums;
    sums.premierMois = QDate(2020, 1, 1);
    for (qsizetype i = 0; i < debits.size(); ++i) {
        sums.categories << QStringLiteral("C%1").arg(i);
        // Split over two months, with a credit that must not count.
        sums.sommes.push_back({{debits[i] / 2, 100}, {debits[i] / 2, 0}});
    }
    const auto parts = store::partsDesDebits(sums, 0.03, maximum);
    QStringList gotNames;
    QList<double> gotAmounts;
    double total = 0;
    for (const store::PartCategorie& p : parts) {
        gotNames << p.categorie;
        gotAmounts << p.montant;
        total += p.part;
    }
    QCOMPARE(gotNames, names);
    QCOMPARE(gotAmounts, amounts);
    if (!parts.empty())
        QVERIFY(qAbs(total - 1) < 1e-12);
}

void TestGraphiques::emptyAndBadPeriods() {
    TempProgramFolder folder;
    folder.createAccount(QStringLiteral("Vide"));
    const QStringList vide{QStringLiteral("Vide.DB")};
    const QDate start(2020, 5, 31), before(2020, 5, 30);
    QVERIFY(store::CalculSoldesJournaliers(vide, start, before).soldes.empty());
    QVERIFY(store::CalculSoldesJournaliers({}, before, start).soldes.empty());
    QVERIFY(store::CalculSommesCategoriesParMois(vide, true, start, before).sommes.empty());
    QVERIFY(store::CalculSommesCategoriesParMois({}, true, before, start).sommes.empty());

    // An account with no operation: a flat line at zero, no category.
    const auto flat = store::CalculSoldesJournaliers(vide, before, start);
    QCOMPARE(flat.soldes, (std::vector<double>{0, 0}));
    const auto none = store::CalculSommesCategoriesParMois(vide, false, before, start);
    QVERIFY(none.categories.isEmpty());
    QVERIFY(store::partsDesDebits(none).empty());

    bool refused = false;
    try {
        store::CalculSoldesJournaliers({QStringLiteral("Absent.DB")}, before, start);
    } catch (const store::EngineError&) {
        refused = true;
    }
    QVERIFY(refused);
}

// The threshold comes from the start-up check's settings, read with the desktop's
// separator; the first day below it is looked for after today only.
void TestGraphiques::thresholdAndFirstDayBelow() {
    TempProgramFolder folder;
    ScopedConventions comma(u',');
    store::Profile perso(store::Paths::persoIni());
    QCOMPARE(store::seuilVerification(), std::optional<double>(0));
    perso.writeString(store::VerifAuto::Section, store::VerifAuto::Seuil, QStringLiteral("-150,5"));
    QCOMPARE(store::seuilVerification(), std::optional<double>(-150.5));
    perso.writeString(store::VerifAuto::Section, store::VerifAuto::Seuil,
                      QStringLiteral("beaucoup"));
    QCOMPARE(store::seuilVerification(), std::nullopt);

    folder.addRows(
        QStringLiteral("Courant"),
        {{QStringLiteral("X"), QDate(2026, 1, 5), QStringLiteral("Paie"), QStringLiteral("Salaire"),
          100},
         {QString(), QDate(2026, 1, 10), QStringLiteral("Loyer"), QStringLiteral("Loyer"), -300},
         {QString(), QDate(2026, 2, 20), QStringLiteral("Carte"), QStringLiteral("Divers"), -100,
          store::TypeDiffere},
         {QString(), QDate(2026, 3, 3), QStringLiteral("Paie"), QStringLiteral("Salaire"), 500}});
    const auto days = store::CalculSoldesJournaliers({QStringLiteral("Courant.DB")},
                                                     QDate(2026, 1, 1), QDate(2026, 4, 30));
    // Below -150 from the 10th of January; after today the 20th of February, the deferred
    // debit takes the balance from -200 to -300 on the first of March.
    QCOMPARE(store::premierJourSousSeuil(days, -150, QDate(2025, 12, 31)), QDate(2026, 1, 10));
    QCOMPARE(store::premierJourSousSeuil(days, -250, QDate(2026, 2, 20)), QDate(2026, 3, 1));
    QCOMPARE(store::premierJourSousSeuil(days, -300, QDate(2026, 1, 1)), std::nullopt);
}

QTEST_MAIN(TestGraphiques)
#include "tst_Graphiques.moc"
