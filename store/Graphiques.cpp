/*
 * Computes the figures behind the charts from the rows of the account tables. SQLite hands each
 * row to a visitor, which adds its amount to a container owned by the calling function: a base and
 * one change per day for balances, or one pair of sums per category and month. The function then
 * turns what was gathered into plain result structures, and the shares of the debits are derived
 * from the monthly sums without reading a table again. Both visitors move deferred debits to the
 * following month.
 */
#include "Graphiques.h"

#include "Conventions.h"
#include "Database.h"
#include "EtatCategories.h"
#include "Money.h"
#include "Paths.h"
#include "Table.h"
#include "VerificationDemarrage.h"

#include <algorithm>
#include <sqlite3.h>
#include <string>
#include <string_view>
#include <unordered_map>

namespace store {

namespace {

// The view points into memory that SQLite owns, so it must not outlive the visit of the row. The
// text is asked for before its size, so that the size is that of the UTF-8 form. A value that is
// not text, NULL included, gives an empty view.
std::string_view textOf(sqlite3_value* value) {
    if (sqlite3_value_type(value) != SQLITE_TEXT)
        return {};
    const auto* data = reinterpret_cast<const char*>(sqlite3_value_text(value));
    return data ? std::string_view(data, static_cast<size_t>(sqlite3_value_bytes(value)))
                : std::string_view();
}

// Reads "yyyy-MM-dd" at the start of a stored date without building a QString: this runs
// on every row of every table.
bool parseDay(std::string_view text, int& year, int& month, int& day) {
    // Characters after the tenth are ignored, so a date followed by a time is read as its day.
    if (text.size() < 10 || text[4] != '-' || text[7] != '-')
        return false;
    auto digits = [&](size_t from, size_t count, int& out) {
        out = 0;
        for (size_t i = from; i < from + count; ++i) {
            if (text[i] < '0' || text[i] > '9')
                return false;
            out = out * 10 + (text[i] - '0');
        }
        return true;
    };
    // Only the ranges are tested: "2023-02-31" passes here, and a caller that needs a real day
    // must check it.
    return digits(0, 4, year) && digits(5, 2, month) && digits(8, 2, day) && month >= 1 &&
           month <= 12 && day >= 1 && day <= 31;
}

bool isDeferred(sqlite3_value* type, const std::string& differe) {
    return textOf(type) == differe;
}

// Date, Type, Prix: each row's amount goes to the day it starts to count.
class DailyVisitor : public RowVisitor {
public:
    DailyVisitor(const QDate& debut, const QDate& fin, double& base, std::vector<double>& deltas)
        : m_from(isoDate(DebutSoldesGraphiques).toStdString()), m_debut(debut.toJulianDay()),
          m_fin(fin.toJulianDay()), m_base(base), m_deltas(deltas) {}

    void visit(int, sqlite3_value** values) noexcept override {
        // A row without an amount changes no balance.
        if (sqlite3_value_type(values[2]) == SQLITE_NULL)
            return;
        const std::string_view day = textOf(values[0]);
        int y = 0, m = 0, d = 0;
        // Dates written year first sort as text in the order of the days, so old rows are dropped
        // before any parsing.
        if (day.compare(m_from) < 0 || !parseDay(day, y, m, d))
            return;
        QDate effect(y, m, d);
        if (!effect.isValid())
            return;
        // A deferred debit of 2024-01-15 takes effect on 2024-02-01, whatever its day.
        if (isDeferred(values[1], m_differe))
            effect = QDate(y, m, 1).addMonths(1);
        const qint64 jd = effect.toJulianDay();
        // This test also keeps the index below within m_deltas, which has one slot per day up to
        // the last.
        if (jd > m_fin)
            return;
        const double prix = sqlite3_value_double(values[2]);
        // What counts before the period goes into the opening balance, so the first day already
        // starts from the whole past.
        if (jd < m_debut)
            m_base += prix;
        else
            m_deltas[size_t(jd - m_debut)] += prix;
    }

private:
    const std::string m_from;
    const std::string m_differe = TypeDiffere.toStdString();
    const qint64 m_debut, m_fin;
    double& m_base;
    std::vector<double>& m_deltas;
};

// Categorie, Prix, Date, Type: each row's amount goes to its category and the month it
// starts to count in.
class MonthlyVisitor : public RowVisitor {
public:
    // Months are numbered year * 12 + month - 1, which makes a distance in months a plain
    // subtraction: March 2024 is 24290, May 2024 is 24292, so a row of May has index 2 in a period
    // that starts in March.
    MonthlyVisitor(const QDate& premierMois, int mois,
                   std::unordered_map<std::string, std::vector<SommesMois>>& sommes)
        : m_from(isoDate(DebutCategories).toStdString()),
          m_first(premierMois.year() * 12 + premierMois.month() - 1), m_mois(mois),
          m_sommes(sommes) {}

