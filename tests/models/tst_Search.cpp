/*
 * Runs the search against real account files in a temporary folder and compares the descriptions,
 * amounts or messages that come back. Many tests start from Comptes, ten fixed rows in two
 * accounts; the tests on slices, kept descriptions and chart figures write larger files of their
 * own. Criteria go to engine::rechercher, which returns all rows at once, or to
 * engine::OperationSearch, which is asked for slices until it has finished. Found rows are then
 * fed to SearchResultsModel, whose total is also what the chart figures are compared with. A test
 * that uses files builds its folder before its first engine call.
 */
#include "Accounts.h"
#include "AmountText.h"
#include "CategoryState.h"
#include "ChartFigures.h"
#include "ChartSearch.h"
#include "OperationTypes.h"
#include "Operations.h"
#include "ScopedConventions.h"
#include "Search.h"
#include "SearchResultsModel.h"
#include "Table.h"
#include "TempProgramFolder.h"
#include "Transfers.h"

#include "Conventions.h"
#include "EngineError.h"
#include "Paths.h"
#include "generate.h"

#include <QAbstractItemModelTester>
#include <QDir>
#include <QFile>
#include <QtTest>
#include <SQLiteCpp/SQLiteCpp.h>
#include <algorithm>

using engine::FoundOperation;
using engine::SearchCriteria;

// Lets criteria be stored in a QVariant, which is how addColumn and QFETCH carry a test column.
Q_DECLARE_METATYPE(engine::SearchCriteria)

// The search over every account file: each criterion alone and together, the text
// matched without case or accents and literally, bad criteria refused in French, damaged
// files set aside, rows handed over a slice at a time; and the grid model of the results.
class TestSearch : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls the slot with the _data suffix first, then runs the slot of the plain name
    // once for every row it added.
    void texte_data();
    void texte();
    void criteres_data();
    void criteres();
    void criteresRefuses_data();
    void criteresRefuses();
    void montantsSaisis_data();
    void montantsSaisis();
    void virementsInternes();
    void chiffresDesGraphiques_data();
    void chiffresDesGraphiques();
    void texteTresLong();
    void comptesAbimes();
    void parTranches();
    void descriptionsGardees();
    void foundOperation();
    void resultats();
    void texteEnCours_data();
    void texteEnCours();
};

namespace {
using Row = TempProgramFolder::Row;

// Two accounts whose rows are told apart by their descriptions.
struct Comptes {
    TempProgramFolder folder;
    // The expected lists below depend on these exact rows. They hold 45.30 as a debit and twice as
    // a credit, a zero amount, both "X" and "x" as validation marks, one deferred debit, one
    // VirAuto3 row, and descriptions with %, _, a backslash, a ligature and a typographic
    // apostrophe. Adding or changing a row means going through the data tables again.
    Comptes() {
        folder.createAccount("Epargne");
        folder.addRows(
            "Courant",
            {
                {"X", {2001, 9, 1}, "Prélèvement EDF", "Energie", -45.30},
                {"", {2001, 9, 5}, "PRELEVEMENT gaz", "Energie", -30, "différé fin mois"},
                {"x", {2001, 9, 10}, "Salaire", "Salaire", 1500},
                {"X", {2001, 9, 15}, "Loyer", "Logement", -650, "VirAuto3"},
                {"", {2001, 10, 1}, "Remise 100% _promo_", "Divers", 45.30},
                {"", {2001, 10, 2}, "Chemin C:\\banque", "Divers", 0},
                {"", {2001, 10, 3}, "Œuvre d'art", "Loisirs", -120.5},
                {"", {2001, 10, 4}, "Café l’Étoile", "Loisirs", -4.2},
            });
        folder.addRows("Epargne", {
                                      {"X", {2001, 9, 1}, "Versement épargne", "Epargne", 45.3},
                                      {QString(), {2001, 12, 31}, "Intérêts", "Epargne", 12.75},
                                  });
    }
};

// Sorted, so that tests compare which rows were found and not their order. Duplicates stay, so a
// row returned twice still makes a comparison fail.
QStringList descriptions(const std::vector<FoundOperation>& found) {
    QStringList list;
    for (const FoundOperation& op : found)
        list << op.description;
    list.sort();
    return list;
}

// Puts an expected list in the same order as descriptions() does, so the data rows can list names
// in whatever order reads best.
QStringList sorted(QStringList list) {
    list.sort();
    return list;
}
} // namespace

