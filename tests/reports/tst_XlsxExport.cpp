/*
 * Tests the workbooks built by the exports: each is written to a file, unpacked and read back by
 * cell address with its type, value, format, formula and boldness. lire() does this for the tests
 * and numbers the files through m_files, so a test can open the latest one again to look at the
 * raw sheet XML. Nothing can be read back without unzip, so initTestCase() skips the whole class
 * when it is absent. Two tests leave this path: one feeds damaged archives to replaceZipPart, the
 * other converts a workbook with LibreOffice.
 */
#include "CsvExport.h"
#include "TempProgramFolder.h"
#include "XlsxExport.h"
#include "ZipPart.h"

#include "Balances.h"
#include "CategoryState.h"
#include "Database.h"
#include "EngineError.h"
#include "Paths.h"
#include "Reliability.h"
#include "Spreadsheet.h"
#include "Table.h"

#include <QDir>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>
#include <SQLiteCpp/SQLiteCpp.h>

// The spreadsheet files of the exports, read back cell by cell from their XML: texts stay
// texts, amounts are numbers in euros, days are dates, the header row stays in view and a
// total follows the rows; LibreOffice opens them where it is installed.
class TestXlsxExport : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void textesRestentDesTextes();
    void montantsDatesEnteteEtTotal();
    void montantsAuCentPres_data();
    void montantsAuCentPres();
    void archiveIllisible();
    void releveAvecSonCompteEtSesSoldes();
    void compteEntier();
    void etatDuCompte();
    void libreOfficeLitLeClasseur();

private:
    QMap<QString, CelluleXlsx> lire(const QByteArray& bytes);
    // One folder for all the tests, deleted with the test object.
    QTemporaryDir m_dir;
    int m_files = 0;
};

namespace {
using Row = TempProgramFolder::Row;

// A spreadsheet stores a day as a count from 30/12/1899: 01/09/2001 is 37135. This base agrees
// with Excel from March 1900 on.
QString jourExcel(const QDate& day) {
    return QString::number(QDate(1899, 12, 30).daysTo(day));
}

// An operation without amount is made with std::nullopt, and one without day with a null QDate().
engine::FoundOperation operation(const QString& description, std::optional<double> prix,
                                 const QDate& date = QDate(2001, 9, 1)) {
    engine::FoundOperation op;
    op.compte = "Courant";
    op.date = date;
    op.description = description;
    op.categorie = "Divers";
    op.prix = prix;
    op.type = "immédiat";
    return op;
}
} // namespace

// Qt Test runs this slot before the others, and a skip here skips them all.
void TestXlsxExport::initTestCase() {
    if (QStandardPaths::findExecutable("unzip").isEmpty())
        QSKIP("unzip is not installed: the spreadsheet files are not read back");
}

// After the call m_files is the number of the file just written. A test that rebuilds the path
// from it must do so before calling lire() again.
QMap<QString, CelluleXlsx> TestXlsxExport::lire(const QByteArray& bytes) {
    const QString file = m_dir.filePath(QStringLiteral("classeur%1.xlsx").arg(++m_files));
    engine::writeUserFile(file, bytes);
    return cellulesXlsx(file);
}

void TestXlsxExport::textesRestentDesTextes() {
    // Texts that a spreadsheet likes to turn into something else: a phone number that would lose
    // its zero, a day, a decimal number, a formula, a power of ten, a boolean, and blanks that XML
    // readers may trim.
    const QStringList textes{"0612345678",  "12/05", "1,5",
                             "=1+1",        "-3",    "1e3",
                             "  au bord  ", "TRUE",  "Dîner \"chez Paul\"\nà deux"};
    std::vector<engine::FoundOperation> ops;
    for (const QString& texte : textes)
        ops.push_back(operation(texte, 1));
    // Checks the category column too; as the last of nine operations it lands in D10.
    ops.back().categorie = "0012";
    const auto cells = lire(engine::searchResultsXlsx(ops));
    for (int i = 0; i < textes.size(); ++i) {
        // Row 1 holds the titles, so text 0 is in C2.
        const CelluleXlsx cell = cells.value(QStringLiteral("C%1").arg(i + 2));
        // A text may be stored in the cell itself (inlineStr) or as an index into the shared
        // strings (s); both keep it a text.
        QVERIFY2(cell.type == "inlineStr" || cell.type == "s", qPrintable(textes[i]));
        QCOMPARE(cell.valeur, textes[i]);
        // Matters for =1+1, which must not become a formula.
        QVERIFY(cell.formule.isEmpty());
    }
    QCOMPARE(cells.value(QStringLiteral("D%1").arg(textes.size() + 1)).valeur, "0012");
}

