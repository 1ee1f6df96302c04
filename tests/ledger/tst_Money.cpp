/*
 * Checks the money rules on texts and dates alone: amounts converted between euros and francs,
 * read, formatted and filtered key by key, and whether an operation counts in a balance at a
 * reference date. Each check has its own table of rows and runs once per row. Numbers are mostly
 * spelled with a comma, and withSep turns them into the form under test, so one table can serve
 * both separators. The engine refuses a text by throwing EngineError, and the checks compare its
 * exact message.
 */
#include "AmountText.h"
#include "Conventions.h"
#include "EngineError.h"
#include "MoneyRules.h"
#include "OperationTypes.h"

#include <QtTest>

using namespace engine;

// Qt Test pairs the slots by name: x_data() fills the table, then x() runs once for each row. A
// QFETCH must name a column of that table and use the same type.
class TestMoney : public QObject {
    Q_OBJECT
private slots:
    void conversion_data();
    void conversion();
    void refusedConversion_data();
    void refusedConversion();
    void parse_data();
    void parse();
    void wholeCents_data();
    void wholeCents();
    void forms_data();
    void forms();
    void francEcho_data();
    void francEcho();
    void keyFilter_data();
    void keyFilter();
    void debitOK_data();
    void debitOK();
};

// Texts are written with "," and turned to the separator under test.
static QString withSep(QString text, QChar sep) {
    // Every comma is replaced, so "1,2,3" becomes "1.2.3" and a malformed row stays malformed in
    // the same way. A text without a comma comes back unchanged.
    if (sep == u'.')
        text.replace(u',', u'.');
    return text;
}

// The results follow the official rate, 1 euro = 6.55957 francs, rounded to two decimals: 10 gives
// 65.5957, so "65,60", and -20 gives -131.1914, so "-131,19".
void TestMoney::conversion_data() {
    QTest::addColumn<QChar>("sep");
    QTest::addColumn<bool>("toFrancs");
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("expected");
    for (QChar sep : {QChar(u','), QChar(u'.')}) {
        const QByteArray s = sep == u',' ? "virgule" : "point";
        // An empty text and a lone minus convert as zero, whereas tryParseAmount refuses both.
        QTest::newRow(s + " vide") << sep << true << ""
                                   << "0,00";
        QTest::newRow(s + " moins seul") << sep << true << "-"
                                         << "0,00";
        QTest::newRow(s + " 10 et séparateur") << sep << true << "10,"
                                               << "65,60";
        QTest::newRow(s + " séparateur et 5") << sep << true << ",5"
                                              << "3,28";
        QTest::newRow(s + " -10 et séparateur") << sep << true << "-10,"
                                                << "-65,60";
        QTest::newRow(s + " 1") << sep << true << "1"
                                << "6,56";
        QTest::newRow(s + " -20") << sep << true << "-20"
                                  << "-131,19";
        // False selects francs to euros, a division by the same rate: 100 / 6.55957 = 15.2449
        // gives "15,24".
        QTest::newRow(s + " 100 FF") << sep << false << "100"
                                     << "15,24";
        QTest::newRow(s + " 0,5 FF") << sep << false << "0,5"
                                     << "0,08";
        QTest::newRow(s + " 1000 FF") << sep << false << "1000"
                                      << "152,45";
        // -0.01 franc is about -0.0015 euro, which rounds to zero. The minus sign must go with it:
        // "0,00", not "-0,00".
        QTest::newRow(s + " négatif vers zéro") << sep << false << "-0,01"
                                                << "0,00";
        QTest::newRow(s + " grand") << sep << true << "1000000"
                                    << "6559570,00";
    }
}

void TestMoney::conversion() {
    QFETCH(QChar, sep);
    QFETCH(bool, toFrancs);
    QFETCH(QString, input);
    QFETCH(QString, expected);
    const QString in = withSep(input, sep);
    const QString out = toFrancs ? euroToFranc(in, sep) : francToEuro(in, sep);
    QCOMPARE(out, withSep(expected, sep));
}

