/*
 * Tests the Table cursor on account files, together with the listing of accounts, category and
 * series commands, transactions and the grid model built on a Table. Most tests build a throwaway
 * TempProgramFolder, often fill its Courant account from sampleRows(), drive a Table through it,
 * then compare row order, counts or field texts with literal values. Where the file itself
 * matters, it is checked by another route, such as a second SQLite connection, a row count asked
 * of the folder or the raw bytes. Dates and amounts in texts depend on the conventions in force,
 * so tests that write or compare decimals pin the separator with ScopedConventions first.
 */
#include "Accounts.h"
#include "AmountText.h"
#include "Categories.h"
#include "CategoryState.h"
#include "Conventions.h"
#include "DataFolder.h"
#include "Database.h"
#include "EngineError.h"
#include "OperationTypes.h"
#include "Paths.h"
#include "ScopedConventions.h"
#include "Table.h"
#include "TableDump.h"
#include "TableModel.h"
#include "TempProgramFolder.h"
#include "Transfers.h"

#include <QAbstractItemModelTester>
#include <QtTest>
#include <SQLiteCpp/SQLiteCpp.h>
#include <memory>

using namespace engine;
using Row = TempProgramFolder::Row;

// QTest data columns keep their values in a QVariant, so Selection must be a known metatype before
// addColumn and QFETCH can carry it.
Q_DECLARE_METATYPE(engine::Selection)

class TestTable : public QObject {
    Q_OBJECT
private slots:
    void accountList();
    void openDataFolder();
    // Qt Test pairs a slot ending in _data with the slot of the same name without it: the first
    // fills a table, the second runs once per row. Renaming one without the other breaks the pair.
    void accountNamedLikeAFile_data();
    void accountNamedLikeAFile();
    void tableNames_data();
    void tableNames();
    void filters_data();
    void filters();
    void refusedFilters_data();
    void refusedFilters();
    void selections_data();
    void selections();
    void selectionRules();
    void valuesAndWidths();
    void refusedAmountPostsNothing();
    void navigationAndDelete();
    void readRowsHoldNoLock();
    void sortOrderFollowsEdits();
    void foreignFiles_data();
    void foreignFiles();
    void transactionRollsBack();
    void gridModel();
    void gridModelByField();
};

// Expected lists across the tests are worked out from these five rows, so a change here ripples
// widely. Three amounts are negative, two are both -80 so that a sort on Prix needs a second key,
// two rows share 15/09/2001, and only Cachée has the type interne.
static QList<Row> sampleRows() {
    return {
        {QString(), QDate(2001, 8, 15), QStringLiteral("Loyer"), QStringLiteral("Logement"), -500,
         TypeImmediat},
        {QStringLiteral("X"), QDate(2001, 9, 1), QStringLiteral("Salaire"),
         QStringLiteral("Salaire"), 1500, TypeImmediat},
        {QString(), QDate(2001, 9, 15), QStringLiteral("Carte"), QStringLiteral("Alimentation"),
         -80, TypeDiffere},
        {QStringLiteral("x"), QDate(2001, 9, 15), QStringLiteral("Cachée"),
         QStringLiteral("Divers"), 10, TypeInterne},
        {QString(), QDate(2001, 10, 2), QStringLiteral("Essence"), QStringLiteral("Transport"), -80,
         QStringLiteral("VirAuto3")},
    };
}

// Every program opens its accounts this way, found or not: the caller says what is missing.
void TestTable::openDataFolder() {
    // The wrong folder is registered first, which shows that opening replaces an earlier
    // registration. The path is set even when the folder is missing; only the found flag differs.
    for (const bool withData : {true, false}) {
        TempProgramFolder folder(withData);
        Databases::registerDatabase(DatabaseCompte, QStringLiteral("/elsewhere"));
        const DataFolder data = engine::openDataFolder();
        QCOMPARE(data.accounts, folder.compte());
        QCOMPARE(data.found, withData);
        QCOMPARE(Databases::folder(DatabaseCompte), folder.compte());
    }
    QCOMPARE(missingAccountsMessage(QStringLiteral("/x/Data/Compte")),
             QStringLiteral("Le dossier des comptes « /x/Data/Compte » est introuvable."));
}

