#include "Application.h"
#include "DataFolder.h"
#include "Dialogs.h"
#include "VerifCompte.h"
#include "VerificationDemarrage.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    setUpApplication(app);
    QApplication::setApplicationName(QStringLiteral("Veglinor"));
    setApplicationTitle(QStringLiteral("Verifier les comptes"));

    // The check runs before any window is made: most log-ons end here, unseen.
    store::openDataFolder();
    const store::VerifResult result = store::runStartupCheck();
    if (result.outcome == store::VerifResult::Outcome::Nothing)
        return 0;

    QtDialogs dialogs;
    veglinor::TForm1 form(dialogs);
    if (!form.FormCreate(result))
        return result.outcome == store::VerifResult::Outcome::Error ? 1 : 0;
    return app.exec();
}
