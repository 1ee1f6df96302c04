/*
 * Checks the window that shows an account's balance at a date, a line for each category between
 * two dates, and the result of an expression on those categories. Setup writes known operations,
 * and the tests compare the texts worked out from them on screen, in the printed document and in
 * the CSV export. A change of date, account or category list makes the window recompute its lines,
 * and the expression and the printout then use the new balances. Layout, failures and the opening
 * from the main window are covered as well.
 */
#include "AccountStateWindow.h"
#include "Controls.h"
#include "Conventions.h"
#include "CsvExport.h"
#include "DatePicker.h"
#include "FakeMain.h"
#include "FixedToday.h"
#include "MainContext.h"
#include "MainWindow.h"
#include "Paths.h"
#include "Profile.h"
#include "ScopedConventions.h"
#include "ScriptedDialogs.h"
#include "Settings.h"
#include "Table.h"
#include "TempProgramFolder.h"
#include "WindowSet.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QStandardPaths>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>
#include <SQLiteCpp/SQLiteCpp.h>

namespace {
using Row = TempProgramFolder::Row;
// The tests vary the date, the category and the amount; the other fields are fixed.
Row op(const QDate& date, const QString& categorie, double prix) {
    return Row{QString(), date, QStringLiteral("op"), categorie, prix};
}

// Etat is the fixed day on which the tests run and Debut the day one month earlier, the same start
// date the window works out by default.
const QDate Etat(2001, 9, 14);
const QDate Debut(2001, 8, 14);

// A program folder with the account Courant: 1200.25 on 14/09/2001.
struct Setup {
    // Comes first, so the date is fixed before anything that may read it.
    FixedToday today{Etat};
    TempProgramFolder folder;
    FakeMain main;
    ScriptedDialogs dialogs;

    explicit Setup(const QStringList& categories = {"Salaire", "Loyer"}) {
        engine::Settings::saveCategories(categories);
        // On 14/09 the balance is 1234.50 - 34.25 = 1200.25. The -500 of 20/09 falls later and
        // counts once a test moves the date to 30/09, which gives 700.25.
        folder.addRows(QStringLiteral("Courant"),
                       {op({2001, 9, 1}, "Salaire", 1234.5), op({2001, 9, 10}, "Loyer", -34.25),
                        op({2001, 9, 20}, "Loyer", -500)});
    }
    // Writes an internal transfer straight into the shared category table as two rows of the same
    // date: -prix for the category it leaves and +prix for the one it reaches. The two cancel out,
    // and no account table is touched.
    void addTransfer(const QDate& date, const QString& from, const QString& to, double prix) {
        // Opened without the create flag, so a wrong path throws instead of making an empty
        // database.
        SQLite::Database db(folder.file("Data/Compte/Categorie/Categorie.DB").toStdString(),
                            SQLite::OPEN_READWRITE);
        SQLite::Statement insert(db, "INSERT INTO Operations (Description, Prix, Type, "
                                     "Categorie, Date) VALUES ('Virement', ?, 'VirAuto0', ?, ?)");
        for (const auto& [categorie, amount] : {std::pair{from, -prix}, std::pair{to, prix}}) {
            insert.bind(1, amount);
            insert.bind(2, categorie.toStdString());
            insert.bind(3, engine::isoDate(date).toStdString());
            insert.exec();
            // A statement that has run must be reset before new values can be bound for the second
            // row.
            insert.reset();
        }
    }
};

// The category lines sit inside a scroll area, so their own y() is not a position in the window;
// this maps it to one.
int topIn(const QWidget* w, const QWidget* window) {
    return w->mapTo(window, QPoint(0, 0)).y();
}

// Reads LabelCateg1, LabelCateg2 and so on until a number is missing. A gap in the numbering would
// cut the list short, and the line for operations without a category, which has another name, is
// not included.
QStringList lineTexts(const AccountStateWindow& form) {
    QStringList texts;
    for (int i = 1;; ++i) {
        const auto* line = form.findChild<QLabel*>(QStringLiteral("LabelCateg%1").arg(i));
        if (!line)
            return texts;
        texts << line->text();
    }
}

// Reads the settings file again, so it gives what was saved and not what the field shows.
QString storedExpression() {
    return engine::Profile(engine::Paths::persoIni())
        .readString(QStringLiteral("CalculCateg"), QStringLiteral("Calcul"));
}

// Prints to a PDF file and gives its name, or an empty text when nothing was printed.
QString printToPdf(AccountStateWindow& form, ScriptedDialogs& dialogs, const QString& folder) {
    const QString file = QDir(folder).filePath(QStringLiteral("etat.pdf"));
    // Takes the place of the print dialog: it sets up the printer and returns true for accepted.
    // The path is captured by value because the hook stays in dialogs after this function has
    // returned.
    dialogs.onPrint = [file](QPrinter& printer) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(file);
        return true;
    };
    controlOf<QPushButton>(form, "BtnImprimer")->click();
    // Use a folder once: a PDF left there by an earlier print would be taken for the result of
    // this one.
    return QFile::exists(file) ? file : QString();
}

