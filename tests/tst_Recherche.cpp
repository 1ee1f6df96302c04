/*
 * Runs searches against real account files built in a temporary folder and checks which rows come
 * back. Most tests fill in a CriteresRecherche and call store::rechercher, which returns
 * everything at once; others drive RechercheOperations by hand, calling suite until terminee. A
 * found row carries its account and row id, and that pair leads back to the full operation. The
 * results model is tested apart from any file, on rows made up in memory. The accounts have to
 * exist before a search is started, so each search test creates its folder first.
 */
#include "Accounts.h"
#include "Fixture.h"
#include "Operations.h"
#include "Recherche.h"
#include "ResultatsRecherche.h"
#include "Table.h"

#include "Conventions.h"
#include "EngineError.h"
#include "Paths.h"

#include <QAbstractItemModelTester>
#include <QDir>
#include <QFile>
#include <QtTest>
#include <SQLiteCpp/SQLiteCpp.h>
#include <algorithm>

using store::CriteresRecherche;
using store::OperationTrouvee;

// Lets the criteria travel as a column value through addColumn and QFETCH. It has to stand outside
// any namespace and ahead of its first use.
Q_DECLARE_METATYPE(store::CriteresRecherche)

// The search over every account file: each criterion alone and together, the text
// matched without case or accents and literally, bad criteria refused in French, damaged
// files set aside, rows handed over a slice at a time; and the grid model of the results.
class TestRecherche : public QObject {
    Q_OBJECT
private slots:
    void texte_data();
    void texte();
    void criteres_data();
    void criteres();
    void criteresRefuses_data();
    void criteresRefuses();
    void texteTresLong();
    void comptesAbimes();
    void parTranches();
    void operationTrouvee();
    void resultats();
    void texteEnCours_data();
    void texteEnCours();
};

namespace {
using Row = TempProgramFolder::Row;

// Two accounts whose rows are told apart by their descriptions.
struct Comptes {
    // A member, so the folder lives as long as the Comptes. Tests declare one even when they never
    // use the variable again, because the search finds the accounts without being handed the
    // folder.
    TempProgramFolder folder;
    Comptes() {
        // Only Epargne is created; Courant comes with TempProgramFolder, as the total of 2
        // accounts in parTranches also shows.
        folder.createAccount("Epargne");
        // The fields are mark, date, description, category, amount and, last, the debit kind. Rows
        // that leave out the last one are found under "immédiat". Expected lists below depend on
        // these exact values, so a row added here can change many of them.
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
        // The mark of Intérêts is a null string where other rows have an empty one; both must
        // count as not validated.
        folder.addRows("Epargne", {
                                      {"X", {2001, 9, 1}, "Versement épargne", "Epargne", 45.3},
                                      {QString(), {2001, 12, 31}, "Intérêts", "Epargne", 12.75},
                                  });
    }
};

// Sorted, so tests do not depend on the order in which accounts and rows are read. Duplicates are
// kept, which makes a row returned twice fail the comparison.
QStringList descriptions(const std::vector<OperationTrouvee>& found) {
    QStringList list;
    for (const OperationTrouvee& op : found)
        list << op.description;
    list.sort();
    return list;
}

// Puts the expected names in the same plain QString order as descriptions(), so that rows of test
// data can list them in whatever order reads best.
QStringList sorted(QStringList list) {
    list.sort();
    return list;
}
} // namespace

void TestRecherche::texte_data() {
    QTest::addColumn<QString>("texte");
    QTest::addColumn<QStringList>("trouves");
    QTest::newRow("accents and case ignored")
        << "prelevement" << QStringList{"PRELEVEMENT gaz", "Prélèvement EDF"};
    QTest::newRow("accents typed, none stored")
        << "PRÉLÈVEMENT" << QStringList{"PRELEVEMENT gaz", "Prélèvement EDF"};
    // One stored character has to match two typed letters, so folding cannot work character for
    // character.
    QTest::newRow("ligature spelt out") << "oeuvre" << QStringList{"Œuvre d'art"};
    QTest::newRow("typed apostrophe finds the typographic one")
        << "l'etoile" << QStringList{"Café l’Étoile"};
    QTest::newRow("percent is literal") << "100%" << QStringList{"Remise 100% _promo_"};
    // As a LIKE wildcard this would match all ten rows, and the lone underscore below would too,
    // since every description has at least one character.
    QTest::newRow("lone percent") << "%" << QStringList{"Remise 100% _promo_"};
    QTest::newRow("underscore is literal") << "_promo_" << QStringList{"Remise 100% _promo_"};
    QTest::newRow("lone underscore") << "_" << QStringList{"Remise 100% _promo_"};
    QTest::newRow("backslash is literal") << "c:\\" << QStringList{"Chemin C:\\banque"};
    QTest::newRow("quote is literal") << "d'art" << QStringList{"Œuvre d'art"};
    // If the quote ended an SQL string, the OR would bring back every row. Compared as typed, it
    // is found nowhere.
    QTest::newRow("SQL text stays text") << "' OR 1=1 --" << QStringList{};
    QTest::newRow("blanks around dropped") << "  salaire " << QStringList{"Salaire"};
    // Intérêts belongs to the account Epargne and to the category Epargne, yet is not expected:
    // the text is looked for in descriptions, not in those names.
    QTest::newRow("other account too") << "EPARGNE" << QStringList{"Versement épargne"};
}

