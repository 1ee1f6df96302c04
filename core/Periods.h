#pragma once

#include <QDate>

namespace engine {

// The day from which an account's balances are added up: rows dated before it never
// count in a balance.
inline const QDate DebutSoldes{2000, 1, 1};

// The same day one month before, the day kept at 28 at most so that it exists in every
// month (31/03/2003 gives 28/02/2003): where the lists of one month start.
QDate sameDayPreviousMonth(const QDate& jour);

} // namespace engine