void TestXlsxExport::montantsDatesEnteteEtTotal() {
    std::vector<engine::FoundOperation> ops{
        operation("Loyer", -650.1, QDate(2001, 9, 1)),
        operation("Salaire", 1500.2, QDate(2026, 12, 15)),
        operation("Sans montant ni date", std::nullopt, QDate()),
    };
    ops[1].val = "X";
    const auto cells = lire(engine::searchResultsXlsx(ops));
    const QStringList titres{"Compte", "Date", "Description/Référence", "Catégorie", "Montant (€)",
                             "Type",   "Val."};
    for (int c = 0; c < titres.size(); ++c) {
        // Turns 0 to 6 into the columns A to G.
        const CelluleXlsx title = cells.value(QString(QChar('A' + c)) + "1");
        QCOMPARE(title.valeur, titres[c]);
        QVERIFY(title.gras);
    }
    QCOMPARE(cells.value("B2").type, "n");
    // Written out as a number so that jourExcel() is not the only judge of the days.
    QCOMPARE(cells.value("B2").valeur, "37135"); // 01/09/2001
    QCOMPARE(cells.value("B3").valeur, jourExcel(QDate(2026, 12, 15)));
    QCOMPARE(cells.value("B2").format, "dd/mm/yyyy");
    QCOMPARE(cells.value("E2").type, "n");
    QCOMPARE(cells.value("E2").valeur.toDouble(), -650.1);
    QCOMPARE(cells.value("E3").valeur.toDouble(), 1500.2);
    for (const char* name : {"E2", "E3"}) {
        // Only the two decimals and the euro sign are required, not one exact format.
        const QString format = cells.value(name).format;
        QVERIFY2(format.contains("0.00") && format.contains("€"), qPrintable(format));
    }
    QCOMPARE(cells.value("G3").valeur, "X");
    QVERIFY(!cells.contains("B4") && !cells.contains("E4")); // empty, not zero
    // The total of the listed amounts, as a formula with its value.
    QCOMPARE(cells.value("C5").valeur, "Total des 3 opérations");
    QVERIFY(cells.value("C5").gras);
    // The range takes in E4, which is empty and adds nothing to the sum.
    QCOMPARE(cells.value("E5").formule, "SUM(E2:E4)");
    // The value stored with the formula is -650.1 + 1500.2 = 850.1, for readers that do not
    // calculate.
    QCOMPARE(cells.value("E5").valeur.toDouble(), 850.1);
    QVERIFY(cells.value("E5").gras);

    // The header row stays in view, with a filter over the list.
    const QString file = m_dir.filePath(QStringLiteral("classeur%1.xlsx").arg(m_files));
    // Still the workbook of the checks above, as lire() has not been called since.
    const QByteArray sheet = partieZip(file, "xl/worksheets/sheet1.xml");
    QVERIFY2(sheet.contains("ySplit=\"1\"") && sheet.contains("state=\"frozen\""),
             sheet.left(1200).constData());
    // The filter stops at row 4, the last operation, so the total in row 5 is neither hidden nor
    // sorted with the list.
    QVERIFY(sheet.contains("<autoFilter ref=\"A1:G4\""));

    // No row at all: the header and a total of zero.
    const auto vide = lire(engine::searchResultsXlsx({}));
    // With no operations the total comes right under the titles, in row 2.
    QCOMPARE(vide.value("C2").valeur, "Total des 0 opérations");
    QCOMPARE(vide.value("E2").valeur, "0");
}

// Each amount is written as its cents / 100, in the shortest form with a dot, whatever the
// desktop's locale (this test also runs on a French desktop, where printf writes commas).
void TestXlsxExport::montantsAuCentPres_data() {
    QTest::addColumn<double>("euros");
    QTest::addColumn<QString>("attendu");
    QTest::newRow("-34,99") << -34.99 << "-34.99";
    QTest::newRow("-78,4") << -78.4 << "-78.4";
    // The sum of two doubles may miss -78.4 by a last binary digit; going through whole cents
    // removes the difference.
    QTest::newRow("-78,4 venu d'une somme") << -34.99 + -43.41 << "-78.4";
    QTest::newRow("96,29") << 96.29 << "96.29";
    QTest::newRow("9999,97") << 9999.97 << "9999.97";
    QTest::newRow("0,1 + 0,2") << 0.1 + 0.2 << "0.3";
    // The shortest form of a round number could be an exponent such as 1e+06, which is not wanted
    // here.
    QTest::newRow("un million") << 1e6 << "1000000";
    QTest::newRow("un centime") << -0.01 << "-0.01";
    // Whole cents have no minus zero, so the sign must be gone.
    QTest::newRow("moins zéro") << -0.0 << "0";
}

