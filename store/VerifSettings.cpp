/*
 * Loads and saves the log-on check's settings and turns the threshold into a number. The threshold
 * is kept as typed text and parsed only in seuilVerification, with the decimal separator then in
 * force.
 */
#include "VerifSettings.h"

#include "Conventions.h"
#include "Money.h"
#include "Paths.h"
#include "Profile.h"

namespace store {

VerifSettings VerifSettings::read() {
    return readFrom(Paths::persoIni());
}

bool VerifSettings::configuredIn(const QString& persoIni) {
    return Profile(persoIni).hasKey(VerifAuto::Section, VerifAuto::Verif);
}

VerifSettings VerifSettings::readFrom(const QString& persoIni) {
    const Profile perso(persoIni);
    VerifSettings s;
    s.verif = perso.readBool(VerifAuto::Section, VerifAuto::Verif, true);
    s.ecran = perso.readBool(VerifAuto::Section, VerifAuto::Ecran, true);
    s.seuil = perso.readString(VerifAuto::Section, VerifAuto::Seuil, QStringLiteral("0"));
    // An absent key gives 2, a week on. Other integers are kept as stored, and checkDate adds them
    // as days.
    s.date = perso.readInteger(VerifAuto::Section, VerifAuto::Date, 2);
    return s;
}

void VerifSettings::write() const {
    const auto flag = [](bool on) { return on ? QStringLiteral("1") : QStringLiteral("0"); };
    Profile(Paths::persoIni())
        .writeStrings(VerifAuto::Section, {{VerifAuto::Seuil, seuil},
                                           {VerifAuto::Verif, flag(verif)},
                                           {VerifAuto::Date, QString::number(date)},
                                           {VerifAuto::Ecran, flag(ecran)}});
}

// No value means that the text is not an amount, which keeps it distinct from a threshold of 0.
// The file is read again at each call.
std::optional<double> seuilVerification() {
    double value = 0;
    if (!tryParseAmount(VerifSettings::read().seuil, conventions().decimalSeparator, &value))
        return std::nullopt;
    return value;
}

} // namespace store
