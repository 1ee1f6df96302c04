#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <optional>

namespace engine {

// Sections of compte.ini that hold the counters of transfer series.
inline const QString SectionVirementsCategories = QStringLiteral("VirAutomatiqueCat");
inline const QString SectionVirementsCompte = QStringLiteral("VirAutomatique");

inline constexpr int MoisMin = 1;
inline constexpr int MoisMax = 24;

// What a transfer window was given. A series has its first and last days and its period
// in months; a one-off transfer has neither day.
struct TransferEntry {
    QString montant; // as typed
    QChar decimalSeparator;
    std::optional<QDate> debut;
    std::optional<QDate> fin;
    int mois = MoisMin;
};

// The outcome of checkTransferEntry: the amount read, or the French message that refuses
// the entry. A start after the end is a warning (nothing was typed wrong), the rest errors.
struct TransferCheck {
    double montant = 0;
    QString refusal;
    bool warning = false;
    bool accepted() const { return refusal.isEmpty(); }
};

// The checks every transfer window makes before anything is used up or written, in this
// order: the same day at both ends, a start after the end, no amount, an amount that is
// no number, a period out of range.
TransferCheck checkTransferEntry(const TransferEntry& entry);

// "VirAuto" followed by the number: the Type of every row of one series.
QString seriesMark(int numero);

// A one-off transfer between categories on the given day: takes a number of the
// categories' counter, then writes the debit row and the credit row in one transaction.
// Returns the number used.
int addCategoryTransfer(const QString& debit, const QString& credit, double montant,
                        const QDate& date);

// The date text ("dd/mm/yyyy") of the next occurrence: the same day characters, the
// month moved on by `mois`, the year carried over. The text may name no date (31/02).
QString nextTransferDate(const QString& dateTexte, int mois);

// The day an occurrence text stands for. A day that its month lacks (a series started
// on the 29th, 30th or 31st) falls on that month's last day; the text itself keeps the
// start's day, so the following occurrences come back to it.
QDate dateOccurrence(const QString& dateTexte);

// The days of a series: the start, then every `mois` months, up to the end day included.
// Empty when the start is after the end.
QList<QDate> seriesDates(const QDate& debut, const QDate& fin, int mois);

// Writes a whole series between categories in one transaction and returns its number.
// The number is used up even when no occurrence falls before the end.
int addCategorySeries(const QString& debit, const QString& credit, double montant,
                      const QDate& debut, const QDate& fin, int mois);

// Writes a whole series on one account (opened by its name) in one transaction and
// returns its number, taken from the accounts' counter.
int addAccountSeries(const QString& compte, const QString& description, double montant,
                     const QString& categorie, const QDate& debut, const QDate& fin, int mois);

// Removes from the internal-transfer table every row of a series, or those dated on or
// after `depuis`, in one transaction. Returns the number of rows removed.
int removeCategoryTransfer(const QString& marque, const std::optional<QDate>& depuis);

// Removes the two rows of one occurrence of a transfer between categories: the rows with
// that series mark and that date, wherever they stand in the table.
int removeCategoryTransferOccurrence(const QString& marque, const QDate& date);

// Removes from an account every row of a series, or those dated on or after `depuis`,
// in one transaction.
int removeSeries(const QString& compte, const QString& marque, const std::optional<QDate>& depuis);

// The whole number of months of a spin field's text: below 1 gives 1, above 24 gives 24,
// a text that is no whole number gives 1.
int monthsWithin(const QString& texte);

} // namespace engine
