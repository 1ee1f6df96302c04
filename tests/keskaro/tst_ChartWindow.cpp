// The "Graphiques" window: what it draws from the engine, its texts in French number
// form, its messages on bad input, and the export and printing of a chart.
#include "AmountText.h"
#include "ChartFigures.h"
#include "ChartWindow.h"
#include "Conventions.h"
#include "DatePicker.h"
#include "FakeMain.h"
#include "FixedToday.h"
#include "MainContext.h"
#include "OperationTypes.h"
#include "Paths.h"
#include "Profile.h"
#include "ScopedConventions.h"
#include "ScriptedDialogs.h"
#include "Search.h"
#include "SearchResultsModel.h"
#include "StartupCheck.h"
#include "TempProgramFolder.h"
#include "generate.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGraphicsTextItem>
#include <QGraphicsView>
#include <QImage>
#include <QLabel>
#include <QPrinter>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>

namespace {
using Row = TempProgramFolder::Row;

// Courant: +100 on 05/01, -300 of rent on 10/01, a deferred card debit of -100 on 20/02
// that counts from 01/03, +500 on 03/03. Epargne: +1000 on 02/01. Today is 20/02/2026.
struct Setup {
    // Declared before the window, so that it is built under the fixed day and the temporary folder
    // and destroyed ahead of them.
    FixedToday today{QDate(2026, 2, 20)};
    TempProgramFolder folder;
    FakeMain main;
    ScriptedDialogs dialogs;
    ChartWindow window{main, dialogs};

    // The balance of Courant is 0 at first, 100 from 05/01, -200 from 10/01, -300 from 01/03 and
    // 200 from 03/03; a threshold is judged against these figures. It is written to the settings
    // as text before FormActivate(), and may be no number at all.
    explicit Setup(const QString& seuil = QStringLiteral("-250")) {
        main.setComptes({QStringLiteral("Courant"), QStringLiteral("Epargne")});
        folder.addRows(QStringLiteral("Courant"),
                       {{QStringLiteral("X"), QDate(2026, 1, 5), QStringLiteral("Paie"),
                         QStringLiteral("Salaire"), 100},
                        {QString(), QDate(2026, 1, 10), QStringLiteral("Loyer"),
                         QStringLiteral("Loyer"), -300},
                        {QString(), QDate(2026, 2, 20), QStringLiteral("Carte"),
                         QStringLiteral("Divers"), -100, engine::TypeDiffere},
                        {QString(), QDate(2026, 3, 3), QStringLiteral("Paie"),
                         QStringLiteral("Salaire"), 500}});
        folder.createAccount(QStringLiteral("Epargne"));
        // A row without a category, which the charts show as "(sans catégorie)".
        folder.addRows(QStringLiteral("Epargne"),
                       {{QString(), QDate(2026, 1, 2), QStringLiteral("Dépôt"), QString(), 1000}});
        engine::Profile(engine::Paths::persoIni())
            .writeString(engine::StartupCheckKeys::Section, engine::StartupCheckKeys::Seuil, seuil);
        window.FormActivate();
        // Set after the activation to give the tests a known period of 120 days, January to April.
        setPeriod(QDate(2026, 1, 1), QDate(2026, 4, 30));
    }
    // The name must be the widget's object name and T its type or a base of it; otherwise the
    // result is null.
    template <typename T> T* child(const char* name) {
        return window.findChild<T*>(QString::fromLatin1(name));
    }
    QString text(const char* label) { return child<QLabel>(label)->text(); }
    // The two dates change one after the other, so the window passes through the new start with
    // the old end; a start past the old end makes the period reversed for that moment.
    void setPeriod(const QDate& debut, const QDate& fin) {
        child<DatePicker>("DateDebut")->setDate(debut);
        child<DatePicker>("DateFin")->setDate(fin);
    }
};
} // namespace

