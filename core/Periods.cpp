/*
 * Steps back from the first of the month, so January lands in December of the year before.
 */
#include "Periods.h"

#include <algorithm>

namespace engine {

QDate sameDayPreviousMonth(const QDate& jour) {
    const QDate mois = QDate(jour.year(), jour.month(), 1).addMonths(-1);
    return QDate(mois.year(), mois.month(), std::min(jour.day(), 28));
}

} // namespace engine