// One text per paragraph of the hidden editor whose document is printed. Empty paragraphs are
// kept, so the tests can use fixed indexes.
QStringList documentLines(const AccountStateWindow& form) {
    return controlOf<QTextEdit>(form, "RichEdit1")->document()->toPlainText().split(u'\n');
}
} // namespace

class TestAccountStateWindow : public QObject {
    Q_OBJECT
private slots:
    void defaultDates_data();
    void defaultDates();
    void controlsAndTabOrder();
    void stateTexts_data();
    void stateTexts();
    void transfersCountWhicheverAccountIsSelected();
    void lineWithoutCategoryAddsUp();
    void layout_data();
    void layout();
    void everyPreviousLineGoes();
    void tallListScrollsInsideTheScreen();
    void noAccountShowsZero();
    void refreshFailures();
    void initialExpression_data();
    void initialExpression();
    void expressionFollowsTypingAndDates();
    void printsTheStateLineByLine();
    void printingWithoutCategoryOrWithFrancs();
    void printCancelledOrFailedPrintsNothing();
    void menuCommandOpensTheWindow();
};

void TestAccountStateWindow::defaultDates_data() {
    QTest::addColumn<QDate>("today");
    QTest::addColumn<QDate>("debut");
    QTest::newRow("mid-month") << QDate(2001, 5, 15) << QDate(2001, 4, 15);
    // One month back, with the day limited to 28 so that the date exists in any month: 31/03
    // becomes 28/02.
    QTest::newRow("day capped at 28") << QDate(2001, 3, 31) << QDate(2001, 2, 28);
    QTest::newRow("28 kept") << QDate(2004, 3, 28) << QDate(2004, 2, 28);
    // Going back from January must also change the year: 10/01/2002 gives 10/12/2001.
    QTest::newRow("January") << QDate(2002, 1, 10) << QDate(2001, 12, 10);
}

void TestAccountStateWindow::defaultDates() {
    QFETCH(QDate, today);
    FixedToday fixed(today);
    TempProgramFolder folder;
    FakeMain main;
    ScriptedDialogs dialogs;
    AccountStateWindow form(main, dialogs);
    // No activation has taken place yet, so the dates must come from the constructor.
    QCOMPARE(controlOf<DatePicker>(form, "DateTime1")->date(), today);
    QTEST(controlOf<DatePicker>(form, "DateTimeDebut")->date(), "debut");
    // The dates are set once: showing the window again keeps what the user chose.
    controlOf<DatePicker>(form, "DateTime1")->setDate(QDate(2001, 1, 2));
    form.FormActivate();
    QCOMPARE(controlOf<DatePicker>(form, "DateTime1")->date(), QDate(2001, 1, 2));
}

void TestAccountStateWindow::controlsAndTabOrder() {
    Setup s;
    AccountStateWindow form(s.main, s.dialogs);
    QCOMPARE(form.windowTitle(), QStringLiteral("Etat du compte"));
    QCOMPARE(controlOf<QLabel>(form, "Label1")->text(), QStringLiteral("Etat du compte"));
    QCOMPARE(controlOf<QLabel>(form, "Label2")->text(), QStringLiteral("au:"));
    QCOMPARE(controlOf<QLabel>(form, "Label3")->text(),
             QStringLiteral("Etat des categories des différents comptes:"));
    QCOMPARE(controlOf<QLabel>(form, "Label4")->text(),
             QStringLiteral("Calcul des débits et crédits à partir du:"));
    QCOMPARE(controlOf<QPushButton>(form, "BtnImprimer")->text(), QStringLiteral("  &Imprimer"));
    QVERIFY(controlOf<QLabel>(form, "LabelEtat")->font().bold() &&
            controlOf<QLabel>(form, "Label3")->font().bold());
    QVERIFY(!controlOf<QComboBox>(form, "ComboCompte")->isEditable());
    QCOMPARE(controlOf<QComboBox>(form, "ComboCompte")->geometry(), QRect(116, 8, 161, 21));
    QCOMPARE(controlOf<DatePicker>(form, "DateTime1")->pos(), QPoint(312, 8));
    QCOMPARE(controlOf<DatePicker>(form, "DateTimeDebut")->pos(), QPoint(312, 69));
    QCOMPARE(controlOf<QLineEdit>(form, "Edit1")->width(), 265);
    QCOMPARE(controlOf<QPushButton>(form, "BtnImprimer")->size(), QSize(97, 25));
    QCOMPARE(form.width(), 450);
    // Labels end before the control on their right.
    QVERIFY(controlOf<QLabel>(form, "Label1")->geometry().right() <
            controlOf<QComboBox>(form, "ComboCompte")->x());
    QVERIFY(controlOf<QLabel>(form, "Label2")->geometry().right() <
            controlOf<DatePicker>(form, "DateTime1")->x());
    QVERIFY(controlOf<QLabel>(form, "Label4")->geometry().right() <
            controlOf<DatePicker>(form, "DateTimeDebut")->x());
    // This editor serves to build the printed document and is not meant to be seen.
    QVERIFY(controlOf<QTextEdit>(form, "RichEdit1")->isHidden());

    // From the top left to the bottom right, as the window lays them out.
    const QList<QWidget*> order{
        controlOf<QComboBox>(form, "ComboCompte"),    controlOf<DatePicker>(form, "DateTime1"),
        controlOf<DatePicker>(form, "DateTimeDebut"), controlOf<QLineEdit>(form, "Edit1"),
        controlOf<QPushButton>(form, "BtnImprimer"),  controlOf<QPushButton>(form, "BtnExporter"),
        controlOf<QTextEdit>(form, "RichEdit1")};
    // Follows the focus chain from the account list and skips widgets that are not in the list,
    // such as the inner parts of a control. The chain is a ring, so the inner loop ends at the
    // latest when it is back at the account list.
    QWidget* w = controlOf<QComboBox>(form, "ComboCompte");
    for (int i = 1; i < order.size(); ++i) {
        do
            w = w->nextInFocusChain();
        while (!order.contains(w));
        QCOMPARE(w->objectName(), order[i]->objectName());
    }
}

