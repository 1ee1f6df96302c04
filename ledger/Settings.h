#pragma once

#include "Cents.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <optional>

namespace engine {

// The settings that the programs read and write, as typed values: the sections and keys
// of the settings files, and the small rules built on them, stay here. Every read goes
// to the file; every write reaches it at once and raises EngineError when it cannot.
// The log-on check's settings are StartupCheckSettings (VerificationDemarrage.h).
namespace Settings {

// The user's own description list (section "Description" of perso.ini). Descriptions are
// written on one line, as operations store them (descriptionOnOneLine).
QStringList userDescriptions();
// Appends one to the list; the count is written with it, in one replacement of the file.
void addUserDescription(const QString& text);
// Gives the description at this place of the list (from 0) another text.
void renameUserDescription(int index, const QString& text);
// Writes the whole list; the items past its end stay in the file, no longer read.
void saveUserDescriptions(const QStringList& names);

// The remembered descriptions: slots Desc0.. of section "DescPerso" up to the first empty one.
QStringList rememberedDescriptions();
// Both lists, the user's first: what the description combo boxes offer.
QStringList allDescriptions();
// The same, from another copy of perso.ini (a backup's).
QStringList allDescriptionsIn(const QString& persoIni);
// Remembers a description unless it is already known (exact, case-sensitive).
// Returns true when it was written to the ring.
bool rememberDescription(const QString& text);

// The category list of Categorie.ini.
QStringList categories();
// The same, from another copy of Categorie.ini (a backup's).
QStringList categoriesIn(const QString& categorieIni);
// Writes the list, then refreshes every category list model.
void saveCategories(const QStringList& names);
// The count that Categorie.ini gives for its list (0 when it gives none).
int categoryCount();

// The day Keskaro was last started; an invalid date when none is known.
QDate lastUseDate();
void setLastUseDate(const QDate& date);

// Whether amounts are echoed in francs (on by default).
bool francDisplay();
void setFrancDisplay(bool on);

// The sum of categories that the account state window computes ("Salaire + Loyer").
QString categoryFormula();
void setCategoryFormula(const QString& formula);

// Takes the next number of a transfer-series counter of compte.ini and writes the
// following one back at once. section: "VirAutomatiqueCat" or "VirAutomatique".
int takeSeriesNumber(const QString& section);
// Sets the number that the counter gives next.
void setNextSeriesNumber(const QString& section, int number);

// The closing balance printed on the bank's statement that an account was last compared
// with, and its date; remembered per account in perso.ini.
struct BankBalance {
    Cents solde = 0;
    QDate date;
};
std::optional<BankBalance> savedBankBalance(const QString& compte);
// Nothing forgets the account's balance.
void setSavedBankBalance(const QString& compte, const std::optional<BankBalance>& value);

} // namespace Settings

} // namespace engine
