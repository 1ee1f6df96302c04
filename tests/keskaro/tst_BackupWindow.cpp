/*
 * Drives the backup window through a real main window: listing and checking copies, making one on
 * demand, restoring one and opening the folder. Setup gives each test a temporary program folder
 * and desktop settings, a clock moved by hand and dialogs answered by script. Setup::open()
 * triggers the menu action, and the checks run in a callback while the window is up, so what must
 * outlive the window is kept outside that callback. Copies made through Setup::backup() are a
 * minute apart, which fixes the dates and the newest-first order the tests expect.
 */
#include "Autostart.h"
#include "BackupWindow.h"
#include "Backups.h"
#include "Controls.h"
#include "Conventions.h"
#include "Dialogs.h"
#include "MainWindow.h"
#include "Paths.h"
#include "Profile.h"
#include "Reliability.h"
#include "ScriptedDialogs.h"
#include "Settings.h"
#include "StartupCheck.h"
#include "TempProgramFolder.h"
#include "WindowSet.h"

#include <QAction>
#include <QComboBox>
#include <QDesktopServices>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QtTest>

using engine::Backups::Backup;

// The window "Sauvegardes" driven through its named controls, opened from the main
// window's menu as Keskaro makes it.
class TestBackupWindow : public QObject {
    Q_OBJECT
public slots:
    // Takes the place of the file manager in openFolder(). QDesktopServices calls it by name, so
    // it has to stay a slot, and a public one, because QtTest runs the private slots as tests.
    void openUrl(const QUrl& url) { m_opened << url; }

private slots:
    void listShowsEveryBackup();
    void backupNow();
    // QtTest calls restore_data() first, then runs restore() once for each row it added.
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
    QTemporaryDir config; // the desktop's settings, where the log-on entry goes
    QDateTime now{QDate(2024, 3, 9), QTime(14, 5, 7)};
    // The main window works with this very object, so it is declared before `main` and destroyed
    // after it.
    ScriptedDialogs dialogs;
    std::unique_ptr<MainWindow> main;

    Setup() {
        // Set before any window exists, so the log-on entry is written under the temporary folder
        // and not into the settings of whoever runs the tests.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
        // The clocks read `now` through `this`, so moving `now` moves the program's time at once;
        // the destructor has to take them out before the object goes.
        engine::Clock::setNow([this] { return now; });
        engine::Clock::setToday([this] { return now.date(); });
        folder.addRows("Courant", {{{}, QDate(2003, 1, 2), "Boulangerie", "Alimentation", -4.5},
                                   {{}, QDate(2003, 1, 3), "Loyer", "Logement", -600}});
    }
    ~Setup() {
        // The windows go first, while the clock and the settings path are still in place; left to
        // the member's own destruction, they would outlive both.
        main.reset();
        qunsetenv("XDG_CONFIG_HOME");
        engine::Clock::setNow({});
        engine::Clock::setToday({});
    }
    Backup backup(const QString& reason) {
        // Moves the clock before copying: from 14:05:07, the first copy is dated 14:06:07, the
        // second 14:07:07, the third 14:08:07.
        now = now.addSecs(60);
        return engine::Backups::sauvegarder(reason);
    }
    void makeWindows() {
        main = std::make_unique<MainWindow>(dialogs, MainWindow::Options{false});
        createWindows(*main, dialogs);
        dialogs.clear();
    }
    // Opens the window from the menu; `inside` runs while it is shown.
    void open(const std::function<void(QDialog&)>& inside) {
        if (!main)
            makeWindows();
        // Runs for each dialog executed, hence the test on the name; another dialog is just closed
        // with 0, which is QDialog::Rejected. A QCOMPARE that fails in `inside` leaves only that
        // callback: the test function goes on after open(), with the failure recorded.
        dialogs.onExec = [inside](QDialog& dialog) {
            if (dialog.objectName() == "Sauvegardes")
                inside(dialog);
            return 0;
        };
        controlOf<QAction>(main, "Sauvegardes1")->trigger();
    }
    QString logOnEntry() const { return config.path() + "/autostart/Veglinor.desktop"; }
};

