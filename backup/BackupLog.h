#pragma once

#include <QLoggingCategory>

// What happens in the backups and their restoring. Warnings show; the rest on demand:
// QT_LOGGING_RULES="keskaro.backup.debug=true".
Q_DECLARE_LOGGING_CATEGORY(lcBackup)
