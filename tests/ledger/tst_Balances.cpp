/*
 * Checks how an account's total and its validated total are worked out up to an end date.
 * Hand-written cases give the expected figures, and generated rows are compared between two
 * computations, engine::totalsUpTo and the row walk in rowbyrow::totalsUpTo. Every test builds its
 * own TempProgramFolder, so no rows carry over from one to the next. The row walk serves as the
 * reference: a change of rule has to reach both computations and the table of cases.
 */
#include "AmountText.h"
#include "Balances.h"
#include "Conventions.h"
#include "EngineError.h"
#include "OperationTypes.h"
#include "RowByRow.h"
#include "TempProgramFolder.h"

#include <QDir>
#include <QRandomGenerator>
#include <QTest>
#include <SQLiteCpp/SQLiteCpp.h>

using Row = TempProgramFolder::Row;
Q_DECLARE_METATYPE(TempProgramFolder::Row)

class TestBalances : public QObject {
    Q_OBJECT
private slots:
    void rules_data();
    void rules();
    void aggregateEqualsRowByRow();
    void missingTableIsAnEngineError();
};

void TestBalances::rules_data() {
    QTest::addColumn<QList<Row>>("rows");
    QTest::addColumn<QDate>("fin");
    QTest::addColumn<double>("solde");
    QTest::addColumn<double>("soldeValide");

    const QString differe = engine::TypeDiffere;
    const QDate sept5(2001, 9, 5);
    QTest::newRow("deferred debit left out in its month")
        << QList<Row>{{"X", sept5, "Carte", "Divers", -80, differe}} << QDate(2001, 9, 30) << 0.0
        << 0.0;
    // With the end on 1 October the debit of 5 September is in, although only one day separates
    // this case from the previous one: the month of the end date decides, not the days elapsed.
    QTest::newRow("deferred debit counted the next month")
        << QList<Row>{{"X", sept5, "Carte", "Divers", -80, differe}} << QDate(2001, 10, 1) << -80.0
        << -80.0;
    // Same month number, other year: comparing months alone would leave this debit out and give 0
    // instead of -80.
    QTest::newRow("deferred debit of the same month a year earlier counts")
        << QList<Row>{{"X", QDate(2000, 9, 5), "Carte", "Divers", -80, differe}}
        << QDate(2001, 9, 30) << -80.0 << -80.0;
    QTest::newRow("immediate debit counted in its month")
        << QList<Row>{{"X", sept5, "Retrait", "Divers", -80}} << QDate(2001, 9, 30) << -80.0
        << -80.0;
    // Both bounds are inclusive: 10 on 1 January 2000 and 5 on the end date make 15. Of these two
    // only the first carries the X, hence 10 validated, and the 1000 dated a day after the end
    // stays out.
    QTest::newRow("rows on the first and last day")
        << QList<Row>{{"X", QDate(2000, 1, 1), "a", "Divers", 10},
                      {{}, QDate(2001, 9, 30), "b", "Divers", 5},
                      {"X", QDate(2001, 10, 1), "after", "Divers", 1000}}
        << QDate(2001, 9, 30) << 15.0 << 10.0;
    QTest::newRow("before 2000 never counts")
        << QList<Row>{{"X", QDate(1999, 12, 31), "old", "Divers", 100}} << QDate(2001, 9, 30) << 0.0
        << 0.0;
    QTest::newRow("internal rows count")
        << QList<Row>{{"X", sept5, "vir", "Divers", 30, engine::TypeInterne},
                      {{}, sept5, "vir", "Divers", -7, engine::TypeInterne}}
        << QDate(2001, 9, 30) << 23.0 << 30.0;
    // The amounts are powers of two, so a wrong total tells which rows were taken: all four give
    // 15, the X alone gives 8.
    QTest::newRow("only an exact X is validated") << QList<Row>{{"x", sept5, "a", "Divers", 1},
                                                                {"", sept5, "b", "Divers", 2},
                                                                {"Y", sept5, "c", "Divers", 4},
                                                                {"X", sept5, "d", "Divers", 8}}
                                                  << QDate(2001, 9, 30) << 15.0 << 8.0;
    QTest::newRow("series rows count on their own date")
        << QList<Row>{{"X", sept5, "auto", "Divers", -50, "VirAuto12"}} << QDate(2001, 9, 30)
        << -50.0 << -50.0;
    QTest::newRow("no operation") << QList<Row>{} << QDate(2001, 9, 30) << 0.0 << 0.0;
}

void TestBalances::rules() {
    QFETCH(QList<Row>, rows);
    QFETCH(QDate, fin);
    QFETCH(double, solde);
    QFETCH(double, soldeValide);
    TempProgramFolder folder;
    folder.addRows("Courant", rows);
    const QDate debut(2000, 1, 1);
    for (const engine::Balances& s : {engine::totalsUpTo("Courant.DB", debut, fin),
                                      rowbyrow::totalsUpTo("Courant.DB", debut, fin)}) {
        QCOMPARE(s.solde, solde);
        QCOMPARE(s.soldeValide, soldeValide);
    }
}

