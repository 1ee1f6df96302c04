/*
 * Checks the search for what separates the bank's balance from the validated balance of an
 * account: operations to tick or untick, or an amount entered wrongly. Amounts are whole cents,
 * and the gap is the bank's figure less the validated balance. The search tests build their
 * candidates in memory, while the account tests store rows, go through engine::explainGap and then
 * change the rows underneath. Explanations are turned into short strings so that their order,
 * which is part of what is expected, can be compared as a list.
 */
#include "AmountText.h"
#include "Cents.h"
#include "Conventions.h"
#include "EngineError.h"
#include "GapFinder.h"
#include "OperationTypes.h"
#include "Paths.h"
#include "ScopedConventions.h"
#include "Settings.h"
#include "TempProgramFolder.h"

#include <QDir>
#include <QFile>
#include <QTest>
#include <SQLiteCpp/SQLiteCpp.h>

using Row = TempProgramFolder::Row;
using engine::Cents;
using engine::GapCandidate;

namespace {

// One operation of a case: its description, its amount in cents, whether it is ticked.
// The operations of a case are dated one day apart, the first listed the most recent.
struct Op {
    QString description;
    // Signed: money going out is negative.
    Cents montant;
    bool validee = false;
};

// Row numbers start at 1 and dates go back from 30 September 2001, so the position in the list
// settles which operations are the most recent.
std::vector<GapCandidate> operations(const QList<Op>& ops) {
    std::vector<GapCandidate> result;
    const QDate last(2001, 9, 30);
    for (int k = 0; k < ops.size(); ++k)
        result.push_back(
            {k + 1, last.addDays(-k), ops[k].description, ops[k].montant, ops[k].validee});
    return result;
}

// An explanation as a short text: its kind, then its operations (oldest first), and for a
// correction the amount it would have.
QString resume(const engine::Explanation& e) {
    // Indexed by the value of ExplanationKind, so the order must follow the enum: a kind inserted
    // in the middle would shift the labels after it.
    static const char* const natures[] = {"pointer", "dépointer", "signe", "chiffres", "virgule"};
    QStringList names;
    for (const GapCandidate& op : e.operations)
        names << op.description;
    QString text = QString::fromUtf8(natures[int(e.nature)]) + u':' + names.join(u'+');
    if (!e.estEnsemble())
        text += u'=' + QString::number(e.montantCorrige);
    return text;
}

// The number in the name is the position, so the one ending in 0 becomes the most recent operation
// and the expected strings show how recent each choice is.
QList<Op> unticked(const QString& prefix, int count, Cents montant) {
    QList<Op> ops;
    for (int k = 0; k < count; ++k)
        ops.push_back({prefix + QString::number(k), montant});
    return ops;
}

// Amounts in whole euros, never a multiple of 9 cents apart from another: no set and no
// slip can make a gap of a few cents.
QList<Op> roundAmounts(int count, bool validee) {
    QList<Op> ops;
    // k % 997 + 1 gives 1 to 997 euros, then starts again: operations 0 and 997 are both -100
    // cents. Any sum of them is therefore a multiple of 100 cents.
    for (int k = 0; k < count; ++k)
        ops.push_back({QStringLiteral("op%1").arg(k), -100 * (k % 997 + 1), validee});
    return ops;
}

} // namespace

Q_DECLARE_METATYPE(QList<Op>)

class TestGapFinder : public QObject {
    Q_OBJECT
private slots:
    void search_data();
    void search();
    void boundOnManyCandidates();
    void texts_data();
    void texts();
    void cents_data();
    void cents();
    void candidatesFollowTheBalanceRules();
    void explainsAnAccount();
    void markingIsAllOrNothing();
    void bankBalanceIsRememberedPerAccount();
};

