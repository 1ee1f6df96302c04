#pragma once

#include "ReleveBancaire.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace store {

// An operation of the account, as the import compares it with the bank's lines.
struct OperationCompte {
    qint64 rowId = 0;
    QDate date;
    QString description;
    QString categorie;
    QString type;
    QString val;
    qint64 centimes = 0;
    bool liee = false; // already tied to a line of an earlier import

    // "13/07/2022 Courses Auchan -78,92 €"
    QString texte() const;
};

// What a bank line may be in the account: one operation entered by hand, or the month's
// deferred card debits that one card total pays.
struct Proposition {
    std::vector<OperationCompte> operations;
    int score = 0;
    QString texte() const;
    qint64 centimes() const;
};

enum class EtatLigne { Nouvelle, DejaImportee, Rapprochee, AVerifier, Conflit };
// "nouvelle", "déjà importée", "rapprochée", "à vérifier", "conflit"
QString texteEtat(EtatLigne etat);

struct LignePlan {
    LigneBancaire banque;
    QString libelle; // banque.libelle(), made once
    QString cle;     // date, cents, label and occurrence: the identity without a FITID
    EtatLigne etat = EtatLigne::Nouvelle;
    bool active = true;                    // applied by the import
    std::vector<Proposition> propositions; // best first
    int choix = -1;                        // the proposition retained; -1: a new operation
    // The operation that a new line becomes.
    QString description;
    QString categorie;
    QString type;
    QString remarque; // why the line is skipped or in conflict
    // Already imported, but only by likeness (from a file without the bank's numbers): the
    // user may still take it as a new operation.
    bool reprenable = false;
    // The account's operation that an already imported line is (rowId 0 when not known).
    OperationCompte dejaLa;

    bool modifiable() const { return etat != EtatLigne::DejaImportee || reprenable; }
    bool ajoute() const { return active && choix < 0; }
    bool pointe() const { return active && choix >= 0; }
};

struct TotauxPlan {
    int ajouts = 0;    // new operations
    int pointages = 0; // operations ticked off
    int ignorees = 0;  // lines left out, those already imported included
    int dejaImportees = 0;
    int conflits = 0;  // conflicts left out
    int aVerifier = 0; // proposals left out
};

// What an import of one statement into one account will do, line by line. Built by
// preparerImport, changed by the user's choices, written by appliquerImport.
class PlanImport {
public:
    QString compte;
    QString fichier; // the file's name
    FormatReleve format = FormatReleve::Ofx;
    QString identifiantBanque; // of the bank account, empty when the file gives none
    std::optional<qint64> soldeBanque;
    QDate dateSolde;
    double soldePointeAvant = 0; // Keskaro's ticked balance at dateSolde, before the import
    std::vector<LignePlan> lignes;
    QStringList avertissements;
    qint64 dernierImportConnu = 0; // the account's last import when the plan was made

    TotauxPlan totaux() const;
    // Keskaro's ticked balance at dateSolde once the plan is applied.
    double soldePointeApres() const;

    void activer(int ligne, bool active);
    // Retains a proposition for a line, or none (-1: the line becomes a new operation).
    // An operation retained by another line is taken from it, and that line becomes new.
    void choisir(int ligne, int proposition);
};

// Scores of a proposition: from this one on, the line is matched; between the two, it is
// proposed "à vérifier" and left out until the user takes it.
inline constexpr int ScoreRapproche = 75;
inline constexpr int ScoreAVerifier = 45;
// Operations further than this from a bank line are never compared with it.
inline constexpr int JoursMaxRapprochement = 42;

// Compares one statement of a file with the account: lines already imported (same FITID
// and amount, or the same date, amount, label and occurrence; or, when one side has no
// FITID, the same amount within a few days under a label of the same words, which is how
// the same line reads in another format), FITIDs known with another
// amount (conflicts), operations entered by hand that the lines match, and for new lines
// a description, category and debit kind guessed from the account. Reads only. Raises
// EngineError for a currency other than the euro, or a bank account already imported
// into another account.
PlanImport preparerImport(const FichierReleve& fichier, std::size_t releve, const QString& compte);

} // namespace store