    void visit(int, sqlite3_value** values) noexcept override {
        const std::string_view day = textOf(values[2]);
        int y = 0, m = 0, d = 0;
        if (day.compare(m_from) < 0 || !parseDay(day, y, m, d))
            return;
        int index = y * 12 + m - 1 - m_first;
        // The shift comes before the range test: a deferred debit of the month before the period
        // enters its first month, and one of the last month leaves it.
        if (isDeferred(values[3], m_differe))
            ++index;
        if (index < 0 || index >= m_mois)
            return;
        const std::string_view categorie = textOf(values[0]);
        // A category gets its full row of zeroed months at its first counted row, so all the rows
        // of the result have the same length. Rows without a category gather under the empty name.
        auto found = m_sommes.find(std::string(categorie));
        if (found == m_sommes.end())
            found = m_sommes.emplace(std::string(categorie), std::vector<SommesMois>(m_mois)).first;
        const double prix = sqlite3_value_double(values[1]);
        SommesMois& somme = found->second[size_t(index)];
        (prix >= 0 ? somme.credit : somme.debit) += prix;
    }

private:
    const std::string m_from;
    const std::string m_differe = TypeDiffere.toStdString();
    const int m_first, m_mois;
    std::unordered_map<std::string, std::vector<SommesMois>>& m_sommes;
};

} // namespace

QDate debutEffet(const QString& type, const QDate& date) {
    const QDate month(date.year(), date.month(), 1);
    return type == TypeDiffere ? month.addMonths(1) : month;
}

SoldesJournaliers CalculSoldesJournaliers(const QStringList& tables, const QDate& debut,
                                          const QDate& fin) {
    SoldesJournaliers result;
    result.debut = debut;
    if (tables.isEmpty() || !debut.isValid() || !fin.isValid() || fin < debut)
        return result;
    double base = 0;
    // Both ends count, hence the + 1: from the 1st to the 3rd makes three slots.
    std::vector<double> deltas(size_t(debut.daysTo(fin) + 1), 0.0);
    DailyVisitor visitor(debut, fin, base, deltas);
    // One visitor serves all the tables, which is what adds several accounts into one balance.
    for (const QString& name : tables) {
        Table table(DatabaseCompte, name);
        table.open();
        visitRows(table.connection(),
                  "SELECT keskaro_visit(?1, Date, Type, Prix) FROM Operations NOT INDEXED",
                  visitor);
    }
    // Running sum of the daily changes: a base of 100 with changes -30, 0 and 50 gives 70, 70 and
    // 120.
    result.soldes.resize(deltas.size());
    double running = base;
    for (size_t i = 0; i < deltas.size(); ++i) {
        running += deltas[i];
        result.soldes[i] = running;
    }
    return result;
}

std::optional<QDate> premierJourSousSeuil(const SoldesJournaliers& soldes, double seuil,
                                          const QDate& apres) {
    for (size_t i = 0; i < soldes.soldes.size(); ++i) {
        const QDate day = soldes.jour(i);
        // Both comparisons are strict: the day `apres` itself is skipped, and a balance equal to
        // the threshold is not below it.
        if (day > apres && soldes.soldes[i] < seuil)
            return day;
    }
    return std::nullopt;
}

std::optional<double> seuilVerification() {
    double value = 0;
    if (!tryParseAmount(VerifSettings::read().seuil, conventions().decimalSeparator, &value))
        return std::nullopt;
    return value;
}

SommesCategoriesParMois CalculSommesCategoriesParMois(const QStringList& comptes,
                                                      bool virementsInternes, const QDate& debut,
                                                      const QDate& fin) {
    SommesCategoriesParMois result;
    if (comptes.isEmpty() || !debut.isValid() || !fin.isValid() || fin < debut)
        return result;
    result.premierMois = QDate(debut.year(), debut.month(), 1);
    // November 2023 to February 2024 gives 12 + 2 - 11 + 1 = 4 months.
    const int mois = (fin.year() - debut.year()) * 12 + fin.month() - debut.month() + 1;

    std::unordered_map<std::string, std::vector<SommesMois>> sommes;
    MonthlyVisitor visitor(result.premierMois, mois, sommes);
    QStringList tables = comptes;
    if (virementsInternes)
        tables << TableVirementsInternes;
    visiterLignesCategories(tables, visitor);

    for (const auto& entry : sommes)
        result.categories << QString::fromStdString(entry.first);
    // Names that differ only by case are then ordered by an exact comparison; otherwise their
    // order would depend on that of the hash map.
    std::sort(result.categories.begin(), result.categories.end(),
              [](const QString& a, const QString& b) {
                  const int c = a.compare(b, Qt::CaseInsensitive);
                  return c != 0 ? c < 0 : a < b;
              });
    // Follows the sorted names, so that sommes[c] belongs to categories[c]. The vectors are moved
    // out of the map, which is of no use afterwards.
    result.sommes.reserve(size_t(result.categories.size()));
    for (const QString& name : result.categories)
        result.sommes.push_back(std::move(sommes[name.toStdString()]));
    return result;
}

std::vector<PartCategorie> partsDesDebits(const SommesCategoriesParMois& sommes,
                                          double partMinimale, int maximum) {
    std::vector<PartCategorie> parts;
    double total = 0;
    for (size_t c = 0; c < sommes.sommes.size(); ++c) {
        double debit = 0;
        for (const SommesMois& m : sommes.sommes[c])
            debit += m.debit;
        if (debit < 0) {
            parts.push_back({sommes.categories[qsizetype(c)], -debit, 0});
            total += -debit;
        }
    }
    if (parts.empty())
        return parts;
    std::stable_sort(
        parts.begin(), parts.end(),
        [](const PartCategorie& a, const PartCategorie& b) { return a.montant > b.montant; });
    std::vector<PartCategorie> result, autres;
    // One place is held back for "Autres": a maximum of 10 keeps at most 9 categories by name. At
    // least one is allowed even when the maximum is 1 or less.
    const size_t kept = size_t(std::max(1, maximum - 1));
    // The parts come largest first, so once one is set aside all those after it are too. Debits of
    // 60, 38, 1 and 1 with a minimum of 0.03 keep 60 and 38 and give "Autres" 2.
    for (const PartCategorie& part : parts)
        (part.montant / total < partMinimale || result.size() >= kept ? autres : result)
            .push_back(part);
    // "Autres" standing for a single category would only hide its name.
    if (autres.size() == 1)
        result.push_back(autres.front());
    else if (!autres.empty()) {
        PartCategorie sum{NomAutres, 0, 0};
        for (const PartCategorie& part : autres)
            sum.montant += part.montant;
        result.push_back(sum);
    }
    for (PartCategorie& p : result)
        p.part = p.montant / total;
    return result;
}

} // namespace store
