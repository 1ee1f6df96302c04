/*
 * Turns a span of months on a category chart into criteria that find the rows counted there.
 */
#include "ChartSearch.h"

#include "CategoryState.h"

#include <algorithm>

namespace engine {

SearchCriteria monthSearch(const QStringList& categories, const QDate& premierMois, int premier,
                           int dernier, SearchCriteria::Sens sens, bool virementsInternes) {
    SearchCriteria c;
    c.categories = categories;
    c.sens = sens;
    c.virementsInternes = virementsInternes;
    c.jour = SearchCriteria::Jour::Effet;
    const QDate first(premierMois.year(), premierMois.month(), 1);
    const QDate debut = first.addMonths(premier);
    // With premierMois in March 2026, premier 0 and dernier 1 give 1 March to 30 April, whatever
    // the length of the last month.
    const QDate fin = first.addMonths(dernier + 1).addDays(-1);
    // The sums by category leave out the rows before they start.
    c.debut = fin < DebutCategories ? debut : std::max(debut, DebutCategories);
    c.fin = fin;
    return c;
}

} // namespace engine