void TestXlsxExport::montantsAuCentPres() {
    QFETCH(double, euros);
    QFETCH(QString, attendu);
    const auto cells =
        lire(engine::searchResultsXlsx({operation("Un", euros), operation("Deux", euros)}));
    QCOMPARE(cells.value("E2").type, "n");
    QCOMPARE(cells.value("E2").valeur, attendu);
    QCOMPARE(cells.value("E3").valeur, attendu);
    // The total's value, in cents too.
    const qint64 cents = std::llround(euros * 100);
    QCOMPARE(cells.value("E4").formule, "SUM(E2:E3)");
    // QString::number ignores the locale, so the expected text has a dot on a French desktop too.
    QCOMPARE(cells.value("E4").valeur, QString::number(static_cast<double>(2 * cents) / 100, 'f',
                                                       QLocale::FloatingPointShortest));

    // The column widths, numbers too.
    const QString file = m_dir.filePath(QStringLiteral("classeur%1.xlsx").arg(m_files));
    const QString sheet = QString::fromUtf8(partieZip(file, "xl/worksheets/sheet1.xml"));
    const QRegularExpression width(QStringLiteral(" width=\"([^\"]*)\""));
    // Refuses a comma, a sign and an exponent.
    const QRegularExpression number(QStringLiteral("^[0-9]+(\\.[0-9]+)?$"));
    int widths = 0;
    for (const QRegularExpressionMatch& m : width.globalMatch(sheet)) {
        QVERIFY2(number.match(m.captured(1)).hasMatch(), qPrintable(m.captured(0)));
        ++widths;
    }
    // One width for each column. The count also catches a pattern that matches nothing, which the
    // loop alone would let pass.
    QCOMPARE(widths, 7);
}

// A file that is not the zip the library writes is refused with a message, never read
// beyond its end.
void TestXlsxExport::archiveIllisible() {
    const QByteArray classeur = engine::searchResultsXlsx({operation("Un", -1.5)});
    // Hands the part back unchanged, so the archive must come out byte for byte the same.
    const auto same = [](const QByteArray& bytes) { return bytes; };
    const QByteArray copie = engine::replaceZipPart(classeur, "xl/worksheets/sheet1.xml", same);
    QCOMPARE(copie, classeur);
    // In turn: no bytes at all; 22 zeros, as long as the end record of a zip but without its
    // signature; only the start of the file; a file cut 30 bytes short, which damages that end
    // record; and a central directory whose signature is altered. The last works on a copy because
    // replace() changes the array in place.
    const QList<QByteArray> abimes{QByteArray(), QByteArray(22, '\0'), classeur.first(100),
                                   classeur.first(classeur.size() - 30),
                                   QByteArray(classeur).replace("PK\x01\x02", "PK\x09\x09")};
    for (const QByteArray& abime : abimes)
        QVERIFY_THROWS_EXCEPTION(engine::EngineError,
                                 engine::replaceZipPart(abime, "xl/worksheets/sheet1.xml", same));
    // Here the archive is sound but has no part of that name, which is refused in the same way.
    QVERIFY_THROWS_EXCEPTION(engine::EngineError,
                             engine::replaceZipPart(classeur, "xl/absente.xml", same));
}