void TestSearch::texte_data() {
    QTest::addColumn<QString>("texte");
    QTest::addColumn<QStringList>("trouves");
    QTest::newRow("accents and case ignored")
        << "prelevement" << QStringList{"PRELEVEMENT gaz", "Prélèvement EDF"};
    // The reverse of the row above: the typed text has to lose its accents as well as the stored
    // one, or "PRELEVEMENT gaz" would be missed.
    QTest::newRow("accents typed, none stored")
        << "PRÉLÈVEMENT" << QStringList{"PRELEVEMENT gaz", "Prélèvement EDF"};
    QTest::newRow("ligature spelt out") << "oeuvre" << QStringList{"Œuvre d'art"};
    QTest::newRow("typed apostrophe finds the typographic one")
        << "l'etoile" << QStringList{"Café l’Étoile"};
    QTest::newRow("percent is literal") << "100%" << QStringList{"Remise 100% _promo_"};
    // As an SQL LIKE wildcard, a lone % would match all ten rows; here it finds the one
    // description that contains the character.
    QTest::newRow("lone percent") << "%" << QStringList{"Remise 100% _promo_"};
    QTest::newRow("underscore is literal") << "_promo_" << QStringList{"Remise 100% _promo_"};
    QTest::newRow("lone underscore") << "_" << QStringList{"Remise 100% _promo_"};
    QTest::newRow("backslash is literal") << "c:\\" << QStringList{"Chemin C:\\banque"};
    QTest::newRow("quote is literal") << "d'art" << QStringList{"Œuvre d'art"};
    // No description holds this text, so nothing is found. Were it pasted into the query, OR 1=1
    // could let every row through.
    QTest::newRow("SQL text stays text") << "' OR 1=1 --" << QStringList{};
    QTest::newRow("blanks around dropped") << "  salaire " << QStringList{"Salaire"};
    QTest::newRow("other account too") << "EPARGNE" << QStringList{"Versement épargne"};
}

void TestSearch::texte() {
    QFETCH(QString, texte);
    QFETCH(QStringList, trouves);
    Comptes c;
    SearchCriteria criteres;
    criteres.texte = texte;
    QCOMPARE(descriptions(engine::rechercher(criteres)), sorted(trouves));
}