void TestGapFinder::search_data() {
    QTest::addColumn<QList<Op>>("ops");
    QTest::addColumn<qint64>("ecart");
    QTest::addColumn<QStringList>("expected"); // the first explanations, best first
    QTest::addColumn<int>("count");            // every explanation given
    QTest::addColumn<bool>("others");          // more sets than shown

    const QList<Op> month = {{"Boulangerie", -1250},
                             {"Essence", -3000},
                             {"Salaire", 150000},
                             {"Loyer", -45300, true},
                             {"Pharmacie", -1999, true}};
    // The bank has counted Essence and the account has not ticked it: ticking it moves the
    // validated balance by -3000, which is the whole gap.
    QTest::newRow("one missing line")
        << month << qint64(-3000) << QStringList{"pointer:Essence"} << 1 << false;
    // -1234 - 5678 = -6912. B is listed after A, so it is the older one and comes first in the
    // text.
    QTest::newRow("two lines")
        << QList<Op>{{"A", -1234}, {"B", -5678}, {"C", -100}, {"D", -9999}, {"E", 2500, true}}
        << qint64(-6912) << QStringList{"pointer:B+A"} << 1 << false;
    QTest::newRow("three lines among others")
        << QList<Op>{{"A", -1001}, {"x", -77700}, {"B", -2002}, {"y", 12300}, {"C", -3004}}
        << qint64(-6007) << QStringList{"pointer:C+B+A"} << 1 << false;
    // Unticking takes an amount away, so removing -45300 raises the validated balance by 45300:
    // the gap has the opposite sign to the operation.
    QTest::newRow("ticked by mistake")
        << month << qint64(45300) << QStringList{"dépointer:Loyer"} << 1 << false;
    // 45 typed for 54: -54300 + 45300 = -9000. Swapping two neighbouring digits always changes an
    // amount by a multiple of 9.
    QTest::newRow("two digits swapped")
        << QList<Op>{{"Loyer", -45300, true}, {"Cinéma", -1500}} << qint64(-9000)
        << QStringList{"chiffres:Loyer=-54300"} << 1 << false;
    QTest::newRow("swapped cents") << QList<Op>{{"Café", -150, true}} << qint64(45)
                                   << QStringList{"chiffres:Café=-105"} << 1 << false;
    // Correcting a sign moves the balance by twice the amount: -2500 - 2500 = -5000.
    QTest::newRow("sign reversed") << QList<Op>{{"Remboursement", 2500, true}} << qint64(-5000)
                                   << QStringList{"signe:Remboursement=-2500"} << 1 << false;
    // -45300 + 4530 = -40770, nine times the amount entered.
    QTest::newRow("ten times too small") << QList<Op>{{"Garage", -4530, true}} << qint64(-40770)
                                         << QStringList{"virgule:Garage=-45300"} << 1 << false;
    // Here the slip is a factor of 100, not 10: -4530 + 453000 = 448470.
    QTest::newRow("comma forgotten") << QList<Op>{{"Garage", -453000, true}} << qint64(448470)
                                     << QStringList{"virgule:Garage=-4530"} << 1 << false;
    QTest::newRow("no explanation at all") << roundAmounts(5, false) + roundAmounts(3, true)
                                           << qint64(1) << QStringList{} << 0 << false;
    QTest::newRow("no gap") << month << qint64(0) << QStringList{} << 0 << false;
    QTest::newRow("no operation") << QList<Op>{} << qint64(-3000) << QStringList{} << 0 << false;
    QTest::newRow("zero amounts explain nothing")
        << QList<Op>{{"Nul", 0}, {"Nul2", 0, true}} << qint64(-3000) << QStringList{} << 0 << false;

    // Singles, then single-amount slips, then pairs; unticked before ticked.
    QTest::newRow("kinds in order")
        << QList<Op>{{"A", -2000}, {"B", 2000, true}, {"C", 1000, true}, {"D", -500}, {"E", -1500}}
        << qint64(-2000) << QStringList{"pointer:A", "dépointer:B", "signe:C=-1000", "pointer:E+D"}
        << 4 << false;
    // Once a size explains the gap, the next size is still searched, not the others.
    QTest::newRow("one size more than the smallest")
        << QList<Op>{{"A", -600}, {"B", -100}, {"C", -200}, {"D", -300}, {"E", -50}, {"F", -550}}
        << qint64(-600) << QStringList{"pointer:A", "pointer:F+E"} << 2 << false;

    // Equal amounts: the most recent operations first, ten sets at most.
    QTest::newRow("many equal amounts, one each")
        << unticked("cine", 30, -1500) << qint64(-1500)
        << QStringList{"pointer:cine0", "pointer:cine1"} << 10 << true;
    // Sets are ranked by how far back their oldest operation goes: cine3+cine2+cine0 comes third,
    // ahead of any set that reaches cine4. All 19600 triples out of 50 add up to the gap, so ten
    // are given and the flag says that there are more.
    QTest::newRow("many equal amounts, three each")
        << unticked("cine", 50, -1500) << qint64(-4500)
        << QStringList{"pointer:cine2+cine1+cine0", "pointer:cine3+cine1+cine0",
                       "pointer:cine3+cine2+cine0"}
        << 10 << true;
}

