/*
 * Drives the category editor through its slots with scripted dialog answers, then checks what
 * reached the ini file, the account tables and the table of internal transfers. All tests but the
 * last build a Setup, which writes categories and rows first and activates the editor last. Edits
 * stay in the editor until the closing question is answered with Yes. Rows are written one per
 * category in list order, so a row's position tells which category it began under, and expected
 * lists are compared by position. The last save tests stop a save on an unreadable account and
 * check that a later one completes it.
 */
#include "CategoryListEditor.h"
#include "CategoryReplacementDialog.h"
#include "ClickableLabel.h"
#include "Controls.h"
#include "Dialogs.h"
#include "MainWindow.h"
#include "Paths.h"
#include "Profile.h"
#include "ScriptedDialogs.h"
#include "Settings.h"
#include "TableDump.h"
#include "TempProgramFolder.h"
#include "WindowSet.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QTest>
#include <SQLiteCpp/SQLiteCpp.h>

namespace {

// Reads the account's file, not a window, so it shows only what was saved. There is one entry per
// row with duplicates kept: after B is deleted into D it gives A, D, C, D.
QStringList rowCategories(const TempProgramFolder& folder, const QString& account) {
    return categoriesIn(QDir(folder.compte()).filePath(account + ".DB"));
}

// Internal transfers sit in one table outside the accounts, so a change of category has to reach
// it as well as each account.
QStringList transferCategories(const TempProgramFolder& folder) {
    return categoriesIn(folder.file("Data/Compte/Categorie/Categorie.DB"));
}

// One internal-transfer row per category, in the list's order.
void addTransfers(const TempProgramFolder& folder, const QStringList& categories) {
    // Without OPEN_CREATE the opening throws when the file is missing, so the program folder must
    // already hold this table.
    SQLite::Database db(folder.file("Data/Compte/Categorie/Categorie.DB").toStdString(),
                        SQLite::OPEN_READWRITE);
    // Prepared once and run per category; only the category differs, so it alone tells the rows
    // apart.
    SQLite::Statement insert(db, "INSERT INTO Operations (Description, Prix, Type, Categorie, "
                                 "Date) VALUES ('Virement', 10, 'VirAuto1', ?, '2001-09-15')");
    for (const QString& name : categories) {
        // The temporary string dies at the end of this line, which is fine because this form of
        // bind copies the text.
        insert.bind(1, name.toStdString());
        insert.exec();
        // A finished statement has to be reset before it can run again; the next bind then
        // replaces the old category.
        insert.reset();
    }
}

// Replaces an account's file with bytes that are no table.
void damage(const TempProgramFolder& folder, const QString& account) {
    // The name need not belong to an existing account: opening for writing creates the file, which
    // is how the tests make "Zeta".
    QFile f(QDir(folder.compte()).filePath(account + ".DB"));
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // The bytes are flushed and the file closed when f goes out of scope, before the caller
    // reloads the accounts.
    f.write("not a table");
}

// NbCat holds the length of the list and Cat1, Cat2 and so on hold the names, counted from one.
QString iniValue(const QString& key) {
    return engine::Profile(engine::Paths::categorieIni()).readString("Categorie", key);
}

// A program folder with the categories A, B, C, D, two accounts holding one operation
// of each and one internal transfer of each.
struct Setup {
    // The order of the members matters. Destruction runs backwards, so the editor goes before the
    // choice window it refers to, both go before the main window, and the scripted dialogs and the
    // folder outlast them all.
    TempProgramFolder folder;
    ScriptedDialogs dialogs;
    // The windows are pointers so that the constructor's body can build them after the accounts
    // and categories are on disk.
    std::unique_ptr<MainWindow> main;
    std::unique_ptr<CategoryReplacementDialog> choix;
    std::unique_ptr<CategoryListEditor> form;

