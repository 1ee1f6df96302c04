/*
 * Keeps the conventions and the two clock sources in function-local statics, built on first use
 * and shared by the whole process. The setters replace them without a lock, so call them while no
 * other thread reads.
 */
#include "Conventions.h"

#include <QLocale>

namespace engine {

namespace {
Conventions& current() {
    // The system locale is read once, at the first call; only the first character of its separator
    // is kept.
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
std::function<QDateTime()>& nowSource() {
    static std::function<QDateTime()> source;
    return source;
}
} // namespace

const Conventions& conventions() {
    return current();
}

void setConventions(const Conventions& value) {
    current() = value;
}

QDate Clock::today() {
    const auto& source = todaySource();
    return source ? source() : QDate::currentDate();
}

void Clock::setToday(std::function<QDate()> source) {
    todaySource() = std::move(source);
}

QDateTime Clock::now() {
    // An empty function tests false, so the order is: own source, then the set day, then the
    // system clock.
    if (const auto& source = nowSource())
        return source();
    if (todaySource())
        return QDateTime(today(), QTime::currentTime());
    return QDateTime::currentDateTime();
}

void Clock::setNow(std::function<QDateTime()> source) {
    nowSource() = std::move(source);
}

} // namespace engine
