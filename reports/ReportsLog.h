#pragma once

#include <QLoggingCategory>

// What happens in the search, the charts and the exports. Warnings show; the rest on demand:
// QT_LOGGING_RULES="keskaro.reports.debug=true".
Q_DECLARE_LOGGING_CATEGORY(lcReports)
