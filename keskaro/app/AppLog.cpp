/*
 * Defines the logging category, with debug and info messages off by default.
 */
#include "AppLog.h"

Q_LOGGING_CATEGORY(lcApp, "keskaro.app", QtWarningMsg)
