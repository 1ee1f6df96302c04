#pragma once

#include <QString>
#include <QStringList>

namespace store {

// Sections and keys of the settings files, and the small rules built on them.
namespace Settings {

// The user's own description list (section "Description" of perso.ini).
QStringList userDescriptions();
// The remembered descriptions: slots Desc0.. of section "DescPerso" up to the first empty one.
QStringList rememberedDescriptions();
// Both lists, the user's first: what the description combo boxes offer.
QStringList allDescriptions();
// Remembers a description unless it is already known (exact, case-sensitive).
// Returns true when it was written to the ring.
bool rememberDescription(const QString& text);

// The category list of Categorie.ini.
QStringList categories();
void saveCategories(const QStringList& names);

// Takes the next number of a transfer-series counter of compte.ini and writes the
// following one back at once. section: "VirAutomatiqueCat" or "VirAutomatique".
int takeSeriesNumber(const QString& section);

} // namespace Settings

} // namespace store
