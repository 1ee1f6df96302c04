#include "Settings.h"

#include "Paths.h"
#include "Profile.h"

namespace store {

namespace {
const QString SectionDescription = QStringLiteral("Description");
const QString SectionDescPerso = QStringLiteral("DescPerso");
const QString SectionCategorie = QStringLiteral("Categorie");
constexpr int RingSize = 10;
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
    if (slot < 0 || slot >= RingSize)
        slot = 0;
    perso.writeString(SectionDescPerso, QStringLiteral("Desc%1").arg(slot), text);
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
    const int number = compte.readInteger(section, QStringLiteral("PNumero"), 0);
    compte.writeInteger(section, QStringLiteral("PNumero"), number + 1);
    return number;
}

} // namespace store
