#pragma once

#include "Balances.h"
#include "CategoryState.h"
#include "Search.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDate>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <functional>
#include <optional>
#include <vector>

namespace engine {

struct FieldDef;

class Table;

// A CSV file the way French spreadsheets read it without asking: UTF-8 with a byte order
// mark, ";" between the cells, a decimal comma, days as dd/mm/yyyy, a line per row ended
// by CR LF. Numbers and days are written bare so that they are read as such; a text is
// put between double quotes (doubled inside) when it holds ";", a double quote, a line
// break, or blanks at either end, so that it comes back as it was. A text that begins
// with "=", "+", "-", "@", a tab or a carriage return gets a leading apostrophe:
// spreadsheets would run it as a formula, quoted or not.
class FrenchCsv {
public:
    FrenchCsv();
    explicit FrenchCsv(const QStringList& entetes); // with the header line

    FrenchCsv& texte(QStringView text);
    FrenchCsv& texteUtf8(QByteArrayView utf8);
    FrenchCsv& montant(double euros);
    FrenchCsv& date(const QDate& day); // an invalid day gives an empty cell
    FrenchCsv& vide();
    void finDeLigne();

    const QByteArray& octets() const { return m_octets; }

private:
    void cellule();
    QByteArray m_octets;
    bool m_premiere = true;
};

// An amount as the CSV files write it: two decimals when it is a whole number of cents,
// else as many digits as it needs (up to 15), with a decimal comma.
QByteArray csvAmount(double euros);

// What a statement shows above and below its rows: the account, the period and the four
// balances (every operation, then the ticked ones only, at the start and at the end date).
struct StatementHeader {
    QString compte;
    QDate debut;
    QDate fin;
    Balances auDebut;
    Balances aLaFin;
};
// Works them out as the statement window does.
StatementHeader statementHeader(const QString& compte, const QDate& debut, const QDate& fin);
// The label of one of those balances in the exports' heading lines.
QString balanceLabel(const QDate& jour, bool valide);

// The statement's columns, as its grid titles them.
QStringList statementTitles();
// For each of those columns, the index of its field among `fields`; -1 where the file has none.
std::vector<int> statementColumns(const std::vector<FieldDef>& fields);

// Every row of an account, by date then in the order written, with every column of its
// file: the statement's columns first, then any other column the file holds. The titles
// come first, then each cell in turn; a day is handed over as the file stores it.
struct AccountCell {
    enum class Sorte { Vide, Jour, Nombre, Texte } sorte = Sorte::Vide;
    QByteArrayView utf8; // the stored text (Jour, Texte, and a Nombre stored as text)
    double nombre = 0;
};
void lireCompte(const QString& compte, const std::function<void(const QStringList&)>& titres,
                const std::function<void(const AccountCell&)>& cellule,
                const std::function<void()>& finDeLigne);
// "2001-09-15" as a day; an invalid day when the text is not that form.
QDate jourIso(QByteArrayView iso);

// The rows a search found, in the order given, with their account.
QByteArray searchResultsCsv(const std::vector<FoundOperation>& operations);
// The rows of an open account table under its filter and sort, as the statement lists them,
// after the statement's heading lines and an empty line.
QByteArray statementCsv(const Table& table, const StatementHeader& entete);
// Every row of an account, by date then in the order written, with every column of its
// file: the statement's columns first, then any other column the file holds.
QByteArray accountCsv(const QString& compte);
// The state of an account at a date: its balance, then each category's balance over all
// accounts with its debits and credits of the period after debutPeriode, and the rows
// without a category when there are some.
QByteArray accountStateCsv(const QString& compte, double solde, const QDate& date,
                           const QDate& debutPeriode, const QStringList& categories,
                           const std::vector<CategoryTotal>& totaux,
                           const std::optional<CategoryTotal>& sansCategorie = std::nullopt);
// The same, worked out as the account state window does: the account's balance from
// 01/01/2000, the categories of the list over the accounts given.
QByteArray accountStateCsv(const QString& compte, const QDate& date, const QDate& debutPeriode,
                           const QStringList& comptes);

// A file name made of words that a folder can hold: the characters that file systems
// refuse become "-", dates are written dd-mm-yyyy by the callers.
QString fileNameOf(const QString& words);

// Writes a file that Keskaro makes for the user all at once: into a new file beside it,
// then in its place, so that a crash or a full disk never leaves half a file and an
// existing file stays as it was. Raises EngineError with a French message.
void writeUserFile(const QString& path, const QByteArray& bytes);

} // namespace engine
