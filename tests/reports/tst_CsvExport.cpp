/*
 * Tests the CSV text built by the exports and the write that puts it on disk. Short cases compare
 * raw bytes; longer ones go through parse(), a small reader kept here, so quoting is judged by
 * what a reader gets back. The write cases call writeUserFile on temporary folders, and use tmpfs
 * mounts when run as root to get a read-only or a full disk. What they see is stored first and
 * compared after the unmount, because a failed comparison leaves the function at once. The last
 * case needs LibreOffice and is skipped without it.
 */
#include "CsvExport.h"
#include "TempProgramFolder.h"

#include "CategoryState.h"
#include "Database.h"
#include "EngineError.h"
#include "Paths.h"
#include "Reliability.h"
#include "Spreadsheet.h"
#include "Table.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>
#include <QXmlStreamReader>
#include <QtTest>
#include <SQLiteCpp/SQLiteCpp.h>
#include <unistd.h>

// The CSV files of the exports, read back cell by cell the way the CSV rules read them,
// and their atomic write: a file replaced whole or not at all, a French message when the
// folder is read-only or the disk is full.
class TestCsvExport : public QObject {
    Q_OBJECT
private slots:
    void montants_data();
    void montants();
    void allerRetour();
    void formulesNeutralisees_data();
    void formulesNeutralisees();
    void operationsTrouvees();
    void compteEntier();
    void releveSousSonFiltre();
    void etatDuCompte();
    void nomsDeFichier_data();
    void nomsDeFichier();
    void ecritureRemplaceToutOuRien();
    void dossierManquantOuEnLectureSeule();
    void disquePlein();
    void libreOfficeLitLesNombres();
};

namespace {
// The UTF-8 byte order mark; the mid(3) calls below drop exactly these three bytes.
const QByteArray Bom("\xEF\xBB\xBF");

// Splits CSV text by the CSV rules: ";" between cells, double quotes around a cell that
// holds them doubled, line breaks inside quotes kept, CR LF between rows.
QList<QStringList> parse(const QByteArray& bytes) {
    QList<QStringList> rows;
    // Text without the mark is read just the same, so a missing mark must be caught by the byte
    // checks of the tests, not here.
    const QString text = QString::fromUtf8(bytes.startsWith(Bom) ? bytes.mid(3) : bytes);
    QStringList row;
    QString cell;
    bool quoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            // The doubled quote is tested before the closing one, or every quote inside a cell
            // would end it: "a ""b""" reads as a "b". The bound on i + 1 lets a quote at the very
            // end of the text count as the closing one.
            if (c == u'"' && i + 1 < text.size() && text[i + 1] == u'"') {
                cell += u'"';
                ++i;
            } else if (c == u'"') {
                // Closing the quotes does not end the cell; only a separator or a row end does, so
                // "" followed by ";" gives an empty cell.
                quoted = false;
            } else {
                cell += c;
            }
        } else if (c == u'"') {
            quoted = true;
        } else if (c == u';') {
            row << cell;
            cell.clear();
        } else if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') {
            // Only the pair CR LF ends a row. A lone CR or LF outside quotes falls through to the
            // last branch and stays in the cell, where a comparison will show it.
            row << cell;
            rows << row;
            row.clear();
            cell.clear();
            // Steps over the LF, which would otherwise open the next row's first cell.
            ++i;
        } else {
            cell += c;
        }
    }
    // Keeps a last row that has no CR LF. Text that does end with CR LF leaves both cell and row
    // empty here, so no extra row is added.
    if (!cell.isEmpty() || !row.isEmpty())
        rows << (row << cell);
    return rows;
}

using Row = TempProgramFolder::Row;
} // namespace

