/*
 * Defines the logging category keskaro.reports, enabled from warnings upwards by default.
 */
#include "ReportsLog.h"

Q_LOGGING_CATEGORY(lcReports, "keskaro.reports", QtWarningMsg)
