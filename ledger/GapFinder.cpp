#include "GapFinder.h"

#include "Accounts.h"
#include "AmountText.h"
#include "Balances.h"
#include "Database.h"
#include "EngineError.h"
#include "MoneyRules.h"
#include "OperationTypes.h"
#include "Paths.h"

#include <QRegularExpression>
#include <QStringList>
#include <SQLiteCpp/SQLiteCpp.h>
#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <sqlite3.h>
#include <unordered_map>

namespace engine {

namespace {

// The operations of one kind (unticked, or ticked), the most recent first, and the
// amount that a set of them must add up to.
struct Groupe {
    std::vector<int> indices; // into the operations searched
    std::vector<Cents> montants;
    Cents cible = 0;
    bool validees = false;
    int size() const { return static_cast<int>(montants.size()); }
};

// C(n, r), saturated above `plafond`.
qint64 combinaisons(qint64 n, int r, qint64 plafond) {
    if (r < 0 || n < r)
        return 0;
    qint64 c = 1;
    for (int i = 1; i <= r; ++i) {
        c = c * (n - r + i) / i;
        if (c > plafond)
            return plafond + 1;
    }
    return c;
}

// The most operations among which every set of r more operations fits in the budget.
int fenetre(int n, int r, qint64 budget) {
    if (combinaisons(n, r, budget) <= budget)
        return n;
    int lo = r, hi = n; // combinaisons(lo) <= budget < combinaisons(hi)
    while (hi - lo > 1) {
        const int mid = lo + (hi - lo) / 2;
        (combinaisons(mid, r, budget) <= budget ? lo : hi) = mid;
    }
    return lo;
}

// The sums of every pair of the first `p` amounts, each sum with the list of its pairs
// in colex order (by the larger position, then the smaller): an open-addressing table
// from the sum to its first pair, and each pair to the next one of the same sum. Built
// without sorting, since the pairs are made in reverse order and each goes to the front.
class PairSums {
public:
    struct Paire {
        quint16 i; // i < j
        quint16 j;
        int suivante; // next pair of the same sum, -1 at the end
    };
    static constexpr int FenetreMax = 65535; // positions held in 16 bits

    PairSums(const std::vector<Cents>& montants, int p) {
        p = std::min(p, FenetreMax);
        const std::size_t paires = static_cast<std::size_t>(p) * (p > 0 ? p - 1 : 0) / 2;
        m_paires.reserve(paires);
        // At most half full, whatever the number of distinct sums.
        std::size_t capacite = 1024;
        while (capacite < 2 * paires)
            capacite *= 2;
        m_cases.resize(capacite);
        m_masque = capacite - 1;
        for (int j = p - 1; j >= 1; --j) {
            for (int i = j - 1; i >= 0; --i) {
                int& tete = place(montants[i] + montants[j]);
                m_paires.push_back({static_cast<quint16>(i), static_cast<quint16>(j), tete});
                tete = static_cast<int>(m_paires.size()) - 1;
            }
        }
    }

    // The first pair of this sum, or -1.
    int premiere(Cents somme) const {
        for (std::size_t k = hache(somme);; k = (k + 1) & m_masque) {
            if (m_cases[k].tete < 0)
                return -1;
            if (m_cases[k].somme == somme)
                return m_cases[k].tete;
        }
    }
    const Paire& operator[](int index) const { return m_paires[index]; }

private:
    struct Case {
        Cents somme = 0;
        int tete = -1;
    };

    std::size_t hache(Cents somme) const {
        return static_cast<std::size_t>((static_cast<quint64>(somme) * 0x9E3779B97F4A7C15ull) >>
                                        17) &
               m_masque;
    }
    // The slot of a sum, claimed for it if the sum is new.
    int& place(Cents somme) {
        std::size_t k = hache(somme);
        while (m_cases[k].tete >= 0 && m_cases[k].somme != somme)
            k = (k + 1) & m_masque;
        m_cases[k].somme = somme;
        return m_cases[k].tete;
    }
    std::size_t m_masque = 0;
    std::vector<Case> m_cases;
    std::vector<Paire> m_paires;
};

// The sets of one kind of operations, size by size. Sets of a size come in colex order
// of their positions (compared by their oldest operation first): the sets whose
// operations are all recent come first, and a search cut short keeps the best ones.
class SubsetFinder {
public:
    SubsetFinder(const Groupe& groupe, qint64 budget) : m_groupe(groupe), m_budget(budget) {}

