#include "Main.h"
#include "Application.h"
#include "Dialogs.h"
#include "Fenetres.h"
#include "Paths.h"
#include "Privacy.h"
#include "Reprise.h"
#include "SauvegardeAuto.h"
#include "SingleInstanceLock.h"
#include "SplashFiche.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    setUpApplication(app);
    QApplication::setApplicationName(QStringLiteral("Keskaro"));
    setApplicationTitle(QStringLiteral("Gerer ses comptes"));
    QApplication::setDesktopFileName(QStringLiteral("keskaro"));

    QtDialogs dialogs;
    // One Keskaro per set of accounts: a second one says who has them open, and goes.
    store::SingleInstanceLock verrou(store::Paths::dataFolder());
    if (!verrou.tryLock()) {
        dialogs.error(nullptr, verrou.message());
        return 1;
    }

    TSplashForm splash;
    splash.show();
    splash.activateWindow();
    QApplication::processEvents();

    // A folder laid before its files were private is made so.
    store::Privacy::tightenDataFolder();
    // Before anything reads the data: an interrupted restore is finished or undone.
    SauvegardeAuto::reprendreRestauration(dialogs, nullptr);
    reprendreTravauxInterrompus(dialogs, &splash);
    TForm1 main(dialogs, TForm1::Options{});
    createWindows(main, dialogs);
    SauvegardeAuto::auDemarrage(dialogs, nullptr);
    // Keys typed while the other windows were made reach the splash now.
    QApplication::processEvents();
    splash.close();
    if (splash.endRequested())
        return 0;

    main.show();
    const int result = app.exec();
    SauvegardeAuto::aLaFermeture(dialogs, nullptr);
    return result;
}
