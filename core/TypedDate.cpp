/*
 * Reads a typed date in steps: the text is cut at its separators, the number and length of the
 * parts decide which is day, month and year, and the result is checked against the calendar and
 * then the bounds. Whatever was not typed comes from the given today, so the result depends on the
 * arguments alone. The first step that fails returns its message with an invalid date, which is
 * what makes ok() false.
 */
#include "TypedDate.h"

#include <QStringList>

namespace engine {

namespace {

const QString Form = QStringLiteral("dd/MM/yyyy");

bool isSeparator(QChar c) {
    return c == u'/' || c == u'.' || c == u'-' || c == u' ';
}

TypedDate refused(const QString& message) {
    return {QDate(), message};
}

TypedDate unreadable(const QString& text) {
    return refused(QStringLiteral("« %1 » n'est pas une date : tapez le jour, le mois et "
                                  "l'année, par exemple 13/07/2022.")
                       .arg(text));
}

// A two-digit year is the one of that ending nearest to today, from 80 years back to 20
// years ahead.
int fullYear(int twoDigits, int thisYear) {
    // In 2022 the result runs from 1943 to 2042: "42" gives 2042, while "43" gives 2043, too far
    // ahead, so 1943. The other correction serves late in a century: in 2090, "05" gives 2005
    // first, then 2105.
    int year = thisYear - thisYear % 100 + twoDigits;
    if (year > thisYear + 20)
        year -= 100;
    else if (year <= thisYear - 80)
        year += 100;
    return year;
}

// Only 0 to 9 pass, so a sign is refused before toInt() could accept it. An empty part, as between
// the slashes of "13//07", is refused too.
bool allDigits(const QString& part) {
    if (part.isEmpty())
        return false;
    for (QChar c : part)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

} // namespace

TypedDate readTypedDate(const QString& typed, const QDate& today, const QDate& earliest,
                        const QDate& latest) {
    QString text = typed.trimmed();
    if (text.isEmpty())
        return refused(QStringLiteral("Tapez une date : le jour, le mois et l'année, par "
                                      "exemple 13/07/2022."));
    // "13/07/" is read as "13/07": the separator only told that the month came next.
    if (isSeparator(text.back()))
        text.chop(1);

    // Separators may be mixed, as in "13/07-2022". The last part has no separator after it and is
    // added once the loop is over.
    QStringList parts;
    QString part;
    for (QChar c : text) {
        if (isSeparator(c)) {
            parts << part;
            part.clear();
        } else {
            part += c;
        }
    }
    parts << part;
    for (const QString& p : parts)
        if (!allDigits(p))
            return unreadable(typed.trimmed());

    // The month and year of today stand until the typed text replaces them: on 05/07/2022, "13"
    // gives 13/07/2022.
    int day = 0;
    int month = today.month();
    int year = today.year();
    QString yearText;
    if (parts.size() == 1) {
        const QString& digits = parts.first();
        // Without separators the length decides: "1307" is day and month, "130722" adds a
        // two-digit year and "13072022" a full one. For four digits mid(4) is empty, so the year
        // stays this year. Other lengths, such as "137", could be cut in more than one way and are
        // refused.
        switch (digits.size()) {
        case 1:
        case 2:
            day = digits.toInt();
            break;
        case 4:
        case 6:
        case 8:
            day = digits.left(2).toInt();
            month = digits.mid(2, 2).toInt();
            yearText = digits.mid(4);
            break;
        default:
            return unreadable(typed.trimmed());
        }
    } else if (parts.size() == 3 && parts.at(0).size() == 4 && parts.at(1).size() <= 2 &&
               parts.at(2).size() <= 2) {
        // Four digits in front can only be a year, so the order is year, month, day, whatever the
        // separator. This year is taken as typed and leaves yearText empty.
        year = parts.at(0).toInt();
        month = parts.at(1).toInt();
        day = parts.at(2).toInt();
    } else if (parts.size() <= 3 && parts.at(0).size() <= 2 && parts.at(1).size() <= 2) {
        day = parts.at(0).toInt();
        month = parts.at(1).toInt();
        if (parts.size() == 3)
            yearText = parts.at(2);
    } else {
        return unreadable(typed.trimmed());
    }
    if (!yearText.isEmpty()) {
        // Only two or four digits make a year: "13/07/022" is refused as unreadable.
        if (yearText.size() == 2)
            year = fullYear(yearText.toInt(), today.year());
        else if (yearText.size() == 4)
            year = yearText.toInt();
        else
            return unreadable(typed.trimmed());
    }

    // QDate makes an impossible day invalid instead of moving it, so "31/2/22" typed in 2022 is
    // answered with 31/02/2022 in the message.
    const QDate date(year, month, day);
    if (!date.isValid() || year < 1)
        return refused(QStringLiteral("Le %1/%2/%3 n'existe pas.")
                           .arg(day, 2, 10, QLatin1Char('0'))
                           .arg(month, 2, 10, QLatin1Char('0'))
                           .arg(year, 4, 10, QLatin1Char('0')));
    // Both bounds are themselves allowed, and an invalid QDate as a bound means no limit on that
    // side.
    if (earliest.isValid() && date < earliest)
        return refused(
            QStringLiteral("La date ne peut pas être avant le %1.").arg(earliest.toString(Form)));
    if (latest.isValid() && date > latest)
        return refused(
            QStringLiteral("La date ne peut pas être après le %1.").arg(latest.toString(Form)));
    return {date, QString()};
}

} // namespace engine