void TestAccountStateWindow::stateTexts_data() {
    QTest::addColumn<QChar>("sep");
    QTest::addColumn<bool>("francs");
    QTest::addColumn<QString>("etat");
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("francs off, point")
        << QChar(u'.') << false << "Vous avez 1200.25 € sur ce compte."
        << QStringList{"- Salaire: 1234.50 €   (debit: 0.00€,  credit: 1234.50€).",
                       "- Loyer: -34.25 €   (debit: -34.25€,  credit: 0.00€)."};
    // Francs are euros times 6.55957: 1200.25 gives 7873.12 and 1234.50 gives 8097.79. With francs
    // on, they take the brackets, and the debit and credit follow without any.
    QTest::newRow("francs on, point")
        << QChar(u'.') << true << "Vous avez 1200.25 € sur ce compte. (soit: 7873.12 FF)"
        << QStringList{"- Salaire: 1234.50 € (soit: 8097.79 FF)  debit: 0.00€,  credit: 1234.50€.",
                       "- Loyer: -34.25 € (soit: -224.67 FF)  debit: -34.25€,  credit: 0.00€."};
    QTest::newRow("francs on, comma")
        << QChar(u',') << true << "Vous avez 1200,25 € sur ce compte. (soit: 7873,12 FF)"
        << QStringList{"- Salaire: 1234,50 € (soit: 8097,79 FF)  debit: 0,00€,  credit: 1234,50€.",
                       "- Loyer: -34,25 € (soit: -224,67 FF)  debit: -34,25€,  credit: 0,00€."};
}

void TestAccountStateWindow::stateTexts() {
    QFETCH(QChar, sep);
    // Set before the window exists, so that its first texts already use the separator of the row.
    ScopedConventions conventions(sep);
    Setup s;
    QFETCH(bool, francs);
    s.main.francs = francs;
    s.main.setComptes({"Courant", "Livret"});
    s.folder.createAccount("Livret");
    AccountStateWindow form(s.main, s.dialogs);
    controlOf<DatePicker>(form, "DateTimeDebut")->setDate(Debut);
    form.FormActivate();
    QCOMPARE(controlOf<QComboBox>(form, "ComboCompte")->count(), 2);
    QCOMPARE(controlOf<QComboBox>(form, "ComboCompte")->currentText(), QStringLiteral("Courant"));
    QTEST(controlOf<QLabel>(form, "LabelEtat")->text(), "etat");
    // Compares the whole list, so an extra or missing line fails as well as a wrong amount.
    QTEST(lineTexts(form), "lines");
    QVERIFY(s.dialogs.boxes.isEmpty());
}

