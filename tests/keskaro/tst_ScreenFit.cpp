/*
 * Checks that windows fit a small screen and that their titles can be read whole. One test runs
 * the fitting function on plain dialogs with given sizes and positions. The other two build the
 * real windows, open them through their menu commands, and measure each from the callback that
 * replaces modal execution. What is wrong is gathered in a list compared with an empty one at the
 * end, so a failure names the windows concerned together.
 */
#include "Application.h"
#include "Controls.h"
#include "MainWindow.h"
#include "ScreenFit.h"
#include "ScriptedDialogs.h"
#include "TempProgramFolder.h"
#include "WindowSet.h"

#include <QAction>
#include <QDialog>
#include <QLabel>
#include <QTest>

namespace {
// A 1366 by 768 desktop without panels, and a window frame of this desktop's kind.
const QRect SmallScreen(0, 0, 1366, 768);
const QMargins Frame(4, 28, 4, 4);
// The space left inside the frame: 1366 - 4 - 4 = 1358 wide and 768 - 28 - 4 = 736 high. It is
// computed from the two constants above when the program starts, so it must stay below them.
const QSize Room = SmallScreen.marginsRemoved(Frame).size();
} // namespace

class TestScreenFit : public QObject {
    Q_OBJECT
private slots:
    void fitToArea_data() {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("fixed");
        QTest::addColumn<QPoint>("at"); // of a window placed before; (-1, -1): never placed
        QTest::addColumn<QRect>("expected");
        QTest::newRow("fits: left alone")
            << QSize(800, 600) << false << QPoint(-1, -1) << QRect(0, 0, 800, 600);
        QTest::newRow("too tall") << QSize(857, 830) << false << QPoint(-1, -1)
                                  << QRect(0, 0, 857, Room.height());
        QTest::newRow("too tall and wide, fixed")
            << QSize(1500, 900) << true << QPoint(-1, -1) << QRect(QPoint(0, 0), Room);
        // With its frame the window is 600 + 28 + 4 = 632 high, so the frame can start no lower
        // than 768 - 632 = 136. The contents then begin at 136 + 28 = 164, and at 300 + 4 = 304
        // across.
        QTest::newRow("placed below the screen's edge")
            << QSize(800, 600) << false << QPoint(300, 400) << QRect(304, 164, 800, 600);
        // The frame comes back to x = 0, so the contents start at 4; the height of 10 is kept and
        // gives 10 + 28 = 38.
        QTest::newRow("placed left of the screen")
            << QSize(800, 600) << false << QPoint(-50, 10) << QRect(4, 38, 800, 600);
    }
    void fitToArea() {
        QFETCH(QSize, size);
        QFETCH(bool, fixed);
        QFETCH(QPoint, at);
        QFETCH(QRect, expected);
        QDialog window;
        if (fixed)
            window.setFixedSize(size);
        else
            window.resize(size);
        if (at != QPoint(-1, -1))
            window.move(at);
        ::fitToArea(window, SmallScreen, Frame);
        QCOMPARE(window.size(), expected.size());
        // A fixed window has a minimum equal to its size, 1500 by 900 in one row, which has to
        // come down too or the window could not shrink.
        QVERIFY(window.minimumWidth() <= Room.width() && window.minimumHeight() <= Room.height());
        // pos() is the corner of the frame, while the expected rectangle is that of the contents,
        // hence the added margins. For a window that was not placed, just the size counts.
        if (at != QPoint(-1, -1))
            QCOMPARE(QRect(window.pos() + QPoint(Frame.left(), Frame.top()), window.size()),
                     expected);
    }