// Reads and clicks the charts without a mouse, through texteSurvol() and cliquer(). Both take a
// tab, 0 for the balance, 1 for the months and 2 for the shares, then a group and a position. On
// tab 0 the position is a day counted from the start of the period, on tab 1 a month counted from
// its first month, and a slice of tab 2 takes -1. An empty text means that nothing is drawn there,
// which the loops use to find the end of a list.
class TestChartWindow : public QObject {
    Q_OBJECT
private slots:
    void balanceThresholdAndHover_data();
    void balanceThresholdAndHover();
    void categoriesAndShares();
    void noCategoryStandsApart();
    void creditsAboveDebitsBelow();
    void messagesBelongToTheirTab();
    void axesStartClean_data();
    void axesStartClean();
    void clickAsksForTheSearch();
    void clickSearchesTheFigure_data();
    void clickSearchesTheFigure();
    void badInput_data();
    void badInput();
    void exportPngAndPdf();
    void exportRefusals();
    void printsAtThePrintersResolution();
};

void TestChartWindow::balanceThresholdAndHover_data() {
    QTest::addColumn<QChar>("separator");
    QTest::addColumn<QString>("seuil");
    QTest::addColumn<QString>("sousSeuil");
    QTest::addColumn<QString>("survol");
    QTest::newRow("comma") << QChar(u',') << QStringLiteral("-250") << "Sous le seuil le 01/03/2026"
                           << "01/03/2026 : -300,00 €";
    // The balance of -300 passes this threshold by one cent only.
    QTest::newRow("point, threshold with decimals")
        << QChar(u'.') << QStringLiteral("-299.99") << "Sous le seuil le 01/03/2026"
        << "01/03/2026 : -300.00 €";
    // Today's balance is below already: never "below tomorrow".
    QTest::newRow("already below, since a day of the period")
        << QChar(u',') << QStringLiteral("-150") << "Déjà sous le seuil depuis le 10/01/2026"
        << "01/03/2026 : -300,00 €";
    // The balance is 0 and then 100 before it falls, under 150 from the first day, so there is no
    // crossing to put a date on.
    QTest::newRow("already below from the period's start")
        << QChar(u',') << QStringLiteral("150") << "Déjà sous le seuil"
        << "01/03/2026 : -300,00 €";
    QTest::newRow("never below") << QChar(u',') << QStringLiteral("-1000") << QString()
                                 << "01/03/2026 : -300,00 €";
    QTest::newRow("threshold that is no amount: no line")
        << QChar(u',') << QStringLiteral("abc") << QString() << "01/03/2026 : -300,00 €";
}

void TestChartWindow::balanceThresholdAndHover() {
    QFETCH(QChar, separator);
    QFETCH(QString, seuil);
    QFETCH(QString, sousSeuil);
    QFETCH(QString, survol);
    ScopedConventions conventions(separator);
    Setup setup(seuil);
    auto* compte = setup.child<QComboBox>("ComboCompte");
    QCOMPARE(compte->itemText(0), QStringLiteral("Tous les comptes"));
    QCOMPARE(compte->currentText(), QStringLiteral("Courant"));
    QCOMPARE(setup.text("LabelSeuil"), sousSeuil);
    // Day 59 counted from 01/01 is 01/03, when the card debit of 20/02 takes effect: 100 - 300 -
    // 100 gives -300.
    QCOMPARE(setup.window.texteSurvol(0, 0, 59), survol);
    QCOMPARE(setup.window.texteSurvol(0, 0, 9),
             QStringLiteral("10/01/2026 : -200") + separator + QStringLiteral("00 €"));
    // All accounts added up: the savings lift the sum above every threshold here.
    compte->setCurrentIndex(0);
    // Epargne adds its 1000 to the -300 of Courant.
    QCOMPARE(setup.window.texteSurvol(0, 0, 59),
             QStringLiteral("01/03/2026 : 700") + separator + QStringLiteral("00 €"));
    // On 01/01 the sum is still 0, below the threshold of 150, but a dip that ended before today
    // is not announced.
    QCOMPARE(setup.text("LabelSeuil"), QString());
    // The 120 days have the positions 0 to 119.
    QVERIFY(setup.window.texteSurvol(0, 0, 120).isEmpty()); // past the period
    QVERIFY(setup.dialogs.boxes.isEmpty());
}

