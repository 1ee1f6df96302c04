/*
 * Runs one text through the amount and date parsers. Where a parser accepts the text, its value is
 * written out and read again, and has to be accepted or come back equal; where it refuses, some
 * parsers owe a message. Other calls have their results dropped: they are there to show that they
 * return on any text.
 */
#include "AmountText.h"
#include "BankText.h"
#include "Cents.h"
#include "EngineError.h"
#include "FuzzTargets.h"
#include "TypedDate.h"

#include <cmath>

namespace fuzz {

namespace {

void amounts(const QString& text, QChar separator) {
    double value = 0;
    if (engine::tryParseAmount(text, separator, &value)) {
        require(std::isfinite(value), "an amount read is a number");
        double again = 0;
        // Only acceptance is asked, not equality: formatting may round the value, so again is
        // never compared.
        require(engine::tryParseAmount(engine::formatGeneral(value, separator), separator, &again),
                "an amount shown reads back");
        require(engine::tryParseAmount(engine::formatFixed2(value, separator), separator, &again),
                "a balance shown reads back");
        engine::formatConversion(value, separator);
    }
    if (const std::optional<engine::Cents> cents = engine::readCents(text, separator)) {
        require(engine::readCents(engine::centsText(*cents, separator), separator) == cents,
                "cents read back from the text written for them");
        require(std::abs(*cents) <= engine::CentsMax, "cents typed are money Keskaro keeps");
        // Goes through a double as a stored amount does: 1999 cents become 19.99, which must give
        // 1999 again.
        require(engine::centsOf(double(*cents) / 100) == cents,
                "cents go through a stored amount unchanged");
    }
    // The bank reader is tried with the given separator and with a null QChar, passed in place of
    // one.
    for (const QChar decimal : {separator, QChar()}) {
        if (const std::optional<qint64> cents = engine::BankText::readCents(text, decimal))
            require(engine::BankText::readCents(engine::BankText::texteMontant(*cents)) == cents,
                    "a bank amount reads back from the text written for it");
    }
    for (const auto convert : {engine::euroToFranc, engine::francToEuro, engine::francEcho}) {
        try {
            convert(text, separator);
        } catch (const engine::EngineError& e) {
            // Only EngineError is an accepted refusal; another exception would leave the target
            // and stop the program.
            require(!e.message().isEmpty(), "a refused amount is told why");
        }
    }
    for (const QChar key : text)
        engine::amountKeyFilter(key, separator);
}

void dates(const QString& text) {
    // A fixed today makes the reading of a text repeatable from one run to the next.
    const QDate today(2022, 7, 13);
    const QDate earliest(1900, 1, 1);
    const QDate latest(2100, 12, 31);
    const engine::TypedDate typed = engine::readTypedDate(text, today, earliest, latest);
    require(typed.ok() || !typed.error.isEmpty(), "a refused date is told why");
    if (typed.ok()) {
        require(typed.date >= earliest && typed.date <= latest, "a date typed is in its range");
        const QString shown = typed.date.toString(QStringLiteral("dd/MM/yyyy"));
        // Full day, month and year are shown, as in 13/07/2022, so the second reading has the
        // whole date to work from.
        require(engine::readTypedDate(shown, today, earliest, latest).date == typed.date,
                "a date shown reads back");
    }
    if (const auto raw = engine::BankText::splitDate(text)) {
        // Both orders are tried on the same parts, so 20/07/2022 also reaches buildDate with 20 in
        // the month's place.
        for (const auto order :
             {engine::BankText::DateOrder::JourMois, engine::BankText::DateOrder::MoisJour})
            engine::BankText::buildDate(*raw, order);
        engine::BankText::ordreDates({*raw});
    }
    engine::BankText::ofxDate(text);
    engine::BankText::purchaseDate(text, today);
    engine::parseShortDate(text);
}

} // namespace

// The number and date texts of the whole program: amounts typed with either separator,
// amounts as banks write them, dates typed and dates in bank files.
int texts(const std::uint8_t* data, std::size_t size) {
    // Bounds the work per input, as amounts goes through the text one character at a time; 4096
    // bytes are still taken.
    if (size > 4096)
        return 0;
    // Bytes that are not valid UTF-8 become replacement characters, so the parsers get a
    // well-formed QString from any input.
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    amounts(text, u',');
    amounts(text, u'.');
    dates(text);
    engine::BankText::normalizeLabel(text);
    engine::BankText::labelWords(text);
    return 0;
}

} // namespace fuzz
