/*
 * Defines the log category, silent below warnings until logging rules change it.
 */
#include "DbLog.h"

Q_LOGGING_CATEGORY(lcDb, "keskaro.db", QtWarningMsg)
