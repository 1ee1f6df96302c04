#include "Application.h"
#include "CheckWindow.h"
#include "DataFolder.h"
#include "Dialogs.h"
#include "EngineError.h"
#include "Paths.h"
#include "StartupCheck.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    setUpApplication(app);
    QApplication::setApplicationName(QStringLiteral("Veglinor"));
    setApplicationTitle(QStringLiteral("Verifier les comptes"));

    // The check runs before any window is made: most log-ons end here, unseen. Without a
    // data folder there is nothing to check.
    try {
        engine::Paths::layUserDataFolder();
    } catch (const engine::EngineError&) {
    }
    engine::openDataFolder();
    const engine::StartupCheckResult result = engine::runStartupCheck();
    if (result.outcome == engine::StartupCheckResult::Outcome::Nothing)
        return 0;

    QtDialogs dialogs;
    veglinor::CheckWindow form(dialogs);
    if (!form.FormCreate(result))
        return result.outcome == engine::StartupCheckResult::Outcome::Error ? 1 : 0;
    return app.exec();
}
