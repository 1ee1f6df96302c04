/*
 * Drives the "Exporter..." commands of four windows through scripted dialogs and compares the
 * files they write with expected text. A Setup builds a temporary account, a fixed date, a comma
 * separator and the windows. A test then puts its clicks and queued answers in onExec, calls
 * ShowModal to run them, and afterwards reads both the recorded dialogs and the files in the
 * output folder. Text inside PDF files is read with the external pdftotext program and
 * spreadsheets need unzip; where the tool is not installed, that part is skipped. The last test
 * calls PrintedDocument directly, without a window.
 */
#include "AccountListEditor.h"
#include "AccountStateWindow.h"
#include "Controls.h"
#include "Conventions.h"
#include "Dialogs.h"
#include "ExportCommands.h"
#include "FixedToday.h"
#include "MainWindow.h"
#include "PrintedDocument.h"
#include "Reliability.h"
#include "ScopedConventions.h"
#include "ScriptedDialogs.h"
#include "SearchWindow.h"
#include "Settings.h"
#include "Spreadsheet.h"
#include "StatementWindow.h"
#include "TempProgramFolder.h"
#include "WindowSet.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QPageSize>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

using Row = TempProgramFolder::Row;

namespace {
// The period and the proposed file names follow from this date: the statement runs from 15/08/2001
// to 15/09/2001, so the rows of August and September fall inside it and the one of 01/10/2001
// falls after it.
const QDate Today(2001, 9, 15);
// The UTF-8 byte order mark, three bytes long; lines() drops it with mid(3), so the two must
// agree.
const QByteArray Bom("\xEF\xBB\xBF");

// Keskaro's windows on one account with a few rows, and a folder to export into.
struct Setup {
    Setup() {
        // The rows up to the fixed date add up to -650 + 1500.5 - 4.2 = 846.3, the balance found
        // in several tests, and the row marked X gives -650 by itself. One description holds a
        // semicolon and another holds quotes, to exercise the CSV quoting. Changing a row here
        // changes expected values throughout the tests below.
        folder.addRows("Courant", {
                                      {"X", {2001, 8, 20}, "Loyer", "Logement", -650},
                                      {"", {2001, 9, 1}, "Salaire; septembre", "Salaire", 1500.5},
                                      {"", {2001, 9, 5}, "Pain \"bio\"", "Alimentation", -4.2},
                                      {"", {2001, 10, 1}, "Plus tard", "Divers", 1},
                                  });
        main = std::make_unique<MainWindow>(dialogs, MainWindow::Options{false});
        createWindows(*main, dialogs);
        // Forgets what was recorded while the windows were being created, so that the tests can
        // count boxes from zero.
        dialogs.clear();
    }
    // Looks the window up by its type among the descendants of main. The pointer is not owned by
    // the caller and is good as long as the Setup lives.
    template <typename T> T* window() const { return main->findChild<T*>(); }
    QString target(const QString& name) const { return QDir(out.path()).filePath(name); }
    // The lines of a CSV file, byte order mark dropped.
    QStringList lines(const QString& path) const {
        // Bytes without the mark, an empty read included, come back as a one-line list saying so;
        // the comparison in the test then fails with a readable text.
        const QByteArray bytes = reliability::readAll(path);
        if (!bytes.startsWith(Bom))
            return {"no byte order mark"};
        // Splitting on CRLF leaves lines ended by a bare LF joined together, so a wrong line
        // ending shows up as a difference. The CRLF that ends the last line yields one empty
        // element, removed below; a further blank line would remain visible.
        QStringList all = QString::fromUtf8(bytes.mid(3)).split("\r\n");
        if (all.last().isEmpty())
            all.removeLast();
        return all;
    }

