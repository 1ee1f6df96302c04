/*
 * Creates and removes automatic transfers, either as pairs of rows between two categories or as
 * single rows in one account. A creation checks its arguments, takes a series number, works out
 * the dates, then writes all rows in one transaction. The number becomes the mark stored in Type,
 * and that mark is what the removal functions filter on.
 */
#include "Virements.h"

#include "Accounts.h"
#include "Database.h"
#include "EngineError.h"
#include "Money.h"
#include "Paths.h"
#include "Settings.h"
#include "Table.h"

#include <algorithm>
#include <cmath>

namespace store {

namespace {
const QString DescriptionPrefix = QStringLiteral("Virement automatique du ");
// DateSuivanteVirement and dateOccurrence cut this text by position, so the order and width of its
// parts must not change.
const QString DateForm = QStringLiteral("dd/MM/yyyy");

// A value inside a filter text: quotes doubled, so a Type read from a row can never
// end the value early and widen what a removal takes away.
QString quotedValue(const QString& value) {
    QString v = value;
    v.replace(u'\'', QStringLiteral("''"));
    return u'\'' + v + u'\'';
}

// Refused before anything is used up or written.
void checkSeries(double montant, int mois) {
    if (!std::isfinite(montant))
        throw EngineError(QStringLiteral("Le montant du virement n'est pas un nombre."));
    if (mois < MoisMin || mois > MoisMax)
        throw EngineError(QStringLiteral("Le nombre de mois doit être compris entre %1 et %2.")
                              .arg(MoisMin)
                              .arg(MoisMax));
}

void writeInternalTransfers(Table& table, const QString& debit, const QString& credit,
                            double montant, const QDate& debut, const QList<QDate>& dates,
                            int numero) {
    const QString debutTexte = debut.toString(DateForm);
    // Declared outside the try, so the transaction is still alive when cancel drops a row that was
    // appended but not posted. Commit is reached only once every date is written.
    Transaction transaction(table.connection());
    try {
        for (const QDate& date : dates)
            AjouterVirementInterne(table, debit, credit, montant, debutTexte, date, numero);
    } catch (...) {
        table.cancel();
        throw;
    }
    transaction.commit();
}

// Without depuis the filter takes the whole series. With it, only rows from that date on: Type='X'
// and Date>='2026-03-01'. The caller's joint must bring its own spaces.
QString seriesFilter(const QString& marque, const std::optional<QString>& depuis,
                     const QString& joint) {
    QString filter = QStringLiteral("Type=") + quotedValue(marque);
    if (depuis)
        filter += joint + QStringLiteral("Date>=") + quotedValue(*depuis);
    return filter;
}

int removeUnder(Table& table, const QString& filter) {
    // The filter must be active before removeAll, as it is what limits the removal to the series.
    // Nothing here takes it off again.
    table.setFilter(filter);
    table.setFiltered(true);
    return table.removeAll();
}
} // namespace

int ProchainNumeroVirement(const QString& section) {
    return Settings::takeSeriesNumber(section);
}

QString marqueSerie(int numero) {
    return VirAutoPrefix + QString::number(numero);
}

// Writes two rows that cancel out: for 100 from A to B, -100 under category A and 100 under
// category B. Both carry the same mark and date, so a removal takes them together. dateTexte is
// the start of the series, shown in every description, while date is the row's own day.
void AjouterVirementInterne(Table& table, const QString& debit, const QString& credit,
                            double montant, const QString& dateTexte, const QDate& date,
                            int numero) {
    const QString debut = DescriptionPrefix + dateTexte + u' ' + debit;
    const QString marque = marqueSerie(numero);
    const struct {
        QString description;
        double prix;
        const QString& categorie;
    } rows[] = {{debut + QStringLiteral("->") + credit, -montant, debit},
                {debut + QStringLiteral("<-") + credit, montant, credit}};
    for (const auto& row : rows) {
        table.append();
        // The prefix, a ten-character date and a space take 35 of the 70 characters and the arrow
        // 2, so 33 remain for both names. The end of credit is cut first.
        table.setFieldValue(QStringLiteral("Description"), row.description.left(70));
        table.setFieldValue(QStringLiteral("Prix"), row.prix);
        table.setFieldValue(QStringLiteral("Type"), marque);
        table.setFieldValue(QStringLiteral("Categorie"), row.categorie);
        table.setFieldValue(QStringLiteral("Date"), date);
        table.post();
    }
}

int AjouterVirementCategorie(Table& compteCateg, const QString& debit, const QString& credit,
                             double montant, const QDate& date) {
    // MoisMin always passes the month check, so only the amount is tested, before a number is used
    // up.
    checkSeries(montant, MoisMin);
    const int numero = ProchainNumeroVirement(SectionVirementsCategories);
    compteCateg.open();
    try {
        writeInternalTransfers(compteCateg, debit, credit, montant, date, {date}, numero);
    } catch (...) {
        compteCateg.close();
        throw;
    }
    compteCateg.close();
    return numero;
}

// Moves the month and leaves the day text alone, even if that day does not exist: 31/01/2026 plus
// 1 gives 31/02/2026, which dateOccurrence then brings back into the month. 15/11/2026 plus 3
// gives month 14, so 15/02/2027.
QString DateSuivanteVirement(const QString& dateTexte, int mois) {
    int month = dateTexte.mid(3, 2).toInt() + mois;
    int year = dateTexte.mid(6, 4).toInt();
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
    const QDate first(year, month, 1);
    if (!dayOk || !monthOk || !yearOk || !first.isValid() || day < 1)
        throw EngineError(QStringLiteral("'%1' n'est pas une date correcte").arg(dateTexte));
    // A day past the month's end becomes its last day: 31/02/2026 gives 28 February.
    return first.addDays(qMin(day, first.daysInMonth()) - 1);
}

QList<QDate> datesSerie(const QDate& debut, const QDate& fin, int mois) {
    // The 0 stands in for an amount, as only the step matters here: a step of 0 would never get
    // past fin.
    checkSeries(0, mois);
    QList<QDate> dates;
    QString texte = debut.toString(DateForm);
    // The next date comes from the text, not from the shortened date, so the day recovers: 31/01,
    // 28/02, 31/03, 30/04. fin is included, and a fin before debut gives an empty list.
    for (QDate date = dateOccurrence(texte); date <= fin; date = dateOccurrence(texte)) {
        dates << date;
        texte = DateSuivanteVirement(texte, mois);
    }
    return dates;
}

int AjouterSerieVirementInterne(const QString& debit, const QString& credit, double montant,
                                const QDate& debut, const QDate& fin, int mois) {
    checkSeries(montant, mois);
    const int numero = ProchainNumeroVirement(SectionVirementsCategories);
    const QList<QDate> dates = datesSerie(debut, fin, mois);
    // A series without dates still uses up its number, but the table is not touched.
    if (dates.isEmpty())
        return numero;
    Table table(DatabaseCompte, TableVirementsInternes);
    table.open();
    writeInternalTransfers(table, debit, credit, montant, debut, dates, numero);
    return numero;
}

int AjouterSerieVirementCompte(const QString& compte, const QString& description, double montant,
                               const QString& categorie, const QDate& debut, const QDate& fin,
                               int mois) {
    checkSeries(montant, mois);
    const int numero = ProchainNumeroVirement(SectionVirementsCompte);
    const QList<QDate> dates = datesSerie(debut, fin, mois);
    Table table(DatabaseCompte, tableCompte(compte));
    table.open();
    if (dates.isEmpty())
        return numero;
    const QString marque = marqueSerie(numero);
    Transaction transaction(table.connection());
    try {
        for (const QDate& date : dates) {
            table.append();
            table.setFieldValue(QStringLiteral("Description"), description);
            table.setFieldValue(QStringLiteral("Prix"), montant);
            table.setFieldValue(QStringLiteral("Type"), marque);
            table.setFieldValue(QStringLiteral("Categorie"), categorie);
            table.setFieldValue(QStringLiteral("Date"), date);
            table.post();
        }
    } catch (...) {
        table.cancel();
        throw;
    }
    transaction.commit();
    return numero;
}

int SupprimerVirementInterne(Table& table, const QString& marque,
                             const std::optional<QString>& depuis) {
    return removeUnder(table, seriesFilter(marque, depuis, QStringLiteral("  and ")));
}

// Removes both rows of one day's transfer and leaves the rest of the series.
int SupprimerOccurrenceInterne(Table& table, const QString& marque, const QString& date) {
    return removeUnder(table, QStringLiteral("Type=") + quotedValue(marque) +
                                  QStringLiteral(" and Date=") + quotedValue(date));
}

int SupprimerVirementAuto(const QString& compte, const QString& marque,
                          const std::optional<QString>& depuis) {
    Table table(DatabaseCompte, tableCompte(compte));
    table.setFilter(seriesFilter(marque, depuis, QStringLiteral(" and ")));
    table.setFiltered(true);
    table.open();
    return table.removeAll();
}

int moisDansLesBornes(const QString& texte) {
    bool ok = false;
    // Parsing as 64 bits lets a number too large for int still be clamped to MoisMax. Text that is
    // not a number gives MoisMin.
    const qlonglong value = texte.trimmed().toLongLong(&ok);
    if (!ok)
        return MoisMin;
    return static_cast<int>(std::clamp<qlonglong>(value, MoisMin, MoisMax));
}

QDate debutPlageSuppression(const QDate& aujourdhui) {
    const QDate moisPrecedent = QDate(aujourdhui.year(), aujourdhui.month(), 1).addMonths(-1);
    // Day 28 exists in every month, so the result stays in the previous month: 31/03/2026 gives
    // 28/02/2026, and 15/01/2026 gives 15/12/2025.
    return moisPrecedent.addDays(qMin(aujourdhui.day(), 28) - 1);
}

} // namespace store
