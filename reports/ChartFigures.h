#pragma once

#include <QDate>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace engine {

// The figures that the charts draw, as plain data: no drawing library is seen here.

// The balance of an account (or of several added up) at the end of each day of a period,
// by the statement's rule: a row counts from its date, a deferred debit from the first
// day of the month after its date. Rows before DebutSoldesGraphiques never count.
inline const QDate DebutSoldesGraphiques{2000, 1, 1};

struct DailyBalances {
    QDate debut;                // the first day of the period
    std::vector<double> soldes; // soldes[i]: the balance at the end of debut + i days
    QDate jour(std::size_t i) const { return debut.addDays(qint64(i)); }
};

// Reads each account table once. An empty list or an end before the start gives no day.
// Raises EngineError when a table cannot be read.
DailyBalances dailyBalances(const QStringList& tables, const QDate& debut, const QDate& fin);

// The first day after `apres` whose balance is below `seuil`, if any.
std::optional<QDate> firstDayBelow(const DailyBalances& soldes, double seuil, const QDate& apres);

// Where the balance stands against the threshold, seen from today. `jour` is, when already
// below, the day it went below if that day is among the days given (the balance above it
// the day before); when below later, the first day to come below.
struct ThresholdState {
    enum class Cas { Jamais, Deja, AVenir };
    Cas cas = Cas::Jamais;
    std::optional<QDate> jour;
};

// Today must be among the days for anything to be said: otherwise Jamais.
ThresholdState thresholdState(const DailyBalances& soldes, double seuil, const QDate& aujourdhui);

// The first day of the month in which a row starts to count in balances.
QDate debutEffet(const QString& type, const QDate& date);

// Debits and credits of each category per month over the account tables and, when asked,
// the internal-transfer table. A row counts in the month it starts to count in balances
// (debutEffet); an amount of 0 or more is a credit.
struct MonthSums {
    double debit = 0;  // zero or negative
    double credit = 0; // zero or positive
};

struct MonthlyCategorySums {
    QDate premierMois;      // first day of the first month
    QStringList categories; // every category met, sorted without regard to case
    // sommes[c][m]: category c in month premierMois + m months
    std::vector<std::vector<MonthSums>> sommes;
    int mois() const { return sommes.empty() ? 0 : int(sommes.front().size()); }
};

// Months from the month of `debut` to the month of `fin`, both included; nothing when the
// end is before the start or no table is given. Rows before DebutCategories never count.
MonthlyCategorySums monthlyCategorySums(const QStringList& comptes, bool virementsInternes,
                                        const QDate& debut, const QDate& fin);

// A category's part of the debits of a period, as a positive amount.
struct CategoryShare {
    QString categorie;
    double montant = 0;
    double part = 0;        // 0 to 1
    QStringList categories; // the names as stored that it adds up: one, or those of "Autres"
};

inline const QString NomAutres = QStringLiteral("Autres");

// At most this many shares or stacks of a sign, "Autres" included.
constexpr int PartsMax = 20;

// The debits of each category summed over the months, largest first. Categories are
// kept on their own, largest first, while they weigh `partMinimale` of the whole or more,
// or while the rest would still weigh more than `resteMaximal`, up to `maximum - 1`; the
// others are gathered into one "Autres" share at the end, never for a single category.
// Categories without debit are left out.
std::vector<CategoryShare> debitShares(const MonthlyCategorySums& sommes,
                                       double partMinimale = 0.03, double resteMaximal = 0.2,
                                       int maximum = PartsMax);

// One stack of the monthly columns: a category's (or "Autres"'s) debits, below zero, or
// credits, above zero, month by month.
struct MonthStack {
    QString categorie;      // the name as stored, or NomAutres
    QStringList categories; // the names as stored that it adds up
    bool credits = false;
    std::vector<double> valeurs; // one per month; debits negative, credits positive
};

// The categories ranked by their debits (and credits when asked) over the period, by the
// rule of debitShares; each kept category gives a debit stack and, when asked, a
// credit stack, each left out when it is nothing over the whole period.
std::vector<MonthStack> monthStacks(const MonthlyCategorySums& sommes, bool credits,
                                    double partMinimale = 0.03, double resteMaximal = 0.2,
                                    int maximum = PartsMax);

// Amounts in the charts: the desktop's decimal separator and thousands grouping.
QLocale amountLocale();
// "-1 400 303,81 €"
QString texteMontant(double value);

// A mark on a time axis: its place (days after the first day, or the month's index) and
// what it says.
struct AxisMark {
    qint64 position = 0;
    QString texte;
    bool operator==(const AxisMark&) const = default;
};

// Marks for the days from debut to fin, at most `maximum`: single days ("15/03/2026"),
// the 1st and 15th, then the first of months ("mars 2026") every 1, 2, 3 or 6 months, then
// the first of January ("2026") every 1, 2, 5, 10... years. The first choice that fits.
std::vector<AxisMark> dayAxisMarks(const QDate& debut, const QDate& fin, int maximum = 10);

// Labels under the columns of `mois` months from premierMois: every month by its name
// when they fit, then the years under January, every 1, 2, 5, 10... years, twelve at most.
std::vector<AxisMark> monthAxisMarks(const QDate& premierMois, int mois);

// A clear range for a value axis that holds bas and haut: bounds on round steps of 1, 2
// or 5 times a power of ten, at most `intervallesMax` of them; 0 to 1 when both are zero.
struct ValueScale {
    double min = 0, max = 1;
    int intervalles = 1;
    int decimales = 0; // what the labels need to tell the steps apart
};
ValueScale valueScaleFor(double bas, double haut, int intervallesMax = 8);

} // namespace engine
