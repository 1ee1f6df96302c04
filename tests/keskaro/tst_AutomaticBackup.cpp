/*
 * Checks, against a throwaway data folder and scripted answers, when the program backs up its data
 * by itself and what the user sees if that fails. Setup fills the folder, builds the windows and
 * drives one named command through them, returning whether the data changed. The tests compare
 * three things: a snapshot of the data folder, the list of backups and the recorded dialog boxes.
 * A failure is staged by writing an ordinary file where the backup folder belongs. The import and
 * start/quit tests call the AutomaticBackup functions directly instead of going through a window.
 */
#include "AccountListEditor.h"
#include "AutomaticBackup.h"
#include "Backups.h"
#include "CategoryListEditor.h"
#include "CategoryReplacementDialog.h"
#include "CategoryTransferRemovalDialog.h"
#include "Controls.h"
#include "Dialogs.h"
#include "FixedToday.h"
#include "MainWindow.h"
#include "Operations.h"
#include "Paths.h"
#include "Profile.h"
#include "Reliability.h"
#include "ScriptedDialogs.h"
#include "SeriesRemovalDialog.h"
#include "Settings.h"
#include "Table.h"
#include "TableDump.h"
#include "TempProgramFolder.h"

#include <QComboBox>
#include <QDirIterator>
#include <QListWidget>
#include <QPushButton>
#include <QTableView>
#include <QtTest>

using engine::Backups::Backup;

// The automatic backups as the windows run them: before each command that rewrites
// many rows, with one box and the user's choice when the backup fails; at start and
// at quit.
class TestAutomaticBackup : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls each function ending in _data first, then runs its partner once for every row
    // it added. Each run of the partner builds a new Setup, so no row sees the files or boxes of
    // another.
    void bulkCommandsBackUpFirst_data();
    void bulkCommandsBackUpFirst();
    void failedBackupAsksBeforeTheCommand_data();
    void failedBackupAsksBeforeTheCommand();
    void importHook_data();
    void importHook();
    void startAndQuit();
};

namespace {
// The rows of every table (with their ids) and the bytes of every settings file under a
// data folder or a backup, by their path there; backups and manifests left out.
QMap<QString, QStringList> state(const QString& root) {
    // Keys are paths relative to the root, so the snapshot of a backup can be compared directly
    // with that of the data folder. Comparing two maps also reveals a file that was added or
    // removed, and the iteration order does not matter because QMap sorts its keys.
    QMap<QString, QStringList> files;
    QDirIterator it(root, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString relative = QDir(root).relativeFilePath(path);
        // Without this, making a backup would itself count as a change of the data, and the
        // manifest would make a faithful copy differ from its source.
        if (relative.startsWith("Sauvegardes/") || relative == "manifeste.json")
            continue;
        // Tables are compared by their rows rather than their bytes, so two database files with
        // the same content match even if laid out differently. Including rowid means a row deleted
        // and inserted again under another id shows as a change. Latin-1 maps each byte to one
        // character, so no difference between settings files is lost in the conversion.
        files.insert(relative, relative.endsWith(".DB")
                                   ? dumpTable(path, "rowid, *")
                                   : QStringList{QString::fromLatin1(reliability::readAll(path))});
    }
    return files;
}

// Start of the box shown when the backup fails; it tells that question from the command's own
// confirmation, which comes before it.
const QString FailureQuestion = QStringLiteral("La sauvegarde automatique des données a échoué :");

// The windows of the bulk commands over a small data folder: Courant holds a series
// VirAuto3 on 05/01 to 05/04/2003, Epargne one operation in "Loisirs", the transfers
// between categories a series VirAuto0 of three pairs.
struct Setup {
    // Members are destroyed in reverse order, so the order here matters: the windows go before the
    // dialogs, the fixed date and the folder they work with, and the five secondary windows go
    // before main, which was handed to each of them.
    TempProgramFolder folder;
    FixedToday today{QDate(2003, 3, 31)};
    ScriptedDialogs dialogs;
    std::unique_ptr<MainWindow> main;
    std::unique_ptr<CategoryReplacementDialog> choix;
    std::unique_ptr<CategoryListEditor> categories;
    std::unique_ptr<AccountListEditor> comptes;
    std::unique_ptr<SeriesRemovalDialog> serie;
    std::unique_ptr<CategoryTransferRemovalDialog> interne;
    // Constructed before the constructor's body has added any rows to Courant, but opened only
    // inside run, once the table is filled.
    engine::Table compteAff{engine::DatabaseCompte, QStringLiteral("Courant.DB")};

