/*
 * Builds the criteria that pick rows by date and type. Each factory sets just the optional members
 * it needs and leaves the others empty, and champs turns the members that are set into the list of
 * columns concerned.
 */
#include "Selection.h"

#include "Money.h"

namespace store {

QString nomChamp(Champ champ) {
    switch (champ) {
    case Champ::Val:
        return QStringLiteral("Val");
    case Champ::Date:
        return QStringLiteral("Date");
    case Champ::Description:
        return QStringLiteral("Description");
    case Champ::Categorie:
        return QStringLiteral("Categorie");
    case Champ::Prix:
        return QStringLiteral("Prix");
    case Champ::Type:
        return QStringLiteral("Type");
    }
    // With no default label, a compiler can warn when a new Champ has no case.
    return {};
}

QList<Champ> Selection::champs() const {
    QList<Champ> result;
    if (debut || fin)
        result << Champ::Date;
    if (type || typeExclu)
        result << Champ::Type;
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
    // An empty depuis leaves debut unset, so the whole series is selected and champs does not
    // report Date.
    s.debut = depuis;
    return s;
}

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

} // namespace store