    // Members are built in this order, before the constructor's body, and destroyed in reverse:
    // the windows go first, while the dialogs, the separator, the date and the data folder they
    // work with still exist.
    TempProgramFolder folder;
    FixedToday today{Today};
    ScopedConventions comma{u','};
    ScriptedDialogs dialogs;
    std::unique_ptr<MainWindow> main;
    QTemporaryDir out;
};

// Gives the words of a PDF in reading order, with line and page breaks reduced to single spaces by
// simplified(), so comparisons bear on the text and not on the layout. When pdftotext cannot run
// the result is empty, and two such results would be equal; callers therefore check for the
// program and for some known words first.
QString pdfText(const QString& path) {
    QProcess process;
    process.start("pdftotext", {path, "-"});
    process.waitForFinished(60000);
    return QString::fromUtf8(process.readAllStandardOutput()).simplified();
}

// What the print button sends to a PDF printer on A4 pages.
QString printedText(ScriptedDialogs& dialogs, QPushButton* print, const QString& path) {
    dialogs.onPrint = [&](QPrinter& printer) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(path);
        // Set here because a printer's default page size depends on the machine, and page breaks
        // depend on the size.
        printer.setPageSize(QPageSize(QPageSize::A4));
        return true;
    };
    print->click();
    return pdfText(path);
}
} // namespace

// "Exporter..." in the statement, the account state, the search window and the account list
// editor: the proposed name, the form chosen by the extension, replacing only after a yes,
// French messages when the file cannot be written, the PDF holding what the printer prints.
class TestExportCommands : public QObject {
    Q_OBJECT
private slots:
    // QtTest runs these private slots as separate tests. They share no state: those that need
    // windows build their own Setup, with a new data folder and a new output folder.
    void releveEnCsv();
    void releveEnPdfCommeImprime();
    void remplacerApresConfirmation();
    void annulerOuEchouer();
    void etatDuCompte();
    void resultatsDeRecherche();
    void compteEntierDepuisLaListe();
    void classeurDansChaqueExport();
    void longueRechercheEnPdf();
    void pdfPageParPage();
};

void TestExportCommands::releveEnCsv() {
    Setup s;
    auto* releve = s.window<StatementWindow>();
    // Runs while ShowModal has the window up, so it has to be set beforehand, and what it captures
    // must outlive that call. It returns an int, which is why the QVERIFY and QCOMPARE checks,
    // whose plain return needs a void function, come after ShowModal.
    s.dialogs.onExec = [&](QDialog&) {
        s.dialogs.saveNames = {s.target("releve")}; // no extension: the filter's
        // Column 4, counted from 0, is "Valeur (€)". The file must therefore list -650,00 then
        // -4,20 then 1500,50, which is not the order of the dates.
        releve->DBGrid1TitleClick(4);               // as the grid shows it: by amount
        controlOf<QPushButton>(releve, "BtnExporter")->click();
        return 0;
    };
    releve->ShowModal();
    const QStringList proposed = s.dialogs.texts("save");
    QCOMPARE(proposed.size(), 1);
    // The name offered by the window, as opposed to the one the script answers with. Its dates use
    // hyphens, since a slash would separate folders.
    QCOMPARE(QFileInfo(proposed[0]).fileName(),
             QStringLiteral("Relevé Courant du 15-08-2001 au 15-09-2001.csv"));
    // The opening balance is 0,00 because the rows all come after 15/08. The closing one is
    // 846,30, and -650,00 when the unmarked rows are left out. A field holding a semicolon is put
    // in quotes, a quote inside a field is doubled, and the row of October is absent.
    QCOMPARE(s.lines(s.target("releve.csv")),
             (QStringList{"Compte;Courant", "Du;15/08/2001;au;15/09/2001",
                          "Solde du compte au 15/08/2001 (€);0,00",
                          "Solde du compte au 15/08/2001, case non validée non comptée (€);0,00",
                          "Solde du compte au 15/09/2001 (€);846,30",
                          "Solde du compte au 15/09/2001, case non validée non comptée (€);-650,00",
                          "", "Val.;Date ope.;Description/Référence;Categorie;Valeur (€);Type",
                          "X;20/08/2001;Loyer;Logement;-650,00;immédiat",
                          ";05/09/2001;\"Pain \"\"bio\"\"\";Alimentation;-4,20;immédiat",
                          ";01/09/2001;\"Salaire; septembre\";Salaire;1500,50;immédiat"}));
    QCOMPARE(s.dialogs.boxes.size(), 2); // the window and the save dialog, nothing else
}