void TestGapFinder::search() {
    QFETCH(QList<Op>, ops);
    QFETCH(qint64, ecart);
    QFETCH(QStringList, expected);
    QFETCH(int, count);
    QFETCH(bool, others);
    const engine::GapSearch r = engine::findExplanations(ecart, operations(ops));
    QStringList got;
    for (const engine::Explanation& e : r.explications)
        got << resume(e);
    // Compares the leading results only. A list that is too short fails here as well, and the
    // count below covers the explanations not spelled out.
    QCOMPARE(got.mid(0, expected.size()), expected);
    QCOMPARE(got.size(), count);
    QCOMPARE(r.autresEnsembles, others);
    QCOMPARE(r.ecart, ecart);
    // Every set given adds up to the gap: ticking the unticked ones, unticking the others.
    for (const engine::Explanation& e : r.explications) {
        // A correction replaces an amount instead of adding operations up to the gap, so the sum
        // below would mean nothing for it.
        if (!e.estEnsemble())
            continue;
        Cents total = 0;
        for (const GapCandidate& op : e.operations)
            total += op.montant;
        // Oubli sets are to be ticked, so their sum is the gap itself; the others are to be
        // unticked, which moves the balance the other way. One sign serves the whole set because a
        // set does not mix the two.
        QCOMPARE(e.nature == engine::ExplanationKind::Oubli ? total : -total, Cents(ecart));
    }
}

// Ten thousand candidates of each kind: the search still ends, and says which sets it
// looked for among fewer operations.
void TestGapFinder::boundOnManyCandidates() {
    const QList<Op> ops = roundAmounts(10000, false) + roundAmounts(10000, true);
    // A gap of 1 cent cannot come from amounts that are multiples of 100, so no early success cuts
    // the search short.
    const engine::GapSearch r = engine::findExplanations(1, operations(ops));
    QVERIFY(r.explications.empty());
    QCOMPARE(r.nonValidees, 10000);
    QCOMPARE(r.validees, 10000);
    QVERIFY(r.tailleMaxAtteinte);
    QVERIFY(!r.limites.empty());
    for (const engine::SearchLimit& l : r.limites) {
        // Singles and pairs must have been tried over all the candidates. Only from size 3 on may
        // the search narrow to the parmi most recent operations out of sur.
        QVERIFY(l.taille >= 3);
        QVERIFY(l.parmi < l.sur);
        QCOMPARE(l.sur, 10000);
    }
    const QString text = engine::limitsText(r);
    // Sets of three and four share one window, wide enough for a few months of operations.
    const engine::SearchLimit& first = r.limites.front();
    // The exact width is read from the result and put into the expected sentence below, so only
    // this lower bound is fixed by the test.
    QVERIFY(first.parmi >= 300);
    QVERIFY2(text.contains(QString("Il y a 10000 opérations non pointées, trop pour essayer "
                                   "toutes leurs combinaisons : les ensembles de 3 ou 4 "
                                   "opérations n'ont été cherchés que parmi les %1 plus "
                                   "récentes, ceux de 5 parmi les ")
                               .arg(first.parmi)),
             qPrintable(text));
    QVERIFY2(text.contains("Il y a 10000 opérations pointées, trop pour"), qPrintable(text));
    QVERIFY2(text.contains("Les ensembles de plus de 6 opérations n'ont pas été cherchés."),
             qPrintable(text));

    // A gap made of three recent operations is still found among them.
    QList<Op> withGap = ops;
    // All the other amounts are whole euros, so the odd cents 1, 2 and 4 must all be present to
    // make the 7 of -6007: no other set of three fits. Position 40 is well inside the window of at
    // least 300.
    withGap[0] = {"A", -1001};
    withGap[5] = {"B", -2002};
    withGap[40] = {"C", -3004};
    const engine::GapSearch found = engine::findExplanations(-6007, operations(withGap));
    QVERIFY(!found.explications.empty());
    QCOMPARE(resume(found.explications.front()), QString("pointer:C+B+A"));
}