    explicit Setup(const QStringList& categories = {"A", "B", "C", "D"}) {
        // The call names no folder, so it depends on the folder member, which is already built
        // when this body starts.
        engine::Settings::saveCategories(categories);
        folder.createAccount("Epargne");
        for (const QString account : {"Courant", "Epargne"}) {
            // Rows follow the order of the categories and share date and amount, so the row at
            // index 1 is the one that began under B.
            QList<TempProgramFolder::Row> rows;
            for (const QString& name : categories)
                rows.append({{}, QDate(2001, 9, 15), "op " + name, name, -10});
            folder.addRows(account, rows);
        }
        addTransfers(folder, categories);
        main = std::make_unique<MainWindow>(dialogs, MainWindow::Options{false});
        choix = std::make_unique<CategoryReplacementDialog>(*main, dialogs, main.get());
        form = std::make_unique<CategoryListEditor>(*main, dialogs, *choix, main.get());
        // Drops whatever building the windows recorded, because the tests compare whole lists of
        // messages.
        dialogs.clear();
        // Activation loads the list into the editor and clears earlier edits; the window itself
        // need not be shown.
        form->FormActivate();
    }

    // Matches the whole name with its case, since the list may hold both "A" and "a". The slots
    // for renaming and deleting act on the current item, so selection comes first.
    void select(const QString& name) {
        const auto found =
            controlOf<QListWidget>(form, "ListBox1")->findItems(name, Qt::MatchExactly);
        // Keeps first() from being called on an empty list. A failure is recorded and ends this
        // helper, not the calling test.
        QVERIFY(!found.isEmpty());
        controlOf<QListWidget>(form, "ListBox1")->setCurrentItem(found.first());
    }
    void rename(const QString& from, const QString& to) {
        select(from);
        // The answer is queued before the slot runs because the slot asks during the call. The
        // flag true stands for OK; cancelInRenameBox passes false for Cancel.
        dialogs.inputs.push_back({to, true});
        form->Modifierlenomdecettecategorie1Click();
    }
    // Deletes a category; the choice window answers with OK on the receiver.
    void remove(const QString& name, const QString& receiver) {
        select(name);
        dialogs.answers.push_back(Dialogs::Answer::Yes);
        // The handler stays in dialogs after this method returns, so it holds its own copy of the
        // receiver. The next removal replaces it.
        dialogs.onExec = [receiver](QDialog& dialog) {
            // The cast to a reference throws if any other dialog is executed, so a wrong window
            // cannot pass unnoticed.
            auto& choice = dynamic_cast<CategoryReplacementDialog&>(dialog);
            // findText gives -1 for a name that is not offered, which would leave the box with no
            // choice.
            controlOf<QComboBox>(choice, "ComboChoix")
                ->setCurrentIndex(controlOf<QComboBox>(choice, "ComboChoix")->findText(receiver));
            choice.BitBtn1Click();
            return choice.result();
        };
        form->Supprimercettecategorie1Click();
    }
    void add(const QString& name) {
        dialogs.inputs.push_back({name, true});
        form->Ajouterunecategorie1Click();
    }
    // Each step is "rename X Y", "delete X Y" (into Y) or "add X".
    void apply(const QStringList& steps) {
        for (const QString& step : steps) {
            // Words are split at single spaces, so a step cannot carry a name with a space in it;
            // names such as "Cat 58" go through rename and remove directly.
            const QStringList w = step.split(' ');
            if (w[0] == "rename")
                rename(w[1], w[2]);
            else if (w[0] == "delete")
                remove(w[1], w[2]);
            else
                add(w[1]);
        }
    }
    // Returns whether the window may close. With Yes the save runs inside this call, and false
    // means that it stopped. Use it only on a modified editor: an unmodified one asks nothing and
    // the queued answer would go unused.
    bool closeWith(Dialogs::Answer answer) {
        dialogs.answers.push_back(answer);
        return form->FormCloseQuery();
    }
};
// The button that Enter presses in the question of that text.
Dialogs::Answer questionDefault(const ScriptedDialogs& dialogs, const QString& text) {
    // Takes the first question with that text, so a question asked twice is judged by its first
    // showing.
    for (const ScriptedDialogs::Box& box : dialogs.boxes) {
        if (box.kind == "question" && box.text == text)
            return box.byDefault;
    }
    // No test expects Cancel, so a question that was never asked fails the comparison instead of
    // passing by chance.
    return Dialogs::Answer::Cancel;
}
} // namespace

