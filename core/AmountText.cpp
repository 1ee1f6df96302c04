/*
 * Converts typed amounts to numbers and numbers back to text, with the euro/franc conversion, a
 * key filter and short dates alongside. All reading goes through tryParseAmount(): parseAmount()
 * turns its refusal into an exception, parseMoney() then refuses fractions of a cent, and
 * amountForEcho() first lets through the texts that count as 0. Two-decimal output goes through
 * roundedFixed(), which rounds on decimal digits held as text. Most functions take the separator
 * as an argument; amountText() and the date functions read the desktop's conventions themselves.
 */
#include "AmountText.h"

#include "Conventions.h"
#include "EngineError.h"

#include <algorithm>
#include <cmath>

namespace engine {

QString notANumberMessage(const QString& text) {
    return QStringLiteral("'%1' n'est pas une valeur en virgule flottante correcte").arg(text);
}

bool tryParseAmount(const QString& text, QChar decimalSeparator, double* value) {
    const QString t = text.trimmed();
    qsizetype i = 0;
    const qsizetype n = t.size();
    QString normal;
    normal.reserve(n);
    if (i < n && (t[i] == u'-' || t[i] == u'+'))
        normal += t[i++];
    const bool signed_ = i > 0;
    const qsizetype intStart = i;
    // isDigit() also accepts the digits of other scripts; the bound of 128 keeps only 0 to 9.
    while (i < n && t[i].isDigit() && t[i].unicode() < 128)
        normal += t[i++];
    const bool intDigits = i > intStart;
    // A missing side of the separator reads as nothing ("10," is 10, ",5" is 0,5), but
    // the number needs a digit, and a sign goes straight before one ("-,5" is refused).
    if (!intDigits && (signed_ || i == n || t[i] != decimalSeparator))
        return false;
    if (i < n && t[i] == decimalSeparator) {
        normal += intDigits ? QStringLiteral(".") : QStringLiteral("0.");
        ++i;
        const qsizetype fracStart = i;
        while (i < n && t[i].isDigit() && t[i].unicode() < 128)
            normal += t[i++];
        if (i == fracStart) {
            if (!intDigits)
                return false;
            normal += u'0';
        }
    }
    if (i < n && (t[i] == u'e' || t[i] == u'E')) {
        normal += u'e';
        ++i;
        if (i < n && (t[i] == u'-' || t[i] == u'+'))
            normal += t[i++];
        const qsizetype expStart = i;
        while (i < n && t[i].isDigit() && t[i].unicode() < 128)
            normal += t[i++];
        if (i == expStart)
            return false;
    }
    // Anything left over refuses the whole text, such as a space between thousands or a '.' when
    // the separator is a comma.
    if (i != n)
        return false;
    bool ok = false;
    const double v = normal.toDouble(&ok);
    // A well-formed text can still exceed the range of a double, as "1e999" does.
    if (!ok || !std::isfinite(v))
        return false;
    if (value)
        *value = v;
    return true;
}

double parseAmount(const QString& text, QChar decimalSeparator) {
    double v = 0;
    if (!tryParseAmount(text, decimalSeparator, &v))
        throw EngineError(notANumberMessage(text), EngineError::Kind::RefusedInput);
    return v;
}

QString fractionOfCentMessage(const QString& text) {
    return QStringLiteral("'%1' n'est pas un montant correct : deux décimales au plus.").arg(text);
}

// Works on the typed digits because a double cannot hold most decimal amounts exactly. The text
// must already have passed tryParseAmount(), as nothing is validated here.
bool hasFractionOfCent(const QString& text, QChar decimalSeparator) {
    const QString t = text.trimmed();
    const qsizetype n = t.size();
    qsizetype i = 0;
    const auto digit = [&](qsizetype at) { return at < n && t[at] >= u'0' && t[at] <= u'9'; };
    if (i < n && (t[i] == u'-' || t[i] == u'+'))
        ++i;
    // The digits without their trailing zeros, and the places after the separator.
    qsizetype lastNonZero = -1; // counted in digits
    qsizetype count = 0;
    qsizetype decimals = 0;
    for (; digit(i); ++i, ++count)
        if (t[i] != u'0')
            lastNonZero = count;
    if (i < n && t[i] == decimalSeparator) {
        ++i;
        for (; digit(i); ++i, ++count, ++decimals)
            if (t[i] != u'0')
                lastNonZero = count;
    }
    // Without this exit "0e-5" would come out as 0 - 1 + 5 = 4 decimals and be taken for a
    // fraction of a cent.
    if (lastNonZero < 0)
        return false; // zero
    qsizetype exponent = 0;
    if (i < n && (t[i] == u'e' || t[i] == u'E')) {
        ++i;
        const bool negative = i < n && t[i] == u'-';
        if (i < n && (t[i] == u'-' || t[i] == u'+'))
            ++i;
        // The cap keeps a very long exponent from overflowing.
        for (; digit(i); ++i)
            exponent = std::min<qsizetype>(exponent * 10 + (t[i].unicode() - u'0'), 100000);
        if (negative)
            exponent = -exponent;
    }
    // "-45,000" has 5 digits, the last non-zero at index 1, so 3 trailing zeros and 3 - 3 - 0 = 0
    // decimals. "1500e-3" gives 0 - 2 + 3 = 1, and "1e-3" gives 0 - 0 + 3 = 3, which is too many.
    const qsizetype trailingZeros = count - 1 - lastNonZero;
    return decimals - trailingZeros - exponent > 2;
}

double parseMoney(const QString& text, QChar decimalSeparator) {
    // Parsed first, so that a text that is no number gets that message and the check below sees
    // only readable text.
    const double value = parseAmount(text, decimalSeparator);
    if (hasFractionOfCent(text, decimalSeparator))
        throw EngineError(fractionOfCentMessage(text), EngineError::Kind::RefusedInput);
    return value;
}

namespace {

// Rounds the 18-significant-digit decimal form of value to `decimals` places,
// a half away from zero, and writes it in fixed notation.
QString roundedFixed(double value, int decimals, QChar sep) {
    if (!std::isfinite(value))
        return QString::number(value);
    const bool negative = std::signbit(value);
    // The sign is set aside and put back at the end. 1.005 is stored slightly low and gives
    // 1.00499999999999989, hence "1.00", while 0.125 is exact and rounds up to "0.13".
    const QString sci = QString::number(std::fabs(value), 'e', 17); // d.ddddde±xx
    const qsizetype ePos = sci.indexOf(u'e');
    QString digits = sci.left(ePos);
    digits.remove(u'.');
    const int exponent = sci.mid(ePos + 1).toInt();
    // digits represent d.dddd * 10^exponent; position of the decimal point in digits:
    int pointPos = exponent + 1;
    // Small values need zeros in front: 0.004 has exponent -3, so two zeros are added, the digits
    // start with 004 and the result is "0.00".
    if (pointPos < 0) {
        digits.prepend(QString(-pointPos, u'0'));
        pointPos = 0;
    }
    const int keep = pointPos + decimals;
    // Large values have fewer digits than places to keep; the padding guarantees that digits[keep]
    // exists.
    if (digits.size() < keep + 1)
        digits.append(QString(keep + 1 - digits.size(), u'0'));
    const bool roundUp = digits[keep] >= u'5';
    QString kept = digits.left(keep);
    if (roundUp) {
        int k = kept.size() - 1;
        // Carries through the nines: 99.996 keeps "9999", which turns into "0000", gets a 1 in
        // front and moves the point, giving "100.00".
        while (k >= 0 && kept[k] == u'9') {
            kept[k] = u'0';
            --k;
        }
        if (k >= 0)
            kept[k] = QChar(kept[k].unicode() + 1);
        else {
            kept.prepend(u'1');
            ++pointPos;
        }
    }
    QString intPart = kept.left(pointPos);
    QString fracPart = kept.mid(pointPos);
    while (intPart.size() > 1 && intPart[0] == u'0')
        intPart.remove(0, 1);
    if (intPart.isEmpty())
        intPart = QStringLiteral("0");
    QString result = intPart;
    if (decimals > 0)
        result += sep + fracPart;
    // Tested after rounding, so that -0.004 shows as "0.00" and not "-0.00".
    const bool allZero = std::none_of(result.cbegin(), result.cend(),
                                      [](QChar c) { return c >= u'1' && c <= u'9'; });
    if (negative && !allZero)
        result.prepend(u'-');
    return result;
}

// The product or quotient is computed in long double and brought back to double once, before
// rounding to cents: 10 euros give 65.5957, shown as 65.60.
QString convert(const QString& text, QChar sep, bool toFrancs) {
    const long double amount = amountForEcho(text, sep);
    const double result =
        static_cast<double>(toFrancs ? amount * FrancsParEuro : amount / FrancsParEuro);
    return formatConversion(result, sep);
}

} // namespace

QString formatConversion(double value, QChar sep) {
    return roundedFixed(value, 2, sep);
}

QString formatFixed2(double value, QChar sep) {
    return roundedFixed(value, 2, sep);
}

QString amountText(double value) {
    return formatFixed2(value, conventions().decimalSeparator);
}

QString formatGeneral(double value, QChar sep) {
    // Also catches negative zero, which would otherwise keep its sign.
    if (value == 0)
        return QStringLiteral("0");
    // Fifteen digits hide binary noise: 0.1 + 0.2 gives "0.3". Large values use an exponent, and
    // 1e+20 is rewritten below as "1E20".
    QString s = QString::number(value, 'g', 15);
    if (s.contains(u'e')) {
        s.replace(u'e', u'E');
        s.replace(QStringLiteral("E+"), QStringLiteral("E"));
    }
    s.replace(u'.', sep);
    return s;
}

QString euroToFranc(const QString& text, QChar sep) {
    return convert(text, sep, true);
}

QString francEcho(const QString& euros, QChar decimalSeparator) {
    return QStringLiteral("(soit: ") + euroToFranc(euros, decimalSeparator) +
           QStringLiteral(" FF)");
}

QString francToEuro(const QString& text, QChar sep) {
    return convert(text, sep, false);
}

double amountForEcho(const QString& text, QChar sep) {
    // The text is read as an amount field's command reads it, so that the echo shows a
    // value exactly when the command would write one; a trailing separator needs no
    // dropping, since the reading takes "10," as 10.
    if (text.isEmpty() || text == QStringLiteral("-"))
        return 0;
    return parseAmount(text, sep);
}

// The separator is swapped before the test, so either key works. Codes 8 and 13 are Backspace and
// Enter. Position is not checked: a second minus gets through and is left to the parser to refuse.
// The letter e is dropped, although the parser reads exponents.
QChar amountKeyFilter(QChar key, QChar sep) {
    if (sep == u'.' && key == u',')
        key = u'.';
    else if (sep != u'.' && key == u'.')
        key = u',';
    const char16_t c = key.unicode();
    if (c == 8 || c == 13 || c == u',' || c == u'-' || c == u'.' || (c >= u'0' && c <= u'9'))
        return key;
    return QChar();
}

QString shortDateText(const QDate& date) {
    return date.toString(conventions().shortDateFormat);
}

// The desktop's format is tried first. The fallback reads the day before the month whatever that
// format is, and callers must check isValid() on the result.
QDate parseShortDate(const QString& text) {
    const QString t = text.trimmed();
    QDate d = QDate::fromString(t, conventions().shortDateFormat);
    if (!d.isValid()) // also accept a day or month written with one digit
        d = QDate::fromString(t, QStringLiteral("d/M/yyyy"));
    return d;
}

} // namespace engine
