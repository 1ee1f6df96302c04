#include "StartupCheck.h"

#include "Accounts.h"
#include "AmountText.h"
#include "Conventions.h"
#include "DataFolderLock.h"
#include "Database.h"
#include "EngineError.h"
#include "OperationTypes.h"
#include "Paths.h"
#include "Profile.h"
#include "Table.h"

#include <QDir>
#include <QFileInfo>
#include <SQLiteCpp/SQLiteCpp.h>
#include <sqlite3.h>
#include <string>
#include <string_view>

namespace engine {

QDate checkDate(int dateSetting, const QDate& today) {
    return today.addDays(dateSetting == 2 ? 7 : dateSetting);
}

namespace {

// Adds up the cents of the rows dated up to the check day, the deferred debits of its
// month left out. Rows are compared as SQLite compares the stored values with the day's
// text: a date stored as a number comes before any text, a NULL date never counts.
class SommeCentimes : public RowVisitor {
public:
    explicit SommeCentimes(const QDate& date)
        : m_jour(isoDate(date).toStdString()), m_mois(m_jour.substr(0, 7)),
          m_differe(TypeDiffere.toStdString()) {}

    // Date, Type, Prix
    void visit(int, sqlite3_value** values) noexcept override {
        const int dateType = sqlite3_value_type(values[0]);
        if (dateType == SQLITE_NULL || dateType == SQLITE_BLOB ||
            sqlite3_value_type(values[2]) == SQLITE_NULL)
            return;
        const std::string_view date = visitedText(values[0]);
        if (dateType == SQLITE_TEXT && date > std::string_view(m_jour))
            return;
        if (sqlite3_value_type(values[1]) != SQLITE_NULL && visitedText(values[1]) == m_differe &&
            date.substr(0, 7) == m_mois)
            return;
        const std::optional<Cents> montant = centsOf(sqlite3_value_double(values[2]));
        if (montant && __builtin_add_overflow(m_somme, *montant, &m_somme))
            m_debordement = true;
    }
    Cents somme() const { return m_somme; }
    bool debordement() const { return m_debordement; }

private:
    const std::string m_jour;
    const std::string m_mois;
    const std::string m_differe;
    Cents m_somme = 0;
    bool m_debordement = false;
};

} // namespace

Cents accountSumAt(const QString& tableName, const QDate& date) {
    Table compteCal(DatabaseCompte, tableName);
    compteCal.open();
    Connection& connection = compteCal.connection();
    try {
        // Reading the pages through a memory map spares a system call and a copy per
        // page; this check runs at every log-on over every row of every account.
        connection.db().exec("PRAGMA mmap_size=268435456");
    } catch (const SQLite::Exception& e) {
        throw connection.error(e);
    }
    // One statement is one read transaction: a writer's commit is either wholly in the
    // sum or not at all.
    SommeCentimes somme(date);
    visitRows(connection, "SELECT keskaro_visit(?1, Date, Type, Prix) FROM Operations NOT INDEXED",
              somme);
    if (somme.debordement())
        throw EngineError(QStringLiteral("Le solde du compte %1 est trop grand pour être vérifié.")
                              .arg(nomCompte(tableName)));
    return somme.somme();
}

QString belowLine(const AccountBelow& below, QChar decimalSeparator) {
    return QStringLiteral("  - ") + below.account + QStringLiteral(": ") +
           formatGeneral(static_cast<double>(below.sum) / 100.0, decimalSeparator) +
           QStringLiteral(" €");
}

QString belowHeading(int count) {
    return count == 1 ? QStringLiteral("Ce compte est en dessous du seuil limite:")
                      : QStringLiteral("Ces comptes sont en dessous du seuil limite:");
}

QStringList StartupCheckResult::lines(QChar decimalSeparator) const {
    QStringList result;
    if (below.isEmpty())
        return result;
    result << belowHeading(int(below.size()));
    for (const AccountBelow& b : below)
        result << belowLine(b, decimalSeparator);
    return result;
}

StartupCheckResult runStartupCheck() {
    StartupCheckResult result;
    try {
        // The whole check reads one state of the data folder: a restore switching its
        // files waits for it, and it waits for a restore.
        const DataFolderLock verrou(Paths::dataFolder(), DataFolderLock::Mode::Shared);
        if (QFileInfo::exists(Paths::restoreJournal()))
            throw EngineError(QStringLiteral(
                "La restauration d'une sauvegarde n'est pas terminée : la vérification des "
                "comptes attend que Keskaro soit ouvert pour la terminer."));
        const StartupCheckSettings settings = StartupCheckSettings::read();
        result.ecran = settings.ecran;
        const double seuil = parseAmount(settings.seuil, conventions().decimalSeparator);
        result.date = checkDate(settings.date, Clock::today());

        const QString folder = Databases::folder(DatabaseCompte);
        if (!QDir(folder).exists())
            throw EngineError(QStringLiteral("Le dossier des comptes « %1 » est introuvable.")
                                  .arg(QDir::toNativeSeparators(folder)));
        const QStringList files = accountFiles(folder);
        for (const QString& file : files) {
            const Cents sum = accountSumAt(file, result.date);
            // The cents divided by 100 give the double nearest the exact balance, as
            // reading "150,25" gives the double nearest the threshold: equal amounts
            // compare equal.
            if (static_cast<double>(sum) / 100.0 < seuil)
                result.below.append({nomCompte(file), sum});
        }
    } catch (const EngineError& e) {
        result.outcome = StartupCheckResult::Outcome::Error;
        result.error = e.message();
        return result;
    } catch (const std::exception& e) {
        result.outcome = StartupCheckResult::Outcome::Error;
        result.error = QString::fromLocal8Bit(e.what());
        return result;
    }
    if (!result.below.isEmpty())
        result.outcome = StartupCheckResult::Outcome::List;
    else
        result.outcome = result.ecran ? StartupCheckResult::Outcome::Picture
                                      : StartupCheckResult::Outcome::Nothing;
    return result;
}

} // namespace engine