// Two decimals are the least an amount shows. A real fraction of a cent is kept, as 0.125 gives
// 0,125, but binary noise is not: 0.1 + 0.2 is 0.30000000000000004 as a double and must read 0,30.
void TestCsvExport::montants_data() {
    QTest::addColumn<double>("euros");
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("cents") << 12.5 << QByteArray("12,50");
    QTest::newRow("debit") << -1234.56 << QByteArray("-1234,56");
    QTest::newRow("zero") << 0.0 << QByteArray("0,00");
    // Minus zero equals zero but keeps its sign bit, which plain number formatting would show as
    // -0,00.
    QTest::newRow("negative zero") << -0.0 << QByteArray("0,00");
    QTest::newRow("binary fraction of cents") << 0.1 + 0.2 << QByteArray("0,30");
    QTest::newRow("less than a cent") << 0.125 << QByteArray("0,125");
    QTest::newRow("large, no grouping") << 98765432.1 << QByteArray("98765432,10");
    // Neither rounded to zero nor stripped of its sign, though it is under half a cent.
    QTest::newRow("tiny debit") << -0.004 << QByteArray("-0,004");
}

void TestCsvExport::montants() {
    QFETCH(double, euros);
    QFETCH(QByteArray, text);
    QCOMPARE(engine::csvAmount(euros), text);
}

// Each text is a trap for the quoting: the separator, quotes, both kinds of line break, blanks at
// the edges, an empty cell, accents, and an equals sign that is not in first place.
void TestCsvExport::allerRetour() {
    const QStringList texts = {"plain",        "semi;colon", "a \"quoted\" word",
                               "two\r\nlines", "line\nfeed", " blank around ",
                               "\"",           ";",          "",
                               "é à ç € Œ",    "x=1+1"};
    engine::FrenchCsv csv({"Texte", "Montant", "Date"});
    for (const QString& t : texts) {
        // The amount and the day after each text act as guards: a text quoted wrongly would shift
        // them into other cells and the row comparison would fail.
        csv.texte(t).montant(-3.5).date(QDate(2001, 9, 15));
        csv.finDeLigne();
    }
    const QByteArray bytes = csv.octets();
    QVERIFY(bytes.startsWith(Bom));
    QVERIFY(bytes.mid(3).startsWith("Texte;Montant;Date\r\n"));
    QVERIFY(bytes.contains("\r\nplain;-3,50;15/09/2001\r\n")); // numbers and days bare
    const QList<QStringList> rows = parse(bytes);
    // One more than the texts, for the row of titles; hence also rows[i + 1] in the loop.
    QCOMPARE(rows.size(), texts.size() + 1);
    for (qsizetype i = 0; i < texts.size(); ++i)
        QCOMPARE(rows[i + 1], (QStringList{texts[i], "-3,50", "15/09/2001"}));
}

// A spreadsheet may run a text that starts with one of these characters as a formula. The expected
// cell has an apostrophe in front, which makes it plain text; the last row shows that the same
// signs further inside change nothing.
void TestCsvExport::formulesNeutralisees_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("cell");
    QTest::newRow("formula") << "=1+1" << QByteArray("'=1+1");
    // The apostrophe is added before the quoting, so it stands inside the outer quotes, and the
    // quotes of the formula itself are doubled.
    QTest::newRow("formula with quotes")
        << "=HYPERLINK(\"http://x\")" << QByteArray("\"'=HYPERLINK(\"\"http://x\"\")\"");
    QTest::newRow("plus") << "+33 6" << QByteArray("'+33 6");
    QTest::newRow("minus") << "-Remise" << QByteArray("'-Remise");
    QTest::newRow("at") << "@SUM(A1)" << QByteArray("'@SUM(A1)");
    QTest::newRow("tab") << "\tx" << QByteArray("'\tx");
    QTest::newRow("inside is plain") << "a=b-c" << QByteArray("a=b-c");
}

void TestCsvExport::formulesNeutralisees() {
    QFETCH(QString, text);
    QFETCH(QByteArray, cell);
    // Made without titles, so the bytes are the mark followed directly by the cells.
    engine::FrenchCsv csv;
    // The amount -1 also starts with a minus but is a number, so it must come out bare as -1,00.
    // No finDeLigne() is called, which is why no CR LF is expected.
    csv.texte(text).montant(-1);
    QCOMPARE(csv.octets(), Bom + cell + ";-1,00");
}