    // Appends the sets of `taille` operations of the window (positions in the group) to
    // `sortie` until it holds `plafond` sets. Returns the window searched.
    int chercher(int taille, std::vector<std::vector<int>>& sortie, std::size_t plafond) {
        m_sortie = &sortie;
        m_plafond = plafond;
        const int n = m_groupe.size();
        if (taille == 1) {
            for (int m = 0; m < n && !plein(); ++m)
                if (m_groupe.montants[m] == m_groupe.cible)
                    sortie.push_back({m});
            return n;
        }
        if (taille == 2) {
            indexerValeurs();
            for (int m = 1; m < n && !plein(); ++m) {
                const auto it = m_parValeur.find(m_groupe.cible - m_groupe.montants[m]);
                if (it == m_parValeur.end())
                    continue;
                for (const int i : it->second) {
                    if (i >= m || plein())
                        break;
                    sortie.push_back({i, m});
                }
            }
            return n;
        }
        // Meet in the middle: the two most recent operations of a set come from a table
        // of pair sums, the older ones are enumerated. The table holds the pairs of the
        // window only, so that the small windows of the large sets stay in the cache.
        const int fenetrePaires = std::min(fenetre(n, 2, m_budget), PairSums::FenetreMax);
        const int w = std::min(fenetrePaires, fenetre(n, taille - 2, m_budget));
        std::unique_ptr<PairSums>& table = m_paires[w];
        if (!table)
            table = std::make_unique<PairSums>(m_groupe.montants, w);
        m_table = table.get();
        std::vector<int> choisis;
        choisis.reserve(taille);
        exterieurs(taille - 2, w, m_groupe.cible, choisis);
        return w;
    }

private:
    bool plein() const { return m_sortie->size() >= m_plafond; }

    void indexerValeurs() {
        if (m_valeursIndexees)
            return;
        m_valeursIndexees = true;
        m_parValeur.reserve(m_groupe.montants.size());
        for (int k = 0; k < m_groupe.size(); ++k)
            m_parValeur[m_groupe.montants[k]].push_back(k);
    }

    // Chooses `reste` more positions below `limite` (colex: the largest one first,
    // ascending), then completes each choice with the pairs below the smallest one.
    void exterieurs(int reste, int limite, Cents manque, std::vector<int>& choisis) {
        if (reste == 0) {
            completer(limite, manque, choisis);
            return;
        }
        for (int top = reste - 1 + 2; top < limite && !plein(); ++top) {
            choisis.push_back(top);
            exterieurs(reste - 1, top, manque - m_groupe.montants[top], choisis);
            choisis.pop_back();
        }
    }

    void completer(int limite, Cents manque, const std::vector<int>& choisis) {
        for (int k = m_table->premiere(manque); k >= 0 && !plein();) {
            const PairSums::Paire& paire = (*m_table)[k];
            if (paire.j >= limite)
                break;
            std::vector<int> ensemble{paire.i, paire.j};
            ensemble.insert(ensemble.end(), choisis.rbegin(), choisis.rend());
            m_sortie->push_back(std::move(ensemble));
            k = paire.suivante;
        }
    }

