/*
 * Builds the plan of a bank statement's import into an account and lets the user adjust it before
 * anything is written. planImport() turns the statement's lines into plan lines, recognises those
 * already imported by the bank's number, then by key, then by likeness, and only then reads the
 * account's operations. Matcher pairs the lines still new with operations entered by hand, and
 * Guesser proposes a category, type and description for lines the user may change. These steps
 * share the state of each line, so their order matters: each takes up what the earlier ones left
 * as Nouvelle. The ImportPlan methods then keep choices consistent and compute totals and the
 * expected ticked balance.
 */
#include "ImportPlan.h"

#include "AmountText.h"
#include "BankText.h"
#include "Conventions.h"
#include "EngineError.h"
#include "MoneyRules.h"
#include "OperationTypes.h"
#include "Table.h"

#include <QFileInfo>
#include <QHash>
#include <QLocale>
#include <QRegularExpression>
#include <QSet>
#include <algorithm>
#include <cmath>

namespace engine {

namespace {

using BankText::labelWords;
using BankText::normalizeLabel;
using BankText::texteMontant;

// The balances compared with the bank's take every operation, however old.
const QDate Origine(1, 1, 1);
// Two formats of one bank may date a line a few days apart (operation or booking day).
constexpr qint64 JoursMemeLigne = 5;

// Expects an absolute number of days; callers treat -1 as a refusal, not as a low score. Two days
// apart gives 25, ten days gives 10, and anything past JoursMaxRapprochement rules the operation
// out whatever its amount or words.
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
    if (bank == entered)
        return 50;
    // Zero counts as positive here, so a zero amount can still come close to a small positive one
    // but not to a negative one.
    if ((bank < 0) != (entered < 0))
        return -1;
    const qint64 diff = std::abs(bank - entered);
    // In cents: a line of 10.00 (1000) gives 50, raised to 100; 60.00 gives 300; 1000.00 gives
    // 5000, cut down to 2000.
    const qint64 allowed = std::min<qint64>(2000, std::max<qint64>(100, std::abs(bank) / 20));
    return diff <= allowed ? 20 : -1;
}

// The share is taken over the shorter list, so a two-word description found whole inside a
// six-word bank label gives 1.0 rather than 0.33. An empty list gives 0: a label without usable
// words supports no match.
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
    QString digits = number.trimmed();
    // One character that is not a digit rejects the whole number, because the field may hold
    // something other than a cheque number.
    if (digits.isEmpty() ||
        !std::all_of(digits.cbegin(), digits.cend(), [](QChar c) { return c.isDigit(); }))
        return {};
    // At least one digit is kept, so "000" ends as "0", which the return below treats as no
    // number. "0364963" becomes "364963" and compares equal to the same cheque written without its
    // zero.
    while (digits.size() > 1 && digits.startsWith(u'0'))
        digits.remove(0, 1);
    return digits == QStringLiteral("0") ? QString() : digits;
}

// Compares whole runs of digits, so 123 is not found inside 41234. The number passed in must
// already be stripped of leading zeros, as chequeNumber() does, since only the numbers found in
// the description are stripped here.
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

// The cheque number of a bank line: its own (OFX CHECKNUM, QIF N), else the number that
// its label gives after "CHQ" or "CHEQUE" ("CHQ; 364963", "Chèque n° 364963").
QString chequeOf(const BankLine& ligne, const QString& libelle) {
    QString own = chequeNumber(ligne.numero);
    if (!own.isEmpty())
        return own;
    // The pattern accepts exactly one space between the word, the optional "N" or "NO" and the
    // digits, so it must run on the normalized label, not on the bank's raw text.
    static const QRegularExpression inLabel(
        QStringLiteral("\\b(?:CHQ|CHEQUE|CHEQ)\\b(?: (?:N|NO|NUM|NUMERO))? (\\d+)\\b"));
    const QRegularExpressionMatch found = inLabel.match(normalizeLabel(libelle));
    return found.hasMatch() ? chequeNumber(found.captured(1)) : QString();
}

// Names, for each line already imported, the operation of the account that it is.
void nommerOperationsDejaLa(ImportPlan& plan, std::vector<AccountOperation>& operations,
                            const ImportSources& sources) {
    // At this point such a line carries nothing of its operation but the row id that planImport()
    // stored; 0 means that no operation was identified.
    const auto known = [](const PlanLine& l) {
        return l.etat == LineState::DejaImportee && l.dejaLa.rowId != 0;
    };
    if (std::none_of(plan.lignes.cbegin(), plan.lignes.cend(), known))
        return;
    // A file read again reads only what the imports hold, not the whole account.
    if (operations.empty())
        operations = sources.operations(false);
    // Holds pointers into operations, which must not grow or be reassigned while the lines are
    // filled in below.
    QHash<qint64, const AccountOperation*> byRow;
    for (const AccountOperation& op : operations)
        byRow.insert(op.rowId, &op);
    for (PlanLine& l : plan.lignes) {
        if (!known(l))
            continue;
        if (const AccountOperation* op = byRow.value(l.dejaLa.rowId)) {
            l.dejaLa = *op;
            l.remarque += QStringLiteral(" Opération du compte : %1.").arg(op->texte());
        } else {
            // The row is no longer among the operations read: the line stays already imported, but
            // the bare row id is dropped so that it names no operation.
            l.dejaLa = {};
        }
    }
}

// Going back to day 1 before adding the month avoids any clipping at month ends: 31 January gives
// 1 February, and December rolls over to January of the next year.
QDate firstOfNextMonth(const QDate& d) {
    return QDate(d.year(), d.month(), 1).addMonths(1);
}

