/*
 * Checks transfer entries, works out the dates of repeating transfers, and writes or removes their
 * rows. The rows of one series share a mark built from a counter's number, and removal finds them
 * by it. Adding a series keeps a fixed order: refuse bad input, take the number, work out the
 * dates, then hand all the rows to a single addOperations call. Dates advance as text, not as
 * QDate, so that a series started on the 31st gets its day back after a short month.
 */
#include "Transfers.h"

#include "Accounts.h"
#include "AmountText.h"
#include "Database.h"
#include "EngineError.h"
#include "OperationTypes.h"
#include "Operations.h"
#include "Paths.h"
#include "Selection.h"
#include "Settings.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {
const QString DescriptionPrefix = QStringLiteral("Virement automatique du ");
const QString DateForm = QStringLiteral("dd/MM/yyyy");

// Empty when the period is accepted. checkTransferEntry shows the text to the user, while
// checkSeries throws it.
QString periodRefusal(int mois) {
    if (mois >= MoisMin && mois <= MoisMax)
        return {};
    return QStringLiteral("Le nombre de mois doit être compris entre %1 et %2.")
        .arg(MoisMin)
        .arg(MoisMax);
}

// Refused before anything is used up or written.
void checkSeries(double montant, int mois) {
    if (!std::isfinite(montant))
        throw EngineError(QStringLiteral("Le montant du virement n'est pas un nombre."),
                          EngineError::Kind::RefusedInput);
    if (const QString refusal = periodRefusal(mois); !refusal.isEmpty())
        throw EngineError(refusal, EngineError::Kind::RefusedInput);
}

// The debit row, then the credit row, of each occurrence of a transfer between categories.
// Every description names the day the series started.
std::vector<Operation> internalTransfers(const QString& debit, const QString& credit,
                                         double montant, const QDate& debut,
                                         const QList<QDate>& dates, int numero) {
    const QString du = DescriptionPrefix + debut.toString(DateForm) + u' ' + debit;
    const QString marque = seriesMark(numero);
    std::vector<Operation> rows;
    for (const QDate& date : dates) {
        // The pair cancels out: a transfer of 50 writes -50 in the debit category and 50 in the
        // credit one. Both rows carry the same mark and date, which is how
        // removeCategoryTransferOccurrence finds them together.
        rows.push_back(
            {-1, false, {du + QStringLiteral("->") + credit, -montant, marque, debit, date}});
        rows.push_back(
            {-1, false, {du + QStringLiteral("<-") + credit, montant, marque, credit, date}});
    }
    return rows;
}
} // namespace

TransferCheck checkTransferEntry(const TransferEntry& entry) {
    TransferCheck check;
    // Callers must test accepted(), not the amount: a refusal made after the parse leaves the
    // parsed amount in the result.
    auto refuse = [&check](const QString& message, bool warning = false) {
        check.refusal = message;
        check.warning = warning;
        return check;
    };
    if (entry.debut && entry.fin) {
        if (*entry.debut == *entry.fin)
            return refuse(QStringLiteral("La date de debut est la même que la\n\rdate fin."));
        if (*entry.debut > *entry.fin)
            return refuse(QStringLiteral("La date de début est postérieure à la date de fin.\n"
                                         "Aucun virement n'a été enregistré."),
                          true);
    }
    if (entry.montant.isEmpty())
        return refuse(QStringLiteral("Vous n'avez pas indiqué de montant."));
    if (!tryParseAmount(entry.montant, entry.decimalSeparator, &check.montant))
        return refuse(notANumberMessage(entry.montant));
    // Tested on the typed text, because a double already rounds most decimal fractions.
    if (hasFractionOfCent(entry.montant, entry.decimalSeparator))
        return refuse(fractionOfCentMessage(entry.montant));
    if (const QString refusal = periodRefusal(entry.mois); !refusal.isEmpty())
        return refuse(refusal);
    return check;
}

QString seriesMark(int numero) {
    return VirAutoPrefix + QString::number(numero);
}

int addCategoryTransfer(const QString& debit, const QString& credit, double montant,
                        const QDate& date) {
    // A one-off has no period; MoisMin passes that test, so only the amount can be refused here.
    checkSeries(montant, MoisMin);
    const int numero = Settings::takeSeriesNumber(SectionVirementsCategories);
    addOperations(TableVirementsInternes,
                  internalTransfers(debit, credit, montant, date, {date}, numero));
    return numero;
}

