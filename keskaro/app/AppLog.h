#pragma once

#include <QLoggingCategory>

// What happens in the programs and their windows. Warnings show; the rest on demand:
// QT_LOGGING_RULES="keskaro.app.debug=true".
Q_DECLARE_LOGGING_CATEGORY(lcApp)
