/*
 * Works out the figures behind the charts: daily balances and when they pass below a threshold,
 * monthly sums by category, and the shares, stacks, axis marks and scales to draw. Two visitors
 * read SQLite values row by row and count deferred operations from the first of the next month.
 * debitShares() and monthStacks() both start from the result of monthlyCategorySums() and share
 * ranger(), which decides what goes under "Autres". Debits stay negative in the sums and turn
 * positive only as weights and shares.
 */
#include "ChartFigures.h"

#include "AmountText.h"
#include "CategoryState.h"
#include "Conventions.h"
#include "Database.h"
#include "OperationTypes.h"
#include "Paths.h"
#include "Table.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <sqlite3.h>
#include <string>
#include <string_view>
#include <unordered_map>

namespace engine {

namespace {

// The view points into SQLite's memory without a copy, so it must not be kept beyond the visit of
// its row. A value that is not text, NULL included, reads as empty.
std::string_view textOf(sqlite3_value* value) {
    if (sqlite3_value_type(value) != SQLITE_TEXT)
        return {};
    // The text is asked for before its size, since reading it may convert the value and change its
    // length in bytes.
    const auto* data = reinterpret_cast<const char*>(sqlite3_value_text(value));
    return data ? std::string_view(data, static_cast<size_t>(sqlite3_value_bytes(value)))
                : std::string_view();
}

// Reads "yyyy-MM-dd" at the start of a stored date without building a QString: this runs
// on every row of every table.
bool parseDay(std::string_view text, int& year, int& month, int& day) {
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
    // The length of the month is not checked: 2024-02-31 passes. DailyVisitor tests the day with
    // QDate; MonthlyVisitor uses only the year and month.
    return digits(0, 4, year) && digits(5, 2, month) && digits(8, 2, day) && month >= 1 &&
           month <= 12 && day >= 1 && day <= 31;
}

bool isDeferred(sqlite3_value* type, const std::string& differe) {
    return textOf(type) == differe;
}

// Date, Type, Prix: each row's amount goes to the day it starts to count.
class DailyVisitor : public RowVisitor {
public:
    // base and deltas belong to the caller and must outlive the visitor. deltas needs one slot for
    // each day from debut to fin, as visit() indexes it by day.
    DailyVisitor(const QDate& debut, const QDate& fin, double& base, std::vector<double>& deltas)
        : m_from(isoDate(DebutSoldesGraphiques).toStdString()), m_debut(debut.toJulianDay()),
          m_fin(fin.toJulianDay()), m_base(base), m_deltas(deltas) {}

