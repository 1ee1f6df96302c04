/*
 * Builds the plan for importing one bank statement into an account. Each line is first compared
 * with the identities left by earlier imports: by the bank's number, by a key made from its
 * content, then by amount, date and words. If a line is still new or can be taken up again, the
 * account's operations are read, Rapprochement pairs new lines with operations entered by hand,
 * and Devineur suggests categories. The methods of PlanImport then apply the user's choices and
 * recompute totals from the plan alone. Many steps hold pointers into the vectors of identities
 * and operations, which must not change meanwhile.
 */
#include "PlanImport.h"

#include "Accounts.h"
#include "Balances.h"
#include "Conventions.h"
#include "Database.h"
#include "EngineError.h"
#include "JournalImport.h"
#include "Money.h"
#include "Paths.h"
#include "Settings.h"
#include "Table.h"
#include "TexteBancaire.h"

#include <QFileInfo>
#include <QHash>
#include <QLocale>
#include <QRegularExpression>
#include <QSet>
#include <algorithm>
#include <cmath>

namespace store {

namespace {

using TexteBancaire::motsLibelle;
using TexteBancaire::normaliserLibelle;
using TexteBancaire::texteMontant;

// The balances compared with the bank's take every operation, however old.
const QDate Origine(1, 1, 1);
// Two formats of one bank may date a line a few days apart (operation or booking day).
constexpr qint64 JoursMemeLigne = 5;

// Points for a gap in days; -1 does not lower the score but rules the pair out.
int dateScore(qint64 days) {
    if (days == 0)
        return 30;
    if (days <= 3)
        return 25;
    if (days <= 7)
        return 15;
    if (days <= 14)
        return 10;
    return days <= JoursMaxRapprochement ? 5 : -1;
}

// Amounts equal, or close enough for a typing slip or an estimate: same sign, within 5%
// and 20 euros (1 euro for small amounts).
int amountScore(qint64 bank, qint64 entered) {
    // Amounts are in cents. The allowed gap is a twentieth of the bank's amount, never under 100
    // nor over 2000: for -6000 it is 300, so -5800 scores 20 and -5600 is refused; for 1000 it is
    // 100, and for 100000 it is 2000. Only the bank's amount sets the gap, so the two arguments
    // cannot be swapped.
    if (bank == entered)
        return 50;
    if ((bank < 0) != (entered < 0))
        return -1;
    const qint64 diff = std::abs(bank - entered);
    const qint64 allowed = std::min<qint64>(2000, std::max<qint64>(100, std::abs(bank) / 20));
    return diff <= allowed ? 20 : -1;
}

// Shared words over the shorter list, so a brief description can fully match a long bank label:
// one word found among five gives 1. Either list empty gives 0, which also avoids dividing by
// zero.
double overlap(const QStringList& a, const QStringList& b) {
    if (a.isEmpty() || b.isEmpty())
        return 0;
    int shared = 0;
    for (const QString& w : a) {
        if (b.contains(w))
            ++shared;
    }
    return double(shared) / double(std::min(a.size(), b.size()));
}

// The cheque number of a line, digits only and without leading zeros.
QString chequeNumber(const QString& number) {
    // "0001234" gives "1234". Text with anything but digits, and a number made only of zeros, give
    // an empty string, which callers take as no cheque.
    QString digits = number.trimmed();
    if (digits.isEmpty() ||
        !std::all_of(digits.cbegin(), digits.cend(), [](QChar c) { return c.isDigit(); }))
        return {};
    while (digits.size() > 1 && digits.startsWith(u'0'))
        digits.remove(0, 1);
    return digits == QStringLiteral("0") ? QString() : digits;
}

// Whole runs of digits are compared, so 1234 is not found in 12345, while 0001234 matches.
// `number` must come without leading zeros, as chequeNumber gives it.
bool mentionsNumber(const QString& description, const QString& number) {
    static const QRegularExpression digits(QStringLiteral("\\d+"));
    for (auto it = digits.globalMatch(description); it.hasNext();) {
        QString found = it.next().captured();
        while (found.size() > 1 && found.startsWith(u'0'))
            found.remove(0, 1);
        if (found == number)
            return true;
    }
    return false;
}

// Names, for each line already imported, the operation of the account that it is.
void nommerOperationsDejaLa(PlanImport& plan, std::vector<OperationCompte>& operations) {
    // A rowId of 0 means that the identity names no operation.
    const auto known = [](const LignePlan& l) {
        return l.etat == EtatLigne::DejaImportee && l.dejaLa.rowId != 0;
    };
    if (std::none_of(plan.lignes.cbegin(), plan.lignes.cend(), known))
        return;
    // A file read again reads only what the imports hold, not the whole account.
    if (operations.empty())
        operations = JournalImport::operationsImportees(plan.compte);
    // The map points into `operations`, which must not be resized until the loop ends.
    QHash<qint64, const OperationCompte*> byRow;
    for (const OperationCompte& op : operations)
        byRow.insert(op.rowId, &op);
    for (LignePlan& l : plan.lignes) {
        if (!known(l))
            continue;
        if (const OperationCompte* op = byRow.value(l.dejaLa.rowId)) {
            l.dejaLa = *op;
            l.remarque += QStringLiteral(" Opération du compte : %1.").arg(op->texte());
        } else {
            // The operation is not among those read, so the line must not go on naming its row.
            l.dejaLa = {};
        }
    }
}

QDate firstOfNextMonth(const QDate& d) {
    return QDate(d.year(), d.month(), 1).addMonths(1);
}

// A category, debit kind and description for a new line, from the operations of the
// account whose labels share the line's rarer words; the labels that the bank gave the
// lines imported before come first, with the description the user kept for them.
class Devineur {
public:
    struct Entree {
        QString description;
        QString categorie;
        QString type;
        // The words by which the entry is found: those of the bank's label or those of the user's
        // description, depending on `banque`.
        QStringList mots;
        double poids = 0; // sum of the words' weights
        bool banque = false;
    };

