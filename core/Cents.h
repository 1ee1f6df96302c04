#pragma once

#include <QChar>
#include <QString>
#include <optional>

namespace engine {

// An amount in whole cents: what comparisons of money are made on, never a binary
// fraction of euros.
using Cents = qint64;

// Amounts beyond this many cents (ten thousand billion euros) are not money Keskaro
// keeps; they are left out of cent computations rather than overflow them.
inline constexpr Cents CentsMax = 1'000'000'000'000'000;

// The cents of a stored amount (rounded to the nearest cent), or nothing when the
// amount is not finite or beyond CentsMax.
std::optional<Cents> centsOf(double euros);

// Reads an amount typed with the desktop's decimal separator as whole cents: an
// optional sign, digits, optionally the separator and up to two decimals (more only if
// they are zeros). Blanks around it are ignored. Nothing for any other text.
std::optional<Cents> readCents(const QString& text, QChar decimalSeparator);

// The fixed form with two decimals of the balances ("-1234,50"), made from the cents.
QString centsText(Cents value, QChar decimalSeparator);

} // namespace engine
