/*
 * Checks the balance, debits and credits of each category at a state date, then the small
 * calculator that adds and subtracts such balances by name. The figures come from the accounts'
 * own tables and from one transfer table shared by them, and engine::categoryTotals is held
 * against the slower rowbyrow::CalculTotalCatAu. The balance starts in 2001 and runs up to the
 * state date, while debits and credits cover only the part after the start date. The calculator
 * tests need no folder, since they pass their balances in directly.
 */
#include "CategoryState.h"
#include "CategoryTotals.h"
#include "Conventions.h"
#include "EngineError.h"
#include "Paths.h"
#include "RowByRow.h"
#include "ScopedConventions.h"
#include "Table.h"
#include "TempProgramFolder.h"

#include <QDir>
#include <QRandomGenerator>
#include <QTest>
#include <SQLiteCpp/SQLiteCpp.h>

namespace {
using Row = TempProgramFolder::Row;
const QString Differe = QStringLiteral("différé fin mois");

struct Transfer {
    QDate date;
    QString categorie;
    double prix;
};

// Writes straight into Categorie/Categorie.DB, the table kept apart from the accounts. Nothing in
// a row names an account, and every row gets the type VirAuto1, so only date, category and amount
// differ.
void addTransfers(const TempProgramFolder& folder, const QList<Transfer>& rows) {
    SQLite::Database db(
        QDir(folder.compte()).filePath(QStringLiteral("Categorie/Categorie.DB")).toStdString(),
        SQLite::OPEN_READWRITE);
    // Without the commit at the end the destructor rolls the inserts back, so a failure midway
    // leaves the table as it was.
    SQLite::Transaction transaction(db);
    SQLite::Statement insert(db, "INSERT INTO Operations (Description, Prix, Type, Categorie, "
                                 "Date) VALUES ('Virement', ?, 'VirAuto1', ?, ?)");
    for (const Transfer& row : rows) {
        insert.bind(1, row.prix);
        insert.bind(2, row.categorie.toStdString());
        insert.bind(3, engine::isoDate(row.date).toStdString());
        insert.exec();
        // SQLite refuses new bindings on a statement that has been stepped until it is reset.
        insert.reset();
    }
    transaction.commit();
}

Row op(const QDate& date, const QString& categorie, double prix,
       const QString& type = QStringLiteral("immédiat")) {
    return Row{QString(), date, QStringLiteral("op"), categorie, prix, type};
}

} // namespace

class TestCategoryState : public QObject {
    Q_OBJECT
private slots:
    void balanceRules_data();
    void balanceRules();
    void transfersCountForBothCategoriesWhateverTheAccount();
    void onePassEqualsRowByRowOnGeneratedData();
    void missingTableStopsWithTheEngineMessage();
    void rowsWithoutACategory_data();
    void rowsWithoutACategory();
    void expression_data();
    void expression();
    void expressionLookupTakesTheFirstMatchAndAnyName();
    void resultText();
};

