#pragma once

#include "ReadLimits.h"

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace engine {

// A statement file downloaded from a bank, read into plain values: OFX 1 (SGML) or 2
// (XML), QIF, or CSV. The format is found from the content, never from the name.
enum class StatementFormat { Ofx, Qif, Csv };

// One line of the bank's statement.
struct BankLine {
    QDate date;            // the day the bank posted it
    qint64 centimes = 0;   // negative for a debit
    QString nom;           // OFX NAME, QIF payee, CSV label
    QString memo;          // OFX MEMO, QIF memo, CSV detail
    QString fitid;         // the bank's own id of the line, empty when none
    QString numero;        // cheque number
    QString type;          // OFX TRNTYPE
    QDate dateUtilisateur; // OFX DTUSER: the day of the purchase, when given
    int ligne = 0;         // line of the file where it starts (from 1)

    // The whole label: the name, then the memo when it says more; a cheque's number
    // leads it when the bank gives the number apart.
    QString libelle() const;
    // The name and the memo alone, as the bank writes them.
    QString labelAsWritten() const;
};

// The lines of one bank account in a file (an OFX file may hold several).
struct AccountStatement {
    QString banque;                    // BANKID
    QString agence;                    // BRANCHID
    QString compte;                    // ACCTID, QIF account name
    QString typeCompte;                // CHECKING, SAVINGS, CREDITCARD, ...
    QString devise;                    // CURDEF, empty when the file does not say
    QDate debut, fin;                  // the period the bank says the file covers
    std::optional<qint64> soldeBanque; // the bank's balance at dateSolde
    QDate dateSolde;
    std::optional<qint64> soldeInitial; // the opening balance, when a CSV gives one
    std::vector<BankLine> lignes;

    // What tells this bank account from another one, empty when the file gives no id.
    QString identifiant() const;
    // For the user: "compte 99999999999 (CHECKING), 61 opérations".
    QString description() const;
    // The period of a file that does not state one (CSV, QIF): from the first to the
    // last day of its lines, whatever their order. Left invalid without lines.
    void setPeriodFromLines();
};

// The columns of a CSV file, by index from 0; -1 when absent. A line's amount is the
// amount column, or the credit less the debit.
struct CsvColumns {
    int date = -1;
    int libelle = -1;
    int detail = -1;
    int montant = -1;
    int debit = -1;
    int credit = -1;
    int devise = -1;
    int compte = -1; // the bank account of each line, when the file holds several
    bool valides() const;
    bool operator==(const CsvColumns&) const = default;
};

struct CsvInfo {
    QChar separateur;
    QStringList entete;     // the cells of the header line; empty when there is none
    QString signature;      // what identifies the layout (the bank) for its profile
    int colonnes = 0;       // cells per line
    CsvColumns choix;       // the mapping used
    bool profil = false;    // the mapping came from a saved profile
    QString erreurColonnes; // why no mapping could be made (then no line was read)
};

struct StatementFile {
    QString chemin;
    StatementFormat format = StatementFormat::Ofx;
    QString encodage;
    std::vector<AccountStatement> releves;
    QStringList avertissements; // what the user should know but does not stop the import
    CsvInfo csv;                // CSV files only
};

struct ReadOptions {
    std::optional<CsvColumns> colonnes;      // the user's CSV mapping, instead of the profile
    qint64 tailleMax = ReadLimits::FileSize; // larger files are refused
};

// Reads a bank file. Raises EngineError with a French message naming the file, and the
// line where there is one, for anything that cannot be read: an empty or binary file, a
// truncated OFX, a date that does not exist, an amount that does not read, a file past
// one of the ReadLimits. A CSV whose
// columns cannot be mapped comes back with csv.erreurColonnes set and no line.
StatementFile readStatement(const QString& path, const ReadOptions& options = {});
// The same on bytes already read; name stands for the file in messages.
StatementFile readStatementFrom(const QByteArray& bytes, const QString& name,
                                const ReadOptions& options = {});

QString formatName(StatementFormat format); // "OFX", "QIF", "CSV"

} // namespace engine
