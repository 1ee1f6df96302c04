/*
 * Keeps small lists, counters and bank balances in three settings files: perso.ini, Categorie.ini
 * and compte.ini. Each function opens its own Profile, so no state is kept here between calls.
 * Remembered descriptions live in a ring of ten slots, where SuiDesc names the slot to write next.
 * Bank balances are split over two sections, amount and date, under the same key made by
 * cleCompte.
 */
#include "Settings.h"

#include "Paths.h"
#include "Profile.h"

namespace store {

namespace {
const QString SectionDescription = QStringLiteral("Description");
const QString SectionDescPerso = QStringLiteral("DescPerso");
const QString SectionCategorie = QStringLiteral("Categorie");
const QString SectionSoldeBancaire = QStringLiteral("SoldeReleveBancaire");
const QString SectionDateBancaire = QStringLiteral("DateReleveBancaire");
constexpr int RingSize = 10;

// An account's name as a key: the characters that end a key or start a section or a
// comment are written %XX, so that any file name makes one key of its own.
QString cleCompte(const QString& compte) {
    QString key;
    for (const QChar c : compte) {
        // The percent sign is escaped too, or the names "a=b" and "a%3Db" would share the key
        // "a%3Db".
        if (c == u'%' || c == u'=' || c == u'[' || c == u']' || c == u';')
            key += u'%' + QStringLiteral("%1").arg(c.unicode(), 2, 16, QChar(u'0')).toUpper();
        else
            key += c;
    }
    return key;
}
} // namespace

QStringList Settings::userDescriptions() {
    return Profile(Paths::persoIni())
        .readList(SectionDescription, QStringLiteral("NbDes"), QStringLiteral("Des"));
}

QStringList Settings::rememberedDescriptions() {
    const Profile perso(Paths::persoIni());
    QStringList items;
    for (int n = 0; n < RingSize; ++n) {
        const QString text = perso.readString(SectionDescPerso, QStringLiteral("Desc%1").arg(n));
        // Slots are filled from 0 upwards, so the first empty one ends the list. Items come in
        // slot order, not by age: once the ring has wrapped, the newest may be Desc0.
        if (text.isEmpty())
            break;
        items << text;
    }
    return items;
}

QStringList Settings::allDescriptions() {
    return userDescriptions() + rememberedDescriptions();
}

bool Settings::rememberDescription(const QString& text) {
    Profile perso(Paths::persoIni());
    if (userDescriptions().contains(text))
        return false;
    for (int n = 0; n < RingSize; ++n) {
        if (perso.readString(SectionDescPerso, QStringLiteral("Desc%1").arg(n)) == text)
            return false;
    }
    int slot = perso.readInteger(SectionDescPerso, QStringLiteral("SuiDesc"), 0);
    // A SuiDesc outside 0 to 9 restarts the ring at slot 0.
    if (slot < 0 || slot >= RingSize)
        slot = 0;
    perso.writeString(SectionDescPerso, QStringLiteral("Desc%1").arg(slot), text);
    // The next write takes the oldest text: after Desc9 the pointer goes back to 0.
    perso.writeInteger(SectionDescPerso, QStringLiteral("SuiDesc"),
                       slot == RingSize - 1 ? 0 : slot + 1);
    return true;
}

QStringList Settings::categories() {
    return Profile(Paths::categorieIni())
        .readList(SectionCategorie, QStringLiteral("NbCat"), QStringLiteral("Cat"));
}

void Settings::saveCategories(const QStringList& names) {
    Profile(Paths::categorieIni())
        .writeList(SectionCategorie, QStringLiteral("NbCat"), QStringLiteral("Cat"), names);
}

int Settings::takeSeriesNumber(const QString& section) {
    Profile compte(Paths::compteIni());
    // A counter not yet written gives 0 and stores 1. The number is used up even if the caller
    // then fails, which leaves a gap but no duplicate.
    const int number = compte.readInteger(section, QStringLiteral("PNumero"), 0);
    compte.writeInteger(section, QStringLiteral("PNumero"), number + 1);
    return number;
}

std::optional<Settings::SoldeBancaire> Settings::soldeBancaire(const QString& compte) {
    const Profile perso(Paths::persoIni());
    const QString key = cleCompte(compte);
    const std::optional<Centimes> solde =
        lireCentimes(perso.readString(SectionSoldeBancaire, key), u'.');
    const QDate date = perso.readDate(SectionDateBancaire, key, QDate());
    // A balance counts only with its date, so a missing or unreadable half gives no value.
    if (!solde || !date.isValid())
        return std::nullopt;
    return SoldeBancaire{*solde, date};
}

void Settings::setSoldeBancaire(const QString& compte, const std::optional<SoldeBancaire>& value) {
    Profile perso(Paths::persoIni());
    const QString key = cleCompte(compte);
    if (!value) {
        // An account without a stored balance is left alone, so no empty entry is made for it. The
        // date entry stays, since soldeBancaire needs both.
        if (perso.hasKey(SectionSoldeBancaire, key))
            perso.writeString(SectionSoldeBancaire, key, QString());
        return;
    }
    perso.writeString(SectionSoldeBancaire, key, texteCentimes(value->solde, u'.'));
    perso.writeDate(SectionDateBancaire, key, value->date);
}

} // namespace store