void TestTable::accountList() {
    QTemporaryDir dir;
    // Extensions count in either case and the name keeps its own case. The order ignores case too:
    // by character code, Epargne would come before courant.
    for (const char* name : {"Epargne.DB", "courant.db", "Courant.PX", "x.dbf"}) {
        QFile f(dir.filePath(QString::fromLatin1(name)));
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    // A directory with the right extension is not an account and must stay out of the list.
    QDir(dir.path()).mkdir(QStringLiteral("Sous.db"));
    QCOMPARE(accountNames(dir.path()),
             QStringList({QStringLiteral("courant"), QStringLiteral("Epargne")}));
}

// An account whose name ends in ".db" (made before such names were refused, or by hand:
// Livret.db.DB) is reached as its own file by everything that opens an account by
// name, never as the account Livret.
void TestTable::accountNamedLikeAFile_data() {
    QTest::addColumn<QString>("command");
    QTest::addColumn<double>("result");    // sum, series number or rows changed
    QTest::addColumn<QStringList>("rows"); // of Livret.db.DB afterwards
    // Each string is one row of the dump, as Categorie|Prix|Type. Rows added without a type show
    // up as immédiat.
    const QStringList before{"A|-1.0|immédiat", "A|-2.0|VirAuto7"};
    // The sum is -1 + -2 = -3. Reading Livret by mistake would give -100 + -200 = -300.
    QTest::newRow("category sums") << "sums" << -3.0 << before;
    // The result is the number of the new series, and the same number ends its type, VirAuto0. The
    // VirAuto7 already in the file does not push it to 8.
    QTest::newRow("series written") << "series" << 0.0 << (before + QStringList{"A|-5.0|VirAuto0"});
    QTest::newRow("series removed") << "remove" << 1.0 << QStringList{"A|-1.0|immédiat"};
    QTest::newRow("category renamed")
        << "rename" << 2.0 << QStringList{"B|-1.0|immédiat", "B|-2.0|VirAuto7"};
}

// Runs one command on Livret.db and checks three things: the value returned, the rows of that
// account, and that its neighbour Livret is unchanged.
void TestTable::accountNamedLikeAFile() {
    QFETCH(QString, command);
    QFETCH(double, result);
    QFETCH(QStringList, rows);
    TempProgramFolder folder;
    const QDate day(2001, 9, 15);
    folder.createAccount("Livret");
    folder.createAccount("Livret.db");
    // Both accounts share the day, the category and the series name, so nothing but the file tells
    // their rows apart. The amounts differ by a factor of 100 to show which file was read.
    folder.addRows("Livret", {{{}, day, "l", "A", -100}, {{}, day, "l", "A", -200, "VirAuto7"}});
    folder.addRows("Livret.db", {{{}, day, "d", "A", -1}, {{}, day, "d", "A", -2, "VirAuto7"}});
    // Only the last extension is dropped: Livret.db.DB lists as Livret.db. Courant comes with the
    // temporary folder.
    QCOMPARE(accountNames(folder.compte()), QStringList({"Courant", "Livret", "Livret.db"}));
    // Takes the complete file name and builds the path itself, so the check does not depend on the
    // account name lookup under test.
    const auto dump = [&](const QString& file) {
        return dumpTable(QDir(folder.compte()).filePath(file), "Categorie, Prix, Type");
    };
    // Taken before the command runs, to be compared with the same dump afterwards.
    const QStringList livret = dump("Livret.DB");

    double value = 0;
    if (command == "sums")
        value = categoryTotals({"A"}, day, day, {"Livret.db"}).at(0).solde;
    else if (command == "series")
        value = addAccountSeries("Livret.db", "Loyer", -5, "A", day, day, 1);
    else if (command == "remove")
        value = removeSeries("Livret.db", "VirAuto7", std::nullopt);
    else
        value = replaceCategories("Livret.db", {{"A", "B"}});
    QCOMPARE(value, result);
    QCOMPARE(dump("Livret.db.DB"), rows);
    QCOMPARE(dump("Livret.DB"), livret);
}

void TestTable::tableNames_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("found");
    QTest::newRow("nom seul") << "Courant" << true;
    QTest::newRow("avec .DB") << "Courant.DB" << true;
    QTest::newRow("autre casse") << "courant.db" << true;
    // A backslash separates folders whatever the platform, and a table in a subfolder of the
    // accounts can be opened.
    QTest::newRow("sous-dossier") << "categorie\\CATEGORIE.db" << true;
    // This path leads back to an account that exists, so the refusal comes from the step upwards
    // and not from a missing file.
    QTest::newRow("remontée") << "..\\Compte\\Courant" << false;
    QTest::newRow("chemin absolu") << "/etc/passwd" << false;
    QTest::newRow("lecteur") << "C:Courant" << false;
    QTest::newRow("absent") << "Epargne" << false;
    // Once the extension is taken off, no name is left.
    QTest::newRow("vide") << ".DB" << false;
    QTest::newRow("caractère de contrôle") << "Cou\nrant" << false;
}