void TestXlsxExport::releveAvecSonCompteEtSesSoldes() {
    TempProgramFolder folder;
    folder.addRows("Courant", {
                                  {"X", {2001, 8, 20}, "Loyer", "Logement", -650},
                                  {"", {2001, 9, 1}, "Salaire", "Salaire", 1500},
                                  {"X", {2001, 9, 2}, "0612345678", "Téléphone", -19.99},
                                  {"", {2001, 10, 1}, "Plus tard", "Divers", 1},
                              });
    engine::Table table(engine::DatabaseCompte, "Courant.DB");
    table.setFiltered(true);
    // The period hides the rent of August and the operation of October from the list; the balances
    // below still count the rent, since they come from the account and not from this filtered
    // table.
    table.setFilter("Date>='01/09/2001' and Date<='30/09/2001' and Type<>'interne'");
    table.setIndexFieldNames("Date");
    table.open();
    const QDate debut(2001, 9, 1), fin(2001, 9, 30);
    const engine::StatementHeader entete = engine::statementHeader("Courant", debut, fin);
    // The balance at the start includes that day: -650 + 1500 = 850. With only the rows marked X
    // it is -650.
    QCOMPARE(entete.auDebut.solde, 850.0);
    QCOMPARE(entete.auDebut.soldeValide, -650.0);
    // Takes off the 19.99 of 2 September: 830.01 in all and -669.99 for the marked rows. The
    // operation of 1 October is after the end and counts in neither.
    QCOMPARE(entete.aLaFin.solde, 830.01);
    QCOMPARE(entete.aLaFin.soldeValide, -669.99);

    const auto cells = lire(engine::statementXlsx(table, entete));
    QCOMPARE(cells.value("A1").valeur, "Compte");
    QCOMPARE(cells.value("B1").valeur, "Courant");
    QCOMPARE(cells.value("A2").valeur, "Du");
    QCOMPARE(cells.value("B2").valeur, jourExcel(debut));
    QCOMPARE(cells.value("D2").valeur, jourExcel(fin));
    const QStringList labels{"Solde du compte au 01/09/2001 (€)",
                             "Solde du compte au 01/09/2001, case non validée non comptée (€)",
                             "Solde du compte au 30/09/2001 (€)",
                             "Solde du compte au 30/09/2001, case non validée non comptée (€)"};
    const QList<double> soldes{850, -650, 830.01, -669.99};
    // The four balances fill rows 3 to 6. Row 7 is left between them and the list, whose titles
    // are in row 8.
    for (int i = 0; i < 4; ++i) {
        QCOMPARE(cells.value(QStringLiteral("A%1").arg(i + 3)).valeur, labels[i]);
        QCOMPARE(cells.value(QStringLiteral("B%1").arg(i + 3)).valeur.toDouble(), soldes[i]);
        QVERIFY(cells.value(QStringLiteral("B%1").arg(i + 3)).format.contains("€"));
    }
    QCOMPARE(cells.value("A8").valeur, "Val.");
    QCOMPARE(cells.value("E8").valeur, "Valeur (€)");
    QCOMPARE(cells.value("B9").valeur, jourExcel(QDate(2001, 9, 1)));
    // A phone number as description must keep its leading zero, so it is stored as a text.
    QCOMPARE(cells.value("C10").valeur, "0612345678");
    QCOMPARE(cells.value("C10").type, "inlineStr");
    QCOMPARE(cells.value("A10").valeur, "X");
    QCOMPARE(cells.value("C11").valeur, "Total des opérations listées");
    QCOMPARE(cells.value("E11").formule, "SUM(E9:E10)");
    // Sums the listed operations only, 1500 - 19.99, and so differs from the balance of the
    // account.
    QCOMPARE(cells.value("E11").valeur.toDouble(), 1480.01);

    // The CSV carries the same heading.
    const QString csv = QString::fromUtf8(engine::statementCsv(table, entete).mid(3));
    // The same open table is listed a second time, and must begin again at its first row, the
    // salary. The comparison stops after that row.
    QVERIFY2(csv.startsWith("Compte;Courant\r\nDu;01/09/2001;au;30/09/2001\r\n"
                            "Solde du compte au 01/09/2001 (€);850,00\r\n"
                            "Solde du compte au 01/09/2001, case non validée non comptée (€);"
                            "-650,00\r\n"
                            "Solde du compte au 30/09/2001 (€);830,01\r\n"
                            "Solde du compte au 30/09/2001, case non validée non comptée (€);"
                            "-669,99\r\n\r\n"
                            "Val.;Date ope.;Description/Référence;Categorie;Valeur (€);Type\r\n"
                            ";01/09/2001;Salaire;Salaire;1500,00;immédiat\r\n"),
             qPrintable(csv));
}

void TestXlsxExport::compteEntier() {
    TempProgramFolder folder;
    folder.addRows("Courant", {
                                  {"X", {2001, 9, 15}, "Loyer", "Logement", -650},
                                  {"x", {2001, 9, 1}, "Salaire", "Salaire", 1500.5},
                              });
    {
        SQLite::Database db(QDir(folder.compte()).filePath("Courant.DB").toStdString(),
                            SQLite::OPEN_READWRITE);
        // Gives the account a seventh column, G, after the usual six. The block ends the
        // connection before the export reads the file.
        db.exec("ALTER TABLE Operations ADD COLUMN Note VARCHAR(20)");
        db.exec("UPDATE Operations SET Note='0033' WHERE Description='Loyer'");
        db.exec("INSERT INTO Operations (Date, Description) VALUES ('hier', 'Bizarre')");
    }
    const auto cells = lire(engine::accountXlsx("Courant"));
    QCOMPARE(cells.value("G1").valeur, "Note");
    // Rows come by date, not in the order written: the salary of the 1st is in row 2 and the rent
    // of the 15th in row 3.
    QCOMPARE(cells.value("B2").valeur, jourExcel(QDate(2001, 9, 1)));
    QCOMPARE(cells.value("B2").format, "dd/mm/yyyy");
    // Digits in a user's column stay a text, with their leading zeros.
    QCOMPARE(cells.value("G3").valeur, "0033");
    QCOMPARE(cells.value("G3").type, "inlineStr");
    QCOMPARE(cells.value("B4").valeur, "hier"); // a day that is no day keeps its text
    QCOMPARE(cells.value("B4").type, "inlineStr");
    QCOMPARE(cells.value("C5").valeur, "Total");
    // Includes the row whose amount is missing; 1500.5 - 650 gives the 850.5 below.
    QCOMPARE(cells.value("E5").formule, "SUM(E2:E4)");
    QCOMPARE(cells.value("E5").valeur.toDouble(), 850.5);

    QVERIFY_THROWS_EXCEPTION(engine::EngineError, engine::accountXlsx("Inconnu"));
}