void TestGapFinder::texts_data() {
    QTest::addColumn<QChar>("sep");
    QTest::addColumn<QList<Op>>("ops");
    QTest::addColumn<qint64>("ecart");
    QTest::addColumn<QString>("text");
    QTest::newRow("one to tick") << QChar(',') << QList<Op>{{"Boulangerie", -1250}} << qint64(-1250)
                                 << QString("Pointer « Boulangerie » du 30/09/2001 : -12,50 €");
    // B is listed second, hence dated the 29th and named first. The total shown, 12.05, is the sum
    // of the amounts themselves, while the gap is its opposite because they are to be unticked.
    QTest::newRow("several to untick, point")
        << QChar('.') << QList<Op>{{"A", 1000, true}, {"B", 205, true}} << qint64(-1205)
        << QString("Dépointer 2 opérations, total 12.05 € : « B » du 29/09/2001 (2.05 €), « A » du "
                   "30/09/2001 (10.00 €)");
    // The remark on multiples of 9 goes with swapped digits only: in the factor of ten case below
    // the gap is one as well, 40770 = 9 × 4530, and the expected text does not mention it.
    QTest::newRow("swap says multiple of 9")
        << QChar(',') << QList<Op>{{"Loyer", -45300, true}} << qint64(-9000)
        << QString("Chiffres inversés ? « Loyer » du 30/09/2001 : saisi -453,00 €, peut-être "
                   "-543,00 € (l'écart est un multiple de 9 centimes)");
    QTest::newRow("sign") << QChar(',') << QList<Op>{{"Remboursement", 2500, true}} << qint64(-5000)
                          << QString("Signe inversé ? « Remboursement » du 30/09/2001 : saisi "
                                     "25,00 €, peut-être -25,00 €");
    QTest::newRow("factor of ten")
        << QChar(',') << QList<Op>{{"Garage", -4530, true}} << qint64(-40770)
        << QString("Virgule mal placée ? « Garage » du 30/09/2001 : "
                   "saisi -45,30 €, peut-être -453,00 €");
}

void TestGapFinder::texts() {
    QFETCH(QChar, sep);
    QFETCH(QList<Op>, ops);
    QFETCH(qint64, ecart);
    QFETCH(QString, text);
    const engine::GapSearch r = engine::findExplanations(ecart, operations(ops));
    QVERIFY(!r.explications.empty());
    QCOMPARE(engine::explanationText(r.explications.front(), sep), text);
}