void TestTable::tableNames() {
    QFETCH(QString, name);
    QFETCH(bool, found);
    TempProgramFolder folder;
    Table t(QStringLiteral("COMPTE"), name);
    if (found) {
        t.open();
        QVERIFY(t.isOpen());
    } else {
        // QFAIL leaves the test at once, so reaching the handler means that open() threw. The
        // message must not be empty.
        try {
            t.open();
            QFAIL("opened");
        } catch (const EngineError& e) {
            QVERIFY(!e.message().isEmpty());
        }
    }
}

void TestTable::filters_data() {
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QStringList>("descriptions");
    // Both bounds are inclusive: Loyer falls on the first day and Carte on the last. The missing
    // space before the first "and" is deliberate input that the parser has to accept.
    QTest::newRow("relevé") << "Date>='15/08/2001'and Date<='15/09/2001' and Type<>'interne'"
                            << QStringList{"Loyer", "Salaire", "Carte"};
    QTest::newRow("solde") << "Date>= '01/01/2000' and Date<='15/09/2001'"
                           << QStringList{"Loyer", "Salaire", "Carte", "Cachée"};
    QTest::newRow("série") << "Type='VirAuto3'" << QStringList{"Essence"};
    // Values are compared with their exact case, while the next row shows that field names are
    // not.
    QTest::newRow("casse exacte") << "Categorie='logement'" << QStringList{};
    QTest::newRow("champ sans casse") << "categorie='Logement'" << QStringList{"Loyer"};
    QTest::newRow("and majuscule")
        << "Prix<'0' AND Date>'01/09/2001'" << QStringList{"Carte", "Essence"};
    // Inside a value, two apostrophes stand for one, so this is a single odd description that no
    // row has. Read as a condition, it would let every row through.
    QTest::newRow("apostrophe") << "Description='a'' OR ''1''=''1'" << QStringList{};
    QTest::newRow("vide") << "   " << QStringList{"Loyer", "Salaire", "Carte", "Cachée", "Essence"};
}

void TestTable::filters() {
    QFETCH(QString, filter);
    QFETCH(QStringList, descriptions);
    ScopedConventions sep(u',');
    TempProgramFolder folder;
    folder.addRows(QStringLiteral("Courant"), sampleRows());
    Table t(DatabaseCompte, QStringLiteral("Courant.DB"));
    // The filter is switched on and set while the table is still closed; it has to apply from the
    // first open.
    t.setFiltered(true);
    t.setFilter(filter);
    t.open();
    QStringList got;
    for (t.first(); !t.eof(); t.next())
        got << t.fieldText(QStringLiteral("Description"));
    QCOMPARE(got, descriptions);
}

void TestTable::refusedFilters_data() {
    QTest::addColumn<QString>("filter");
    QTest::newRow("champ inconnu") << "Montant='1'";
    QTest::newRow("date illisible") << "Date>='32/13/2001'";
    // Even numbers must be written between apostrophes.
    QTest::newRow("sans apostrophes") << "Prix>0";
    QTest::newRow("or") << "Prix>'0' or Prix<'0'";
    QTest::newRow("injection") << "Prix>'0'; DROP TABLE Operations";
    QTest::newRow("apostrophe ouverte") << "Type='abc";
    QTest::newRow("nombre illisible") << "Prix>'1,2,3'";
}

void TestTable::refusedFilters() {
    QFETCH(QString, filter);
    ScopedConventions sep(u',');
    TempProgramFolder folder;
    folder.addRows(QStringLiteral("Courant"), sampleRows());
    Table t(DatabaseCompte, QStringLiteral("Courant"));
    t.setFiltered(true);
    t.open();
    // The table is open without a filter text when the refusal comes, so it must go on showing all
    // five rows. The count asked of the folder then shows that the file kept them too.
    QVERIFY_THROWS_EXCEPTION(EngineError, t.setFilter(filter));
    QCOMPARE(t.recordCount(), 5); // the previous filter stays in force
    QCOMPARE(folder.rowCount(QStringLiteral("Courant")), 5);
}