void TestExportCommands::releveEnPdfCommeImprime() {
    Setup s;
    auto* releve = s.window<StatementWindow>();
    QString printed;
    s.dialogs.onExec = [&](QDialog&) {
        s.dialogs.saveNames = {s.target("releve.pdf")};
        controlOf<QPushButton>(releve, "BtnExporter")->click();
        // Printed inside the same showing of the window as the export, so both outputs come from
        // the same rows and the same period.
        printed = printedText(s.dialogs, controlOf<QPushButton>(releve, "BtnImprimer"),
                              s.target("imprime.pdf"));
        return 0;
    };
    releve->ShowModal();
    QVERIFY(reliability::readAll(s.target("releve.pdf")).startsWith("%PDF"));
    // Placed after the "%PDF" check, so that the existence and kind of the file are tested even on
    // a machine without pdftotext.
    if (QStandardPaths::findExecutable("pdftotext").isEmpty())
        QSKIP("pdftotext is not installed: the PDF's text is not compared");
    const QString exported = pdfText(s.target("releve.pdf"));
    // Known words are required before the comparison below, which two empty texts would pass.
    QVERIFY2(exported.contains("Compte: Courant") && exported.contains("Salaire; septembre"),
             qPrintable(exported));
    QCOMPARE(exported, printed);
}

void TestExportCommands::remplacerApresConfirmation() {
    Setup s;
    auto* releve = s.window<StatementWindow>();
    const QString path = s.target("releve.csv");
    QVERIFY(reliability::writeAll(path, "ancien"));
    QByteArray afterNo;
    s.dialogs.onExec = [&](QDialog&) {
        s.dialogs.saveNames = {path, path};
        // Taken in order, one for each click: the first export is refused and the second accepted.
        s.dialogs.answers = {Dialogs::Answer::No, Dialogs::Answer::Yes};
        controlOf<QPushButton>(releve, "BtnExporter")->click();
        // Has to be read between the two clicks, because the second one replaces the contents.
        afterNo = reliability::readAll(path);
        controlOf<QPushButton>(releve, "BtnExporter")->click();
        return 0;
    };
    releve->ShowModal();
    QCOMPARE(afterNo, QByteArray("ancien"));
    QCOMPARE(s.dialogs.texts("question"),
             QStringList(2, QStringLiteral("Le fichier « %1 » existe déjà.\nVoulez-vous le "
                                           "remplacer ?")
                                .arg(QDir::toNativeSeparators(path))));
    QCOMPARE(s.lines(path).first(), QStringLiteral("Compte;Courant"));
    // The exported file stands alone in the folder: no working file is left beside it, neither by
    // the refusal nor by the replacement.
    QCOMPARE(QDir(s.out.path()).entryList(QDir::Files), QStringList{"releve.csv"});
}

void TestExportCommands::annulerOuEchouer() {
    Setup s;
    auto* releve = s.window<StatementWindow>();
    s.dialogs.onExec = [&](QDialog&) {
        controlOf<QPushButton>(releve, "BtnExporter")->click(); // the save dialog cancelled
        s.dialogs.saveNames = {s.target("absent/releve.csv")};
        controlOf<QPushButton>(releve, "BtnExporter")->click();
        return 0;
    };
    releve->ShowModal();
    QCOMPARE(s.dialogs.texts("save").size(), 2);
    // The list holds exactly one message, that of the missing folder, so the cancelled dialog
    // before it raised none.
    QCOMPARE(s.dialogs.texts("error"),
             QStringList{QStringLiteral("Le dossier « %1 » n'existe pas : le fichier « "
                                        "releve.csv » n'a pas été écrit.")
                             .arg(QDir::toNativeSeparators(s.target("absent")))});
    // Empty also means that the missing folder "absent" was not created on the way.
    QVERIFY(QDir(s.out.path()).isEmpty());
}