void TestMoney::refusedConversion_data() {
    QTest::addColumn<QString>("input");
    QTest::newRow("virgule seule") << ",";
    // Refused although ",5" and "-10," are both read: a minus needs a digit right after it.
    QTest::newRow("moins virgule") << "-,5";
    QTest::newRow("moins au milieu") << "1-2";
    QTest::newRow("deux virgules") << "1,2,3";
    QTest::newRow("lettre") << "12a";
    // What the amount's command refuses, the echo refuses too.
    QTest::newRow("deux virgules à la fin") << "10,,";
    QTest::newRow("virgule après décimales") << "1,2,";
    QTest::newRow("moins virgule seul") << "-,";
}

void TestMoney::refusedConversion() {
    QFETCH(QString, input);
    // A refusal arrives as an exception, so QFAIL is reached only when the text was accepted.
    // Without it, such a row would pass with nothing compared.
    try {
        euroToFranc(input, u',');
        QFAIL("accepted");
    } catch (const EngineError& e) {
        QCOMPARE(e.message(), notANumberMessage(input));
    }
}

void TestMoney::parse_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<double>("value");
    QTest::newRow("entier") << "12" << true << 12.0;
    QTest::newRow("décimal") << "12,5" << true << 12.5;
    QTest::newRow("négatif") << "-80,25" << true << -80.25;
    QTest::newRow("blancs") << " 7 " << true << 7.0;
    QTest::newRow("moins") << "-" << false << 0.0;
    QTest::newRow("virgule") << "," << false << 0.0;
    QTest::newRow("1,2,3") << "1,2,3" << false << 0.0;
    QTest::newRow("-,5") << "-,5" << false << 0.0;
    QTest::newRow("1-2") << "1-2" << false << 0.0;
    QTest::newRow("séparateur final") << "10," << true << 10.0;
    QTest::newRow("négatif, séparateur final") << "-10," << true << -10.0;
    QTest::newRow("séparateur en tête") << ",5" << true << 0.5;
    // 0.5 x 100 = 50: a leading separator goes with an exponent as long as a digit stands between
    // them, which ",e5" lacks.
    QTest::newRow("séparateur en tête, exposant") << ",5e2" << true << 50.0;
    QTest::newRow("plus virgule") << "+,5" << false << 0.0;
    QTest::newRow("moins virgule seul") << "-," << false << 0.0;
    QTest::newRow("deux séparateurs finaux") << "10,," << false << 0.0;
    QTest::newRow("séparateur après décimales") << "1,2," << false << 0.0;
    QTest::newRow("séparateur avant exposant") << ",e5" << false << 0.0;
    // 400 nines exceed the largest double, about 1.8e308. Overflow must be a refusal, not an
    // infinite amount.
    QTest::newRow("400 chiffres") << QString(400, u'9') << false << 0.0;
    QTest::newRow("vide") << "" << false << 0.0;
    // These are digits for Unicode, and QChar::isDigit accepts them, but an amount takes only 0 to
    // 9.
    QTest::newRow("chiffres arabes") << QString::fromUtf8("١٢") << false << 0.0;
}

// Both separators must give the same answer for a row. The closing check then hands the comma form
// to a reader set to the point: "12,5" has to be refused there, not read as 12 or 125.
void TestMoney::parse() {
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QFETCH(double, value);
    for (QChar sep : {QChar(u','), QChar(u'.')}) {
        // Starts at 0 for each separator, so a value left by the first pass cannot satisfy the
        // second.
        double got = 0;
        QCOMPARE(tryParseAmount(withSep(text, sep), sep, &got), ok);
        // The 0.0 of a refused row only fills the column and is not compared.
        if (ok)
            QCOMPARE(got, value);
    }
    // The other separator is never taken for the desktop's one.
    if (ok && text.contains(u','))
        QVERIFY(!tryParseAmount(text, u'.', nullptr));
}