// Qt Test runs each private slot as a test, except those ending in _data, which supply rows to the
// slot of the same name. The folder is local to each test, so every data row starts from fresh
// files.
class TestCategoryListEditor : public QObject {
    Q_OBJECT
private slots:
    void renameRewritesEveryAccountAndKeepsPosition() {
        Setup s;
        s.rename("B", "Banque");
        QVERIFY(s.closeWith(Dialogs::Answer::Yes));
        // The list must hold the closing question alone: a rename asks for a name but puts no
        // question of its own.
        QCOMPARE(s.dialogs.texts("question"),
                 QStringList{"Voulez vous sauvegarder les modifications?"});
        // Escape closes the window and Enter then keeps the work.
        QCOMPARE(questionDefault(s.dialogs, "Voulez vous sauvegarder les modifications?"),
                 Dialogs::Answer::Yes);
        // Keys count from one, so B, the second entry, is Cat2. The rename keeps both its place
        // and the count of 4.
        QCOMPARE(iniValue("Cat2"), QString("Banque"));
        QCOMPARE(iniValue("NbCat"), QString("4"));
        const QStringList expected{"A", "Banque", "C", "D"};
        // The main window has the new list as soon as the save ends, without being reloaded.
        QCOMPARE(s.main->categories(), expected);
        QCOMPARE(controlOf<QComboBox>(s.main, "ComboCategorie")->currentIndex(), 0);
        QCOMPARE(rowCategories(s.folder, "Courant"), expected);
        QCOMPARE(rowCategories(s.folder, "Epargne"), expected);
        // The internal transfers follow in the same step, or they would count nowhere.
        QCOMPARE(transferCategories(s.folder), expected);
        // A completed save leaves no record of category changes behind.
        QVERIFY(!QFile::exists(engine::Paths::changementCategories()));
    }

    void deleteSecondOfFourIntoFourth() {
        Setup s;
        s.remove("B", "D");
        QCOMPARE(s.dialogs.texts("question").value(0),
                 QString("Voulez vous vraiment supprimer la categorie\n\r'B' ?"));
        // Enter must not delete, so the default here is No, unlike the closing question.
        QCOMPARE(questionDefault(s.dialogs, s.dialogs.texts("question").value(0)),
                 Dialogs::Answer::No);
        // The choice window offered every other category, the first one selected.
        QCOMPARE(controlOf<QComboBox>(s.choix, "ComboChoix")->count(), 3);
        QCOMPARE(controlOf<QComboBox>(s.choix, "ComboChoix")->findText("B"), -1);
        QCOMPARE(s.choix->chosenCategory(), QString("D"));
        QVERIFY(s.closeWith(Dialogs::Answer::Yes));

        QCOMPARE(iniValue("NbCat"), QString("3"));
        QCOMPARE(QStringList({iniValue("Cat1"), iniValue("Cat2"), iniValue("Cat3")}),
                 QStringList({"A", "C", "D"}));
        QCOMPARE(iniValue("Cat4"), QString("D")); // left from the longer list, no longer read
        // B's row keeps its second place and takes D, so D appears twice here although the list
        // names it once.
        const QStringList expected{"A", "D", "C", "D"};
        QCOMPARE(rowCategories(s.folder, "Courant"), expected);
        QCOMPARE(rowCategories(s.folder, "Epargne"), expected);
        QCOMPARE(transferCategories(s.folder), expected);
    }

    void choiceOffersEveryCategoryButTheDeletedOne() {
        Setup s;
        // The index counts from zero: 2 leaves out C, so A and B are offered.
        s.choix->setSource({"A", "B", "C"}, 2);
        s.choix->FormActivate();
        QCOMPARE(controlOf<QComboBox>(s.choix, "ComboChoix")->count(), 2);
        QCOMPARE(controlOf<QComboBox>(s.choix, "ComboChoix")->currentText(), QString("A"));
        QCOMPARE(controlOf<QComboBox>(s.choix, "ComboChoix")->itemText(1), QString("B"));
    }