void TestExportCommands::etatDuCompte() {
    Setup s;
    // Limits the categories listed to these two. "Alimentation" is left out, yet its -4,20 still
    // counts in the account's line: 1500,50 - 650,00 = 850,50, and 846,30 with it.
    engine::Settings::saveCategories({"Salaire", "Logement"});
    auto* etat = s.window<AccountStateWindow>();
    QString printed;
    s.dialogs.onExec = [&](QDialog&) {
        // One name for each click; the extension alone makes the first file a CSV and the second a
        // PDF.
        s.dialogs.saveNames = {s.target("etat.csv"), s.target("etat.pdf")};
        controlOf<QPushButton>(etat, "BtnExporter")->click();
        controlOf<QPushButton>(etat, "BtnExporter")->click();
        printed = printedText(s.dialogs, controlOf<QPushButton>(etat, "BtnImprimer"),
                              s.target("imprime.pdf"));
        return 0;
    };
    etat->ShowModal();
    QCOMPARE(QFileInfo(s.dialogs.texts("save").value(0)).fileName(),
             QStringLiteral("Etat Courant au 15-09-2001.csv"));
    QCOMPARE(s.lines(s.target("etat.csv")),
             (QStringList{"Compte ou catégorie;Solde au 15/09/2001 (€);Débits du 15/08/2001 au "
                          "15/09/2001 (€);Crédits du 15/08/2001 au 15/09/2001 (€)",
                          "Compte « Courant »;846,30;;", "Salaire;1500,50;0,00;1500,50",
                          "Logement;-650,00;-650,00;0,00"}));
    QVERIFY(reliability::readAll(s.target("etat.pdf")).startsWith("%PDF"));
    if (QStandardPaths::findExecutable("pdftotext").isEmpty())
        QSKIP("pdftotext is not installed: the PDF's text is not compared");
    const QString exported = pdfText(s.target("etat.pdf"));
    QVERIFY2(exported.contains("Solde du compte 'Courant' le 15/09/2001: 846,30 €"),
             qPrintable(exported));
    QCOMPARE(exported, printed);
}

void TestExportCommands::resultatsDeRecherche() {
    Setup s;
    s.folder.createAccount("Epargne");
    s.folder.addRows("Epargne", {{"", {2001, 9, 2}, "Salaire épargné", "Salaire", 100}});
    // The second account is created after the windows, which have to be told of it before the
    // search can cover both.
    s.main->reloadAccounts();
    auto* recherche = s.window<SearchWindow>();
    s.dialogs.onExec = [&](QDialog&) {
        // Created before the text is typed, so that a search ending early is still counted.
        QSignalSpy done(recherche, &SearchWindow::rechercheTerminee);
        recherche->findChild<QLineEdit*>("EditTexte")->setText("salaire");
        // Lets the search progress by handling events, with a limit on the turns: a search that
        // does not finish makes the comparisons below fail instead of blocking the run.
        for (int turn = 0; turn < 10000 && done.isEmpty(); ++turn)
            QCoreApplication::processEvents();
        s.dialogs.saveNames = {s.target("trouves.csv"), s.target("trouves.pdf")};
        // The button takes the first queued name and the menu entry the second, which shows that
        // both lead to the same export.
        recherche->findChild<QPushButton*>("BtnExporter")->click();
        recherche->findChild<QAction*>("Exporter1")->trigger();
        return 0;
    };
    recherche->ShowModal();
    QCOMPARE(QFileInfo(s.dialogs.texts("save").value(0)).fileName(),
             QStringLiteral("Recherche du 15-09-2001.csv"));
    QCOMPARE(s.lines(s.target("trouves.csv")),
             (QStringList{"Compte;Date;Description/Référence;Catégorie;Montant (€);Type;Val.",
                          "Courant;01/09/2001;\"Salaire; septembre\";Salaire;1500,50;immédiat;",
                          "Epargne;02/09/2001;Salaire épargné;Salaire;100,00;immédiat;"}));
    if (QStandardPaths::findExecutable("pdftotext").isEmpty())
        QSKIP("pdftotext is not installed: the PDF's text is not read");
    const QString exported = pdfText(s.target("trouves.pdf"));
    // The total is that of the two rows found, 1500,50 + 100,00 = 1600,50.
    for (const QString& expected :
         {QString("Recherche d'opération"),
          QString("Le 15/09/2001 : Description contenant « salaire » ; tous les comptes."),
          QString("Salaire épargné"), QString("2 opérations, total : 1600,50 €")})
        QVERIFY2(exported.contains(expected), qPrintable(exported));
}