// Three accounts and two transfers from A to B: the category lines do not depend on the
// selected account, the account line does.
void TestAccountStateWindow::transfersCountWhicheverAccountIsSelected() {
    Setup s({"A", "B"});
    s.main.setComptes({"Courant", "Joint", "Livret"});
    s.folder.createAccount("Joint");
    s.folder.createAccount("Livret");
    // With the transfers below, category B gets -20 and -40 as debits and 100 + 200 as credits:
    // -60 + 300 = 240. The -1000 lies before the start date and stays out.
    s.folder.addRows("Joint", {op({2001, 9, 2}, "B", -20), op({2000, 12, 31}, "B", -1000)});
    s.folder.addRows("Livret", {op({2001, 9, 3}, "B", -40)});
    s.addTransfer({2001, 9, 5}, "A", "B", 100);
    s.addTransfer({2001, 9, 6}, "A", "B", 200);
    AccountStateWindow form(s.main, s.dialogs);
    form.FormActivate();
    const QStringList expected{"- A: -300.00 €   (debit: -300.00€,  credit: 0.00€).",
                               "- B: 240.00 €   (debit: -60.00€,  credit: 300.00€)."};
    // The window was activated before this separator was set, so the state is refreshed to write
    // the texts again with a point.
    ScopedConventions sep(u'.');
    form.RaffEtat();
    QCOMPARE(lineTexts(form), expected);
    // Index 1 is Joint. Its balance is -20 - 1000 = -1020: the transfers belong to the categories
    // and do not enter it.
    controlOf<QComboBox>(form, "ComboCompte")->setCurrentIndex(1);
    form.ComboCompteChange();
    QCOMPARE(lineTexts(form), expected);
    // The row of 31/12/2000 counts in the account's balance only.
    QCOMPARE(controlOf<QLabel>(form, "LabelEtat")->text(),
             QStringLiteral("Vous avez -1020.00 € sur ce compte."));
}

// Operations without a category get a line of their own, shown, printed and exported, so
// that the lines add up to the balance; none when there is no such operation.
void TestAccountStateWindow::lineWithoutCategoryAddsUp() {
    ScopedConventions sep(u'.');
    Setup s;
    // The balance becomes 1200.25 - 100 + 50.75 = 1151.00. The three lines give the same sum:
    // 1234.50 - 34.25 - 49.25.
    s.folder.addRows("Courant", {op({2001, 9, 5}, "", -100), op({2001, 9, 6}, "", 50.75)});
    AccountStateWindow form(s.main, s.dialogs);
    controlOf<DatePicker>(form, "DateTimeDebut")->setDate(Debut);
    form.FormActivate();
    QCOMPARE(controlOf<QLabel>(form, "LabelEtat")->text(),
             QStringLiteral("Vous avez 1151.00 € sur ce compte."));
    const QString line = QStringLiteral("- (sans catégorie): -49.25 €   (debit: -100.00€,  credit: "
                                        "50.75€).");
    QCOMPARE(controlOf<QLabel>(form, "LabelSansCategorie")->text(), line);
    QCOMPARE(lineTexts(form).size(), 2); // the categories' lines stay as they were
    QCOMPARE(topIn(controlOf<QLabel>(form, "LabelSansCategorie"), &form),
             topIn(controlOf<QLabel>(form, "LabelCateg2"), &form) + 16);
    // The extra line takes 16 pixels like the others, so the expression field moves down as it
    // would for three categories, to 136.
    QCOMPARE(controlOf<QLineEdit>(form, "Edit1")->y(), 72 + 3 * 16 + 16);

    QVERIFY(!printToPdf(form, s.dialogs, s.folder.path()).isEmpty());
    const QStringList printed = documentLines(form);
    // Three empty lines, the balance, an empty line, the heading and the two categories come
    // first, which puts this line at index 8 and the closing sentence at 9.
    QCOMPARE(printed.value(8), QStringLiteral("        ") + line);
    QVERIFY(printed.value(9).startsWith(QStringLiteral("Le calcul des débits")));

    const QString exported =
        QString::fromUtf8(engine::accountStateCsv("Courant", Etat, Debut, {"Courant"}));
    // The export writes decimal commas even though the window uses a point in this test.
    QVERIFY2(exported.contains(QStringLiteral("\r\n(sans catégorie);-49,25;-100,00;50,75\r\n")),
             qPrintable(exported));

    // Every operation given a category: the line goes.
    SQLite::Database db(s.folder.file("Data/Compte/Courant.DB").toStdString(),
                        SQLite::OPEN_READWRITE);
    db.exec("UPDATE Operations SET Categorie = 'Loyer' WHERE Categorie = ''");
    // The table was changed directly, so the window has to be told to compute again.
    form.DateTime1Change();
    // findChild also returns hidden widgets, so the label must really be removed by the refresh
    // and not just hidden.
    QVERIFY(!form.findChild<QLabel*>("LabelSansCategorie"));
    QVERIFY(!engine::accountStateCsv("Courant", Etat, Debut, {"Courant"}).contains("sans cat"));
}

void TestAccountStateWindow::layout_data() {
    QTest::addColumn<int>("categories");
    QTest::addColumn<int>("lastLineTop");
    QTest::addColumn<int>("editTop");
    QTest::addColumn<int>("buttonTop");
    QTest::addColumn<int>("outerHeight");
    // With no category there is no last line to measure; -1 fills the column and is not read.
    QTest::newRow("none") << 0 << -1 << 88 << 109 << 164;
    // Lines start at 88 and take 16 pixels each: the fifth is at 88 + 4 x 16 = 152 and the field
    // at 88 + 5 x 16 = 168. The button is 21 lower, at 189, and the outer height is 55 more, 244.
    QTest::newRow("five") << 5 << 152 << 168 << 189 << 244;
}

