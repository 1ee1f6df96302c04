#include "ConflictDialog.h"
#include "Controls.h"
#include "ConverterWindow.h"
#include "GapExplanationWindow.h"
#include "MainWindow.h"
#include "ScriptedDialogs.h"
#include "TempProgramFolder.h"
#include "ThreeWayMerge.h"
#include "WindowSet.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLayout>
#include <QTest>
#include <algorithm>
#include <functional>
#include <memory>

namespace {

// How a window is reached: a menu item or a label of the main window, a window made once
// at start and opened by another one (its object name), or a window of its own.
struct Opening {
    QString menuItem;
    QString label;
    QString child;
    std::function<std::unique_ptr<QWidget>()> own;
};

// The control that holds the keys: a named control, or the named control around the
// part of it that takes them.
QWidget* control(QWidget* focus, const QWidget* window) {
    for (QWidget* w = focus; w && w != window; w = w->parentWidget()) {
        if (!w->objectName().isEmpty() && !w->objectName().startsWith(QLatin1String("qt_")))
            return w;
    }
    return focus;
}

QString nameOf(const QWidget* w) {
    return w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className())
                                     : w->objectName();
}

// Top-left to bottom-right: bands of controls that overlap vertically, each read from left
// to right (a column of controls beside a taller one is read downwards).
QStringList readingOrder(const QList<QWidget*>& controls, const QWidget* window) {
    struct Place {
        QWidget* widget;
        QRect rect;
    };
    std::vector<Place> places;
    for (QWidget* w : controls)
        places.push_back({w, QRect(w->mapTo(window, QPoint(0, 0)), w->size())});
    std::stable_sort(places.begin(), places.end(),
                     [](const Place& a, const Place& b) { return a.rect.top() < b.rect.top(); });
    QStringList order;
    for (std::size_t first = 0; first < places.size();) {
        std::size_t end = first + 1;
        int bottom = places[first].rect.bottom();
        while (end < places.size() && places[end].rect.top() < bottom) {
            bottom = std::max(bottom, places[end].rect.bottom());
            ++end;
        }
        std::stable_sort(places.begin() + first, places.begin() + end,
                         [](const Place& a, const Place& b) {
                             return a.rect.left() != b.rect.left() ? a.rect.left() < b.rect.left()
                                                                   : a.rect.top() < b.rect.top();
                         });
        for (std::size_t k = first; k < end; ++k)
            order << nameOf(places[k].widget);
        first = end;
    }
    return order;
}

// Presses Tab from the first control in reading order until the keys come back to it;
// gives the controls met, and the reading order of those same controls.
std::pair<QStringList, QStringList> walk(QWidget& window) {
    window.show();
    if (window.layout())
        window.layout()->activate();
    QList<QWidget*> candidates;
    for (QWidget* w : window.findChildren<QWidget*>()) {
        if (w->window() == &window && w->isVisibleTo(&window) && w->isEnabled() &&
            (w->focusPolicy() & Qt::TabFocus) && !w->focusProxy())
            candidates << w;
    }
    if (candidates.isEmpty())
        return {};
    QWidget* first = control(candidates.first(), &window);
    {
        QList<QWidget*> named;
        for (QWidget* w : candidates)
            named << control(w, &window);
        const QString firstName = readingOrder(named, &window).first();
        for (QWidget* w : named) {
            if (nameOf(w) == firstName)
                first = w;
        }
    }
    first->setFocus(Qt::TabFocusReason);
    QList<QWidget*> met;
    QStringList chain;
    for (int step = 0; step < 80; ++step) {
        QWidget* focus = window.focusWidget();
        if (!focus)
            break;
        QWidget* held = control(focus, &window);
        if (!met.isEmpty() && held == met.first())
            break;
        if (met.contains(held)) {
            chain << QStringLiteral("(Tab stays in %1)").arg(nameOf(held));
            break;
        }
        met << held;
        chain << nameOf(held);
        QTest::keyClick(focus, Qt::Key_Tab);
    }
    return {chain, readingOrder(met, &window)};
}

} // namespace

Q_DECLARE_METATYPE(Opening)

// Tab goes through the controls of every window in the order they are laid out, from the
// top left to the bottom right.
class TestTabOrder : public QObject {
    Q_OBJECT
private slots:
    void followsTheLayout_data();
    void followsTheLayout();
};

