#pragma once

#include <QLoggingCategory>

// What happens in the models behind the grids and lists. Warnings show; the rest on demand:
// QT_LOGGING_RULES="keskaro.models.debug=true".
Q_DECLARE_LOGGING_CATEGORY(lcModels)