// A category, debit kind and description for a new line, from the operations of the
// account whose labels share the line's rarer words; the labels that the bank gave the
// lines imported before come first, with the description the user kept for them.
class Guesser {
public:
    // What one known label teaches. With banque set, mots come from the label the bank gave an
    // imported line; otherwise they come from the operation's own description.
    struct Entree {
        QString description;
        QString categorie;
        QString type;
        QStringList mots;
        double poids = 0; // sum of the words' weights
        bool banque = false;
    };

    Guesser(const std::vector<AccountOperation>& operations,
            const std::vector<ImportIdentity>& identites, const QStringList& categories) {
        // Learns in three steps: collect the entries, index them by word, then weigh the words.
        // The weights need the final number of entries, so they cannot be computed while the
        // entries are being added.
        const QSet<QString> valid(categories.cbegin(), categories.cend());
        QHash<qint64, const ImportIdentity*> byRow;
        for (const ImportIdentity& id : identites)
            byRow.insert(id.operation, &id);
        QHash<QString, int> seen;
        const auto add = [&](const QString& key, const QString& label, const AccountOperation& op,
                             bool banque) {
            // A category missing from the current list would be proposed although it cannot be
            // used any more, and internal or series operations say nothing about an ordinary bank
            // line.
            if (op.categorie.isEmpty() || !valid.contains(op.categorie) || op.type == TypeInterne ||
                isSeriesType(op.type))
                return;
            Entree entree{op.description, op.categorie, op.type, {}, 0, banque};
            // One entry per key, however often the label comes back, so a monthly payment does not
            // make its own words look common and lose weight.
            const auto it = seen.constFind(key);
            if (it != seen.constEnd()) {
                m_entrees[*it].categorie = op.categorie; // the latest use wins
                m_entrees[*it].description = op.description;
                m_entrees[*it].type = op.type;
                return;
            }
            entree.mots = labelWords(label);
            // Without words the entry could not be reached through the index, so it is not stored.
            if (entree.mots.isEmpty())
                return;
            seen.insert(key, static_cast<int>(m_entrees.size()));
            m_entrees.push_back(std::move(entree));
        };
        // The two passes use different key prefixes, so a bank label and a description with the
        // same text remain two entries. An imported operation can feed both: once under the bank's
        // label, once under the description the user kept.
        for (const AccountOperation& op : operations) {
            if (const ImportIdentity* id = byRow.value(op.rowId))
                add(QStringLiteral("B|") + id->libelle, id->libelle, op, true);
        }
        for (const AccountOperation& op : operations)
            add(QStringLiteral("O|") + op.description, op.description, op, false);

        QHash<QString, int> documents;
        for (int e = 0; e < static_cast<int>(m_entrees.size()); ++e) {
            for (const QString& w : m_entrees[e].mots) {
                m_index[w].push_back(e);
                ++documents[w];
            }
        }
        const double n = double(m_entrees.size());
        // Rare words weigh more. With 100 entries, a word found in one of them weighs ln(101),
        // about 4.6; a word found in 50 weighs ln(3), about 1.1. The 1 added keeps a word present
        // in every entry above zero.
        for (auto it = documents.cbegin(); it != documents.cend(); ++it)
            m_poids.insert(it.key(), std::log(1.0 + n / it.value()));
        for (Entree& e : m_entrees) {
            for (const QString& w : e.mots)
                e.poids += m_poids.value(w);
        }
    }

    // Walks the index instead of all the entries, so those sharing no word with the label are not
    // scored. The result points into m_entrees and lives as long as the Guesser; it is null when
    // nothing is close enough.
    const Entree* deviner(const QString& label) const {
        const QStringList mots = labelWords(label);
        double known = 0;
        QHash<int, double> shared;
        for (const QString& w : mots) {
            const auto it = m_index.constFind(w);
            // An unknown word is left out of known too, so a new shop number or town in the label
            // does not lower the score.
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
            // The hash is walked in no fixed order, so near-equal scores need a rule: the entry
            // learnt from a bank label beats one learnt from a description. The small tolerance
            // absorbs rounding in the sums of weights.
            const bool better = score > bestScore + 1e-9 || (std::abs(score - bestScore) <= 1e-9 &&
                                                             best && e.banque && !best->banque);
            if (better) {
                best = &e;
                bestScore = score;
            }
        }
        // Bank entries must reach 0.6 and others 0.5, the former also being able to replace the
        // line's description. A shared weight of 5 between a line of 6 and an entry of 9 scores
        // 0.56: enough for a description entry, not for a bank one.
        return best && bestScore >= (best->banque ? 0.6 : 0.5) ? best : nullptr;
    }

private:
    std::vector<Entree> m_entrees;
    // For each word, the positions in m_entrees of the entries that contain it.
    QHash<QString, std::vector<int>> m_index;
    QHash<QString, double> m_poids;
};

// One operation that could be the bank line: op is its position in the Matcher's m_ops, not its
// row id, and distance is in days.
struct Candidate {
    int op = 0;
    int score = 0;
    qint64 distance = 0;
};

