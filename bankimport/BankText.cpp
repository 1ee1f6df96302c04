/*
 * Decodes the text of bank files and reads the values written in it: amounts, dates and labels.
 * Amounts and dates may be ambiguous one by one, so separateurDecimal and ordreDates weigh many
 * samples, and their answer can then be given to readCents and buildDate. Text that does not read
 * gives an empty optional or an invalid date, not an exception, which leaves the message to the
 * caller. Labels are reduced to plain capitals by normalizeLabel, on which labelWords and part of
 * purchaseDate rest.
 */
#include "BankText.h"

#include "Conventions.h"
#include "Windows1252.h"

#include <QRegularExpression>
#include <QSet>
#include <QStringDecoder>
#include <array>

namespace engine::BankText {

namespace {

// QChar::isDigit also accepts the digits of other scripts, for which the subtraction of '0' used
// in readCents would give a wrong value.
bool isAsciiDigit(QChar c) {
    return c.unicode() >= u'0' && c.unicode() <= u'9';
}

// ISO-8859-15 differs from ISO-8859-1 in eight places.
QString decodeLatin9(const QByteArray& bytes) {
    // Latin-1 maps each byte to the code point of the same value, so the cases below can be read
    // as byte values of the file.
    QString out = QStringDecoder(QStringConverter::Latin1)(bytes);
    for (QChar& c : out) {
        switch (c.unicode()) {
        case 0xA4:
            c = QChar(0x20AC);
            break;
        case 0xA6:
            c = QChar(0x0160);
            break;
        case 0xA8:
            c = QChar(0x0161);
            break;
        case 0xB4:
            c = QChar(0x017D);
            break;
        case 0xB8:
            c = QChar(0x017E);
            break;
        case 0xBC:
            c = QChar(0x0152);
            break;
        case 0xBD:
            c = QChar(0x0153);
            break;
        case 0xBE:
            c = QChar(0x0178);
            break;
        default:
            break;
        }
    }
    return out;
}

// The charset named in the first lines: "CHARSET:1252" of an OFX 1 header or
// encoding="..." of an XML declaration.
QString declaredCharset(const QByteArray& bytes) {
    const QString head = QString::fromLatin1(bytes.left(4096));
    static const QRegularExpression ofx(QStringLiteral("CHARSET\\s*:\\s*([A-Za-z0-9_\\-]+)"),
                                        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression xml(
        QStringLiteral("encoding\\s*=\\s*[\"']([A-Za-z0-9_\\-]+)[\"']"),
        QRegularExpression::CaseInsensitiveOption);
    // The answer comes back in capitals without dashes or underscores, so that "iso-8859-1" and
    // "ISO_8859-1" both give ISO88591, the form decoder compares with.
    for (const QRegularExpression* re : {&xml, &ofx}) {
        const QRegularExpressionMatch m = re->match(head);
        if (m.hasMatch())
            return m.captured(1).toUpper().remove(u'_').remove(u'-');
    }
    return {};
}

// Strips blanks, thousands spaces and the currency around an amount, and reads its sign.
struct CleanAmount {
    QString digits; // digits, "." and ","
    bool negative = false;
    bool ok = false;
};

CleanAmount cleanAmount(QStringView text) {
    CleanAmount out;
    QString s;
    s.reserve(text.size());
    // Blanks and apostrophes go wherever they stand, so "1 234,50" and "1'234,50" both become
    // "1234,50". The typographic minus becomes a plain one here, so that the sign tests below need
    // to know a single form.
    for (const QChar c : text) {
        if (c.isSpace() || c == QChar(0x00A0) || c == QChar(0x202F) || c == QChar(0x2009) ||
            c == u'\'' || c == QChar(0x2019))
            continue;
        s += c == QChar(0x2212) ? QChar(u'-') : c;
    }
    // EUROS must stand before EUR: with the short word first, a leading "EUROS" would lose three
    // letters and leave "OS" in the amount.
    static const std::array<QString, 3> currencies = {QStringLiteral("EUROS"),
                                                      QStringLiteral("EUR"), QStringLiteral("€")};
    // Repeats until a pass removes nothing, since one pass may take a word from one end only:
    // "EUR12EUR" needs two. It ends because each further pass requires a shorter string.
    for (bool changed = true; changed;) {
        changed = false;
        for (const QString& word : currencies) {
            if (s.endsWith(word, Qt::CaseInsensitive)) {
                s.chop(word.size());
                changed = true;
            } else if (s.startsWith(word, Qt::CaseInsensitive)) {
                s.remove(0, word.size());
                changed = true;
            }
        }
    }
    // Accounting style: "(12,00)" is a debit. The brackets are looked for after the currency has
    // gone, so "(12,00) €" works too.
    if (s.size() >= 2 && s.startsWith(u'(') && s.endsWith(u')')) {
        out.negative = true;
        s = s.mid(1, s.size() - 2);
    }
    if (!s.isEmpty() && (s.front() == u'-' || s.front() == u'+')) {
        // A sign inside brackets flips the result instead of setting it, so "(-5)" is positive.
        // One sign is removed at most: "-5-" keeps its last minus and fails the character check
        // below.
        out.negative = out.negative != (s.front() == u'-');
        s.remove(0, 1);
    } else if (!s.isEmpty() && (s.back() == u'-' || s.back() == u'+')) {
        out.negative = out.negative != (s.back() == u'-');
        s.chop(1);
    }
    bool digit = false;
    for (const QChar c : s) {
        if (isAsciiDigit(c))
            digit = true;
        else if (c != u'.' && c != u',')
            return out;
    }
    out.digits = s;
    // At least one digit is required, so that an empty cell or a lone "." is not taken for zero.
    out.ok = digit;
    return out;
}

// Words too common in bank labels to tell one payee from another. Entries must be written as
// normalizeLabel gives them, in capitals without accents, or labelWords will not match them;
// entries under three letters would be useless, as it drops such words anyway.
const QSet<QString>& motsCommuns() {
    static const QSet<QString> words = {
        QStringLiteral("CARTE"),
        QStringLiteral("PRLV"),
        QStringLiteral("SEPA"),
        QStringLiteral("VIR"),
        QStringLiteral("VIREMENT"),
        QStringLiteral("PRELEVEMENT"),
        QStringLiteral("PRELEVMNT"),
        QStringLiteral("FACT"),
        QStringLiteral("FACTURE"),
        QStringLiteral("RETRAIT"),
        QStringLiteral("DAB"),
        QStringLiteral("PAIEMENT"),
        QStringLiteral("ACHAT"),
        QStringLiteral("INST"),
        QStringLiteral("RECU"),
        QStringLiteral("EMIS"),
        QStringLiteral("REF"),
        QStringLiteral("DATE"),
        QStringLiteral("MME"),
        QStringLiteral("MLLE"),
        QStringLiteral("DES"),
        QStringLiteral("LES"),
        QStringLiteral("POUR"),
        QStringLiteral("PAR"),
        QStringLiteral("AVEC"),
        QStringLiteral("SUR"),
        QStringLiteral("EUR"),
        QStringLiteral("EUROS"),
        QStringLiteral("CHQ"),
        QStringLiteral("CHEQUE"),
        QStringLiteral("REMISE"),
        QStringLiteral("DEBIT"),
        QStringLiteral("CREDIT"),
        QStringLiteral("EUROPEEN"),
        QStringLiteral("ECHEANCE"),
        QStringLiteral("MOTIF"),
        QStringLiteral("NUM"),
        QStringLiteral("MANDAT"),
        QStringLiteral("ICS"),
        QStringLiteral("ORDRE"),
        QStringLiteral("FAVEUR"),
        QStringLiteral("DONNEUR"),
        QStringLiteral("BENEF"),
        QStringLiteral("INTERNET"),
        QStringLiteral("WEB"),
        // Months name the period of a bill, not who is paid.
        QStringLiteral("JANVIER"),
        QStringLiteral("FEVRIER"),
        QStringLiteral("MARS"),
        QStringLiteral("AVRIL"),
        QStringLiteral("MAI"),
        QStringLiteral("JUIN"),
        QStringLiteral("JUILLET"),
        QStringLiteral("AOUT"),
        QStringLiteral("SEPTEMBRE"),
        QStringLiteral("OCTOBRE"),
        QStringLiteral("NOVEMBRE"),
        QStringLiteral("DECEMBRE"),
    };
    return words;
}

} // namespace

// Tries the surest evidence first: a byte order mark, then valid UTF-8, then the charset the file
// declares, and last Windows-1252. UTF-8 goes before the declaration because accented text in a
// single-byte charset rarely forms valid UTF-8, whereas a header can be wrong. A pure ASCII file
// passes as UTF-8, with the same text either way.
DecodedText decoder(const QByteArray& bytes) {
    if (const auto bom = QStringConverter::encodingForData(bytes)) {
        QStringDecoder decode(*bom);
        QString text = decode(bytes);
        const bool utf8 = *bom == QStringConverter::Utf8;
        return {text, utf8 ? QStringLiteral("UTF-8") : QStringLiteral("UTF-16")};
    }
    {
        // Stateless makes a sequence cut off at the end of the bytes count as an error; otherwise
        // the decoder would wait for more and report none.
        QStringDecoder utf8(QStringConverter::Utf8, QStringDecoder::Flag::Stateless);
        QString text = utf8(bytes);
        if (!utf8.hasError())
            return {text, QStringLiteral("UTF-8")};
    }
    const QString charset = declaredCharset(bytes);
    if (charset == QStringLiteral("ISO88591") || charset == QStringLiteral("LATIN1") ||
        charset == QStringLiteral("88591"))
        return {QStringDecoder(QStringConverter::Latin1)(bytes), QStringLiteral("ISO-8859-1")};
    if (charset == QStringLiteral("ISO885915") || charset == QStringLiteral("LATIN9") ||
        charset == QStringLiteral("885915"))
        return {decodeLatin9(bytes), QStringLiteral("ISO-8859-15")};
    // Also reached by a declared 1252 and by a charset name not handled above.
    return {Windows1252::decode(bytes), QStringLiteral("Windows-1252")};
}

// Works in whole numbers throughout, so no cent is lost to rounding. A null decimal means that the
// sign is to be worked out from this amount alone. "1.234,50" has its comma last, so the comma is
// the decimal sign, the groups "1" and "234" join into 1234, and the result is 123450.
std::optional<qint64> readCents(QStringView text, QChar decimal) {
    const CleanAmount clean = cleanAmount(text);
    if (!clean.ok)
        return std::nullopt;
    const QString& s = clean.digits;
    QChar dec = decimal;
    QChar thousands;
    const qsizetype dots = s.count(u'.');
    const qsizetype commas = s.count(u',');
    // With both signs present the last one is the decimal. A sign seen once is taken as the
    // decimal even before three digits: "1,234" is then refused below for its third decimal,
    // rather than guessed to be 1234.
    if (dec.isNull()) {
        if (dots > 0 && commas > 0)
            dec = s.lastIndexOf(u'.') > s.lastIndexOf(u',') ? u'.' : u',';
        else if (dots > 1 || commas > 1)
            dec = dots > 1 ? u',' : u'.'; // the repeated one groups thousands
        else
            dec = dots > 0 ? u'.' : u',';
    }
    thousands = dec == u'.' ? u',' : u'.';
    if (s.count(dec) > 1)
        return std::nullopt;
    const qsizetype decPos = s.indexOf(dec);
    const QString intPart = decPos < 0 ? s : s.left(decPos);
    const QString frac = decPos < 0 ? QString() : s.mid(decPos + 1);
    // A grouping sign after the decimal one shows that the decimal sign does not suit this amount:
    // "1.234,50" read with "." stops here.
    if (frac.contains(thousands))
        return std::nullopt;
    QString digits;
    if (intPart.contains(thousands)) {
        const QStringList groups = intPart.split(thousands);
        for (qsizetype i = 0; i < groups.size(); ++i) {
            const qsizetype size = groups[i].size();
            // The first group has one to three digits and the others exactly three, so "1.234.567"
            // passes while "12.34,50" is refused.
            if ((i == 0 && (size < 1 || size > 3)) || (i > 0 && size != 3))
                return std::nullopt;
        }
        digits = groups.join(QString());
    } else {
        digits = intPart;
    }
    if (digits.isEmpty() && frac.isEmpty())
        return std::nullopt;
    // Fifteen digits times 100 stay below 10^17, well within qint64, so the arithmetic below
    // cannot overflow.
    if (digits.size() > 15)
        return std::nullopt;
    qint64 cents = 0;
    for (const QChar c : digits)
        cents = cents * 10 + (c.unicode() - u'0');
    cents *= 100;
    // The first decimal counts tens of cents, so "12,5" gives 1250. Further decimals are accepted
    // when they are zeros: "12,500" is the same amount, "12,505" is refused.
    for (qsizetype i = 0; i < frac.size(); ++i) {
        const int d = frac[i].unicode() - u'0';
        if (i == 0)
            cents += qint64(d) * 10;
        else if (i == 1)
            cents += d;
        else if (d != 0)
            return std::nullopt; // not a whole number of cents
    }
    return clean.negative ? -cents : cents;
}

// Each readable amount votes for a sign, and those that prove nothing abstain.
QChar separateurDecimal(const QStringList& amounts) {
    int dot = 0;
    int comma = 0;
    for (const QString& text : amounts) {
        const CleanAmount clean = cleanAmount(text);
        if (!clean.ok)
            continue;
        const QString& s = clean.digits;
        const qsizetype lastDot = s.lastIndexOf(u'.');
        const qsizetype lastComma = s.lastIndexOf(u',');
        if (lastDot >= 0 && lastComma >= 0) {
            (lastDot > lastComma ? dot : comma) += 1;
            continue;
        }
        const qsizetype pos = qMax(lastDot, lastComma);
        if (pos < 0)
            continue;
        const QChar sep = s[pos];
        // A repeated sign groups thousands, so "1.234.567" votes for the comma. A single sign
        // followed by exactly three digits, as in "1.234", could be either and does not vote;
        // "12.5" votes for the dot.
        if (s.count(sep) > 1)
            (sep == u'.' ? comma : dot) += 1;
        else if (s.size() - pos - 1 != 3)
            (sep == u'.' ? dot : comma) += 1;
    }
    // A tie, or no vote at all, gives the comma.
    return dot > comma ? QChar(u'.') : QChar(u',');
}

std::optional<RawDate> splitDate(QStringView text) {
    // A time after the date is accepted and ignored, as in "12/03/2024 14:30". The anchors refuse
    // a cell where other text surrounds the date.
    static const QRegularExpression re(
        QStringLiteral("^\\s*(\\d{1,4})\\s*[./\\-]\\s*(\\d{1,2})\\s*(['./\\-])\\s*(\\d{2,4})"
                       "(?:[ T]+\\d{1,2}[:h]\\d{2}(?::\\d{2}(?:\\.\\d+)?)?)?\\s*$"));
    // Most cells of a CSV file are not dates: they are told apart before the pattern runs.
    qsizetype start = 0;
    while (start < text.size() && text[start].unicode() < 0x80 && text[start].isSpace())
        ++start;
    if (start == text.size() || !isAsciiDigit(text[start]))
        return std::nullopt;
    const QRegularExpressionMatch m = re.match(text.toString());
    if (!m.hasMatch())
        return std::nullopt;
    const QStringView first = m.capturedView(1);
    const QStringView last = m.capturedView(4);
    RawDate date;
    // Four digits first mean year, month, day, so premier holds the month: "2024-03-12" gives
    // 2024, 3, 12. The numbers are not checked against the calendar here; that is left to
    // buildDate.
    if (first.size() == 4) {
        if (last.size() > 2)
            return std::nullopt;
        date.iso = true;
        date.annee = first.toInt();
        date.premier = m.capturedView(2).toInt();
        date.second = last.toInt();
        return date;
    }
    if (first.size() > 2 || last.size() == 3)
        return std::nullopt;
    date.premier = first.toInt();
    date.second = m.capturedView(2).toInt();
    date.annee = last.toInt();
    if (last.size() == 2) {
        // Quicken writes the years from 2000 on with an apostrophe.
        if (m.capturedView(3) == u"'" || date.annee < 70)
            date.annee += 2000;
        else
            date.annee += 1900;
    }
    return date;
}

DateOrder ordreDates(const std::vector<RawDate>& dates) {
    bool dayFirst = false;
    bool monthFirst = false;
    for (const RawDate& d : dates) {
        if (d.iso)
            continue;
        // A number over 12 cannot be a month: 13/02 proves that the day comes first, 02/13 that
        // the month does. Dates in year order say nothing about the others and are skipped.
        dayFirst = dayFirst || d.premier > 12;
        monthFirst = monthFirst || d.second > 12;
    }
    // Day first is kept when there is no proof, and also when the dates contradict each other.
    return monthFirst && !dayFirst ? DateOrder::MoisJour : DateOrder::JourMois;
}

QDate buildDate(const RawDate& date, DateOrder ordre) {
    // splitDate stores a year-first date as month then day, the same layout as MoisJour, hence the
    // shared branch. A day that does not exist, such as 31/02, gives an invalid QDate.
    if (date.iso || ordre == DateOrder::MoisJour)
        return QDate(date.annee, date.premier, date.second);
    return QDate(date.annee, date.second, date.premier);
}

// Reads the leading YYYYMMDD and ignores what follows: "20240312235900[-5:EST]" gives 12 March
// 2024, the day as written, with no shift for the time zone.
QDate ofxDate(QStringView text) {
    const QStringView t = text.trimmed();
    if (t.size() < 8)
        return {};
    for (qsizetype i = 0; i < 8; ++i) {
        if (!isAsciiDigit(t[i]))
            return {};
    }
    return QDate(t.left(4).toInt(), t.mid(4, 2).toInt(), t.mid(6, 2).toInt());
}

QString normalizeLabel(const QString& text) {
    QString out;
    out.reserve(text.size());
    bool blank = false;
    // A blank is remembered and written just before the next character, which keeps the result
    // free of leading, trailing and doubled spaces: " Café -- crème! " gives "CAFE CREME".
    const auto put = [&](QChar c) {
        if (blank && !out.isEmpty())
            out += u' ';
        blank = false;
        out += c;
    };
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 0x80) {
            if (isAsciiDigit(c) || (u >= u'A' && u <= u'Z'))
                put(c);
            else if (u >= u'a' && u <= u'z')
                put(QChar(u - 32));
            else
                blank = true;
            continue;
        }
        // Unicode does not decompose these ligatures or the sharp s, so the general path below
        // would leave them as they are.
        if (u == 0x0153 || u == 0x0152) { // œ
            put(u'O');
            put(u'E');
            continue;
        }
        if (u == 0x00E6 || u == 0x00C6) { // æ
            put(u'A');
            put(u'E');
            continue;
        }
        if (u == 0x00DF) { // ß
            put(u'S');
            put(u'S');
            continue;
        }
        if (!c.isLetterOrNumber()) {
            // A combining mark is dropped without parting the word: "e" followed by a separate
            // accent must read the same as "é".
            if (!c.isMark())
                blank = true;
            continue;
        }
        // Decomposition splits "é" into "e" and its accent; the accent is skipped and the letter
        // put in capitals.
        const QString decomposed = QString(c).normalized(QString::NormalizationForm_KD);
        for (const QChar d : decomposed) {
            if (!d.isMark())
                put(d.toUpper());
        }
    }
    return out;
}