    // Cancel in the rename box gives the category its own name: the closing asks, and
    // saving changes no row.
    void cancelInRenameBox() {
        Setup s;
        s.select("C");
        s.dialogs.inputs.push_back({"ignored", false});
        s.form->Modifierlenomdecettecategorie1Click();
        // The record joins title, label and proposed text with bars; the box opens on the current
        // name, C.
        QCOMPARE(s.dialogs.texts("input"), QStringList{"Renommer une catégorie|Nouveau nom:|C"});
        QCOMPARE(s.form->entries(), QStringList({"A", "B", "C", "D"}));
        QVERIFY(s.form->modified());
        QVERIFY(s.closeWith(Dialogs::Answer::Yes));
        // The one question is the closing's, asked although no name changed, since the editor
        // counts as modified.
        QCOMPARE(s.dialogs.texts("question").size(), 1);
        QCOMPARE(rowCategories(s.folder, "Courant"), QStringList({"A", "B", "C", "D"}));
    }

    void noAtClosingLeavesEverything() {
        Setup s;
        // Raw bytes are kept, so a rewriting of the file with equal values but another layout
        // would also show. The lambda closes the file before the edits begin.
        const QByteArray before = [] {
            QFile f(engine::Paths::categorieIni());
            f.open(QIODevice::ReadOnly);
            return f.readAll();
        }();
        // One edit of each kind, so that the No has a rename, a deletion and an addition to
        // discard.
        s.rename("A", "X");
        s.remove("B", "C");
        s.add("Nouvelle");
        QVERIFY(s.closeWith(Dialogs::Answer::No));
        QFile ini(engine::Paths::categorieIni());
        QVERIFY(ini.open(QIODevice::ReadOnly));
        QCOMPARE(ini.readAll(), before);
        QCOMPARE(s.main->categories(), QStringList({"A", "B", "C", "D"}));
        QCOMPARE(rowCategories(s.folder, "Courant"), QStringList({"A", "B", "C", "D"}));
        QCOMPARE(transferCategories(s.folder), QStringList({"A", "B", "C", "D"}));
        // Activating again reads the saved list back and drops the refused edits.
        s.form->FormActivate();
        QCOMPARE(s.form->entries(), QStringList({"A", "B", "C", "D"}));
        QVERIFY(!s.form->modified());
    }

    // Each step is "rename X Y", "delete X Y" (into Y) or "add X"; the rows of A, B, C, D
    // must end under the categories the user left them in.
    void rowsFollowEverySequence_data() {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QStringList>("list");
        QTest::addColumn<QStringList>("rows");
        // A's row has to end on Y although X was never saved.
        QTest::newRow("renamed twice")
            << QStringList{"rename A X", "rename X Y"} << QStringList{"Y", "B", "C", "D"}
            << QStringList{"Y", "B", "C", "D"};
        // A becomes X and X goes into C, so the first row ends on C, a category it was never
        // directly moved to.
        QTest::newRow("renamed then deleted")
            << QStringList{"rename A X", "delete X C"} << QStringList{"B", "C", "D"}
            << QStringList{"C", "B", "C", "D"};
        // The rows of A and B end on B, while C's row takes the freed name A. In the wrong order
        // C's row would become A and then B.
        QTest::newRow("freed name taken by another")
            << QStringList{"delete A B", "rename C A"} << QStringList{"B", "A", "D"}
            << QStringList{"B", "B", "A", "D"};
        // The net effect is A to B and B to A. Rewriting all A to B and then all B to A would put
        // both rows on A.
        QTest::newRow("swapped names")
            << QStringList{"rename A T", "rename B A", "rename T B"}
            << QStringList{"B", "A", "C", "D"} << QStringList{"B", "A", "C", "D"};
        // A goes to B and B to C, so the first two rows both end on C.
        QTest::newRow("receiver deleted later")
            << QStringList{"delete A B", "delete B C"} << QStringList{"C", "D"}
            << QStringList{"C", "C", "C", "D"};
        // A's row follows its receiver: into B, then on to Z with it.
        QTest::newRow("receiver renamed later")
            << QStringList{"delete A B", "rename B Z"} << QStringList{"Z", "C", "D"}
            << QStringList{"Z", "Z", "C", "D"};
        // N never has rows, so list and rows end as they began.
        QTest::newRow("added then deleted")
            << QStringList{"add N", "delete N A"} << QStringList{"A", "B", "C", "D"}
            << QStringList{"A", "B", "C", "D"};
        // The new A joins the end of the list with no rows; the row that began under A stays with
        // X. The list therefore has five names and the rows four.
        QTest::newRow("added under a freed name")
            << QStringList{"rename A X", "add A"} << QStringList{"X", "B", "C", "D", "A"}
            << QStringList{"X", "B", "C", "D"};
    }
    void rowsFollowEverySequence() {
        QFETCH(QStringList, steps);
        QFETCH(QStringList, list);
        QFETCH(QStringList, rows);
        Setup s;
        s.apply(steps);
        // A refused step would leave the later ones working on another list, so errors are ruled
        // out before the results are compared.
        QCOMPARE(s.dialogs.texts("error"), QStringList());
        QCOMPARE(s.form->entries(), list);
        QVERIFY(s.closeWith(Dialogs::Answer::Yes));
        // Reads the list back from the settings, not from the editor.
        QCOMPARE(engine::Settings::categories(), list);
        QCOMPARE(rowCategories(s.folder, "Courant"), rows);
        QCOMPARE(rowCategories(s.folder, "Epargne"), rows);
        QCOMPARE(transferCategories(s.folder), rows);
    }