// Compares the lines left new with the operations entered by hand that no import holds.
class Matcher {
public:
    // Keeps references to its three arguments, which must outlive it, and writes its results
    // straight into the lines. The operations must stay in place as well, since positions in that
    // vector are used throughout.
    Matcher(std::vector<PlanLine>& lignes, const std::vector<AccountOperation>& operations,
            const QSet<qint64>& cardPurchases)
        : m_lignes(lignes), m_ops(operations), m_cardPurchases(cardPurchases) {
        std::vector<std::pair<qint64, int>> byDay;
        for (int i = 0; i < static_cast<int>(m_ops.size()); ++i) {
            const AccountOperation& op = m_ops[i];
            // Operations that an import holds stand for a bank line already, an undated one cannot
            // be placed in the date window, and internal ones are not proposed to bank lines.
            if (!op.liee && op.date.isValid() && op.type != TypeInterne)
                byDay.emplace_back(op.date.toJulianDay(), i);
        }
        // Sorted by day, then by position: candidates() finds the start of its window by binary
        // search, which requires m_days to be ascending.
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

    // Works in two rounds so that the order of the file does not decide: first every new line
    // gathers its candidates, then the pairs of all lines compete together. Card totals come last,
    // with what is left.
    void run(bool withCardTotals) {
        struct Pair {
            int line;
            int proposition;
            int score;
            qint64 distance;
        };
        std::vector<Pair> pairs;
        std::vector<std::vector<qint64>> distances(m_lignes.size());
        for (int i = 0; i < static_cast<int>(m_lignes.size()); ++i) {
            PlanLine& ligne = m_lignes[i];
            if (ligne.etat != LineState::Nouvelle)
                continue;
            std::vector<Candidate> found = candidates(ligne);
            std::sort(found.begin(), found.end(), [](const Candidate& a, const Candidate& b) {
                return a.score != b.score ? a.score > b.score : a.distance < b.distance;
            });
            // Only the five best remain as proposals, and the automatic choice below is made among
            // them too.
            if (found.size() > 5)
                found.resize(5);
            for (int k = 0; k < static_cast<int>(found.size()); ++k) {
                ligne.propositions.push_back(MatchProposal{{m_ops[found[k].op]}, found[k].score});
                distances[i].push_back(found[k].distance);
                // Weaker candidates stay in the list for the user to pick through choisir(), but
                // do not take part in the automatic pairing.
                if (found[k].score >= ScoreAVerifier)
                    pairs.push_back(Pair{i, k, found[k].score, found[k].distance});
            }
        }
        // The best pairs first, each line and each operation used once.
        std::sort(pairs.begin(), pairs.end(), [](const Pair& a, const Pair& b) {
            // Equal scores go to the closer date, then to the earlier line, so two identical
            // withdrawals tend to pair with the entries nearest to them.
            if (a.score != b.score)
                return a.score > b.score;
            if (a.distance != b.distance)
                return a.distance < b.distance;
            return a.line < b.line;
        });
        for (const Pair& p : pairs) {
            PlanLine& ligne = m_lignes[p.line];
            const qint64 row = ligne.propositions[p.proposition].operations.front().rowId;
            // A line that loses its best operation to a stronger pair is not given up: its next
            // proposals come later in the list and can still be taken.
            if (ligne.choix >= 0 || m_used.contains(row))
                continue;
            m_used.insert(row);
            ligne.choix = p.proposition;
            // Only a score of ScoreRapproche or more is applied by default. Between ScoreAVerifier
            // and that, the proposal is chosen but left inactive until the user confirms it.
            ligne.etat = p.score >= ScoreRapproche ? LineState::Rapprochee : LineState::AVerifier;
            ligne.active = ligne.etat == LineState::Rapprochee;
        }
        // Must follow the pairing: operations matched to a line of their own are in m_used by now
        // and are left out of the monthly sums.
        if (withCardTotals)
            cardTotals();
    }

private:
    // Splits a description on first use and keeps the result, since one operation may be compared
    // with many lines. op is a position in m_ops; the reference stays valid because m_mots is not
    // resized after construction.
    const QStringList& mots(int op) {
        if (!m_motsLus[op]) {
            m_mots[op] = labelWords(m_ops[op].description);
            m_motsLus[op] = true;
        }
        return m_mots[op];
    }

    std::vector<Candidate> candidates(const PlanLine& ligne) {
        std::vector<Candidate> found;
        const BankLine& b = ligne.banque;
        const qint64 day = b.date.toJulianDay();
        // The bank may book a card payment days after the purchase, while the user enters the day
        // of the purchase. Both dates are therefore tried; without a purchase date, the booking
        // day serves for both.
        QDate purchase = b.dateUtilisateur;
        if (!purchase.isValid())
            purchase = BankText::purchaseDate(ligne.libelle, b.date);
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
            // The amount is tested first, on the flat m_cents array, because it discards most
            // operations before their date or words have to be looked at.
            const int amount = amountScore(b.centimes, m_cents[k]);
            if (amount < 0)
                continue;
            const int index = m_free[k];
            const AccountOperation& op = m_ops[index];
            // The window is wide enough for deferred debits, so an ordinary operation inside it
            // can still be too far from both dates; dateScore() refuses it below.
            qint64 distance = std::min(std::abs(day - *it), std::abs(purchaseDay - *it));
            // A deferred purchase of 12 March counts from 1 April. Against a bank line of 2 April
            // its distance is 1 day instead of 21, so dateScore() gives 25.
            if (op.type == TypeDiffere)
                distance =
                    std::min(distance, std::abs(day - firstOfNextMonth(op.date).toJulianDay()));
            const int when = dateScore(distance);
            if (when < 0)
                continue;
            if (!wordsRead) {
                lineWords = labelWords(ligne.libelle);
                wordsRead = true;
            }
            // An equal amount (50), two days apart (25), with half of the shorter label's words in
            // common (10) gives 85. Nearly equal amounts start from 20 and need a close date or
            // shared words to go far.
            int score = amount + when + int(std::lround(20 * overlap(lineWords, mots(index))));
            // Sharing the cheque number outweighs any likeness of words, so a cheque cashed weeks
            // after it was written can still come first.
            if (!cheque.isEmpty() && mentionsNumber(op.description, cheque))
                score += 40;
            // An equal amount passes at any accepted date (50 + 5). A merely close amount (20)
            // passes within 14 days on its own, and needs some shared words beyond that.
            if (score >= 30)
                found.push_back(Candidate{index, score, distance});
        }
        return found;
    }

