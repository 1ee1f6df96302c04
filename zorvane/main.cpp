/*
 * Starts the converter: sets up the application and its names, then shows the window and runs the
 * event loop.
 */
#include "Application.h"
#include "ConverterWindow.h"
#include "Dialogs.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    setUpApplication(app);
    QApplication::setApplicationName(QStringLiteral("Zorvane"));
    setApplicationTitle(QStringLiteral("Convertisseur € FF"));
    QApplication::setDesktopFileName(QStringLiteral("zorvane"));

    // Declared before the window, which keeps a reference to it, and so destroyed after it.
    QtDialogs dialogs;
    ConverterWindow window(dialogs);
    window.show();
    return app.exec();
}