    // Works in three passes: collect one entry per distinct label, count in how many entries each
    // word occurs, then sum the weights of each entry's words. The weights need the final number
    // of entries, so they cannot be computed while collecting.
    Devineur(const std::vector<OperationCompte>& operations,
             const std::vector<IdentiteImport>& identites, const QStringList& categories) {
        const QSet<QString> valid(categories.cbegin(), categories.cend());
        QHash<qint64, const IdentiteImport*> byRow;
        for (const IdentiteImport& id : identites)
            byRow.insert(id.operation, &id);
        QHash<QString, int> seen;
        const auto add = [&](const QString& key, const QString& label, const OperationCompte& op,
                             bool banque) {
            // Internal transfers and series types teach nothing here, nor do categories that are
            // no longer in the list: a suggestion must be one the user can still choose.
            if (op.categorie.isEmpty() || !valid.contains(op.categorie) || op.type == TypeInterne ||
                isSeriesType(op.type))
                return;
            Entree entree{op.description, op.categorie, op.type, {}, 0, banque};
            const auto it = seen.constFind(key);
            if (it != seen.constEnd()) {
                m_entrees[*it].categorie = op.categorie; // the latest use wins
                m_entrees[*it].description = op.description;
                m_entrees[*it].type = op.type;
                return;
            }
            entree.mots = motsLibelle(label);
            if (entree.mots.isEmpty())
                return;
            seen.insert(key, static_cast<int>(m_entrees.size()));
            m_entrees.push_back(std::move(entree));
        };
        // The prefixes "B|" and "O|" keep a bank label and a description of identical text as two
        // entries. An imported operation can therefore feed both, once under each label.
        for (const OperationCompte& op : operations) {
            if (const IdentiteImport* id = byRow.value(op.rowId))
                add(QStringLiteral("B|") + id->libelle, id->libelle, op, true);
        }
        for (const OperationCompte& op : operations)
            add(QStringLiteral("O|") + op.description, op.description, op, false);

        // A rare word weighs more than a common one. With 100 entries, a word found in one of them
        // weighs ln(101), about 4.6, and a word found in 50 weighs ln(3), about 1.1. The weight is
        // above zero for any indexed word, since n is at least its count.
        QHash<QString, int> documents;
        for (int e = 0; e < static_cast<int>(m_entrees.size()); ++e) {
            for (const QString& w : m_entrees[e].mots) {
                m_index[w].push_back(e);
                ++documents[w];
            }
        }
        const double n = double(m_entrees.size());
        for (auto it = documents.cbegin(); it != documents.cend(); ++it)
            m_poids.insert(it.key(), std::log(1.0 + n / it.value()));
        for (Entree& e : m_entrees) {
            for (const QString& w : e.mots)
                e.poids += m_poids.value(w);
        }
    }