    Setup() {
        QList<TempProgramFolder::Row> rows;
        // Gives four rows of -50 sharing the type VirAuto3, dated the 5th of January to April.
        // With today fixed at 31 March, three lie in the past and one in the future.
        for (int month = 1; month <= 4; ++month)
            rows.append({{}, QDate(2003, month, 5), "Loyer", "Logement", -50, "VirAuto3"});
        folder.addRows("Courant", rows);
        folder.createAccount("Epargne");
        folder.addRows("Epargne", {{{}, QDate(2003, 1, 2), "Cinéma", "Loisirs", -9}});
        // Written by SQL straight into the table of transfers between categories. Each transfer is
        // two rows with the same date and type and opposite amounts, here -1 on Logement and 1 on
        // Loisirs.
        execOnTable(folder.file("Data/Compte/Categorie/Categorie.DB"),
                    "INSERT INTO Operations (Description, Prix, Type, Categorie, Date) VALUES "
                    "('s',-1,'VirAuto0','Logement','2003-01-10'), "
                    "('s',1,'VirAuto0','Loisirs','2003-01-10'), "
                    "('s',-1,'VirAuto0','Logement','2003-02-10'), "
                    "('s',1,'VirAuto0','Loisirs','2003-02-10')");
        main = std::make_unique<MainWindow>(dialogs, MainWindow::Options{false});
        choix = std::make_unique<CategoryReplacementDialog>(*main, dialogs, main.get());
        categories = std::make_unique<CategoryListEditor>(*main, dialogs, *choix, main.get());
        comptes = std::make_unique<AccountListEditor>(*main, dialogs, main.get());
        serie = std::make_unique<SeriesRemovalDialog>(*main, dialogs, main.get());
        interne = std::make_unique<CategoryTransferRemovalDialog>(*main, dialogs, main.get());
        // Drops whatever was recorded while the windows were being built, so the tests count only
        // the boxes of the command itself.
        dialogs.clear();
    }

    // Runs one command, the user answering yes to its own question, then `next` to the
    // question that may follow; returns whether it changed the data.
    bool run(const QString& command, Dialogs::Answer next = Dialogs::Answer::No) {
        // Taken before any window is activated, so the result covers everything the command does.
        // A command name that no branch recognises changes nothing and returns false, which makes
        // a test expecting a change fail.
        const QMap<QString, QStringList> before = state(engine::Paths::dataFolder());
        // Queues the two answers in the order the boxes appear: the confirmation first, then the
        // failure question. Each branch calls it just before the step that triggers the command.
        // When the backup succeeds the second answer is simply not needed.
        const auto answer = [&] {
            dialogs.answers.push_back(Dialogs::Answer::Yes);
            dialogs.answers.push_back(next);
        };
        if (command == "delete account") {
            comptes->FormActivate();
            controlOf<QListWidget>(comptes, "ListBox1")
                ->setCurrentItem(controlOf<QListWidget>(comptes, "ListBox1")
                                     ->findItems("Epargne", Qt::MatchExactly)
                                     .value(0));
            answer();
            comptes->Supprimercettecategorie1Click();
        } else if (command == "rename category" || command == "add category") {
            categories->FormActivate();
            if (command == "add category") {
                // The new name has to be queued before the click, since the handler asks for it
                // while it runs.
                dialogs.inputs.push_back({"Voyages", true});
                categories->Ajouterunecategorie1Click();
            } else {
                controlOf<QListWidget>(categories, "ListBox1")
                    ->setCurrentItem(controlOf<QListWidget>(categories, "ListBox1")
                                         ->findItems("Loisirs", Qt::MatchExactly)
                                         .value(0));
                dialogs.inputs.push_back({"Sorties", true});
                categories->Modifierlenomdecettecategorie1Click();
            }
            // The category editor holds its edits until it is closed, so the confirmation, the
            // backup and the writing all belong to FormCloseQuery, not to the menu clicks above.
            // Its result is kept in closed, false meaning that the editor stays open.
            answer();
            closed = categories->FormCloseQuery();
        } else if (command.startsWith("series")) {
            // The removal window works on one operation, named by its account and row id, so the
            // table is opened and placed on a row to obtain that id. The row belongs to VirAuto3,
            // like every row of Courant here.
            compteAff.open();
            compteAff.moveTo(1);
            serie->ShowModalOn(QStringLiteral("Courant"),
                               engine::currentOperation(compteAff)->rowId);
            // The choice in the list sets the scope of the removal: index 2 removes from a date
            // on, index 3 a single occurrence. Any other name starting with "series" would also
            // get index 3.
            controlOf<QComboBox>(serie, "ComboBox1")
                ->setCurrentIndex(command == "series from a date" ? 2 : 3);
            answer();
            controlOf<QPushButton>(serie, "BitBtn1")->click();
            compteAff.close();
        } else if (command.startsWith("transfers")) {
            interne->FormActivate();
            // Index 0 takes the whole series and index 2 one transfer; the grid's first row then
            // says which transfer is meant.
            controlOf<QComboBox>(interne, "ComboBox1")
                ->setCurrentIndex(command == "transfers, whole series" ? 0 : 2);
            controlOf<QTableView>(interne, "DBGrid1")
                ->setCurrentIndex(controlOf<QTableView>(interne, "DBGrid1")->model()->index(0, 1));
            answer();
            controlOf<QPushButton>(interne, "BitBtn1")->click();
        }
        // Compares content, not success: a command that ran but left every row and settings file
        // as it was returns false.
        return state(engine::Paths::dataFolder()) != before;
    }
    // Set only by the category commands; for the others it keeps this initial value and says
    // nothing.
    bool closed = true;
};
} // namespace

