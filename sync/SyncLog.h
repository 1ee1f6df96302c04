#pragma once

#include <QLoggingCategory>

// What happens in the exchanges between computers. Warnings show; the rest on demand:
// QT_LOGGING_RULES="keskaro.sync.debug=true".
Q_DECLARE_LOGGING_CATEGORY(lcSync)
