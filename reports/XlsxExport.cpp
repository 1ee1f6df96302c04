/*
 * Builds the bytes of a spreadsheet from search results, a statement, an account or an account's
 * category totals. Each export pushes cells left to right into an XlsxWorkbook, which keeps the
 * current row and column. headerRow must come before the list, since only amounts written after it
 * are summed; totalRow then writes the sums, and bytes comes last because it closes the workbook.
 * Statements go through writeStatement, while accounts arrive through callbacks from lireCompte.
 */
#include "XlsxExport.h"

#include "Accounts.h"
#include "Balances.h"
#include "CategoryState.h"
#include "Periods.h"
#include "Settings.h"
#include "StatementSink.h"
#include "Table.h"
#include "XlsxWorkbook.h"

#include <optional>

namespace engine {

namespace {

// The statement's columns of the amount and the description (where totals go).
constexpr int ColonneDescription = 2;
// Counted from zero, as in the titles of searchResultsXlsx: moving a title there means changing
// these too.
constexpr int ColonneMontant = 4;

} // namespace

QByteArray searchResultsXlsx(const std::vector<FoundOperation>& operations) {
    XlsxWorkbook xlsx(QStringLiteral("Recherche"));
    xlsx.headerRow({QStringLiteral("Compte"), QStringLiteral("Date"),
                    QStringLiteral("Description/Référence"), QStringLiteral("Catégorie"),
                    QStringLiteral("Montant (€)"), QStringLiteral("Type"), QStringLiteral("Val.")});
    for (const FoundOperation& op : operations) {
        xlsx.text(op.compte).date(op.date).text(op.description).text(op.categorie);
        // An operation without a price still takes its cell, so that the type and the mark stay
        // under their titles; it adds nothing to the sum.
        if (op.prix)
            xlsx.amount(*op.prix);
        else
            xlsx.empty();
        xlsx.text(op.type).text(op.val);
        xlsx.endRow();
    }
    const qsizetype count = static_cast<qsizetype>(operations.size());
    // With three operations the titles are on sheet row 1 and the list on rows 2 to 4, so the
    // total on row 5 is =SUM(E2:E4). With none, a plain 0 is written.
    xlsx.totalRow(ColonneDescription,
                  count == 1 ? QStringLiteral("Total de 1 opération")
                             : QStringLiteral("Total des %1 opérations").arg(count),
                  {ColonneMontant});
    return xlsx.bytes();
}

QByteArray statementXlsx(const Table& table, const StatementHeader& entete) {
    struct XlsxSink final : StatementSink {
        XlsxWorkbook xlsx{QStringLiteral("Relevé")};
        void label(const QString& text) override { xlsx.label(text); }
        void text(const QString& text) override { xlsx.text(text); }
        void date(const QDate& day) override { xlsx.date(day); }
        void amount(double euros) override { xlsx.amount(euros); }
        void empty() override { xlsx.empty(); }
        void endRow() override { xlsx.endRow(); }
        void titleRow(const QStringList& titles) override { xlsx.headerRow(titles); }
    } sink;
    // The four balances of the heading are amounts too, but they come before titleRow starts the
    // list, so the total leaves them out.
    writeStatement(table, entete, sink);
    XlsxWorkbook& xlsx = sink.xlsx;
    xlsx.totalRow(ColonneDescription, QStringLiteral("Total des opérations listées"),
                  {ColonneMontant});
    return xlsx.bytes();
}

QByteArray accountXlsx(const QString& compte) {
    // Created only when the titles arrive: the cell and row callbacks and the total dereference
    // it, so they rely on the titles coming first.
    std::optional<XlsxWorkbook> xlsx;
    int labelColumn = 0;
    QList<int> amountColumns;
    lireCompte(
        compte,
        [&](const QStringList& titres) {
            xlsx.emplace(QStringLiteral("Compte"));
            xlsx->headerRow(titres);
            // indexOf gives -1 for a missing title, which puts the label in the first column;
            // without the amount's title, the total row holds its label alone.
            labelColumn = std::max<int>(0, titres.indexOf(QStringLiteral("Description/Référence")));
            if (const qsizetype prix = titres.indexOf(QStringLiteral("Valeur (€)")); prix >= 0)
                amountColumns << static_cast<int>(prix);
        },
        [&](const AccountCell& cell) {
            switch (cell.sorte) {
            case AccountCell::Sorte::Vide:
                xlsx->empty();
                break;
            case AccountCell::Sorte::Jour:
                // A text that is no valid day is kept as stored, where date would leave the cell
                // empty.
                if (const QDate day = jourIso(cell.utf8); day.isValid())
                    xlsx->date(day);
                else
                    xlsx->textUtf8(cell.utf8);
                break;
            case AccountCell::Sorte::Nombre:
                xlsx->amount(cell.nombre);
                break;
            case AccountCell::Sorte::Texte:
                xlsx->textUtf8(cell.utf8);
                break;
            }
        },
        [&]() { xlsx->endRow(); });
    xlsx->totalRow(labelColumn, QStringLiteral("Total"), amountColumns);
    return xlsx->bytes();
}

QByteArray accountStateXlsx(const QString& compte, double solde, const QDate& date,
                            const QDate& debutPeriode, const QStringList& categories,
                            const std::vector<CategoryTotal>& totaux,
                            const std::optional<CategoryTotal>& sansCategorie) {
    const QString jour = date.toString(QStringLiteral("dd/MM/yyyy"));
    const QString debut = debutPeriode.toString(QStringLiteral("dd/MM/yyyy"));
    XlsxWorkbook xlsx(QStringLiteral("Etat du compte"));
    xlsx.label(QStringLiteral("Compte « %1 »").arg(compte)).amount(solde);
    xlsx.endRow();
    xlsx.endRow();
    xlsx.headerRow({QStringLiteral("Catégorie"), QStringLiteral("Solde au %1 (€)").arg(jour),
                    QStringLiteral("Débits du %1 au %2 (€)").arg(debut, jour),
                    QStringLiteral("Crédits du %1 au %2 (€)").arg(debut, jour)});
    // Names and totals are paired by position, so both lists must be in the same order; the
    // shorter one ends the loop.
    for (qsizetype i = 0; i < categories.size() && i < static_cast<qsizetype>(totaux.size()); ++i) {
        const CategoryTotal& t = totaux[static_cast<size_t>(i)];
        xlsx.text(categories[i]).amount(t.solde).amount(t.debit).amount(t.credit);
        xlsx.endRow();
    }
    // Written before totalRow, so this row counts in the three sums.
    if (sansCategorie) {
        xlsx.text(LibelleSansCategorie)
            .amount(sansCategorie->solde)
            .amount(sansCategorie->debit)
            .amount(sansCategorie->credit);
        xlsx.endRow();
    }
    xlsx.totalRow(0, QStringLiteral("Total des catégories"), {1, 2, 3});
    return xlsx.bytes();
}

QByteArray accountStateXlsx(const QString& compte, const QDate& date, const QDate& debutPeriode,
                            const QStringList& comptes) {
    // The heading's balance is that of compte alone, whereas the category totals are computed from
    // comptes.
    const double solde = totalsUpTo(accountTable(compte), DebutSoldes, date).solde;
    const QStringList categories = Settings::categories();
    std::optional<CategoryTotal> sansCategorie;
    const std::vector<CategoryTotal> totaux =
        categoryTotals(categories, date, debutPeriode, comptes, &sansCategorie);
    return accountStateXlsx(compte, solde, date, debutPeriode, categories, totaux, sansCategorie);
}

} // namespace engine
