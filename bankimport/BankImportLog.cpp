/*
 * Defines the logging category of bank imports, quiet below warnings by default.
 */
#include "BankImportLog.h"

Q_LOGGING_CATEGORY(lcBankImport, "keskaro.bankimport", QtWarningMsg)