    // The edits fall on the 58th and 59th of sixty categories and on a 61st, all past the fiftieth
    // entry.
    void moreThanFiftyCategories() {
        QStringList many;
        for (int n = 1; n <= 60; ++n)
            many << QString("Cat %1").arg(n);
        Setup s(many);
        s.add("Nouvelle");
        s.rename("Cat 58", "Vacances");
        s.remove("Cat 59", "Nouvelle");
        QVERIFY(s.closeWith(Dialogs::Answer::Yes));
        const QStringList rows = rowCategories(s.folder, "Epargne");
        // Indexes count from zero: 57 is the row of Cat 58, renamed; 58 is that of Cat 59, moved
        // to the added category; 59 is that of Cat 60, untouched.
        QCOMPARE(rows.value(57), QString("Vacances"));
        QCOMPARE(rows.value(58), QString("Nouvelle"));
        QCOMPARE(rows.value(59), QString("Cat 60"));
    }

    void closingChoiceWithoutOkCancelsDeletion() {
        Setup s;
        s.select("B");
        s.dialogs.answers.push_back(Dialogs::Answer::Yes);
        // Stands for closing the choice window without OK: it returns Rejected and leaves the
        // window's fields alone.
        s.dialogs.onExec = [](QDialog&) { return int(QDialog::Rejected); };
        s.form->Supprimercettecategorie1Click();
        QCOMPARE(s.form->entries(), QStringList({"A", "B", "C", "D"}));
        QVERIFY(!s.form->modified());
        // Called directly, with no answer queued, because an unmodified editor has nothing to ask.
        QVERIFY(s.form->FormCloseQuery());
        QCOMPARE(s.dialogs.texts("question").size(), 1); // only the deletion's
    }

    void refusedNames_data() {
        QTest::addColumn<bool>("rename");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("message");
        // One character more than the 25 allowed; acceptedNames covers exactly 25.
        const QString tooLong = QString(26, 'x');
        const QString lengthMessage =
            "Le nom d'une catégorie ne peut pas dépasser 25 caractères.\n\r"
            "« " +
            tooLong + " » en a 26.";
        // Adding and renaming word this refusal differently, with and without a space before the
        // exclamation mark, and the texts are compared exactly.
        QTest::newRow("add existing") << false << "C"
                                      << "Ce nom existe déjà !";
        QTest::newRow("add too long") << false << tooLong << lengthMessage;
        QTest::newRow("rename to another") << true << "C"
                                           << "Ce nom existe déjà!";
        QTest::newRow("rename too long") << true << tooLong << lengthMessage;
    }
    void refusedNames() {
        QFETCH(bool, rename);
        QFETCH(QString, name);
        QFETCH(QString, message);
        Setup s;
        if (rename)
            s.rename("A", name);
        else
            s.add(name);
        QCOMPARE(s.dialogs.texts("error"), QStringList{message});
        QCOMPARE(s.form->entries(), QStringList({"A", "B", "C", "D"}));
        // A refused name must not count as a change, or the closing would ask about saving
        // nothing.
        QVERIFY(!s.form->modified());
    }

