#pragma once

#include "Cents.h"
#include "StartupCheckSettings.h"

#include <QChar>
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

namespace engine {

// The log-on check that Veglinor runs: every account summed up to a check date and
// compared with a threshold. Everything here is read-only and needs no window.

// The day the balances are taken at: today plus n days, where 2 stands for a week.
QDate checkDate(int dateSetting, const QDate& today);

// Sum of one account up to and including the given day, the deferred debits of that
// day's month left out, in whole cents: each amount counts for its cents, so the sum is
// the exact balance whatever the number of rows. One read of the table: a table that
// another program is writing is waited for (busy timeout), never read half-written.
Cents accountSumAt(const QString& tableName, const QDate& date);

struct AccountBelow {
    QString account;
    Cents sum = 0;
};

// The line of one account in the result list: "  - Courant: -12,5 €", the exact amount
// in the short form (no trailing zeros).
QString belowLine(const AccountBelow& below, QChar decimalSeparator);
// The heading of the result list for count accounts (one, or several).
QString belowHeading(int count);

struct StartupCheckResult {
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
// engine's clock and conventions. Never throws: a failure gives Outcome::Error.
StartupCheckResult runStartupCheck();

} // namespace engine
