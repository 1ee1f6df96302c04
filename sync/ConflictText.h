#pragma once

#include "ThreeWayMerge.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace engine::ConflictText {

// One version of an operation as the user reads it:
// "13/07/2022 · Loyer · Logement · -750,00 · pointée", or "supprimée" when that side has
// no such row any more. Columns are matched by name, without regard to case.
QString version(const QStringList& columns, const std::optional<OperationRow>& row);

// The fields in which the two versions of an operation differ, by their French names
// ("date", "description", "catégorie", "montant", "type", "pointage"), in that order;
// empty when either side removed it.
QStringList differences(const QStringList& columns, const std::optional<OperationRow>& local,
                        const std::optional<OperationRow>& remote);
// A version with the fields given first ("-80,50 · 13/07/2022 · Loyer · Logement"), so that
// what differs stays in sight when the text is cut; version() when none is given.
QString versionDifferencesFirst(const QStringList& columns, const std::optional<OperationRow>& row,
                                const QStringList& first);

// A conflict on one line, tab-separated: the account, the identity (or the account's file
// for a whole table), this computer's version, the other's.
QString line(const MergePlan& plan, const Conflict& conflict);

// A choice made, for the summary: "Choix, Courant : <the version kept> (gardée la version de
// cet ordinateur)."; a removal kept names the operation: "Choix, Courant : « 13/07/2022 ·
// Loyer · -750,00 » supprimée (…)". `other` names the other side, without quotes.
QString choice(const MergePlan& plan, const Conflict& conflict, Choice kept, const QString& other);

// The columns of a conflict's table in the plan.
QStringList columnsOf(const MergePlan& plan, const Conflict& conflict);

} // namespace engine::ConflictText