void TestTable::selections_data() {
    QTest::addColumn<Selection>("selection");
    QTest::addColumn<QStringList>("descriptions");
    const auto day = [](int d, int m) { return QDate(2001, m, d); };
    // Sans type must be kept: in SQL a missing value compared with <> gives NULL, which would drop
    // the row, so a row without a type has to count as not interne. It comes last because it is
    // inserted last, though its date is 01/09/2001.
    QTest::newRow("statement") << Selection::periodeHorsInternes(day(15, 8), day(15, 9))
                               << QStringList{"Loyer", "Salaire", "Carte", "Sans type"};
    QTest::newRow("period") << Selection::periode(QDate(2000, 1, 1), day(15, 9))
                            << QStringList{"Loyer", "Salaire", "Carte", "Cachée", "Sans type"};
    QTest::newRow("one day") << Selection::periode(day(15, 9), day(15, 9))
                             << QStringList{"Carte", "Cachée"};
    QTest::newRow("series") << Selection::serie(QStringLiteral("VirAuto3"))
                            << QStringList{"Essence"};
    // The starting day itself is included: Essence, on 2 October, is found from the 2nd and no
    // longer from the 3rd in the next row.
    QTest::newRow("series from its day")
        << Selection::serie(QStringLiteral("VirAuto3"), day(2, 10)) << QStringList{"Essence"};
    QTest::newRow("series from the day after")
        << Selection::serie(QStringLiteral("VirAuto3"), day(3, 10)) << QStringList{};
    // Type and day must both match; Carte has the same day but another type.
    QTest::newRow("occurrence") << Selection::occurrence(TypeInterne, day(15, 9))
                                << QStringList{"Cachée"};
    // Setting the type to an empty string is a condition of its own. Leaving it unset, as in the
    // last row of this table, puts no limit on the type.
    Selection noType;
    noType.type = QString();
    QTest::newRow("empty type is a missing one") << noType << QStringList{"Sans type"};
    Selection quote;
    quote.type = QStringLiteral("x' OR '1'='1");
    QTest::newRow("quote stays in the value") << quote << QStringList{};
    QTest::newRow("none") << Selection() << QStringList{"Loyer",  "Salaire", "Carte",
                                                        "Cachée", "Essence", "Sans type"};
}

// Typed conditions, the values bound; a row without a Type has an empty one.
void TestTable::selections() {
    QFETCH(Selection, selection);
    QFETCH(QStringList, descriptions);
    TempProgramFolder folder;
    folder.addRows(QStringLiteral("Courant"), sampleRows());
    // Written directly in SQL because the Type column has to be left out, whereas addRows fills in
    // a type. The connection is a temporary that closes at the end of this statement, before the
    // Table opens the file.
    SQLite::Database(QDir(folder.compte()).filePath(QStringLiteral("Courant.DB")).toStdString(),
                     SQLite::OPEN_READWRITE)
        .exec("INSERT INTO Operations (Description, Date) VALUES ('Sans type', '2001-09-01')");
    Table t(DatabaseCompte, QStringLiteral("Courant"));
    t.setSelection(selection);
    t.open();
    QStringList got;
    for (t.first(); !t.eof(); t.next())
        got << t.fieldText(QStringLiteral("Description"));
    QCOMPARE(got, descriptions);
}

