/*
 * Defines the category; QtWarningMsg keeps debug and info messages off by default.
 */
#include "CoreLog.h"

Q_LOGGING_CATEGORY(lcCore, "keskaro.core", QtWarningMsg)