void TestSearch::criteres_data() {
    QTest::addColumn<SearchCriteria>("criteres");
    QTest::addColumn<QStringList>("trouves");
    // Starts from default criteria and applies one change, so a data row names only the fields it
    // tests and the others stay unset.
    const auto with = [](auto change) {
        SearchCriteria c;
        change(c);
        return c;
    };
    // A minimum without a maximum means exactly that amount, not "at least": 45.3 finds -45.30,
    // 45.30 and 45.3, but not 650 or 1500.
    QTest::newRow("one amount finds debits and credits to the cent")
        << with([](auto& c) { c.montantMin = 45.3; })
        << QStringList{"Prélèvement EDF", "Remise 100% _promo_", "Versement épargne"};
    QTest::newRow("one amount, debits only") << with([](auto& c) {
        c.montantMin = 45.3;
        c.sens = SearchCriteria::Sens::Debits;
    }) << QStringList{"Prélèvement EDF"};
    QTest::newRow("a negative amount is compared without its sign")
        << with([](auto& c) { c.montantMin = -45.3; })
        << QStringList{"Prélèvement EDF", "Remise 100% _promo_", "Versement épargne"};
    QTest::newRow("range, both ends included")
        << with([](auto& c) {
               c.montantMin = 30;
               c.montantMax = 45.3;
           })
        << QStringList{"PRELEVEMENT gaz", "Prélèvement EDF", "Remise 100% _promo_",
                       "Versement épargne"};
    // A maximum alone does act as an upper bound, on the size of the amount: 0 and -4.2 pass,
    // while -30 has size 30 and does not.
    QTest::newRow("maximum alone") << with([](auto& c) { c.montantMax = 5; })
                                   << QStringList{"Café l’Étoile", "Chemin C:\\banque"};
    // With montantsSignes the bounds are compared with the signed value, so -50 to 50 takes in
    // -45.3, -30, -4.2, 0, 12.75 and both credits of 45.3. Without it, -50 would count as 50.
    QTest::newRow("signed range: every amount between, debits and credits") << with([](auto& c) {
        c.montantMin = -50;
        c.montantMax = 50;
        c.montantsSignes = true;
    }) << QStringList{"Café l’Étoile",    "Chemin C:\\banque", "Intérêts",
                      "PRELEVEMENT gaz",  "Prélèvement EDF",   "Remise 100% _promo_",
                      "Versement épargne"};
    QTest::newRow("signed amount alone: only that sign") << with([](auto& c) {
        c.montantMin = -45.3;
        c.montantsSignes = true;
    }) << QStringList{"Prélèvement EDF"};
    QTest::newRow("signed credit alone") << with([](auto& c) {
        c.montantMin = 45.3;
        c.montantsSignes = true;
    }) << QStringList{"Remise 100% _promo_", "Versement épargne"};
    // On signed values "below -40" means larger debits: -45.3, -120.5 and -650 pass, and -30 does
    // not.
    QTest::newRow("signed maximum alone: every amount below it") << with([](auto& c) {
        c.montantMax = -40;
        c.montantsSignes = true;
    }) << QStringList{"Loyer", "Prélèvement EDF", "Œuvre d'art"};
    // Both ends are included here too: -30 itself is found, while -650 lies below -130.
    QTest::newRow("signed range of debits") << with([](auto& c) {
        c.montantMin = -130;
        c.montantMax = -30;
        c.montantsSignes = true;
    }) << QStringList{"PRELEVEMENT gaz", "Prélèvement EDF", "Œuvre d'art"};
    // Limited to Courant to keep the credits of Epargne out; "Chemin C:\banque", with its amount
    // of 0, must be among the results.
    QTest::newRow("credits: zero is a credit") << with([](auto& c) {
        c.sens = SearchCriteria::Sens::Credits;
        c.comptes = {"Courant"};
    }) << QStringList{"Chemin C:\\banque", "Remise 100% _promo_", "Salaire"};
    QTest::newRow("dates, both days included") << with([](auto& c) {
        c.debut = QDate(2001, 9, 5);
        c.fin = QDate(2001, 9, 15);
    }) << QStringList{"Loyer", "PRELEVEMENT gaz", "Salaire"};
    QTest::newRow("start date alone") << with([](auto& c) { c.debut = QDate(2001, 10, 4); })
                                      << QStringList{"Café l’Étoile", "Intérêts"};
    // The deferred debit of 05/09 counts from 01/10.
    QTest::newRow("month it counts in: the deferred debit moves out of its month")
        << with([](auto& c) {
               c.debut = QDate(2001, 9, 1);
               c.fin = QDate(2001, 9, 30);
               c.jour = SearchCriteria::Jour::Effet;
           })
        << QStringList{"Loyer", "Prélèvement EDF", "Salaire", "Versement épargne"};
    // The gas row dated 05/09 is found through its effective day, 01/10, beside the two rows
    // really dated 1 and 2 October.
    QTest::newRow("month it counts in: into the next month") << with([](auto& c) {
        c.debut = QDate(2001, 10, 1);
        c.fin = QDate(2001, 10, 2);
        c.jour = SearchCriteria::Jour::Effet;
    }) << QStringList{"Chemin C:\\banque", "PRELEVEMENT gaz", "Remise 100% _promo_"};
    // Rows that are not deferred keep their own day: the two of 01/09 fall before the start of
    // 02/09 and drop out, while the deferred row enters on the last day, 01/10.
    QTest::newRow("month it counts in: a start after the first day of the month")
        << with([](auto& c) {
               c.debut = QDate(2001, 9, 2);
               c.fin = QDate(2001, 10, 1);
               c.jour = SearchCriteria::Jour::Effet;
           })
        << QStringList{"Loyer", "PRELEVEMENT gaz", "Remise 100% _promo_", "Salaire"};
    // Only the end is set. The deferred debit is dated 05/09 but counts from 01/10, so it stays
    // out of the Courant debits up to 30/09.
    QTest::newRow("month it counts in: start alone, end alone") << with([](auto& c) {
        c.fin = QDate(2001, 9, 30);
        c.jour = SearchCriteria::Jour::Effet;
        c.comptes = {"Courant"};
        c.sens = SearchCriteria::Sens::Debits;
    }) << QStringList{"Loyer", "Prélèvement EDF"};
    // Unlike the text, category names are matched with their case: "epargne" does not find the
    // rows of "Epargne".
    QTest::newRow("categories, exact names") << with([](auto& c) {
        c.categories = {"Loisirs", "epargne"};
    }) << QStringList{"Café l’Étoile", "Œuvre d'art"};
    QTest::newRow("validated: only X")
        << with([](auto& c) { c.validation = SearchCriteria::Validation::Validees; })
        << QStringList{"Loyer", "Prélèvement EDF", "Versement épargne"};
    // Only a capital X validates. "Salaire" with its small x, the gas row with an empty mark and
    // "Intérêts" with a null one all count as not validated; the categories merely shorten the
    // list.
    QTest::newRow("not validated: empty, x and others") << with([](auto& c) {
        c.validation = SearchCriteria::Validation::NonValidees;
        c.categories = {"Energie", "Salaire", "Epargne"};
    }) << QStringList{"Intérêts", "PRELEVEMENT gaz", "Salaire"};
    QTest::newRow("debit kind") << with([](auto& c) { c.typeDebit = "différé fin mois"; })
                                << QStringList{"PRELEVEMENT gaz"};
    // "Loyer" is the row stored with VirAuto3, where the other rows have a debit kind or nothing.
    QTest::newRow("series rows only")
        << with([](auto& c) { c.seriesSeulement = true; }) << QStringList{"Loyer"};
    QTest::newRow("one account") << with([](auto& c) { c.comptes = {"Epargne"}; })
                                 << QStringList{"Intérêts", "Versement épargne"};
    // The criteria are joined by "and". "Prélèvement EDF" fits the amount, the dates and the X but
    // is a debit; "Remise 100% _promo_" is a credit of 45.30 but dated in October. "Versement
    // épargne" is given no debit kind in Comptes and still has to match "immédiat".
    QTest::newRow("everything together") << with([](auto& c) {
        c.texte = "e";
        c.montantMin = 40;
        c.montantMax = 50;
        c.sens = SearchCriteria::Sens::Credits;
        c.debut = QDate(2001, 9, 1);
        c.fin = QDate(2001, 9, 30);
        c.validation = SearchCriteria::Validation::Validees;
        c.typeDebit = "immédiat";
    }) << QStringList{"Versement épargne"};
}

void TestSearch::criteres() {
    QFETCH(SearchCriteria, criteres);
    QFETCH(QStringList, trouves);
    Comptes c;
    // Every data row sets at least one criterion, and restreint() has to say so.
    QVERIFY(criteres.restreint());
    QCOMPARE(descriptions(engine::rechercher(criteres)), sorted(trouves));
}

