#pragma once

#include <QChar>
#include <QDate>
#include <QString>

namespace engine {

// Francs per euro, in the 80-bit extended precision nearest to 6.55957.
inline constexpr long double FrancsParEuro = 6.55957L;

// The message of every refused amount text.
QString notANumberMessage(const QString& text);

// Reads an amount typed with the given decimal separator: optional sign, digits,
// optionally the separator and more digits, optionally an exponent. Either side of the
// separator may be missing ("10," reads 10, ",5" reads 0,5), not both, and a sign needs
// a digit right after it. Blanks around it are ignored. Returns false for anything
// else, and for a value out of range.
bool tryParseAmount(const QString& text, QChar decimalSeparator, double* value);
// Same, but raises EngineError with notANumberMessage().
double parseAmount(const QString& text, QChar decimalSeparator);

// The message of an amount typed with more than two decimals.
QString fractionOfCentMessage(const QString& text);
// Whether an amount text that tryParseAmount reads holds a fraction of a cent: more than
// two decimals once its trailing zeros are dropped and its exponent applied ("-45,005",
// "1e-3"; not "-45,000" nor "1,5e-1").
bool hasFractionOfCent(const QString& text, QChar decimalSeparator);
// Reads an amount that goes into the accounts: as parseAmount, and refuses a fraction of a
// cent with fractionOfCentMessage(). Amounts already stored are not read through it.
double parseMoney(const QString& text, QChar decimalSeparator);

// "0.00": two decimals, half away from zero on the 18-digit decimal form, no grouping.
QString formatConversion(double value, QChar decimalSeparator);
// Fixed notation with two decimals (balances).
QString formatFixed2(double value, QChar decimalSeparator);
// An amount as the windows show it: two decimals, the desktop's separator (conventions()).
QString amountText(double value);
// Rounded to 15 significant digits, trailing zeros and separator dropped (12,5).
QString formatGeneral(double value, QChar decimalSeparator);

// The euro/franc conversion: an empty text or a lone minus counts as 0, any other text
// is read as an amount (raising EngineError when it is none), then converted and shown
// in the "0.00" form.
QString euroToFranc(const QString& text, QChar decimalSeparator);
QString francToEuro(const QString& text, QChar decimalSeparator);
// The franc echo written after an amount in euros, "(soit: 65,60 FF)": the text is read
// and converted as by euroToFranc.
QString francEcho(const QString& euros, QChar decimalSeparator);
// The amount that the franc echo converts, read as above.
double amountForEcho(const QString& text, QChar decimalSeparator);

// The key filter of every amount field: the character to insert, or a null QChar
// when the key is dropped. The separator key typed is turned into the desktop's one.
QChar amountKeyFilter(QChar key, QChar decimalSeparator);

// Dates in the desktop's short date form.
QString shortDateText(const QDate& date);
QDate parseShortDate(const QString& text); // invalid QDate when the text is no date

} // namespace engine