// What an amount field that writes reads: whole cents, however they are typed; a fraction
// of a cent is refused with its own message, a text that is no number with the usual one.
void TestMoney::wholeCents_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("refusal"); // empty when read
    QTest::addColumn<double>("value");
    const QString fraction = QStringLiteral("fraction");
    const QString notANumber = QStringLiteral("nombre");
    QTest::newRow("deux décimales") << "-45,01" << QString() << -45.01;
    QTest::newRow("une décimale") << "12,5" << QString() << 12.5;
    QTest::newRow("entier") << "12" << QString() << 12.0;
    // Zeros past the cents do not make a fraction: "-45,0000" is -45 and "0,010" is one cent.
    QTest::newRow("zéros au-delà des centimes") << "-45,0000" << QString() << -45.0;
    QTest::newRow("centime puis zéro") << "0,010" << QString() << 0.01;
    QTest::newRow("zéro et décimales nulles") << "0,000" << QString() << 0.0;
    QTest::newRow("séparateur final") << "10," << QString() << 10.0;
    // Cents are judged once the exponent is applied, not on the digits typed: 1.5e-1 = 0.15 and
    // 1.2345e2 = 123.45 are read, while 15e-3 = 0.015 and 1.23456e2 = 123.456 are refused.
    QTest::newRow("exposant qui rend les centimes") << "1,5e-1" << QString() << 0.15;
    QTest::newRow("exposant positif") << "1,2345e2" << QString() << 123.45;
    QTest::newRow("zéros avant l'exposant") << "4500e-2" << QString() << 45.0;
    // Nothing is rounded to the nearest cent: -45.005 and -45.006 are refused alike.
    QTest::newRow("trois décimales") << "-45,005" << fraction << 0.0;
    QTest::newRow("trois décimales, la dernière 6") << "-45,006" << fraction << 0.0;
    QTest::newRow("un dixième de centime") << "0,001" << fraction << 0.0;
    QTest::newRow("beaucoup de décimales") << "1,23456789" << fraction << 0.0;
    QTest::newRow("exposant qui en fait trois") << "1,5e-3" << fraction << 0.0;
    QTest::newRow("entier et exposant négatif") << "15e-3" << fraction << 0.0;
    // An exponent this long gets the message for a text that is no number, although the value
    // would be a tiny fraction of a cent.
    QTest::newRow("exposant démesuré") << "1e-99999999999" << notANumber << 0.0;
    QTest::newRow("exposant positif insuffisant") << "1,23456e2" << fraction << 0.0;
    QTest::newRow("pas un nombre") << "12,5x" << notANumber << 0.0;
    QTest::newRow("vide") << "" << notANumber << 0.0;
}

void TestMoney::wholeCents() {
    QFETCH(QString, text);
    QFETCH(QString, refusal);
    QFETCH(double, value);
    for (QChar sep : {QChar(u','), QChar(u'.')}) {
        const QString typed = withSep(text, sep);
        try {
            const double read = parseMoney(typed, sep);
            // Fails a row that should have been refused but was read; the first check in the catch
            // block fails the opposite case.
            QVERIFY2(refusal.isEmpty(), qPrintable(typed));
            QCOMPARE(read, value);
        } catch (const EngineError& e) {
            QVERIFY2(!refusal.isEmpty(), qPrintable(e.message()));
            QCOMPARE(e.message(), refusal == u"fraction" ? fractionOfCentMessage(typed)
                                                         : notANumberMessage(typed));
            QCOMPARE(e.kind(), EngineError::Kind::RefusedInput);
        }
    }
}

void TestMoney::forms_data() {
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("fixed");
    QTest::addColumn<QString>("general");
    QTest::newRow("12.5") << 12.5 << "12,50"
                          << "12,5";
    QTest::newRow("-12.5") << -12.5 << "-12,50"
                           << "-12,5";
    QTest::newRow("0") << 0.0 << "0,00"
                       << "0";
    // 0.125 is exact in binary, so this is a true tie. It goes away from zero, to 0.13 and -0.13,
    // where rounding to even would give 0.12.
    QTest::newRow("demi au-dessus") << 0.125 << "0,13"
                                    << "0,125";
    QTest::newRow("demi négatif") << -0.125 << "-0,13"
                                  << "-0,125";
    // As a double this sum is 0.30000000000000004. The general form must drop that tail and still
    // keep all 11 digits of 123456789,01.
    QTest::newRow("somme flottante") << 0.1 + 0.2 << "0,30"
                                     << "0,3";
    QTest::newRow("grand") << 123456789.01 << "123456789,01"
                           << "123456789,01";
}

void TestMoney::forms() {
    QFETCH(double, value);
    QFETCH(QString, fixed);
    QFETCH(QString, general);
    QCOMPARE(formatFixed2(value, u','), fixed);
    QCOMPARE(formatGeneral(value, u','), general);
    QCOMPARE(formatFixed2(value, u'.'), withSep(fixed, u'.'));
    QCOMPARE(formatGeneral(value, u'.'), withSep(general, u'.'));
}

