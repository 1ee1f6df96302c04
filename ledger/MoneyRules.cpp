/*
 * Decides whether an operation enters a balance from its type, month and year.
 */
#include "MoneyRules.h"

#include "OperationTypes.h"

namespace engine {

bool countsInBalance(const QString& type, const QDate& operationDate, const QDate& referenceDate) {
    if (type != TypeDiffere)
        return true;
    // A deferred debit of 5 March 2024 is left out on 31 March 2024, but counts on 1 April 2024
    // and on 31 March 2025.
    if (operationDate.year() != referenceDate.year())
        return true;
    return operationDate.month() != referenceDate.month();
}

} // namespace engine
