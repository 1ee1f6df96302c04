#pragma once

#include "Cents.h"
#include "Periods.h"

#include <QChar>
#include <QDate>
#include <QString>
#include <vector>

namespace engine {

// Finding why the validated balance of an account is not the balance printed on the
// bank's statement. Everything is counted in whole cents.

// An operation that counts in the validated balance at the bank's date once ticked:
// dated from 01/01/2000 up to that date, not a deferred debit of that date's month, not
// an internal row (those are never listed for ticking).
struct GapCandidate {
    qint64 rowId = -1;
    QDate date;
    QString description;
    Cents montant = 0;
    bool validee = false; // ticked "X"
};

enum class ExplanationKind {
    Oubli,            // unticked operations that the bank has counted: tick them
    EnTrop,           // ticked operations that the bank has not counted: untick them
    SigneInverse,     // one ticked amount typed with the wrong sign
    ChiffresInverses, // one ticked amount typed with two adjacent digits swapped
    Virgule,          // one ticked amount typed ten or a hundred times too large or small
};

struct Explanation {
    ExplanationKind nature = ExplanationKind::Oubli;
    std::vector<GapCandidate> operations; // oldest first
    Cents montantCorrige = 0;             // corrections: the amount that explains it
    // Sets are ticked or unticked together; corrections are amounts to edit.
    bool estEnsemble() const {
        return nature == ExplanationKind::Oubli || nature == ExplanationKind::EnTrop;
    }
};

struct SearchBounds {
    int ensemblesMax = 10;   // sets shown
    int correctionsMax = 10; // single-operation corrections shown
    int tailleMax = 6;       // operations in a set
    // Combinations tried for one size of set among one kind of operation: the larger
    // sets are searched among the most recent operations only, as many as this allows.
    qint64 combinaisonsMax = 250'000;
};

// Where the bound cut the search: the sets of `taille` operations were looked for among
// the `parmi` most recent of the `sur` ticked (or unticked) operations only.
struct SearchLimit {
    int taille = 0;
    int parmi = 0;
    int sur = 0;
    bool validees = false;
};

struct GapSearch {
    Cents ecart = 0;                       // bank's balance less the validated balance
    std::vector<Explanation> explications; // best first
    int nonValidees = 0;                   // candidates of each kind
    int validees = 0;
    bool autresEnsembles = false;   // more sets explain it than ensemblesMax
    bool autresCorrections = false; // the same for corrections
    bool tailleMaxAtteinte = false; // larger sets than tailleMax were not searched
    int tailleMax = 0;
    std::vector<SearchLimit> limites;
};

// Explanations of a gap, best first: the sets with the fewest operations first (within
// one size, unticked operations before ticked ones, and the sets of the most recent
// operations first), the single-operation corrections right after the one-operation
// sets. Once a size of set explains the gap, only the next size is still searched:
// larger sets summing to the same amount are mostly chance. The work is bounded by
// `bornes` whatever the number of operations; `limites` says what was left out.
GapSearch findExplanations(Cents ecart, std::vector<GapCandidate> operations,
                           const SearchBounds& bornes = {});

// One line that tells the explanation, amounts in the balances' form.
QString explanationText(const Explanation& explication, QChar decimalSeparator);
// What the bound left out and what was not shown, in French; empty when nothing was.
QString limitsText(const GapSearch& recherche);

// Why a bank balance typed by the user was not read (readCents refused it), in plain
// French: "Le solde « 12,345 » ne se lit pas : deux décimales au plus."
QString bankBalanceRefusal(const QString& texte, QChar decimalSeparator);

// The validated balance of an account (by name) at a date, in cents, as the statement
// shows it: from 01/01/2000, deferred debits of the date's month left out.
Cents tickedBalanceCents(const QString& compte, const QDate& date);

// The operations of an account that may explain a gap at the bank's date, the most
// recent first.
std::vector<GapCandidate> gapCandidates(const QString& compte, const QDate& date);

// Reads the account and searches: the gap is the bank's balance less the validated
// balance at the bank's date.
GapSearch explainGap(const QString& compte, const QDate& date, Cents soldeBanque,
                     const SearchBounds& bornes = {});

// Whether an explanation still holds on the account as it is now: the validated balance
// at the bank's date is still the one it explained, and each of its operations is still
// there as it names it (date, description, amount, mark). Once the rows changed (the
// operation it named was corrected, one was ticked or removed) it would tell of rows that
// are no longer so.
bool explanationStillHolds(const QString& compte, const QDate& date, const Explanation& explication,
                           Cents soldeValide);

// Ticks (or unticks) the given rows of an account in one transaction: all of them or,
// when one of them is gone, none. Raises EngineError.
void marquerOperations(const QString& compte, const std::vector<qint64>& rowIds, bool valider);

} // namespace engine