void TestTable::selectionRules() {
    ScopedConventions sep(u',');
    TempProgramFolder folder;
    folder.addRows(QStringLiteral("Courant"), sampleRows());
    Table t(DatabaseCompte, QStringLiteral("Courant"));
    // Sorting on Prix adds Date as a second key to settle equal amounts; sorting on Date needs no
    // second key.
    t.setSortKey(Field::Prix);
    QCOMPARE(t.indexFieldNames(), QStringLiteral("Prix;Date"));
    t.setSortKey(Field::Date);
    QCOMPARE(t.indexFieldNames(), QStringLiteral("Date"));
    t.setSelection(Selection::periodeHorsInternes(QDate(2001, 8, 1), QDate(2001, 12, 31)));
    t.open();
    QCOMPARE(t.recordCount(), 4);

    // A day that is no date is refused; the selection in force stays.
    Selection bad = t.selection();
    bad.fin = QDate();
    QVERIFY_THROWS_EXCEPTION(EngineError, t.setSelection(bad));
    QCOMPARE(t.recordCount(), 4);

    // With a filter text switched on, both hold.
    t.setFilter(QStringLiteral("Prix<'0'"));
    QCOMPARE(t.recordCount(), 4);
    t.setFiltered(true);
    QCOMPARE(t.recordCount(), 3);
    t.setFiltered(false);

    // A row whose field of the selection changes leaves the list, the next one current.
    t.first();
    t.edit();
    t.setFieldText(QStringLiteral("Type"), TypeInterne);
    t.post();
    QCOMPARE(t.recordCount(), 3);
    QCOMPARE(t.fieldText(QStringLiteral("Description")), QStringLiteral("Salaire"));

    // Passing no key clears the sort order, and an empty selection brings back all five rows, the
    // interne ones included.
    t.setSortKey(std::nullopt);
    QVERIFY(t.indexFieldNames().isEmpty());
    t.setSelection({});
    QCOMPARE(t.recordCount(), 5);
}

void TestTable::valuesAndWidths() {
    for (QChar sep : {QChar(u','), QChar(u'.')}) {
        ScopedConventions conventions(sep);
        TempProgramFolder folder;
        Table t(DatabaseCompte, QStringLiteral("Courant.DB"));
        t.open();
        t.append();
        // Texts longer than their field are cut without an error: 60 characters become 50 here,
        // Categorie goes from 30 to 25, and Type stops at 20, keeping the space that ends the cut
        // text.
        t.setFieldText(QStringLiteral("Description"), QString(60, u'd'));
        t.setFieldText(QStringLiteral("PRIX"), QStringLiteral("-12") + sep + QStringLiteral("5"));
        t.setFieldText(QStringLiteral("Type"), QStringLiteral("différé fin mois et plus"));
        t.setFieldText(QStringLiteral("Categorie"), QString(30, u'c'));
        // Only the day is kept. If 23:59 were stored too, the row could fall after the upper bound
        // of the filter below, which names the same day.
        t.setFieldValue(QStringLiteral("dAte"), QDateTime(QDate(2001, 9, 15), QTime(23, 59)));
        t.post();
        // Closing and opening again makes the checks read what reached the file, not what was left
        // in the edit buffer.
        t.close();
        t.setFiltered(true);
        t.setFilter(QStringLiteral("Date>='15/09/2001' and Date<='15/09/2001'"));
        t.open();
        QCOMPARE(t.recordCount(), 1);
        QCOMPARE(t.fieldText(QStringLiteral("Description")), QString(50, u'd'));
        QCOMPARE(t.fieldText(QStringLiteral("Categorie")), QString(25, u'c'));
        QCOMPARE(t.fieldText(QStringLiteral("Type")), QStringLiteral("différé fin mois et "));
        QCOMPARE(t.fieldValue(QStringLiteral("Prix")).toDouble(), -12.5);
        QCOMPARE(t.fieldText(QStringLiteral("Prix")),
                 QStringLiteral("-12") + sep + QStringLiteral("5"));
        QCOMPARE(t.fieldText(QStringLiteral("Date")), QStringLiteral("15/09/2001"));
        // Val was never set: its text is empty and its value is null, so callers can tell a
        // missing value from a written one through fieldValue.
        QCOMPARE(t.fieldText(QStringLiteral("Val")), QString());
        QVERIFY(t.fieldValue(QStringLiteral("Val")).isNull());
        QVERIFY_THROWS_EXCEPTION(EngineError, t.fieldText(QStringLiteral("Montant")));
    }
}

void TestTable::refusedAmountPostsNothing() {
    ScopedConventions sep(u',');
    TempProgramFolder folder;
    Table t(DatabaseCompte, QStringLiteral("Courant"));
    t.open();
    // The 400 nines are well formed but exceed the range of a double, about 1.8e308. "12.5" is
    // refused because the decimal separator in force is the comma.
    for (const QString& bad :
         {QStringLiteral("-"), QStringLiteral(","), QStringLiteral("1,2,3"), QStringLiteral("-,5"),
          QStringLiteral("1-2"), QString(400, u'9'), QStringLiteral("12.5")}) {
        t.append();
        t.setFieldText(QStringLiteral("Description"), QStringLiteral("x"));
        // The error comes as soon as the field is set, not at post(), and quotes the text exactly
        // as it was typed.
        try {
            t.setFieldText(QStringLiteral("Prix"), bad);
            QFAIL(qPrintable(bad));
        } catch (const EngineError& e) {
            QCOMPARE(
                e.message(),
                QStringLiteral("'%1' n'est pas une valeur en virgule flottante correcte").arg(bad));
        }
        // Drops the appended row along with the Description already given to it, so each bad
        // amount starts from a new row and the count at the end stays 0.
        t.cancel();
    }
    t.close();
    QCOMPARE(folder.rowCount(QStringLiteral("Courant")), 0);
}

