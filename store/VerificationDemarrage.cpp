#include "VerificationDemarrage.h"

#include "Accounts.h"
#include "Conventions.h"
#include "Database.h"
#include "EngineError.h"
#include "Money.h"
#include "Paths.h"
#include "Profile.h"
#include "Sauvegardes.h"
#include "Table.h"
#include "VerrouDonnees.h"

#include <QDir>
#include <SQLiteCpp/SQLiteCpp.h>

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

QDate checkDate(int dateSetting, const QDate& today) {
    return today.addDays(dateSetting == 2 ? 7 : dateSetting);
}

double accountSumAt(const QString& tableName, const QDate& date) {
    Table compteCal(DatabaseCompte, tableName);
    compteCal.open();
    Connection& connection = compteCal.connection();
    // One statement is one read transaction: a writer's commit is either wholly in
    // the sum or not at all. NOT INDEXED adds the rows up in their natural order, as
    // a walk over the table does, so the double sum is the same to the last bit.
    static const char* const sql =
        "SELECT TOTAL(CASE WHEN IFNULL(Type,'')=? AND substr(Date,1,7)=? THEN 0 ELSE Prix END) "
        "FROM Operations NOT INDEXED WHERE Date<=?";
    try {
        // Reading the pages through a memory map spares a system call and a copy per
        // page; this check runs at every log-on over every row of every account.
        connection.db().exec("PRAGMA mmap_size=268435456");
        SQLite::Statement query(connection.db(), sql);
        query.bind(1, TypeDiffere.toStdString());
        query.bind(2, date.toString(QStringLiteral("yyyy-MM")).toStdString());
        query.bind(3, isoDate(date).toStdString());
        return query.executeStep() ? query.getColumn(0).getDouble() : 0.0;
    } catch (const SQLite::Exception& e) {
        throw connection.error(e);
    }
}

QString belowLine(const AccountBelow& below, QChar decimalSeparator) {
    return QStringLiteral("  - ") + below.account + QStringLiteral(": ") +
           formatGeneral(below.sum, decimalSeparator) + QStringLiteral(" €");
}

QString belowHeading(int count) {
    return count == 1 ? QStringLiteral("Ce compte est en dessous du seuil limite:")
                      : QStringLiteral("Ces comptes sont en dessous du seuil limite:");
}

QStringList VerifResult::lines(QChar decimalSeparator) const {
    QStringList result;
    if (below.isEmpty())
        return result;
    result << belowHeading(int(below.size()));
    for (const AccountBelow& b : below)
        result << belowLine(b, decimalSeparator);
    return result;
}

VerifResult runStartupCheck() {
    VerifResult result;
    try {
        // The whole check reads one state of the data folder: a restore switching its
        // files waits for it, and it waits for a restore.
        const VerrouDonnees verrou(Paths::dataFolder(), VerrouDonnees::Mode::Partage);
        if (Sauvegardes::restaurationInachevee())
            throw EngineError(QStringLiteral(
                "La restauration d'une sauvegarde n'est pas terminée : la vérification des "
                "comptes attend que Keskaro soit ouvert pour la terminer."));
        const VerifSettings settings = VerifSettings::read();
        result.ecran = settings.ecran;
        const double seuil = parseAmount(settings.seuil, conventions().decimalSeparator);
        result.date = checkDate(settings.date, Clock::today());

        const QString folder = Databases::folder(DatabaseCompte);
        if (!QDir(folder).exists())
            throw EngineError(QStringLiteral("Le dossier des comptes « %1 » est introuvable.")
                                  .arg(QDir::toNativeSeparators(folder)));
        const QStringList files = accountFiles(folder);
        for (const QString& file : files) {
            const double sum = accountSumAt(file, result.date);
            if (sum < seuil)
                result.below.append({nomCompte(file), sum});
        }
    } catch (const EngineError& e) {
        result.outcome = VerifResult::Outcome::Error;
        result.error = e.message();
        return result;
    } catch (const std::exception& e) {
        result.outcome = VerifResult::Outcome::Error;
        result.error = QString::fromLocal8Bit(e.what());
        return result;
    }
    if (!result.below.isEmpty())
        result.outcome = VerifResult::Outcome::List;
    else
        result.outcome =
            result.ecran ? VerifResult::Outcome::Picture : VerifResult::Outcome::Nothing;
    return result;
}

} // namespace store