void TestChartWindow::categoriesAndShares() {
    ScopedConventions conventions(u',');
    Setup setup;
    // Columns, largest debit first: rent in January, the card debit in March, its month
    // of effect; credits only when asked.
    QCOMPARE(setup.window.texteSurvol(1, 0, 0), QStringLiteral("Loyer, janvier 2026 : -300,00 €"));
    QCOMPARE(setup.window.texteSurvol(1, 1, 1), QStringLiteral("Divers, février 2026 : 0,00 €"));
    QCOMPARE(setup.window.texteSurvol(1, 1, 2), QStringLiteral("Divers, mars 2026 : -100,00 €"));
    // Only Loyer and Divers have debits, so there is no third group.
    QVERIFY(setup.window.texteSurvol(1, 2, 0).isEmpty());
    setup.child<QCheckBox>("CheckCredits")->setChecked(true);
    // Thousands grouped as the desktop does.
    const QString group = engine::amountLocale().groupSeparator();
    // With credits counted the ranking changes: 1000 without category, 600 for Salaire, and only
    // then the 300 of Loyer. The 1000 comes from Epargne while the combo box is on Courant, so the
    // columns do not follow the selected account.
    QCOMPARE(setup.window.texteSurvol(1, 0, 0),
             QStringLiteral("(sans catégorie), janvier 2026, crédits : 1") + group +
                 QStringLiteral("000,00 €"));
    QCOMPARE(setup.window.texteSurvol(1, 1, 2),
             QStringLiteral("Salaire, mars 2026, crédits : 500,00 €"));

    // The shares of the debits carry their sign, as the search that a click opens totals them.
    QCOMPARE(setup.window.texteSurvol(2, 0, -1), QStringLiteral("Loyer : -300,00 € (75,0 %)"));
    // Credits are still ticked, but the shares remain those of the debits: 300 and 100 out of 400.
    QCOMPARE(setup.window.texteSurvol(2, 1, -1), QStringLiteral("Divers : -100,00 € (25,0 %)"));
    QVERIFY(setup.window.texteSurvol(2, 2, -1).isEmpty());
    QCOMPARE(setup.child<QTabWidget>("Onglets")->tabText(1), QStringLiteral("Catégories par mois"));
}

// The operations without a category have a colour that no category of the list comes near,
// nor "Autres".
void TestChartWindow::noCategoryStandsApart() {
    Setup setup;
    // Two colours count as apart if one of three gaps is wide enough. Hue is an angle, so 350 and
    // 10 are 20 degrees apart, not 340, and it is compared only when both colours are saturated
    // enough for it to mean something: Qt gives -1 for a grey.
    const auto apart = [](const QColor& a, const QColor& b) {
        const int hues = std::abs(a.hsvHue() - b.hsvHue());
        const bool bothColoured = a.hsvSaturation() > 60 && b.hsvSaturation() > 60;
        return (bothColoured && std::min(hues, 360 - hues) > 25) ||
               std::abs(a.hsvSaturation() - b.hsvSaturation()) > 90 ||
               std::abs(a.value() - b.value()) > 70;
    };
    const QColor none = setup.window.couleur(QString(), {QString()});
    QStringList names = setup.main.categories();
    // Makes sure that the list of categories is not empty before the loop below relies on it;
    // either spelling will do.
    QVERIFY(names.contains(QStringLiteral("Epargne")) || names.contains(QStringLiteral("Épargne")));
    for (int i = 0; i < 40; ++i)
        names << QStringLiteral("Catégorie %1").arg(i);
    for (const QString& name : std::as_const(names))
        QVERIFY2(apart(none, setup.window.couleur(name, {name})), qPrintable(name));
    QVERIFY(apart(none, setup.window.couleur(engine::NomAutres, {"Loyer", "Divers"})));
}

