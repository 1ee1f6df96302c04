/*
 * Exercises the menu commands of the main window, such as staying on top, the franc display, help,
 * the converter, search and the about box, and then the splash screen's Escape key. Commands are
 * triggered through their QAction, and the effect is read from window flags, perso.ini, the
 * recorded dialogs or files left by small shell scripts. Those scripts stand in for outside
 * programs, so the tests touch neither a real browser nor a real converter. PATH and the file:
 * handler belong to the whole process, so the tests that change them put them back at their end.
 */
#include "AboutBox.h"
#include "AmountField.h"
#include "ClickableLabel.h"
#include "Controls.h"
#include "Conventions.h"
#include "MainWindow.h"
#include "Paths.h"
#include "Profile.h"
#include "ScopedConventions.h"
#include "ScriptedDialogs.h"
#include "SplashScreen.h"
#include "TempProgramFolder.h"
#include "WindowSet.h"

#include <QAction>
#include <QDesktopServices>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>

// Stands in for the desktop's handler of file: links.
class UrlRecorder : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    // QDesktopServices calls this slot by its name, "open", with the link as its one argument.
    // Both must stay in step with the setUrlHandler call in helpPage.
    void open(const QUrl& url) { opened << url; }
};

// francDisplaySwitch and aboutBoxCloses run once per row of their _data slots; the others run
// once.
class TestMainWindowOptions : public QObject {
    Q_OBJECT
private slots:
    void alwaysOnTopTwice();
    void francDisplaySwitch_data();
    void francDisplaySwitch();
    void helpPage();
    void converter();
    void searchOpensItsWindow();
    void aboutBoxCloses_data();
    void aboutBoxCloses();
    void splashEscapeAsksToEnd();
};

namespace {
bool onTop(const QWidget& w) {
    return w.windowFlags().testFlag(Qt::WindowStaysOnTopHint);
}

// The file is closed before its permissions change, so the script is complete on disk when
// something starts it. It returns nothing because QVERIFY leaves a function with a plain return.
void writeExecutable(const QString& path, const QByteArray& text) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(text);
    file.close();
    QVERIFY(file.setPermissions(file.permissions() | QFileDevice::ExeOwner));
}

// A file that cannot be opened reads as empty text. helpPage relies on this while it polls for a
// file that a script has yet to write.
QString textOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}
} // namespace

void TestMainWindowOptions::alwaysOnTopTwice() {
    TempProgramFolder folder;
    ScriptedDialogs dialogs;
    MainWindow main(dialogs, MainWindow::Options{false});
    // Declared after main although main is its parent: it is destroyed first and leaves the
    // parent's children. The other way round, main would try to delete an object on the stack.
    QDialog other(&main);
    main.registerTopWindow(&other);
    main.show();
    QVERIFY(!controlOf<QAction>(main, "Toujoursaupremierplan1")->isChecked());
    QVERIFY(!onTop(main) && !onTop(other));

    controlOf<QAction>(main, "Toujoursaupremierplan1")->trigger();
    QVERIFY(controlOf<QAction>(main, "Toujoursaupremierplan1")->isChecked());
    QVERIFY(main.alwaysOnTop());
    QVERIFY(onTop(main));
    QVERIFY(onTop(other));
    QVERIFY(main.isVisible()); // changing its flags must not leave it hidden
    // The about box belongs to the window but is not among the registered ones, so the option
    // leaves its flags alone.
    QVERIFY(!onTop(*controlOf<AboutBox>(main, "Form18")));

    // A window registered while the option is on follows it at once.
    QDialog late(&main);
    main.registerTopWindow(&late);
    QVERIFY(onTop(late));

    controlOf<QAction>(main, "Toujoursaupremierplan1")->trigger();
    QVERIFY(!controlOf<QAction>(main, "Toujoursaupremierplan1")->isChecked());
    QVERIFY(!main.alwaysOnTop());
    // Switching off must reach all three windows, including the one registered while the option
    // was on.
    for (const QWidget* w : {static_cast<QWidget*>(&main), static_cast<QWidget*>(&other),
                             static_cast<QWidget*>(&late)})
        QVERIFY2(!onTop(*w), qPrintable(w->objectName()));
    QVERIFY(main.isVisible());
    QVERIFY(dialogs.boxes.isEmpty());
}