    // Scores only the entries that share a word with the label, through the index. If the label's
    // known words weigh 6, an entry 5 and their common words 4, the score is 4 / 6, about 0.67.
    // The result points into this object and is null when nothing is close enough.
    const Entree* deviner(const QString& label) const {
        const QStringList mots = motsLibelle(label);
        double known = 0;
        QHash<int, double> shared;
        for (const QString& w : mots) {
            const auto it = m_index.constFind(w);
            if (it == m_index.constEnd())
                continue;
            const double weight = m_poids.value(w);
            known += weight;
            for (const int e : *it)
                shared[e] += weight;
        }
        const Entree* best = nullptr;
        double bestScore = 0;
        for (auto it = shared.cbegin(); it != shared.cend(); ++it) {
            const Entree& e = m_entrees[it.key()];
            // Shared weight over the larger side: one common word in two long labels is
            // not a match, a word the index does not know counts for nothing.
            const double score = it.value() / std::max(known, e.poids);
            // Scores within 1e-9 count as equal, because sums of the same weights in another order
            // may differ slightly; a bank label then wins over a description.
            const bool better = score > bestScore + 1e-9 || (std::abs(score - bestScore) <= 1e-9 &&
                                                             best && e.banque && !best->banque);
            if (better) {
                best = &e;
                bestScore = score;
            }
        }
        // A bank label must reach 0.6, a description 0.5.
        return best && bestScore >= (best->banque ? 0.6 : 0.5) ? best : nullptr;
    }

private:
    std::vector<Entree> m_entrees;
    QHash<QString, std::vector<int>> m_index;
    QHash<QString, double> m_poids;
};

// `op` is an index into the operations, not a row id, and `distance` is in days.
struct Candidate {
    int op = 0;
    int score = 0;
    qint64 distance = 0;
};

// Compares the lines left new with the operations entered by hand that no import holds.
class Rapprochement {
public:
    // Keeps references to both vectors, so they must outlive the object. Operations held by an
    // import, without a valid date or of the internal type are left out. The rest are sorted by
    // day for the binary search in candidates(); m_free, m_days and m_cents run in parallel, the
    // same position standing for the same operation.
    Rapprochement(std::vector<LignePlan>& lignes, const std::vector<OperationCompte>& operations)
        : m_lignes(lignes), m_ops(operations) {
        std::vector<std::pair<qint64, int>> byDay;
        for (int i = 0; i < static_cast<int>(m_ops.size()); ++i) {
            const OperationCompte& op = m_ops[i];
            if (!op.liee && op.date.isValid() && op.type != TypeInterne)
                byDay.emplace_back(op.date.toJulianDay(), i);
        }
        std::sort(byDay.begin(), byDay.end());
        // The day and amount of each beside it: the scan reads no operation that cannot match.
        m_free.reserve(byDay.size());
        m_days.reserve(byDay.size());
        m_cents.reserve(byDay.size());
        for (const auto& [day, i] : byDay) {
            m_free.push_back(i);
            m_days.push_back(day);
            m_cents.push_back(m_ops[i].centimes);
        }
        m_mots.resize(m_ops.size());
        m_motsLus.resize(m_ops.size(), false);
    }