void TestSearch::criteresRefuses_data() {
    QTest::addColumn<SearchCriteria>("criteres");
    QTest::addColumn<QString>("message");
    // The bounds miss by the smallest step, one day here and one cent below, so a check that let
    // near misses through would fail.
    SearchCriteria dates;
    dates.debut = QDate(2001, 9, 15);
    dates.fin = QDate(2001, 9, 14);
    QTest::newRow("end date before start")
        << dates << "La date de fin (14/09/2001) est avant la date de début (15/09/2001).";
    SearchCriteria montants;
    montants.montantMin = 50;
    montants.montantMax = 49.99;
    QTest::newRow("maximum below minimum")
        << montants << "Le montant maximal est plus petit que le montant minimal.";
    SearchCriteria infini;
    infini.montantMax = std::numeric_limits<double>::infinity();
    QTest::newRow("no number") << infini << "Le montant n'est pas un nombre.";
}

void TestSearch::criteresRefuses() {
    QFETCH(SearchCriteria, criteres);
    QFETCH(QString, message);
    Comptes c;
    // The same text must come from both places: returned by criteriaRefusal, and carried by the
    // EngineError that the constructor of OperationSearch throws before any slice is asked for.
    QCOMPARE(engine::criteriaRefusal(criteres), message);
    try {
        engine::OperationSearch recherche(criteres);
        QFAIL("refused criteria were searched");
    } catch (const engine::EngineError& e) {
        QCOMPARE(e.message(), message);
    }
}

// Ten thousand accented letters followed by the wildcards, a backslash and a quote. No row can
// hold that, so the answer must be an empty list; an exception would fail the test.
void TestSearch::texteTresLong() {
    Comptes c;
    SearchCriteria criteres;
    criteres.texte = QString(10000, u'é') + "%_\\'";
    QVERIFY(engine::rechercher(criteres).empty());
}

