#pragma once

#include "BankStatement.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

namespace engine {

// An identity recorded by an import.
struct ImportIdentity {
    qint64 operation = 0;
    qint64 import = 0;
    QString fitid;
    QString compteBanque; // the bank account of the file it came from, as its import names it
    QString cle;
    bool carteDifferee = false; // from the statement of a deferred-debit card
    qint64 centimes = 0;
    QDate date;
    QString libelle;
    QDateTime moment; // of the import
};

// An operation of the account, as the import compares it with the bank's lines.
struct AccountOperation {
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
struct MatchProposal {
    std::vector<AccountOperation> operations;
    int score = 0;
    QString texte() const;
    qint64 centimes() const;
};

enum class LineState { Nouvelle, DejaImportee, Rapprochee, AVerifier, Conflit };
// "nouvelle", "déjà importée", "rapprochée", "à vérifier", "conflit"
QString lineStateText(LineState etat);

struct PlanLine {
    BankLine banque;
    QString libelle; // banque.libelle(), made once
    QString cle;     // date, cents, label and occurrence: the identity without a FITID
    LineState etat = LineState::Nouvelle;
    bool active = true;                      // applied by the import
    std::vector<MatchProposal> propositions; // best first
    int choix = -1;                          // the proposition retained; -1: a new operation
    // The operation that a new line becomes.
    QString description;
    QString categorie;
    QString type;
    QString remarque; // why the line is skipped or in conflict
    // For a conflict: the operation of the account that holds the bank's number.
    QString conflitAvec;
    // Already imported, but only by likeness (from a file without the bank's numbers): the
    // user may still take it as a new operation.
    bool reprenable = false;
    // The account's operation that an already imported line is (rowId 0 when not known).
    AccountOperation dejaLa;

    bool modifiable() const { return etat != LineState::DejaImportee || reprenable; }
    bool ajoute() const { return active && choix < 0; }
    bool pointe() const { return active && choix >= 0; }
};

struct PlanTotals {
    int ajouts = 0;    // new operations
    int pointages = 0; // operations ticked off
    int ignorees = 0;  // lines left out, those already imported included
    int dejaImportees = 0;
    int conflits = 0;  // conflicts left out
    int aVerifier = 0; // proposals left out
};

// What an import of one statement into one account will do, line by line. Built by
// planImport, changed by the user's choices, written by appliquerImport.
class ImportPlan {
public:
    QString compte;
    QString fichier; // the file's name
    StatementFormat format = StatementFormat::Ofx;
    QString identifiantBanque; // of the bank account, empty when the file gives none
    std::optional<qint64> soldeBanque;
    QDate dateSolde;
    double soldePointeAvant = 0; // Keskaro's ticked balance at dateSolde, before the import
    std::vector<PlanLine> lignes;
    QStringList avertissements;
    qint64 dernierImportConnu = 0; // the account's last import when the plan was made
    // The statement of a deferred-debit card: its lines count as "différé fin mois".
    bool carteDifferee = false;
    // The other bank accounts already imported into the account, when this one is not.
    QStringList autresComptesBanque;
    bool melangeAccepte = false; // the user agreed to mix them

    // Another bank account would join those of the account (a deferred card's statement
    // goes into the account it is debited from without asking).
    bool melangeComptesBanque() const;
    // "Le compte « Courant » reçoit déjà les relevés du compte bancaire ..."
    QString mixText() const;

    PlanTotals totaux() const;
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

struct ImportOptions {
    // Some banks export the statement of a deferred-debit card with each purchase as a
    // positive amount: the lines are read with the other sign, and new ones become
    // deferred debits.
    bool carteDifferee = false;
};

// The lines a statement needs before it may look like a card's.
inline constexpr qsizetype DeferredCardMinLines = 3;
// Nearly every line of the statement (three at least) is a card purchase of a positive
// amount: the card's own statement, as some banks export it.
bool looksLikeDeferredCard(const AccountStatement& releve);
// The lines of the statement that count as card purchases of a positive amount.
qsizetype cardPurchases(const AccountStatement& releve);

// What a plan knows of the account it is made for.
struct ImportSources {
    std::vector<ImportIdentity> identites;
    qint64 dernierImport = 0;
    // The bank accounts whose statements were imported into the account.
    QStringList comptesBanque;
    // The account into which the statement's bank account was imported, if another one.
    QString accountOfStatement;
    QStringList categories; // those a guessed category may be
    // The account's operations, asked only when a line needs them: every one (toutes), or
    // only those that an import holds.
    std::function<std::vector<AccountOperation>(bool toutes)> operations;
    // The account's ticked balance at a day.
    std::function<double(const QDate& jour)> soldePointe;
};

// Compares one statement of a file with the account: lines already imported, operations
// entered by hand that the lines match, and for new lines a description, category and
// debit kind guessed from the account. A line is already imported when
//  - a line of the same bank account carried its FITID with the same amount, a few days
//    apart at most (a bank may number its lines afresh in every file: its FITID alone
//    never tells);
//  - or it has the same date, amount, label and occurrence;
//  - or, read from another format, the same amount within a few days and either the same
//    cheque number or, when one side has no FITID, a label of the same words.
// A line that carries the FITID of an imported line, on its day or under its label but
// with another amount, is a conflict, left out until the user takes it. Reads no file:
// what it knows of the account comes from its sources. Raises
// EngineError for a currency other than the euro, or a bank account already imported
// into another account.
// The card's own statement (ImportOptions) is matched with the deferred debits entered by
// hand; a card total on the account's statement is then matched with the sum of the month's
// deferred debits, those that the card's statement brought included.
ImportPlan planImport(const StatementFile& fichier, std::size_t releve, const QString& compte,
                      const ImportSources& sources, const ImportOptions& options = {});

} // namespace engine