void TestAccountStateWindow::layout() {
    QFETCH(int, categories);
    QStringList names;
    for (int i = 1; i <= categories; ++i)
        names << QStringLiteral("Cat%1").arg(i);
    Setup s(names);
    AccountStateWindow form(s.main, s.dialogs);
    form.FormActivate();
    form.show(); // as the modal loop shows it, after the activation
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QCOMPARE(lineTexts(form).size(), categories);
    if (categories > 0) {
        // Measured in the window and not in the scroll area that holds the label.
        QCOMPARE(topIn(form.findChild<QLabel*>("LabelCateg1"), &form), 88);
        QTEST(topIn(form.findChild<QLabel*>(QStringLiteral("LabelCateg%1").arg(categories)), &form),
              "lastLineTop");
        QCOMPARE(form.findChild<QLabel*>("LabelCateg1")->mapTo(&form, QPoint()).x(), 16);
    }
    QTEST(controlOf<QLineEdit>(form, "Edit1")->y(), "editTop");
    QTEST(controlOf<QLabel>(form, "Label6")->y(), "editTop");
    QCOMPARE(controlOf<QLabel>(form, "Label6")->x(), 273);
    QTEST(controlOf<QPushButton>(form, "BtnImprimer")->y(), "buttonTop");
    // The outer height counts a 25-pixel dialog frame around the client area.
    QTEST(form.height() + 25, "outerHeight");
    QCOMPARE(controlOf<QPushButton>(form, "BtnImprimer")->x(), 176);
}

// More lines than the old limit of 24, then a shorter list: each refresh shows exactly
// the current list.
void TestAccountStateWindow::everyPreviousLineGoes() {
    ScopedConventions sep(u'.');
    QStringList names;
    for (int i = 1; i <= 30; ++i)
        names << QStringLiteral("Cat%1").arg(i);
    Setup s(names);
    AccountStateWindow form(s.main, s.dialogs);
    form.FormActivate();
    // A second refresh of the same list: if the first lines were kept, there would be 60 labels.
    form.DateTime1Change();
    QCOMPARE(lineTexts(form).size(), 30);
    // Counts every label with such a name. lineTexts alone would miss leftovers, because it takes
    // just one label for each number.
    QCOMPARE(form.findChildren<QLabel*>(QRegularExpression("^LabelCateg")).size(), 30);
    QVERIFY(s.dialogs.boxes.isEmpty());

    // FinValCatTable has to be treated as a plain category name: it must neither end the list nor
    // hide Loyer, which comes after it.
    engine::Settings::saveCategories({"Salaire", "FinValCatTable", "Loyer"});
    form.DateTime1Change();
    QCOMPARE(form.findChildren<QLabel*>(QRegularExpression("^LabelCateg")).size(), 3);
    QCOMPARE(form.soldesCategories().size(), size_t(3));
    QCOMPARE(form.soldesCategories()[2].nom, QStringLiteral("Loyer"));
    // The category after "FinValCatTable" is found by the expression too.
    s.folder.addRows("Courant", {op({2001, 9, 2}, "FinValCatTable", 10)});
    form.DateTime1Change();
    controlOf<QLineEdit>(form, "Edit1")->setText("FinValCatTable+Loyer");
    // 10 for FinValCatTable and -34.25 for Loyer make -24.25.
    QCOMPARE(controlOf<QLabel>(form, "Label6")->text(), QStringLiteral("= -24.25 €"));
}

void TestAccountStateWindow::tallListScrollsInsideTheScreen() {
    QStringList names;
    for (int i = 1; i <= 80; ++i)
        names << QStringLiteral("Catégorie numéro %1").arg(i);
    Setup s(names);
    AccountStateWindow form(s.main, s.dialogs);
    form.FormActivate();
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    const int screenHeight = form.screen()->availableGeometry().height();
    // Makes sure the test means something: 80 lines need 1444 pixels, which must be more than the
    // screen offers, or no scrolling would be needed.
    QVERIFY(80 * 16 + 164 > screenHeight);
    QVERIFY(form.height() + 25 <= screenHeight);
    QCOMPARE(lineTexts(form).size(), 80);
    QVERIFY(controlOf<QScrollArea>(form, "ListeCategories")->verticalScrollBarPolicy() ==
            Qt::ScrollBarAlwaysOn);
    const QRect area = controlOf<QScrollArea>(form, "ListeCategories")->geometry();
    QCOMPARE(area.top(), 88);
    // bottom() of a QRect is its last row of pixels, so one more is where the field starts, right
    // under the area.
    QCOMPARE(controlOf<QLineEdit>(form, "Edit1")->y(), area.bottom() + 1);
    QCOMPARE(controlOf<QPushButton>(form, "BtnImprimer")->y(),
             controlOf<QLineEdit>(form, "Edit1")->y() + 21);
    QVERIFY(controlOf<QPushButton>(form, "BtnImprimer")->geometry().bottom() < form.height());
    // The last line can be scrolled into view.
    auto* last = form.findChild<QLabel*>("LabelCateg80");
    controlOf<QScrollArea>(form, "ListeCategories")->ensureWidgetVisible(last);
    const int lastTop =
        last->mapTo(controlOf<QScrollArea>(form, "ListeCategories")->viewport(), QPoint()).y();
    // The last line must be visible over its full 16 pixels, not just touch the edge of the area.
    QVERIFY(lastTop >= 0 &&
            lastTop + 16 <= controlOf<QScrollArea>(form, "ListeCategories")->viewport()->height());
}

