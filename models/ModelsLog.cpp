/*
 * Defines the models' logging category, with warnings and above enabled by default.
 */
#include "ModelsLog.h"

Q_LOGGING_CATEGORY(lcModels, "keskaro.models", QtWarningMsg)
