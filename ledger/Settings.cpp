/*
 * Maps each setting to its section and key in perso.ini, Categorie.ini or compte.ini, and reads or
 * writes it through a Profile opened for that one call. Nothing is cached here, so a getter gives
 * what the file holds at that moment. Besides plain values it keeps the user's counted list of
 * descriptions, a ring of remembered ones, the transfer-series counters and a bank balance for
 * each account. Saving the categories also sends a signal through SettingsEvents.
 */
#include "Settings.h"

#include "Operations.h"
#include "Paths.h"
#include "Profile.h"
#include "SettingsEvents.h"

namespace engine {

namespace {
// These names are the file format: changing one makes the settings already stored under it
// unreachable.
const QString SectionDescription = QStringLiteral("Description");
const QString CountDescription = QStringLiteral("NbDes");
const QString PrefixDescription = QStringLiteral("Des");
const QString SectionDescPerso = QStringLiteral("DescPerso");
const QString SectionCategorie = QStringLiteral("Categorie");
const QString CountCategorie = QStringLiteral("NbCat");
const QString PrefixCategorie = QStringLiteral("Cat");
const QString SectionDerUtilisation = QStringLiteral("DateDerUtilisation");
const QString SectionAfficherEuros = QStringLiteral("AfficherLesEuros");
const QString SectionCalcul = QStringLiteral("CalculCateg");
const QString KeySeriesNumber = QStringLiteral("PNumero");
// The remembered descriptions occupy slots Desc0 to Desc9.
constexpr int RingSize = 10;

// Places count from 0 in the code but from 1 in the file: index 0 is "Des1".
QString descriptionKey(int index) {
    return PrefixDescription + QString::number(index + 1);
}

const QString SectionSoldeBancaire = QStringLiteral("SoldeReleveBancaire");
const QString SectionDateBancaire = QStringLiteral("DateReleveBancaire");

// An account's name as a key: the characters that end a key or start a section or a
// comment are written %XX, so that any file name makes one key of its own.
QString cleCompte(const QString& compte) {
    QString key;
    for (const QChar c : compte) {
        // The percent sign is escaped too, which keeps two names from sharing a key: "A=B" becomes
        // "A%3DB", while an account really named "A%3DB" becomes "A%253DB".
        if (c == u'%' || c == u'=' || c == u'[' || c == u']' || c == u';')
            key += u'%' + QStringLiteral("%1").arg(c.unicode(), 2, 16, QChar(u'0')).toUpper();
        else
            key += c;
    }
    return key;
}
} // namespace

namespace {
QStringList userDescriptionsIn(const QString& persoIni) {
    return Profile(persoIni).readList(SectionDescription, CountDescription, PrefixDescription);
}

// Lists the texts in slot order, not by age: once the ring has wrapped, the newest may come before
// older ones.
QStringList rememberedDescriptionsIn(const QString& persoIni) {
    const Profile perso(persoIni);
    QStringList items;
    for (int n = 0; n < RingSize; ++n) {
        const QString text = perso.readString(SectionDescPerso, QStringLiteral("Desc%1").arg(n));
        if (text.isEmpty())
            break;
        items << text;
    }
    return items;
}
} // namespace

QStringList Settings::userDescriptions() {
    return userDescriptionsIn(Paths::persoIni());
}

void Settings::addUserDescription(const QString& text) {
    Profile perso(Paths::persoIni());
    // With a count of 3 the text goes to "Des4" and the count becomes 4.
    const int count = perso.readInteger(SectionDescription, CountDescription, 0);
    perso.writeStrings(SectionDescription, {{descriptionKey(count), descriptionOnOneLine(text)},
                                            {CountDescription, QString::number(count + 1)}});
}

// The count is not touched, so the index must be that of an existing item; a text written past the
// end would not show in the list.
void Settings::renameUserDescription(int index, const QString& text) {
    Profile(Paths::persoIni())
        .writeString(SectionDescription, descriptionKey(index), descriptionOnOneLine(text));
}

void Settings::saveUserDescriptions(const QStringList& names) {
    Profile(Paths::persoIni())
        .writeList(SectionDescription, CountDescription, PrefixDescription, names);
}

QStringList Settings::rememberedDescriptions() {
    return rememberedDescriptionsIn(Paths::persoIni());
}

QStringList Settings::allDescriptions() {
    return userDescriptions() + rememberedDescriptions();
}

QStringList Settings::allDescriptionsIn(const QString& persoIni) {
    return userDescriptionsIn(persoIni) + rememberedDescriptionsIn(persoIni);
}

bool Settings::rememberDescription(const QString& typed) {
    // Put on one line first, because the stored texts it is compared with have that form.
    const QString text = descriptionOnOneLine(typed);
    Profile perso(Paths::persoIni());
    if (userDescriptions().contains(text))
        return false;
    // Looks at all ten slots, without stopping at an empty one as the list does, so a text stored
    // beyond a gap is still found.
    for (int n = 0; n < RingSize; ++n) {
        if (perso.readString(SectionDescPerso, QStringLiteral("Desc%1").arg(n)) == text)
            return false;
    }
    // "SuiDesc" holds the slot to write next. A missing or out-of-range number restarts at 0, so
    // the text always lands in a slot that is read back.
    int slot = perso.readInteger(SectionDescPerso, QStringLiteral("SuiDesc"), 0);
    if (slot < 0 || slot >= RingSize)
        slot = 0;
    perso.writeString(SectionDescPerso, QStringLiteral("Desc%1").arg(slot), text);
    // After slot 9 the ring returns to 0, so an eleventh text replaces the oldest one.
    perso.writeInteger(SectionDescPerso, QStringLiteral("SuiDesc"),
                       slot == RingSize - 1 ? 0 : slot + 1);
    return true;
}

QStringList Settings::categories() {
    return categoriesIn(Paths::categorieIni());
}

QStringList Settings::categoriesIn(const QString& categorieIni) {
    return Profile(categorieIni).readList(SectionCategorie, CountCategorie, PrefixCategorie);
}

void Settings::saveCategories(const QStringList& names) {
    Profile(Paths::categorieIni())
        .writeList(SectionCategorie, CountCategorie, PrefixCategorie, names);
    // Sent only once the list is written: when the write raises an error, listeners are not told
    // to reload.
    emit SettingsEvents::instance().categoriesSaved();
}

int Settings::categoryCount() {
    return Profile(Paths::categorieIni()).readInteger(SectionCategorie, CountCategorie, 0);
}

QDate Settings::lastUseDate() {
    // The empty default is an invalid date, which callers must test for.
    return Profile(Paths::persoIni()).readDate(SectionDerUtilisation, QStringLiteral("Date"), {});
}

void Settings::setLastUseDate(const QDate& date) {
    Profile(Paths::persoIni()).writeDate(SectionDerUtilisation, QStringLiteral("Date"), date);
}

bool Settings::francDisplay() {
    return Profile(Paths::persoIni())
        .readBool(SectionAfficherEuros, QStringLiteral("Afficher"), true);
}

void Settings::setFrancDisplay(bool on) {
    Profile(Paths::persoIni()).writeBool(SectionAfficherEuros, QStringLiteral("Afficher"), on);
}

QString Settings::categoryFormula() {
    return Profile(Paths::persoIni()).readString(SectionCalcul, QStringLiteral("Calcul"));
}

void Settings::setCategoryFormula(const QString& formula) {
    Profile(Paths::persoIni()).writeString(SectionCalcul, QStringLiteral("Calcul"), formula);
}

// Returns the number stored and leaves the next one in the file: a missing counter gives 0 and
// stores 1. A number is used up once taken, even if the caller then does nothing with it.
int Settings::takeSeriesNumber(const QString& section) {
    Profile compte(Paths::compteIni());
    const int number = compte.readInteger(section, KeySeriesNumber, 0);
    compte.writeInteger(section, KeySeriesNumber, number + 1);
    return number;
}

void Settings::setNextSeriesNumber(const QString& section, int number) {
    Profile(Paths::compteIni()).writeInteger(section, KeySeriesNumber, number);
}

std::optional<Settings::BankBalance> Settings::savedBankBalance(const QString& compte) {
    const Profile perso(Paths::persoIni());
    const QString key = cleCompte(compte);
    // The amount is read with a point, as setSavedBankBalance writes it, so the file does not
    // depend on the decimal separator in use.
    const std::optional<Cents> solde = readCents(perso.readString(SectionSoldeBancaire, key), u'.');
    const QDate date = perso.readDate(SectionDateBancaire, key, QDate());
    // The balance and its date only make sense together; if either is missing or unreadable, the
    // account has no saved balance.
    if (!solde || !date.isValid())
        return std::nullopt;
    return BankBalance{*solde, date};
}

void Settings::setSavedBankBalance(const QString& compte, const std::optional<BankBalance>& value) {
    Profile perso(Paths::persoIni());
    const QString key = cleCompte(compte);
    // Forgetting blanks the balance and leaves the date, as one missing half is enough for
    // savedBankBalance to return nothing. The key is tested first so that an account without a
    // balance does not gain an empty entry.
    if (!value) {
        if (perso.hasKey(SectionSoldeBancaire, key))
            perso.writeString(SectionSoldeBancaire, key, QString());
        return;
    }
    perso.writeString(SectionSoldeBancaire, key, centsText(value->solde, u'.'));
    perso.writeDate(SectionDateBancaire, key, value->date);
}

} // namespace engine