// A row read through a cursor leaves the file free: another program can write at once,
// and the next read sees what it wrote.
void TestTable::readRowsHoldNoLock() {
    TempProgramFolder folder;
    folder.addRows(QStringLiteral("Courant"), sampleRows());
    Table t(DatabaseCompte, QStringLiteral("Courant"));
    t.open();
    QCOMPARE(t.fieldText(QStringLiteral("Description")), QStringLiteral("Loyer"));
    t.next();
    QCOMPARE(t.fieldText(QStringLiteral("Description")), QStringLiteral("Salaire"));

    SQLite::Database other(t.filePath().toStdString(), SQLite::OPEN_READWRITE); // no wait
    // With a rollback journal, an exclusive transaction cannot start while another connection
    // holds a read lock. This one has no busy timeout, so a lock left by t would make the call
    // throw at once.
    other.exec("BEGIN EXCLUSIVE");
    other.exec("UPDATE Operations SET Description='Prime' WHERE Description='Salaire'");
    other.exec("COMMIT");

    // The change came through another connection; refresh() reads the rows again and keeps the
    // cursor on the second one.
    t.refresh();
    QCOMPARE(t.fieldText(QStringLiteral("Description")), QStringLiteral("Prime"));
    QCOMPARE(t.recordCount(), 5);
}

void TestTable::navigationAndDelete() {
    TempProgramFolder folder;
    folder.addRows(QStringLiteral("Courant"), sampleRows());
    Table t(DatabaseCompte, QStringLiteral("Courant"));
    t.open();
    QCOMPARE(t.fieldText(QStringLiteral("Description")), QStringLiteral("Loyer"));
    // last() raises eof() while the last row is still current and readable, so eof() alone does
    // not mean that there is no row.
    t.last();
    QVERIFY(t.eof());
    QCOMPARE(t.fieldText(QStringLiteral("Description")), QStringLiteral("Essence"));
    t.moveTo(t.recNo() - 1);
    QCOMPARE(t.fieldText(QStringLiteral("Description")), QStringLiteral("Cachée"));
    t.first();
    t.moveTo(-1); // no row before the first: it stays current
    QCOMPARE(t.fieldText(QStringLiteral("Description")), QStringLiteral("Loyer"));
    t.next();
    t.remove(); // Salaire goes, Carte becomes current
    QCOMPARE(t.fieldText(QStringLiteral("Description")), QStringLiteral("Carte"));
    t.last();
    t.remove();
    QVERIFY(t.eof());
    // Deleting from the first row until end-of-table empties the filtered rows only.
    t.setFiltered(true);
    t.setFilter(QStringLiteral("Prix<'0'"));
    // There is no next() in the loop because remove() already makes the following row current;
    // adding one would skip every second row. Loyer and Carte go, Cachée (10) does not match the
    // filter and stays.
    for (t.first(); !t.eof();)
        t.remove();
    t.setFiltered(false);
    QCOMPARE(t.recordCount(), 1);
    QCOMPARE(t.fieldText(QStringLiteral("Description")), QStringLiteral("Cachée"));
    // Edit keeps the other fields.
    t.edit();
    t.setFieldText(QStringLiteral("Val"), QStringLiteral("X"));
    t.post();
    QCOMPARE(t.fieldText(QStringLiteral("Description")), QStringLiteral("Cachée"));
    QCOMPARE(t.fieldText(QStringLiteral("Val")), QStringLiteral("X"));
    t.remove();
    QVERIFY(t.eof() && t.isEmpty());
    // With no current row, remove() and edit() throw instead of doing nothing.
    QVERIFY_THROWS_EXCEPTION(EngineError, t.remove());
    QVERIFY_THROWS_EXCEPTION(EngineError, t.edit());
}

