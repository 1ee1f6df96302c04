/*
 * Gives the same day one month earlier, capped at 28: 31 March gives 28 February.
 */
#include "Periodes.h"

#include <algorithm>

namespace store {

QDate memeJourMoisPrecedent(const QDate& jour) {
    const QDate mois = QDate(jour.year(), jour.month(), 1).addMonths(-1);
    return QDate(mois.year(), mois.month(), std::min(jour.day(), 28));
}

} // namespace store