void TestGapFinder::cents_data() {
    QTest::addColumn<QChar>("sep");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("reads");
    QTest::addColumn<qint64>("cents");
    QTest::addColumn<QString>("shown");
    QTest::newRow("comma") << QChar(',') << "1234,56" << true << qint64(123456) << "1234,56";
    QTest::newRow("one decimal") << QChar(',') << "12,5" << true << qint64(1250) << "12,50";
    // The euro part is 0 and cannot carry the minus by itself, so the sign has to survive both
    // reading and writing.
    QTest::newRow("negative cents") << QChar(',') << "-0,05" << true << qint64(-5) << "-0,05";
    QTest::newRow("blanks and plus") << QChar(',') << " +7 " << true << qint64(700) << "7,00";
    // Decimals past the second are accepted when they are zeros; 12,345 below is refused rather
    // than rounded.
    QTest::newRow("trailing zeros") << QChar('.') << "12.340" << true << qint64(1234) << "12.34";
    QTest::newRow("point") << QChar('.') << "-0.10" << true << qint64(-10) << "-0.10";
    QTest::newRow("fraction of a cent") << QChar(',') << "12,345" << false << qint64(0) << "";
    QTest::newRow("other separator") << QChar(',') << "12.5" << false << qint64(0) << "";
    QTest::newRow("lone separator") << QChar(',') << "," << false << qint64(0) << "";
    QTest::newRow("separator at the end") << QChar(',') << "12," << false << qint64(0) << "";
    QTest::newRow("exponent") << QChar(',') << "1e3" << false << qint64(0) << "";
    QTest::newRow("two minus signs") << QChar(',') << "--5" << false << qint64(0) << "";
    QTest::newRow("empty") << QChar(',') << "" << false << qint64(0) << "";
    QTest::newRow("too large") << QChar(',') << "99999999999999999999" << false << qint64(0) << "";
    // The limit is inclusive: 10000000000000 euros, or 10^15 cents, is read, and one cent more is
    // refused.
    QTest::newRow("the largest amount") << QChar(',') << "10000000000000,00" << true
                                        << qint64(1'000'000'000'000'000) << "10000000000000,00";
    QTest::newRow("a cent above the largest")
        << QChar(',') << "10000000000000,01" << false << qint64(0) << "";
}

void TestGapFinder::cents() {
    QFETCH(QChar, sep);
    QFETCH(QString, text);
    QFETCH(bool, reads);
    QFETCH(qint64, cents);
    QFETCH(QString, shown);
    const std::optional<Cents> value = engine::readCents(text, sep);
    QCOMPARE(value.has_value(), reads);
    // For a refused text the cents and shown columns are mere fillers, with nothing to compare.
    if (!reads)
        return;
    QCOMPARE(*value, Cents(cents));
    QCOMPARE(engine::centsText(*value, sep), shown);
    // A stored amount of the same value gives the same cents, whatever its binary fraction.
    double euros = 0;
    // This goes through a double. 1234.56 has no exact binary form, and centsOf must still give
    // 123456, the same count as reading the text directly.
    QVERIFY(engine::tryParseAmount(text, sep, &euros));
    QCOMPARE(engine::centsOf(euros), value);
}

// The candidates are the rows that a tick would bring into the validated balance at the
// bank's date, and the gap is counted against that balance.
void TestGapFinder::candidatesFollowTheBalanceRules() {
    TempProgramFolder folder;
    const QString differe = engine::TypeDiffere;
    // Left out of the candidates are the deferred debit of September, both internal rows, and the
    // rows after the date or before 2000. The lower-case x does not count as a tick, so that row
    // is offered for ticking.
    folder.addRows("Courant",
                   {
                       {"X", QDate(2001, 9, 1), "pointée", "Divers", -10},
                       {"x", QDate(2001, 9, 2), "x minuscule", "Divers", -20},
                       {{}, QDate(2001, 9, 3), "vide", "Divers", -30.1},
                       {{}, QDate(2001, 9, 5), "différé du mois", "Divers", -40, differe},
                       {{}, QDate(2001, 8, 5), "différé d'avant", "Divers", -50, differe},
                       {{}, QDate(2001, 9, 6), "interne", "Divers", -60, "interne"},
                       {"X", QDate(2001, 9, 6), "interne pointé", "Divers", 7, "interne"},
                       {{}, QDate(2001, 10, 1), "après", "Divers", -70},
                       {{}, QDate(1999, 12, 31), "avant 2000", "Divers", -80},
                   });
    const QDate date(2001, 9, 30);
    QStringList got;
    for (const GapCandidate& op : engine::gapCandidates("Courant", date))
        got << op.description + (op.validee ? "=X" : "") + u':' + QString::number(op.montant);
    // Sorted so that the comparison rests on which rows are offered, not on the order in which
    // they come.
    got.sort();
    QCOMPARE(got, QStringList({"différé d'avant:-5000", "pointée=X:-1000", "vide:-3010",
                               "x minuscule:-2000"}));
    // The internal ticked row counts in the validated balance although it is never offered.
    QCOMPARE(engine::tickedBalanceCents("Courant", date), Cents(-300));
}

void TestGapFinder::explainsAnAccount() {
    TempProgramFolder folder;
    folder.addRows("Courant", {
                                  {"X", QDate(2001, 8, 31), "Salaire", "Salaire", 1500},
                                  {{}, QDate(2001, 9, 3), "Boulangerie", "Alimentation", -12.5},
                                  {{}, QDate(2001, 9, 10), "Essence", "Voiture", -45.3},
                                  {{}, QDate(2001, 10, 2), "Plus tard", "Divers", -12.5},
                              });
    // The bank counted the bread: 1500 - 12,50.
    const engine::GapSearch r = engine::explainGap("Courant", QDate(2001, 9, 30), 148750);
    // 148750 - 150000 = -1250. The October row has the same amount as Boulangerie but lies after
    // the date, so it must not give a second explanation.
    QCOMPARE(r.ecart, Cents(-1250));
    QCOMPARE(r.explications.size(), std::size_t(1));
    QCOMPARE(resume(r.explications.front()), QString("pointer:Boulangerie"));
    // It holds while its rows stay as they were: another row's text changing leaves it,
    // its own amount changing does not.
    const engine::Explanation& found = r.explications.front();
    // Gives back the validated balance at the time of the search, 148750 + 1250 = 150000. The
    // check below takes it along with the explanation, so it can notice a change elsewhere in the
    // account.
    const Cents valide = 148750 - r.ecart;
    // Each call opens and closes its own connection, so the change is stored before the engine
    // reads the account again.
    const auto change = [&](const char* sql) {
        SQLite::Database db(QDir(folder.compte()).filePath("Courant.DB").toStdString(),
                            SQLite::OPEN_READWRITE);
        db.exec(sql);
    };
    QVERIFY(engine::explanationStillHolds("Courant", QDate(2001, 9, 30), found, valide));
    change("UPDATE Operations SET Description='Gazole' WHERE Description='Essence'");
    QVERIFY(engine::explanationStillHolds("Courant", QDate(2001, 9, 30), found, valide));
    // One cent of difference in the validated balance is enough to drop the explanation, though
    // its own row has not changed.
    QVERIFY(!engine::explanationStillHolds("Courant", QDate(2001, 9, 30), found, valide + 1));
    change("UPDATE Operations SET Prix=-13.5 WHERE Description='Boulangerie'");
    QVERIFY(!engine::explanationStillHolds("Courant", QDate(2001, 9, 30), found, valide));
    // A date before any operation: nothing to explain the bank's figure with.
    const engine::GapSearch before = engine::explainGap("Courant", QDate(2000, 1, 1), 100);
    // No row is dated that early, so the validated balance is 0 and the gap is the bank's whole
    // figure.
    QCOMPARE(before.ecart, Cents(100));
    QVERIFY(before.explications.empty());
    QCOMPARE(before.nonValidees + before.validees, 0);
    QVERIFY_THROWS_EXCEPTION(engine::EngineError,
                             engine::explainGap("Absent", QDate(2001, 9, 30), 0));
}

void TestGapFinder::markingIsAllOrNothing() {
    TempProgramFolder folder;
    folder.addRows("Courant", {{{}, QDate(2001, 9, 3), "a", "Divers", -1},
                               {"", QDate(2001, 9, 4), "b", "Divers", -2},
                               {"X", QDate(2001, 9, 5), "c", "Divers", -3}});
    const QString file = QDir(folder.compte()).filePath("Courant.DB");
    const auto marks = [&]() {
        // A new connection for each call sees only what has been committed. In the query, the text
        // 'NULL' keeps a null mark apart from an empty one.
        SQLite::Database db(file.toStdString());
        SQLite::Statement q(db, "SELECT ifnull(Val, 'NULL') FROM Operations ORDER BY rowid");
        QStringList values;
        while (q.executeStep())
            values << QString::fromStdString(q.getColumn(0).getString());
        return values;
    };
    // Operations are named by rowid, which here follows the order in which they were added, from
    // 1.
    engine::marquerOperations("Courant", {1, 2}, true);
    QCOMPARE(marks(), QStringList({"X", "X", "X"}));
    // Unticking stores NULL, not an empty string. The account is found although its name is given
    // in lower case.
    engine::marquerOperations("courant", {2, 3}, false);
    QCOMPARE(marks(), QStringList({"X", "NULL", "NULL"}));
    // A row gone since the search: nothing changes, not even the rows before it.
    QVERIFY_THROWS_EXCEPTION(engine::EngineError,
                             engine::marquerOperations("Courant", {2, 99}, true));
    // Row 2 does exist and would read X here if the call had kept its first update before failing
    // on row 99.
    QCOMPARE(marks(), QStringList({"X", "NULL", "NULL"}));
}

void TestGapFinder::bankBalanceIsRememberedPerAccount() {
    TempProgramFolder folder;
    using engine::Settings::BankBalance;
    // Apart from its letters, the name is made of characters that could be mistaken for ini
    // syntax, plus the percent sign that the escaping itself uses.
    const QString odd = QStringLiteral("Épargne=[1];%");
    QVERIFY(!engine::Settings::savedBankBalance("Courant"));
    {
        ScopedConventions comma(u',');
        // Saved while the comma is in force and read back below under the point: the figure must
        // come back the same whichever separator is active.
        engine::Settings::setSavedBankBalance("Courant", BankBalance{-123456, QDate(2001, 9, 30)});
    }
    engine::Settings::setSavedBankBalance(odd, BankBalance{5, QDate(2001, 8, 31)});
    ScopedConventions point(u'.');
    const auto courant = engine::Settings::savedBankBalance("courant");
    QVERIFY(courant);
    QCOMPARE(courant->solde, Cents(-123456));
    QCOMPARE(courant->date, QDate(2001, 9, 30));
    const auto other = engine::Settings::savedBankBalance(odd);
    QVERIFY(other);
    QCOMPARE(other->solde, Cents(5));
    // If the equals sign were stored as it is, the key would end at Épargne and this lookup would
    // find the other account's balance.
    QVERIFY(!engine::Settings::savedBankBalance(QStringLiteral("Épargne")));

    // An empty optional erases the saved balance of that one account; the odd name keeps its own.
    engine::Settings::setSavedBankBalance("Courant", std::nullopt);
    QVERIFY(!engine::Settings::savedBankBalance("Courant"));
    QVERIFY(engine::Settings::savedBankBalance(odd));
    QFile ini(engine::Paths::persoIni());
    QVERIFY(ini.open(QIODevice::ReadOnly));
    // Latin-1 turns every byte into one character, so reading cannot fail whatever the encoding,
    // and the text looked for below starts after the accented letter.
    const QString text = QString::fromLatin1(ini.readAll());
    // The characters = [ ] ; % become %3D %5B %5D %3B %25, and the plain equals sign that follows
    // separates key from value. The 5 cents are stored as 0.05, with a point.
    QVERIFY2(text.contains("%3D%5B1%5D%3B%25=0.05"), qPrintable(text));
}

QTEST_GUILESS_MAIN(TestGapFinder)
#include "tst_GapFinder.moc"
