/*
 * Defines the logging category that the backup code writes to.
 */
#include "BackupLog.h"

Q_LOGGING_CATEGORY(lcBackup, "keskaro.backup", QtWarningMsg)
