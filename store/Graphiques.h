#pragma once

#include <QDate>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace store {

// The figures that the charts draw, as plain data: no drawing library is seen here.

// The balance of an account (or of several added up) at the end of each day of a period,
// by the statement's rule: a row counts from its date, a deferred debit from the first
// day of the month after its date. Rows before DebutSoldesGraphiques never count.
inline const QDate DebutSoldesGraphiques{2000, 1, 1};

struct SoldesJournaliers {
    QDate debut;                // the first day of the period
    std::vector<double> soldes; // soldes[i]: the balance at the end of debut + i days
    QDate jour(std::size_t i) const { return debut.addDays(qint64(i)); }
};

// Reads each account table once. An empty list or an end before the start gives no day.
// Raises EngineError when a table cannot be read.
SoldesJournaliers CalculSoldesJournaliers(const QStringList& tables, const QDate& debut,
                                          const QDate& fin);

// The first day after `apres` whose balance is below `seuil`, if any.
std::optional<QDate> premierJourSousSeuil(const SoldesJournaliers& soldes, double seuil,
                                          const QDate& apres);

// The threshold of the start-up check, as perso.ini holds it; nullopt when the text is no
// amount.
std::optional<double> seuilVerification();

// The first day of the month in which a row starts to count in balances.
QDate debutEffet(const QString& type, const QDate& date);

// Debits and credits of each category per month over the account tables and, when asked,
// the internal-transfer table. A row counts in the month it starts to count in balances
// (debutEffet); an amount of 0 or more is a credit.
struct SommesMois {
    double debit = 0;  // zero or negative
    double credit = 0; // zero or positive
};

struct SommesCategoriesParMois {
    QDate premierMois;      // first day of the first month
    QStringList categories; // every category met, sorted without regard to case
    // sommes[c][m]: category c in month premierMois + m months
    std::vector<std::vector<SommesMois>> sommes;
    int mois() const { return sommes.empty() ? 0 : int(sommes.front().size()); }
};

// Months from the month of `debut` to the month of `fin`, both included; nothing when the
// end is before the start or no table is given. Rows before DebutCategories never count.
SommesCategoriesParMois CalculSommesCategoriesParMois(const QStringList& comptes,
                                                      bool virementsInternes, const QDate& debut,
                                                      const QDate& fin);

// A category's part of the debits of a period, as a positive amount.
struct PartCategorie {
    QString categorie;
    double montant = 0;
    double part = 0; // 0 to 1
};

inline const QString NomAutres = QStringLiteral("Autres");

// The debits of each category summed over the months, largest first; the categories that
// weigh less than `partMinimale` of the whole, or come after the `maximum - 1` largest,
// are gathered into one "Autres" share at the end. Categories without debit are left out.
std::vector<PartCategorie> partsDesDebits(const SommesCategoriesParMois& sommes,
                                          double partMinimale = 0.03, int maximum = 10);

} // namespace store