// A month with a salary and a refund beside its debits: each category stacks its credits
// above zero and its debits below, with their own signs, not one net figure.
void TestChartWindow::creditsAboveDebitsBelow() {
    ScopedConventions conventions(u',');
    Setup setup;
    // The rows are added while the window is already active; ticking the credits below makes it
    // draw again and read them.
    setup.folder.addRows(
        QStringLiteral("Courant"),
        {{QString(), QDate(2026, 1, 20), QStringLiteral("Paie"), QStringLiteral("Salaire"), 2500},
         {QString(), QDate(2026, 1, 21), QStringLiteral("Remboursement"), QStringLiteral("Loyer"),
          40},
         {QString(), QDate(2026, 1, 22), QStringLiteral("Courses"), QStringLiteral("Alimentation"),
          -1340.42}});
    setup.child<QCheckBox>("CheckCredits")->setChecked(true);
    QStringList january;
    // Collects the texts of January pile by pile, whatever their order, until a pile is missing.
    for (int pile = 0; !setup.window.texteSurvol(1, pile, 0).isEmpty(); ++pile)
        january << setup.window.texteSurvol(1, pile, 0);
    const QString group = engine::amountLocale().groupSeparator();
    // Salaire adds the 100 of the fixture to 2500. Loyer must show -300 and 40 apart, not a net
    // -260.
    for (const QString& expected :
         {QStringLiteral("Salaire, janvier 2026, crédits : 2") + group + QStringLiteral("600,00 €"),
          QStringLiteral("Alimentation, janvier 2026, débits : -1") + group +
              QStringLiteral("340,42 €"),
          QStringLiteral("Loyer, janvier 2026, débits : -300,00 €"),
          QStringLiteral("Loyer, janvier 2026, crédits : 40,00 €")})
        QVERIFY2(january.contains(expected), qPrintable(january.join(u'\n')));
}

// The balance's message about an account without operation is said on its tab only, and
// so is the threshold.
void TestChartWindow::messagesBelongToTheirTab() {
    // With a threshold of 0, Courant is below it since 10/01, which the second half of the test
    // needs.
    Setup setup(QStringLiteral("0"));
    setup.folder.createAccount(QStringLiteral("Vide"));
    setup.main.setComptes({QStringLiteral("Courant"), QStringLiteral("Vide")});
    setup.window.FormActivate();
    setup.child<QComboBox>("ComboCompte")->setCurrentText(QStringLiteral("Vide"));
    auto* onglets = setup.child<QTabWidget>("Onglets");
    QCOMPARE(setup.text("LabelMessage"),
             QStringLiteral("Aucune opération ne compte dans ce solde sur la période."));
    onglets->setCurrentIndex(1);
    QCOMPARE(setup.text("LabelMessage"), QString());
    onglets->setCurrentIndex(2);
    QCOMPARE(setup.text("LabelMessage"), QString());
    onglets->setCurrentIndex(0);
    QCOMPARE(setup.text("LabelMessage"),
             QStringLiteral("Aucune opération ne compte dans ce solde sur la période."));

    setup.child<QComboBox>("ComboCompte")->setCurrentText(QStringLiteral("Courant"));
    QCOMPARE(setup.text("LabelSeuil"), QStringLiteral("Déjà sous le seuil depuis le 10/01/2026"));
    // isHidden() reads the label's own state and works even if the window is not on screen, where
    // isVisible() would be false in both cases.
    QVERIFY(!setup.child<QLabel>("LabelSeuil")->isHidden());
    onglets->setCurrentIndex(1);
    QVERIFY(setup.child<QLabel>("LabelSeuil")->isHidden());
}

namespace {
// The texts drawn in a chart as it is laid out for a picture, axis labels included.
QStringList textsDrawn(Setup& setup, int onglet) {
    // The button exports the current tab, so the tab is chosen first.
    setup.child<QTabWidget>("Onglets")->setCurrentIndex(onglet);
    QTemporaryDir dir;
    // The picture is not looked at and goes away with the temporary folder; the export is made for
    // the layout it gives to the scene.
    setup.dialogs.saveNames = {dir.filePath(QStringLiteral("vue.png"))};
    setup.child<QPushButton>("BtnExporter")->click();
    // The page of the tab must itself be a QGraphicsView, as the cast gives null for another kind
    // of widget.
    auto* view = qobject_cast<QGraphicsView*>(setup.child<QTabWidget>("Onglets")->widget(onglet));
    QStringList texts;
    for (QGraphicsItem* item : view->scene()->items())
        if (auto* text = dynamic_cast<QGraphicsTextItem*>(item);
            text && text->isVisible() && !text->toPlainText().isEmpty())
            texts << text->toPlainText();
    return texts;
}
} // namespace

