#pragma once

#include <QChar>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <functional>

namespace engine {

// The desktop's conventions that every text form of amounts and dates follows.
// They default to the system locale's decimal separator and the dd/MM/yyyy short
// date form; tests switch them to cover both separators.
struct Conventions {
    QChar decimalSeparator;
    QString shortDateFormat = QStringLiteral("dd/MM/yyyy");
};

const Conventions& conventions();
void setConventions(const Conventions& value);

// Today's date comes from this one clock, so tests can set it.
namespace Clock {
QDate today();
void setToday(std::function<QDate()> source); // empty function: back to the system clock
// The moment, for what is stamped with a time (backups). Without a source of its own it
// follows today(): a test that sets the day gets that day at the current time.
QDateTime now();
void setNow(std::function<QDateTime()> source); // empty function: back to today()
} // namespace Clock

} // namespace engine