// With no account the account line shows zero; the categories, which the internal
// transfers feed too, and the expression are computed as usual.
void TestAccountStateWindow::noAccountShowsZero() {
    ScopedConventions sep(u',');
    Setup s({"A", "B"});
    s.main.francs = true;
    s.addTransfer({2001, 9, 5}, "A", "B", 100);
    s.addTransfer({2001, 9, 20}, "A", "B", 50); // after the state's date
    AccountStateWindow form(s.main, s.dialogs);
    controlOf<DatePicker>(form, "DateTimeDebut")->setDate(Debut);
    // The expression is entered before any balance has been computed; the activation has to work
    // out its value.
    controlOf<QLineEdit>(form, "Edit1")->setText("B-A");
    // Emptied after the window was built, so the activation must cope with a list that no longer
    // has an account.
    s.main.setComptes({});
    form.FormActivate();
    QCOMPARE(s.dialogs.boxes.size(), 0);
    QCOMPARE(controlOf<QComboBox>(form, "ComboCompte")->count(), 0);
    QCOMPARE(controlOf<QLabel>(form, "LabelEtat")->text(),
             QStringLiteral("Vous avez 0,00 € sur ce compte. (soit: 0,00 FF)"));
    QCOMPARE(lineTexts(form),
             QStringList({"- A: -100,00 € (soit: -655,96 FF)  debit: -100,00€,  credit: 0,00€.",
                          "- B: 100,00 € (soit: 655,96 FF)  debit: 0,00€,  credit: 100,00€."}));
    // B - A is 100 - (-100) = 200; the transfer of 20/09 comes after the state's date and does not
    // count yet.
    QVERIFY2(controlOf<QLabel>(form, "Label6")->text().contains(QStringLiteral("200,00")),
             qPrintable(controlOf<QLabel>(form, "Label6")->text()));

    // The date and the printing work on the same zero.
    controlOf<DatePicker>(form, "DateTime1")->setDate(QDate(2001, 9, 30));
    QCOMPARE(s.dialogs.boxes.size(), 0);
    // Setting the date is enough to start a refresh. The transfer of 50 now counts, so A goes from
    // -100 to -150.
    QVERIFY(lineTexts(form).first().startsWith(QStringLiteral("- A: -150,00 €")));
    QTemporaryDir pdf;
    QVERIFY(!printToPdf(form, s.dialogs, pdf.path()).isEmpty());
    // The printed line keeps its quotes around an empty account name.
    QVERIFY(documentLines(form).contains(
        QStringLiteral("Solde du compte '' le 30/09/2001: 0,00 € (soit: 0,00 FF)")));
    QCOMPARE(s.dialogs.texts("error"), QStringList());
}

void TestAccountStateWindow::refreshFailures() {
    Setup s;
    AccountStateWindow form(s.main, s.dialogs);
    // Removed once the window is built, so that the failure happens in the refresh started by the
    // activation.
    QVERIFY(QFile::remove(s.folder.file("Data/Compte/Categorie/Categorie.DB")));
    form.FormActivate();
    QCOMPARE(s.dialogs.texts("error").size(), 1);
    // Two categories are saved, but a refresh that failed must not leave lines with wrong or
    // partial amounts.
    QVERIFY(lineTexts(form).isEmpty());
}

void TestAccountStateWindow::initialExpression_data() {
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("shown");
    // Without a stored expression the window adds up the categories, joined by plus signs in the
    // order of the list.
    QTest::newRow("nothing stored: every category") << ""
                                                    << "Salaire+Loyer";
    QTest::newRow("stored text") << "Salaire - Loyer"
                                 << "Salaire - Loyer";
    // A plus sign at the end has nothing to add, so it is dropped.
    QTest::newRow("stored text ending with +") << "Salaire+"
                                               << "Salaire";
}

void TestAccountStateWindow::initialExpression() {
    QFETCH(QString, stored);
    Setup s;
    // An empty row writes nothing at all, so the key is missing from the settings as on a first
    // start.
    if (!stored.isEmpty())
        engine::Profile(engine::Paths::persoIni()).writeString("CalculCateg", "Calcul", stored);
    ScopedConventions sep(u'.');
    AccountStateWindow form(s.main, s.dialogs);
    QTEST(controlOf<QLineEdit>(form, "Edit1")->text(), "shown");
    // No balance has been computed before the activation, so any expression is worth zero.
    QCOMPARE(controlOf<QLabel>(form, "Label6")->text(), QStringLiteral("= 0.00 €"));
    // The constructor also saves the text it shows, so the default and the shortened expression
    // are stored without any typing.
    QTEST(storedExpression(), "shown");
    form.FormActivate();
    QVERIFY(controlOf<QLabel>(form, "Label6")->text() != QStringLiteral("= 0.00 €"));
}

