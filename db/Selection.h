#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <optional>

namespace engine {

// The fields of the Operations table, for code that must not spell their names.
// Categorie/Categorie.DB has every field but Val.
enum class Field { Val, Date, Description, Categorie, Prix, Type };

// The field's name as the files declare it.
QString fieldNameOf(Field champ);

// Which rows a cursor lists: every condition that is set holds. The values are bound
// when the table reads its rows, never written into SQL. An empty selection lists
// every row. A Date compares as the stored day; a row without a Type has an empty one.
struct Selection {
    std::optional<QDate> debut;       // Date on or after this day
    std::optional<QDate> fin;         // Date on or before this day
    std::optional<QString> type;      // Type equal to this text
    std::optional<QString> typeExclu; // Type other than this text

    bool isEmpty() const { return !debut && !fin && !type && !typeExclu; }
    bool operator==(const Selection&) const = default;

    // The fields the conditions read.
    QList<Field> champs() const;

    // The rows from debut to fin, both included.
    static Selection periode(const QDate& debut, const QDate& fin);
    // The rows of a transfer series (its mark is their Type), from a day on if given.
    static Selection serie(const QString& marque, const std::optional<QDate>& depuis = {});
    // The rows of one day of a series.
    static Selection occurrence(const QString& marque, const QDate& jour);
    // The rows of a period less those typed "interne", as the statement lists them.
    static Selection periodeHorsInternes(const QDate& debut, const QDate& fin);
};

} // namespace engine