    // Collects the propositions of all the new lines before choosing any, so that a strong pair on
    // a late line is not lost to a weak one on an early line.
    void run() {
        struct Pair {
            int line;
            int proposition;
            int score;
            qint64 distance;
        };
        std::vector<Pair> pairs;
        std::vector<std::vector<qint64>> distances(m_lignes.size());
        for (int i = 0; i < static_cast<int>(m_lignes.size()); ++i) {
            LignePlan& ligne = m_lignes[i];
            if (ligne.etat != EtatLigne::Nouvelle)
                continue;
            std::vector<Candidate> found = candidates(ligne);
            std::sort(found.begin(), found.end(), [](const Candidate& a, const Candidate& b) {
                return a.score != b.score ? a.score > b.score : a.distance < b.distance;
            });
            // Propositions beyond the fifth are neither shown nor chosen automatically, since the
            // pairs are built from what is kept.
            if (found.size() > 5)
                found.resize(5);
            for (int k = 0; k < static_cast<int>(found.size()); ++k) {
                ligne.propositions.push_back(Proposition{{m_ops[found[k].op]}, found[k].score});
                distances[i].push_back(found[k].distance);
                // Weaker propositions stay on the line for the user to pick, but never compete for
                // an automatic choice.
                if (found[k].score >= ScoreAVerifier)
                    pairs.push_back(Pair{i, k, found[k].score, found[k].distance});
            }
        }
        // The best pairs first, each line and each operation used once.
        std::sort(pairs.begin(), pairs.end(), [](const Pair& a, const Pair& b) {
            if (a.score != b.score)
                return a.score > b.score;
            if (a.distance != b.distance)
                return a.distance < b.distance;
            return a.line < b.line;
        });
        for (const Pair& p : pairs) {
            LignePlan& ligne = m_lignes[p.line];
            const qint64 row = ligne.propositions[p.proposition].operations.front().rowId;
            if (ligne.choix >= 0 || m_used.contains(row))
                continue;
            m_used.insert(row);
            ligne.choix = p.proposition;
            ligne.etat = p.score >= ScoreRapproche ? EtatLigne::Rapprochee : EtatLigne::AVerifier;
            // A doubtful pair stays unticked until the user confirms it.
            ligne.active = ligne.etat == EtatLigne::Rapprochee;
        }
        // Runs last, so that a monthly total is made only of operations that no single line has
        // taken.
        cardTotals();
    }

private:
    // Words are read at the first request and kept, since one operation may be compared with many
    // lines.
    const QStringList& mots(int op) {
        if (!m_motsLus[op]) {
            m_mots[op] = motsLibelle(m_ops[op].description);
            m_motsLus[op] = true;
        }
        return m_mots[op];
    }

    std::vector<Candidate> candidates(const LignePlan& ligne) {
        std::vector<Candidate> found;
        const LigneBancaire& b = ligne.banque;
        const qint64 day = b.date.toJulianDay();
        // The purchase day comes from the file when it gives one, otherwise from the label;
        // failing both, the booking day serves alone.
        QDate purchase = b.dateUtilisateur;
        if (!purchase.isValid())
            purchase = TexteBancaire::dateAchat(ligne.libelle, b.date);
        const qint64 purchaseDay = purchase.isValid() ? purchase.toJulianDay() : day;
        const QString cheque = chequeNumber(b.numero);
        // A deferred debit may be dated up to a month before the day it is counted.
        const qint64 from = std::min(day, purchaseDay) - JoursMaxRapprochement - 31;
        const qint64 to = day + JoursMaxRapprochement;
        auto it = std::lower_bound(m_days.cbegin(), m_days.cend(), from);
        QStringList lineWords;
        bool wordsRead = false;
        for (; it != m_days.cend() && *it <= to; ++it) {
            const std::size_t k = it - m_days.cbegin();
            // Tests go from cheap to costly: amount, then date, and words only for what passed
            // both.
            const int amount = amountScore(b.centimes, m_cents[k]);
            if (amount < 0)
                continue;
            const int index = m_free[k];
            const OperationCompte& op = m_ops[index];
            qint64 distance = std::min(std::abs(day - *it), std::abs(purchaseDay - *it));
            // A deferred debit dated 10 May counts on 1 June: for a bank line of 2 June its
            // distance is 1 day rather than 23. The nearest of the possible days is kept.
            if (op.type == TypeDiffere)
                distance =
                    std::min(distance, std::abs(day - firstOfNextMonth(op.date).toJulianDay()));
            const int when = dateScore(distance);
            if (when < 0)
                continue;
            if (!wordsRead) {
                lineWords = motsLibelle(ligne.libelle);
                wordsRead = true;
            }
            // Equal amounts (50), two days apart (25), with half the words shared (10) make 85. A
            // cheque number found in the description adds 40, more than full agreement on words.
            int score = amount + when + int(std::lround(20 * overlap(lineWords, mots(index))));
            if (!cheque.isEmpty() && mentionsNumber(op.description, cheque))
                score += 40;
            // An equal amount always gets through, since any accepted date adds at least 5 to its
            // 50. A merely close amount starts at 20 and needs 10 more from date, words or cheque
            // number.
            if (score >= 30)
                found.push_back(Candidate{index, score, distance});
        }
        return found;
    }