QTableWidget* list(QDialog& window) {
    return window.findChild<QTableWidget*>("ListeSauvegardes");
}
QPushButton* button(QDialog& window, const char* name) {
    return window.findChild<QPushButton*>(name);
}
QStringList row(QDialog& window, int index) {
    QStringList cells;
    // Each item is dereferenced, so the window must fill every cell, even the blank ones of a
    // folder without a manifest.
    for (int column = 0; column < list(window)->columnCount(); ++column)
        cells << list(window)->item(index, column)->text();
    return cells;
}
void select(QDialog& window, int index) {
    list(window)->selectRow(index);
}
} // namespace

// Every backup with its state: what the listing sees at once, then the checksums, read
// while the window stays usable; a byte changed inside a copy is no "intacte".
void TestBackupWindow::listShowsEveryBackup() {
    Setup s;
    // Three copies, oldest first: this one holds one account and two operations, the next ones two
    // accounts, Epargne being empty. They come out in the list as rows 2, 1 and 0.
    const Backup changed = s.backup(engine::Backups::RaisonDemarrage);
    s.folder.createAccount("Epargne");
    const Backup damaged = s.backup("avant la suppression du compte « Epargne »");
    QVERIFY(QFile::remove(damaged.dossier + "/Compte/Epargne.DB"));
    s.backup(engine::Backups::RaisonFermeture);
    QVERIFY(QDir().mkpath(engine::Backups::dossier() + "/Photos"));
    QByteArray bytes = reliability::readAll(changed.dossier + "/Compte/Courant.DB");
    // One flipped bit keeps the file's size, so the size can't tell it from the original; the
    // checksum can.
    bytes[bytes.size() - 100] = char(bytes[bytes.size() - 100] ^ 0x20);
    // A copy of its own: the later backups share the unchanged table file with this one,
    // and damage to a shared file shows in each of them.
    QVERIFY(QFile::remove(changed.dossier + "/Compte/Courant.DB"));
    QVERIFY(reliability::writeAll(changed.dossier + "/Compte/Courant.DB", bytes));

    bool shown = false;
    s.open([&](QDialog& window) {
        shown = true;
        // The spy has to exist before the check ends, and row 0 is read before wait() runs the
        // event loop, while its checksums are still pending. The Photos row is final from the
        // start: without a manifest there is nothing to compare.
        QSignalSpy verified(qobject_cast<BackupWindow*>(&window),
                            &BackupWindow::verificationTerminee);
        QCOMPARE(window.windowTitle(), QStringLiteral("Sauvegardes"));
        QCOMPARE(list(window)->rowCount(), 4);
        QCOMPARE(row(window, 0).last(), QStringLiteral("vérification en cours…"));
        QCOMPARE(row(window, 3), QStringList({"Photos", "", "", "", "abîmée : pas de manifeste"}));
        QVERIFY(verified.wait(20000));
        QCOMPARE(row(window, 0),
                 QStringList({"09/03/2024 14:08:07", "fermeture", "2", "2", "intacte"}));
        QCOMPARE(row(window, 1),
                 QStringList({"09/03/2024 14:07:07", "avant la suppression du compte « Epargne »",
                              "2", "2", "abîmée : fichier manquant « Compte/Epargne.DB »"}));
        QCOMPARE(row(window, 2), QStringList({"09/03/2024 14:06:07", "démarrage", "1", "2",
                                              "abîmée : contenu modifié « Compte/Courant.DB »"}));
        QCOMPARE(row(window, 3), QStringList({"Photos", "", "", "", "abîmée : pas de manifeste"}));
        QVERIFY(window.findChild<QLabel*>("LabelDossier")
                    ->text()
                    .endsWith(QDir::toNativeSeparators(engine::Backups::dossier())));
        // The newest is selected; a damaged one cannot be restored.
        QCOMPARE(list(window)->currentRow(), 0);
        QVERIFY(button(window, "BtnRestaurer")->isEnabled());
        for (int damagedRow : {1, 2, 3}) {
            select(window, damagedRow);
            QVERIFY(!button(window, "BtnRestaurer")->isEnabled());
        }
        select(window, 0);
        QVERIFY(button(window, "BtnRestaurer")->isEnabled());
    });
    // Without this, a window that never opened would pass, since the checks above would not have
    // run.
    QVERIFY(shown);
    QCOMPARE(s.dialogs.texts("error"), QStringList());
}