    // A card total posted once a month: the deferred debits of the month before (or of its
    // own month) whose sum is the total to the cent. Those entered by hand and not ticked
    // yet are ticked by it; those that the card's statement brought are already in.
    void cardTotals() {
        // The key numbers months without a gap, so month - 1 works across years: January 2024 is
        // 24289, and 24288 is December 2023 (2023 * 12 + 12).
        QHash<int, std::vector<int>> byMonth; // year * 12 + month
        for (int i = 0; i < static_cast<int>(m_ops.size()); ++i) {
            const AccountOperation& op = m_ops[i];
            if (op.type != TypeDiffere || !op.date.isValid())
                continue;
            // A purchase brought by the card's own statement counts in the sum even though it is
            // linked already, because the bank's total covers it as well.
            const bool byHand = !op.liee && op.val != QStringLiteral("X") && op.centimes < 0;
            if (byHand || (op.liee && m_cardPurchases.contains(op.rowId)))
                byMonth[op.date.year() * 12 + op.date.month()].push_back(i);
        }
        if (byMonth.isEmpty())
            return;
        for (PlanLine& ligne : m_lignes) {
            // Only a debit without a chosen operation can be a card total; a line the pairing has
            // settled is left alone.
            if (ligne.etat != LineState::Nouvelle || ligne.choix >= 0 || ligne.banque.centimes >= 0)
                continue;
            const QDate d = ligne.banque.date;
            const int month = d.year() * 12 + d.month();
            // The month before is tried first, being the usual case of a deferred debit; the
            // line's own month is tried only if that one does not add up.
            for (const int m : {month - 1, month}) {
                const auto it = byMonth.constFind(m);
                if (it == byMonth.constEnd())
                    continue;
                std::vector<AccountOperation> group;
                qint64 sum = 0;
                bool anyByHand = false;
                for (const int i : *it) {
                    if (!m_used.contains(m_ops[i].rowId)) {
                        group.push_back(m_ops[i]);
                        sum += m_ops[i].centimes;
                        anyByHand = anyByHand || !m_ops[i].liee;
                    }
                }
                // The whole remaining month must add up; no subset is searched for. One purchase
                // not entered, or a cent of difference, and the line stays an ordinary new one.
                if (group.empty() || sum != ligne.banque.centimes)
                    continue;
                // Reserved at once, so that a second debit of the same amount cannot claim the
                // same purchases.
                for (const AccountOperation& op : group)
                    m_used.insert(op.rowId);
                // Put in front, before any weaker single-operation proposals the line already had,
                // which is why choix is 0 below.
                ligne.propositions.insert(ligne.propositions.begin(),
                                          MatchProposal{std::move(group), ScoreAVerifier + 15});
                ligne.choix = 0;
                ligne.active = false;
                // With at least one purchase entered by hand there is something left to tick, so
                // the user is asked. If all came from the card's statement, adding the total would
                // count them twice: the line is shown as already imported.
                if (anyByHand) {
                    ligne.etat = LineState::AVerifier;
                } else {
                    ligne.etat = LineState::DejaImportee;
                    ligne.remarque =
                        QStringLiteral("Total de la carte : %1, importés du relevé de la carte.")
                            .arg(ligne.propositions.front().texte());
                }
                break;
            }
        }
    }

    std::vector<PlanLine>& m_lignes;
    const std::vector<AccountOperation>& m_ops;
    const QSet<qint64>& m_cardPurchases;
    std::vector<int> m_free; // operations that no import holds, by date
    // m_days and m_cents run parallel to m_free, one element per free operation in date order,
    // while m_mots and m_motsLus below follow the positions of m_ops.
    std::vector<qint64> m_days;
    std::vector<qint64> m_cents;
    std::vector<QStringList> m_mots;
    std::vector<bool> m_motsLus;
    // Row ids already given to a line; shared by the pairing and the card totals so that no
    // operation is matched twice.
    QSet<qint64> m_used;
};

// Purchases of a card's statement that the account already holds, ticked by the card
// total of an earlier statement of the account: the same amount a few days apart.
void knownFromCardTotals(std::vector<PlanLine>& lignes,
                         const std::vector<AccountOperation>& operations,
                         const QSet<qint64>& cardPurchases) {
    // Indexed by exact amount. The purchases that a card's statement brought are left out: the
    // identities recorded for those already recognise them.
    QHash<qint64, std::vector<const AccountOperation*>> byCents;
    for (const AccountOperation& op : operations) {
        if (op.liee && op.type == TypeDiffere && !cardPurchases.contains(op.rowId))
            byCents[op.centimes].push_back(&op);
    }
    if (byCents.isEmpty())
        return;
    QSet<qint64> used;
    for (PlanLine& l : lignes) {
        // Runs after the Matcher, so a line paired with an operation entered by hand keeps that
        // choice.
        if (l.etat != LineState::Nouvelle || l.choix >= 0)
            continue;
        const AccountOperation* best = nullptr;
        // One more than the limit, so that the strict comparison below accepts up to
        // JoursMemeLigne days and keeps the nearest.
        qint64 bestDays = JoursMemeLigne + 1;
        const auto sameAmount = byCents.constFind(l.banque.centimes);
        if (sameAmount == byCents.constEnd())
            continue;
        for (const AccountOperation* op : *sameAmount) {
            const qint64 days = std::abs(op->date.daysTo(l.banque.date));
            if (!used.contains(op->rowId) && days < bestDays) {
                best = op;
                bestDays = days;
            }
        }
        if (!best)
            continue;
        // Each operation accounts for a single line: two purchases of the same amount need two
        // operations to be both recognised.
        used.insert(best->rowId);
        l.etat = LineState::DejaImportee;
        l.active = false;
        // Amount and date alone do not prove that it is the same purchase, so the line is switched
        // off but marked as one the user may take back.
        l.reprenable = true;
        l.remarque = QStringLiteral("Déjà dans le compte, pointée avec le total de la carte : "
                                    "« %1 ». Cochez la ligne si c'est un autre achat.")
                         .arg(best->texte());
    }
}

