/*
 * Defines the ledger's logging category, silent below warning level by default.
 */
#include "LedgerLog.h"

Q_LOGGING_CATEGORY(lcLedger, "keskaro.ledger", QtWarningMsg)