void TestRecherche::texte() {
    QFETCH(QString, texte);
    QFETCH(QStringList, trouves);
    Comptes c;
    CriteresRecherche criteres;
    criteres.texte = texte;
    QCOMPARE(descriptions(store::rechercher(criteres)), sorted(trouves));
}

void TestRecherche::criteres_data() {
    QTest::addColumn<CriteresRecherche>("criteres");
    QTest::addColumn<QStringList>("trouves");
    // Starts each row from default criteria, so a row names just the fields it changes and the
    // rest stay unrestricted.
    const auto with = [](auto change) {
        CriteresRecherche c;
        change(c);
        return c;
    };
    // A minimum without a maximum means that exact amount, not a lower bound: Loyer at 650 is not
    // found. The sign is ignored, so -45.30 matches as well as 45.30.
    QTest::newRow("one amount finds debits and credits to the cent")
        << with([](auto& c) { c.montantMin = 45.3; })
        << QStringList{"Prélèvement EDF", "Remise 100% _promo_", "Versement épargne"};
    QTest::newRow("one amount, debits only") << with([](auto& c) {
        c.montantMin = 45.3;
        c.sens = CriteresRecherche::Sens::Debits;
    }) << QStringList{"Prélèvement EDF"};
    QTest::newRow("a negative amount is compared without its sign")
        << with([](auto& c) { c.montantMin = -45.3; })
        << QStringList{"Prélèvement EDF", "Remise 100% _promo_", "Versement épargne"};
    // With a maximum present the minimum becomes a lower bound. 30 and 45.3 are both amounts in
    // the data, so each end is tested by a row lying on it.
    QTest::newRow("range, both ends included")
        << with([](auto& c) {
               c.montantMin = 30;
               c.montantMax = 45.3;
           })
        << QStringList{"PRELEVEMENT gaz", "Prélèvement EDF", "Remise 100% _promo_",
                       "Versement épargne"};
    // Without a minimum the range starts at zero, so the amounts 0 and 4.2 are found.
    QTest::newRow("maximum alone") << with([](auto& c) { c.montantMax = 5; })
                                   << QStringList{"Café l’Étoile", "Chemin C:\\banque"};
    // Limited to Courant to keep the two credits of Epargne out of the list.
    QTest::newRow("credits: zero is a credit") << with([](auto& c) {
        c.sens = CriteresRecherche::Sens::Credits;
        c.comptes = {"Courant"};
    }) << QStringList{"Chemin C:\\banque", "Remise 100% _promo_", "Salaire"};
    // The rows of 5 and 15 September lie on the bounds; those of 1 September and of October fall
    // outside.
    QTest::newRow("dates, both days included") << with([](auto& c) {
        c.debut = QDate(2001, 9, 5);
        c.fin = QDate(2001, 9, 15);
    }) << QStringList{"Loyer", "PRELEVEMENT gaz", "Salaire"};
    QTest::newRow("start date alone") << with([](auto& c) { c.debut = QDate(2001, 10, 4); })
                                      << QStringList{"Café l’Étoile", "Intérêts"};
    // Unlike the text, categories are compared with their case: "epargne" finds nothing in the
    // category Epargne, and only the two Loisirs rows remain.
    QTest::newRow("categories, exact names") << with([](auto& c) {
        c.categories = {"Loisirs", "epargne"};
    }) << QStringList{"Café l’Étoile", "Œuvre d'art"};
    QTest::newRow("validated: only X")
        << with([](auto& c) { c.validation = CriteresRecherche::Validation::Validees; })
        << QStringList{"Loyer", "Prélèvement EDF", "Versement épargne"};
    // The categories bring in five rows, two of them marked X. What is left has one row for each
    // other mark: empty, x and null.
    QTest::newRow("not validated: empty, x and others") << with([](auto& c) {
        c.validation = CriteresRecherche::Validation::NonValidees;
        c.categories = {"Energie", "Salaire", "Epargne"};
    }) << QStringList{"Intérêts", "PRELEVEMENT gaz", "Salaire"};
    QTest::newRow("debit kind") << with([](auto& c) { c.typeDebit = "différé fin mois"; })
                                << QStringList{"PRELEVEMENT gaz"};
    // Loyer is the row whose debit kind is VirAuto3; that field is what tells a series row from
    // the others.
    QTest::newRow("series rows only")
        << with([](auto& c) { c.seriesSeulement = true; }) << QStringList{"Loyer"};
    QTest::newRow("one account") << with([](auto& c) { c.comptes = {"Epargne"}; })
                                 << QStringList{"Intérêts", "Versement épargne"};
    // The amounts leave EDF, Remise and Versement épargne. Credits drops EDF, a debit, and the
    // dates drop Remise, which is of 1 October. Versement épargne passes the remaining criteria
    // too, as its kind was left out and so is "immédiat".
    QTest::newRow("everything together") << with([](auto& c) {
        c.texte = "e";
        c.montantMin = 40;
        c.montantMax = 50;
        c.sens = CriteresRecherche::Sens::Credits;
        c.debut = QDate(2001, 9, 1);
        c.fin = QDate(2001, 9, 30);
        c.validation = CriteresRecherche::Validation::Validees;
        c.typeDebit = "immédiat";
    }) << QStringList{"Versement épargne"};
}