    const Groupe& m_groupe;
    const qint64 m_budget;
    std::vector<std::vector<int>>* m_sortie = nullptr;
    std::size_t m_plafond = 0;
    bool m_valeursIndexees = false;
    std::unordered_map<Cents, std::vector<int>> m_parValeur;
    std::map<int, std::unique_ptr<PairSums>> m_paires; // by window
    const PairSums* m_table = nullptr;
};

// The amounts that one ticked amount may have been meant to be, with the kind of slip.
std::vector<std::pair<ExplanationKind, Cents>> corrections(Cents montant, Cents ecart) {
    std::vector<std::pair<ExplanationKind, Cents>> found;
    const auto essayer = [&](ExplanationKind nature, Cents corrige) {
        if (corrige == montant || corrige - montant != ecart)
            return;
        for (const auto& f : found)
            if (f.second == corrige)
                return;
        found.push_back({nature, corrige});
    };
    essayer(ExplanationKind::SigneInverse, -montant);
    // Two adjacent digits swapped change the amount by 9 x (difference of the digits) x
    // a power of ten: only a gap that is a multiple of 9 cents can come from one.
    if (ecart % 9 == 0) {
        const Cents magnitude = montant < 0 ? -montant : montant;
        QString chiffres = QString::number(magnitude).rightJustified(3, u'0');
        for (qsizetype p = 0; p + 1 < chiffres.size(); ++p) {
            if (chiffres[p] == chiffres[p + 1])
                continue;
            QString echange = chiffres;
            std::swap(echange[p], echange[p + 1]);
            const Cents valeur = echange.toLongLong();
            essayer(ExplanationKind::ChiffresInverses, montant < 0 ? -valeur : valeur);
        }
    }
    if (std::abs(montant) <= CentsMax / 100) {
        essayer(ExplanationKind::Virgule, montant * 10);
        essayer(ExplanationKind::Virgule, montant * 100);
    }
    if (montant % 10 == 0)
        essayer(ExplanationKind::Virgule, montant / 10);
    if (montant % 100 == 0)
        essayer(ExplanationKind::Virgule, montant / 100);
    return found;
}

QString montantTexte(Cents montant, QChar separateur) {
    return centsText(montant, separateur) + QStringLiteral(" €");
}

QString dateTexte(const QDate& date) {
    return date.toString(QStringLiteral("dd/MM/yyyy"));
}

QString nommer(const GapCandidate& operation) {
    return QStringLiteral("« ") + operation.description + QStringLiteral(" » du ") +
           dateTexte(operation.date);
}

} // namespace

GapSearch findExplanations(Cents ecart, std::vector<GapCandidate> operations,
                           const SearchBounds& bornes) {
    GapSearch resultat;
    resultat.ecart = ecart;
    resultat.tailleMax = bornes.tailleMax;
    // The most recent first: a bounded search keeps the operations of the statement
    // being ticked rather than those of past years.
    std::stable_sort(operations.begin(), operations.end(),
                     [](const GapCandidate& a, const GapCandidate& b) {
                         if (a.date != b.date)
                             return a.date > b.date;
                         return a.rowId > b.rowId;
                     });
    Groupe nonValidees, validees;
    nonValidees.cible = ecart;
    validees.cible = -ecart;
    validees.validees = true;
    for (int k = 0; k < static_cast<int>(operations.size()); ++k) {
        if (operations[k].montant == 0)
            continue; // ticking it changes nothing
        Groupe& groupe = operations[k].validee ? validees : nonValidees;
        groupe.indices.push_back(k);
        groupe.montants.push_back(operations[k].montant);
    }
    resultat.nonValidees = nonValidees.size();
    resultat.validees = validees.size();
    if (ecart == 0)
        return resultat;

    const auto ensemble = [&](const Groupe& groupe, const std::vector<int>& positions) {
        Explanation e;
        e.nature = groupe.validees ? ExplanationKind::EnTrop : ExplanationKind::Oubli;
        for (const int p : positions)
            e.operations.push_back(operations[groupe.indices[p]]);
        std::reverse(e.operations.begin(), e.operations.end()); // oldest first
        return e;
    };

    std::vector<Explanation> uniques;   // sets of one operation
    std::vector<Explanation> plusieurs; // larger sets
    SubsetFinder chercheurs[] = {{nonValidees, bornes.combinaisonsMax},
                                 {validees, bornes.combinaisonsMax}};
    const Groupe* groupes[] = {&nonValidees, &validees};
    const std::size_t plafond = static_cast<std::size_t>(std::max(0, bornes.ensemblesMax));
    std::size_t trouves = 0;
    int premiereTaille = 0;
    int taille = 1;
    for (; taille <= bornes.tailleMax; ++taille) {
        if (premiereTaille > 0 && taille > premiereTaille + 1)
            break;
        for (int g = 0; g < 2 && !resultat.autresEnsembles; ++g) {
            const Groupe& groupe = *groupes[g];
            if (groupe.size() < taille)
                continue;
            // One more than shown tells whether others exist.
            std::vector<std::vector<int>> sets;
            const int parmi = chercheurs[g].chercher(taille, sets, plafond - trouves + 1);
            if (parmi < groupe.size())
                resultat.limites.push_back({taille, parmi, groupe.size(), groupe.validees});
            for (const auto& positions : sets) {
                if (trouves == plafond) {
                    resultat.autresEnsembles = true;
                    break;
                }
                ++trouves;
                (taille == 1 ? uniques : plusieurs).push_back(ensemble(groupe, positions));
            }
        }
        if (trouves > 0 && premiereTaille == 0)
            premiereTaille = taille;
        if (resultat.autresEnsembles)
            break;
    }
    resultat.tailleMaxAtteinte = taille > bornes.tailleMax && premiereTaille == 0 &&
                                 std::max(nonValidees.size(), validees.size()) > bornes.tailleMax;

    // A ticked amount typed wrong: its correction changes the validated balance by the
    // corrected amount less the typed one.
    std::vector<Explanation> corrigees;
    for (std::size_t p = 0; p < validees.indices.size() && !resultat.autresCorrections; ++p) {
        const GapCandidate& operation = operations[validees.indices[p]];
        for (const auto& [nature, corrige] : corrections(operation.montant, ecart)) {
            if (static_cast<int>(corrigees.size()) >= bornes.correctionsMax) {
                resultat.autresCorrections = true;
                break;
            }
            corrigees.push_back({nature, {operation}, corrige});
        }
    }

    for (auto* part : {&uniques, &corrigees, &plusieurs})
        std::move(part->begin(), part->end(), std::back_inserter(resultat.explications));
    return resultat;
}

QString explanationText(const Explanation& explication, QChar separateur) {
    const std::vector<GapCandidate>& ops = explication.operations;
    if (ops.empty())
        return {};
    if (explication.estEnsemble()) {
        const QString verbe = explication.nature == ExplanationKind::Oubli
                                  ? QStringLiteral("Pointer ")
                                  : QStringLiteral("Dépointer ");
        if (ops.size() == 1)
            return verbe + nommer(ops.front()) + QStringLiteral(" : ") +
                   montantTexte(ops.front().montant, separateur);
        Cents total = 0;
        QStringList parts;
        for (const GapCandidate& op : ops) {
            total += op.montant;
            parts << nommer(op) + QStringLiteral(" (") + montantTexte(op.montant, separateur) +
                         u')';
        }
        return verbe + QString::number(ops.size()) + QStringLiteral(" opérations, total ") +
               montantTexte(total, separateur) + QStringLiteral(" : ") +
               parts.join(QStringLiteral(", "));
    }
    const GapCandidate& op = ops.front();
    QString titre;
    switch (explication.nature) {
    case ExplanationKind::SigneInverse:
        titre = QStringLiteral("Signe inversé ? ");
        break;
    case ExplanationKind::ChiffresInverses:
        titre = QStringLiteral("Chiffres inversés ? ");
        break;
    default:
        titre = QStringLiteral("Virgule mal placée ? ");
        break;
    }
    QString texte = titre + nommer(op) + QStringLiteral(" : saisi ") +
                    montantTexte(op.montant, separateur) + QStringLiteral(", peut-être ") +
                    montantTexte(explication.montantCorrige, separateur);
    if (explication.nature == ExplanationKind::ChiffresInverses)
        texte += QStringLiteral(" (l'écart est un multiple de 9 centimes)");
    return texte;
}

QString limitsText(const GapSearch& recherche) {
    QStringList phrases;
    for (const bool validees : {false, true}) {
        std::vector<SearchLimit> limites;
        for (const SearchLimit& l : recherche.limites)
            if (l.validees == validees)
                limites.push_back(l);
        if (limites.empty())
            continue;
        // Sizes searched among the same operations are told together.
        QStringList morceaux;
        for (std::size_t k = 0; k < limites.size();) {
            QStringList tailles;
            std::size_t suite = k;
            for (; suite < limites.size() && limites[suite].parmi == limites[k].parmi; ++suite)
                tailles << QString::number(limites[suite].taille);
            const QString liste =
                tailles.size() == 1
                    ? tailles.front()
                    : tailles.mid(0, tailles.size() - 1).join(QStringLiteral(", ")) +
                          QStringLiteral(" ou ") + tailles.back();
            morceaux << (morceaux.isEmpty()
                             ? QStringLiteral("les ensembles de %1 opérations n'ont été "
                                              "cherchés que parmi les %2 plus récentes")
                             : QStringLiteral("ceux de %1 parmi les %2 plus récentes"))
                            .arg(liste)
                            .arg(limites[k].parmi);
            k = suite;
        }
        phrases << QStringLiteral("Il y a %1 opérations %2, trop pour essayer toutes leurs "
                                  "combinaisons : ")
                           .arg(limites.front().sur)
                           .arg(validees ? QStringLiteral("pointées")
                                         : QStringLiteral("non pointées")) +
                       morceaux.join(QStringLiteral(", ")) + u'.';
    }
    if (recherche.tailleMaxAtteinte)
        phrases << QStringLiteral("Les ensembles de plus de %1 opérations n'ont pas été cherchés.")
                       .arg(recherche.tailleMax);
    if (recherche.autresEnsembles)
        phrases << QStringLiteral("D'autres ensembles d'opérations expliquent aussi l'écart : "
                                  "seuls les premiers sont montrés.");
    if (recherche.autresCorrections)
        phrases << QStringLiteral("D'autres montants pourraient aussi être mal saisis : seuls "
                                  "les premiers sont montrés.");
    return phrases.join(u'\n');
}

QString bankBalanceRefusal(const QString& texte, QChar separateur) {
    const QString saisi = texte.trimmed();
    const QString debut = QStringLiteral("Le solde « %1 » ne se lit pas : ").arg(saisi);
    const QRegularExpression nombre(QStringLiteral("^[+-]?[0-9]+(?:%1([0-9]+))?$")
                                        .arg(QRegularExpression::escape(QString(separateur))));
    if (const QRegularExpressionMatch m = nombre.match(saisi); m.hasMatch())
        return debut + (m.captured(1).size() > 2 ? QStringLiteral("deux décimales au plus.")
                                                 : QStringLiteral("le montant est trop grand."));
    return debut + QStringLiteral("tapez un montant comme 1234") + separateur +
           QStringLiteral("56 ou -1234") + separateur + QStringLiteral("56.");
}

Cents tickedBalanceCents(const QString& compte, const QDate& date) {
    const double solde = totalsUpTo(compte, DebutSoldes, date).soldeValide;
    const std::optional<Cents> cents = centsOf(solde);
    if (!cents)
        throw EngineError(QStringLiteral("Le solde validé du compte %1 est trop grand pour être "
                                         "comparé à celui de la banque.")
                              .arg(compte));
    return *cents;
}

namespace {

// Reads the operations that count at the date, inside one statement over the table.
class LecteurPointage : public RowVisitor {
public:
    LecteurPointage(const QDate& date, std::vector<GapCandidate>& sortie)
        : m_date(date), m_sortie(sortie) {}