void TestMainWindowOptions::francDisplaySwitch_data() {
    QTest::addColumn<QChar>("sep");
    QTest::newRow(",") << QChar(u',');
    QTest::newRow(".") << QChar(u'.');
}

void TestMainWindowOptions::francDisplaySwitch() {
    QFETCH(QChar, sep);
    ScopedConventions conventions(sep);
    TempProgramFolder folder;
    ScriptedDialogs dialogs;
    const QString francs = QStringLiteral("Montant (FF):65") + sep + QStringLiteral("60");
    // Opens perso.ini anew at each call, so it shows what each switch has saved and not what the
    // window remembers.
    const auto saved = []() {
        return engine::Profile(engine::Paths::persoIni())
            .readString(QStringLiteral("AfficherLesEuros"), QStringLiteral("Afficher"));
    };
    {
        MainWindow main(dialogs, MainWindow::Options{false});
        QVERIFY(main.francDisplay());
        QTest::keyClicks(controlOf<AmountField>(main, "EditMontant"), QStringLiteral("10"));
        QCOMPARE(controlOf<QLabel>(main, "LabelMontant")->text(), francs);

        // Switching off does three things at once: it unchecks the entry, empties the label and
        // saves "0". No later key or closing is needed for the saving.
        controlOf<QAction>(main, "AfficherdescorrespondancesenFrancs1")->trigger();
        QVERIFY(!main.francDisplay());
        QVERIFY(!controlOf<QAction>(main, "AfficherdescorrespondancesenFrancs1")->isChecked());
        QVERIFY(controlOf<QLabel>(main, "LabelMontant")->text().isEmpty());
        QCOMPARE(saved(), QStringLiteral("0"));

        // Back on: the amount being typed shows its francs without a key.
        controlOf<QAction>(main, "AfficherdescorrespondancesenFrancs1")->trigger();
        QVERIFY(main.francDisplay());
        QCOMPARE(controlOf<QLabel>(main, "LabelMontant")->text(), francs);
        QCOMPARE(saved(), QStringLiteral("1"));

        // Leaves the display off, since on is the start value of a fresh folder: only an off that
        // survives the restart proves the choice was read back.
        controlOf<QAction>(main, "AfficherdescorrespondancesenFrancs1")->trigger();
        QCOMPARE(saved(), QStringLiteral("0"));
    }
    // After a restart the choice is kept: typing shows no francs.
    MainWindow again(dialogs, MainWindow::Options{false});
    QVERIFY(!again.francDisplay());
    QVERIFY(!controlOf<QAction>(again, "AfficherdescorrespondancesenFrancs1")->isChecked());
    QTest::keyClicks(controlOf<AmountField>(again, "EditMontant"), QStringLiteral("10"));
    QVERIFY(!controlOf<QLabel>(again, "LabelMontant")->text().contains(QStringLiteral("FF")));
    QVERIFY(dialogs.boxes.isEmpty());
}