    // Every window that the menus and labels open can be brought down to a 1366 by 768
    // screen with its frame without cutting anything off.
    void everyWindowFitsASmallScreen() {
        TempProgramFolder folder;
        ScriptedDialogs dialogs;
        MainWindow main(dialogs, MainWindow::Options{false});
        createWindows(main, dialogs);
        QStringList tooLarge;
        int opened = 0;
        // Stands in for the modal loop: it measures the window and returns 0 at once, so the
        // triggers below run one after the other.
        dialogs.onExec = [&](QDialog& window) {
            ++opened;
            // What the window cannot be brought below: its minimum size, and what its
            // layout needs.
            QSize least = window.minimumSize();
            if (window.layout())
                least = least.expandedTo(window.minimumSizeHint());
            if (least.width() > Room.width() || least.height() > Room.height())
                tooLarge << QStringLiteral("%1 at least %2x%3")
                                .arg(window.objectName())
                                .arg(least.width())
                                .arg(least.height());
            return 0;
        };
        // These 13 commands and the click on the label make the 14 openings checked below; without
        // that count, a command that opened nothing would pass unnoticed.
        for (const char* command :
             {"Viremententrecatgorie1", "Virementautomatiqueentrecatgorie1",
              "Virementautomatiquesuruncompte1", "Suprimermofieruncompte1",
              "Suprimermodifierunecategorie1", "VerifierauDemarrage1", "Etatcompte1",
              "Relevdopration1", "Sauvegardes1", "Recherchedopration1", "ImporterReleve1",
              "Graphiques1", "Aproposde1"})
            controlOf<QAction>(main, command)->trigger();
        QTest::mouseClick(controlOf<QLabel>(main, "Label1"), Qt::LeftButton);
        QCOMPARE(opened, 14);
        QCOMPARE(tooLarge, QStringList());
    }

    // A title bar writes each window's title whole ("Modifier, ajouter un compte", not
    // "Modif... ompte"): a window narrower than its title needs is widened as it is shown.
    void everyTitleHasRoom() {
        // Comes before any window is made or shown here, so the set-up covers them all, down to
        // the plain dialog at the end.
        setUpApplication(*qApp);
        TempProgramFolder folder;
        ScriptedDialogs dialogs;
        MainWindow main(dialogs, MainWindow::Options{false});
        createWindows(main, dialogs);
        QStringList cut;
        const auto check = [&](QWidget& window) {
            window.show();
            // A title that needs more than the 1358 pixels available is asked for that width and
            // no more, so this test cannot contradict the one on the screen size.
            const int needed = std::min(titleBarWidth(window.windowTitle()), Room.width());
            if (window.width() < needed)
                cut << QStringLiteral("%1 (%2): %3 < %4")
                           .arg(window.objectName(), window.windowTitle())
                           .arg(window.width())
                           .arg(needed);
            window.hide();
        };
        int opened = 0;
        dialogs.onExec = [&](QDialog& window) {
            ++opened;
            check(window);
            return 0;
        };
        for (const char* command :
             {"Viremententrecatgorie1", "Virementautomatiqueentrecatgorie1",
              "Virementautomatiquesuruncompte1", "Suprimermofieruncompte1",
              "Suprimermodifierunecategorie1", "VerifierauDemarrage1", "Etatcompte1",
              "Relevdopration1", "Sauvegardes1", "Recherchedopration1", "ImporterReleve1",
              "Graphiques1", "Aproposde1"})
            controlOf<QAction>(main, command)->trigger();
        QTest::mouseClick(controlOf<QLabel>(main, "Label1"), Qt::LeftButton);
        QCOMPARE(opened, 14);
        // The main window is not opened through the dialogs, so the callback has not seen it.
        check(main);
        // A window of fixed size keeps its height and stays fixed.
        QDialog narrow;
        narrow.setWindowTitle(QStringLiteral("Convertisseur €/FF"));
        // At 120 pixels the window is meant to be too narrow for its title. Widening it means
        // moving its minimum and maximum width together, and leaving the height of 82 alone.
        narrow.setFixedSize(120, 82);
        check(narrow);
        QCOMPARE(narrow.height(), 82);
        QCOMPARE(narrow.minimumWidth(), narrow.maximumWidth());
        QCOMPARE(cut.join(u'\n'), QString());
    }
};

QTEST_MAIN(TestScreenFit)
#include "tst_ScreenFit.moc"
