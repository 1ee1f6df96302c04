// Second process for the crash and concurrency tests: performs one kind of write again
// and again through the store, and prints one line after each write has reached the
// disk, so that whoever kills it knows what was committed.
// Usage: keskaro_crasher <program folder> <kind> <first n> <count, 0: until killed>
//   operations  one operation per commit on Courant, Description "op<n>"
//   serie       a 10-year monthly series on Courant and one between categories
//   categories  swaps the categories A and B on the accounts C1..C4, in turn
//   rename      saves the category list as its editor does: swaps the first two names
//               and gives the third the name C<n>, over every account and the transfers
//   settings    rewrites a list of 200 descriptions of perso.ini, all tagged <n>
// Lines: "ready", then "<kind> <n> [detail]" after write n is committed.
#include "Categories.h"
#include "ChangementCategories.h"
#include "Database.h"
#include "Paths.h"
#include "Profile.h"
#include "Settings.h"
#include "Table.h"
#include "Virements.h"

#include <QCoreApplication>
#include <QDate>
#include <cstdio>
#include <cstring>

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
        store::Table table(store::DatabaseCompte, QStringLiteral("Courant.DB"));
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
        const int compte = store::AjouterSerieVirementCompte(
            QStringLiteral("Courant"), QStringLiteral("Loyer"), 2.5, QStringLiteral("Logement"),
            QDate(2001, 1, 5), QDate(2010, 12, 31), 1);
        report(QStringLiteral("serie %1 compte %2").arg(n).arg(compte));
        const int interne = store::AjouterSerieVirementInterne(
            QStringLiteral("Logement"), QStringLiteral("Loisirs"), 7, QDate(2001, 1, 5),
            QDate(2010, 12, 31), 1);
        report(QStringLiteral("serie %1 interne %2").arg(n).arg(interne));
    } else if (kind == QLatin1String("categories")) {
        const QString account = QStringLiteral("C%1").arg(n % 4 + 1);
        store::RemplaceCategorie(account, {{QStringLiteral("A"), QStringLiteral("B")},
                                           {QStringLiteral("B"), QStringLiteral("A")}});
        report(QStringLiteral("categories %1 %2").arg(n).arg(account));
    } else if (kind == QLatin1String("rename")) {
        const QStringList before = store::Settings::categories();
        const QStringList after{before.value(1), before.value(0), QStringLiteral("C%1").arg(n)};
        store::CategoryMapping step;
        for (int i = 0; i < after.size(); ++i)
            step.insert(before.value(i), after[i]);
        store::EnregistrerChangementCategories(after, step);
        store::TerminerChangementCategories();
        report(QStringLiteral("rename %1").arg(n));
    } else if (kind == QLatin1String("settings")) {
        store::Profile(store::Paths::persoIni())
            .writeList(QStringLiteral("Description"), QStringLiteral("NbDes"),
                       QStringLiteral("Des"), taggedDescriptions(n));
        report(QStringLiteral("settings %1").arg(n));
    } else {
        throw std::runtime_error("unknown kind");
    }
}
} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    if (argc != 5)
        return 2;
    store::Paths::setProgramFolder(QString::fromLocal8Bit(argv[1]));
    store::Databases::registerDatabase(store::DatabaseCompte, store::Paths::compteFolder());
    const QString kind = QString::fromLocal8Bit(argv[2]);
    const int first = std::atoi(argv[3]);
    const int count = std::atoi(argv[4]);
    report(QStringLiteral("ready"));
    try {
        for (int n = first; count == 0 || n < first + count; ++n)
            writeOnce(kind, n);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
