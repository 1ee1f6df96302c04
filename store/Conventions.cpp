/*
 * Holds the process-wide display conventions and the source of today's date, each in a
 * function-local static built on first use.
 */
#include "Conventions.h"

#include <QLocale>

namespace store {

namespace {
Conventions& current() {
    static Conventions value{QLocale::system().decimalPoint().isEmpty()
                                 ? QChar(u'.')
                                 : QLocale::system().decimalPoint().at(0),
                             QStringLiteral("dd/MM/yyyy")};
    return value;
}
std::function<QDate()>& todaySource() {
    static std::function<QDate()> source;
    return source;
}
} // namespace

const Conventions& conventions() {
    return current();
}

void setConventions(const Conventions& value) {
    // Assigned in place, so references already given by conventions() see the new values.
    current() = value;
}

QDate Clock::today() {
    const auto& source = todaySource();
    // An empty function restores the system date.
    return source ? source() : QDate::currentDate();
}

void Clock::setToday(std::function<QDate()> source) {
    todaySource() = std::move(source);
}

} // namespace store
