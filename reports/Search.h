#pragma once

#include "Operations.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <vector>

namespace engine {

class Table;

// What the search window asks for. Every criterion is optional; those given all apply.
struct SearchCriteria {
    enum class Sens { Tous, Debits, Credits };
    enum class Validation { Toutes, Validees, NonValidees };

    // Found in the description without regard to case or accents; every character
    // stands for itself.
    QString texte;
    // Amounts in euros, to the cent. Without a sign typed they are compared without their
    // sign, debits and credits alike: the minimum alone asks for that very amount, the
    // maximum alone for every amount from zero up to it. With a sign typed in either field
    // they keep their signs: -50 to 50 is every amount between them, the maximum alone every
    // amount below it.
    std::optional<double> montantMin;
    std::optional<double> montantMax;
    bool montantsSignes = false;
    Sens sens = Sens::Tous;     // zero counts as a credit
    std::optional<QDate> debut; // both days included
    std::optional<QDate> fin;
    // Which day of a row the dates hold: its own date, or the day it starts to count in
    // balances, a deferred debit counting from the first day of the month after its date.
    enum class Jour { Operation, Effet };
    Jour jour = Jour::Operation;
    QStringList categories;                     // exact names; empty: every category
    QStringList comptes;                        // account names; empty: every account of the folder
    Validation validation = Validation::Toutes; // validated: the mark "X"
    QString typeDebit;                          // exact Type text; empty: every kind
    bool seriesSeulement = false;               // rows of automatic-transfer series only
    // The internal transfers between categories too, which belong to no account.
    bool virementsInternes = false;

    // Whether a criterion narrows the rows at all.
    bool restreint() const;
};

// Why criteria cannot be searched, as a French message; empty when they can.
QString criteriaRefusal(const SearchCriteria& criteres);

// An amount typed in a search field: a sign ("-", "+" or "−") or none, digits that blanks
// may group, at most one decimal mark ("," or ".") and at most two decimals.
struct TypedAmount {
    double euros = 0;
    bool signe = false; // a sign was typed
};
// Reads it into montant; gives the French refusal, or an empty text when it reads.
QString readTypedAmount(const QString& text, TypedAmount* montant);

// The criteria in a French sentence, for the heading of what is exported.
QString criteriaSummary(const SearchCriteria& criteres, QChar decimalSeparator);

// A row found, with what identifies it in its account.
struct FoundOperation {
    QString compte;
    qint64 rowId = -1;
    QString val;
    QDate date; // invalid when the stored text is no date
    QString description;
    QString categorie;
    std::optional<double> prix;
    QString type;
    bool virementInterne = false; // a row of the internal transfers, in no account

    bool validee() const { return val == QStringLiteral("X"); }
};

// What the account column shows for an internal transfer between categories.
inline const QString CompteVirementInterne = QStringLiteral("Virement interne");

// An account that could not be read, and why.
struct UnreadableAccount {
    QString compte;
    QString message;
};

// One search over the account files of the database "Compte", read a slice at a time so
// that a window can show the first rows while the rest is read and can drop a search that
// new criteria replace. The criteria become bound values of one fixed statement per file;
// the text is matched by a function of ours inside SQLite. An account that cannot be read
// is set aside with its message and the search goes on with the others. The files stay
// open while the object lives, so that the next search finds their pages in memory; the
// folded descriptions of each file stay in memory while the file does not change, so that
// a text is looked for there and only the rows that hold it are read.
class OperationSearch {
public:
    // Raises EngineError with criteriaRefusal() when the criteria cannot be searched.
    explicit OperationSearch(const SearchCriteria& criteres);
    ~OperationSearch();
    OperationSearch(const OperationSearch&) = delete;
    OperationSearch& operator=(const OperationSearch&) = delete;

    bool terminee() const;
    // Reads the next slice of at most a few thousand rows of one file and gives the
    // rows of it that match, in the file's natural order.
    std::vector<FoundOperation> suite();
    // The accounts set aside so far, in the order they were met.
    const std::vector<UnreadableAccount>& unreadableAccounts() const { return m_illisibles; }
    int comptesLus() const;
    int comptesTotal() const;

private:
    struct OpenFile;
    void ouvrir(OpenFile& fichier);
    std::vector<std::unique_ptr<OpenFile>> m_fichiers;
    size_t m_courant = 0;
    std::vector<UnreadableAccount> m_illisibles;
    struct Motif;
    std::unique_ptr<Motif> m_motif;
    SearchCriteria m_criteres;
};

// Lets go of the folded descriptions that the searches keep in memory between them, each
// file's as long as the file does not change.
void forgetDescriptions();

// The progress line of a search under way: "Recherche en cours (1 compte lu sur 3)... 2
// opérations trouvées", in the singular up to one.
QString searchInProgressText(int comptesLus, int comptesTotal, int trouvees);

// The whole search at once.
std::vector<FoundOperation> rechercher(const SearchCriteria& criteres,
                                       std::vector<UnreadableAccount>* illisibles = nullptr);

// The operation of that identity in the account, as stored now. Raises EngineError when
// the row is no longer there.
Operation foundOperation(const QString& compte, qint64 rowId);

// The index of a row identity among a table's rows under its filter and sort, or -1.
int operationLine(const Table& table, qint64 rowId);

// A text as the search compares it: without case or accents ("Prélèvement" and
// "PRELEVEMENT" give "prelevement"), in UTF-8.
QByteArray withoutAccents(const QString& text);

} // namespace engine
