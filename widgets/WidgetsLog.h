#pragma once

#include <QLoggingCategory>

// What happens in the shared widgets and the errors they report. Warnings show; the rest on demand:
// QT_LOGGING_RULES="keskaro.widgets.debug=true".
Q_DECLARE_LOGGING_CATEGORY(lcWidgets)