    // A card total posted once a month: the unticked deferred debits of the month before
    // (or of its own month) whose sum is the total to the cent.
    void cardTotals() {
        QHash<int, std::vector<int>> byMonth; // year * 12 + month
        for (const int i : m_free) {
            const OperationCompte& op = m_ops[i];
            if (op.type == TypeDiffere && op.val != QStringLiteral("X") && op.centimes < 0)
                byMonth[op.date.year() * 12 + op.date.month()].push_back(i);
        }
        if (byMonth.isEmpty())
            return;
        for (LignePlan& ligne : m_lignes) {
            if (ligne.etat != EtatLigne::Nouvelle || ligne.choix >= 0 || ligne.banque.centimes >= 0)
                continue;
            const QDate d = ligne.banque.date;
            const int month = d.year() * 12 + d.month();
            // The month before is tried first because deferred debits are usually posted the month
            // after. The running month number makes December and January neighbours.
            for (const int m : {month - 1, month}) {
                const auto it = byMonth.constFind(m);
                if (it == byMonth.constEnd())
                    continue;
                std::vector<OperationCompte> group;
                qint64 sum = 0;
                for (const int i : *it) {
                    if (!m_used.contains(m_ops[i].rowId)) {
                        group.push_back(m_ops[i]);
                        sum += m_ops[i].centimes;
                    }
                }
                // The whole remaining group must match, with no search among subsets: -1250, -3000
                // and -750 fit a line of -5000 and no other amount.
                if (group.empty() || sum != ligne.banque.centimes)
                    continue;
                for (const OperationCompte& op : group)
                    m_used.insert(op.rowId);
                // Put first so that index 0 designates it. Inserting shifts the other
                // propositions, which is harmless here because the line had no choice yet.
                ligne.propositions.insert(ligne.propositions.begin(),
                                          Proposition{std::move(group), ScoreAVerifier + 15});
                ligne.choix = 0;
                // Never ticked by itself, even though the sum is exact: one tick would mark
                // several operations at once.
                ligne.etat = EtatLigne::AVerifier;
                ligne.active = false;
                break;
            }
        }
    }