// Gives the distinct telling words in order of first appearance. Digits part words as spaces do,
// so "CARTE 1203 LIBRAIRIE" gives LIBRAIRIE alone: CARTE is a common word and the number holds no
// letters.
QStringList labelWords(const QString& text) {
    const QString normal = normalizeLabel(text);
    QStringList words;
    qsizetype start = -1;
    const auto flush = [&](qsizetype end) {
        if (start >= 0 && end - start >= 3) {
            QString word = normal.mid(start, end - start);
            if (!motsCommuns().contains(word) && !words.contains(word))
                words << word;
        }
        start = -1;
    };
    for (qsizetype i = 0; i < normal.size(); ++i) {
        const QChar c = normal[i];
        if (c.isLetter()) {
            if (start < 0)
                start = i;
        } else {
            flush(i);
        }
    }
    // The last word has no separator after it, so it would be lost without this call.
    flush(normal.size());
    return words;
}

// Looks for the day of the purchase inside a card label, from the most specific pattern to the
// loosest. A date is accepted if it falls on the posting day or up to 45 days before; otherwise
// the search goes on, and an invalid date means that none was found.
QDate purchaseDate(const QString& label, const QDate& posted) {
    if (!posted.isValid())
        return {};
    const auto inRange = [&](const QDate& d) {
        return d.isValid() && d <= posted && d.daysTo(posted) <= 45;
    };
    // A date without a year takes the posting year, or the one before if that would lie in the
    // future: "28/12" posted on 3 January 2024 is 28 December 2023.
    const auto yearFor = [&](int month, int day) {
        QDate d(posted.year(), month, day);
        if (d.isValid() && d > posted)
            d = QDate(posted.year() - 1, month, day);
        return d;
    };
    const QString normal = normalizeLabel(label);
    static const QRegularExpression fact(QStringLiteral("\\bFACT (\\d{2})(\\d{2})(\\d{2})\\b"));
    static const QRegularExpression cbAfter(QStringLiteral("\\b(\\d{2})(\\d{2})(\\d{2}) CB\\b"));
    for (const QRegularExpression* re : {&fact, &cbAfter}) {
        const QRegularExpressionMatch m = re->match(normal);
        if (m.hasMatch()) {
            // The six digits are day, month and two-digit year: "FACT 120324" is 12 March 2024.
            const QDate d(2000 + m.captured(3).toInt(), m.captured(2).toInt(),
                          m.captured(1).toInt());
            if (inRange(d))
                return d;
        }
    }
    static const QRegularExpression card(QStringLiteral("\\b(CB|CARTE)\\b"));
    // Two numbers around a slash or dot are weak evidence, so they are believed only in a label
    // that names a card.
    if (!card.match(normal).hasMatch())
        return {};
    // This runs on the label as written, since normalizing turns "/" and "." into spaces. The
    // checks on both sides keep it from biting into a longer number: "112/03" does not give 12/03.
    static const QRegularExpression dayMonth(
        QStringLiteral("(?<![\\d/.])(\\d{2})[/.](\\d{2})(?:[/.](\\d{2}|\\d{4}))?(?![\\d/.])"));
    for (auto it = dayMonth.globalMatch(label); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const int day = m.captured(1).toInt();
        const int month = m.captured(2).toInt();
        QDate d;
        if (m.capturedLength(3) > 0) {
            int year = m.captured(3).toInt();
            if (year < 100)
                year += 2000;
            d = QDate(year, month, day);
        } else {
            d = yearFor(month, day);
        }
        if (inRange(d))
            return d;
    }
    return {};
}

QString texteMontant(qint64 centimes) {
    // The sign is set apart because -5 / 100 is 0 and would lose it; -5 comes out with its minus,
    // a zero and the padded "05".
    const qint64 magnitude = centimes < 0 ? -centimes : centimes;
    return QStringLiteral("%1%2%3%4 €")
        .arg(centimes < 0 ? QStringLiteral("-") : QString())
        .arg(magnitude / 100)
        .arg(conventions().decimalSeparator)
        .arg(magnitude % 100, 2, 10, QChar(u'0'));
}

} // namespace engine::BankText
