#include "Main.h"
#include "Application.h"
#include "Dialogs.h"
#include "Fenetres.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    setUpApplication(app);
    QApplication::setApplicationName(QStringLiteral("Keskaro"));
    QApplication::setApplicationDisplayName(QStringLiteral("Gerer ses comptes"));
    QApplication::setApplicationVersion(QStringLiteral("1.0.0.0"));

    QtDialogs dialogs;
    TForm1 main(dialogs, TForm1::Options{});
    createWindows(main, dialogs);
    main.show();
    return app.exec();
}
