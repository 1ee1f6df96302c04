#pragma once

#include "Centimes.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <optional>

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

// The closing balance printed on the bank's statement that an account was last compared
// with, and its date; remembered per account in perso.ini.
struct SoldeBancaire {
    Centimes solde = 0;
    QDate date;
};
std::optional<SoldeBancaire> soldeBancaire(const QString& compte);
// Nothing forgets the account's balance.
void setSoldeBancaire(const QString& compte, const std::optional<SoldeBancaire>& value);

} // namespace Settings

} // namespace store