    // rowid, Date, Type, Val, Prix, Description
    void visit(int, sqlite3_value** values) noexcept override {
        if (m_echec || sqlite3_value_type(values[1]) != SQLITE_TEXT ||
            sqlite3_value_type(values[4]) == SQLITE_NULL)
            return;
        try {
            const QDate date = QDate::fromString(texte(values[1]), Qt::ISODate);
            if (!date.isValid() || date < DebutSoldes || date > m_date)
                return;
            const QString type = texte(values[2]);
            if (type == TypeInterne || !countsInBalance(type, date, m_date))
                return;
            const std::optional<Cents> montant = centsOf(sqlite3_value_double(values[4]));
            if (!montant)
                return;
            const bool validee = sqlite3_value_type(values[3]) == SQLITE_TEXT &&
                                 sqlite3_value_bytes(values[3]) == 1 &&
                                 sqlite3_value_text(values[3])[0] == 'X';
            m_sortie.push_back(
                {sqlite3_value_int64(values[0]), date, texte(values[5]), *montant, validee});
        } catch (...) {
            m_echec = true;
        }
    }
    bool echec() const { return m_echec; }

private:
    static QString texte(sqlite3_value* value) {
        if (sqlite3_value_type(value) == SQLITE_NULL)
            return {};
        const auto* bytes = reinterpret_cast<const char*>(sqlite3_value_text(value));
        return QString::fromUtf8(bytes, sqlite3_value_bytes(value));
    }

