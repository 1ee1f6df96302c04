// The "Graphiques" window: what it draws from the store, its texts in French number
// form, its messages on bad input, and the export and printing of a chart.
#include "Conventions.h"
#include "DatePicker.h"
#include "FenetreGraphiques.h"
#include "Fixture.h"
#include "MainContext.h"
#include "Money.h"
#include "Paths.h"
#include "Profile.h"
#include "VerificationDemarrage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QPrinter>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>

namespace {
using Row = TempProgramFolder::Row;

// Courant: +100 on 05/01, -300 of rent on 10/01, a deferred card debit of -100 on 20/02
// that counts from 01/03, +500 on 03/03. Epargne: +1000 on 02/01. Today is 20/02/2026.
struct Setup {
    // Members are built in this order and destroyed in reverse: the date is fixed and the data
    // folder exists before the window is made, and the window goes before the `main` and `dialogs`
    // it was given.
    FixedToday today{QDate(2026, 2, 20)};
    TempProgramFolder folder;
    FakeMain main;
    ScriptedDialogs dialogs;
    TFormGraphiques window{main, dialogs};

    // The threshold is taken as text, not as a number, so that a test can also store one that is
    // no amount, such as "abc".
    explicit Setup(const QString& seuil = QStringLiteral("-250")) {
        main.setComptes({QStringLiteral("Courant"), QStringLiteral("Epargne")});
        folder.addRows(QStringLiteral("Courant"),
                       {{QStringLiteral("X"), QDate(2026, 1, 5), QStringLiteral("Paie"),
                         QStringLiteral("Salaire"), 100},
                        {QString(), QDate(2026, 1, 10), QStringLiteral("Loyer"),
                         QStringLiteral("Loyer"), -300},
                        {QString(), QDate(2026, 2, 20), QStringLiteral("Carte"),
                         QStringLiteral("Divers"), -100, store::TypeDiffere},
                        {QString(), QDate(2026, 3, 3), QStringLiteral("Paie"),
                         QStringLiteral("Salaire"), 500}});
        folder.createAccount(QStringLiteral("Epargne"));
        folder.addRows(QStringLiteral("Epargne"),
                       {{QString(), QDate(2026, 1, 2), QStringLiteral("Dépôt"), QString(), 1000}});
        // Accounts, rows and threshold are all stored before FormActivate, so the window finds
        // them when it is activated.
        store::Profile(store::Paths::persoIni())
            .writeString(store::VerifAuto::Section, store::VerifAuto::Seuil, seuil);
        window.FormActivate();
        setPeriod(QDate(2026, 1, 1), QDate(2026, 4, 30));
    }
    // Controls are found by object name and type. findChild gives null when nothing matches, and
    // the callers use the result at once, so renaming a control in the window means renaming it
    // here.
    template <typename T> T* child(const char* name) {
        return window.findChild<T*>(QString::fromLatin1(name));
    }
    QString text(const char* label) { return child<QLabel>(label)->text(); }
    // The start is set before the end, so for a moment the new start stands beside the old end;
    // only what the window shows after both calls is worth checking.
    void setPeriod(const QDate& debut, const QDate& fin) {
        child<DatePicker>("DateDebut")->setDate(debut);
        child<DatePicker>("DateFin")->setDate(fin);
    }
};
} // namespace

// Each test builds its own Setup, so no rows, settings or queued answers pass from one to the
// next. Qt Test runs a test once for each row of the `_data` slot that bears its name.
class TestFenetreGraphiques : public QObject {
    Q_OBJECT
private slots:
    void balanceThresholdAndHover_data();
    void balanceThresholdAndHover();
    void categoriesAndShares();
    void clickAsksForTheSearch();
    void badInput_data();
    void badInput();
    void exportPngAndPdf();
    void exportRefusals();
    void printsAtThePrintersResolution();
};

// `sousSeuil` is the whole text expected in the threshold label, empty when no day is announced;
// `survol` is the hover text of 01/03, which the threshold must not change.
void TestFenetreGraphiques::balanceThresholdAndHover_data() {
    QTest::addColumn<QChar>("separator");
    QTest::addColumn<QString>("seuil");
    QTest::addColumn<QString>("sousSeuil");
    QTest::addColumn<QString>("survol");
    // The balance is -200 from 10/01 and -300 from 01/03, when the card debit counts, so 01/03 is
    // the first day under -250.
    QTest::newRow("comma") << QChar(u',') << QStringLiteral("-250") << "Sous le seuil le 01/03/2026"
                           << "01/03/2026 : -300,00 €";
    // The threshold is written with the separator of its row. At -300 the balance is only 0.01
    // under it, so losing the decimals would change the result.
    QTest::newRow("point, threshold with decimals")
        << QChar(u'.') << QStringLiteral("-299.99") << "Sous le seuil le 01/03/2026"
        << "01/03/2026 : -300.00 €";
    // Below on 10/01 already, but that day is past: only the days after today count.
    QTest::newRow("below in the past only")
        << QChar(u',') << QStringLiteral("-150") << "Sous le seuil le 21/02/2026"
        << "01/03/2026 : -300,00 €";
    // The lowest balance is -300, well above -1000, so the label stays empty.
    QTest::newRow("never below") << QChar(u',') << QStringLiteral("-1000") << QString()
                                 << "01/03/2026 : -300,00 €";
    QTest::newRow("threshold that is no amount: no line")
        << QChar(u',') << QStringLiteral("abc") << QString() << "01/03/2026 : -300,00 €";
}