// Whatever was drawn before, a chart shows one set of axes with each label once: an empty
// chart from 0 to 1, then the same account with operations, a one-month period, one day.
void TestChartWindow::axesStartClean_data() {
    QTest::addColumn<QDate>("debut");
    QTest::addColumn<QDate>("fin");
    QTest::addColumn<QStringList>("marks");
    // The marks over one month fall on Mondays: 2, 9 and 30 March 2026.
    QTest::newRow("one month") << QDate(2026, 3, 1) << QDate(2026, 3, 31)
                               << QStringList{"02/03/2026", "09/03/2026", "30/03/2026"};
    QTest::newRow("one day") << QDate(2026, 2, 20) << QDate(2026, 2, 20)
                             << QStringList{"20/02/2026"};
    QTest::newRow("a year") << QDate(2026, 1, 1) << QDate(2026, 12, 31)
                            << QStringList{"janv. 2026", "mars 2026", "nov. 2026"};
}

void TestChartWindow::axesStartClean() {
    QFETCH(QDate, debut);
    QFETCH(QDate, fin);
    QFETCH(QStringList, marks);
    // A threshold that is no amount draws no line, so nothing stretches the scale of the empty
    // chart beyond 0 to 1.
    Setup setup(QStringLiteral("abc"));
    setup.folder.createAccount(QStringLiteral("Vide"));
    setup.main.setComptes({QStringLiteral("Vide")});
    setup.window.FormActivate();
    QStringList empty = textsDrawn(setup, 0);
    QVERIFY2(empty.contains(QStringLiteral("0")) && empty.contains(QStringLiteral("1")),
             qPrintable(empty.join(u'|')));
    // removeDuplicates() returns how many entries it took out, so 0 means that each label was
    // drawn once.
    QCOMPARE(empty.removeDuplicates(), 0);
    QVERIFY(!empty.contains(QStringLiteral("-1")));

    // The same window goes on from the empty chart, so axes left over from it would show up as
    // repeated labels.
    setup.main.setComptes({QStringLiteral("Courant"), QStringLiteral("Vide")});
    setup.window.FormActivate();
    setup.child<QComboBox>("ComboCompte")->setCurrentText(QStringLiteral("Courant"));
    setup.setPeriod(debut, fin);
    for (int onglet : {0, 1}) {
        QStringList drawn = textsDrawn(setup, onglet);
        QVERIFY2(drawn.removeDuplicates() == 0, qPrintable(drawn.join(u'|')));
        // The expected marks are those of the balance's time axis; the other tab is checked for
        // repeats only.
        if (onglet == 0)
            for (const QString& mark : marks)
                QVERIFY2(drawn.contains(mark), qPrintable(drawn.join(u'|')));
    }
}

// A column asks for its category over its month, a slice for its category over the
// period's months, debits only, each row by the month it counts in and the internal
// transfers with them; a click beside the chart asks for nothing.
void TestChartWindow::clickAsksForTheSearch() {
    Setup setup;
    // Despite this start in mid-month, the searches below begin on 01/01: columns and slices count
    // whole months, and the rent of 10/01 has its slice although it comes before the 15th.
    setup.setPeriod(QDate(2026, 1, 15), QDate(2026, 4, 30));
    std::vector<engine::SearchCriteria> asked;
    connect(&setup.window, &ChartWindow::rechercheDemandee,
            [&](const engine::SearchCriteria& c) { asked.push_back(c); });
    setup.window.cliquer(1, 1, 2);  // Divers, March
    setup.window.cliquer(2, 0, -1); // Loyer over the period
    setup.child<QCheckBox>("CheckCredits")->setChecked(true);
    setup.child<QCheckBox>("CheckVirements")->setChecked(false);
    setup.window.cliquer(1, 0, 0); // no category's credits, January: the whole month
    // Past the last pile, past the last slice, then a day of the balance: none of the three asks
    // for a search.
    setup.window.cliquer(1, 7, 0);
    setup.window.cliquer(2, 5, -1);
    setup.window.cliquer(0, 0, 3);
    QCOMPARE(asked.size(), size_t(3));
    using Sens = engine::SearchCriteria::Sens;
    // The transfers flag follows the box as it stood at each click, ticked for the first two and
    // cleared for the third. A list with one empty name asks for the operations without a
    // category, which is not the same as an empty list.
    const struct {
        QStringList categories;
        QDate debut, fin;
        Sens sens;
        bool virements;
    } expected[] = {{{"Divers"}, {2026, 3, 1}, {2026, 3, 31}, Sens::Debits, true},
                    {{"Loyer"}, {2026, 1, 1}, {2026, 4, 30}, Sens::Debits, true},
                    {{""}, {2026, 1, 1}, {2026, 1, 31}, Sens::Credits, false}};
    for (size_t i = 0; i < asked.size(); ++i) {
        QCOMPARE(asked[i].categories, expected[i].categories);
        QCOMPARE(asked[i].debut, std::optional<QDate>(expected[i].debut));
        QCOMPARE(asked[i].fin, std::optional<QDate>(expected[i].fin));
        QCOMPARE(asked[i].sens, expected[i].sens);
        QCOMPARE(asked[i].virementsInternes, expected[i].virements);
        // Searched by day of effect, the card debit of 20/02 is found in March, where its column
        // stands.
        QCOMPARE(asked[i].jour, engine::SearchCriteria::Jour::Effet);
        QVERIFY(asked[i].comptes.isEmpty());
    }
}