// One account, one category "Loyer": which rows count in the balance, in the debits and
// in the credits.
void TestCategoryState::balanceRules_data() {
    QTest::addColumn<QList<Row>>("rows");
    QTest::addColumn<QDate>("etat");
    QTest::addColumn<QDate>("debut");
    QTest::addColumn<double>("solde");
    QTest::addColumn<double>("debit");
    QTest::addColumn<double>("credit");

    const QDate etat(2001, 9, 14), debut(2001, 8, 14);
    // Balance: -10 - 20 - 40 = -70. Debits: -20 - 40 = -60, since the row on the start date itself
    // is not in the period. The -80 falls a day after the state date and is in neither.
    QTest::newRow("period boundary: on the start out of the sums, after it and on the state in")
        << QList<Row>{op(debut, "Loyer", -10), op(debut.addDays(1), "Loyer", -20),
                      op(etat, "Loyer", -40), op(etat.addDays(1), "Loyer", -80)}
        << etat << debut << -70.0 << -60.0 << 0.0;
    // The start date here is 1 December 2000, so the 100 lies inside the period and is still kept
    // out of the credits: the 2001 floor applies to the period sums as well as to the balance.
    QTest::newRow("31/12/2000 never counts, 01/01/2001 does")
        << QList<Row>{op({2000, 12, 31}, "Loyer", 100), op({2001, 1, 1}, "Loyer", 7)} << etat
        << QDate(2000, 12, 1) << 7.0 << 0.0 << 7.0;
    // Only the exact spelling counts, which leaves 5. Folding case would give 5 - 1 - 4 = 0, and
    // trimming blanks 5 - 2 = 3.
    QTest::newRow("case and blanks of the category matter")
        << QList<Row>{op(etat, "loyer", -1), op(etat, "Loyer ", -2), op(etat, "LOYER", -4),
                      op(etat, "Loyer", 5)}
        << etat << debut << 5.0 << 0.0 << 5.0;
    QTest::newRow("a zero amount is a credit of zero, credits and debits apart")
        << QList<Row>{op(etat, "Loyer", 0), op(etat, "Loyer", 12.5), op(etat, "Loyer", -2.25)}
        << etat << debut << 10.25 << -2.25 << 12.5;
    // Both rows bear the same date; the type alone keeps the -30 out while the state date is in
    // September 2001.
    QTest::newRow("deferred debit left out in its own month")
        << QList<Row>{op({2001, 9, 10}, "Loyer", -30, Differe), op({2001, 9, 10}, "Loyer", -1)}
        << QDate(2001, 9, 20) << debut << -1.0 << -1.0 << 0.0;
    QTest::newRow("deferred debit counted from the next month")
        << QList<Row>{op({2001, 9, 10}, "Loyer", -30, Differe)} << QDate(2001, 10, 1) << debut
        << -30.0 << -30.0 << 0.0;
    // The month is compared together with its year, so in September 2002 the debit counts. It is
    // in the debits too, because the start date is still 14 August 2001.
    QTest::newRow("deferred debit of the same month of another year counts")
        << QList<Row>{op({2001, 9, 10}, "Loyer", -30, Differe)} << QDate(2002, 9, 20) << debut
        << -30.0 << -30.0 << 0.0;
}

void TestCategoryState::balanceRules() {
    QFETCH(QList<Row>, rows);
    QFETCH(QDate, etat);
    QFETCH(QDate, debut);
    TempProgramFolder folder;
    folder.addRows(QStringLiteral("Courant"), rows);
    const engine::CategoryTotal slow = rowbyrow::CalculTotalCatAu(
        QStringLiteral("Loyer"), etat, debut, {QStringLiteral("Courant")});
    // The total is copied out as a value: the list returned is gone at the end of the statement,
    // so a reference to its first element would dangle.
    const engine::CategoryTotal fast = engine::categoryTotals(
        {QStringLiteral("Loyer")}, etat, debut, {QStringLiteral("Courant")})[0];
    for (const engine::CategoryTotal& t : {slow, fast}) {
        QTEST(t.solde, "solde");
        QTEST(t.debit, "debit");
        QTEST(t.credit, "credit");
    }
}

