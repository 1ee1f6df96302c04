// Second process for the crash and concurrency tests: performs one kind of write again
// and again through the engine, and prints one line after each write has reached the
// disk, so that whoever kills it knows what was committed.
// Usage: keskaro_crasher <program folder> <kind> <first n> <count, 0: until killed>
//   operations  one operation per commit on Courant, Description "op<n>"
//   serie       a 10-year monthly series on Courant and one between categories
//   categories  swaps the categories A and B on the accounts C1..C4, in turn
//   rename      saves the category list as its editor does: swaps the first two names
//               and gives the third the name C<n>, over every account and the transfers
//   settings    rewrites a list of 200 descriptions of perso.ini, all tagged <n>
//   sauvegarde  a backup with its check and the retention rule, the clock 3 days later
//               each time: "sauvegarde <n> <name>"
//   verrou      holds the data folder's single-instance lock until its standard input
//               closes or it is killed: "verrou <n> <pid>"
//   restauration  restores the backup whose reason is "état A" (n even) or "état B"
//               (n odd), the clock one minute later each time: "restauration <n> A|B"
//   publication  publishes the data in the shared folder of its exchange setting:
//               "publication <n> <snapshot id>"
//   reception    takes in what the other computers published: "reception <n>"
// Lines: "ready", then "<kind> <n> [detail]" after write n is committed.
// KESKARO_KILL_AT_SWITCH_STEP=k: the process kills itself right after the k-th rename
// of a restore's switch (a file set aside, or a copy put in place).
#include "Backups.h"
#include "Categories.h"
#include "CategoryReplacement.h"
#include "Conventions.h"
#include "Database.h"
#include "Exchange.h"
#include "Paths.h"
#include "Profile.h"
#include "Settings.h"
#include "SingleInstanceLock.h"
#include "SyncConfig.h"
#include "Table.h"
#include "Transfers.h"

#include <QCoreApplication>
#include <QDate>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <dlfcn.h>

namespace {
bool isSwitchStep(const char* from, const char* to) {
    const auto inside = [](const char* path, const char* folder) {
        return std::strstr(path, folder) != nullptr;
    };
    return inside(to, "/Restauration.en-cours/anciens/") ||
           (inside(from, "/Restauration.en-cours/fichiers/") &&
            !inside(to, "/Restauration.en-cours/"));
}
} // namespace

// Every rename of this process, Qt's and the engine's, comes through here.
extern "C" int rename(const char* from, const char* to) noexcept {
    using Rename = int (*)(const char*, const char*);
    static const auto next = reinterpret_cast<Rename>(dlsym(RTLD_NEXT, "rename"));
    static int stepsLeft = qEnvironmentVariableIntValue("KESKARO_KILL_AT_SWITCH_STEP");
    const int result = next(from, to);
    if (stepsLeft > 0 && isSwitchStep(from, to) && --stepsLeft == 0)
        std::raise(SIGKILL);
    return result;
}