void TestCsvExport::operationsTrouvees() {
    engine::FoundOperation a;
    a.compte = "Livret A";
    a.date = QDate(2001, 9, 1);
    a.description = "Virement; mensuel";
    a.categorie = "Epargne";
    a.prix = 45.3;
    a.type = "immédiat";
    a.val = "X";
    // Only the account and the description are set. The other fields must give empty cells, in
    // particular an empty amount and not 0,00.
    engine::FoundOperation b;
    b.compte = "Courant";
    b.description = "Sans date ni montant";
    const QByteArray bytes = engine::searchResultsCsv({a, b});
    // The whole file is compared byte by byte: the one cell that holds ";" is quoted, the others
    // are bare, and the last row ends with CR LF too.
    QCOMPARE(bytes, Bom + "Compte;Date;Description/Référence;Catégorie;Montant (€);Type;Val.\r\n"
                          "Livret A;01/09/2001;\"Virement; mensuel\";Epargne;45,30;immédiat;X\r\n"
                          "Courant;;Sans date ni montant;;;;\r\n");
}

void TestCsvExport::compteEntier() {
    TempProgramFolder folder;
    folder.addRows("Courant", {
                                  {"X", {2001, 9, 15}, "Loyer", "Logement", -650},
                                  {"x", {2001, 9, 1}, "Salaire", "Salaire", 1500.5},
                                  {QString(), {2001, 9, 15}, "Dîner \"chez Paul\"", "Loisirs", -42},
                              });
    {
        // A column of the user's own, a row without amount, and a date in another form.
        SQLite::Database db(QDir(folder.compte()).filePath("Courant.DB").toStdString(),
                            SQLite::OPEN_READWRITE);
        // These statements go straight to the SQLite file, past the engine. The block closes the
        // connection before accountCsv reads the account.
        db.exec("ALTER TABLE Operations ADD COLUMN Note VARCHAR(20)");
        db.exec("UPDATE Operations SET Note='à revoir' WHERE Description='Loyer'");
        db.exec("INSERT INTO Operations (Date, Description) VALUES ('hier', 'Bizarre')");
    }
    const QList<QStringList> rows = parse(engine::accountCsv("Courant"));
    // The titles, the three rows added through the folder and the one inserted by SQL.
    QCOMPARE(rows.size(), 5);
    // The user's column comes last, after the six usual ones, with its own name as title.
    QCOMPARE(rows[0], (QStringList{"Val.", "Date ope.", "Description/Référence", "Categorie",
                                   "Valeur (€)", "Type", "Note"}));
    // By date, then in the order written; a date that is no date keeps its text.
    QCOMPARE(rows[1],
             (QStringList{"x", "01/09/2001", "Salaire", "Salaire", "1500,50", "immédiat", ""}));
    // Loyer and the dinner share a day, so only the order of writing puts Loyer first.
    QCOMPARE(rows[2], (QStringList{"X", "15/09/2001", "Loyer", "Logement", "-650,00", "immédiat",
                                   "à revoir"}));
    QCOMPARE(rows[3], (QStringList{"", "15/09/2001", "Dîner \"chez Paul\"", "Loisirs", "-42,00",
                                   "immédiat", ""}));
    // The columns that the INSERT left out are NULL and must read as empty cells, the amount
    // included.
    QCOMPARE(rows[4], (QStringList{"", "hier", "Bizarre", "", "", "", ""}));

    // An unknown account is an error, not an empty export.
    QVERIFY_THROWS_EXCEPTION(engine::EngineError, engine::accountCsv("Inconnu"));
}

