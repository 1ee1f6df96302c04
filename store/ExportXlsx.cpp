/*
 * Builds the Excel files for search results, an account statement, a whole account and an
 * account's category summary. Each function works on a one-sheet workbook, writes cells from left
 * to right and closes each row with endRow. Where there are introductory rows they come before
 * headerRow, the list follows it, and totalRow comes last before bytes(), because it sums the rows
 * of the list. A value that is absent still takes an empty cell, so later values stay under their
 * titles.
 */
#include "ExportXlsx.h"

#include "Accounts.h"
#include "Balances.h"
#include "EtatCategories.h"
#include "Periodes.h"
#include "Settings.h"
#include "Table.h"
#include "XlsxWorkbook.h"

#include <optional>

namespace store {

namespace {

// The statement's columns of the amount and the description (where totals go).
constexpr int ColonneDescription = 2;
// Counted from 0: in the search list, Compte, Date, Description and Catégorie take 0 to 3, so the
// amount is 4. Both constants must follow any change in the order of the titles.
constexpr int ColonneMontant = 4;

} // namespace

QByteArray xlsxOperationsTrouvees(const std::vector<OperationTrouvee>& operations) {
    XlsxWorkbook xlsx(QStringLiteral("Recherche"));
    xlsx.headerRow({QStringLiteral("Compte"), QStringLiteral("Date"),
                    QStringLiteral("Description/Référence"), QStringLiteral("Catégorie"),
                    QStringLiteral("Montant (€)"), QStringLiteral("Type"), QStringLiteral("Val.")});
    for (const OperationTrouvee& op : operations) {
        xlsx.text(op.compte).date(op.date).text(op.description).text(op.categorie);
        // An operation without an amount gives an empty cell, not a 0 that would look like a real
        // amount.
        if (op.prix)
            xlsx.amount(*op.prix);
        else
            xlsx.empty();
        xlsx.text(op.type).text(op.val);
        xlsx.endRow();
    }
    const qsizetype count = static_cast<qsizetype>(operations.size());
    xlsx.totalRow(ColonneDescription,
                  count == 1 ? QStringLiteral("Total de 1 opération")
                             : QStringLiteral("Total des %1 opérations").arg(count),
                  {ColonneMontant});
    return xlsx.bytes();
}

QByteArray xlsxReleve(const Table& table, const EnteteReleve& entete) {
    XlsxWorkbook xlsx(QStringLiteral("Relevé"));
    xlsx.label(QStringLiteral("Compte")).text(entete.compte);
    xlsx.endRow();
    xlsx.label(QStringLiteral("Du"))
        .date(entete.debut)
        .label(QStringLiteral("au"))
        .date(entete.fin);
    xlsx.endRow();
    // Gives four rows: the full balance and the validated one at the start day, then the same pair
    // at the end day.
    for (const auto& [jour, soldes] :
         {std::pair{entete.debut, entete.auDebut}, std::pair{entete.fin, entete.aLaFin}}) {
        xlsx.label(libelleSolde(jour, false)).amount(soldes.solde);
        xlsx.endRow();
        xlsx.label(libelleSolde(jour, true)).amount(soldes.soldeValide);
        xlsx.endRow();
    }
    xlsx.endRow();
    xlsx.headerRow(titresReleve());

    const std::vector<FieldDef>& fields = table.fields();
    const std::vector<int> indexes = indexReleve(fields);
    const int count = table.recordCount();
    for (int row = 0; row < count; ++row) {
        const std::vector<QVariant> values = table.rowValues(row);
        for (const int index : indexes) {
            // The test on a negative index must come first, as such an index can't be used to read
            // values.
            if (index < 0 || values[index].isNull()) {
                xlsx.empty();
                continue;
            }
            const QVariant& value = values[index];
            switch (fields[index].kind) {
            case FieldDef::Kind::Date:
                xlsx.date(value.toDate());
                break;
            case FieldDef::Kind::Float:
                xlsx.amount(value.toDouble());
                break;
            default:
                // Integers land here as well and are written as text, so they aren't numbers in
                // the sheet.
                xlsx.text(Table::textOf(fields[index], value));
                break;
            }
        }
        xlsx.endRow();
    }
    xlsx.totalRow(ColonneDescription, QStringLiteral("Total des opérations listées"),
                  {ColonneMontant});
    return xlsx.bytes();
}

QByteArray xlsxCompte(const QString& compte) {
    // Created in the titles callback and used by the others, so lireCompte must call that one
    // first, even for an account with no rows; the total below needs it too.
    std::optional<XlsxWorkbook> xlsx;
    int labelColumn = 0;
    QList<int> amountColumns;
    lireCompte(
        compte,
        [&](const QStringList& titres) {
            xlsx.emplace(QStringLiteral("Compte"));
            xlsx->headerRow(titres);
            // indexOf gives -1 for a missing title; the label then goes to column 0.
            labelColumn = std::max<int>(0, titres.indexOf(QStringLiteral("Description/Référence")));
            // Without this title no column is summed, and the total row holds its label alone.
            if (const qsizetype prix = titres.indexOf(QStringLiteral("Valeur (€)")); prix >= 0)
                amountColumns << static_cast<int>(prix);
        },
        [&](const CelluleCompte& cell) {
            switch (cell.sorte) {
            case CelluleCompte::Sorte::Vide:
                xlsx->empty();
                break;
            case CelluleCompte::Sorte::Jour:
                // A stored day that can't be read as a date is kept as its text, so the export
                // doesn't lose it.
                if (const QDate day = jourIso(cell.utf8); day.isValid())
                    xlsx->date(day);
                else
                    xlsx->textUtf8(cell.utf8);
                break;
            case CelluleCompte::Sorte::Nombre:
                xlsx->amount(cell.nombre);
                break;
            case CelluleCompte::Sorte::Texte:
                xlsx->textUtf8(cell.utf8);
                break;
            }
        },
        [&]() { xlsx->endRow(); });
    xlsx->totalRow(labelColumn, QStringLiteral("Total"), amountColumns);
    return xlsx->bytes();
}

QByteArray xlsxEtatCompte(const QString& compte, double solde, const QDate& date,
                          const QDate& debutPeriode, const QStringList& categories,
                          const std::vector<TotalCategorie>& totaux,
                          const std::optional<TotalCategorie>& sansCategorie) {
    const QString jour = date.toString(QStringLiteral("dd/MM/yyyy"));
    const QString debut = debutPeriode.toString(QStringLiteral("dd/MM/yyyy"));
    XlsxWorkbook xlsx(QStringLiteral("Etat du compte"));
    xlsx.label(QStringLiteral("Compte « %1 »").arg(compte)).amount(solde);
    xlsx.endRow();
    xlsx.endRow();
    xlsx.headerRow({QStringLiteral("Catégorie"), QStringLiteral("Solde au %1 (€)").arg(jour),
                    QStringLiteral("Débits du %1 au %2 (€)").arg(debut, jour),
                    QStringLiteral("Crédits du %1 au %2 (€)").arg(debut, jour)});
    // Stops at the shorter of the two lists, as categories[i] and totaux[i] belong together.
    for (qsizetype i = 0; i < categories.size() && i < static_cast<qsizetype>(totaux.size()); ++i) {
        const TotalCategorie& t = totaux[static_cast<size_t>(i)];
        xlsx.text(categories[i]).amount(t.solde).amount(t.debit).amount(t.credit);
        xlsx.endRow();
    }
    // Written before totalRow so that its amounts enter the sums.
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

// Computes the figures, then hands them to the overload above. The balance is that of compte
// alone, while the category totals cover the tables in comptes, so the two needn't agree.
QByteArray xlsxEtatCompte(const QString& compte, const QDate& date, const QDate& debutPeriode,
                          const QStringList& comptes) {
    const double solde = CalculTotalDuAu(tableCompte(compte), DebutSoldes, date).solde;
    const QStringList categories = Settings::categories();
    std::optional<TotalCategorie> sansCategorie;
    const std::vector<TotalCategorie> totaux =
        CalculTotauxCategories(categories, date, debutPeriode, comptes, &sansCategorie);
    return xlsxEtatCompte(compte, solde, date, debutPeriode, categories, totaux, sansCategorie);
}

} // namespace store
