/*
 * Drives the account list window against a throwaway program folder, with scripted dialogs
 * standing in for the user. A test queues the input or answer first, runs the command, then
 * compares three things: the dialog texts recorded, the files on disk, and the account lists held
 * by the main window and the form. Setup builds that chain in the order the windows need.
 * Creation, deletion and refusal are covered, as well as how other windows follow the changes and
 * how the form is reached from the main window.
 */
#include "AccountListEditor.h"
#include "AccountSeriesWindow.h"
#include "ClickableLabel.h"
#include "Controls.h"
#include "Dialogs.h"
#include "MainWindow.h"
#include "Paths.h"
#include "ScriptedDialogs.h"
#include "Settings.h"
#include "StatementWindow.h"
#include "TempProgramFolder.h"
#include "WindowSet.h"

#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QMenu>
#include <QTest>

namespace {
// Sorted by name, so two snapshots can be compared directly. QDir::System also lists dangling
// links on Unix, so a broken link left behind by a copy would show up. Subfolders are left out and
// have to be checked separately.
QStringList filesIn(const QString& folder) {
    return QDir(folder).entryList(QDir::Files | QDir::System, QDir::Name);
}

// Texts in row order, so a comparison checks the sorting as well as the content.
QStringList items(const QListWidget* list) {
    QStringList texts;
    for (int row = 0; row < list->count(); ++row)
        texts << list->item(row)->text();
    return texts;
}

QStringList items(const QComboBox* combo) {
    QStringList texts;
    for (int row = 0; row < combo->count(); ++row)
        texts << combo->itemText(row);
    return texts;
}

// QVERIFY returns from this helper alone: a failed open marks the test as failed, but the caller
// goes on. Existing content is replaced.
void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// A missing or unreadable file gives an empty array, just as an empty file does. Comparing with
// known, non-empty bytes therefore also proves that the file exists.
QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Members are destroyed in reverse order: the form goes before the main window it refers to, and
// both go before the dialogs and the folder they use. The two windows are pointers so that they
// can be made in the constructor body, once the account files exist.
struct Setup {
    TempProgramFolder folder;
    ScriptedDialogs dialogs;
    std::unique_ptr<MainWindow> main;
    std::unique_ptr<AccountListEditor> form;

    explicit Setup(const QStringList& accounts = {}) {
        for (const QString& account : accounts)
            folder.createAccount(account);
        main = std::make_unique<MainWindow>(dialogs, MainWindow::Options{false});
        form = std::make_unique<AccountListEditor>(*main, dialogs, main.get());
        // Drops what building the windows may have recorded, so a test sees the dialogs of its own
        // commands.
        dialogs.clear();
        form->FormActivate();
    }
    // The reply must be queued before the command runs, because the command asks for the name
    // during the call. The flag true stands for an accepted dialog, false for a cancelled one.
    void create(const QString& name) {
        dialogs.inputs.push_back({name, true});
        form->Ajouterunecategorie1Click();
    }
    // The command works on the current item, so the account is selected first. A name that is not
    // in the list gives a null item through value(0), which leaves no current item.
    void remove(const QString& name, Dialogs::Answer answer) {
        controlOf<QListWidget>(form, "ListBox1")
            ->setCurrentItem(controlOf<QListWidget>(form, "ListBox1")
                                 ->findItems(name, Qt::MatchExactly)
                                 .value(0));
        dialogs.answers.push_back(answer);
        form->Supprimercettecategorie1Click();
    }
};
} // namespace

// QtTest runs each private slot as a test, except those ending in _data, which supply the rows for
// the slot of the same name. Each test makes its own program folder, so no test depends on the
// files of another.
class TestAccountListEditor : public QObject {
    Q_OBJECT
private slots:
    void createCopiesEveryModelFile() {
        Setup s;
        // A second model file (an index, say) goes with the table.
        writeFile(QDir(engine::Paths::modelFolder()).filePath("CompteModel.PX"), "index bytes");
        s.create("Epargne");
        // The recorded text joins the parts of the dialog with a bar; the last part is empty here.
        QCOMPARE(s.dialogs.texts("input"), QStringList{"Ajouter un compte|Nom du nouveau compte|"});
        QCOMPARE(s.dialogs.texts("error"), QStringList());
        const QDir compte(s.folder.compte());
        QCOMPARE(readFile(compte.filePath("Epargne.DB")),
                 readFile(QDir(engine::Paths::modelFolder()).filePath("CompteModel.DB")));
        // The base name changes and the extension stays: CompteModel.PX becomes Epargne.PX.
        QCOMPARE(readFile(compte.filePath("Epargne.PX")), QByteArray("index bytes"));
        QCOMPARE(s.folder.rowCount("Epargne"), 0);
        // Both lists must be reloaded by the command itself, since the test asks for no refresh.
        QVERIFY(s.main->accounts().contains("Epargne"));
        QVERIFY(items(controlOf<QListWidget>(s.form, "ListBox1")).contains("Epargne"));
    }