// The account stands alone in row 1, above the titles in row 3, whereas the CSV puts it under its
// titles. The second category is named 1,5 to check that a name that looks like a number stays a
// text.
void TestXlsxExport::etatDuCompte() {
    const auto cells = lire(engine::accountStateXlsx("Courant", 1200.25, QDate(2001, 9, 15),
                                                     QDate(2001, 8, 15), {"Salaire", "1,5"},
                                                     {{1234.5, 0, 1234.5}, {-34.25, -34.25, 0}}));
    QCOMPARE(cells.value("A1").valeur, "Compte « Courant »");
    QCOMPARE(cells.value("B1").valeur.toDouble(), 1200.25);
    QCOMPARE(cells.value("B3").valeur, "Solde au 15/09/2001 (€)");
    QCOMPARE(cells.value("A5").valeur, "1,5");
    QCOMPARE(cells.value("A5").type, "inlineStr");
    QCOMPARE(cells.value("C5").valeur.toDouble(), -34.25);
    QCOMPARE(cells.value("A6").valeur, "Total des catégories");
    // Starts at B4, so the balance of the account in B1 is not counted with its categories. Here
    // 1234.5 - 34.25 gives the same 1200.25.
    QCOMPARE(cells.value("B6").formule, "SUM(B4:B5)");
    QCOMPARE(cells.value("B6").valeur.toDouble(), 1200.25);
    QCOMPARE(cells.value("D6").valeur.toDouble(), 1234.5);
}

void TestXlsxExport::libreOfficeLitLeClasseur() {
    if (QStandardPaths::findExecutable("soffice").isEmpty())
        QSKIP("LibreOffice (soffice) is not installed: the spreadsheet is not opened in Calc "
              "here (apt-get install libreoffice-calc-nogui to run this test)");
    // Its own name, apart from the files numbered by lire(), and found again below with the fods
    // extension.
    const QString file = m_dir.filePath("recherche.xlsx");
    engine::writeUserFile(
        file, engine::searchResultsXlsx({operation("0612345678", -650.1),
                                         operation("12/05", 1234567.89, QDate(2026, 1, 31)),
                                         operation("1,5", -0.01)}));
    QVERIFY(convert(file, "fods", {}, m_dir.filePath("profil")));
    const QList<QList<Cellule>> rows =
        cellules(reliability::readAll(m_dir.filePath("recherche.fods")));
    // The titles, three operations and the total.
    QVERIFY(rows.size() >= 5);
    QCOMPARE(rows[0][4].texte, QStringLiteral("Montant (€)"));
    const QStringList descriptions{"0612345678", "12/05", "1,5"};
    const QStringList amounts{"-650.1", "1234567.89", "-0.01"};
    for (int i = 0; i < 3; ++i) {
        const QList<Cellule>& row = rows[i + 1];
        QCOMPARE(row[2].type, QStringLiteral("string"));
        QCOMPARE(row[2].texte, descriptions[i]);
        // LibreOffice may type a number with a euro format as currency; either type proves that it
        // is not a text.
        QVERIFY2(row[4].type == "currency" || row[4].type == "float", qPrintable(row[4].type));
        QCOMPARE(row[4].valeur, amounts[i]);
        QCOMPARE(row[1].type, QStringLiteral("date"));
    }
    QVERIFY(rows[2][1].valeur.startsWith(QStringLiteral("2026-01-31")));
    // The total in the fifth row: -650.1 + 1234567.89 - 0.01.
    QCOMPARE(rows[4][4].valeur, QStringLiteral("1233917.78"));
}

QTEST_MAIN(TestXlsxExport)
#include "tst_XlsxExport.moc"