    void acceptedNames() {
        Setup s;
        s.add("a");              // differs only in case
        s.add(QString(25, 'y')); // the whole field
        s.rename("B", "B");      // its own name
        QCOMPARE(s.dialogs.texts("error"), QStringList());
        QCOMPARE(s.form->entries(), QStringList({"A", "B", "C", "D", "a", QString(25, 'y')}));
    }

    void lastCategoryCannotBeDeleted() {
        Setup s({"Seule"});
        s.select("Seule");
        // No answer is queued, since the refusal comes before any question.
        s.form->Supprimercettecategorie1Click();
        QCOMPARE(
            s.dialogs.texts("error"),
            QStringList{"Vous devez avoir plus d'une categorie\n\rpour pouvoir en supprimer une."});
        QCOMPARE(s.form->entries(), QStringList{"Seule"});
    }

    // A save that stops on a damaged account keeps the window open; the next saving
    // finishes the others without rewriting twice the accounts already done.
    void failedSaveIsFinishedWithoutRewritingTwice() {
        Setup s;
        const QString damaged = QDir(s.folder.compte()).filePath("Zeta.DB");
        damage(s.folder, "Zeta");
        // The file appeared after the main window was built, so the accounts are read again to
        // bring it in.
        s.main->reloadAccounts();
        // A swap shows a second rewriting where a plain rename would not: swapping twice gives
        // back the old names.
        s.rename("A", "T");
        s.rename("B", "A");
        s.rename("T", "B");
        QVERIFY(!s.closeWith(Dialogs::Answer::Yes));
        QCOMPARE(s.dialogs.texts("error").size(), 1);
        QVERIFY(s.form->modified());

        QVERIFY(QFile::remove(damaged));
        s.folder.createAccount("Zeta");
        // The mended account starts with an old name, as the stopped save never rewrote it.
        s.folder.addRows("Zeta", {{{}, QDate(2001, 9, 15), "op", "A", -1}});
        QVERIFY(s.closeWith(Dialogs::Answer::Yes));
        // One swap gives B, A, C, D; a second one would give A, B, C, D.
        QCOMPARE(rowCategories(s.folder, "Courant"), QStringList({"B", "A", "C", "D"}));
        QCOMPARE(rowCategories(s.folder, "Zeta"), QStringList{"B"});
    }