void TestMainWindowOptions::helpPage() {
    TempProgramFolder folder;
    ScriptedDialogs dialogs;
    UrlRecorder desktop;
    // From here on links of the file: scheme go to the recorder and no real program opens.
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &desktop, "open");
    // The desktop's tools, as this test lays them: the search path holds them alone.
    QTemporaryDir tools;
    const QDir bin(tools.path());
    const QByteArray path = qgetenv("PATH");
    const QByteArray dataDirs = qgetenv("XDG_DATA_DIRS");
    qputenv("PATH", QFile::encodeName(tools.path()));
    qputenv("XDG_DATA_DIRS", QFile::encodeName(tools.path()));
    // With PATH reduced to this folder the scripts can rely on nothing but the shell: /bin/sh is
    // named in full, and exit and echo are built into it. xdg-mime answers with the entry written
    // below.
    writeExecutable(bin.filePath(QStringLiteral("xdg-open")), "#!/bin/sh\nexit 0\n");
    writeExecutable(bin.filePath(QStringLiteral("xdg-mime")),
                    "#!/bin/sh\necho navigateur.desktop\n");
    QVERIFY(bin.mkpath(QStringLiteral("applications")));
    QFile entry(bin.filePath(QStringLiteral("applications/navigateur.desktop")));
    QVERIFY(entry.open(QIODevice::WriteOnly));
    entry.write("[Desktop Entry]\nType=Application\nName=Navigateur\nExec=navigateur %u\n");
    entry.close();

    MainWindow main(dialogs, MainWindow::Options{false});
    QVERIFY(controlOf<QAction>(main, "AideKeskaro1")->isEnabled());

    // No help page: nothing is opened and nothing is said.
    controlOf<QAction>(main, "AideKeskaro1")->trigger();
    QVERIFY(desktop.opened.isEmpty());
    QVERIFY(dialogs.boxes.isEmpty());

    // An empty page is enough, because the command looks for the file and leaves its content to
    // the browser.
    QVERIFY(QDir(folder.path()).mkpath(QStringLiteral("Aide")));
    QFile page(folder.file(QStringLiteral("Aide/Aide.htm")));
    QVERIFY(page.open(QIODevice::WriteOnly));
    page.close();
    controlOf<QAction>(main, "AideKeskaro1")->trigger();
    QCOMPARE(desktop.opened, QList<QUrl>{QUrl::fromLocalFile(page.fileName())});
    QVERIFY(dialogs.boxes.isEmpty());

    // The desktop knows no program for web pages: the browser, when there is one.
    QVERIFY(entry.remove());
    const QString mark = bin.filePath(QStringLiteral("shown"));
    writeExecutable(bin.filePath(QStringLiteral("x-www-browser")),
                    "#!/bin/sh\necho \"$1\" > '" + QFile::encodeName(mark) + "'\n");
    controlOf<QAction>(main, "AideKeskaro1")->trigger();
    // The browser runs as a process of its own, so its mark is polled for. The expected text ends
    // in a newline because echo adds one. The recorder still holds one link, which shows that the
    // desktop was not asked again.
    QTRY_COMPARE(textOf(mark), QUrl::fromLocalFile(page.fileName()).toString() + u'\n');
    QCOMPARE(desktop.opened.size(), 1);
    QVERIFY(dialogs.boxes.isEmpty());

    // Nothing can show it: a box says where it is.
    QVERIFY(QFile::remove(bin.filePath(QStringLiteral("x-www-browser"))));
    controlOf<QAction>(main, "AideKeskaro1")->trigger();
    QCOMPARE(desktop.opened.size(), 1);
    QCOMPARE(dialogs.texts(QStringLiteral("information")),
             QStringList{QStringLiteral("Aucun navigateur internet ne peut afficher l'aide sur "
                                        "cet ordinateur.\nLa page d'aide se trouve ici :\n%1\n"
                                        "Ouvrez-la avec un navigateur internet.")
                             .arg(QDir::toNativeSeparators(page.fileName()))});
    // The handler is an object local to this test, so it is withdrawn before the object goes; the
    // search paths are restored for the tests that follow.
    qputenv("PATH", path);
    qputenv("XDG_DATA_DIRS", dataDirs);
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
}

void TestMainWindowOptions::converter() {
    TempProgramFolder folder;
    ScriptedDialogs dialogs;
    MainWindow main(dialogs, MainWindow::Options{false});
    QVERIFY(controlOf<QAction>(main, "ConvertiseurFrancs1")->isEnabled());

    // A program of the same name on the search path must never be the one started.
    QTemporaryDir elsewhere;
    const QString decoyMark = elsewhere.filePath(QStringLiteral("decoy-started"));
    // The decoy leaves a mark of its own when started, and its folder is put at the front of PATH,
    // where a search by bare name would find it first.
    writeExecutable(elsewhere.filePath(QStringLiteral("Zorvane")),
                    "#!/bin/sh\ntouch '" + decoyMark.toUtf8() + "'\n");
    const QByteArray path = qgetenv("PATH");
    // The old PATH is kept behind the decoy folder, because the scripts need the external program
    // touch.
    qputenv("PATH", elsewhere.path().toUtf8() + ':' + path);

    controlOf<QAction>(main, "ConvertiseurFrancs1")
        ->trigger(); // missing beside Keskaro: nothing visible
    QVERIFY(dialogs.boxes.isEmpty());

    const QString mark = folder.file(QStringLiteral("started"));
    writeExecutable(folder.file(QStringLiteral("Zorvane")),
                    "#!/bin/sh\ntouch '" + mark.toUtf8() + "'\n");
    controlOf<QAction>(main, "ConvertiseurFrancs1")->trigger();
    // The converter starts as a separate process, so its mark is waited for. The decoy is checked
    // after that, once a program has truly been started.
    QTRY_VERIFY(QFile::exists(mark));
    QVERIFY(dialogs.boxes.isEmpty());
    QVERIFY(!QFile::exists(decoyMark));
    qputenv("PATH", path);
}

