#include "Main.h"
#include "Application.h"
#include "Dialogs.h"
#include "Fenetres.h"
#include "Privacy.h"
#include "Reprise.h"
#include "SauvegardeAuto.h"
#include "SplashFiche.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    setUpApplication(app);
    QApplication::setApplicationName(QStringLiteral("Keskaro"));
    setApplicationTitle(QStringLiteral("Gerer ses comptes"));
    QApplication::setDesktopFileName(QStringLiteral("keskaro"));

    TSplashForm splash;
    splash.show();
    splash.activateWindow();
    QApplication::processEvents();

    QtDialogs dialogs;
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
