#pragma once

#include "ReleveBancaire.h"

#include <QString>
#include <optional>

namespace store {

// The column mapping of each bank's CSV layout, kept in the user's settings and found
// again by the layout's signature (its header line).
namespace ProfilsCsv {
std::optional<ColonnesCsv> trouver(const QString& signature);
// Replaces the profile of that signature, or adds it. Raises EngineError when the
// settings file cannot be written.
void enregistrer(const QString& signature, const ColonnesCsv& colonnes);
} // namespace ProfilsCsv

} // namespace store
