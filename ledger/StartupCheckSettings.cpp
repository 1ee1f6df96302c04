/*
 * Loads and saves the settings of the log-on check through Profile, all four under one section of
 * perso.ini. Reading fills in a default for an absent key, so a file without the section still
 * gives usable settings. The threshold travels as the typed text and becomes a number only in
 * checkThreshold.
 */
#include "StartupCheckSettings.h"

#include "AmountText.h"
#include "Conventions.h"
#include "Paths.h"
#include "Profile.h"

namespace engine {

StartupCheckSettings StartupCheckSettings::read() {
    return readFrom(Paths::persoIni());
}

bool StartupCheckSettings::configuredIn(const QString& persoIni) {
    return Profile(persoIni).hasKey(StartupCheckKeys::Section, StartupCheckKeys::Verif);
}

StartupCheckSettings StartupCheckSettings::readFrom(const QString& persoIni) {
    const Profile perso(persoIni);
    StartupCheckSettings s;
    s.verif = perso.readBool(StartupCheckKeys::Section, StartupCheckKeys::Verif, true);
    s.ecran = perso.readBool(StartupCheckKeys::Section, StartupCheckKeys::Ecran, true);
    s.seuil =
        perso.readString(StartupCheckKeys::Section, StartupCheckKeys::Seuil, QStringLiteral("0"));
    s.date = perso.readInteger(StartupCheckKeys::Section, StartupCheckKeys::Date, 2);
    return s;
}

void StartupCheckSettings::write() const {
    const auto flag = [](bool on) { return on ? QStringLiteral("1") : QStringLiteral("0"); };
    Profile(Paths::persoIni())
        .writeStrings(StartupCheckKeys::Section, {{StartupCheckKeys::Seuil, seuil},
                                                  {StartupCheckKeys::Verif, flag(verif)},
                                                  {StartupCheckKeys::Date, QString::number(date)},
                                                  {StartupCheckKeys::Ecran, flag(ecran)}});
}

std::optional<double> checkThreshold() {
    double value = 0;
    // Parsed with the decimal separator in force now, not the one in force when the text was
    // saved: a stored "12,5" may stop being an amount once the separator changes.
    if (!tryParseAmount(StartupCheckSettings::read().seuil, conventions().decimalSeparator, &value))
        return std::nullopt;
    return value;
}

} // namespace engine