// The journal keeps its moments in UTC; converting before taking the date avoids showing the wrong
// day for an import made around midnight. An invalid moment gives an empty text.
QString localDay(const QDateTime& moment) {
    return moment.isValid() ? moment.toLocalTime().date().toString(QStringLiteral("dd/MM/yyyy"))
                            : QString();
}

} // namespace

QString AccountOperation::texte() const {
    // The three values go in through one arg() call, which replaces them in a single pass: a
    // description containing "%3" is left as it is.
    return QStringLiteral("%1 %2 %3")
        .arg(date.toString(QStringLiteral("dd/MM/yyyy")), description, texteMontant(centimes));
}

qint64 MatchProposal::centimes() const {
    qint64 sum = 0;
    for (const AccountOperation& op : operations)
        sum += op.centimes;
    return sum;
}

QString MatchProposal::texte() const {
    // A proposal must hold at least one operation. Several come from a card total, whose
    // operations all belong to one month, so the first one's date names the month for the group.
    if (operations.size() == 1)
        return operations.front().texte();
    const QDate month = operations.front().date;
    return QStringLiteral("%1 débits différés de %2 %3 (%4)")
        .arg(operations.size())
        .arg(QLocale(QLocale::French).monthName(month.month()))
        .arg(month.year())
        .arg(texteMontant(centimes()));
}

QString lineStateText(LineState etat) {
    // There is no default case, so a compiler can warn when a state is added to LineState without
    // a text here.
    switch (etat) {
    case LineState::Nouvelle:
        return QStringLiteral("nouvelle");
    case LineState::DejaImportee:
        return QStringLiteral("déjà importée");
    case LineState::Rapprochee:
        return QStringLiteral("rapprochée");
    case LineState::AVerifier:
        return QStringLiteral("à vérifier");
    case LineState::Conflit:
        return QStringLiteral("conflit");
    }
    return {};
}

PlanTotals ImportPlan::totaux() const {
    PlanTotals t;
    for (const PlanLine& l : lignes) {
        // Counts operations rather than lines for the ticks: a card total covering five purchases,
        // two of them already held by an import, adds 3 to pointages. The state counts further
        // down are made separately, so an already imported line can be counted there and in
        // ignorees.
        if (l.ajoute())
            ++t.ajouts;
        else if (l.pointe())
            t.pointages += static_cast<int>(
                std::count_if(l.propositions[l.choix].operations.cbegin(),
                              l.propositions[l.choix].operations.cend(),
                              [](const AccountOperation& op) { return !op.liee; }));
        else
            ++t.ignorees;
        if (l.etat == LineState::DejaImportee)
            ++t.dejaImportees;
        // Conflicts and doubtful matches count only while inactive, that is, while they still wait
        // for the user's decision.
        if (!l.active && l.etat == LineState::Conflit)
            ++t.conflits;
        if (!l.active && l.etat == LineState::AVerifier)
            ++t.aVerifier;
    }
    return t;
}

double ImportPlan::soldePointeApres() const {
    // Without a balance date there is no day at which to compare, so the balance is returned as it
    // was read.
    if (!dateSolde.isValid())
        return soldePointeAvant;
    // Keeps to the operations that the bank's balance can include: dated up to its day and, by
    // their type, counted by then. A deferred purchase may thus be dated before that day and still
    // be left out.
    const auto counts = [&](const QDate& date, const QString& type) {
        return date.isValid() && date >= Origine && date <= dateSolde &&
               countsInBalance(type, date, dateSolde);
    };
    // Summed in whole cents and converted once at the end, so that rounding errors do not build up
    // over the lines.
    qint64 delta = 0;
    for (const PlanLine& l : lignes) {
        if (l.ajoute() && counts(l.banque.date, l.type)) {
            delta += l.banque.centimes;
        } else if (l.pointe()) {
            for (const AccountOperation& op : l.propositions[l.choix].operations) {
                // An operation already ticked "X" is part of soldePointeAvant; adding it again
                // would count it twice.
                if (op.val != QStringLiteral("X") && counts(op.date, op.type))
                    delta += op.centimes;
            }
        }
    }
    return soldePointeAvant + double(delta) / 100.0;
}

// A line that may not be changed is left as it is without an error; an index out of range throws
// std::out_of_range, from at().
void ImportPlan::activer(int ligne, bool active) {
    PlanLine& l = lignes.at(ligne);
    if (l.modifiable())
        l.active = active;
}

// A negative proposition means that the line is none of the proposed operations and becomes a new
// one. A conflict has to be settled with activer(), and a proposition past the end is ignored.
void ImportPlan::choisir(int ligne, int proposition) {
    PlanLine& l = lignes.at(ligne);
    if (!l.modifiable() || l.etat == LineState::Conflit ||
        proposition >= int(l.propositions.size()))
        return;
    if (proposition < 0) {
        l.choix = -1;
        l.etat = LineState::Nouvelle;
        l.active = true;
        return;
    }
    // One operation may be chosen by one line only, so the user's latest choice takes it away from
    // the others. Sharing a single operation is enough for another line to lose its whole choice,
    // even a monthly group; it becomes new again and keeps its active flag.
    QSet<qint64> taken;
    for (const AccountOperation& op : l.propositions[proposition].operations)
        taken.insert(op.rowId);
    for (int j = 0; j < int(lignes.size()); ++j) {
        PlanLine& other = lignes[j];
        if (j == ligne || other.choix < 0)
            continue;
        for (const AccountOperation& op : other.propositions[other.choix].operations) {
            if (taken.contains(op.rowId)) {
                other.choix = -1;
                other.etat = LineState::Nouvelle;
                break;
            }
        }
    }
    l.choix = proposition;
    l.etat = LineState::Rapprochee;
    l.active = true;
}