    // After a save stopped on a damaged account, the user goes on editing (in the same
    // showing, or after closing with No and opening the editor again) and saves again:
    // every account ends under the final names, the accounts that the stopped save had
    // rewritten as well as the others.
    void changesAfterAStoppedSaveReachEveryAccount_data() {
        QTest::addColumn<QStringList>("before"); // saved, stopped by the damaged account
        QTest::addColumn<bool>("reopened");
        QTest::addColumn<QStringList>("after"); // saved once the account is mended
        QTest::addColumn<QStringList>("rows");
        const QStringList swapAB{"rename A T", "rename B A", "rename T B"};
        for (const bool reopened : {false, true}) {
            // The prefix keeps the row names distinct, as each case runs once in the same showing
            // and once reopened.
            const char* way = reopened ? "reopened, " : "";
            // After the stopped save an account may hold X or still hold A; both must end on Y.
            QTest::addRow("%srenamed again", way)
                << QStringList{"rename A X"} << reopened << QStringList{"rename X Y"}
                << QStringList{"Y", "B", "C", "D"};
            // X no longer exists at the end, so rows already on X and rows still on A must all
            // reach D.
            QTest::addRow("%sthen deleted", way)
                << QStringList{"rename A X"} << reopened << QStringList{"delete X D"}
                << QStringList{"D", "B", "C", "D"};
            // Taken together the edits change nothing, yet accounts already rewritten must be
            // swapped back while Zeta must keep its names.
            QTest::addRow("%sswapped back", way)
                << swapAB << reopened << QStringList{"rename A T", "rename B A", "rename T B"}
                << QStringList{"A", "B", "C", "D"};
            // In Zeta the name A still means the old category, to become X, while B becomes the
            // new A. The two must not be mixed.
            QTest::addRow("%sname freed then taken", way)
                << QStringList{"rename A X"} << reopened << QStringList{"rename B A"}
                << QStringList{"X", "A", "C", "D"};
            QTest::addRow("%snothing more", way)
                << swapAB << reopened << QStringList{} << QStringList{"B", "A", "C", "D"};
        }
    }
    void changesAfterAStoppedSaveReachEveryAccount() {
        QFETCH(QStringList, before);
        QFETCH(bool, reopened);
        QFETCH(QStringList, after);
        QFETCH(QStringList, rows);
        Setup s;
        damage(s.folder, "Zeta");
        s.main->reloadAccounts();
        s.apply(before);
        QVERIFY(!s.closeWith(Dialogs::Answer::Yes));
        QCOMPARE(s.dialogs.texts("error").size(), 1);
        if (reopened) {
            // No closes the window but does not undo the stopped save: the list must reopen with
            // its names, since the next steps go on from X.
            QVERIFY(s.closeWith(Dialogs::Answer::No));
            s.form->FormActivate();
        }
        s.apply(after);
        QVERIFY(QFile::remove(QDir(s.folder.compte()).filePath("Zeta.DB")));
        s.folder.createAccount("Zeta");
        s.folder.addRows("Zeta", {{{}, QDate(2001, 9, 15), "a", "A", -1},
                                  {{}, QDate(2001, 9, 15), "b", "B", -1},
                                  {{}, QDate(2001, 9, 15), "c", "C", -1},
                                  {{}, QDate(2001, 9, 15), "d", "D", -1}});
        // Closing with No after the mend would leave the change pending; this save ends it.
        if (!s.form->modified())
            s.rename("C", "C");
        QVERIFY(s.closeWith(Dialogs::Answer::Yes));
        // The count is still the one from the stopped save, so the second save raised no error.
        QCOMPARE(s.dialogs.texts("error").size(), 1);
        for (const QString account : {"Courant", "Epargne", "Zeta"})
            QCOMPARE(rowCategories(s.folder, account), rows);
        QCOMPARE(transferCategories(s.folder), rows);
        QVERIFY(!QFile::exists(engine::Paths::changementCategories()));
    }

    // The menu item and a double click on "Catégorie:" open the editor; a single click does not.
    void openedFromTheMainWindow() {
        TempProgramFolder folder;
        ScriptedDialogs dialogs;
        MainWindow main(dialogs, MainWindow::Options{false});
        createWindows(main, dialogs);
        dialogs.clear();
        QVERIFY(controlOf<QAction>(main, "Suprimermodifierunecategorie1")->isEnabled());
        controlOf<QAction>(main, "Suprimermodifierunecategorie1")->trigger();
        QTest::mouseClick(controlOf<QLabel>(main, "Label6"), Qt::LeftButton);
        // Still a single entry after the click on the label, so the menu item alone opened the
        // window.
        QCOMPARE(dialogs.texts("exec"), QStringList{"Form7"});
        QTest::mouseDClick(controlOf<QLabel>(main, "Label6"), Qt::LeftButton);
        QCOMPARE(dialogs.texts("exec"), QStringList({"Form7", "Form7"}));
    }
};

// Supplies main() with the application object that widgets need. The .moc is included because the
// Q_OBJECT class is declared in a source file.
QTEST_MAIN(TestCategoryListEditor)
#include "tst_CategoryListEditor.moc"