void TestAccountStateWindow::expressionFollowsTypingAndDates() {
    ScopedConventions sep(u',');
    Setup s;
    s.main.francs = true;
    AccountStateWindow form(s.main, s.dialogs);
    form.FormActivate();
    controlOf<QLineEdit>(form, "Edit1")->clear();
    controlOf<QLineEdit>(form, "Edit1")->setFocus();
    QStringList shown;
    // Typed key by key, so the expression is worked out after each one, including on unfinished
    // texts such as "Salaire+". None of them may open a dialog.
    for (const QChar c : QStringLiteral("Salaire+Loyer")) {
        QTest::keyClick(controlOf<QLineEdit>(form, "Edit1"), c.toLatin1());
        shown << controlOf<QLabel>(form, "Label6")->text();
    }
    QCOMPARE(shown[6], QStringLiteral("= 1234,50 € (soit: 8097,79 FF)")); // "Salaire"
    QCOMPARE(shown.last(), QStringLiteral("= 1200,25 € (soit: 7873,12 FF)"));
    QCOMPARE(storedExpression(), QStringLiteral("Salaire+Loyer"));
    // The result grows longer with francs but stays where it was.
    QCOMPARE(controlOf<QLabel>(form, "Label6")->x(), 273);

    // A later date: the same text on the new balances (the rent of 20/09 now counts).
    controlOf<DatePicker>(form, "DateTime1")->setDate(QDate(2001, 9, 30));
    // The account's later row of -500 brings Loyer to -534.25, and 1234.50 - 534.25 = 700.25. The
    // expression was not typed again.
    QCOMPARE(controlOf<QLabel>(form, "Label6")->text(),
             QStringLiteral("= 700,25 € (soit: 4593,34 FF)"));
    QVERIFY(s.dialogs.boxes.isEmpty());
}

void TestAccountStateWindow::printsTheStateLineByLine() {
    ScopedConventions sep(u'.');
    Setup s;
    AccountStateWindow form(s.main, s.dialogs);
    controlOf<DatePicker>(form, "DateTimeDebut")->setDate(Debut);
    form.FormActivate();
    // A later date: the balance and the lines of the refresh it caused.
    controlOf<DatePicker>(form, "DateTime1")->setDate(QDate(2001, 9, 30));
    const QString pdf = printToPdf(form, s.dialogs, s.folder.path());
    QVERIFY(!pdf.isEmpty());
    // The whole document, empty lines included. Its dates and amounts are those after the change
    // to 30/09, so a print that used the first state would fail here.
    const QStringList expected{
        "",
        "",
        "",
        "Solde du compte 'Courant' le 30/09/2001: 700.25 €",
        "",
        "Etat des catégories des differents comptes:",
        "        - Salaire: 1234.50 €   (debit: 0.00€,  credit: 1234.50€).",
        "        - Loyer: -534.25 €   (debit: -534.25€,  credit: 0.00€).",
        "Le calcul des débits et crédits des catégories s'est fait entre le 14/08/2001 et le "
        "30/09/2001."};
    QCOMPARE(documentLines(form), expected);

    QTextDocument* document = controlOf<QTextEdit>(form, "RichEdit1")->document();
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        // An empty paragraph holds no fragment, so there is no character format to read.
        if (block.text().isEmpty())
            continue;
        const QTextCharFormat format = block.begin().fragment().charFormat();
        // Block 3 is the balance and block 5 the heading; the other lines must not be bold.
        const bool bold = block.blockNumber() == 3 || block.blockNumber() == 5;
        QCOMPARE(format.font().bold(), bold);
        QCOMPARE(format.font().pointSize(), 12);
        // The sans-serif font of every printed document.
        const QString family = QFontInfo(format.font()).family();
        // QFontInfo names the font really used after substitution, which depends on what is
        // installed, so either of the two is accepted.
        QVERIFY2(family == "Liberation Sans" || family == "DejaVu Sans", qPrintable(family));
    }

    const QString pdftotext = QStandardPaths::findExecutable("pdftotext");
    // Reading the file back needs an outside tool. Where it is missing the test counts as skipped,
    // but the checks above have already been made.
    if (pdftotext.isEmpty())
        QSKIP("pdftotext is not installed: the printed file is not read back");
    QProcess process;
    process.start(pdftotext, {"-layout", pdf, "-"});
    QVERIFY(process.waitForFinished());
    QStringList printed;
    // Empty lines and runs of spaces are dropped here and from the expected texts, since the tool
    // chooses its own spacing. The order and the words still have to match.
    for (const QString& line : QString::fromUtf8(process.readAllStandardOutput()).split(u'\n')) {
        if (!line.trimmed().isEmpty() && line.trimmed() != "\f")
            printed << line.trimmed().simplified();
    }
    QStringList nonEmpty;
    for (const QString& line : expected) {
        if (!line.isEmpty())
            nonEmpty << line.simplified();
    }
    // Each paragraph must fit on one printed line; one that wrapped would come back as two and
    // fail.
    QCOMPARE(printed, nonEmpty);
}