namespace {
void report(const QString& line) {
    std::fputs(qPrintable(line + u'\n'), stdout);
    std::fflush(stdout);
}

QStringList taggedDescriptions(int n) {
    QStringList items;
    for (int i = 0; i < 200; ++i)
        items << QStringLiteral("Description %1 de l'écriture %2").arg(i).arg(n);
    return items;
}

void writeOnce(const QString& kind, int n) {
    if (kind == QLatin1String("operations")) {
        engine::Table table(engine::DatabaseCompte, QStringLiteral("Courant.DB"));
        table.open();
        table.append();
        table.setFieldText(QStringLiteral("Description"), QStringLiteral("op%1").arg(n));
        table.setFieldValue(QStringLiteral("Prix"), -12.5);
        table.setFieldText(QStringLiteral("Type"), QStringLiteral("immédiat"));
        table.setFieldText(QStringLiteral("Categorie"), QStringLiteral("Divers"));
        table.setFieldValue(QStringLiteral("Date"), QDate(2001, 1, 1).addDays(n % 3000));
        table.post();
        report(QStringLiteral("operations %1").arg(n));
    } else if (kind == QLatin1String("serie")) {
        const int compte = engine::addAccountSeries(
            QStringLiteral("Courant"), QStringLiteral("Loyer"), 2.5, QStringLiteral("Logement"),
            QDate(2001, 1, 5), QDate(2010, 12, 31), 1);
        report(QStringLiteral("serie %1 compte %2").arg(n).arg(compte));
        const int interne =
            engine::addCategorySeries(QStringLiteral("Logement"), QStringLiteral("Loisirs"), 7,
                                      QDate(2001, 1, 5), QDate(2010, 12, 31), 1);
        report(QStringLiteral("serie %1 interne %2").arg(n).arg(interne));
    } else if (kind == QLatin1String("categories")) {
        const QString account = QStringLiteral("C%1").arg(n % 4 + 1);
        engine::replaceCategories(account, {{QStringLiteral("A"), QStringLiteral("B")},
                                            {QStringLiteral("B"), QStringLiteral("A")}});
        report(QStringLiteral("categories %1 %2").arg(n).arg(account));
    } else if (kind == QLatin1String("rename")) {
        const QStringList before = engine::Settings::categories();
        const QStringList after{before.value(1), before.value(0), QStringLiteral("C%1").arg(n)};
        engine::CategoryMapping step;
        for (int i = 0; i < after.size(); ++i)
            step.insert(before.value(i), after[i]);
        engine::saveCategoryReplacement(after, step);
        engine::finishCategoryReplacement();
        report(QStringLiteral("rename %1").arg(n));
    } else if (kind == QLatin1String("settings")) {
        engine::Profile(engine::Paths::persoIni())
            .writeList(QStringLiteral("Description"), QStringLiteral("NbDes"),
                       QStringLiteral("Des"), taggedDescriptions(n));
        report(QStringLiteral("settings %1").arg(n));
    } else if (kind == QLatin1String("sauvegarde")) {
        const QDateTime when(QDate(2024, 1, 1).addDays(3 * n), QTime(12, 0));
        engine::Clock::setNow([when] { return when; });
        const auto made = engine::Backups::sauvegarder(QStringLiteral("écriture %1").arg(n));
        report(QStringLiteral("sauvegarde %1 %2").arg(n).arg(made.nom));
    } else if (kind == QLatin1String("restauration")) {
        const QDateTime when(QDate(2024, 6, 1), QTime(8, 0).addSecs(60 * (n % 600)));
        engine::Clock::setNow([when] { return when; });
        const QString state = n % 2 == 0 ? QStringLiteral("A") : QStringLiteral("B");
        QString name;
        for (const auto& backup : engine::Backups::liste()) {
            if (backup.raison == QStringLiteral("état ") + state)
                name = backup.nom;
        }
        if (name.isEmpty() || !engine::Backups::restaurer(name, {}))
            throw std::runtime_error("no backup to restore");
        report(QStringLiteral("restauration %1 %2").arg(n).arg(state));
    } else if (kind == QLatin1String("publication")) {
        const QDateTime when(QDate(2026, 12, 1), QTime(8, 0).addMSecs(10 * n));
        engine::Clock::setNow([when] { return when; });
        const engine::Snapshot published = engine::Exchange::publish(engine::SyncConfig::load());
        report(QStringLiteral("publication %1 %2").arg(n).arg(published.id));
    } else if (kind == QLatin1String("reception")) {
        const engine::SyncConfig config = engine::SyncConfig::load();
        for (const engine::Exchange::Incoming& in : engine::Exchange::prepare(config))
            engine::Exchange::takeIn(config, in, [](const QString&) { return false; });
        report(QStringLiteral("reception %1").arg(n));
    } else if (kind == QLatin1String("verrou")) {
        engine::SingleInstanceLock lock(engine::Paths::dataFolder());
        if (!lock.tryLock())
            throw std::runtime_error("the lock is held");
        report(QStringLiteral("verrou %1 %2").arg(n).arg(QCoreApplication::applicationPid()));
        while (std::getchar() != EOF) {
        }
    } else {
        throw std::runtime_error("unknown kind");
    }
}
} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    if (argc != 5)
        return 2;
    engine::Paths::setProgramFolder(QString::fromLocal8Bit(argv[1]));
    engine::Databases::registerDatabase(engine::DatabaseCompte, engine::Paths::compteFolder());
    const QString kind = QString::fromLocal8Bit(argv[2]);
    const int first = std::atoi(argv[3]);
    const int count = std::atoi(argv[4]);
    report(QStringLiteral("ready"));
    try {
        for (int n = first; count == 0 || n < first + count; ++n)
            writeOnce(kind, n);
    } catch (const engine::EngineError& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
