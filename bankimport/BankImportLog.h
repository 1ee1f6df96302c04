#pragma once

#include <QLoggingCategory>

// What happens in the reading and import of bank statements. Warnings show; the rest on demand:
// QT_LOGGING_RULES="keskaro.bankimport.debug=true".
Q_DECLARE_LOGGING_CATEGORY(lcBankImport)