void TestMainWindowOptions::searchOpensItsWindow() {
    TempProgramFolder folder;
    ScriptedDialogs dialogs;
    MainWindow main(dialogs, MainWindow::Options{false});
    // The search window does not come with MainWindow: createWindows makes it and ties it to the
    // command, so it must run before the trigger.
    createWindows(main, dialogs);
    controlOf<QAction>(main, "Recherchedopration1")->trigger();
    QVERIFY(dialogs.texts(QStringLiteral("information")).isEmpty());
    // A modal window is not really run here: ScriptedDialogs records its object name under "exec".
    QCOMPARE(dialogs.texts(QStringLiteral("exec")), QStringList{QStringLiteral("FormRecherche")});
}

void TestMainWindowOptions::aboutBoxCloses_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("Esc") << "esc";
    QTest::newRow("click") << "click";
    QTest::newRow("double-click") << "double";
}

void TestMainWindowOptions::aboutBoxCloses() {
    QFETCH(QString, how);
    TempProgramFolder folder;
    ScriptedDialogs dialogs;
    MainWindow main(dialogs, MainWindow::Options{false});
    bool closed = false;
    // Takes the place of the modal loop: the box is shown, closed in the way the row asks, and its
    // result returned. QVERIFY cannot be used in a function returning int, so a box that never
    // appears gives -1 and leaves closed false, which fails the check after the trigger.
    dialogs.onExec = [&](QDialog& dialog) {
        auto& about = static_cast<AboutBox&>(dialog);
        about.show();
        if (!QTest::qWaitForWindowExposed(&about))
            return -1;
        // A click on a text over the picture counts as a click on the picture.
        if (how == u"esc")
            QTest::keyClick(&about, Qt::Key_Escape);
        else if (how == u"click")
            QTest::mouseClick(controlOf<QLabel>(about, "Label1"), Qt::LeftButton);
        else
            QTest::mouseDClick(controlOf<QLabel>(about, "Image1"), Qt::LeftButton);
        closed = !about.isVisible();
        return about.result();
    };
    controlOf<QAction>(main, "Aproposde1")->trigger();
    QCOMPARE(dialogs.texts(QStringLiteral("exec")), QStringList{QStringLiteral("Form18")});
    QVERIFY(closed);
    QCOMPARE(controlOf<AboutBox>(main, "Form18")->windowTitle(),
             QStringLiteral("A propos de Keskaro"));
    QCOMPARE(controlOf<AboutBox>(main, "Form18")->size(), QSize(400, 271));
}

// The splash screen only notes the wish to end; whoever shows it has to ask endRequested(). Space
// is tried first to show that not just any key sets it.
void TestMainWindowOptions::splashEscapeAsksToEnd() {
    SplashScreen splash;
    splash.show();
    QVERIFY(QTest::qWaitForWindowExposed(&splash));
    QCOMPARE(splash.size(), QSize(400, 271));
    QTest::keyClick(&splash, Qt::Key_Space);
    QVERIFY(!splash.endRequested());
    QTest::keyClick(&splash, Qt::Key_Escape);
    QVERIFY(splash.endRequested());
}

QTEST_MAIN(TestMainWindowOptions)
#include "tst_MainWindowOptions.moc"