    void visit(int, sqlite3_value** values) noexcept override {
        if (sqlite3_value_type(values[2]) == SQLITE_NULL)
            return;
        const std::string_view day = textOf(values[0]);
        int y = 0, m = 0, d = 0;
        // Dates written year first compare as text in date order, so older rows are dropped before
        // any parsing.
        if (day.compare(m_from) < 0 || !parseDay(day, y, m, d))
            return;
        QDate effect(y, m, d);
        if (!effect.isValid())
            return;
        // A deferred operation of 17 January counts from 1 February; starting from day 1 keeps
        // addMonths() from having to shorten the date.
        if (isDeferred(values[1], m_differe))
            effect = QDate(y, m, 1).addMonths(1);
        const qint64 jd = effect.toJulianDay();
        if (jd > m_fin)
            return;
        const double prix = sqlite3_value_double(values[2]);
        // Amounts before the period make its opening balance. The others are changes on their day:
        // with a debut of 1 March, 3 March goes to slot 2.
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
    // Months are numbered in one run, year * 12 + month - 1, so a subtraction gives the slot
    // across years: January 2024 is 2 after November 2023.
    MonthlyVisitor(const QDate& premierMois, int mois,
                   std::unordered_map<std::string, std::vector<MonthSums>>& sommes)
        : m_from(isoDate(DebutCategories).toStdString()),
          m_first(premierMois.year() * 12 + premierMois.month() - 1), m_mois(mois),
          m_sommes(sommes) {}

    void visit(int, sqlite3_value** values) noexcept override {
        const std::string_view day = textOf(values[2]);
        int y = 0, m = 0, d = 0;
        if (day.compare(m_from) < 0 || !parseDay(day, y, m, d))
            return;
        int index = y * 12 + m - 1 - m_first;
        // Only the month matters here, so one more is the whole deferral, December included. It
        // comes before the range test, so that a deferred operation of the month before the period
        // counts in its first month.
        if (isDeferred(values[3], m_differe))
            ++index;
        if (index < 0 || index >= m_mois)
            return;
        const std::string_view categorie = textOf(values[0]);
        auto found = m_sommes.find(std::string(categorie));
        // A category gets an entry for each month at its first row, so later rows can index it
        // directly.
        if (found == m_sommes.end())
            found = m_sommes.emplace(std::string(categorie), std::vector<MonthSums>(m_mois)).first;
        const double prix = sqlite3_value_double(values[1]);
        // Credits and debits are kept apart and never offset: -50 and +20 in one month stay a
        // debit of -50 and a credit of 20.
        MonthSums& somme = found->second[size_t(index)];
        (prix >= 0 ? somme.credit : somme.debit) += prix;
    }

private:
    const std::string m_from;
    const std::string m_differe = TypeDiffere.toStdString();
    const int m_first, m_mois;
    std::unordered_map<std::string, std::vector<MonthSums>>& m_sommes;
};

} // namespace

// Gives the first of a month for both kinds: 17 January gives 1 January, or 1 February when
// deferred. DailyVisitor instead keeps the exact day of operations that are not deferred.
QDate debutEffet(const QString& type, const QDate& date) {
    const QDate month(date.year(), date.month(), 1);
    return type == TypeDiffere ? month.addMonths(1) : month;
}

// Gathers the opening balance and each day's change over all the tables, then adds them up in
// order: a base of 100 with changes 0, -30 and 50 gives 100, 70, 120. Without tables or a valid
// period, the result has no balances.
DailyBalances dailyBalances(const QStringList& tables, const QDate& debut, const QDate& fin) {
    DailyBalances result;
    result.debut = debut;
    if (tables.isEmpty() || !debut.isValid() || !fin.isValid() || fin < debut)
        return result;
    double base = 0;
    // One more than the difference, as both ends count: 1 to 31 January is 30 days apart and takes
    // 31 slots.
    std::vector<double> deltas(size_t(debut.daysTo(fin) + 1), 0.0);
    DailyVisitor visitor(debut, fin, base, deltas);
    for (const QString& name : tables) {
        Table table(DatabaseCompte, name);
        table.open();
        // The columns after ?1 come in the order DailyVisitor reads them. Every row is wanted, so
        // NOT INDEXED keeps SQLite on the table itself.
        visitRows(table.connection(),
                  "SELECT keskaro_visit(?1, Date, Type, Prix) FROM Operations NOT INDEXED",
                  visitor);
    }
    result.soldes.resize(deltas.size());
    double running = base;
    for (size_t i = 0; i < deltas.size(); ++i) {
        running += deltas[i];
        result.soldes[i] = running;
    }
    return result;
}

std::optional<QDate> firstDayBelow(const DailyBalances& soldes, double seuil, const QDate& apres) {
    for (size_t i = 0; i < soldes.soldes.size(); ++i) {
        const QDate day = soldes.jour(i);
        // Both tests are strict: apres itself is passed over, and a balance equal to the threshold
        // is not below it.
        if (day > apres && soldes.soldes[i] < seuil)
            return day;
    }
    return std::nullopt;
}

// Looks at today first, then back if it is already below, and ahead only if it is not. With a
// threshold of 0 and balances 50, -10, -20, today being the third day, the answer is Deja since
// the second.
ThresholdState thresholdState(const DailyBalances& soldes, double seuil, const QDate& aujourdhui) {
    const qint64 today = soldes.debut.daysTo(aujourdhui);
    // daysTo() gives 0 for an invalid date, which would pass for the first day, hence the test of
    // isValid().
    if (!aujourdhui.isValid() || today < 0 || today >= qint64(soldes.soldes.size()))
        return {};
    if (soldes.soldes[size_t(today)] < seuil) {
        qint64 first = today;
        while (first > 0 && soldes.soldes[size_t(first - 1)] < seuil)
            --first;
        // Below from the first day given: when it went below is not known here.
        if (first == 0)
            return {ThresholdState::Cas::Deja, std::nullopt};
        return {ThresholdState::Cas::Deja, soldes.jour(size_t(first))};
    }
    if (const auto day = firstDayBelow(soldes, seuil, aujourdhui))
        return {ThresholdState::Cas::AVenir, day};
    return {};
}

MonthlyCategorySums monthlyCategorySums(const QStringList& comptes, bool virementsInternes,
                                        const QDate& debut, const QDate& fin) {
    MonthlyCategorySums result;
    if (comptes.isEmpty() || !debut.isValid() || !fin.isValid() || fin < debut)
        return result;
    result.premierMois = QDate(debut.year(), debut.month(), 1);
    // Whole months, whatever the days: 20 January to 3 March makes 3 - 1 + 1 = 3.
    const int mois = (fin.year() - debut.year()) * 12 + fin.month() - debut.month() + 1;

    std::unordered_map<std::string, std::vector<MonthSums>> sommes;
    MonthlyVisitor visitor(result.premierMois, mois, sommes);
    QStringList tables = comptes;
    // Internal transfers have a table of their own, read by the same visitor as the accounts.
    if (virementsInternes)
        tables << TableVirementsInternes;
    visiterLignesCategories(tables, visitor);

    for (const auto& entry : sommes)
        result.categories << QString::fromStdString(entry.first);
    // The map has no order of its own. Names that differ only in case are settled by the exact
    // comparison, so the order is the same each time.
    std::sort(result.categories.begin(), result.categories.end(),
              [](const QString& a, const QString& b) {
                  const int c = a.compare(b, Qt::CaseInsensitive);
                  return c != 0 ? c < 0 : a < b;
              });
    result.sommes.reserve(size_t(result.categories.size()));
    // Moved in the order of the names, so that one index serves both lists; debitShares() and
    // monthStacks() count on it.
    for (const QString& name : result.categories)
        result.sommes.push_back(std::move(sommes[name.toStdString()]));
    return result;
}

namespace {

// Which categories stand on their own, largest weight first, and which make "Autres",
// by the rule of debitShares. Weights of zero are in neither list.
struct Rangement {
    std::vector<size_t> seules, autres;
};

// Goes from the largest weight down. With weights 50, 30, 12, 5, 3 and both limits at 0.1, the
// first three reach a tenth of the total and stand alone; at 5, what is left is 8, not above 10,
// so 5 and 3 make "Autres".
Rangement ranger(const std::vector<double>& poids, double partMinimale, double resteMaximal,
                 int maximum) {
    Rangement result;
    std::vector<size_t> ordre;
    double total = 0;
    for (size_t i = 0; i < poids.size(); ++i)
        if (poids[i] > 0) {
            ordre.push_back(i);
            total += poids[i];
        }
    // Stable, so equal weights keep the order of the categories.
    std::stable_sort(ordre.begin(), ordre.end(),
                     [&](size_t a, size_t b) { return poids[a] > poids[b]; });
    // One place is kept for "Autres": a maximum of 8 lets 7 stand alone. At least one always may.
    const size_t gardees = size_t(std::max(1, maximum - 1));
    double reste = total;
    for (size_t i : ordre) {
        // Once a category has gone to "Autres", all the smaller ones follow. reste still includes
        // the category being judged.
        const bool seule = result.autres.empty() && result.seules.size() < gardees &&
                           (poids[i] >= partMinimale * total || reste > resteMaximal * total);
        (seule ? result.seules : result.autres).push_back(i);
        reste -= poids[i];
    }
    // "Autres" standing for a single category would only hide its name.
    if (result.autres.size() == 1) {
        // It takes the place kept for "Autres" and, being the smallest, rightly comes last.
        result.seules.push_back(result.autres.front());
        result.autres.clear();
    }
    return result;
}

} // namespace

std::vector<CategoryShare> debitShares(const MonthlyCategorySums& sommes, double partMinimale,
                                       double resteMaximal, int maximum) {
    std::vector<double> debits(sommes.sommes.size(), 0.0);
    double total = 0;
    for (size_t c = 0; c < sommes.sommes.size(); ++c) {
        // Debits are stored negative, so subtracting them gives a positive weight.
        for (const MonthSums& m : sommes.sommes[c])
            debits[c] -= m.debit;
        total += std::max(0.0, debits[c]);
    }
    const Rangement rang = ranger(debits, partMinimale, resteMaximal, maximum);
    std::vector<CategoryShare> result;
    for (size_t c : rang.seules) {
        const QString& name = sommes.categories[qsizetype(c)];
        // The total cannot be zero here: ranger() keeps only weights above zero.
        result.push_back({name, debits[c], debits[c] / total, {name}});
    }
    if (!rang.autres.empty()) {
        CategoryShare autres{NomAutres, 0, 0, {}};
        for (size_t c : rang.autres) {
            autres.montant += debits[c];
            autres.categories << sommes.categories[qsizetype(c)];
        }
        autres.part = autres.montant / total;
        result.push_back(std::move(autres));
    }
    return result;
}

std::vector<MonthStack> monthStacks(const MonthlyCategorySums& sommes, bool credits,
                                    double partMinimale, double resteMaximal, int maximum) {
    // With credits asked for, both directions count in the ranking: debits of -40 and credits of
    // 25 weigh 65. The stacks themselves keep the stored signs.
    std::vector<double> poids(sommes.sommes.size(), 0.0);
    for (size_t c = 0; c < sommes.sommes.size(); ++c)
        for (const MonthSums& m : sommes.sommes[c])
            poids[c] += -m.debit + (credits ? m.credit : 0);
    const Rangement rang = ranger(poids, partMinimale, resteMaximal, maximum);
    const size_t mois = size_t(sommes.mois());
    std::vector<MonthStack> result;
    // Each category's debits, then its credits when asked; an empty stack is left out.
    const auto ajouter = [&](const QString& name, const std::vector<size_t>& membres) {
        for (const bool sens : {false, true}) {
            if (sens && !credits)
                continue;
            MonthStack pile{name, {}, sens, std::vector<double>(mois, 0.0)};
            // Stays true while each value read is zero, so a category with credits alone gets no
            // stack of debits.
            bool rien = true;
            for (size_t c : membres) {
                pile.categories << sommes.categories[qsizetype(c)];
                for (size_t m = 0; m < mois; ++m) {
                    const MonthSums& somme = sommes.sommes[c][m];
                    pile.valeurs[m] += sens ? somme.credit : somme.debit;
                    rien = rien && (sens ? somme.credit : somme.debit) == 0;
                }
            }
            if (!rien)
                result.push_back(std::move(pile));
        }
    };
    for (size_t c : rang.seules)
        ajouter(sommes.categories[qsizetype(c)], {c});
    if (!rang.autres.empty())
        ajouter(NomAutres, rang.autres);
    return result;
}

QLocale amountLocale() {
    const QChar separator = conventions().decimalSeparator;
    QLocale locale = QLocale::system();
    // The system locale is kept only when its decimal sign is the one in the conventions;
    // otherwise a comma takes French and anything else English.
    if (locale.decimalPoint() != QString(separator))
        locale = QLocale(separator == u',' ? QLocale::French : QLocale::English);
    // Clearing this option keeps the thousands grouped.
    locale.setNumberOptions(locale.numberOptions() & ~QLocale::OmitGroupSeparator);
    return locale;
}

QString texteMontant(double value) {
    // Rounded to the cent first, so that no "-0,00" is written.
    double cents = std::round(value * 100);
    // -0.004 rounds to minus zero, which equals 0; the plain zero assigned here drops its sign.
    if (cents == 0)
        cents = 0;
    return amountLocale().toString(cents / 100, 'f', 2) + QStringLiteral(" €");
}

namespace {

// Month names are French whatever the locale of the amounts.
QString nomMoisCourt(const QDate& day) {
    return QLocale(QLocale::French).standaloneMonthName(day.month(), QLocale::ShortFormat) + u' ' +
           QString::number(day.year());
}

} // namespace

// Tries the choices from the densest to the sparsest and keeps the first that gives between 1 and
// maximum marks. For January to March 2024 with 8 at most, each day gives 91, every other day 46,
// Mondays 13, and the 1st and 16th give 6, which is kept.
std::vector<AxisMark> dayAxisMarks(const QDate& debut, const QDate& fin, int maximum) {
    if (!debut.isValid() || !fin.isValid() || fin < debut || maximum < 1)
        return {};
    const auto jour = [](const QDate& d) { return d.toString(QStringLiteral("dd/MM/yyyy")); };
    const auto annee = [](const QDate& d) { return QString::number(d.year()); };
    // Each choice: the days that carry a mark, and what the mark says.
    struct Choix {
        std::function<bool(const QDate&)> marque;
        std::function<QString(const QDate&)> texte;
    };
    std::vector<Choix> choix{{[](const QDate&) { return true; }, jour},
                             {[&](const QDate& d) { return debut.daysTo(d) % 2 == 0; }, jour},
                             {[](const QDate& d) { return d.dayOfWeek() == Qt::Monday; }, jour},
                             {[](const QDate& d) { return d.day() == 1 || d.day() == 16; }, jour}};
    // Steps are counted from January, not from debut: a step of 3 marks January, April, July and
    // October.
    for (int pas : {1, 2, 3, 6})
        choix.push_back(
            {[pas](const QDate& d) { return d.day() == 1 && (d.month() - 1) % pas == 0; },
             nomMoisCourt});
    // Only years divisible by the step are marked, so 5 gives 2020 and 2025 wherever the period
    // starts.
    for (int pas : {1, 2, 5, 10, 20, 50, 100, 200, 500, 1000})
        choix.push_back(
            {[pas](const QDate& d) { return d.dayOfYear() == 1 && d.year() % pas == 0; }, annee});
    for (const Choix& c : choix) {
        std::vector<AxisMark> marques;
        // Stops at one mark too many, which is enough to rule the choice out without walking
        // through a long period.
        for (QDate d = debut; d <= fin && int(marques.size()) <= maximum; d = d.addDays(1))
            if (c.marque(d))
                marques.push_back({debut.daysTo(d), c.texte(d)});
        // A choice that marks no day is passed over too. From 7 to 11 May 2024 with a maximum of
        // 1, the first two give 5 and 3 marks and the others none, so the result is empty.
        if (!marques.empty() && int(marques.size()) <= maximum)
            return marques;
    }
    return {};
}

// Marks are placed by month number from premierMois, 0 being the first, where dayAxisMarks()
// counts days.
std::vector<AxisMark> monthAxisMarks(const QDate& premierMois, int mois) {
    std::vector<AxisMark> result;
    if (mois <= 0 || !premierMois.isValid())
        return result;
    const QDate first(premierMois.year(), premierMois.month(), 1);
    // Up to 36 months each has a mark, with its full name up to 6 and the short one beyond.
    if (mois <= 36) {
        for (int m = 0; m < mois; ++m) {
            const QDate month = first.addMonths(m);
            result.push_back(
                {m, mois <= 6 ? QLocale(QLocale::French)
                                        .standaloneMonthName(month.month(), QLocale::LongFormat) +
                                    u' ' + QString::number(month.year())
                              : nomMoisCourt(month)});
        }
        return result;
    }
    // The years under their January, every 1, 2, 5, 10... years so that their labels keep
    // the width of four digits beside the legend.
    for (int pas : {1, 2, 5, 10, 20, 50, 100, 200, 500, 1000}) {
        result.clear();
        for (int m = 0; m < mois; ++m) {
            const QDate month = first.addMonths(m);
            if (month.month() == 1 && month.year() % pas == 0)
                result.push_back({m, QString::number(month.year())});
        }
        // Thirty years from January 2000 give 30 marks, then 15 by twos, then 6 by fives, which is
        // kept.
        if (result.size() <= 12)
            break;
    }
    return result;
}

// Widens the range to whole multiples of a round step and takes the first step that needs few
// enough intervals. From -130 to 870 with 5 at most, the raw step is 200: steps of 100 and 200
// need 11 and 6 intervals, and 500 needs 3, so the scale runs from -500 to 1000.
ValueScale valueScaleFor(double bas, double haut, int intervallesMax) {
    if (bas > haut)
        std::swap(bas, haut);
    intervallesMax = std::max(1, intervallesMax);
    if (bas == 0 && haut == 0)
        return {0, 1, 1, 0};
    // A flat range gets 1 on each side, so that there is a height to divide.
    if (haut - bas < 1e-9) {
        bas -= 1;
        haut += 1;
    }
    const double brut = std::max(0.01, (haut - bas) / intervallesMax);
    const double puissance = std::pow(10.0, std::floor(std::log10(brut)));
    for (double facteur : {1.0, 2.0, 5.0, 10.0, 20.0}) {
        const double pas = facteur * puissance;
        // The small tolerance keeps a bound already on a multiple where it is: 0.3 / 0.1 comes out
        // just under 3, and floor() alone would go down to 2.
        const double min = std::floor(bas / pas + 1e-9) * pas;
        const double max = std::ceil(haut / pas - 1e-9) * pas;
        const int intervalles = int(std::lround((max - min) / pas));
        if (intervalles <= intervallesMax) {
            // Just enough decimals to tell the marks apart, two at most: a step of 0.5 takes one,
            // 0.02 takes two.
            const int decimales =
                pas >= 1 ? 0 : std::min(2, int(std::ceil(-std::log10(pas) - 1e-9)));
            return {min, max, std::max(1, intervalles), decimales};
        }
    }
    // Reached when no step fits, as with one interval allowed and bounds on both sides of zero,
    // since zero always falls on a mark. The bounds are then used as they are.
    return {bas, haut, intervallesMax, 0};
}

} // namespace engine