void TestCategoryState::transfersCountForBothCategoriesWhateverTheAccount() {
    TempProgramFolder folder;
    const QStringList comptes{QStringLiteral("Courant"), QStringLiteral("Livret"),
                              QStringLiteral("Joint")};
    folder.createAccount(comptes[1]);
    folder.createAccount(comptes[2]);
    const QDate etat(2001, 9, 14), debut(2001, 8, 14);
    folder.addRows(comptes[0], {op({2001, 9, 1}, "B", -10), op({2001, 9, 1}, "A", 1000)});
    folder.addRows(comptes[1], {op({2001, 9, 2}, "B", -20)});
    folder.addRows(comptes[2], {op({2001, 9, 3}, "B", -40)});
    // A's transfers come to -300 and B's to +300. They belong to no account and must be added
    // once: taken once for each of the three accounts, they would credit B with 900.
    addTransfers(folder, {{{2001, 9, 5}, "A", -100},
                          {{2001, 9, 5}, "B", 100},
                          {{2001, 9, 6}, "A", -200},
                          {{2001, 9, 6}, "B", 200}});

    const auto totals =
        engine::categoryTotals({"A", "B", "FinValCatTable", "C"}, etat, debut, comptes);
    // Results come in the order in which the names were asked. A is 1000 - 300 = 700; B is -70
    // from the three accounts plus 300 of transfers, so 230.
    QCOMPARE(totals[0].solde, 700.0);
    QCOMPARE(totals[0].debit, -300.0);
    QCOMPARE(totals[1].solde, 230.0);
    QCOMPARE(totals[1].credit, 300.0);
    QCOMPARE(totals[1].debit, -70.0);
    // A category without a single row still gets its place in the result, with zero.
    QCOMPARE(totals[3].solde, 0.0);
    for (const char* name : {"A", "B"}) {
        const engine::CategoryTotal slow = rowbyrow::CalculTotalCatAu(name, etat, debut, comptes);
        const engine::CategoryTotal& fast = totals[name[0] == 'A' ? 0 : 1];
        QCOMPARE(slow.solde, fast.solde);
        QCOMPARE(slow.debit, fast.debit);
        QCOMPARE(slow.credit, fast.credit);
    }

    // The name that once ended the table is an ordinary category.
    folder.addRows(comptes[1], {op({2001, 9, 2}, "FinValCatTable", 3)});
    QCOMPARE(engine::categoryTotals({"FinValCatTable", "A"}, etat, debut, comptes)[0].solde, 3.0);
}

// Random rows over several accounts and the transfer table: the one-pass figures are the
// row-by-row rule's, to the last bit, for every category and several dates.
void TestCategoryState::onePassEqualsRowByRowOnGeneratedData() {
    TempProgramFolder folder;
    QRandomGenerator random(20010914);
    // Loyer and loyer are two separate categories, and the empty name is listed as one, so its
    // rows are compared like the others.
    const QStringList categories{"Salaire", "Loyer", "loyer",   "Courses",
                                 "",        "Santé", "Essence", "FinValCatTable"};
    // Names outside the list, two of which differ from a listed one only by case or by a trailing
    // blank. About one row in ten gets one of them, and it must not reach any listed category.
    const QStringList unknown{"Autre", "LOYER", "Courses "};
    const QStringList comptes{QStringLiteral("Courant"), QStringLiteral("Livret"),
                              QStringLiteral("Joint")};
    folder.createAccount(comptes[1]);
    folder.createAccount(comptes[2]);
    const QDate first(2000, 11, 1);
    auto pickCategory = [&]() {
        return random.bounded(10) == 0 ? unknown[random.bounded(unknown.size())]
                                       : categories[random.bounded(categories.size())];
    };
    for (const QString& compte : comptes) {
        QList<Row> rows;
        for (int i = 0; i < 600; ++i) {
            const double prix = (static_cast<int>(random.bounded(200001)) - 120000) / 100.0;
            // Rows fall between 1 November 2000 and 15 March 2002, so on both sides of the 2001
            // floor. About one amount in twenty is forced to zero, and about one row in three is
            // deferred.
            rows << op(first.addDays(random.bounded(500)), pickCategory(),
                       random.bounded(20) == 0 ? 0.0 : prix,
                       random.bounded(3) == 0 ? Differe : QStringLiteral("immédiat"));
        }
        folder.addRows(compte, rows);
    }
    QList<Transfer> transfers;
    for (int i = 0; i < 200; ++i)
        transfers << Transfer{first.addDays(random.bounded(500)), pickCategory(),
                              (static_cast<int>(random.bounded(100001)) - 50000) / 100.0};
    addTransfers(folder, transfers);

    for (const QDate& etat :
         {QDate(2001, 1, 1), QDate(2001, 6, 30), QDate(2001, 9, 14), QDate(2002, 3, 31)}) {
        // addMonths clips to the last day of a shorter month: 31 March 2002 gives 28 February. For
        // 1 January 2001 the start is 1 December 2000, a period that begins before the 2001 floor.
        const QDate debut = etat.addMonths(-1);
        const auto fast = engine::categoryTotals(categories, etat, debut, comptes);
        QCOMPARE(fast.size(), size_t(categories.size()));
        for (int i = 0; i < categories.size(); ++i) {
            const engine::CategoryTotal slow =
                rowbyrow::CalculTotalCatAu(categories[i], etat, debut, comptes);
            QCOMPARE(fast[i].solde, slow.solde);
            QCOMPARE(fast[i].debit, slow.debit);
            QCOMPARE(fast[i].credit, slow.credit);
        }
    }
}