void TestRecherche::criteres() {
    QFETCH(CriteresRecherche, criteres);
    QFETCH(QStringList, trouves);
    Comptes c;
    // Every row must count as a restriction, including the one that does no more than choose an
    // account.
    QVERIFY(criteres.restreint());
    QCOMPARE(descriptions(store::rechercher(criteres)), sorted(trouves));
}

void TestRecherche::criteresRefuses_data() {
    QTest::addColumn<CriteresRecherche>("criteres");
    QTest::addColumn<QString>("message");
    CriteresRecherche dates;
    dates.debut = QDate(2001, 9, 15);
    dates.fin = QDate(2001, 9, 14);
    QTest::newRow("end date before start")
        << dates << "La date de fin (14/09/2001) est avant la date de début (15/09/2001).";
    CriteresRecherche montants;
    montants.montantMin = 50;
    montants.montantMax = 49.99;
    QTest::newRow("maximum below minimum")
        << montants << "Le montant maximal est plus petit que le montant minimal.";
    CriteresRecherche infini;
    // Set as the maximum with no minimum, so the refusal comes from the value itself and not from
    // comparing the two ends.
    infini.montantMax = std::numeric_limits<double>::infinity();
    QTest::newRow("no number") << infini << "Le montant n'est pas un nombre.";
}

void TestRecherche::criteresRefuses() {
    QFETCH(CriteresRecherche, criteres);
    QFETCH(QString, message);
    Comptes c;
    QCOMPARE(store::refusCriteres(criteres), message);
    try {
        // Construction alone has to throw, before a slice is asked for, and with the same message
        // that refusCriteres returns to a caller checking beforehand.
        store::RechercheOperations recherche(criteres);
        QFAIL("refused criteria were searched");
    } catch (const store::EngineError& e) {
        QCOMPARE(e.message(), message);
    }
}

void TestRecherche::texteTresLong() {
    Comptes c;
    CriteresRecherche criteres;
    // 10,004 characters, ending in the ones with a meaning in LIKE patterns or SQL strings. The
    // search must come back empty; an exception would fail the test.
    criteres.texte = QString(10000, u'é') + "%_\\'";
    QVERIFY(store::rechercher(criteres).empty());
}