// The one spelling of the franc echo that follows every amount in euros.
void TestMoney::francEcho_data() {
    QTest::addColumn<QChar>("sep");
    QTest::addColumn<QString>("euros");
    QTest::addColumn<QString>("echo");
    QTest::newRow("comma") << QChar(u',') << "10"
                           << "(soit: 65,60 FF)";
    // 34.25 x 6.55957 = 224.6653, hence 224.67. The rows here are already written with their own
    // separator, so withSep is not used.
    QTest::newRow("point, negative") << QChar(u'.') << "-34.25"
                                     << "(soit: -224.67 FF)";
    QTest::newRow("empty counts as 0") << QChar(u',') << ""
                                       << "(soit: 0,00 FF)";
    QTest::newRow("lone minus") << QChar(u',') << "-"
                                << "(soit: 0,00 FF)";
}

void TestMoney::francEcho() {
    QFETCH(QChar, sep);
    QFETCH(QString, euros);
    // The engine:: prefix is needed: inside the class the plain name finds the slot, which takes
    // no argument.
    QTEST(engine::francEcho(euros, sep), "echo");
}

void TestMoney::keyFilter_data() {
    QTest::addColumn<QChar>("sep");
    QTest::addColumn<QChar>("key");
    QTest::addColumn<QChar>("expected");
    // The point and comma keys both type the separator in force.
    QTest::newRow(", point devient virgule") << QChar(u',') << QChar(u'.') << QChar(u',');
    QTest::newRow(", virgule reste") << QChar(u',') << QChar(u',') << QChar(u',');
    QTest::newRow(". virgule devient point") << QChar(u'.') << QChar(u',') << QChar(u'.');
    QTest::newRow("chiffre") << QChar(u',') << QChar(u'7') << QChar(u'7');
    QTest::newRow("moins") << QChar(u',') << QChar(u'-') << QChar(u'-');
    // Codes 8 (backspace) and 13 (enter) must pass unchanged, or a filtered field would lose those
    // keys.
    QTest::newRow("retour arrière") << QChar(u',') << QChar(8) << QChar(8);
    QTest::newRow("entrée") << QChar(u',') << QChar(13) << QChar(13);
    // A null QChar is the answer for a key that is dropped.
    QTest::newRow("lettre") << QChar(u',') << QChar(u'a') << QChar();
    QTest::newRow("plus") << QChar(u',') << QChar(u'+') << QChar();
    QTest::newRow("blanc") << QChar(u',') << QChar(u' ') << QChar();
}

void TestMoney::keyFilter() {
    QFETCH(QChar, sep);
    QFETCH(QChar, key);
    QFETCH(QChar, expected);
    QCOMPARE(amountKeyFilter(key, sep), expected);
}

void TestMoney::debitOK_data() {
    QTest::addColumn<QString>("type");
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QDate>("reference");
    QTest::addColumn<bool>("counts");
    const QDate op(2001, 3, 20);
    // A deferred operation is left out while the reference date is in its own month, even on the
    // last day, and counts from the first of the next.
    QTest::newRow("différé même mois") << TypeDiffere << op << QDate(2001, 3, 31) << false;
    QTest::newRow("différé mois suivant") << TypeDiffere << op << QDate(2001, 4, 1) << true;
    // Same month number, other year: comparing months alone would wrongly leave it out.
    QTest::newRow("différé autre année") << TypeDiffere << op << QDate(2002, 3, 20) << true;
    QTest::newRow("immédiat") << TypeImmediat << op << QDate(2001, 3, 20) << true;
    QTest::newRow("série") << QStringLiteral("VirAuto3") << op << QDate(2001, 3, 31) << true;
    // Only the exact spelling of the deferred type defers. With a capital letter it is an ordinary
    // type and counts at once.
    QTest::newRow("casse différente")
        << QStringLiteral("Différé fin mois") << op << QDate(2001, 3, 31) << true;
}

void TestMoney::debitOK() {
    QFETCH(QString, type);
    QFETCH(QDate, date);
    QFETCH(QDate, reference);
    QFETCH(bool, counts);
    QCOMPARE(countsInBalance(type, date, reference), counts);
}

// Runs the slots without creating an application object, so a check that needs one cannot be added
// under this macro. The .moc include below is required because the Q_OBJECT class is declared in a
// .cpp file.
QTEST_APPLESS_MAIN(TestMoney)
#include "tst_Money.moc"