void TestExportCommands::compteEntierDepuisLaListe() {
    Setup s;
    auto* liste = s.window<AccountListEditor>();
    s.dialogs.onExec = [&](QDialog&) {
        // This attempt stops at the error message without opening a save dialog, which is why the
        // first "save" text below belongs to the second attempt.
        controlOf<QAction>(liste, "Exportercecompte1")->trigger(); // nothing selected
        controlOf<QListWidget>(liste, "ListBox1")->setCurrentRow(0);
        s.dialogs.saveNames = {s.target("tout.pdf")}; // a CSV all the same
        controlOf<QAction>(liste, "Exportercecompte1")->trigger();
        return 0;
    };
    liste->ShowModal();
    QCOMPARE(s.dialogs.texts("error"),
             QStringList{QStringLiteral("Sélectionnez d'abord un compte dans la liste.")});
    QCOMPARE(QFileInfo(s.dialogs.texts("save").value(0)).fileName(),
             QStringLiteral("Compte Courant au 15-09-2001.csv"));
    // The extension ".pdf" is not offered for a whole account, so it is kept as part of the name
    // and ".csv" is added after it.
    const QStringList lines = s.lines(s.target("tout.pdf.csv"));
    QCOMPARE(lines.size(), 5); // the header and every row, the later one included
    QCOMPARE(lines.last(), QStringLiteral(";01/10/2001;Plus tard;Divers;1,00;immédiat"));
}

