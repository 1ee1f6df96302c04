/*
 * Builds the row conditions that a Table applies and maps field constants to column names. The
 * static makers start from an empty Selection and set only what they need; an unset condition does
 * not limit the rows.
 */
#include "Selection.h"

#include "AmountText.h"
#include "OperationTypes.h"

namespace engine {

QString fieldNameOf(Field champ) {
    switch (champ) {
    case Field::Val:
        return QStringLiteral("Val");
    case Field::Date:
        return QStringLiteral("Date");
    case Field::Description:
        return QStringLiteral("Description");
    case Field::Categorie:
        return QStringLiteral("Categorie");
    case Field::Prix:
        return QStringLiteral("Prix");
    case Field::Type:
        return QStringLiteral("Type");
    }
    return {};
}

// A field is listed once even when two conditions read it. Table::filterReads() uses the list to
// tell whether an edit may move a row.
QList<Field> Selection::champs() const {
    QList<Field> result;
    if (debut || fin)
        result << Field::Date;
    if (type || typeExclu)
        result << Field::Type;
    return result;
}

Selection Selection::periode(const QDate& debut, const QDate& fin) {
    Selection s;
    s.debut = debut;
    s.fin = fin;
    return s;
}

Selection Selection::serie(const QString& marque, const std::optional<QDate>& depuis) {
    Selection s;
    s.type = marque;
    s.debut = depuis;
    return s;
}

// The same day serves as both bounds, since both are included.
Selection Selection::occurrence(const QString& marque, const QDate& jour) {
    Selection s = periode(jour, jour);
    s.type = marque;
    return s;
}

Selection Selection::periodeHorsInternes(const QDate& debut, const QDate& fin) {
    Selection s = Selection::periode(debut, fin);
    s.typeExclu = TypeInterne;
    return s;
}

} // namespace engine