void TestCsvExport::releveSousSonFiltre() {
    TempProgramFolder folder;
    folder.addRows("Courant", {
                                  {"X", {2001, 9, 15}, "Loyer", "Logement", -650},
                                  {"", {2001, 9, 1}, "Salaire", "Salaire", 1500},
                                  {"", {2001, 10, 1}, "Plus tard", "Divers", 1},
                              });
    engine::Table table(engine::DatabaseCompte, "Courant.DB");
    table.setFiltered(true);
    table.setFilter("Date>='01/09/2001' and Date<='30/09/2001'");
    // Sorting by amount first puts the -650 of the 15th before the 1500 of the 1st. That is the
    // reverse of the date order, so the test proves that the statement follows the order of the
    // table it is given.
    table.setIndexFieldNames("Prix;Date");
    table.open();
    const QList<QStringList> rows = parse(engine::statementCsv(
        table, engine::statementHeader("Courant", QDate(2001, 9, 1), QDate(2001, 9, 30))));
    QCOMPARE(rows.size(), 10); // account, period, four balances, an empty line, the titles
    QCOMPARE(rows[0], (QStringList{"Compte", "Courant"}));
    // Only Loyer is marked X, so this balance is -650,00: the unmarked salary is left out, and the
    // operation of 1 October lies after the end of the period.
    QCOMPARE(rows[5], (QStringList{"Solde du compte au 30/09/2001, case non validée non comptée "
                                   "(€)",
                                   "-650,00"}));
    // Row 6 is the empty line, which parse() returns as a row of one empty cell.
    QCOMPARE(rows[7][0], "Val.");
    QCOMPARE(rows[8], (QStringList{"X", "15/09/2001", "Loyer", "Logement", "-650,00", "immédiat"}));
    QCOMPARE(rows[9], (QStringList{"", "01/09/2001", "Salaire", "Salaire", "1500,00", "immédiat"}));
}

void TestCsvExport::etatDuCompte() {
    const QList<QStringList> rows = parse(
        engine::accountStateCsv("Courant", 1200.25, QDate(2001, 9, 15), QDate(2001, 8, 15),
                                {"Salaire", "Loyer"}, {{1234.5, 0, 1234.5}, {-34.25, -34.25, 0}}));
    // The titles, the account and its two categories; this export has no total row.
    QCOMPARE(rows.size(), 4);
    QCOMPARE(rows[0], (QStringList{"Compte ou catégorie", "Solde au 15/09/2001 (€)",
                                   "Débits du 15/08/2001 au 15/09/2001 (€)",
                                   "Crédits du 15/08/2001 au 15/09/2001 (€)"}));
    // The account has a balance but no debits or credits here, so those cells are empty, whereas a
    // category with no credit shows 0,00.
    QCOMPARE(rows[1], (QStringList{"Compte « Courant »", "1200,25", "", ""}));
    QCOMPARE(rows[3], (QStringList{"Loyer", "-34,25", "-34,25", "0,00"}));
}

void TestCsvExport::nomsDeFichier_data() {
    QTest::addColumn<QString>("words");
    QTest::addColumn<QString>("name");
    QTest::newRow("plain") << "Relevé Courant du 01-09-2001"
                           << "Relevé Courant du 01-09-2001";
    // Each of the nine characters gives one dash, and none are merged or dropped.
    QTest::newRow("separators") << "a/b\\c:d*e?f\"g<h>i|j"
                                << "a-b-c-d-e-f-g-h-i-j";
    QTest::newRow("control characters") << "a\tb\nc"
                                        << "a-b-c";
    // A leading dot would hide the file on Unix, so the dots are removed rather than replaced.
    QTest::newRow("hidden file") << "..Compte"
                                 << "Compte";
    // A name that is empty once its blanks are trimmed falls back to a fixed word.
    QTest::newRow("nothing left") << "  "
                                  << "Export";
}

void TestCsvExport::nomsDeFichier() {
    QFETCH(QString, words);
    QFETCH(QString, name);
    QCOMPARE(engine::fileNameOf(words), name);
}