// A deferred card's statement has its own identifier yet belongs beside the account's statements,
// so it does not count as a mix.
bool ImportPlan::melangeComptesBanque() const {
    return !carteDifferee && !autresComptesBanque.isEmpty();
}

// Meant for a plan whose melangeComptesBanque() is true: the sentence needs at least one other
// bank account to name.
QString ImportPlan::mixText() const {
    const QString others = autresComptesBanque.size() == 1
                               ? QStringLiteral("du compte bancaire %1").arg(autresComptesBanque[0])
                               : QStringLiteral("des comptes bancaires %1")
                                     .arg(autresComptesBanque.join(QStringLiteral(", ")));
    return QStringLiteral("Le compte « %1 » reçoit déjà les relevés %2, et ce relevé est celui du "
                          "compte bancaire %3 : les deux seraient mêlés dans le même compte.")
        .arg(compte, others, identifiantBanque);
}

// Looks for purchases written as positive amounts, the opposite of an account's debits. The words
// must stand alone in the normalized label, so "CARTES" does not count as "CARTE".
qsizetype cardPurchases(const AccountStatement& releve) {
    static const QRegularExpression card(QStringLiteral("\\b(CB|CARTE)\\b"));
    const bool cardAccount = releve.typeCompte == QStringLiteral("CREDITCARD");
    return std::count_if(releve.lignes.cbegin(), releve.lignes.cend(), [&](const BankLine& l) {
        return l.centimes > 0 && (cardAccount || l.type == QStringLiteral("POS") ||
                                  card.match(normalizeLabel(l.libelle())).hasMatch());
    });
}

bool looksLikeDeferredCard(const AccountStatement& releve) {
    if (static_cast<qsizetype>(releve.lignes.size()) < DeferredCardMinLines)
        return false;
    // At least nine lines in ten, in whole numbers to avoid rounding: a statement of 20 lines
    // needs 18 purchases, and one of 19 lines also needs 18.
    return cardPurchases(releve) * 10 >= static_cast<qsizetype>(releve.lignes.size()) * 9;
}