    void refusedNames_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("message");
        const QString empty = "Le nom du compte ne peut pas être vide.";
        const QString separators =
            "Le nom du compte ne peut contenir ni « / », ni « \\ », ni « : ».";
        const QString wildcards = "Le nom du compte ne peut contenir ni « * », ni « ? ».";
        QTest::newRow("empty") << "" << empty;
        // Spaces alone count as an empty name.
        QTest::newRow("blank") << "   " << empty;
        // This name holds both a separator and two dots. The separator message is expected, so
        // that check has to come before the one for the dots.
        QTest::newRow("slash") << "../Autre" << separators;
        QTest::newRow("backslash") << "Vide\\Compte" << separators;
        QTest::newRow("drive colon") << "C:Compte" << separators;
        QTest::newRow("dot dot") << ".."
                                 << "Le nom du compte ne peut pas contenir « .. ».";
        QTest::newRow("star") << "Cou*" << wildcards;
        QTest::newRow("question mark") << "C?urant" << wildcards;
        QTest::newRow("control character")
            << "Ep\targne"
            << "Le nom du compte ne peut pas contenir de caractère de contrôle.";
        // Accounts are compared without regard to case, so this collides with Courant. The message
        // quotes the name as it was typed.
        QTest::newRow("existing, other case") << "courant"
                                              << "Le compte courant existe déjà";
        // Livret.db would be read back as the account Livret, or fail to open.
        const QString extension =
            "Le nom du compte ne peut pas se terminer par « .db », l'extension des fichiers "
            "de compte.";
        QTest::newRow("ends in .db") << "Livret.db" << extension;
        QTest::newRow("ends in .DB") << "Livret.DB" << extension;
        // The extension is refused in any mix of case, even after the name of an existing account.
        QTest::newRow("ends in .dB") << "Courant.dB" << extension;
        QTest::newRow("only .db") << ".db" << extension;
    }
    void refusedNames() {
        QFETCH(QString, name);
        QFETCH(QString, message);
        Setup s;
        const QStringList before = filesIn(s.folder.compte());
        // A name such as ../Autre would put its file in the folder above the accounts, so that
        // folder is compared too.
        const QStringList parent = filesIn(engine::Paths::dataFolder());
        s.create(name);
        QCOMPARE(s.dialogs.texts("error"), QStringList{message});
        QCOMPARE(filesIn(s.folder.compte()), before);
        QCOMPARE(filesIn(engine::Paths::dataFolder()), parent);
        // The temporary program folder comes with the account Courant, which is why it is listed
        // although no test creates it.
        QCOMPARE(items(controlOf<QListWidget>(s.form, "ListBox1")), QStringList{"Courant"});
    }

    void cancelCreatesNothing() {
        Setup s;
        const QStringList before = filesIn(s.folder.compte());
        // The name itself is valid; the flag false is what has to stop the creation, without an
        // error.
        s.dialogs.inputs.push_back({"Epargne", false});
        s.form->Ajouterunecategorie1Click();
        QCOMPARE(s.dialogs.texts("error"), QStringList());
        QCOMPARE(filesIn(s.folder.compte()), before);
    }

    void failedCreationRemovesWhatItCopied() {
        Setup s;
        // A model file that cannot be read, after the table in name order.
        QVERIFY(QFile::link(QDir(s.folder.path()).filePath("missing"),
                            QDir(engine::Paths::modelFolder()).filePath("CompteModel.ZZ")));
        // The table is copied before the unreadable file is reached, so there is something to
        // undo. The listing after the failure must equal this one.
        const QStringList before = filesIn(s.folder.compte());
        s.dialogs.inputs.push_back({"Epargne", true});
        // Triggered as an action, unlike create(), which calls the slot directly: the failure has
        // to end as one error box.
        controlOf<QAction>(s.form, "Ajouterunecategorie1")
            ->trigger(); // through the handler's guard
        QCOMPARE(s.dialogs.texts("error").size(), 1);
        QVERIFY(s.dialogs.texts("error").first().contains("CompteModel.ZZ"));
        QCOMPARE(filesIn(s.folder.compte()), before);
        QVERIFY(!s.main->accounts().contains("Epargne"));
    }

    void deleteMatchesExactBaseName_data() {
        QTest::addColumn<QString>("account");
        QTest::addColumn<QStringList>("gone");
        // Base names match without regard to case, so c.px goes with C.DB. C.x.DB stays, as its
        // base name is C.x, and a shared first letter is not enough for compte or Categorie.
        QTest::newRow("short name") << "C" << QStringList{"C.DB", "c.px"};
        QTest::newRow("compte") << "compte" << QStringList{"compte.DB"};
        QTest::newRow("Categorie") << "Categorie" << QStringList{"Categorie.DB"};
    }
    void deleteMatchesExactBaseName() {
        QFETCH(QString, account);
        QFETCH(QStringList, gone);
        Setup s({"C", "compte", "Categorie", "C.x"});
        const QDir compte(s.folder.compte());
        writeFile(compte.filePath("c.px"), "index");
        // Shares its base name with the account compte but is a settings file, so deleting that
        // account must leave it in place.
        writeFile(compte.filePath("compte.ini"), "[VirAutomatique]\r\nPNumero=7\r\n");
        const QStringList before = filesIn(s.folder.compte());
        s.remove(account, Dialogs::Answer::Yes);
        QCOMPARE(s.dialogs.texts("question"),
                 QStringList{"Voulez-vous vraiment supprimer le compte: " + account + "?"});
        QStringList expected = before;
        // removeOne fails when the file was not there before, so a wrong expectation cannot pass
        // unnoticed. What remains must match the folder exactly.
        for (const QString& name : gone)
            QVERIFY(expected.removeOne(name));
        QCOMPARE(filesIn(s.folder.compte()), expected);
        // The subfolder bears the name of one of the accounts, and filesIn does not look inside
        // it.
        QVERIFY(QFileInfo(compte.filePath("Categorie/Categorie.DB")).isFile());
        QVERIFY(!s.main->accounts().contains(account));
        QVERIFY(!items(controlOf<QListWidget>(s.form, "ListBox1")).contains(account));
    }

    void noDeletesNothingAndStillRefreshes() {
        Setup s({"Epargne"});
        // Neither the main window nor the form has seen this account yet. It can appear in their
        // lists only if the command reloads them even after the answer No.
        s.folder.createAccount("Livret"); // made behind the lists' back
        const QStringList before = filesIn(s.folder.compte());
        s.remove("Epargne", Dialogs::Answer::No);
        QCOMPARE(filesIn(s.folder.compte()), before);
        QCOMPARE(s.main->accounts(), QStringList({"Courant", "Epargne", "Livret"}));
        QCOMPARE(items(controlOf<QListWidget>(s.form, "ListBox1")),
                 QStringList({"Courant", "Epargne", "Livret"}));
    }

    // Windows already made follow the lists while open, keeping the item they show; a
    // closed window does not act on the change.
    void windowsFollowTheLists() {
        Setup s({"Livret"});
        // Saved before the window is made, so that Salaire is there to be selected.
        engine::Settings::saveCategories({"Loyer", "Salaire"});
        AccountSeriesWindow virement(*s.main, s.dialogs, s.main.get());
        virement.FormActivate();
        controlOf<QComboBox>(virement, "ComboCompte")->setCurrentText("Livret");
        controlOf<QComboBox>(virement, "ComboCategorie")->setCurrentText("Salaire");
        StatementWindow releve(*s.main, s.dialogs, s.main.get());
        releve.FormActivate();
        // The closed window keeps Livret selected, the account deleted further down. That deletion
        // must neither reopen compteAff nor raise an error.
        controlOf<QComboBox>(releve, "ComboCompte")->setCurrentText("Livret");
        releve.BitBtn1Click();
        QVERIFY(!releve.compteAff().isOpen());

        s.create("Epargne");
        QCOMPARE(items(controlOf<QComboBox>(virement, "ComboCompte")),
                 QStringList({"Courant", "Epargne", "Livret"}));
        // Epargne is inserted before Livret, which moves from index 1 to 2. The selection must
        // therefore be restored by text and not by index.
        QCOMPARE(controlOf<QComboBox>(virement, "ComboCompte")->currentText(),
                 QStringLiteral("Livret"));
        QCOMPARE(items(controlOf<QComboBox>(releve, "ComboCompte")),
                 QStringList({"Courant", "Epargne", "Livret"}));
        QVERIFY(!releve.compteAff().isOpen());

        // No window is told directly: saving the categories is enough to update the open window
        // and the main window.
        engine::Settings::saveCategories({"Alimentation", "Salaire", "Transport"});
        QCOMPARE(items(controlOf<QComboBox>(virement, "ComboCategorie")),
                 QStringList({"Alimentation", "Salaire", "Transport"}));
        QCOMPARE(controlOf<QComboBox>(virement, "ComboCategorie")->currentText(),
                 QStringLiteral("Salaire"));
        QCOMPARE(items(controlOf<QComboBox>(s.main, "ComboCategorie")),
                 items(controlOf<QComboBox>(virement, "ComboCategorie")));

        s.remove("Livret", Dialogs::Answer::Yes);
        QCOMPARE(items(controlOf<QComboBox>(virement, "ComboCompte")),
                 QStringList({"Courant", "Epargne"}));
        // The selected account no longer exists, so the choice falls back to the first one.
        QCOMPARE(controlOf<QComboBox>(virement, "ComboCompte")->currentText(),
                 QStringLiteral("Courant"));
        QVERIFY(!releve.compteAff().isOpen());
        QCOMPARE(s.dialogs.texts("error"), QStringList());
    }

    // A right click acts on the account under the mouse, whichever was selected before;
    // on no account the menu only offers to add one.
    void rightClickActsOnTheAccountUnderTheMouse() {
        Setup s({"Epargne", "Livret"});
        auto* list = controlOf<QListWidget>(s.form, "ListBox1");
        auto* menu = controlOf<QMenu>(s.form, "PopupMenu1");
        s.form->show();
        // The window must be laid out and on screen, since the clicks use item positions and the
        // menu is tested for visibility.
        QVERIFY(QTest::qWaitForWindowExposed(s.form.get()));
        // A simulated press does not bring the context menu event with it, so the event is sent by
        // hand between press and release. The menu has to open without blocking, because the
        // checks run while it is visible.
        const auto rightClick = [&](QPoint at) {
            QTest::mousePress(list->viewport(), Qt::RightButton, {}, at);
            QContextMenuEvent event(QContextMenuEvent::Mouse, at,
                                    list->viewport()->mapToGlobal(at));
            QApplication::sendEvent(list->viewport(), &event);
            QTest::mouseRelease(list->viewport(), Qt::RightButton, {}, at);
        };
        // Livret is selected while the click goes to row 0, Courant. The question must then name
        // Courant.
        list->setCurrentItem(list->findItems("Livret", Qt::MatchExactly).value(0));

        rightClick(list->visualItemRect(list->item(0)).center());
        QVERIFY(menu->isVisible());
        QVERIFY(controlOf<QAction>(s.form, "Supprimercettecategorie1")->isVisible());
        QVERIFY(controlOf<QAction>(s.form, "Exportercecompte1")->isVisible());
        menu->hide();
        // Answering No keeps the three accounts for the rest of the test.
        s.dialogs.answers.push_back(Dialogs::Answer::No);
        controlOf<QAction>(s.form, "Supprimercettecategorie1")->trigger();
        QCOMPARE(s.dialogs.texts("question"),
                 QStringList{"Voulez-vous vraiment supprimer le compte: Courant?"});

        const QRect last = list->visualItemRect(list->item(list->count() - 1));
        // The point lies 10 pixels below the last item; it must still be inside the list, or the
        // click would not test its empty area.
        QVERIFY(last.bottom() + 10 < list->viewport()->height());
        rightClick(QPoint(last.center().x(), last.bottom() + 10));
        QVERIFY(menu->isVisible());
        QVERIFY(controlOf<QAction>(s.form, "Ajouterunecategorie1")->isVisible());
        QVERIFY(!controlOf<QAction>(s.form, "Supprimercettecategorie1")->isVisible());
        QVERIFY(!controlOf<QAction>(s.form, "Exportercecompte1")->isVisible());
        menu->hide();

        // Back on an account, its commands come back.
        rightClick(list->visualItemRect(list->item(2)).center());
        QVERIFY(controlOf<QAction>(s.form, "Supprimercettecategorie1")->isVisible());
        QCOMPARE(list->currentItem()->text(), QStringLiteral("Livret"));
        menu->hide();
        QCOMPARE(s.dialogs.texts("error"), QStringList());
    }

    void openedFromTheMainWindow() {
        TempProgramFolder folder;
        ScriptedDialogs dialogs;
        MainWindow main(dialogs, MainWindow::Options{false});
        createWindows(main, dialogs);
        dialogs.clear();
        QVERIFY(controlOf<QAction>(main, "Suprimermofieruncompte1")->isEnabled());
        controlOf<QAction>(main, "Suprimermofieruncompte1")->trigger();
        QTest::mouseClick(controlOf<QLabel>(main, "Label4"), Qt::LeftButton);
        // One entry for the menu command and one for the click on the label: both lead to the same
        // window.
        QCOMPARE(dialogs.texts("exec"), QStringList({"Form12", "Form12"}));
    }
};

// The class with Q_OBJECT is declared in a .cpp file, so its generated .moc has to be included
// here; without it the program does not link.
QTEST_MAIN(TestAccountListEditor)
#include "tst_AccountListEditor.moc"