void TestFenetreGraphiques::balanceThresholdAndHover() {
    QFETCH(QChar, separator);
    QFETCH(QString, seuil);
    QFETCH(QString, sousSeuil);
    QFETCH(QString, survol);
    // This comes before Setup so that the window reads the threshold and writes its amounts with
    // the separator under test.
    ScopedConventions conventions(separator);
    Setup setup(seuil);
    auto* compte = setup.child<QComboBox>("ComboCompte");
    // The entry for all accounts takes index 0, so the accounts start at index 1; the first of
    // them is the one selected on opening.
    QCOMPARE(compte->itemText(0), QStringLiteral("Tous les comptes"));
    QCOMPARE(compte->currentText(), QStringLiteral("Courant"));
    QCOMPARE(setup.text("LabelSeuil"), sousSeuil);
    // The arguments are the chart, the series or category, and the point. On the balance chart a
    // point is a day counted from 0 at the period's start: 31 days of January and 28 of February
    // make 59 the first of March.
    QCOMPARE(setup.window.texteSurvol(0, 0, 59), survol);
    // Point 9 is 10/01: 100 of pay less 300 of rent leaves -200.
    QCOMPARE(setup.window.texteSurvol(0, 0, 9),
             QStringLiteral("10/01/2026 : -200") + separator + QStringLiteral("00 €"));
    // All accounts added up: the savings lift the sum above every threshold here.
    compte->setCurrentIndex(0);
    // 1000 of savings plus the -300 of the current account makes 700.
    QCOMPARE(setup.window.texteSurvol(0, 0, 59),
             QStringLiteral("01/03/2026 : 700") + separator + QStringLiteral("00 €"));
    QCOMPARE(setup.text("LabelSeuil"), QString());
    // January to April has 31 + 28 + 31 + 30 = 120 days, so the last point is 119 and 120 is the
    // first one outside.
    QVERIFY(setup.window.texteSurvol(0, 0, 120).isEmpty()); // past the period
    QVERIFY(setup.dialogs.boxes.isEmpty());
}

// Chart 1 takes a category and a month, both counted from 0; chart 2 takes a slice, with -1 as
// there is no month to give.
void TestFenetreGraphiques::categoriesAndShares() {
    ScopedConventions conventions(u',');
    Setup setup;
    // Columns, largest debit first: rent in January, the card debit in March, its month
    // of effect; credits only when asked.
    QCOMPARE(setup.window.texteSurvol(1, 0, 0), QStringLiteral("Loyer, janvier 2026 : -300,00 €"));
    // The card debit is dated 20/02, but February must show zero, since a deferred debit belongs
    // to the month in which it counts.
    QCOMPARE(setup.window.texteSurvol(1, 1, 1), QStringLiteral("Divers, février 2026 : 0,00 €"));
    QCOMPARE(setup.window.texteSurvol(1, 1, 2), QStringLiteral("Divers, mars 2026 : -100,00 €"));
    // Only two categories have debits. Salaire has nothing but credits, so there is no third
    // column.
    QVERIFY(setup.window.texteSurvol(1, 2, 0).isEmpty());
    setup.child<QCheckBox>("CheckCredits")->setChecked(true);
    // The deposit has no category and is in Epargne, so these sums take in every account even
    // though Courant is selected. Its 1000 comes before Salaire, which totals 100 + 500 = 600.
    QCOMPARE(setup.window.texteSurvol(1, 0, 0),
             QStringLiteral("(sans catégorie), janvier 2026 : 1000,00 €"));
    QCOMPARE(setup.window.texteSurvol(1, 1, 2), QStringLiteral("Salaire, mars 2026 : 500,00 €"));

    // The credits box is still checked here, yet the slices remain debits: 300 of 400 is 75 %, 100
    // of 400 is 25 %.
    QCOMPARE(setup.window.texteSurvol(2, 0, -1), QStringLiteral("Loyer : 300,00 € (75,0 %)"));
    QCOMPARE(setup.window.texteSurvol(2, 1, -1), QStringLiteral("Divers : 100,00 € (25,0 %)"));
    QVERIFY(setup.window.texteSurvol(2, 2, -1).isEmpty());
    QCOMPARE(setup.child<QTabWidget>("Onglets")->tabText(1), QStringLiteral("Catégories par mois"));
}

