#pragma once

#include <QLoggingCategory>

// What happens in the account tables and their SQLite files. Warnings show; the rest on demand:
// QT_LOGGING_RULES="keskaro.db.debug=true".
Q_DECLARE_LOGGING_CATEGORY(lcDb)
