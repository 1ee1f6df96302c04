#pragma once

#include <QLoggingCategory>

// What happens in operations, balances, transfers, categories and settings. Warnings show; the rest
// on demand: QT_LOGGING_RULES="keskaro.ledger.debug=true".
Q_DECLARE_LOGGING_CATEGORY(lcLedger)