// Each "Exporter..." offers the spreadsheet file beside CSV and PDF; the extension typed,
// or else the filter chosen, makes it.
void TestExportCommands::classeurDansChaqueExport() {
    if (QStandardPaths::findExecutable("unzip").isEmpty())
        QSKIP("unzip is not installed: the spreadsheet files are not read back");
    Setup s;
    engine::Settings::saveCategories({"Salaire", "Logement"});
    // The order matters: all[1] picks the spreadsheet filter further down, and first(2) stands for
    // the list without PDF.
    const QStringList all{"Fichier CSV pour tableur (*.csv)", "Classeur tableur (*.xlsx)",
                          "Document PDF (*.pdf)"};
    auto* releve = s.window<StatementWindow>();
    s.dialogs.onExec = [&](QDialog&) {
        // The extension is recognised in capitals, and the file keeps the name as typed, which is
        // how it is read back.
        s.dialogs.saveNames = {s.target("releve.XLSX")};
        controlOf<QPushButton>(releve, "BtnExporter")->click();
        return 0;
    };
    releve->ShowModal();
    QCOMPARE(s.dialogs.saveFilters, all);
    QMap<QString, CelluleXlsx> cells = cellulesXlsx(s.target("releve.XLSX"));
    QCOMPARE(cells.value("B1").valeur, "Courant");
    QCOMPARE(cells.value("B5").valeur.toDouble(), 846.3);
    QCOMPARE(cells.value("C9").valeur, "Loyer");

    auto* etat = s.window<AccountStateWindow>();
    s.dialogs.onExec = [&](QDialog&) {
        // The name below has no extension, so the filter chosen here decides and "etat" becomes
        // "etat.xlsx".
        s.dialogs.saveFilter = all[1];
        s.dialogs.saveNames = {s.target("etat")};
        controlOf<QPushButton>(etat, "BtnExporter")->click();
        return 0;
    };
    etat->ShowModal();
    QCOMPARE(s.dialogs.saveFilters, all);
    cells = cellulesXlsx(s.target("etat.xlsx"));
    QCOMPARE(cells.value("B1").valeur.toDouble(), 846.3);
    QCOMPARE(cells.value("A5").valeur, "Logement");

    auto* recherche = s.window<SearchWindow>();
    s.dialogs.onExec = [&](QDialog&) {
        QSignalSpy done(recherche, &SearchWindow::rechercheTerminee);
        recherche->findChild<QLineEdit*>("EditTexte")->setText("pain");
        for (int turn = 0; turn < 10000 && done.isEmpty(); ++turn)
            QCoreApplication::processEvents();
        s.dialogs.saveNames = {s.target("trouves.xlsx")};
        recherche->findChild<QPushButton*>("BtnExporter")->click();
        return 0;
    };
    recherche->ShowModal();
    QCOMPARE(s.dialogs.saveFilters, all);
    cells = cellulesXlsx(s.target("trouves.xlsx"));
    QCOMPARE(cells.value("C2").valeur, "Pain \"bio\"");
    QCOMPARE(cells.value("E2").valeur.toDouble(), -4.2);

    auto* liste = s.window<AccountListEditor>();
    s.dialogs.onExec = [&](QDialog&) {
        controlOf<QListWidget>(liste, "ListBox1")->setCurrentRow(0);
        s.dialogs.saveNames = {s.target("tout.xlsx")};
        controlOf<QAction>(liste, "Exportercecompte1")->trigger();
        return 0;
    };
    liste->ShowModal();
    QCOMPARE(s.dialogs.saveFilters, all.first(2)); // no PDF of a whole account
    cells = cellulesXlsx(s.target("tout.xlsx"));
    QCOMPARE(cells.value("C5").valeur, "Plus tard");
    // The titles take row 1 and the four operations rows 2 to 5, so the formula of the total
    // stands in row 6.
    QCOMPARE(cells.value("E6").formule, "SUM(E2:E5)");
    QVERIFY(s.dialogs.texts("error").isEmpty());
}

