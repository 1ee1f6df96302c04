/*
 * Drives the backup window from the main window's menu and checks its list, its buttons and what
 * they change on disk. Setup holds a data folder, a clock that the tests move by hand and scripted
 * dialogs; its `open` triggers the menu action and runs the test's checks in place of the dialog's
 * event loop. Backups made through Setup come one minute apart, which fixes the dates expected in
 * the list. What the restore test expects of the main window must be read after `open` returns. A
 * failed check inside the callback leaves only the callback, so the test itself carries on.
 */
#include "Conventions.h"
#include "FenetreSauvegardes.h"
#include "Fenetres.h"
#include "Fixture.h"
#include "Main.h"
#include "Paths.h"
#include "Profile.h"
#include "Reliability.h"
#include "Sauvegardes.h"
#include "Settings.h"

#include <QAction>
#include <QComboBox>
#include <QDesktopServices>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QtTest>

using store::Sauvegardes::Sauvegarde;

// The window "Sauvegardes" driven through its named controls, opened from the main
// window's menu as Keskaro makes it.
class TestFenetreSauvegardes : public QObject {
    Q_OBJECT
public slots:
    // QDesktopServices calls this by name, so it has to remain a slot taking a QUrl, and its name
    // must match the string given in openFolder.
    void openUrl(const QUrl& url) { m_opened << url; }

private slots:
    void listShowsEveryBackup();
    void backupNow();
    void restore_data();
    void restore();
    void openFolder();

private:
    QList<QUrl> m_opened;
};

namespace {
// Keskaro's windows over a data folder with a fixed clock.
struct Setup {
    TempProgramFolder folder;
    // Both store clocks read this value at each call, so changing it is enough to move time
    // forward.
    QDateTime now{QDate(2024, 3, 9), QTime(14, 5, 7)};
    ScriptedDialogs dialogs;
    // Made late, so that a test can first prepare files and settings, and declared last, so that
    // it is destroyed before the dialogs it refers to.
    std::unique_ptr<TForm1> main;

    Setup() {
        // The clocks keep a pointer to this object, so it must stay where it is, and the
        // destructor has to take them out before `now` is gone.
        store::Clock::setNow([this] { return now; });
        store::Clock::setToday([this] { return now.date(); });
        folder.addRows("Courant", {{{}, QDate(2003, 1, 2), "Boulangerie", "Alimentation", -4.5},
                                   {{}, QDate(2003, 1, 3), "Loyer", "Logement", -600}});
    }
    ~Setup() {
        store::Clock::setNow({});
        store::Clock::setToday({});
    }
    // The clock moves before the backup is taken: the first is dated 14:06:07, the second
    // 14:07:07. Distinct times give the list a definite order.
    Sauvegarde backup(const QString& reason) {
        now = now.addSecs(60);
        return store::Sauvegardes::sauvegarder(reason);
    }
    // Clearing the dialogs last keeps messages shown while the windows are made out of the tests'
    // counts. A test that needs the main window earlier calls this itself, and `open` then keeps
    // that window.
    void makeWindows() {
        main = std::make_unique<TForm1>(dialogs, TForm1::Options{false});
        createWindows(*main, dialogs);
        dialogs.clear();
    }
    // Opens the window from the menu; `inside` runs while it is shown.
    void open(const std::function<void(QDialog&)>& inside) {
        if (!main)
            makeWindows();
        // `inside` is captured by copy because the handler stays installed after `open` returns.
        // Other dialogs pass through the same hook and are closed with 0, the value of a rejected
        // dialog.
        dialogs.onExec = [inside](QDialog& dialog) {
            if (dialog.objectName() == "Sauvegardes")
                inside(dialog);
            return 0;
        };
        controlOf<QAction>(main, "Sauvegardes1")->trigger();
    }
};

QTableWidget* list(QDialog& window) {
    return window.findChild<QTableWidget*>("ListeSauvegardes");
}
QPushButton* button(QDialog& window, const char* name) {
    return window.findChild<QPushButton*>(name);
}
// Each cell must have an item, even where its text is empty, since item() gives null for a cell
// that was never filled.
QStringList row(QDialog& window, int index) {
    QStringList cells;
    for (int column = 0; column < list(window)->columnCount(); ++column)
        cells << list(window)->item(index, column)->text();
    return cells;
}
void select(QDialog& window, int index) {
    list(window)->selectRow(index);
}
} // namespace