// The series, transfer and category windows each appear twice, once with a command that touches
// many rows and once with one that touches few. This pins both sides of the rule: the wide command
// must back up, the narrow one must not.
void TestAutomaticBackup::bulkCommandsBackUpFirst_data() {
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("reason"); // empty: no backup for so few rows
    QTest::newRow("account deletion")
        << "delete account" << QStringLiteral("avant la suppression du compte « Epargne »");
    QTest::newRow("category rename")
        << "rename category" << QStringLiteral("avant la modification des catégories");
    QTest::newRow("category added: no operation rewritten") << "add category" << QString();
    QTest::newRow("series from a date")
        << "series from a date"
        << QStringLiteral("avant la suppression du virement automatique VirAuto3");
    QTest::newRow("one occurrence of a series") << "series, one occurrence" << QString();
    QTest::newRow("whole series between categories")
        << "transfers, whole series"
        << QStringLiteral("avant la suppression du virement interne VirAuto0");
    QTest::newRow("one transfer between categories") << "transfers, one occurrence" << QString();
}

// The backup holds the data as it was just before the command.
void TestAutomaticBackup::bulkCommandsBackUpFirst() {
    QFETCH(QString, command);
    QFETCH(QString, reason);
    Setup s;
    const QMap<QString, QStringList> before = state(engine::Paths::dataFolder());
    // The second answer defaults to No, so an unexpected backup failure would stop the command and
    // fail here.
    QVERIFY(s.run(command));
    QCOMPARE(s.dialogs.texts("error"), QStringList());
    QCOMPARE(s.dialogs.texts("warning"), QStringList());
    const QList<Backup> made = engine::Backups::liste();
    if (reason.isEmpty()) {
        QCOMPARE(made.size(), 0);
        return;
    }
    QCOMPARE(made.size(), 1);
    QCOMPARE(made.first().raison, reason);
    QVERIFY(made.first().saine());
    QCOMPARE(state(made.first().dossier), before);
    QCOMPARE(made.first().comptes(), 2); // Epargne still in the copy
    // Four rows in Courant and one in Epargne. The rows of the transfers between categories are
    // not part of this count.
    QCOMPARE(made.first().operations(), 5);
}

void TestAutomaticBackup::failedBackupAsksBeforeTheCommand_data() {
    QTest::addColumn<QString>("command");
    QTest::addColumn<bool>("goOn");
    QTest::newRow("account deletion, the user goes on") << "delete account" << true;
    QTest::newRow("account deletion, the user stops") << "delete account" << false;
    QTest::newRow("category rename, the user stops") << "rename category" << false;
    QTest::newRow("series removal, the user goes on") << "series from a date" << true;
    QTest::newRow("transfers removal, the user stops") << "transfers, whole series" << false;
}

// A backup that cannot be made (the backup folder's place is taken by a file): one box
// says why and asks; the command runs only on yes, and an editor left unsaved stays open.
void TestAutomaticBackup::failedBackupAsksBeforeTheCommand() {
    QFETCH(QString, command);
    QFETCH(bool, goOn);
    Setup s;
    // Has to follow Setup, which creates the data folder, and precede the command. With a file at
    // that path the folder cannot be created, so the backup fails.
    QVERIFY(reliability::writeAll(engine::Backups::dossier(), "pas un dossier"));
    // The data must change exactly when the user chose to go on, so a No is checked to have left
    // every row untouched.
    QCOMPARE(s.run(command, goOn ? Dialogs::Answer::Yes : Dialogs::Answer::No), goOn);
    const QStringList asked = s.dialogs.texts("question");
    QCOMPARE(asked.size(), 2);
    QVERIFY2(asked.last().startsWith(FailureQuestion), qPrintable(asked.last()));
    QVERIFY2(asked.last().contains(QDir::toNativeSeparators(engine::Backups::dossier())),
             qPrintable(asked.last()));
    QVERIFY(asked.last().endsWith("Voulez-vous continuer sans sauvegarde ?"));
    QCOMPARE(s.dialogs.texts("error"), QStringList());
    // Only this command sets closed. For the account deletion that is stopped, closed would still
    // be true while goOn is false, and the comparison would fail wrongly.
    if (command == "rename category")
        QCOMPARE(s.closed, goOn);
}