    std::vector<LignePlan>& m_lignes;
    const std::vector<OperationCompte>& m_ops;
    std::vector<int> m_free; // operations that no import holds, by date
    std::vector<qint64> m_days;
    std::vector<qint64> m_cents;
    std::vector<QStringList> m_mots;
    // Tells words already read from words not read yet; an empty list could be either.
    std::vector<bool> m_motsLus;
    // Row ids of the operations already given to a line, so that none is given twice.
    QSet<qint64> m_used;
};

QString localDay(const QDateTime& moment) {
    return moment.isValid() ? moment.toLocalTime().date().toString(QStringLiteral("dd/MM/yyyy"))
                            : QString();
}

} // namespace

QString OperationCompte::texte() const {
    return QStringLiteral("%1 %2 %3")
        .arg(date.toString(QStringLiteral("dd/MM/yyyy")), description, texteMontant(centimes));
}

qint64 Proposition::centimes() const {
    qint64 sum = 0;
    for (const OperationCompte& op : operations)
        sum += op.centimes;
    return sum;
}

// `operations` must not be empty. Groups made by cardTotals() hold debits of a single month, so
// the first one's date names the month for all.
QString Proposition::texte() const {
    if (operations.size() == 1)
        return operations.front().texte();
    const QDate month = operations.front().date;
    return QStringLiteral("%1 débits différés de %2 %3 (%4)")
        .arg(operations.size())
        .arg(QLocale(QLocale::French).monthName(month.month()))
        .arg(month.year())
        .arg(texteMontant(centimes()));
}

QString texteEtat(EtatLigne etat) {
    switch (etat) {
    case EtatLigne::Nouvelle:
        return QStringLiteral("nouvelle");
    case EtatLigne::DejaImportee:
        return QStringLiteral("déjà importée");
    case EtatLigne::Rapprochee:
        return QStringLiteral("rapprochée");
    case EtatLigne::AVerifier:
        return QStringLiteral("à vérifier");
    case EtatLigne::Conflit:
        return QStringLiteral("conflit");
    }
    return {};
}

// Each line falls into one of three cases: added, ticking operations, or ignored. `pointages`
// counts operations and not lines, so a card total covering 12 debits adds 12. The last three
// counters describe states and overlap with the first ones.
TotauxPlan PlanImport::totaux() const {
    TotauxPlan t;
    for (const LignePlan& l : lignes) {
        if (l.ajoute())
            ++t.ajouts;
        else if (l.pointe())
            t.pointages += static_cast<int>(l.propositions[l.choix].operations.size());
        else
            ++t.ignorees;
        if (l.etat == EtatLigne::DejaImportee)
            ++t.dejaImportees;
        if (!l.active && l.etat == EtatLigne::Conflit)
            ++t.conflits;
        if (!l.active && l.etat == EtatLigne::AVerifier)
            ++t.aVerifier;
    }
    return t;
}

// Starts from the ticked balance before the import and adds what the active choices would change
// up to the statement's date. Without that date there is nothing to compare with, and the balance
// is returned as it was.
double PlanImport::soldePointeApres() const {
    if (!dateSolde.isValid())
        return soldePointeAvant;
    const auto counts = [&](const QDate& date, const QString& type) {
        return date.isValid() && date >= Origine && date <= dateSolde &&
               DebitOK(type, date, dateSolde);
    };
    // Summed in whole cents and divided once, so no rounding error builds up: 500.00 with changes
    // of -1250 and 10000 gives 587.50.
    qint64 delta = 0;
    for (const LignePlan& l : lignes) {
        if (l.ajoute() && counts(l.banque.date, l.type)) {
            delta += l.banque.centimes;
        } else if (l.pointe()) {
            for (const OperationCompte& op : l.propositions[l.choix].operations) {
                // Operations already marked "X" are in the starting balance and would otherwise
                // count twice.
                if (op.val != QStringLiteral("X") && counts(op.date, op.type))
                    delta += op.centimes;
            }
        }
    }
    return soldePointeAvant + double(delta) / 100.0;
}

// A line that cannot be modified ignores the request; an index outside the plan throws from at().
void PlanImport::activer(int ligne, bool active) {
    LignePlan& l = lignes.at(ligne);
    if (l.modifiable())
        l.active = active;
}

// Gives a line one of its propositions, or with a negative index makes it a new operation again.
// Lines in conflict, lines that cannot be modified and indexes past the end are left as they are.
void PlanImport::choisir(int ligne, int proposition) {
    LignePlan& l = lignes.at(ligne);
    if (!l.modifiable() || l.etat == EtatLigne::Conflit ||
        proposition >= int(l.propositions.size()))
        return;
    if (proposition < 0) {
        l.choix = -1;
        l.etat = EtatLigne::Nouvelle;
        l.active = true;
        return;
    }
    QSet<qint64> taken;
    for (const OperationCompte& op : l.propositions[proposition].operations)
        taken.insert(op.rowId);
    // An operation can answer only one line. Another line that had chosen any of these operations
    // loses its choice and becomes new, but its active flag is left alone.
    for (int j = 0; j < int(lignes.size()); ++j) {
        LignePlan& other = lignes[j];
        if (j == ligne || other.choix < 0)
            continue;
        for (const OperationCompte& op : other.propositions[other.choix].operations) {
            if (taken.contains(op.rowId)) {
                other.choix = -1;
                other.etat = EtatLigne::Nouvelle;
                break;
            }
        }
    }
    l.choix = proposition;
    l.etat = EtatLigne::Rapprochee;
    l.active = true;
}

// The checks that can refuse the file come first: a missing statement, a foreign currency, or a
// bank account already tied to another account. A statement that names no currency is taken as
// euros.
PlanImport preparerImport(const FichierReleve& fichier, std::size_t index, const QString& compte) {
    const QString name =
        fichier.chemin.isEmpty() ? QStringLiteral("relevé") : QFileInfo(fichier.chemin).fileName();
    if (index >= fichier.releves.size())
        throw EngineError(
            QStringLiteral("Le fichier « %1 » n'a pas de relevé n° %2.").arg(name).arg(index + 1));
    const ReleveCompte& releve = fichier.releves[index];
    if (!releve.devise.isEmpty() && releve.devise != QStringLiteral("EUR"))
        throw EngineError(QStringLiteral("Le fichier « %1 » est un relevé en %2 : Keskaro tient "
                                         "ses comptes en euros, rien n'a été importé.")
                              .arg(name, releve.devise));

    PlanImport plan;
    plan.compte = compte;
    plan.fichier = name;
    plan.format = fichier.format;
    plan.identifiantBanque = releve.identifiant();
    plan.soldeBanque = releve.soldeBanque;
    plan.dateSolde = releve.dateSolde;
    plan.avertissements = fichier.avertissements;

    if (!plan.identifiantBanque.isEmpty()) {
        const QString owner = JournalImport::compteDuReleve(
            plan.identifiantBanque, ListeComptes(Databases::folder(DatabaseCompte)));
        // Account names are compared without regard to case. An empty owner means that no account
        // claims this statement yet.
        if (!owner.isEmpty() && owner.compare(compte, Qt::CaseInsensitive) != 0)
            throw EngineError(QStringLiteral("Le relevé du compte bancaire %1 a déjà été importé "
                                             "dans le compte « %2 », pas dans « %3 » : choisissez "
                                             "le compte « %2 ». Rien n'a été importé.")
                                  .arg(plan.identifiantBanque, owner, compte));
    }

    // byFitid, byCle, byCents and `claimed` hold pointers into this vector, so it must stay as it
    // is until the plan is built.
    const std::vector<IdentiteImport> identites =
        JournalImport::identites(compte, &plan.dernierImportConnu);
    // One number can lead to several identities, because a bank may use it again.
    QHash<QString, std::vector<const IdentiteImport*>> byFitid;
    QHash<QString, const IdentiteImport*> byCle;
    for (const IdentiteImport& id : identites) {
        if (!id.fitid.isEmpty())
            byFitid[id.fitid].push_back(&id);
        byCle.insert(id.cle, &id);
    }

    QSet<const IdentiteImport*> claimed; // each identity stands for one line of the file
    QHash<QString, int> occurrences;
    QHash<QString, std::pair<int, QList<qint64>>> inFile; // FITID: first line, amounts
    plan.lignes.reserve(releve.lignes.size());
    bool anyNew = false;
    for (const LigneBancaire& b : releve.lignes) {
        LignePlan l;
        l.banque = b;
        l.libelle = b.libelle();
        const QString base = isoDate(b.date) + u'|' + QString::number(b.centimes) + u'|' +
                             normaliserLibelle(l.libelle);
        // The counter tells identical lines apart: two coffees of the same day, amount and label
        // end in 1 and 2. Reading the same lines again gives the same keys, which is how they are
        // recognised.
        l.cle = base + u'|' + QString::number(++occurrences[base]);
        l.description = l.libelle;
        l.type = TypeImmediat;
        // A FITID that comes back in the file with the same amount may be a second coffee
        // that the bank numbered alike: such lines go by their key. With another amount,
        // the bank reused it.
        bool first = false;
        bool reused = false;
        int firstLine = 0;
        if (!b.fitid.isEmpty()) {
            auto it = inFile.find(b.fitid);
            first = it == inFile.end();
            if (first)
                it = inFile.insert(b.fitid, {b.ligne, {}});
            // With one number on amounts -250, -250 and -400, the first line is looked up by
            // number, the second only by its key, and the third counts as reused. Hence the
            // amounts seen so far are kept with the number.
            reused = !first && !it->second.contains(b.centimes);
            firstLine = it->first;
            it->second << b.centimes;
        }
        const auto known = first || reused ? byFitid.constFind(b.fitid) : byFitid.constEnd();
        const IdentiteImport* sameKey = byCle.value(l.cle);
        if (known != byFitid.constEnd()) {
            // The number alone does not prove that the line was imported: the amount must agree
            // too. A known number with other amounts only is a conflict for the user to settle.
            const auto same = std::find_if(known->cbegin(), known->cend(),
                                           [&](auto* id) { return id->centimes == b.centimes; });
            if (same != known->cend()) {
                l.etat = EtatLigne::DejaImportee;
                l.remarque = QStringLiteral("Déjà importée le %1.").arg(localDay((*same)->moment));
                l.dejaLa.rowId = (*same)->operation;
                claimed.insert(*same);
            } else {
                const IdentiteImport* other = known->front();
                l.etat = EtatLigne::Conflit;
                l.remarque = QStringLiteral("La banque a déjà donné le numéro %1 à la ligne « %2 » "
                                            "du %3, de %4 : cochez la ligne si c'est une autre "
                                            "opération.")
                                 .arg(b.fitid, other->libelle,
                                      other->date.toString(QStringLiteral("dd/MM/yyyy")),
                                      texteMontant(other->centimes));
            }
        } else if (sameKey) {
            l.etat = EtatLigne::DejaImportee;
            l.remarque = QStringLiteral("Déjà importée le %1.").arg(localDay(sameKey->moment));
            l.dejaLa.rowId = sameKey->operation;
            claimed.insert(sameKey);
        } else if (reused) {
            l.etat = EtatLigne::Conflit;
            l.remarque = QStringLiteral("La banque donne aussi le numéro %1 à la ligne %2 du "
                                        "fichier, d'un autre montant : cochez la ligne si c'est "
                                        "une autre opération.")
                             .arg(b.fitid)
                             .arg(firstLine);
        }
        // Only new lines start ticked; a line recognised or in conflict needs the user to act.
        if (l.etat == EtatLigne::Nouvelle)
            anyNew = true;
        else
            l.active = false;
        plan.lignes.push_back(std::move(l));
    }

    // The same lines read from another format: no key in common, but the same amount within
    // a few days under a label of the same words. When both sides carry the bank's
    // numbers, those decide alone.
    if (anyNew) {
        // Computed afresh: if every new line finds its identity below, the account's operations
        // may not have to be read.
        anyNew = false;
        QHash<qint64, std::vector<const IdentiteImport*>> byCents;
        for (const IdentiteImport& id : identites) {
            if (!claimed.contains(&id))
                byCents[id.centimes].push_back(&id);
        }
        for (LignePlan& l : plan.lignes) {
            if (l.etat != EtatLigne::Nouvelle)
                continue;
            const IdentiteImport* best = nullptr;
            // One more than the limit, so that gaps of 0 to 5 days pass the strict test; each
            // match then lowers it, leaving the nearest identity.
            qint64 bestDays = JoursMemeLigne + 1;
            QStringList words;
            for (const IdentiteImport* id : byCents.value(l.banque.centimes)) {
                const qint64 days = std::abs(id->date.daysTo(l.banque.date));
                if (claimed.contains(id) || days >= bestDays ||
                    (!l.banque.fitid.isEmpty() && !id->fitid.isEmpty()))
                    continue;
                if (words.isEmpty())
                    words = motsLibelle(l.libelle);
                if (overlap(words, motsLibelle(id->libelle)) < 0.5)
                    continue;
                best = id;
                bestDays = days;
            }
            if (!best) {
                anyNew = true;
                continue;
            }
            claimed.insert(best);
            l.dejaLa.rowId = best->operation;
            l.etat = EtatLigne::DejaImportee;
            l.active = false;
            // This match is only likely, so the user may still tick the line as another operation.
            l.reprenable = true;
            l.remarque = QStringLiteral("Sans doute déjà importée le %1 d'un autre fichier : "
                                        "« %2 » du %3. Cochez la ligne si c'est une autre "
                                        "opération.")
                             .arg(localDay(best->moment), best->libelle,
                                  best->date.toString(QStringLiteral("dd/MM/yyyy")));
        }
    }

    // Conflicts and doubtful matches may yet be ticked, so they need a suggested category even
    // when no line is new. Rapprochement passes them over, since it looks only at new lines.
    const bool anyToComplete =
        std::any_of(plan.lignes.cbegin(), plan.lignes.cend(), [](const LignePlan& l) {
            return l.etat == EtatLigne::Conflit || l.reprenable;
        });
    std::vector<OperationCompte> operations;
    if (anyNew || anyToComplete) {
        operations = JournalImport::operations(compte);
        Rapprochement(plan.lignes, operations).run();
        const Devineur devineur(operations, identites, Settings::categories());
        for (LignePlan& l : plan.lignes) {
            if (!l.modifiable())
                continue;
            if (const Devineur::Entree* e = devineur.deviner(l.libelle)) {
                l.categorie = e->categorie;
                // Whatever the type found, only the deferred one is carried over; the rest become
                // immediate.
                l.type = e->type == TypeDiffere ? TypeDiffere : TypeImmediat;
                // A description is reused only when the bank's own label matched. One found
                // through a hand-written description may belong to another purchase, so the bank's
                // label stays.
                if (e->banque)
                    l.description = e->description;
            }
        }
    }

    // `operations` is still empty when no line needed it; the function then reads what it needs
    // itself.
    nommerOperationsDejaLa(plan, operations);

    // The two balances can be compared only when the bank gives both an amount and its date.
    if (plan.soldeBanque && plan.dateSolde.isValid())
        plan.soldePointeAvant =
            CalculTotalDuAu(tableCompte(compte), Origine, plan.dateSolde).soldeValide;
    return plan;
}

} // namespace store