void TestCategoryState::missingTableStopsWithTheEngineMessage() {
    TempProgramFolder folder;
    const QDate etat(2001, 9, 14);
    // The order matters: the first list fails on the account Absent while the transfer table is
    // still there; the second names only an existing account and fails because that table has just
    // been deleted.
    for (const QStringList& comptes : {QStringList{"Courant", "Absent"}, QStringList{"Courant"}}) {
        if (comptes.size() == 1)
            QVERIFY(QFile::remove(folder.file("Data/Compte/Categorie/Categorie.DB")));
        QVERIFY_THROWS_EXCEPTION(engine::EngineError,
                                 engine::categoryTotals({"A"}, etat, etat, comptes));
        QVERIFY_THROWS_EXCEPTION(engine::EngineError,
                                 rowbyrow::CalculTotalCatAu("A", etat, etat, comptes));
    }
}

// The rows that no line shows, because they name no category, go to a line of their own
// by the same rules, so that the lines add up.
void TestCategoryState::rowsWithoutACategory_data() {
    QTest::addColumn<QStringList>("categories");
    QTest::addColumn<QList<Row>>("rows");
    QTest::addColumn<bool>("some");
    QTest::addColumn<double>("solde");
    QTest::addColumn<double>("debit");
    QTest::addColumn<double>("credit");
    const QDate etat(2001, 9, 14);
    const QStringList list{"Loyer"};
    QTest::newRow("none: every row has its category")
        << list << QList<Row>{op(etat, "Loyer", -10)} << false << 0.0 << 0.0 << 0.0;
    // Names made only of blanks are taken with the empty one: -10 + 25 - 100 = -85. The -100 of 1
    // August precedes the period, which starts on 14 August, so it is in the balance but not in
    // the debits.
    QTest::newRow("empty and blank names, debits and credits of the period")
        << list
        << QList<Row>{op(etat, "", -10), op(etat, "  ", 25), op({2001, 8, 1}, "", -100),
                      op(etat, "Loyer", -1)}
        << true << -85.0 << -10.0 << 25.0;
    QTest::newRow("an unknown category is not \"without a category\"")
        << list << QList<Row>{op(etat, "Vacances", -10)} << false << 0.0 << 0.0 << 0.0;
    // The list holds the empty name, so the -10 goes to that line and only the row named by a
    // single blank, -5, is left over.
    QTest::newRow("the list names the empty category: its own line takes it")
        << QStringList{"Loyer", ""} << QList<Row>{op(etat, "", -10), op(etat, " ", -5)} << true
        << -5.0 << -5.0 << 0.0;
    // The first row is kept out by its date and the second by its deferral. The zero row of 2
    // September is within the rules, and a result is expected although its figures are all zero.
    QTest::newRow("before 2001 and deferred of the month: out, as for a category")
        << list
        << QList<Row>{op({2000, 12, 31}, "", -10), op({2001, 9, 1}, "", -20, Differe),
                      op({2001, 9, 2}, "", 0)}
        << true << 0.0 << 0.0 << 0.0;
}