// On generated data, every column, slice and "Autres" clicked opens a search whose total is
// the figure shown for it, to the cent.
void TestChartWindow::clickSearchesTheFigure_data() {
    QTest::addColumn<bool>("credits");
    QTest::addColumn<bool>("virements");
    QTest::newRow("debits, internal transfers") << false << true;
    QTest::newRow("debits and credits, no internal transfer") << true << false;
}

void TestChartWindow::clickSearchesTheFigure() {
    QFETCH(bool, credits);
    QFETCH(bool, virements);
    ScopedConventions conventions(u',');
    TempProgramFolder folder(false);
    bench::GenerateOptions options;
    options.operations = 3000;
    options.transfers = 200;
    const bench::GeneratedData data = bench::generate(folder.path(), options);
    FakeMain main;
    main.setComptes(data.accounts);
    ScriptedDialogs dialogs;
    ChartWindow window(main, dialogs);
    window.FormActivate();
    window.findChild<QCheckBox*>(QStringLiteral("CheckCredits"))->setChecked(credits);
    window.findChild<QCheckBox*>(QStringLiteral("CheckVirements"))->setChecked(virements);
    // Both ends of the period lie inside a month, while columns and their searches go by whole
    // months, 22 of them from May 2023 to February 2025.
    window.findChild<DatePicker*>(QStringLiteral("DateDebut"))->setDate(QDate(2023, 5, 17));
    window.findChild<DatePicker*>(QStringLiteral("DateFin"))->setDate(QDate(2025, 2, 9));

    std::optional<engine::SearchCriteria> asked;
    connect(&window, &ChartWindow::rechercheDemandee,
            [&](const engine::SearchCriteria& c) { asked = c; });
    // The amount of a hover text, whatever grouping of digits it shows.
    const auto figure = [](const QString& text) {
        // The digits may be grouped by a plain space, a no-break space or a narrow no-break space;
        // the decimal comma comes from the conventions set above.
        static const QRegularExpression amount(
            QStringLiteral(" : (-?[0-9 \\x{A0}\\x{202F}]+),([0-9]{2}) €"));
        const QRegularExpressionMatch match = amount.match(text);
        if (!match.hasMatch())
            return std::optional<long long>();
        // The sign is taken from the text, since "-0" becomes plain 0 as a number: "-0,50" must
        // give -50. Likewise "-1 340,42" gives -134000 - 42, that is -134042.
        QString units = match.captured(1);
        units.remove(QRegularExpression(QStringLiteral("[ \\x{A0}\\x{202F}]")));
        const long long whole = units.toLongLong();
        const long long cents = match.captured(2).toLongLong();
        return std::optional<long long>(whole * 100 + (units.startsWith(u'-') ? -cents : cents));
    };
    // Runs the search that the last click asked for and returns its total in cents, rounded
    // because a floating-point sum may fall just beside the cent. The criteria must be set, which
    // both loops check first.
    const auto searched = [&]() {
        engine::SearchResultsModel model;
        model.ajouter(engine::rechercher(*asked));
        return std::llround(model.total() * 100);
    };

    int columns = 0;
    bool autres = false;
    for (int groupe = 0;; ++groupe) {
        const QString first = window.texteSurvol(1, groupe, 0);
        if (first.isEmpty())
            break;
        autres = autres || first.startsWith(QStringLiteral("Autres"));
        // Takes every fifth month, starting from one of the first four according to the group:
        // group 1 gives the months 1, 6, 11, 16 and 21. The text is empty from month 22 on, which
        // stops the loop.
        for (int mois = groupe % 4; !window.texteSurvol(1, groupe, mois).isEmpty(); mois += 5) {
            const QString text = window.texteSurvol(1, groupe, mois);
            // Cleared before each click, so that a click that asks for nothing cannot pass with
            // the criteria of the one before.
            asked.reset();
            window.cliquer(1, groupe, mois);
            QVERIFY2(asked && figure(text), qPrintable(text));
            QCOMPARE(searched(), *figure(text));
            ++columns;
        }
    }
    // Keeps the test from passing on charts with little in them: at five months or fewer for a
    // group, more than 20 columns take at least five groups.
    QVERIFY(columns > 20);
    QVERIFY(autres);
    int slices = 0;
    for (int groupe = 0; !window.texteSurvol(2, groupe, -1).isEmpty(); ++groupe) {
        const QString text = window.texteSurvol(2, groupe, -1);
        asked.reset();
        window.cliquer(2, groupe, -1);
        QVERIFY2(asked && figure(text), qPrintable(text));
        // A share's amount is the search's total, sign included.
        QCOMPARE(searched(), *figure(text));
        ++slices;
    }
    QVERIFY(slices > 3);
    // The count is above 3 here, so the index is valid; Autres must be the last of the shares.
    QVERIFY(window.texteSurvol(2, slices - 1, -1).startsWith(QStringLiteral("Autres")));
}