    const QDate m_date;
    std::vector<GapCandidate>& m_sortie;
    bool m_echec = false;
};

std::shared_ptr<Connection> ouvrir(const QString& compte) {
    return Connection::acquire(resolveTableFile(Databases::folder(DatabaseCompte), compte));
}

} // namespace

std::vector<GapCandidate> gapCandidates(const QString& compte, const QDate& date) {
    const std::shared_ptr<Connection> connection = ouvrir(compte);
    std::vector<GapCandidate> operations;
    LecteurPointage lecteur(date, operations);
    visitRows(*connection,
              "SELECT keskaro_visit(?1, rowid, Date, Type, Val, Prix, Description) "
              "FROM Operations NOT INDEXED",
              lecteur);
    if (lecteur.echec())
        throw EngineError(
            QStringLiteral("Mémoire insuffisante pour lire le compte %1.").arg(compte));
    return operations;
}

GapSearch explainGap(const QString& compte, const QDate& date, Cents soldeBanque,
                     const SearchBounds& bornes) {
    const Cents ecart = soldeBanque - tickedBalanceCents(compte, date);
    return findExplanations(ecart, gapCandidates(compte, date), bornes);
}

bool explanationStillHolds(const QString& compte, const QDate& date, const Explanation& explication,
                           Cents soldeValide) {
    if (tickedBalanceCents(compte, date) != soldeValide)
        return false;
    const std::vector<GapCandidate> candidates = gapCandidates(compte, date);
    return std::all_of(explication.operations.begin(), explication.operations.end(),
                       [&](const GapCandidate& named) {
                           return std::any_of(
                               candidates.begin(), candidates.end(), [&](const GapCandidate& c) {
                                   return c.rowId == named.rowId && c.date == named.date &&
                                          c.description == named.description &&
                                          c.montant == named.montant && c.validee == named.validee;
                               });
                       });
}

void marquerOperations(const QString& compte, const std::vector<qint64>& rowIds, bool valider) {
    const std::shared_ptr<Connection> connection = ouvrir(compte);
    try {
        Transaction transaction(*connection);
        SQLite::Statement update(connection->db(),
                                 valider ? "UPDATE Operations SET Val='X' WHERE rowid=?"
                                         : "UPDATE Operations SET Val=NULL WHERE rowid=?");
        for (const qint64 rowId : rowIds) {
            update.bind(1, static_cast<int64_t>(rowId));
            if (update.exec() != 1)
                throw EngineError(
                    QStringLiteral("Une de ces opérations a été supprimée par un autre "
                                   "programme : aucune n'a été %1.")
                        .arg(valider ? QStringLiteral("pointée") : QStringLiteral("dépointée")));
            update.reset();
        }
        transaction.commit();
    } catch (const SQLite::Exception& e) {
        throw connection->error(e);
    }
}

} // namespace engine