void TestFenetreSauvegardes::listShowsEveryBackup() {
    Setup s;
    // Taken before Epargne exists, so this backup counts one account and the later ones two; the
    // next figure stays at 2, matching the two rows of Courant.
    s.backup(store::Sauvegardes::RaisonDemarrage);
    s.folder.createAccount("Epargne");
    const Sauvegarde damaged = s.backup("avant la suppression du compte « Epargne »");
    // The file is removed from the backup, not from the data folder. The row still shows two
    // accounts, but its state names the missing file.
    QVERIFY(QFile::remove(damaged.dossier + "/Compte/Epargne.DB"));
    s.backup(store::Sauvegardes::RaisonFermeture);
    // A foreign folder among the backups is listed too, after the dated ones, with its name in
    // place of the date.
    QVERIFY(QDir().mkpath(store::Sauvegardes::dossier() + "/Photos"));

    bool shown = false;
    s.open([&](QDialog& window) {
        shown = true;
        QCOMPARE(window.windowTitle(), QStringLiteral("Sauvegardes"));
        QCOMPARE(list(window)->rowCount(), 4);
        QCOMPARE(row(window, 0),
                 QStringList({"09/03/2024 14:08:07", "fermeture", "2", "2", "intacte"}));
        QCOMPARE(row(window, 1),
                 QStringList({"09/03/2024 14:07:07", "avant la suppression du compte « Epargne »",
                              "2", "2", "abîmée : fichier manquant « Compte/Epargne.DB »"}));
        QCOMPARE(row(window, 2),
                 QStringList({"09/03/2024 14:06:07", "démarrage", "1", "2", "intacte"}));
        QCOMPARE(row(window, 3), QStringList({"Photos", "", "", "", "abîmée : pas de manifeste"}));
        QVERIFY(window.findChild<QLabel*>("LabelDossier")
                    ->text()
                    .endsWith(QDir::toNativeSeparators(store::Sauvegardes::dossier())));
        // The newest is selected; a damaged one cannot be restored.
        QCOMPARE(list(window)->currentRow(), 0);
        QVERIFY(button(window, "BtnRestaurer")->isEnabled());
        select(window, 1);
        QVERIFY(!button(window, "BtnRestaurer")->isEnabled());
        select(window, 3);
        QVERIFY(!button(window, "BtnRestaurer")->isEnabled());
        // Going back to an intact backup shows that the button follows the selection and does not
        // stay disabled.
        select(window, 2);
        QVERIFY(button(window, "BtnRestaurer")->isEnabled());
    });
    // Without this flag the test would pass with no check made if the window never opened.
    QVERIFY(shown);
    QCOMPARE(s.dialogs.texts("error"), QStringList());
}

void TestFenetreSauvegardes::backupNow() {
    Setup s;
    s.backup(store::Sauvegardes::RaisonDemarrage);
    // The first backup is dated 14:06:07, so the one made by the button is expected at 15:06:07.
    s.now = s.now.addSecs(3600);
    s.open([&](QDialog& window) {
        select(window, 0);
        button(window, "BtnSauvegarder")->click();
        QCOMPARE(list(window)->rowCount(), 2);
        QCOMPARE(row(window, 0).mid(0, 2), QStringList({"09/03/2024 15:06:07", "à la demande"}));
        // The new backup is put on top and pushes the old one to row 1, so row 0 as current row
        // means that the selection has moved to the new one.
        QCOMPARE(list(window)->currentRow(), 0);
        QCOMPARE(window.findChild<QLabel*>("LabelEtat")->text(),
                 QStringLiteral("Sauvegarde du 09/03/2024 15:06:07 faite et vérifiée."));
    });
    QCOMPARE(s.dialogs.texts("error"), QStringList());
    // An empty text is the result for an intact backup; otherwise it would say what is wrong.
    QCOMPARE(store::Sauvegardes::verifier(store::Sauvegardes::liste().first().nom), QString());
}

void TestFenetreSauvegardes::restore_data() {
    QTest::addColumn<bool>("confirmed");
    QTest::newRow("confirmed") << true;
    QTest::newRow("cancelled") << false;
}