void TestAutomaticBackup::importHook_data() {
    QTest::addColumn<bool>("backupFails");
    QTest::addColumn<bool>("goOn");
    QTest::newRow("backup made") << false << false;
    QTest::newRow("backup failed, the user goes on") << true << true;
    QTest::newRow("backup failed, the user stops") << true << false;
}

// An import is backed up under its own reason; when the backup fails and the user stops,
// the hook raises so that the import writes nothing.
void TestAutomaticBackup::importHook() {
    QFETCH(bool, backupFails);
    QFETCH(bool, goOn);
    Setup s;
    if (backupFails)
        QVERIFY(reliability::writeAll(engine::Backups::dossier(), "pas un dossier"));
    // Queued in every case, but used only if the hook asks; the row where the backup succeeds
    // expects no question at all.
    s.dialogs.answers.push_back(goOn ? Dialogs::Answer::Yes : Dialogs::Answer::No);
    const engine::BackupBeforeWrite hook = AutomaticBackup::avantImport(s.dialogs, nullptr);
    const QString reason = QStringLiteral("avant l'import d'un relevé sur Courant");
    bool stopped = false;
    try {
        hook(reason);
    } catch (const engine::EngineError&) {
        stopped = true;
    }
    // True only for the last row: a failed backup and a No. A failure followed by Yes must let the
    // hook return normally, so that the import goes on.
    QCOMPARE(stopped, backupFails && !goOn);
    QCOMPARE(s.dialogs.texts("question").size(), backupFails ? 1 : 0);
    if (!backupFails) {
        const QList<Backup> made = engine::Backups::liste();
        QCOMPARE(made.size(), 1);
        QCOMPARE(made.first().raison, reason);
        QVERIFY(made.first().saine());
    }
}

// At start an interrupted restore is taken up and said so, and the day's backup is made
// once; at quit a backup follows a change; a failure is one warning and nothing more.
void TestAutomaticBackup::startAndQuit() {
    TempProgramFolder folder;
    ScriptedDialogs dialogs;
    // This folder alone is enough to look like a restore cut short.
    QVERIFY(QDir().mkpath(folder.file("Data/Restauration.en-cours/fichiers")));
    AutomaticBackup::resumeRestore(dialogs, nullptr);
    QCOMPARE(dialogs.texts("information"),
             QStringList{"Une restauration interrompue a été annulée : les données sont restées "
                         "telles qu'avant."});
    // The first call must have cleared the leftover, so a second one finds nothing to report and
    // the count stays at one box.
    AutomaticBackup::resumeRestore(dialogs, nullptr);
    QCOMPARE(dialogs.boxes.size(), 1);
    dialogs.clear();

    AutomaticBackup::auDemarrage(dialogs, nullptr);
    AutomaticBackup::auDemarrage(dialogs, nullptr);
    // Nothing has changed since the start backup, so neither the second start nor this quit adds
    // another: one backup for three calls.
    AutomaticBackup::aLaFermeture(dialogs, nullptr);
    QCOMPARE(engine::Backups::liste().size(), 1);
    QCOMPARE(engine::Backups::liste().first().raison, engine::Backups::RaisonDemarrage);
    folder.addRows("Courant", {{{}, QDate(2003, 1, 2), "Cinéma", "Loisirs", -9}});
    AutomaticBackup::aLaFermeture(dialogs, nullptr);
    QCOMPARE(engine::Backups::liste().size(), 2);
    // The list puts the newest backup first, so the quit backup now stands where the start backup
    // was.
    QCOMPARE(engine::Backups::liste().first().raison, engine::Backups::RaisonFermeture);
    QCOMPARE(dialogs.boxes.size(), 0);

    // A fresh change gives the quit something to back up. The existing backup folder must then be
    // removed before a file can take its path.
    folder.addRows("Courant", {{{}, QDate(2003, 1, 3), "Cinéma", "Loisirs", -9}});
    QVERIFY(QDir(engine::Backups::dossier()).removeRecursively());
    QVERIFY(reliability::writeAll(engine::Backups::dossier(), "pas un dossier"));
    AutomaticBackup::aLaFermeture(dialogs, nullptr);
    QCOMPARE(dialogs.boxes.size(), 1);
    QCOMPARE(dialogs.boxes.first().kind, QStringLiteral("warning"));
    // Only the beginning is compared, which leaves the rest of the message, after the word
    // "dossier", free to vary.
    QVERIFY2(dialogs.boxes.first().text.startsWith(
                 "La sauvegarde automatique de fin de session a échoué :\nImpossible de créer le "
                 "dossier"),
             qPrintable(dialogs.boxes.first().text));
}

QTEST_MAIN(TestAutomaticBackup)
#include "tst_AutomaticBackup.moc"