// A column asks for its category over its month, within the period; a slice for its
// category over the period, debits only; a click beside the chart asks for nothing.
void TestFenetreGraphiques::clickAsksForTheSearch() {
    Setup setup;
    // The period now starts after the rent of 10/01, which keeps its slice because the monthly
    // sums cover whole months. The search itself must start on the 15th.
    setup.setPeriod(QDate(2026, 1, 15), QDate(2026, 4, 30));
    // The spy has to be connected before the first click, as it records only the signals sent
    // after it is made.
    QSignalSpy asked(&setup.window, &TFormGraphiques::rechercheDemandee);
    setup.window.cliquer(1, 1, 2);  // Divers, March
    setup.window.cliquer(2, 0, -1); // Loyer over the period
    setup.child<QCheckBox>("CheckCredits")->setChecked(true);
    setup.window.cliquer(1, 0, 0); // no category, January: from the period's start
    // The next three clicks hit a column and a slice that do not exist, then the balance chart,
    // which has no category to search for; none may send the signal.
    setup.window.cliquer(1, 7, 0);
    setup.window.cliquer(2, 5, -1);
    setup.window.cliquer(0, 0, 3);
    // The size is checked first because a failed QCOMPARE leaves the test, which keeps the loop
    // below from indexing past the end of the list.
    QCOMPARE(asked.size(), 3);
    // Each entry holds the categories, the first and last day, and true for debits or false for
    // credits. March lies wholly within the period and keeps its 31 days, while January is cut to
    // start on the 15th. No category is sent as one empty string, not as an empty list.
    const QList<QVariantList> expected{
        {QStringList{"Divers"}, QDate(2026, 3, 1), QDate(2026, 3, 31), true},
        {QStringList{"Loyer"}, QDate(2026, 1, 15), QDate(2026, 4, 30), true},
        {QStringList{""}, QDate(2026, 1, 15), QDate(2026, 1, 31), false}};
    for (int i = 0; i < expected.size(); ++i)
        QCOMPARE(asked[i], expected[i]);
}

// An empty `message` means that the period is accepted and the label stays blank.
void TestFenetreGraphiques::badInput_data() {
    QTest::addColumn<QStringList>("comptes");
    QTest::addColumn<QString>("compte");
    QTest::addColumn<QDate>("debut");
    QTest::addColumn<QDate>("fin");
    QTest::addColumn<QString>("message");
    QTest::newRow("end before start")
        << QStringList{"Courant"} << "Courant" << QDate(2026, 3, 1) << QDate(2026, 2, 28)
        << "La date de fin est avant la date de début.";
    // With no account there is nothing to select, so `compte` is empty and the test leaves the
    // combo box alone.
    QTest::newRow("no account") << QStringList{} << QString() << QDate(2026, 1, 1)
                                << QDate(2026, 2, 1) << "Aucun compte : créez d'abord un compte.";
    QTest::newRow("account with no operation")
        << QStringList{"Courant", "Vide"} << "Vide" << QDate(2026, 1, 1) << QDate(2026, 2, 1)
        << "Aucune opération ne compte dans ce solde sur la période.";
    // A long period is not an error: these dates span 7306 daily points, both ends included.
    QTest::newRow("twenty years of days") << QStringList{"Courant"} << "Courant"
                                          << QDate(2010, 1, 1) << QDate(2030, 1, 1) << QString();
}

void TestFenetreGraphiques::badInput() {
    QFETCH(QStringList, comptes);
    QFETCH(QString, compte);
    QFETCH(QDate, debut);
    QFETCH(QDate, fin);
    QFETCH(QString, message);
    Setup setup;
    setup.folder.createAccount(QStringLiteral("Vide"));
    setup.main.setComptes(comptes);
    // Setup has already activated the window with its two accounts; activating it again makes it
    // take up the list of this row.
    setup.window.FormActivate();
    auto* combo = setup.child<QComboBox>("ComboCompte");
    if (!compte.isEmpty())
        combo->setCurrentText(compte);
    setup.setPeriod(debut, fin);
    QCOMPARE(setup.text("LabelMessage"), message);
    // Bad input is reported in the label only, so changing a date never stops the user with a
    // message box.
    QVERIFY(setup.dialogs.boxes.isEmpty());
    // Exporting an empty chart still writes a picture, with its message as title.
    QTemporaryDir dir;
    // The name is queued before the click, because the save dialog is answered while the click is
    // being handled.
    setup.dialogs.saveNames.push_back(dir.filePath(QStringLiteral("vide.png")));
    setup.child<QPushButton>("BtnExporter")->click();
    QVERIFY(!QImage(dir.filePath(QStringLiteral("vide.png"))).isNull());
}

