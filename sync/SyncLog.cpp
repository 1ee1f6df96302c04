/*
 * Defines the category once; sources that include the header share it.
 */
#include "SyncLog.h"

Q_LOGGING_CATEGORY(lcSync, "keskaro.sync", QtWarningMsg)