QString nextTransferDate(const QString& dateTexte, int mois) {
    int month = dateTexte.mid(3, 2).toInt() + mois;
    int year = dateTexte.mid(6, 4).toInt();
    // A loop, since one subtraction may not be enough: December plus 24 months is 36, which comes
    // down to 12 with the year moved on by two.
    while (month > 12) {
        month -= 12;
        ++year;
    }
    return dateTexte.left(3) + QStringLiteral("%1").arg(month, 2, 10, QLatin1Char('0')) + u'/' +
           QString::number(year);
}

QDate dateOccurrence(const QString& dateTexte) {
    bool dayOk = false, monthOk = false, yearOk = false;
    const int day = dateTexte.left(2).toInt(&dayOk);
    const int month = dateTexte.mid(3, 2).toInt(&monthOk);
    const int year = dateTexte.mid(6).toInt(&yearOk);
    // Built on the 1st so that only the month and year are tested for validity; the day may exceed
    // the month's length.
    const QDate first(year, month, 1);
    if (!dayOk || !monthOk || !yearOk || !first.isValid() || day < 1)
        throw EngineError(QStringLiteral("'%1' n'est pas une date correcte").arg(dateTexte),
                          EngineError::Kind::RefusedInput);
    // For "31/02/2024" the day is capped at 29, and 28 days are added to 1 February.
    return first.addDays(qMin(day, first.daysInMonth()) - 1);
}

QList<QDate> seriesDates(const QDate& debut, const QDate& fin, int mois) {
    // The amount 0 always passes, leaving the period test. With a period of 0 the text would never
    // move on and the loop below would not end.
    checkSeries(0, mois);
    QList<QDate> dates;
    QString texte = debut.toString(DateForm);
    // Only the date is capped, never the text. From 31/01/2025 to 31/03/2025 by one month, the
    // days are 31/01, 28/02 and 31/03.
    for (QDate date = dateOccurrence(texte); date <= fin; date = dateOccurrence(texte)) {
        dates << date;
        texte = nextTransferDate(texte, mois);
    }
    return dates;
}

int addCategorySeries(const QString& debit, const QString& credit, double montant,
                      const QDate& debut, const QDate& fin, int mois) {
    // seriesDates tests the period again, but by then the number is taken; testing here keeps a
    // refused series from using one up.
    checkSeries(montant, mois);
    const int numero = Settings::takeSeriesNumber(SectionVirementsCategories);
    const QList<QDate> dates = seriesDates(debut, fin, mois);
    if (!dates.isEmpty())
        addOperations(TableVirementsInternes,
                      internalTransfers(debit, credit, montant, debut, dates, numero));
    return numero;
}

int addAccountSeries(const QString& compte, const QString& description, double montant,
                     const QString& categorie, const QDate& debut, const QDate& fin, int mois) {
    checkSeries(montant, mois);
    const int numero = Settings::takeSeriesNumber(SectionVirementsCompte);
    const QString marque = seriesMark(numero);
    std::vector<Operation> rows;
    for (const QDate& date : seriesDates(debut, fin, mois))
        rows.push_back({-1, false, {description, montant, marque, categorie, date}});
    // Written even when empty: an account that cannot be opened is an error.
    addOperations(accountTable(compte), rows);
    return numero;
}

int removeCategoryTransfer(const QString& marque, const std::optional<QDate>& depuis) {
    return removeOperations(TableVirementsInternes, Selection::serie(marque, depuis));
}

int removeCategoryTransferOccurrence(const QString& marque, const QDate& date) {
    return removeOperations(TableVirementsInternes, Selection::occurrence(marque, date));
}

// Accounts and categories count their series separately, so the same mark can stand in both kinds
// of table; the table chosen here tells them apart.
int removeSeries(const QString& compte, const QString& marque, const std::optional<QDate>& depuis) {
    return removeOperations(accountTable(compte), Selection::serie(marque, depuis));
}

int monthsWithin(const QString& texte) {
    bool ok = false;
    // Read as 64 bits so that a large entry such as 5000000000 reaches the clamp and gives 24;
    // read as an int it would fail and give 1.
    const qlonglong value = texte.trimmed().toLongLong(&ok);
    if (!ok)
        return MoisMin;
    return static_cast<int>(std::clamp<qlonglong>(value, MoisMin, MoisMax));
}

} // namespace engine
