#include "Application.h"
#include "AutomaticBackup.h"
#include "Dialogs.h"
#include "EngineError.h"
#include "InterruptedWork.h"
#include "MainWindow.h"
#include "Paths.h"
#include "Privacy.h"
#include "SingleInstanceLock.h"
#include "SplashScreen.h"
#include "SyncSession.h"
#include "WindowSet.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    setUpApplication(app);
    QApplication::setApplicationName(QStringLiteral("Keskaro"));
    setApplicationTitle(QStringLiteral("Gerer ses comptes"));
    QApplication::setDesktopFileName(QStringLiteral("keskaro"));

    QtDialogs dialogs;
    try {
        engine::Paths::layUserDataFolder();
    } catch (const engine::EngineError& e) {
        dialogs.error(nullptr, e.message());
        return 1;
    }
    // One Keskaro per set of accounts: a second one says who has them open, and goes.
    engine::SingleInstanceLock verrou(engine::Paths::dataFolder());
    if (!verrou.tryLock()) {
        dialogs.error(nullptr, verrou.message());
        return 1;
    }

    SplashScreen splash;
    splash.show();
    splash.activateWindow();
    QApplication::processEvents();

    // A folder laid before its files were private is made so.
    engine::Privacy::tightenDataFolder();
    // Before anything reads the data: an interrupted restore is finished or undone.
    AutomaticBackup::resumeRestore(dialogs, nullptr);
    resumeInterruptedWork(dialogs, &splash);
    // What the other computers published is taken in before any window reads the data.
    SyncSession sync(dialogs);
    sync.atStart(nullptr);
    MainWindow main(dialogs, MainWindow::Options{});
    createWindows(main, dialogs, &sync);
    AutomaticBackup::auDemarrage(dialogs, nullptr);
    // Keys typed while the other windows were made reach the splash now.
    QApplication::processEvents();
    splash.close();
    if (splash.endRequested()) {
        sync.atQuit(nullptr);
        return 0;
    }

    main.show();
    const int result = app.exec();
    AutomaticBackup::aLaFermeture(dialogs, nullptr);
    sync.atQuit(nullptr);
    return result;
}
