#pragma once

#include "Search.h"

#include <QDate>
#include <QStringList>

namespace engine {

// The search that lists exactly the rows behind a figure of the category charts: the rows
// of these categories (exact names; the empty one takes the rows without category) that
// count in the months premierMois + premier to premierMois + dernier, a deferred debit in
// the month after its date, over every account and, when the figure adds them, the
// internal transfers; debits only, credits only or both, as the figure adds them.
SearchCriteria monthSearch(const QStringList& categories, const QDate& premierMois, int premier,
                           int dernier, SearchCriteria::Sens sens, bool virementsInternes);

} // namespace engine
