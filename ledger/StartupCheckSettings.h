#pragma once

#include <QString>
#include <optional>

namespace engine {

// The settings of the log-on check, kept in perso.ini: Veglinor's check, its set-up
// window and the balance chart's threshold line read them.

// Section "StartupCheckKeys" of perso.ini and its keys.
namespace StartupCheckKeys {
inline const QString Section = QStringLiteral("VerifAuto");
inline const QString Verif = QStringLiteral("Verif");
inline const QString Ecran = QStringLiteral("Ecran");
inline const QString Date = QStringLiteral("Date");
inline const QString Seuil = QStringLiteral("Seuil");
} // namespace StartupCheckKeys

struct StartupCheckSettings {
    bool verif = true;                   // the check runs at log-on
    bool ecran = true;                   // a window shows when no account is below the threshold
    QString seuil = QStringLiteral("0"); // the threshold, as typed
    int date = 2;                        // 0: today, 1: tomorrow, 2: a week on
    // Reads the settings of perso.ini, defaults for the keys that are absent.
    static StartupCheckSettings read();
    // The same from another copy of perso.ini (a backup's).
    static StartupCheckSettings readFrom(const QString& persoIni);
    // Whether the check was ever set up in that file (its switch is written there): a
    // perso.ini without it has no check that the log-on entry would run.
    static bool configuredIn(const QString& persoIni);
    // Writes the four settings in one replacement of perso.ini. Raises EngineError.
    void write() const;
};

// The threshold as a number; none when the text typed is no amount.
std::optional<double> checkThreshold();

} // namespace engine