void TestChartWindow::badInput_data() {
    QTest::addColumn<QStringList>("comptes");
    QTest::addColumn<QString>("compte");
    QTest::addColumn<QDate>("debut");
    QTest::addColumn<QDate>("fin");
    QTest::addColumn<QString>("message");
    QTest::newRow("end before start")
        << QStringList{"Courant"} << "Courant" << QDate(2026, 3, 1) << QDate(2026, 2, 28)
        << "La date de fin est avant la date de début.";
    QTest::newRow("no account") << QStringList{} << QString() << QDate(2026, 1, 1)
                                << QDate(2026, 2, 1) << "Aucun compte : créez d'abord un compte.";
    QTest::newRow("account with no operation")
        << QStringList{"Courant", "Vide"} << "Vide" << QDate(2026, 1, 1) << QDate(2026, 2, 1)
        << "Aucune opération ne compte dans ce solde sur la période.";
    // A long period is not an error: its 7306 days must give no message.
    QTest::newRow("twenty years of days") << QStringList{"Courant"} << "Courant"
                                          << QDate(2010, 1, 1) << QDate(2030, 1, 1) << QString();
}

void TestChartWindow::badInput() {
    QFETCH(QStringList, comptes);
    QFETCH(QString, compte);
    QFETCH(QDate, debut);
    QFETCH(QDate, fin);
    QFETCH(QString, message);
    Setup setup;
    setup.folder.createAccount(QStringLiteral("Vide"));
    setup.main.setComptes(comptes);
    setup.window.FormActivate();
    auto* combo = setup.child<QComboBox>("ComboCompte");
    if (!compte.isEmpty())
        combo->setCurrentText(compte);
    setup.setPeriod(debut, fin);
    QCOMPARE(setup.text("LabelMessage"), message);
    QVERIFY(setup.dialogs.boxes.isEmpty());
    // Exporting an empty chart still writes a picture, with its message as title.
    QTemporaryDir dir;
    setup.dialogs.saveNames.push_back(dir.filePath(QStringLiteral("vide.png")));
    setup.child<QPushButton>("BtnExporter")->click();
    QVERIFY(!QImage(dir.filePath(QStringLiteral("vide.png"))).isNull());
}

