/*
 * Defines the shared widgets' logging category, silent below warnings by default.
 */
#include "WidgetsLog.h"

Q_LOGGING_CATEGORY(lcWidgets, "keskaro.widgets", QtWarningMsg)
