#pragma once

#include <QLoggingCategory>

// What happens in the core: money, dates, files written whole, paths. Warnings show; the rest on
// demand: QT_LOGGING_RULES="keskaro.core.debug=true".
Q_DECLARE_LOGGING_CATEGORY(lcCore)