void TestChartWindow::exportPngAndPdf() {
    Setup setup;
    setup.window.resize(900, 600);
    QTemporaryDir dir;
    for (int onglet : {0, 1, 2}) {
        setup.child<QTabWidget>("Onglets")->setCurrentIndex(onglet);
        // The first name has no suffix and the second has one in capitals; both must lead to the
        // right format.
        const QString png = dir.filePath(QStringLiteral("graphique%1").arg(onglet));
        const QString pdf = dir.filePath(QStringLiteral("graphique%1.PDF").arg(onglet));
        // Each click uses up one name, in this order.
        setup.dialogs.saveNames = {png, pdf};
        setup.child<QPushButton>("BtnExporter")->click();
        setup.child<QPushButton>("BtnExporter")->click();
        QVERIFY(setup.dialogs.texts(QStringLiteral("error")).isEmpty());
        // A name without suffix gets ".png"; the picture is drawn, not left blank.
        const QImage image(png + QStringLiteral(".png"));
        QVERIFY(!image.isNull());
        // The picture is wider than the window, which was set to 900.
        QVERIFY(image.width() >= 1000);
        QSet<QRgb> colours;
        for (int y = 0; y < image.height(); y += 5)
            for (int x = 0; x < image.width(); x += 5)
                colours.insert(image.pixel(x, y));
        // A blank picture would give a single colour; one pixel in five is sampled each way.
        QVERIFY2(colours.size() > 8, qPrintable(QString::number(colours.size())));
        QFile file(pdf);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.read(5) == "%PDF-");
        QVERIFY(file.size() > 2000);
    }
}

void TestChartWindow::exportRefusals() {
    Setup setup;
    QTemporaryDir dir;
    const QString kept = dir.filePath(QStringLiteral("ancien.jpg"));
    {
        // Closed at the end of this block, so its content is on the disk before the export runs.
        QFile old(kept);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("older");
    }
    // A refused format, then a folder that does not exist; the third click finds no name left,
    // which counts as a cancelled dialog.
    setup.dialogs.saveNames = {kept, dir.filePath(QStringLiteral("absent/graphique.png"))};
    setup.child<QPushButton>("BtnExporter")->click();
    setup.child<QPushButton>("BtnExporter")->click();
    setup.child<QPushButton>("BtnExporter")->click(); // cancelled: nothing happens
    const QStringList errors = setup.dialogs.texts(QStringLiteral("error"));
    QCOMPARE(errors.size(), 2);
    QVERIFY(errors[0].startsWith(QStringLiteral("Le format « .jpg » n'est pas pris en charge")));
    QVERIFY(errors[1].startsWith(QStringLiteral("Le fichier « ")));
    QFile old(kept);
    QVERIFY(old.open(QIODevice::ReadOnly));
    QCOMPARE(old.readAll(), QByteArray("older"));
    // Neither refusal leaves a partial or renamed file behind.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"ancien.jpg"});
}

void TestChartWindow::printsAtThePrintersResolution() {
    Setup setup;
    QTemporaryDir dir;
    const QString output = dir.filePath(QStringLiteral("impression.pdf"));
    int resolution = 0;
    // Takes the place of the print dialog: it sends the output to a PDF file and returns true to
    // accept. It refers to local variables, so it must not run after this function ends.
    setup.dialogs.onPrint = [&](QPrinter& printer) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(output);
        resolution = printer.resolution();
        return true;
    };
    setup.child<QPushButton>("BtnImprimer")->click();
    QVERIFY(setup.dialogs.texts(QStringLiteral("error")).isEmpty());
    // A QPrinter in screen mode takes a resolution near that of the display, well under 300.
    QVERIFY2(resolution >= 300, qPrintable(QString::number(resolution)));
    QFile file(output);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(file.read(5) == "%PDF-");

    // Cancelled: nothing printed.
    QFile::remove(output);
    // Without a callback the dialog counts as cancelled; the earlier output was removed so that a
    // new file would be noticed.
    setup.dialogs.onPrint = nullptr;
    setup.child<QPushButton>("BtnImprimer")->click();
    QVERIFY(!QFile::exists(output));
}

QTEST_MAIN(TestChartWindow)
#include "tst_ChartWindow.moc"