void TestSearch::comptesAbimes() {
    Comptes c;
    // Not a database, a database without our table, and a table that goes away.
    QFile garbage(QDir(c.folder.compte()).filePath("Abime.DB"));
    QVERIFY(garbage.open(QIODevice::WriteOnly));
    garbage.write(QByteArray(8192, 'z'));
    garbage.close();
    {
        SQLite::Database other(QDir(c.folder.compte()).filePath("Autre.DB").toStdString(),
                               SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        other.exec("CREATE TABLE Notes (Texte TEXT)");
    }
    SearchCriteria criteres;
    criteres.texte = "e";
    // Three of the five names cannot be read; "Disparu" has no file at all. They must not stop the
    // search, so Courant and Epargne still give their rows.
    criteres.comptes = {"Abime", "Autre", "Courant", "Disparu", "Epargne"};
    std::vector<engine::UnreadableAccount> illisibles;
    const auto found = engine::rechercher(criteres, &illisibles);
    QCOMPARE(found.size(), size_t(10)); // every row of the sound accounts holds an e
    QStringList named;
    for (const auto& compte : illisibles) {
        named << compte.compte;
        QVERIFY2(!compte.message.isEmpty(), qPrintable(compte.compte));
    }
    // Accounts set aside are listed in the order they were asked for, which is also what lets the
    // next lines take entry 0 as "Abime".
    QCOMPARE(named, (QStringList{"Abime", "Autre", "Disparu"}));
    QVERIFY(illisibles[0].message.contains("Abime.DB"));
    QVERIFY(illisibles[0].message.contains("n'est pas une table de comptes valide"));
}

void TestSearch::parTranches() {
    TempProgramFolder folder;
    folder.createAccount("Anciens");
    // Indexes 0, 1000 and so on up to 19000 become "Cible", which makes 20 rows; the other 19980
    // are "Autre". Dates start again every 3000 rows, so date order differs from the order of the
    // row ids.
    QList<Row> rows;
    for (int i = 0; i < 20000; ++i)
        rows << Row{"", QDate(2001, 1, 1).addDays(i % 3000), i % 1000 == 0 ? "Cible" : "Autre",
                    "Divers", double(i)};
    folder.addRows("Anciens", rows);
    {
        // Row ids with a gap larger than a slice.
        SQLite::Database db(QDir(folder.compte()).filePath("Anciens.DB").toStdString(),
                            SQLite::OPEN_READWRITE);
        // Of the 10000 row ids from 5001 to 15000, ten are "Cible" and stay, so 9990 rows go and
        // 19980 - 9990 = 9990 "Autre" remain. The row added at 90000 leaves a second long gap and
        // brings the matches for "cible" to 21.
        db.exec("DELETE FROM Operations WHERE rowid > 5000 AND rowid <= 15000 AND "
                "Description <> 'Cible'");
        db.exec("INSERT INTO Operations (rowid, Date, Description, Categorie, Prix, Type) "
                "VALUES (90000, '2002-01-01', 'Cible lointaine', 'Divers', 1, 'immédiat')");
    }
    // A text in few rows (read one by one) and one in most rows (read slice by slice).
    for (const char* texte : {"cible", "autre"}) {
        SearchCriteria criteres;
        criteres.texte = texte;
        engine::OperationSearch recherche(criteres);
        // "Anciens" and the "Courant" account that the folder already has.
        QCOMPARE(recherche.comptesTotal(), 2);
        // The first account's rows come before the other files are read.
        std::vector<FoundOperation> found;
        bool earlyRows = false;
        int slices = 0;
        // A slice may be empty before the end, so the loop relies on terminee() and not on the
        // size of the part.
        while (!recherche.terminee()) {
            auto part = recherche.suite();
            ++slices;
            // comptesLus() counts finished accounts: rows that arrive while it is still 0 come
            // from an account that is only partly read.
            if (!part.empty() && recherche.comptesLus() == 0)
                earlyRows = true;
            found.insert(found.end(), part.begin(), part.end());
        }
        QVERIFY(earlyRows);
        QCOMPARE(found.front().compte, QStringLiteral("Anciens"));
        if (QByteArray(texte) == "autre") {
            // Asked only of the frequent text, whose 9990 matches have to be spread over several
            // calls.
            QVERIFY(slices > 2);
            QCOMPARE(found.size(), size_t(9990));
            continue;
        }
        QCOMPARE(found.size(), size_t(21));
        // The last row is the one with the highest row id, although its date, 2002-01-01, is
        // earlier than that of other "Cible" rows, which run into 2006.
        QCOMPARE(found.back().description, QStringLiteral("Cible lointaine"));
        QCOMPARE(found.back().rowId, qint64(90000));
    }
}

// The descriptions kept in memory between two searches follow every change of a file,
// made through the program's own connection or through another one.
void TestSearch::descriptionsGardees() {
    TempProgramFolder folder;
    // Indexes 0, 100, 200 and 300 give four "Péage A7". Rows 2 and 3, changed further down, start
    // as "Boulangerie", so each change adds one match: 4, 5, 6, 7, then 8.
    QList<Row> rows;
    for (int i = 0; i < 400; ++i)
        rows << Row{"", QDate(2001, 1, 1).addDays(i), i % 100 == 0 ? "Péage A7" : "Boulangerie",
                    "Divers", -1.0 - i};
    folder.addRows("Courant", rows);
    SearchCriteria criteres;
    criteres.texte = "peage";
    // As the window does: the search before lets its files go once the next one has them.
    std::unique_ptr<engine::OperationSearch> before;
    // The new search is built while before still holds the old one; only the move assignment
    // destroys the old one. The finished search then stays in before until the next call, so the
    // files are changed below while a search still exists.
    const auto found = [&]() {
        auto search = std::make_unique<engine::OperationSearch>(criteres);
        before = std::move(search);
        std::vector<FoundOperation> all;
        while (!before->terminee()) {
            auto part = before->suite();
            all.insert(all.end(), part.begin(), part.end());
        }
        return descriptions(all);
    };
    QCOMPARE(found(), QStringList(4, "Péage A7"));
    // Nothing has changed since the first call, so a search that can reuse the kept descriptions
    // must give the same four rows.
    QCOMPARE(found(), QStringList(4, "Péage A7"));
    // Another connection adds a row, then changes a description into one that holds the text.
    folder.addRows("Courant", {{"", {2002, 1, 1}, "PEAGE A8", "Divers", -3}});
    QCOMPARE(found().size(), 5);
    {
        // A raw SQLite connection stands for another program. It changes a row in place, so the
        // number of rows stays the same and could not reveal the change.
        SQLite::Database db(QDir(folder.compte()).filePath("Courant.DB").toStdString(),
                            SQLite::OPEN_READWRITE);
        db.exec("UPDATE Operations SET Description = 'Péage A9' WHERE rowid = 2");
    }
    QCOMPARE(found().size(), 6);
    // The program's own connection: a new row and a changed one.
    const QString table = engine::accountTable("Courant");
    engine::addOperation(table, {"Péage A10", -4, "immédiat", "Divers", {2002, 1, 2}});
    QCOMPARE(found().size(), 7);
    engine::updateOperation(table, 3, {"péage A11", -5, "immédiat", "Divers", {2001, 1, 3}});
    QStringList now = found();
    QCOMPARE(now.size(), 8);
    QVERIFY(now.contains("péage A11"));
    // Once the kept descriptions are dropped, they have to be read from the file again. An equal
    // result shows that the updated ones matched what is stored.
    engine::forgetDescriptions();
    QCOMPARE(found(), now);
}

void TestSearch::foundOperation() {
    Comptes c;
    SearchCriteria criteres;
    criteres.texte = "salaire";
    const auto found = engine::rechercher(criteres);
    QCOMPARE(found.size(), size_t(1));
    // A found row carries only enough to show it; its account and row id lead back to the full
    // operation.
    const engine::Operation operation = engine::foundOperation(found[0].compte, found[0].rowId);
    QCOMPARE(operation.values.description, QStringLiteral("Salaire"));
    QCOMPARE(found[0].compte, QStringLiteral("Courant"));
    // The row is removed after it was found, as can happen while a result list is on screen. The
    // same account and row id must then give an error that names the account, not an empty
    // operation.
    QVERIFY(engine::removeOperation(engine::accountTable(found[0].compte), found[0].rowId));
    try {
        engine::foundOperation(found[0].compte, found[0].rowId);
        QFAIL("a removed row was found");
    } catch (const engine::EngineError& e) {
        QVERIFY(e.message().contains("n'est plus dans le compte « Courant »"));
    }
}

void TestSearch::resultats() {
    // Sets the decimal mark for the whole test; the text "-0,30" expected below depends on it.
    ScopedConventions comma(u',');
    engine::SearchResultsModel model;
    QAbstractItemModelTester tester(&model);
    const auto op = [](const char* compte, QDate date, const char* description, double prix) {
        FoundOperation o;
        o.compte = compte;
        o.date = date;
        o.description = description;
        o.prix = prix;
        return o;
    };
    model.ajouter(
        {op("Courant", {2001, 9, 3}, "éclair", 0.1), op("Courant", {2001, 9, 1}, "Zèbre", 0.2)});
    model.ajouter(
        {op("Epargne", {2001, 9, 2}, "Ecole", -0.3), op("Courant", {2001, 9, 2}, "abc", 0.1)});
    // Both batches are appended in the order they came, so row 2 is "Ecole" at -0.3 until a sort
    // is asked for.
    QCOMPARE(model.nombre(), 4);
    QCOMPARE(model.total(), 0.1); // to the cent: 0.1 + 0.2 - 0.3 + 0.1
    QCOMPARE(model.index(2, engine::SearchResultsModel::Montant).data().toString(),
             QStringLiteral("-0,30"));
    QCOMPARE(model.headerData(4, Qt::Horizontal).toString(), QStringLiteral("Montant (€)"));

    // Follows "Zèbre" through the sort: row 1 now, row 3 afterwards. The model has to move its
    // persistent indexes along with the rows.
    const QPersistentModelIndex zebre = model.index(1, 0);
    const auto column = [&](int c) {
        QStringList texts;
        for (int r = 0; r < model.rowCount(); ++r)
            texts << model.index(r, c).data().toString();
        return texts;
    };
    model.sort(engine::SearchResultsModel::Description, Qt::AscendingOrder);
    // Case and accents do not count: "éclair" comes before "Ecole" because l precedes o. By
    // character code, "Ecole" and "Zèbre" would come first.
    QCOMPARE(column(engine::SearchResultsModel::Description),
             (QStringList{"abc", "éclair", "Ecole", "Zèbre"}));
    QCOMPARE(zebre.row(), 3);
    // Equal amounts keep the date order, whichever way the amounts go.
    model.sort(engine::SearchResultsModel::Montant, Qt::DescendingOrder);
    QCOMPARE(column(engine::SearchResultsModel::Description),
             (QStringList{"Zèbre", "abc", "éclair", "Ecole"}));
    // "abc" of 02/09 and "éclair" of 03/09 both stand at 0.1 and keep that order in both
    // directions; simply reversing the descending list would swap them.
    model.sort(engine::SearchResultsModel::Montant, Qt::AscendingOrder);
    QCOMPARE(column(engine::SearchResultsModel::Description),
             (QStringList{"Ecole", "abc", "éclair", "Zèbre"}));
    // Rows added later take the sort when asked.
    model.ajouter({op("Courant", {2001, 8, 1}, "Avant", -5)});
    // trier() applies the last sort again, amounts ascending, so the new -5 moves from the end to
    // the top. The total follows: 0.1 - 5 = -4.9.
    model.trier();
    QCOMPARE(column(engine::SearchResultsModel::Description).first(), QStringLiteral("Avant"));
    QCOMPARE(model.total(), -4.9);
    model.vider();
    QCOMPARE(model.rowCount(), 0);
    // QCOMPARE allows doubles a relative difference, which is nothing next to 0.0: only an exact
    // zero passes.
    QCOMPARE(model.total(), 0.0);
}

// An amount as typed: a sign counts, letters and a third decimal are refused in words.
void TestSearch::montantsSaisis_data() {
    QTest::addColumn<QString>("texte");
    QTest::addColumn<double>("euros");
    // True as soon as a sign was typed, even a plus: "+5" and "5" give the same euros but differ
    // here.
    QTest::addColumn<bool>("signe");
    QTest::addColumn<QString>("refus");
    const QString nombre = QStringLiteral("Le montant « %1 » n'est pas un nombre.");
    QTest::newRow("plain") << "45,3" << 45.3 << false << QString();
    QTest::newRow("point as the mark") << "10.98" << 10.98 << false << QString();
    QTest::newRow("minus") << "-10,98" << -10.98 << true << QString();
    QTest::newRow("typographic minus") << "−10,98" << -10.98 << true << QString();
    QTest::newRow("plus") << "+5" << 5.0 << true << QString();
    // A blank between digits is accepted as grouping; "5 ,3" further down is refused because its
    // blank stands before the mark.
    QTest::newRow("grouped by blanks") << "1 000,50" << 1000.5 << false << QString();
    QTest::newRow("mark without decimals") << "10," << 10.0 << false << QString();
    QTest::newRow("decimals without units") << ",5" << 0.5 << false << QString();
    QTest::newRow("two decimals, zeros") << "45,00" << 45.0 << false << QString();
    QTest::newRow("exponent") << "1e3" << 0.0 << false << nombre.arg("1e3");
    QTest::newRow("letter") << "12a" << 0.0 << false << nombre.arg("12a");
    QTest::newRow("three decimals") << "45,005" << 0.0 << false
                                    << "Le montant « 45,005 » a plus de deux décimales : un "
                                       "montant se donne au centime près.";
    // A point is a decimal mark, so "1.000" is not read as one thousand but refused for its three
    // decimals, even though they are all zero.
    QTest::newRow("three decimals, zero") << "1.000" << 0.0 << false
                                          << "Le montant « 1.000 » a plus de deux décimales : "
                                             "un montant se donne au centime près.";
    QTest::newRow("two marks") << "1,2,3" << 0.0 << false << nombre.arg("1,2,3");
    QTest::newRow("lone minus") << "-" << 0.0 << false << nombre.arg("-");
    QTest::newRow("sign inside") << "5-3" << 0.0 << false << nombre.arg("5-3");
    QTest::newRow("blank not between digits") << "5 ,3" << 0.0 << false << nombre.arg("5 ,3");
    QTest::newRow("too large") << "1234567890123456" << 0.0 << false
                               << "Le montant est trop grand.";
}

void TestSearch::montantsSaisis() {
    QFETCH(QString, texte);
    QFETCH(double, euros);
    QFETCH(bool, signe);
    QFETCH(QString, refus);
    engine::TypedAmount montant;
    // An empty refusal means the text was accepted. Only then are euros and signe looked at; the
    // 0.0 and false of the refused rows are placeholders.
    QCOMPARE(engine::readTypedAmount(texte, &montant), refus);
    if (refus.isEmpty()) {
        QCOMPARE(montant.euros, euros);
        QCOMPARE(montant.signe, signe);
    }
}

// The internal transfers come on rows of their own, marked, under the same criteria.
void TestSearch::virementsInternes() {
    Comptes c;
    engine::addCategoryTransfer("Energie", "Loisirs", 25, QDate(2001, 9, 20));
    SearchCriteria criteres;
    // Without the option the transfer just added stays out: only the two account rows of "Energie"
    // are found.
    criteres.categories = {"Energie"};
    QCOMPARE(engine::rechercher(criteres).size(), size_t(2));
    criteres.virementsInternes = true;
    const auto found = engine::rechercher(criteres);
    QCOMPARE(found.size(), size_t(3));
    QCOMPARE(found.back().compte, engine::CompteVirementInterne);
    QVERIFY(found.back().virementInterne);
    // The "Energie" side of the transfer is a debit of 25 and comes after the account rows. Hence
    // the total below: -45.3 - 30 - 25 = -100.3.
    QCOMPARE(found.back().prix, std::optional<double>(-25));
    QVERIFY(!found.front().virementInterne);
    engine::SearchResultsModel model;
    model.ajouter(found);
    QCOMPARE(model.total(), -100.3);
    QCOMPARE(model.index(2, engine::SearchResultsModel::Compte).data().toString(),
             QStringLiteral("Virement interne"));
    // Now the other side of the same transfer. Its description names both categories, so the text
    // finds it with no category set, and asking for credits leaves this one row.
    criteres.texte = "loisirs";
    criteres.categories.clear();
    criteres.sens = SearchCriteria::Sens::Credits;
    const auto credits = engine::rechercher(criteres);
    QCOMPARE(credits.size(), size_t(1));
    QVERIFY(credits[0].description.endsWith("Energie<-Loisirs"));
    QVERIFY(credits[0].virementInterne);
}

// Every figure of the category charts, a column, a share or "Autres", has a search that
// lists exactly its rows: the same total to the cent.
void TestSearch::chiffresDesGraphiques_data() {
    QTest::addColumn<bool>("virements");
    QTest::addColumn<QDate>("debut");
    QTest::addColumn<QDate>("fin");
    // monthSearch is given months and not these days, so the sums and the searches have to agree
    // on what the partly covered first and last months hold.
    QTest::newRow("internal transfers, period in mid-month")
        << true << QDate(2019, 3, 15) << QDate(2021, 2, 10);
    QTest::newRow("without internal transfers")
        << false << QDate(2020, 11, 1) << QDate(2021, 12, 31);
}

void TestSearch::chiffresDesGraphiques() {
    QFETCH(bool, virements);
    QFETCH(QDate, debut);
    QFETCH(QDate, fin);
    TempProgramFolder folder(false);
    bench::GenerateOptions options;
    options.operations = 4000;
    options.transfers = 300;
    const bench::GeneratedData data = bench::generate(folder.path(), options);
    // Deferred debits on the last and first days of months, and a row without category.
    QList<Row> edges;
    // A deferred debit counts from the first of the next month, so the one of 31/12/2020 belongs
    // to January 2021, in another year, and the one of 29/02/2020 to March. Each day also gets a
    // row with an empty category, needed by the last check.
    for (const QDate& day : {QDate(2020, 12, 31), QDate(2021, 1, 1), QDate(2020, 2, 29)})
        edges << Row{"", day, "Carte", "Divers", -12.34, engine::TypeDiffere}
              << Row{"", day, "Retrait", "", -7.5};
    folder.addRows(data.accounts.first(), edges);

    QStringList tables;
    for (const QString& account : data.accounts)
        tables << engine::accountTable(account);
    const engine::MonthlyCategorySums sommes =
        engine::monthlyCategorySums(tables, virements, debut, fin);
    // The two periods touch 24 and 14 calendar months, so the figures always cross a year's end.
    QVERIFY(sommes.mois() > 12);
    // Takes the sum through the results model, as a list of found rows would show it, and returns
    // whole cents. Integers compare exactly, so the order in which the doubles were added cannot
    // matter.
    const auto total = [](const SearchCriteria& criteres) {
        engine::SearchResultsModel model;
        model.ajouter(engine::rechercher(criteres));
        return std::llround(model.total() * 100);
    };
    const auto cents = [](double euros) { return std::llround(euros * 100); };

    int checked = 0;
    // A sample, to keep the number of searches down: every third category, and every seventh month
    // from a start that varies with the category. Category 0 takes months 0, 7, 14 and so on,
    // category 3 takes months 3, 10 and 17.
    for (qsizetype c = 0; c < sommes.categories.size(); c += 3) {
        const QString& categorie = sommes.categories[c];
        // A column: its debits, or debits and credits.
        for (int m = c % 5; m < sommes.mois(); m += 7) {
            const engine::MonthSums& mois = sommes.sommes[size_t(c)][size_t(m)];
            QCOMPARE(total(engine::monthSearch({categorie}, sommes.premierMois, m, m,
                                               SearchCriteria::Sens::Debits, virements)),
                     cents(mois.debit));
            // Debits are held as negative sums, so adding the credits gives the net figure that a
            // search in both directions totals.
            QCOMPARE(total(engine::monthSearch({categorie}, sommes.premierMois, m, m,
                                               SearchCriteria::Sens::Tous, virements)),
                     cents(mois.debit + mois.credit));
            ++checked;
        }
    }
    // Guards against a test that passes because the loops hardly ran.
    QVERIFY(checked > 20);

    // The shares, "Autres" with the exact list of what it gathers.
    const std::vector<engine::CategoryShare> parts = engine::debitShares(sommes);
    QVERIFY(!parts.empty());
    QCOMPARE(parts.back().categorie, engine::NomAutres);
    for (const engine::CategoryShare& part : parts) {
        QStringList categories{part.categorie};
        // "Autres" is not a stored category, so its list is rebuilt: the categories that have
        // debits in the period but no share of their own. Those without debits would add nothing
        // to the total.
        if (part.categorie == engine::NomAutres) {
            categories.clear();
            for (qsizetype c = 0; c < sommes.categories.size(); ++c) {
                double debit = 0;
                for (const engine::MonthSums& m : sommes.sommes[size_t(c)])
                    debit += m.debit;
                if (debit < 0 && std::none_of(parts.begin(), parts.end(), [&](const auto& p) {
                        return p.categorie == sommes.categories[c];
                    }))
                    categories << sommes.categories[c];
            }
        }
        // Covers every month, 0 to mois() - 1. A share is given as a positive amount while its
        // rows add up to a negative one, hence the minus sign on the expected value.
        QCOMPARE(total(engine::monthSearch(categories, sommes.premierMois, 0, sommes.mois() - 1,
                                           SearchCriteria::Sens::Debits, virements)),
                 -cents(part.montant));
    }
    // The row without category is found under the empty name.
    const qsizetype sans = sommes.categories.indexOf(QString());
    QVERIFY(sans >= 0);
    double debit = 0;
    for (const engine::MonthSums& m : sommes.sommes[size_t(sans)])
        debit += m.debit;
    // The list holds one empty name, which selects the rows without category. An empty list would
    // instead set no category criterion and let every category in.
    QCOMPARE(total(engine::monthSearch({QString()}, sommes.premierMois, 0, sommes.mois() - 1,
                                       SearchCriteria::Sens::Debits, virements)),
             cents(debit));
}

void TestSearch::texteEnCours_data() {
    QTest::addColumn<int>("lus");
    QTest::addColumn<int>("trouvees");
    QTest::addColumn<QString>("texte");
    // In French, 0 takes the singular like 1, so "0 compte lu" and "0 opération trouvée" have no
    // s; the plural starts at 2. Each of the two counts has its own agreement.
    QTest::newRow("none yet") << 0 << 0
                              << "Recherche en cours (0 compte lu sur 3)... 0 opération trouvée";
    QTest::newRow("one") << 1 << 1
                         << "Recherche en cours (1 compte lu sur 3)... 1 opération trouvée";
    QTest::newRow("several") << 2 << 15
                             << "Recherche en cours (2 comptes lus sur 3)... 15 opérations "
                                "trouvées";
}

void TestSearch::texteEnCours() {
    QFETCH(int, lus);
    QFETCH(int, trouvees);
    QFETCH(QString, texte);
    QCOMPARE(engine::searchInProgressText(lus, 3, trouvees), texte);
}

// The .moc file included below holds the meta-object code, which has to be compiled in here
// because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_MAIN(TestSearch)
#include "tst_Search.moc"