// The aggregate query must give what walking the rows gives, on awkward data: deferred
// debits around month and year ends, internal and series rows, odd marks, empty amounts.
void TestBalances::aggregateEqualsRowByRow() {
    TempProgramFolder folder;
    // The fixed seed makes each run draw the same numbers, so a failure can be replayed.
    QRandomGenerator random(20010915);
    const QStringList types = {engine::TypeImmediat,
                               engine::TypeDiffere,
                               engine::TypeDiffere,
                               engine::TypeInterne,
                               QStringLiteral("VirAuto7"),
                               QStringLiteral("Différé fin mois"),
                               QString()};
    const QStringList marks = {QString(),          QStringLiteral("X"), QStringLiteral("x"),
                               QStringLiteral(""), QStringLiteral("X"), QStringLiteral("?")};
    QList<Row> rows;
    // Dates run from 1 November 1999 to 18 April 2002 at the latest, which allows rows before both
    // start dates used below.
    const QDate first(1999, 11, 1);
    for (int i = 0; i < 1500; ++i) {
        Row row;
        row.date = first.addDays(random.bounded(900));
        row.val = marks.at(random.bounded(marks.size()));
        row.type = types.at(random.bounded(types.size()));
        row.description = QStringLiteral("op %1").arg(i);
        row.categorie = QStringLiteral("Divers");
        row.prix = (random.bounded(2000000) - 1200000) / 100.0;
        rows << row;
    }
    folder.addRows("Courant", rows);
    {
        // The NULLs are written straight into the table once the rows are stored. The enclosing
        // block closes this connection before the totals are read.
        SQLite::Database db(QDir(folder.compte()).filePath("Courant.DB").toStdString(),
                            SQLite::OPEN_READWRITE);
        db.exec("UPDATE Operations SET Prix=NULL WHERE rowid % 97 = 0");
        db.exec("UPDATE Operations SET Type=NULL WHERE rowid % 89 = 0");
    }

    QList<QDate> ends;
    // First and last day of each month from December 1999 to May 2002, 60 dates in all: the two
    // sides of the switch at which a deferred debit starts to count.
    for (QDate month(1999, 12, 1); month < QDate(2002, 6, 1); month = month.addMonths(1))
        ends << month << month.addMonths(1).addDays(-1);
    for (const QDate debut : {QDate(2000, 1, 1), QDate(2001, 2, 28)}) {
        for (qsizetype k = 0; k < ends.size(); ++k) {
            // The statement asks for two end dates at once, in either order.
            const std::array<QDate, 2> fins = {ends[k], ends[(k * 7 + 3) % ends.size()]};
            // In fins, k = 0 brings index 3, a later date, and k = 59 brings 416 % 60 = 56, an
            // earlier one. The distance 6k + 3 is odd and 60 is even, so a date is never paired
            // with itself.
            const auto pair = engine::totalsUpTo("courant.db", debut, fins);
            for (int i = 0; i < 2; ++i) {
                const engine::Balances walked = rowbyrow::totalsUpTo("Courant", debut, fins[i]);
                const QString at =
                    debut.toString(Qt::ISODate) + u' ' + fins[i].toString(Qt::ISODate);
                // Adding in another order can change the last bits of a double, hence the
                // tolerance; the text comparison then requires the same figure to the cent.
                QVERIFY2(qAbs(pair[i].solde - walked.solde) < 1e-6, qPrintable(at));
                QVERIFY2(qAbs(pair[i].soldeValide - walked.soldeValide) < 1e-6, qPrintable(at));
                QCOMPARE(engine::formatFixed2(pair[i].solde, u','),
                         engine::formatFixed2(walked.solde, u','));
                QCOMPARE(engine::formatFixed2(pair[i].soldeValide, u','),
                         engine::formatFixed2(walked.soldeValide, u','));
            }
        }
    }
    // The generated data must exercise the rule, not give zeros everywhere.
    const engine::Balances some = engine::totalsUpTo("Courant.DB", {2000, 1, 1}, {2001, 9, 30});
    QVERIFY(some.solde != 0 && some.soldeValide != 0 && some.solde != some.soldeValide);
    // One day later the deferred September debits come in together with the rows of 1 October, so
    // the total is expected to move.
    const engine::Balances sameDayNextMonth =
        engine::totalsUpTo("Courant.DB", {2000, 1, 1}, {2001, 10, 1});
    QVERIFY(sameDayNextMonth.solde != some.solde);
}

void TestBalances::missingTableIsAnEngineError() {
    TempProgramFolder folder;
    // The first name is an extension with no account before it, the second an account that was not
    // created. The flag starts afresh for each, so one refusal cannot stand for the other.
    for (const QString& table : {QStringLiteral(".DB"), QStringLiteral("Absent.DB")}) {
        bool refused = false;
        try {
            engine::totalsUpTo(table, QDate(2000, 1, 1), QDate(2001, 1, 1));
        } catch (const engine::EngineError&) {
            refused = true;
        }
        QVERIFY2(refused, qPrintable(table));
    }
}

QTEST_MAIN(TestBalances)
#include "tst_Balances.moc"