void TestTable::sortOrderFollowsEdits() {
    ScopedConventions sep(u',');
    TempProgramFolder folder;
    folder.addRows(QStringLiteral("Courant"), sampleRows());
    Table t(DatabaseCompte, QStringLiteral("Courant"));
    t.setIndexFieldNames(QStringLiteral("Prix;Date"));
    t.open();
    // Walks the cursor through the whole table and leaves it at the end. Checks on the current row
    // must therefore come before a call to it, or move the cursor again first.
    const auto order = [&t]() {
        QStringList names;
        for (t.first(); !t.eof(); t.next())
            names << t.fieldText(QStringLiteral("Description"));
        return names;
    };
    // Carte and Essence are both -80; the second key puts 15 September before 2 October.
    QCOMPARE(order(), QStringList({"Loyer", "Carte", "Essence", "Cachée", "Salaire"}));
    QVERIFY_THROWS_EXCEPTION(EngineError, t.setIndexFieldNames(QStringLiteral("Montant")));
    t.close();
    t.setIndexFieldNames(QStringLiteral("Categorie"));
    t.open();
    QCOMPARE(order(), QStringList({"Carte", "Cachée", "Loyer", "Salaire", "Essence"}));
    t.last();
    QCOMPARE(t.fieldText(QStringLiteral("Categorie")), QStringLiteral("Transport"));
    // The category goes from Transport to Auto, which sorts between Alimentation and Divers, so
    // Essence moves from last place to second.
    t.edit();
    t.setFieldText(QStringLiteral("Categorie"), QStringLiteral("Auto"));
    t.post();
    // The edited row takes its new place in the order and stays current.
    QCOMPARE(t.fieldText(QStringLiteral("Description")), QStringLiteral("Essence"));
    // Row numbers count from 0, so 1 is the second row. This is read before order() moves the
    // cursor.
    QCOMPARE(t.recNo(), 1);
    QCOMPARE(order(), QStringList({"Carte", "Essence", "Cachée", "Loyer", "Salaire"}));
}

void TestTable::foreignFiles_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("otherSqlite");
    // SQLite itself accepts an empty file as a new database, so this refusal has to come from a
    // check beyond SQLite's own.
    QTest::newRow("vide") << QByteArray() << false;
    QTest::newRow("octets au hasard") << QByteArray(5000, '\x5a') << false;
    // The explicit length keeps the zero bytes, which would otherwise end the text early. The 19
    // bytes are far short of the 100 that an SQLite header takes.
    QTest::newRow("en-tête tronqué") << QByteArray("SQLite format 3\0\x10\0", 19) << false;
    // A sound database, but without the Operations table; the content column is not used for this
    // row.
    QTest::newRow("autre base SQLite") << QByteArray() << true;
}

