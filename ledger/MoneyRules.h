#pragma once

#include <QDate>
#include <QString>

namespace engine {

// Whether an operation counts in a balance taken at referenceDate: a deferred debit
// is left out in its own month of its own year.
bool countsInBalance(const QString& type, const QDate& operationDate, const QDate& referenceDate);

} // namespace engine