// A restore asks first; once done the main window lists the restored accounts,
// categories and descriptions.
void TestFenetreSauvegardes::restore() {
    QFETCH(bool, confirmed);
    Setup s;
    // These categories and the description belong to the state that is backed up. The account and
    // the categories changed after the backup make the two states differ.
    store::Settings::saveCategories({"Alimentation", "Logement"});
    store::Profile(store::Paths::persoIni()).writeString("Description", "NbDes", "1");
    store::Profile(store::Paths::persoIni()).writeString("Description", "Des1", "Boulangerie");
    const Sauvegarde old = s.backup(store::Sauvegardes::RaisonDemande);
    s.folder.createAccount("Livret");
    store::Settings::saveCategories({"Voyages"});
    // The windows are made after those changes, so the main window first shows the present state
    // and can show the old one only by reloading.
    s.makeWindows();
    QCOMPARE(s.main->accounts(), QStringList({"Courant", "Livret"}));
    const QMap<QString, QByteArray> present = reliability::snapshot(store::Paths::compteFolder());

    // Queued before the window opens, because the question is asked and answered during the click
    // on the button.
    s.dialogs.answers.push_back(confirmed ? Dialogs::Answer::Ok : Dialogs::Answer::Cancel);
    // The spy can be made only once the window is known, inside the callback, but it is read after
    // `open` has returned, so it is held out here.
    std::unique_ptr<QSignalSpy> restored;
    s.open([&](QDialog& window) {
        restored = std::make_unique<QSignalSpy>(qobject_cast<FenetreSauvegardes*>(&window),
                                                &FenetreSauvegardes::donneesRestaurees);
        select(window, 0);
        button(window, "BtnRestaurer")->click();
        // A confirmed restore first backs up the present state, which adds a second row; a
        // cancelled one adds nothing.
        QCOMPARE(list(window)->rowCount(), confirmed ? 2 : 1);
    });
    QCOMPARE(s.dialogs.texts("confirm"),
             QStringList{"Restaurer la sauvegarde du 09/03/2024 14:06:07 (à la demande) ?\n\nVos "
                         "comptes, vos catégories et vos réglages seront remplacés par ceux de "
                         "cette sauvegarde. L'état actuel sera d'abord sauvegardé (« avant "
                         "restauration »)."});
    QCOMPARE(s.dialogs.texts("error"), QStringList());
    QCOMPARE(restored->count(), confirmed ? 1 : 0);
    if (!confirmed) {
        // Cancelling must leave the account files identical, byte for byte.
        QCOMPARE(reliability::snapshot(store::Paths::compteFolder()), present);
        QCOMPARE(s.main->accounts(), QStringList({"Courant", "Livret"}));
        return;
    }
    QCOMPARE(s.dialogs.texts("information"),
             QStringList{"La sauvegarde du 09/03/2024 14:06:07 (à la demande) a été restaurée."});
    QCOMPARE(s.main->accounts(), QStringList{"Courant"});
    QCOMPARE(s.main->categories(), QStringList({"Alimentation", "Logement"}));
    QVERIFY(controlOf<QComboBox>(s.main, "ComboDescription")->findText("Boulangerie") >= 0);
    // The clock has not moved since the first backup, so both were made at the same second, and
    // the later one must still be listed first.
    QCOMPARE(store::Sauvegardes::liste().first().raison,
             store::Sauvegardes::RaisonAvantRestauration);
    // Restoring does not use the backup up: its folder remains and can serve again.
    QVERIFY(QFileInfo::exists(old.dossier));
}

void TestFenetreSauvegardes::openFolder() {
    Setup s;
    // File links now go to openUrl, so the test records the address and no file manager is
    // started.
    QDesktopServices::setUrlHandler("file", this, "openUrl");
    s.open([&](QDialog& window) { button(window, "BtnOuvrirDossier")->click(); });
    // The handler is global to the application. It is removed before the checks because a failed
    // one leaves the test at once and would keep it installed.
    QDesktopServices::unsetUrlHandler("file");
    QCOMPARE(m_opened, QList<QUrl>{QUrl::fromLocalFile(store::Sauvegardes::dossier())});
    QVERIFY(QFileInfo(store::Sauvegardes::dossier()).isDir()); // made to be shown
    QCOMPARE(s.dialogs.texts("error"), QStringList());
}

QTEST_MAIN(TestFenetreSauvegardes)
#include "tst_FenetreSauvegardes.moc"
