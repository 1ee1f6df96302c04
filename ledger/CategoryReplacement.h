#pragma once

#include "Categories.h"

#include <QStringList>

namespace engine {

// A change of the category list on its way to the tables, safe from a crash or an error
// part-way. Saving first records the change in Paths::changementCategories(), written
// whole before any table is touched; finishing it writes Categorie.ini, rewrites the
// internal transfers and the accounts one table at a time, and removes the record. A save
// that stops leaves the record behind: the next save, or Keskaro's next start, finishes it.
//
// A record holds the list that Categorie.ini is to hold and a list of steps; each step
// maps the names that the steps before it left to new names. Every table keeps, in a
// small table of its own file written in the same transaction as its rows, how many
// steps of the record it has received: no step reaches a table twice (a swap applied
// twice would undo itself), and a table that a stopped save missed receives them all.

// Records one more step of the change, with the list that Categorie.ini is to hold. The
// step maps names as the tables carry them once every step already recorded is applied
// (with no change pending: the names of Categorie.ini). A step that changes no name adds
// nothing; if no change is pending either, the list goes to Categorie.ini at once.
// Raises EngineError, and records nothing, when the record cannot be written.
void saveCategoryReplacement(const QStringList& categories, const CategoryMapping& etape);

// Brings Categorie.ini, the internal-transfer table and every account of the account
// folder to the recorded change, then removes the record. Does nothing when no change is
// pending. A table that cannot be rewritten is passed over; once every other table has
// its new names, EngineError gives the messages of those that failed, and the record
// stays for them. Returns whether a change was pending.
bool finishCategoryReplacement();

// The category list once the pending change is finished: the recorded one while a change
// is pending, otherwise the list of Categorie.ini.
QStringList savedCategories();

// The step from the names that an earlier save of the same editing left (avant) to the
// names wanted now (apres); both map the names read when the editing began. A name
// missing from avant was left as it was.
CategoryMapping etapeEntre(const CategoryMapping& avant, const CategoryMapping& apres);

} // namespace engine