void TestBackupWindow::backupNow() {
    Setup s;
    s.backup(engine::Backups::RaisonDemarrage);
    s.now = s.now.addSecs(3600);
    s.open([&](QDialog& window) {
        // The new copy takes row 0 and pushes the one selected here down to row 1; the selection
        // has to move to the new one.
        select(window, 0);
        button(window, "BtnSauvegarder")->click();
        QCOMPARE(list(window)->rowCount(), 2);
        QCOMPARE(row(window, 0).mid(0, 2), QStringList({"09/03/2024 15:06:07", "à la demande"}));
        QCOMPARE(list(window)->currentRow(), 0);
        QCOMPARE(window.findChild<QLabel*>("LabelEtat")->text(),
                 QStringLiteral("Sauvegarde du 09/03/2024 15:06:07 faite et vérifiée."));
        // Nothing changed since: no second copy of the same data.
        s.now = s.now.addSecs(60);
        button(window, "BtnSauvegarder")->click();
        QCOMPARE(list(window)->rowCount(), 2);
        QCOMPARE(list(window)->currentRow(), 0);
        QCOMPARE(window.findChild<QLabel*>("LabelEtat")->text(),
                 QStringLiteral("Aucun changement depuis la sauvegarde du 09/03/2024 à 15:06:07."));
    });
    QCOMPARE(s.dialogs.texts("error"), QStringList());
    QCOMPARE(engine::Backups::verifier(engine::Backups::liste().first().nom), QString());
}

void TestBackupWindow::restore_data() {
    QTest::addColumn<bool>("confirmed");
    QTest::newRow("confirmed") << true;
    QTest::newRow("cancelled") << false;
}