void TestCategoryState::rowsWithoutACategory() {
    QFETCH(QStringList, categories);
    QFETCH(QList<Row>, rows);
    TempProgramFolder folder;
    folder.addRows(QStringLiteral("Courant"), rows);
    // Starts filled with 1, 2, 3 so that an argument left untouched is caught: the call has to
    // clear it when there is nothing to report and to overwrite all three figures otherwise.
    std::optional<engine::CategoryTotal> sans{engine::CategoryTotal{1, 2, 3}};
    engine::categoryTotals(categories, {2001, 9, 14}, {2001, 8, 14}, {QStringLiteral("Courant")},
                           &sans);
    QTEST(sans.has_value(), "some");
    if (sans) {
        QTEST(sans->solde, "solde");
        QTEST(sans->debit, "debit");
        QTEST(sans->credit, "credit");
    }
}

void TestCategoryState::expression_data() {
    QTest::addColumn<QString>("texte");
    QTest::addColumn<double>("resultat");
    // Balances are signed, so adding Loyer takes 600 off: 1500 - 600 - 250 = 650. Subtracting it
    // in the next case adds 600.
    QTest::newRow("sum of all") << "Salaire+Loyer+Courses" << 650.0;
    QTest::newRow("difference") << "Salaire-Loyer" << 2100.0;
    QTest::newRow("blanks and case") << "  salaire + LOYER  " << 900.0;
    QTest::newRow("misspelt term adds nothing") << "Salaire-Loyr+Courses" << 1250.0;
    QTest::newRow("leading operator") << "-Loyer" << 600.0;
    QTest::newRow("trailing operator") << "Salaire+" << 1500.0;
    QTest::newRow("empty") << "" << 0.0;
    QTest::newRow("twice the same") << "Salaire+Salaire" << 3000.0;
    // The empty term between the operators adds nothing and the last operator applies: 1500 -
    // (-600) = 2100. Letting the two minus signs cancel out would give 900.
    QTest::newRow("two operators in a row") << "Salaire--Loyer" << 2100.0;
    QTest::newRow("name typed in part") << "Sal" << 0.0;
    QTest::newRow("blank inside a name is part of it") << "Sal aire" << 0.0;
    // Case is ignored for unaccented letters only: É does not match é, so the first term is worth
    // 0. Matching it would give 20.
    QTest::newRow("accented capital differs") << "SANTÉ+Santé" << 10.0;
    QTest::newRow("accented letters compared as they are") << "santé" << 10.0;
}

void TestCategoryState::expression() {
    QFETCH(QString, texte);
    const std::vector<engine::CategoryBalance> soldes{
        {"Salaire", 1500}, {"Loyer", -600}, {"Courses", -250}, {"Santé", 10}};
    QTEST(engine::CalculCategories(texte, soldes), "resultat");
}

void TestCategoryState::expressionLookupTakesTheFirstMatchAndAnyName() {
    const std::vector<engine::CategoryBalance> soldes{
        {"Loyer", 1}, {"LOYER", 2}, {"FinValCatTable", 4}, {"Tab\tulé", 8}};
    // Loyer and LOYER both match once case is ignored; the first one listed wins, where adding
    // them would give 3.
    QCOMPARE(engine::CalculCategories("loyer", soldes), 1.0);
    // 4 + 8 = 12: the tab inside a name is compared as part of it.
    QCOMPARE(engine::CalculCategories("finvalcattable+tab\tulé", soldes), 12.0);
    QCOMPARE(engine::CalculCategories("\tLoyer", soldes), 0.0); // only blanks are trimmed
}

void TestCategoryState::resultText() {
    {
        ScopedConventions sep(u',');
        QCOMPARE(engine::calculationResultText(650, u',', false), QStringLiteral("= 650,00 €"));
        // At 6.55957 francs for one euro, 1.5 euros make 9.839 francs, shown as 9,84.
        QCOMPARE(engine::calculationResultText(-1.5, u',', true),
                 QStringLiteral("= -1,50 € (soit: -9,84 FF)"));
    }
    // The block above ends its own ScopedConventions before this one begins, so the two separators
    // do not overlap.
    ScopedConventions sep(u'.');
    QCOMPARE(engine::calculationResultText(0, u'.', true),
             QStringLiteral("= 0.00 € (soit: 0.00 FF)"));
}

QTEST_MAIN(TestCategoryState)
#include "tst_CategoryState.moc"
