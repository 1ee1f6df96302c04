#pragma once

#include "BankStatement.h"

#include <QString>
#include <optional>

namespace engine {

// The column mapping of each bank's CSV layout, kept in the user's settings and found
// again by the layout's signature (its header line).
namespace CsvProfiles {
std::optional<CsvColumns> trouver(const QString& signature);
// Replaces the profile of that signature, or adds it. Raises EngineError when the
// settings file cannot be written.
void enregistrer(const QString& signature, const CsvColumns& colonnes);
} // namespace CsvProfiles

} // namespace engine
