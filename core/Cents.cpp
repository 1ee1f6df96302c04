/*
 * Converts money between euros as a double, typed text and whole cents. Both readers return
 * nothing for an amount beyond CentsMax in either direction, so the sums made here stay well
 * inside 64 bits. Within that limit, readCents reads back what centsText writes with the same
 * separator.
 */
#include "Cents.h"

#include <cmath>

namespace engine {

std::optional<Cents> centsOf(double euros) {
    if (!std::isfinite(euros))
        return std::nullopt;
    const double cents = std::round(euros * 100.0);
    // Tested while still a double: casting one too large for qint64 would be undefined.
    if (std::fabs(cents) > static_cast<double>(CentsMax))
        return std::nullopt;
    return static_cast<Cents>(cents);
}

std::optional<Cents> readCents(const QString& text, QChar decimalSeparator) {
    const QString t = text.trimmed();
    const qsizetype n = t.size();
    qsizetype i = 0;
    bool negative = false;
    if (i < n && (t[i] == u'-' || t[i] == u'+'))
        negative = t[i++] == u'-';
    const auto digit = [&](qsizetype at) { return at < n && t[at] >= u'0' && t[at] <= u'9'; };
    if (!digit(i))
        return std::nullopt;
    Cents euros = 0;
    for (; digit(i); ++i) {
        euros = euros * 10 + (t[i].unicode() - u'0');
        // Checked at each digit, so a long run of digits stops before the multiplication can
        // overflow.
        if (euros > CentsMax / 100)
            return std::nullopt;
    }
    Cents cents = 0;
    if (i < n && t[i] == decimalSeparator) {
        ++i;
        if (!digit(i))
            return std::nullopt;
        for (int place = 0; digit(i); ++i, ++place) {
            const int d = t[i].unicode() - u'0';
            // The first decimal counts tens of cents: "12,5" and "12,500" both give 1200 + 50 =
            // 1250.
            if (place == 0)
                cents += qint64(d) * 10;
            else if (place == 1)
                cents += d;
            else if (d != 0)
                return std::nullopt; // a fraction of a cent
        }
    }
    if (i != n)
        return std::nullopt;
    const Cents value = euros * 100 + cents;
    // "10000000000000,01" passes the check on euros but ends one cent over.
    if (value > CentsMax)
        return std::nullopt;
    return negative ? -value : value;
}

QString centsText(Cents value, QChar decimalSeparator) {
    // The sign is set apart because -5 / 100 is 0: -5 must read "-0,05".
    const bool negative = value < 0;
    const Cents magnitude = negative ? -value : value;
    QString text = QString::number(magnitude / 100) + decimalSeparator +
                   QStringLiteral("%1").arg(magnitude % 100, 2, 10, QChar(u'0'));
    if (negative)
        text.prepend(u'-');
    return text;
}

} // namespace engine
