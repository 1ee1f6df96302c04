/*
 * Pins the store's clock to one date until destruction.
 */
#include "FixedToday.h"

#include "Conventions.h"

FixedToday::FixedToday(const QDate& date) {
    store::Clock::setToday([date]() { return date; });
}

FixedToday::~FixedToday() {
    store::Clock::setToday({});
}
