#pragma once

#include <QString>
#include <vector>

namespace engine {

// One comparison of a filter text: Field op 'value'.
struct FilterCondition {
    QString field;
    QString op; // "=", "<>", ">=", "<=", "<", ">"
    QString value;
};

// Parses a filter text: comparisons joined by "and", blanks between tokens optional,
// values in single quotes (a doubled quote stands for one). Raises EngineError on
// anything else. An empty or blank text gives no condition.
std::vector<FilterCondition> parseFilter(const QString& text);

} // namespace engine