// The second write finds a file already there and must replace its content, not add to it. The
// final listing checks that no other visible file is left beside it.
void TestCsvExport::ecritureRemplaceToutOuRien() {
    QTemporaryDir dir;
    const QString path = dir.filePath("export.csv");
    engine::writeUserFile(path, "first");
    QCOMPARE(reliability::readAll(path), QByteArray("first"));
    engine::writeUserFile(path, "second, longer");
    QCOMPARE(reliability::readAll(path), QByteArray("second, longer"));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"export.csv"});
}

void TestCsvExport::dossierManquantOuEnLectureSeule() {
    QTemporaryDir dir;
    try {
        engine::writeUserFile(dir.filePath("absent/export.csv"), "x");
        // Reached only when no exception came; the missing folder must not be created silently.
        QFAIL("written into a missing folder");
    } catch (const engine::EngineError& e) {
        QCOMPARE(e.message(), QStringLiteral("Le dossier « %1 » n'existe pas : le fichier "
                                             "« export.csv » n'a pas été écrit.")
                                  .arg(QDir::toNativeSeparators(dir.filePath("absent"))));
    }

    // Root writes through file modes: a read-only mount stands for the folder then.
    const QString folder = dir.filePath("lecture");
    QDir().mkpath(folder);
    bool mounted = false;
    if (::geteuid() == 0) {
        // An empty mounted folder that refuses writes, even from root.
        mounted =
            QProcess::execute("mount", {"-t", "tmpfs", "-o", "ro,size=64k", "tmpfs", folder}) == 0;
        if (!mounted)
            QSKIP("Cannot mount a read-only folder here: read-only export not tested");
    } else {
        // Read and execute without write: the folder can be entered and listed, but no file can be
        // created in it.
        QVERIFY(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    }
    const QString message = QStringLiteral("Le dossier « %1 » est en lecture seule : le fichier "
                                           "« export.csv » n'a pas été écrit.")
                                .arg(QDir::toNativeSeparators(folder));
    // Stays empty if the write goes through, so the comparison below fails in that case too.
    // Comparing inside the catch would return on failure before the unmount and leave the mount
    // behind.
    QString seen;
    try {
        engine::writeUserFile(QDir(folder).filePath("export.csv"), "x");
    } catch (const engine::EngineError& e) {
        seen = e.message();
    }
    // Listed before the unmount, which would uncover the empty folder underneath and make this
    // check pass for nothing. Hidden files are included so that a temporary file with a leading
    // dot is seen.
    const QStringList left = QDir(folder).entryList(QDir::Files | QDir::Hidden);
    if (mounted)
        QProcess::execute("umount", {folder});
    else
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                          QFileDevice::ExeOwner);
    QCOMPARE(seen, message);
    QVERIFY(left.isEmpty());
}

void TestCsvExport::disquePlein() {
    QTemporaryDir dir;
    const QString folder = dir.filePath("petit");
    QDir().mkpath(folder);
    // The user is tested first, so mount is not even tried without root. Unlike the read-only
    // case, file modes offer no other way to fill a disk.
    if (::geteuid() != 0 ||
        QProcess::execute("mount", {"-t", "tmpfs", "-o", "size=64k", "tmpfs", folder}) != 0)
        QSKIP("Cannot mount a 64 KB tmpfs here (needs root and mount rights): full disk not "
              "tested");
    const QString path = QDir(folder).filePath("export.csv");
    // A small file that fits, so that the failed write has something to preserve.
    engine::writeUserFile(path, "ancien");
    QString seen;
    try {
        // 262144 bytes, four times the 65536 that the mount can hold.
        engine::writeUserFile(path, QByteArray(256 * 1024, 'x'));
    } catch (const engine::EngineError& e) {
        seen = e.message();
    }
    // The listing and the content are taken now because the files of a tmpfs vanish with the
    // unmount.
    const QStringList left = QDir(folder).entryList(QDir::Files | QDir::Hidden);
    const QByteArray kept = reliability::readAll(path);
    QProcess::execute("umount", {folder});
    QCOMPARE(seen, QStringLiteral("Le disque est plein : le fichier « %1 » n'a pas été écrit.")
                       .arg(QDir::toNativeSeparators(path)));
    // The part written before the disk filled up must be gone as well, and the old content still
    // whole.
    QCOMPARE(left, QStringList{"export.csv"});
    QCOMPARE(kept, QByteArray("ancien"));
}

