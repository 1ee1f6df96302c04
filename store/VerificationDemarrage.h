#pragma once

#include "Centimes.h"

#include <QChar>
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

namespace store {

// The log-on check that Veglinor runs: every account summed up to a check date and
// compared with a threshold. Everything here is read-only and needs no window.

// Section "VerifAuto" of perso.ini and its keys.
namespace VerifAuto {
inline const QString Section = QStringLiteral("VerifAuto");
inline const QString Verif = QStringLiteral("Verif");
inline const QString Ecran = QStringLiteral("Ecran");
inline const QString Date = QStringLiteral("Date");
inline const QString Seuil = QStringLiteral("Seuil");
} // namespace VerifAuto

struct VerifSettings {
    bool verif = true;                   // the check runs at log-on
    bool ecran = true;                   // a window shows when no account is below the threshold
    QString seuil = QStringLiteral("0"); // the threshold, as typed
    int date = 2;                        // 0: today, 1: tomorrow, 2: a week on
    // Reads the settings of perso.ini, defaults for the keys that are absent.
    static VerifSettings read();
    // The same from another copy of perso.ini (a backup's).
    static VerifSettings readFrom(const QString& persoIni);
    // Whether the check was ever set up in that file (its switch is written there): a
    // perso.ini without it has no check that the log-on entry would run.
    static bool configuredIn(const QString& persoIni);
    // Writes the four settings in one replacement of perso.ini. Raises EngineError.
    void write() const;
};

// The day the balances are taken at: today plus n days, where 2 stands for a week.
QDate checkDate(int dateSetting, const QDate& today);

// Sum of one account up to and including the given day, the deferred debits of that
// day's month left out, in whole cents: each amount counts for its cents, so the sum is
// the exact balance whatever the number of rows. One read of the table: a table that
// another program is writing is waited for (busy timeout), never read half-written.
Centimes accountSumAt(const QString& tableName, const QDate& date);

struct AccountBelow {
    QString account;
    Centimes sum = 0;
};

// The line of one account in the result list: "  - Courant: -12,5 €", the exact amount
// in the short form (no trailing zeros).
QString belowLine(const AccountBelow& below, QChar decimalSeparator);
// The heading of the result list for count accounts (one, or several).
QString belowHeading(int count);

struct VerifResult {
    enum class Outcome {
        List,    // accounts below the threshold: the window with the list stays open
        Picture, // none below and the window is wanted: the picture for 3 seconds
        Nothing, // none below and no window wanted: the program ends at once
        Error,   // the check failed: the message is shown, then the program ends
    };
    Outcome outcome = Outcome::Nothing;
    bool ecran = true;
    QDate date;
    QList<AccountBelow> below; // in the order of the account list
    QString error;
    // The heading then one line per account, as the window lists them.
    QStringList lines(QChar decimalSeparator) const;
};

// Runs the whole check on the database "Compte" with perso.ini's settings and the
// store's clock and conventions. Never throws: a failure gives Outcome::Error.
VerifResult runStartupCheck();

} // namespace store
