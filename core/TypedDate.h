#pragma once

#include <QDate>
#include <QString>

namespace engine {

// A date as people type it into a date field: "13/07/2022", "13/7/22", "13072022",
// "13/07" (this year), "13" (this month), with "/", "." or "-" between the parts, or
// "2022-07-13". Either the date, or the French message that says why it is refused:
// a day that does not exist is never moved to another one.
struct TypedDate {
    QDate date;
    QString error;
    bool ok() const { return date.isValid(); }
};

TypedDate readTypedDate(const QString& text, const QDate& today, const QDate& earliest,
                        const QDate& latest);

} // namespace engine