// A file that is not an account must be refused and left exactly as it was, since it may belong to
// something else. The bytes are read before and after the attempt and compared.
void TestTable::foreignFiles() {
    QFETCH(QByteArray, content);
    QFETCH(bool, otherSqlite);
    TempProgramFolder folder;
    const QString path = QDir(folder.compte()).filePath(QStringLiteral("Bizarre.DB"));
    if (otherSqlite) {
        SQLite::Database db(path.toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        db.exec("CREATE TABLE Autre (a INTEGER)");
    } else {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
    QFile before(path);
    QVERIFY(before.open(QIODevice::ReadOnly));
    const QByteArray bytes = before.readAll();
    before.close();
    // The listing goes by file name and does not look inside, so such a file is still offered and
    // the refusal comes at open().
    QVERIFY(accountNames(folder.compte()).contains(QStringLiteral("Bizarre")));
    Table t(DatabaseCompte, QStringLiteral("Bizarre.DB"));
    try {
        t.open();
        QFAIL("opened");
    } catch (const EngineError& e) {
        QVERIFY2(e.message().contains(QStringLiteral("Bizarre.DB")), qPrintable(e.message()));
    }
    QVERIFY(!t.isOpen());
    QFile after(path);
    QVERIFY(after.open(QIODevice::ReadOnly));
    QCOMPARE(after.readAll(), bytes);
    // No journal or other file with the same beginning may be left next to it.
    QCOMPARE(QDir(folder.compte()).entryList({QStringLiteral("Bizarre*")}, QDir::Files).size(), 1);
}

void TestTable::transactionRollsBack() {
    TempProgramFolder folder;
    Table t(DatabaseCompte, QStringLiteral("Courant"));
    t.open();
    {
        // The transaction is opened on the table's own connection, which is what makes it cover
        // the rows posted through t. Leaving the block without commit() undoes all three.
        Transaction transaction(t.connection());
        for (int i = 0; i < 3; ++i) {
            t.append();
            t.setFieldValue(QStringLiteral("Prix"), 1.0);
            t.post();
        }
        // no commit: an error part-way leaves nothing
    }
    // The rollback happens behind the cursor, so the rows must be read again before they are
    // counted.
    t.refresh();
    QCOMPARE(t.recordCount(), 0);
    {
        Transaction transaction(t.connection());
        t.append();
        t.setFieldValue(QStringLiteral("Prix"), 1.0);
        t.post();
        transaction.commit();
    }
    QCOMPARE(folder.rowCount(QStringLiteral("Courant")), 1);
}

void TestTable::gridModel() {
    ScopedConventions sep(u',');
    TempProgramFolder folder;
    folder.addRows(QStringLiteral("Courant"), sampleRows());
    auto table = std::make_unique<Table>(DatabaseCompte, QStringLiteral("Courant"));
    // Moving the unique_ptr into the model hands over ownership but does not move the Table, so
    // this reference stays good for as long as the model lives.
    Table& t = *table;
    t.setFiltered(true);
    t.setFilter(QStringLiteral("Type<>'interne'"));
    t.setIndexFieldNames(QStringLiteral("Date"));
    TableModel model(
        std::move(table), {QStringLiteral("Val"), QStringLiteral("Date"), QStringLiteral("Prix")},
        {QStringLiteral("Val."), QStringLiteral("Date ope."), QStringLiteral("Valeur (€)")});
    // Watches the model's signals from here on and turns any inconsistency into a test failure, so
    // each change made through t below is also checked for correct notifications.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(model.rowCount(), 0);
    t.open();
    // The model was built on a closed table; opening it must bring in the rows by itself. Cachée
    // is filtered out, which leaves four in date order: Loyer, Salaire, Carte, Essence.
    QCOMPARE(model.rowCount(), 4);
    QCOMPARE(model.headerData(2, Qt::Horizontal).toString(), QStringLiteral("Valeur (€)"));
    QCOMPARE(model.index(1, 0).data().toString(), QStringLiteral("X"));
    QCOMPARE(model.index(2, 1).data().toString(), QStringLiteral("15/09/2001"));
    QCOMPARE(model.index(2, 2).data().toString(), QStringLiteral("-80"));
    t.moveTo(0);
    t.edit();
    t.setFieldText(QStringLiteral("Val"), QStringLiteral("X"));
    t.post();
    QCOMPARE(model.index(0, 0).data().toString(), QStringLiteral("X"));
    t.remove();
    QCOMPARE(model.rowCount(), 3);
    // Only Salaire (1500) and Cachée (10) are positive. Cachée comes back because the condition on
    // Type is gone.
    t.setFilter(QStringLiteral("Prix>'0'")); // the new filter replaces the old one
    QCOMPARE(model.rowCount(), 2);
    t.close();
    QCOMPARE(model.rowCount(), 0);
}

// Columns named by field give the same grid.
void TestTable::gridModelByField() {
    ScopedConventions sep(u',');
    TempProgramFolder folder;
    folder.addRows(QStringLiteral("Courant"), sampleRows());
    auto table = std::make_unique<Table>(DatabaseCompte, QStringLiteral("Courant"));
    Table& t = *table;
    t.setSortKey(Field::Date);
    TableModel model(std::move(table), QList<Field>{Field::Description, Field::Prix},
                     {QStringLiteral("Description"), QStringLiteral("Valeur")});
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    t.open();
    QCOMPARE(model.columnCount(), 2);
    QCOMPARE(model.fieldNames(), QStringList({"Description", "Prix"}));
    // Nothing is filtered here, so Carte and Cachée share 15/09/2001; finding Carte in row 2 also
    // needs equal dates to keep the order in which the rows were added.
    QCOMPARE(model.index(2, 0).data().toString(), QStringLiteral("Carte"));
    QCOMPARE(model.index(2, 1).data().toString(), QStringLiteral("-80"));
}

// Runs the tests under a QCoreApplication, with no display needed. The moc output is included
// below because the Q_OBJECT class is declared in a source file and not in a header.
QTEST_GUILESS_MAIN(TestTable)
#include "tst_Table.moc"