void TestRecherche::comptesAbimes() {
    Comptes c;
    // Not a database, a database without our table, and a table that goes away.
    QFile garbage(QDir(c.folder.compte()).filePath("Abime.DB"));
    QVERIFY(garbage.open(QIODevice::WriteOnly));
    garbage.write(QByteArray(8192, 'z'));
    // Closed now so that all the bytes are on disk when the search opens the file.
    garbage.close();
    {
        // A sound SQLite file, unlike the previous one, but without an operations table. The
        // enclosing block closes it before the search begins.
        SQLite::Database other(QDir(c.folder.compte()).filePath("Autre.DB").toStdString(),
                               SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        other.exec("CREATE TABLE Notes (Texte TEXT)");
    }
    CriteresRecherche criteres;
    criteres.texte = "e";
    // Accounts are named outright because Disparu has no file at all and could not be found by
    // listing the folder.
    criteres.comptes = {"Abime", "Autre", "Courant", "Disparu", "Epargne"};
    std::vector<store::CompteIllisible> illisibles;
    // With a list to fill, unreadable accounts are reported there and the search carries on with
    // the others.
    const auto found = store::rechercher(criteres, &illisibles);
    QCOMPARE(found.size(), size_t(10)); // every row of the sound accounts holds an e
    QStringList named;
    for (const auto& compte : illisibles) {
        named << compte.compte;
        QVERIFY2(!compte.message.isEmpty(), qPrintable(compte.compte));
    }
    // The failures come in the order of the accounts in the criteria. A mismatch ends the test
    // here, so the index 0 used next exists.
    QCOMPARE(named, (QStringList{"Abime", "Autre", "Disparu"}));
    QVERIFY(illisibles[0].message.contains("Abime.DB"));
    QVERIFY(illisibles[0].message.contains("n'est pas une table de comptes valide"));
}

void TestRecherche::parTranches() {
    TempProgramFolder folder;
    folder.createAccount("Anciens");
    QList<Row> rows;
    // One row in a thousand is a target: i = 0, 1000, up to 19000, hence 20. The dates start again
    // every 3000 rows, so date order and row order differ.
    for (int i = 0; i < 20000; ++i)
        rows << Row{"", QDate(2001, 1, 1).addDays(i % 3000), i % 1000 == 0 ? "Cible" : "Autre",
                    "Divers", double(i)};
    folder.addRows("Anciens", rows);
    {
        // Row ids with a gap larger than a slice.
        SQLite::Database db(QDir(folder.compte()).filePath("Anciens.DB").toStdString(),
                            SQLite::OPEN_READWRITE);
        // Opens a wide hole in the ids but spares the targets, so the number to find does not
        // change. The row inserted next, at id 90000, adds a second and much larger gap and makes
        // 21 targets.
        db.exec("DELETE FROM Operations WHERE rowid > 5000 AND rowid <= 15000 AND "
                "Description <> 'Cible'");
        db.exec("INSERT INTO Operations (rowid, Date, Description, Categorie, Prix, Type) "
                "VALUES (90000, '2002-01-01', 'Cible lointaine', 'Divers', 1, 'immédiat')");
    }
    CriteresRecherche criteres;
    criteres.texte = "cible";
    store::RechercheOperations recherche(criteres);
    // Anciens and Courant. The total is known on construction, before any slice is read.
    QCOMPARE(recherche.comptesTotal(), 2);
    // The first account's rows come before the other files are read.
    std::vector<OperationTrouvee> found;
    bool earlyRows = false;
    int slices = 0;
    while (!recherche.terminee()) {
        auto part = recherche.suite();
        ++slices;
        // comptesLus counts finished accounts, so rows arriving while it is still 0 come from a
        // first account not yet read to its end.
        if (!part.empty() && recherche.comptesLus() == 0)
            earlyRows = true;
        found.insert(found.end(), part.begin(), part.end());
    }
    QVERIFY(earlyRows);
    // More slices than accounts means that at least one account was split.
    QVERIFY(slices > 2);
    // The 20 targets and the distant one: none lost and none repeated where one slice ends and the
    // next begins.
    QCOMPARE(found.size(), size_t(21));
    // Its date, 2002-01-01, is earlier than that of some other targets, which go up to 2006. Being
    // last shows that rows follow their ids within an account, not their dates.
    QCOMPARE(found.back().description, QStringLiteral("Cible lointaine"));
    QCOMPARE(found.back().rowId, qint64(90000));
    QCOMPARE(found.front().compte, QStringLiteral("Anciens"));
}

void TestRecherche::operationTrouvee() {
    Comptes c;
    CriteresRecherche criteres;
    criteres.texte = "salaire";
    const auto found = store::rechercher(criteres);
    QCOMPARE(found.size(), size_t(1));
    const store::Operation operation = store::operationTrouvee(found[0].compte, found[0].rowId);
    QCOMPARE(operation.values.description, QStringLiteral("Salaire"));
    QCOMPARE(found[0].compte, QStringLiteral("Courant"));
    QVERIFY(store::removeOperation(store::tableCompte(found[0].compte), found[0].rowId));
    try {
        // The result found earlier still holds the account and row id, but the row has gone since.
        // Looking it up must throw and name the account, not return an empty operation.
        store::operationTrouvee(found[0].compte, found[0].rowId);
        QFAIL("a removed row was found");
    } catch (const store::EngineError& e) {
        QVERIFY(e.message().contains("n'est plus dans le compte « Courant »"));
    }
}

void TestRecherche::resultats() {
    // Sets the decimal comma that the expected amount "-0,30" relies on, whatever the machine's
    // own settings.
    ScopedConventions comma(u',');
    store::ResultatsRecherche model;
    // Checks the model's signals and indexes at each change made below. Declared after the model,
    // so it is destroyed first.
    QAbstractItemModelTester tester(&model);
    const auto op = [](const char* compte, QDate date, const char* description, double prix) {
        OperationTrouvee o;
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
    QCOMPARE(model.nombre(), 4);
    QCOMPARE(model.total(), 0.1); // to the cent: 0.1 + 0.2 - 0.3 + 0.1
    // Nothing has been sorted yet, so rows stand in the order they were added across both calls,
    // and row 2 is Ecole.
    QCOMPARE(model.index(2, store::ResultatsRecherche::Montant).data().toString(),
             QStringLiteral("-0,30"));
    QCOMPARE(model.headerData(4, Qt::Horizontal).toString(), QStringLiteral("Montant (€)"));

    // Taken on Zèbre before sorting. The index has to move with its row, from 1 to 3; a sort that
    // reorders rows without updating persistent indexes would leave a selection on the wrong line.
    const QPersistentModelIndex zebre = model.index(1, 0);
    const auto column = [&](int c) {
        QStringList texts;
        for (int r = 0; r < model.rowCount(); ++r)
            texts << model.index(r, c).data().toString();
        return texts;
    };
    // Case and accents do not separate the words: éclair comes before Ecole because l precedes o.
    // By plain character codes Ecole and Zèbre would come first and éclair last.
    model.sort(store::ResultatsRecherche::Description, Qt::AscendingOrder);
    QCOMPARE(column(store::ResultatsRecherche::Description),
             (QStringList{"abc", "éclair", "Ecole", "Zèbre"}));
    QCOMPARE(zebre.row(), 3);
    // Equal amounts keep the date order, whichever way the amounts go.
    model.sort(store::ResultatsRecherche::Montant, Qt::DescendingOrder);
    QCOMPARE(column(store::ResultatsRecherche::Description),
             (QStringList{"Zèbre", "abc", "éclair", "Ecole"}));
    // abc (2 September) and éclair (3 September) are both 0.1. Ascending is therefore not the
    // descending list reversed, which would put éclair before abc.
    model.sort(store::ResultatsRecherche::Montant, Qt::AscendingOrder);
    QCOMPARE(column(store::ResultatsRecherche::Description),
             (QStringList{"Ecole", "abc", "éclair", "Zèbre"}));
    // Rows added later take the sort when asked.
    model.ajouter({op("Courant", {2001, 8, 1}, "Avant", -5)});
    // Takes no column: it applies the last sort again, here amounts ascending, so -5 comes first.
    // The total becomes 0.1 - 5 = -4.9.
    model.trier();
    QCOMPARE(column(store::ResultatsRecherche::Description).first(), QStringLiteral("Avant"));
    QCOMPARE(model.total(), -4.9);
    model.vider();
    QCOMPARE(model.rowCount(), 0);
    // The tolerance of QCOMPARE on doubles is relative, so against 0.0 nothing but an exact zero
    // passes.
    QCOMPARE(model.total(), 0.0);
}

void TestRecherche::texteEnCours_data() {
    QTest::addColumn<int>("lus");
    QTest::addColumn<int>("trouvees");
    QTest::addColumn<QString>("texte");
    // In French zero takes the singular, so 0 is worded like 1; from 2 on, noun and participle
    // both take the plural. Accounts and operations agree separately.
    QTest::newRow("none yet") << 0 << 0
                              << "Recherche en cours (0 compte lu sur 3)... 0 opération trouvée";
    QTest::newRow("one") << 1 << 1
                         << "Recherche en cours (1 compte lu sur 3)... 1 opération trouvée";
    QTest::newRow("several") << 2 << 15
                             << "Recherche en cours (2 comptes lus sur 3)... 15 opérations "
                                "trouvées";
}

void TestRecherche::texteEnCours() {
    QFETCH(int, lus);
    QFETCH(int, trouvees);
    QFETCH(QString, texte);
    // The total is fixed at 3, as the expected texts say, and goes between the accounts read and
    // the operations found.
    QCOMPARE(store::texteRechercheEnCours(lus, 3, trouvees), texte);
}

QTEST_MAIN(TestRecherche)
#include "tst_Recherche.moc"