void TestCsvExport::libreOfficeLitLesNombres() {
    if (QStandardPaths::findExecutable("soffice").isEmpty())
        QSKIP("LibreOffice (soffice) is not installed: the CSV is not opened in Calc here "
              "(apt-get install libreoffice-calc-nogui to run this test)");
    TempProgramFolder folder;
    // The days rise with the rows, so row i of the lists below is also row i of the export. The
    // texts hold a separator, quotes with a line break, a formula and leading zeros.
    folder.addRows("Courant",
                   {
                       {"X", {2001, 9, 15}, "Loyer; septembre", "Logement", -650},
                       {"", {2001, 9, 16}, "Dîner \"chez Paul\"\nà deux", "Loisirs", 1500.5},
                       {"", {2001, 9, 17}, "=1+1", "Divers", -0.01},
                       {"", {2001, 9, 18}, "0012", "Divers", 1234567.89},
                   });
    QTemporaryDir dir;
    const QString csv = dir.filePath("compte.csv");
    engine::writeUserFile(csv, engine::accountCsv("Courant"));
    // Calc on a French desktop: ";" between cells, double quotes around texts, UTF-8, the
    // numbers and days of the French language.
    QVERIFY(convert(csv, "ods", {"--infilter=CSV:59,34,76,1,,1036,false,true"},
                    dir.filePath("profil")));
    // The conversion keeps the base name and writes beside its source; the second one is found the
    // same way.
    const QString ods = dir.filePath("compte.ods");
    QVERIFY(QFile::exists(ods));
    // Read back through LibreOffice too, as flat XML.
    QVERIFY(convert(ods, "fods", {}, dir.filePath("profil")));
    const QList<QList<Cellule>> rows = cellules(reliability::readAll(dir.filePath("compte.fods")));
    QVERIFY(rows.size() >= 5);
    QCOMPARE(rows[0][4].texte, QStringLiteral("Valeur (€)"));
    // The XML holds plain numbers with a dot: -650,00 comes back as -650 only if Calc read the
    // French comma as a decimal one.
    const QStringList amounts = {"-650", "1500.5", "-0.01", "1234567.89"};
    // The apostrophe of the third text remains visible, since in a CSV file it is an ordinary
    // character of the cell.
    const QStringList descriptions = {"Loyer; septembre", "Dîner \"chez Paul\"\nà deux", "'=1+1",
                                      "0012"};
    for (int i = 0; i < 4; ++i) {
        const QList<Cellule>& row = rows[i + 1];
        QCOMPARE(row[4].type, QStringLiteral("float"));
        QCOMPARE(row[4].valeur, amounts[i]);
        QCOMPARE(row[1].type, QStringLiteral("date"));
        // Only the start is compared, which leaves room for a time after the day; i = 0 gives
        // 2001-09-15.
        QVERIFY2(row[1].valeur.startsWith(QStringLiteral("2001-09-%1").arg(15 + i)),
                 qPrintable(row[1].valeur));
        if (i < 3) { // a text of digits becomes a number in a spreadsheet, quoted or not
            QCOMPARE(row[2].type, QStringLiteral("string"));
            QCOMPARE(row[2].texte, descriptions[i]);
        }
    }
}

// The include of the .moc file after this line is needed because the Q_OBJECT class is declared in
// a .cpp file and not in a header.
QTEST_MAIN(TestCsvExport)
#include "tst_CsvExport.moc"