// A restore asks first, saying what it changes; once done the main window lists the
// restored accounts, categories and descriptions (the description field left empty), and
// the log-on entry follows the restored settings of the check.
void TestBackupWindow::restore() {
    QFETCH(bool, confirmed);
    Setup s;
    engine::Settings::saveCategories({"Alimentation", "Logement"});
    engine::Profile(engine::Paths::persoIni()).writeString("Description", "NbDes", "1");
    engine::Profile(engine::Paths::persoIni()).writeString("Description", "Des1", "Boulangerie");
    // What this copy holds decides the list of changes in the question: Livret, Voyages and the
    // check come after it, so they go; Alimentation and Logement are replaced after it, so they
    // come back.
    const Backup old = s.backup(engine::Backups::RaisonDemande);
    s.folder.createAccount("Livret");
    engine::Settings::saveCategories({"Voyages"});
    // The check set up since, with its log-on entry.
    engine::Profile(engine::Paths::persoIni())
        .writeString(engine::StartupCheckKeys::Section, engine::StartupCheckKeys::Verif, "1");
    engine::defaultAutostart()->createEntry(engine::Paths::program("Veglinor"));
    QVERIFY(QFileInfo::exists(s.logOnEntry()));
    // Made here and not by open(), because makeWindows() clears the dialogs and the answer is
    // queued just after.
    s.makeWindows();
    QCOMPARE(s.main->accounts(), QStringList({"Courant", "Livret"}));
    const QMap<QString, QByteArray> present = reliability::snapshot(engine::Paths::compteFolder());

    s.dialogs.answers.push_back(confirmed ? Dialogs::Answer::Ok : Dialogs::Answer::Cancel);
    // The spy is made in the callback, where the window exists, but read after the window closes,
    // so its owner lives out here.
    std::unique_ptr<QSignalSpy> restored;
    s.open([&](QDialog& window) {
        restored = std::make_unique<QSignalSpy>(qobject_cast<BackupWindow*>(&window),
                                                &BackupWindow::donneesRestaurees);
        select(window, 0);
        button(window, "BtnRestaurer")->click();
        QCOMPARE(list(window)->rowCount(), confirmed ? 2 : 1);
    });
    QCOMPARE(s.dialogs.texts("confirm"),
             QStringList{"Restaurer la sauvegarde du 09/03/2024 14:06:07 (à la demande) ?\n\nVos "
                         "comptes, vos catégories et vos réglages seront remplacés par ceux de "
                         "cette sauvegarde.\n\nAprès la restauration, par rapport à maintenant :\n"
                         "- Livret : compte supprimé, sans opération\n"
                         "- Catégorie en moins : « Voyages »\n"
                         "- Catégories en plus : « Alimentation », « Logement »\n"
                         "- Vérification des comptes au démarrage : désactivée\n\n"
                         "L'état actuel sera d'abord sauvegardé (« avant restauration »)."});
    QCOMPARE(s.dialogs.texts("error"), QStringList());
    QCOMPARE(restored->count(), confirmed ? 1 : 0);
    if (!confirmed) {
        QCOMPARE(reliability::snapshot(engine::Paths::compteFolder()), present);
        QCOMPARE(s.main->accounts(), QStringList({"Courant", "Livret"}));
        QVERIFY(QFileInfo::exists(s.logOnEntry()));
        return;
    }
    QVERIFY(!QFileInfo::exists(s.logOnEntry())); // the check was not set up then
    QCOMPARE(s.dialogs.texts("information"),
             QStringList{"La sauvegarde du 09/03/2024 14:06:07 (à la demande) a été restaurée."});
    QCOMPARE(s.main->accounts(), QStringList{"Courant"});
    QCOMPARE(s.main->categories(), QStringList({"Alimentation", "Logement"}));
    QVERIFY(controlOf<QComboBox>(s.main, "ComboDescription")->findText("Boulangerie") >= 0);
    QCOMPARE(controlOf<QComboBox>(s.main, "ComboDescription")->currentText(), QString());
    // Restoring did not move the clock, so this copy is made at the same reading as `old`,
    // 14:06:07. It still has to come first in the list, and must not take the folder of `old`.
    QCOMPARE(engine::Backups::liste().first().raison, engine::Backups::RaisonAvantRestauration);
    QVERIFY(QFileInfo::exists(old.dossier));

    // Undone by restoring "avant restauration": the entry is back.
    s.dialogs.clear();
    s.dialogs.answers.push_back(Dialogs::Answer::Ok);
    s.open([&](QDialog& window) {
        select(window, 0);
        button(window, "BtnRestaurer")->click();
    });
    QCOMPARE(s.dialogs.texts("error"), QStringList());
    QCOMPARE(s.main->accounts(), QStringList({"Courant", "Livret"}));
    QVERIFY(reliability::readAll(s.logOnEntry()).contains("Veglinor"));
}

void TestBackupWindow::openFolder() {
    Setup s;
    // The handler is global to the process, so it is removed before the comparisons below, which
    // return from the test when they fail.
    QDesktopServices::setUrlHandler("file", this, "openUrl");
    s.open([&](QDialog& window) { button(window, "BtnOuvrirDossier")->click(); });
    QDesktopServices::unsetUrlHandler("file");
    QCOMPARE(m_opened, QList<QUrl>{QUrl::fromLocalFile(engine::Backups::dossier())});
    QVERIFY(QFileInfo(engine::Backups::dossier()).isDir()); // made to be shown
    QCOMPARE(s.dialogs.texts("error"), QStringList());
}

QTEST_MAIN(TestBackupWindow)
#include "tst_BackupWindow.moc"