void TestAccountStateWindow::printingWithoutCategoryOrWithFrancs() {
    ScopedConventions sep(u',');
    // The empty list is given explicitly, as Setup() alone would save Salaire and Loyer.
    Setup s(QStringList{});
    s.main.francs = true;
    AccountStateWindow form(s.main, s.dialogs);
    form.FormActivate();
    QVERIFY(!printToPdf(form, s.dialogs, s.folder.path()).isEmpty());
    const QStringList lines = documentLines(form);
    // The operations still carry Salaire and Loyer, which are no longer in the list. They get no
    // line, not even the one for operations without a category, so the closing sentence directly
    // follows the heading.
    QCOMPARE(lines.size(), 7);
    QCOMPARE(lines[3], QStringLiteral("Solde du compte 'Courant' le 14/09/2001: 1200,25 € (soit: "
                                      "7873,12 FF)"));
    QCOMPARE(lines[5], QStringLiteral("Etat des catégories des differents comptes:"));
    QVERIFY(lines[6].startsWith("Le calcul des débits et crédits des catégories"));
}

void TestAccountStateWindow::printCancelledOrFailedPrintsNothing() {
    Setup s;
    AccountStateWindow form(s.main, s.dialogs);
    form.FormActivate();
    // A marker: if the text is still there afterwards, the document was not rebuilt.
    controlOf<QTextEdit>(form, "RichEdit1")->setPlainText("avant");
    // No onPrint hook has been set, so the scripted print dialog answers as if it had been
    // cancelled.
    controlOf<QPushButton>(form, "BtnImprimer")->click(); // the dialog is cancelled
    QCOMPARE(s.dialogs.texts("print").size(), 1);
    QCOMPARE(controlOf<QTextEdit>(form, "RichEdit1")->toPlainText(), QStringLiteral("avant"));

    // A printer that cannot start the document says so.
    s.dialogs.onPrint = [&](QPrinter& printer) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        // The folder does not exist, so the file cannot be created and the painter fails to start.
        printer.setOutputFileName(s.folder.file("absent/etat.pdf"));
        return true;
    };
    // Must come before the click that causes the warning. QtTest also fails the test if the
    // message does not appear.
    QTest::ignoreMessage(QtWarningMsg, "QPainter::begin(): Returned false");
    controlOf<QPushButton>(form, "BtnImprimer")->click();
    QCOMPARE(s.dialogs.texts("error").size(), 1);
    s.dialogs.clear();
    // The marker is put back for the next attempt, which must leave it untouched.
    controlOf<QTextEdit>(form, "RichEdit1")->setPlainText("avant");

    // A balance that cannot be computed stops before anything is printed.
    QVERIFY(QFile::remove(s.folder.file("Data/Compte/Courant.DB")));
    // The dialog would accept this time, so the missing account table is what has to stop the
    // print, with one error and before the document is changed.
    QVERIFY(printToPdf(form, s.dialogs, s.folder.path()).isEmpty());
    QCOMPARE(s.dialogs.texts("error").size(), 1);
    QCOMPARE(controlOf<QTextEdit>(form, "RichEdit1")->toPlainText(), QStringLiteral("avant"));
}

void TestAccountStateWindow::menuCommandOpensTheWindow() {
    FixedToday today(Etat);
    TempProgramFolder folder;
    ScriptedDialogs dialogs;
    MainWindow main(dialogs, MainWindow::Options{false});
    // The command is disabled as long as the window it opens has not been made; createWindows
    // enables it.
    QVERIFY(!controlOf<QAction>(main, "Etatcompte1")->isEnabled());
    createWindows(main, dialogs);
    QVERIFY(controlOf<QAction>(main, "Etatcompte1")->isEnabled());
    QString shownAccount;
    // Runs in place of the modal loop, so it sees the window in the state the user would find.
    // Courant in the list shows that the accounts were loaded before the window opened.
    dialogs.onExec = [&](QDialog& dialog) {
        shownAccount = dialog.findChild<QComboBox*>("ComboCompte")->currentText();
        return 0;
    };
    controlOf<QAction>(main, "Etatcompte1")->trigger();
    QCOMPARE(dialogs.texts("exec"), QStringList{"Form8"});
    QCOMPARE(shownAccount, QStringLiteral("Courant"));
    QVERIFY(dialogs.texts("error").isEmpty());
}

QTEST_MAIN(TestAccountStateWindow)
#include "tst_AccountStateWindow.moc"