// A long list of long texts: every date whole, every row on one page with its titles
// above it, and a density that keeps the pages few.
void TestExportCommands::longueRechercheEnPdf() {
    if (QStandardPaths::findExecutable("pdftotext").isEmpty())
        QSKIP("pdftotext is not installed: the PDF's text is not read");
    Setup s;
    // A few rows of an account with a long name: they wrap, the others stay on one line.
    const QString longName = "Compte joint de Monsieur et Madame Dupont-Martin";
    s.folder.createAccount("Joint");
    s.folder.createAccount(longName);
    // One row in twenty, 30 of the 600, goes to the account with the long name and the other 570
    // to "Joint". Dates go back one day at a time, amounts run from -1.01 to -606.00, and the text
    // ends in "fin" and the row's number, so a row can be told from the others by any of the
    // three.
    const int count = 600;
    QList<Row> rows;
    QList<Row> longRows;
    for (int i = 0; i < count; ++i)
        (i % 20 == 3 ? longRows : rows)
            << Row{"", QDate(2026, 12, 15).addDays(-i),
                   QString("Péage n°%1 autoroute du Soleil sortie fin%2").arg(i).arg(i),
                   "Transports", -(i + 1) * 1.01};
    s.folder.addRows("Joint", rows);
    s.folder.addRows(longName, longRows);
    s.main->reloadAccounts();
    auto* recherche = s.window<SearchWindow>();
    s.dialogs.onExec = [&](QDialog&) {
        QSignalSpy done(recherche, &SearchWindow::rechercheTerminee);
        recherche->findChild<QLineEdit*>("EditTexte")->setText("peage");
        for (int turn = 0; turn < 100000 && done.isEmpty(); ++turn)
            QCoreApplication::processEvents();
        s.dialogs.saveNames = {s.target("peages.pdf")};
        recherche->findChild<QPushButton*>("BtnExporter")->click();
        return 0;
    };
    recherche->ShowModal();
    QProcess process;
    process.start("pdftotext", {"-layout", s.target("peages.pdf"), "-"});
    QVERIFY(process.waitForFinished(60000));
    // pdftotext ends its pages with a form feed, so the split gives one element for a page and a
    // blank one at the end, removed below.
    QStringList pages = QString::fromUtf8(process.readAllStandardOutput()).split(u'\f');
    if (pages.last().trimmed().isEmpty())
        pages.removeLast();
    // Integer division: 600 / 45 allows 13 pages at most.
    QVERIFY2(pages.size() <= count / 45, qPrintable(QString::number(pages.size())));
    const QRegularExpression date("\\b\\d\\d/\\d\\d/\\d{4}\\b");
    for (int i = 0; i < count; ++i) {
        const QString day = QDate(2026, 12, 15).addDays(-i).toString("dd/MM/yyyy");
        const QString amount = QString::number(-(i + 1) * 1.01, 'f', 2).replace('.', ',');
        const QString end = QString("fin%1").arg(i);
        qsizetype page = -1;
        for (qsizetype p = 0; p < pages.size() && page < 0; ++p) {
            // The word boundaries keep "fin1" from being found in "fin10". The search stops at the
            // first page that has the marker, and the date and the amount must be on that same
            // page.
            if (pages[p].contains(QRegularExpression("\\b" + end + "\\b")))
                page = p;
        }
        QVERIFY2(page >= 0, qPrintable(end));
        QVERIFY2(pages[page].contains(day) && pages[page].contains(amount),
                 qPrintable(QString("%1 %2 page %3").arg(day, amount).arg(page + 1)));
    }
    for (const QString& page : pages) {
        QVERIFY(page.contains("Description/Référence")); // the titles on every page
        // The last page is held to this as well, so another value of count may leave it too short
        // and fail here.
        QVERIFY(page.count(date) >= 40);                 // whole dates
    }
}

// A long PDF tells each page as it is made, in order, then that it is done: what the progress
// window of "Exporter..." shows.
void TestExportCommands::pdfPageParPage() {
    PrintedDocument document(QStringLiteral("Long"));
    document.addTable({{QStringLiteral("Date")}, {QStringLiteral("Description"), {}, true}});
    for (int i = 0; i < 400; ++i)
        document.addRow({QStringLiteral("01/01/2026"), QStringLiteral("Ligne %1").arg(i)});
    QList<QPair<int, int>> told;
    const QByteArray pdf = document.pdf([&](int page, int pages) { told.append({page, pages}); });
    QVERIFY(pdf.startsWith("%PDF"));
    QVERIFY2(told.size() > 5, qPrintable(QString::number(told.size())));
    const int pages = told.front().second;
    // The calls run from page 0 to the last page inclusive: with 8 pages there would be nine, from
    // (0, 8) to (8, 8). The size is checked above before front() is used.
    QCOMPARE(told.size(), pages + 1);
    for (int i = 0; i <= pages; ++i)
        QCOMPARE(told[i], qMakePair(i, pages));
}

// The include of the .moc file below is needed because a class with Q_OBJECT is defined in this
// source file and not in a header.
QTEST_MAIN(TestExportCommands)
#include "tst_ExportCommands.moc"