// Reads through sources and writes nothing, so an EngineError leaves the account untouched. The
// refusals come first; then each line goes through the bank's number, its key, a likeness to older
// imports and finally the account's own operations, the costly read being made only when some line
// needs it.
ImportPlan planImport(const StatementFile& fichier, std::size_t index, const QString& compte,
                      const ImportSources& sources, const ImportOptions& options) {
    const QString name =
        fichier.chemin.isEmpty() ? QStringLiteral("relevé") : QFileInfo(fichier.chemin).fileName();
    if (index >= fichier.releves.size())
        throw EngineError(
            QStringLiteral("Le fichier « %1 » n'a pas de relevé n° %2.").arg(name).arg(index + 1));
    const AccountStatement& releve = fichier.releves[index];
    // A statement that names no currency is accepted and treated as euros.
    if (!releve.devise.isEmpty() && releve.devise != QStringLiteral("EUR"))
        throw EngineError(QStringLiteral("Le fichier « %1 » est un relevé en %2 : Keskaro tient "
                                         "ses comptes en euros, rien n'a été importé.")
                              .arg(name, releve.devise));

    ImportPlan plan;
    plan.compte = compte;
    plan.fichier = name;
    plan.format = fichier.format;
    plan.identifiantBanque = releve.identifiant();
    plan.carteDifferee = options.carteDifferee;
    // The card's balance is not the account's.
    if (!plan.carteDifferee) {
        // Left unset for a card, the date makes soldePointeApres() return soldePointeAvant
        // unchanged, and the ticked balance is not read at the end.
        plan.soldeBanque = releve.soldeBanque;
        plan.dateSolde = releve.dateSolde;
    }
    plan.avertissements = fichier.avertissements;

    if (!plan.identifiantBanque.isEmpty()) {
        const QString& owner = sources.accountOfStatement;
        // Account names are compared without regard to case. A statement without an identifier
        // skips this check, as nothing ties it to an account.
        if (!owner.isEmpty() && owner.compare(compte, Qt::CaseInsensitive) != 0)
            throw EngineError(QStringLiteral("Le relevé du compte bancaire %1 a déjà été importé "
                                             "dans le compte « %2 », pas dans « %3 » : choisissez "
                                             "le compte « %2 ». Rien n'a été importé.")
                                  .arg(plan.identifiantBanque, owner, compte));
    }

    if (!plan.identifiantBanque.isEmpty()) {
        const QStringList& known = sources.comptesBanque;
        // Filled only when this bank account is new to the account. Once a mix has been accepted
        // and imported, the identifier is among the known ones and the question does not come
        // back.
        if (!known.contains(plan.identifiantBanque))
            plan.autresComptesBanque = known;
    }

    const std::vector<ImportIdentity>& identites = sources.identites;
    // Kept in the plan so that ImportJournal::appliquer() can refuse it if another import was made
    // in the meantime.
    plan.dernierImportConnu = sources.dernierImport;
    // A bank numbers the lines of one of its accounts, and no more.
    QHash<QString, std::vector<const ImportIdentity*>> byFitid;
    QHash<QString, const ImportIdentity*> byCle;
    // The maps point to the elements of sources.identites, and claimed compares these addresses,
    // so the loops must take each identity by reference; a copy would not be recognised.
    for (const ImportIdentity& id : identites) {
        if (!id.fitid.isEmpty() && id.compteBanque == plan.identifiantBanque)
            byFitid[id.fitid].push_back(&id);
        byCle.insert(id.cle, &id);
    }

    QSet<const ImportIdentity*> claimed; // each identity stands for one line of the file
    QHash<QString, int> occurrences;
    QHash<QString, int> occurrencesAsWritten;
    QHash<QString, std::pair<int, QList<qint64>>> inFile; // FITID: first line, amounts
    std::vector<std::pair<int, const ImportIdentity*>>
        clashes; // line, the identity it clashes with
    plan.lignes.reserve(releve.lignes.size());
    bool anyNew = false;
    for (const BankLine& read : releve.lignes) {
        PlanLine l;
        l.banque = read;
        // Turned to the account's sign before the key and every comparison: a purchase of 12.50
        // arrives as 1250 and is handled as -1250, like the operations it is compared with.
        if (plan.carteDifferee)
            l.banque.centimes = -read.centimes;
        const BankLine& b = l.banque;
        l.libelle = b.libelle();
        const QString label = normalizeLabel(l.libelle);
        const QString base = isoDate(b.date) + u'|' + QString::number(b.centimes) + u'|' + label;
        // Numbers identical lines in file order: two coffees of the same day, price and label get
        // keys ending in |1 and |2. Reading the file again gives the same keys, while a third
        // coffee gets |3 and is seen as new.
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
            // Take a FITID seen with -250, -250 and then -900: the first line is first, the second
            // is neither first nor reused, and the third is reused because its amount is not in
            // the list yet.
            reused = !first && !it->second.contains(b.centimes);
            firstLine = it->first;
            it->second << b.centimes;
        }
        // The FITID tells the line only when the line agrees with the one that holds it.
        const ImportIdentity* same = nullptr;
        const ImportIdentity* clash = nullptr;
        const ImportIdentity* holder = nullptr;
        // A repeated FITID of the same amount is deliberately not looked up here: it would find
        // the identity of the first line and pass for already imported.
        const auto known = first || reused ? byFitid.constFind(b.fitid) : byFitid.constEnd();
        if (known != byFitid.constEnd()) {
            for (const ImportIdentity* id : *known) {
                // Near with the same amount is the same line, an unclaimed identity being
                // preferred. Near with another amount, but the same date or label, is a clash for
                // the user to judge. Anything else shows that the bank has used the number again.
                const bool near = std::abs(id->date.daysTo(b.date)) <= JoursMemeLigne;
                if (near && id->centimes == b.centimes) {
                    if (!same || (claimed.contains(same) && !claimed.contains(id)))
                        same = id;
                } else if (near && !clash &&
                           (id->date == b.date || normalizeLabel(id->libelle) == label)) {
                    clash = id;
                } else if (!holder) {
                    holder = id;
                }
            }
        }
        const ImportIdentity* sameKey = byCle.value(l.cle);
        // Imported while the label did not carry the cheque's number yet: its key was made
        // of the label as the bank writes it.
        if (const QString written = b.labelAsWritten(); written != l.libelle) {
            const QString old = isoDate(b.date) + u'|' + QString::number(b.centimes) + u'|' +
                                normalizeLabel(written);
            // Counted even when the current key was found; otherwise the next identical line would
            // get the wrong occurrence number and miss its old key.
            const QString oldKey = old + u'|' + QString::number(++occurrencesAsWritten[old]);
            if (!sameKey)
                sameKey = byCle.value(oldKey);
        }
        // The order is the priority. A clash comes before the key, while a holder or a reused
        // number comes after it and only adds a remark: the line stays new.
        if (same) {
            l.etat = LineState::DejaImportee;
            l.remarque = QStringLiteral("Déjà importée le %1.").arg(localDay(same->moment));
            l.dejaLa.rowId = same->operation;
            claimed.insert(same);
        } else if (clash) {
            l.etat = LineState::Conflit;
            l.remarque = QStringLiteral("La banque a déjà donné le numéro %1 à la ligne « %2 » "
                                        "du %3, de %4 : cochez la ligne si c'est une autre "
                                        "opération.")
                             .arg(b.fitid, clash->libelle,
                                  clash->date.toString(QStringLiteral("dd/MM/yyyy")),
                                  texteMontant(clash->centimes));
            // The line is pushed at the end of the loop, so the current size is the position it
            // will take. Its conflitAvec is filled in later, once the operations have been read.
            clashes.emplace_back(static_cast<int>(plan.lignes.size()), clash);
        } else if (sameKey) {
            l.etat = LineState::DejaImportee;
            l.remarque = QStringLiteral("Déjà importée le %1.").arg(localDay(sameKey->moment));
            l.dejaLa.rowId = sameKey->operation;
            claimed.insert(sameKey);
        } else if (holder) {
            l.remarque = QStringLiteral("La banque a réutilisé le numéro %1, déjà donné à la ligne "
                                        "« %2 » du %3, de %4 : c'est une autre opération.")
                             .arg(b.fitid, holder->libelle,
                                  holder->date.toString(QStringLiteral("dd/MM/yyyy")),
                                  texteMontant(holder->centimes));
        } else if (reused) {
            l.remarque = QStringLiteral("La banque donne aussi le numéro %1 à la ligne %2 du "
                                        "fichier, d'un autre montant : c'est une autre "
                                        "opération.")
                             .arg(b.fitid)
                             .arg(firstLine);
        }
        // Anything recognised or in conflict starts switched off, so that importing the same file
        // twice adds nothing by default.
        if (l.etat == LineState::Nouvelle)
            anyNew = true;
        else
            l.active = false;
        plan.lignes.push_back(std::move(l));
    }

    // The same lines read from another format: no key in common, but the same amount within
    // a few days, and the same cheque number or a label of the same words. When both sides
    // carry the bank's numbers, a label alike is not enough.
    if (anyNew) {
        // Computed afresh: it becomes true again only if a line is still new after this pass,
        // which decides whether the account's operations must be read.
        anyNew = false;
        QHash<qint64, std::vector<const ImportIdentity*>> byCents;
        for (const ImportIdentity& id : identites) {
            if (!claimed.contains(&id))
                byCents[id.centimes].push_back(&id);
        }
        for (PlanLine& l : plan.lignes) {
            if (l.etat != LineState::Nouvelle)
                continue;
            const auto sameAmount = byCents.constFind(l.banque.centimes);
            if (sameAmount == byCents.constEnd()) {
                anyNew = true;
                continue;
            }
            const QString cheque = chequeOf(l.banque, l.libelle);
            const ImportIdentity* best = nullptr;
            bool bestCheque = false;
            qint64 bestDays = JoursMemeLigne + 1;
            QStringList words;
            for (const ImportIdentity* id : *sameAmount) {
                const qint64 days = std::abs(id->date.daysTo(l.banque.date));
                if (claimed.contains(id) || days > JoursMemeLigne)
                    continue;
                const bool sameCheque = !cheque.isEmpty() && mentionsNumber(id->libelle, cheque);
                // Once an identity sharing the cheque number is found, only another with that
                // number can replace it, however close in date a label match may be.
                if (bestCheque && !sameCheque)
                    continue;
                if (!sameCheque) {
                    // Without a cheque number the identity must be strictly nearer than the best
                    // so far. When both sides carry a FITID, the lookup above has already told
                    // them apart, and a like label could be just another similar purchase.
                    if (days >= bestDays || (!l.banque.fitid.isEmpty() && !id->fitid.isEmpty()))
                        continue;
                    if (words.isEmpty())
                        words = labelWords(l.libelle);
                    // Half of the shorter label's words must be shared, as two formats of one bank
                    // may cut or extend the same label.
                    if (overlap(words, labelWords(id->libelle)) < 0.5)
                        continue;
                } else if (bestCheque && days >= bestDays) {
                    continue;
                }
                best = id;
                bestCheque = sameCheque;
                bestDays = days;
            }
            if (!best) {
                anyNew = true;
                continue;
            }
            claimed.insert(best);
            l.dejaLa.rowId = best->operation;
            l.etat = LineState::DejaImportee;
            l.active = false;
            // This is a likeness, not an identity, so the user can still tick the line as another
            // operation.
            l.reprenable = true;
            const QString day = best->date.toString(QStringLiteral("dd/MM/yyyy"));
            l.remarque =
                bestCheque
                    ? QStringLiteral("Déjà importée le %1 d'un autre fichier : le chèque n° %2, "
                                     "« %3 » du %4. Cochez la ligne si c'est une autre "
                                     "opération.")
                          .arg(localDay(best->moment), cheque, best->libelle, day)
                    : QStringLiteral("Sans doute déjà importée le %1 d'un autre fichier : "
                                     "« %2 » du %3. Cochez la ligne si c'est une autre "
                                     "opération.")
                          .arg(localDay(best->moment), best->libelle, day);
        }
    }

    // The user may turn these lines into new operations, so they need proposals for category and
    // type as much as the new ones do.
    const bool anyToComplete =
        std::any_of(plan.lignes.cbegin(), plan.lignes.cend(),
                    [](const PlanLine& l) { return l.etat == LineState::Conflit || l.reprenable; });
    std::vector<AccountOperation> operations;
    if (anyNew || anyToComplete) {
        operations = sources.operations(true);
        if (!clashes.empty()) {
            QHash<qint64, const AccountOperation*> byRow;
            for (const AccountOperation& op : operations)
                byRow.insert(op.rowId, &op);
            for (const auto& [line, id] : clashes) {
                // The operation's current text is preferred, since the user may have renamed it;
                // if its row is not found, the identity still describes the line.
                const AccountOperation* op = byRow.value(id->operation);
                plan.lignes[line].conflitAvec =
                    op ? op->texte()
                       : QStringLiteral("%1 %2 %3")
                             .arg(id->date.toString(QStringLiteral("dd/MM/yyyy")), id->libelle,
                                  texteMontant(id->centimes));
            }
        }
        QSet<qint64> cardPurchases; // brought by a card's statement: a card total covers them
        for (const ImportIdentity& id : identites) {
            if (id.carteDifferee)
                cardPurchases.insert(id.operation);
        }
        // Card totals are looked for only in an account's statement, since a card's statement
        // lists the purchases themselves. The Matcher must run before knownFromCardTotals(), which
        // takes only the lines left without a choice.
        Matcher(plan.lignes, operations, cardPurchases).run(!plan.carteDifferee);
        if (plan.carteDifferee)
            knownFromCardTotals(plan.lignes, operations, cardPurchases);
        const Guesser devineur(operations, identites, sources.categories);
        for (PlanLine& l : plan.lignes) {
            // Lines that stay closed to the user are skipped: they will not become operations, so
            // a guess would be wasted.
            if (!l.modifiable())
                continue;
            if (const Guesser::Entree* e = devineur.deviner(l.libelle)) {
                l.categorie = e->categorie;
                // Only the deferred or immediate nature is taken over; any other type of the model
                // operation becomes TypeImmediat.
                l.type = e->type == TypeDiffere ? TypeDiffere : TypeImmediat;
                // An entry learnt from a description gives no description, only category and type:
                // sharing some words with another operation is no reason to replace the bank's
                // label.
                if (e->banque)
                    l.description = e->description;
            }
            // Overrides the guess, because every line of a deferred card's statement is a deferred
            // debit, whatever the similar operation was.
            if (plan.carteDifferee)
                l.type = TypeDiffere;
        }
    }

    // Comes last, when the states are final. If the operations were read above they are reused
    // here; otherwise only those held by imports are read.
    nommerOperationsDejaLa(plan, operations, sources);

    // The ticked balance is taken on the bank's own date, so that both figures speak of the same
    // day; without a bank balance there is nothing to compare it with.
    if (plan.soldeBanque && plan.dateSolde.isValid())
        plan.soldePointeAvant = sources.soldePointe(plan.dateSolde);
    return plan;
}

} // namespace engine
