#pragma once

// Two states of a data folder, each kept in a backup, for the tests that restore one
// over the other while something else reads or kills (crash and concurrency tests).

#include "Accounts.h"
#include "Conventions.h"
#include "TempProgramFolder.h"
#include "Paths.h"
#include "Profile.h"
#include "Reliability.h"
#include "Sauvegardes.h"
#include "TableDump.h"
#include "VerificationDemarrage.h"

#include <QDir>
#include <QMap>

namespace reliability {

// Every row of every account table and the settings: one state of the data folder.
inline QMap<QString, QStringList> dataRows() {
    QMap<QString, QStringList> rows;
    for (const QString& account : store::accountFiles(store::Paths::compteFolder()))
        rows.insert(account, dumpTable(QDir(store::Paths::compteFolder()).filePath(account),
                                       "rowid, Date, Description, Prix"));
    rows.insert("perso.ini", {QString::fromUtf8(readAll(store::Paths::persoIni()))});
    return rows;
}

// What the start-up check reads of a state: every account, with a threshold above all.
inline QStringList checked(const store::VerifResult& result) {
    QStringList lines;
    for (const store::AccountBelow& below : result.below)
        lines << below.account + ": " + QString::number(below.sum);
    if (result.outcome == store::VerifResult::Outcome::Error)
        lines << result.error;
    return lines;
}

// State A (Courant, Epargne) and state B (Courant with other rows, Livret), backed up
// with the reasons "état A" and "état B" in two past months, so that the retention rule
// keeps both; B is left in place.
struct EtatsSauvegardes {
    QMap<QString, QStringList> rows[2];
    QStringList checks[2];

    explicit EtatsSauvegardes(const TempProgramFolder& folder) {
        store::Profile perso(store::Paths::persoIni());
        perso.writeString(store::VerifAuto::Section, store::VerifAuto::Seuil, "1000000");
        perso.writeInteger(store::VerifAuto::Section, store::VerifAuto::Date, 0);
        QList<TempProgramFolder::Row> many;
        for (int i = 0; i < 1500; ++i)
            many.append({{}, QDate(2002, 1, 1).addDays(i), "a", "Divers", -1});
        folder.addRows("Courant", many);
        folder.createAccount("Epargne");
        folder.addRows("Epargne", {{{}, QDate(2002, 1, 1), "dépôt", "Divers", 500}});
        perso.writeString("Description", "Des1", "état A");
        store::Clock::setNow([] { return QDateTime(QDate(2024, 4, 1), QTime(8, 0)); });
        store::Sauvegardes::sauvegarder("état A");
        rows[0] = dataRows();
        checks[0] = checked(store::runStartupCheck());

        execOnTable(folder.file("Data/Compte/Courant.DB"),
                    "DELETE FROM Operations WHERE rowid % 3 = 0");
        folder.addRows("Courant", {{{}, QDate(2003, 1, 1), "b", "Divers", -7}});
        QFile::remove(folder.file("Data/Compte/Epargne.DB"));
        folder.createAccount("Livret");
        folder.addRows("Livret", {{{}, QDate(2002, 1, 1), "livret", "Divers", 300}});
        perso.writeString("Description", "Des1", "état B");
        store::Clock::setNow([] { return QDateTime(QDate(2024, 5, 1), QTime(8, 0)); });
        store::Sauvegardes::sauvegarder("état B");
        store::Clock::setNow({});
        rows[1] = dataRows();
        checks[1] = checked(store::runStartupCheck());
    }
};

} // namespace reliability