void TestTabOrder::followsTheLayout_data() {
    QTest::addColumn<Opening>("opening");
    // The order when the reading order of the places is not the one a user follows.
    QTest::addColumn<QStringList>("expected");
    const auto menu = [](const char* item) { return Opening{item, {}, {}, {}}; };
    const auto child = [](const char* name) { return Opening{{}, {}, name, {}}; };
    QTest::newRow("Keskaro") << Opening{} << QStringList();
    QTest::newRow("Virement entre categorie") << menu("Viremententrecatgorie1") << QStringList();
    QTest::newRow("Virement automatique entre catégorie")
        << menu("Virementautomatiqueentrecatgorie1") << QStringList();
    QTest::newRow("Virement automatique sur un compte")
        << menu("Virementautomatiquesuruncompte1") << QStringList();
    QTest::newRow("Choix d'une catégorie") << child("Form5") << QStringList();
    QTest::newRow("Etat du compte") << menu("Etatcompte1") << QStringList();
    QTest::newRow("Relevé d'operation") << menu("Relevdopration1") << QStringList();
    QTest::newRow("Modifier, ajouter une catégorie")
        << menu("Suprimermodifierunecategorie1") << QStringList();
    QTest::newRow("Modifier") << child("Form9") << QStringList();
    QTest::newRow("Personnalisation du menu description")
        << Opening{{}, "Label1", {}, {}} << QStringList();
    QTest::newRow("Modifier, ajouter un compte")
        << menu("Suprimermofieruncompte1") << QStringList();
    QTest::newRow("Supprimer un virement automatique") << child("Form14") << QStringList();
    QTest::newRow("Supprimer un virement interne") << child("Form15") << QStringList();
    QTest::newRow("Configuration de la verification des comptes")
        << menu("VerifierauDemarrage1") << QStringList();
    QTest::newRow("A propos de Keskaro") << menu("Aproposde1") << QStringList();
    QTest::newRow("Sauvegardes") << menu("Sauvegardes1") << QStringList();
    QTest::newRow("Synchronisation") << menu("Synchronisation1") << QStringList();
    // The criteria row by row (the dates last), then the lists beside them, the results and the
    // buttons (the dates wait for their box to be ticked).
    QTest::newRow("Recherche d'opération")
        << menu("Recherchedopration1")
        << QStringList{
               "EditTexte",       "EditMontantMin", "EditMontantMax",  "ComboSens",
               "ComboValidation", "ComboDebit",     "CheckSerie",      "CheckVirementsInternes",
               "CheckDates",      "ListeComptes",   "ListeCategories", "GridResultats",
               "BtnEffacer",      "BtnFermer"};
    QTest::newRow("Graphiques") << menu("Graphiques1") << QStringList();
    QTest::newRow("Importer un relevé bancaire") << menu("ImporterReleve1") << QStringList();
    QTest::newRow("Trouver l'écart")
        << Opening{{},
                   {},
                   {},
                   [] {
                       return std::make_unique<GapExplanationWindow>(
                           QStringLiteral("-9,00 €"), QStringList{"Une", "Deux"},
                           QStringLiteral("Recherche limitée."), nullptr);
                   }}
        << QStringList();
    QTest::newRow("Choix à faire") << Opening{{},
                                              {},
                                              {},
                                              [] {
                                                  static engine::MergePlan plan;
                                                  return std::make_unique<ConflictDialog>(
                                                      plan, QStringLiteral("portable"), nullptr);
                                              }}
                                   << QStringList();
    QTest::newRow("Convertisseur") << Opening{{},
                                              {},
                                              {},
                                              [] {
                                                  static ScriptedDialogs dialogs;
                                                  return std::make_unique<ConverterWindow>(dialogs);
                                              }}
                                   << QStringList();
}

void TestTabOrder::followsTheLayout() {
    QFETCH(Opening, opening);
    QFETCH(QStringList, expected);
    TempProgramFolder folder;
    folder.addRows("Courant", {{{}, QDate(2001, 9, 5), "Loyer", "Logement", -500}});
    ScriptedDialogs dialogs;
    MainWindow main(dialogs, MainWindow::Options{false});
    createWindows(main, dialogs);
    dialogs.clear();

    std::pair<QStringList, QStringList> found;
    int opened = 0;
    dialogs.onExec = [&](QDialog& window) {
        if (opened++ == 0)
            found = walk(window);
        window.hide();
        return 0;
    };
    std::unique_ptr<QWidget> own;
    if (opening.own) {
        own = opening.own();
        found = walk(*own);
    } else if (!opening.menuItem.isEmpty()) {
        controlOf<QAction>(main, qPrintable(opening.menuItem))->trigger();
    } else if (!opening.label.isEmpty()) {
        QTest::mouseClick(controlOf<QLabel>(main, qPrintable(opening.label)), Qt::LeftButton);
    } else if (!opening.child.isEmpty()) {
        found = walk(*controlOf<QWidget>(main, qPrintable(opening.child)));
    } else {
        found = walk(main);
    }
    auto [chain, reading] = found;
    // Tab goes round: an expected order is compared from its first control on.
    if (const qsizetype start = chain.indexOf(expected.value(0)); start > 0)
        chain = chain.mid(start) + chain.first(start);
    QCOMPARE(chain, expected.isEmpty() ? reading : expected);
}

QTEST_MAIN(TestTabOrder)
#include "tst_TabOrder.moc"