void TestFenetreGraphiques::exportPngAndPdf() {
    Setup setup;
    // The window is made narrower than the 1000 pixels asked of the picture below, so a plain copy
    // of it at its own size would not pass.
    setup.window.resize(900, 600);
    QTemporaryDir dir;
    for (int onglet : {0, 1, 2}) {
        setup.child<QTabWidget>("Onglets")->setCurrentIndex(onglet);
        const QString png = dir.filePath(QStringLiteral("graphique%1").arg(onglet));
        // The suffix is in capitals to check that the format is recognised whatever the case.
        const QString pdf = dir.filePath(QStringLiteral("graphique%1.PDF").arg(onglet));
        // The names are used up in order: the first click writes the PNG, the second the PDF.
        setup.dialogs.saveNames = {png, pdf};
        setup.child<QPushButton>("BtnExporter")->click();
        setup.child<QPushButton>("BtnExporter")->click();
        QVERIFY(setup.dialogs.texts(QStringLiteral("error")).isEmpty());
        // A name without suffix gets ".png"; the picture is drawn, not left blank.
        const QImage image(png + QStringLiteral(".png"));
        QVERIFY(!image.isNull());
        QVERIFY(image.width() >= 1000);
        // One pixel in five is sampled each way. A blank picture would give a single colour;
        // curves, text and their smoothed edges give many more.
        QSet<QRgb> colours;
        for (int y = 0; y < image.height(); y += 5)
            for (int x = 0; x < image.width(); x += 5)
                colours.insert(image.pixel(x, y));
        QVERIFY2(colours.size() > 8, qPrintable(QString::number(colours.size())));
        QFile file(pdf);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Every PDF file begins with these five characters; the size check then rules out a file
        // that holds little more than a header.
        QVERIFY(file.read(5) == "%PDF-");
        QVERIFY(file.size() > 2000);
    }
}

void TestFenetreGraphiques::exportRefusals() {
    Setup setup;
    QTemporaryDir dir;
    const QString kept = dir.filePath(QStringLiteral("ancien.jpg"));
    {
        // The inner block closes the file, and so flushes it, before the export is tried on the
        // same name.
        QFile old(kept);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("older");
    }
    // The first name has a format that is refused, the second a folder that does not exist.
    // Nothing is left for the third click, which stands for a cancelled dialog.
    setup.dialogs.saveNames = {kept, dir.filePath(QStringLiteral("absent/graphique.png"))};
    setup.child<QPushButton>("BtnExporter")->click();
    setup.child<QPushButton>("BtnExporter")->click();
    setup.child<QPushButton>("BtnExporter")->click(); // cancelled: nothing happens
    const QStringList errors = setup.dialogs.texts(QStringLiteral("error"));
    QCOMPARE(errors.size(), 2);
    QVERIFY(errors[0].startsWith(QStringLiteral("Le format « .jpg » n'est pas pris en charge")));
    QVERIFY(errors[1].startsWith(QStringLiteral("Le fichier « ")));
    // The refusal must come before the file is opened for writing, or the old content would be
    // lost.
    QFile old(kept);
    QVERIFY(old.open(QIODevice::ReadOnly));
    QCOMPARE(old.readAll(), QByteArray("older"));
    // Neither failure may leave a partial or temporary file behind.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"ancien.jpg"});
}

void TestFenetreGraphiques::printsAtThePrintersResolution() {
    Setup setup;
    QTemporaryDir dir;
    const QString output = dir.filePath(QStringLiteral("impression.pdf"));
    int resolution = 0;
    // This stands in for the print dialog: it sends the output to a PDF file and notes the
    // resolution; returning true accepts the print.
    setup.dialogs.onPrint = [&](QPrinter& printer) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(output);
        resolution = printer.resolution();
        return true;
    };
    setup.child<QPushButton>("BtnImprimer")->click();
    QVERIFY(setup.dialogs.texts(QStringLiteral("error")).isEmpty());
    // A printer set up at screen resolution would report far less than 300 dots per inch and print
    // a coarse chart.
    QVERIFY2(resolution >= 300, qPrintable(QString::number(resolution)));
    QFile file(output);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(file.read(5) == "%PDF-");

    // Cancelled: nothing printed.
    QFile::remove(output);
    setup.dialogs.onPrint = nullptr;
    setup.child<QPushButton>("BtnImprimer")->click();
    QVERIFY(!QFile::exists(output));
}

// The test class is declared in a .cpp file, so the moc output has to be included below for its
// slots to be known to Qt.
QTEST_MAIN(TestFenetreGraphiques)
#include "tst_FenetreGraphiques.moc"
