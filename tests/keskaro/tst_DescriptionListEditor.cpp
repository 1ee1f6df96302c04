#include "ClickableLabel.h"
#include "Controls.h"
#include "DescriptionListEditor.h"
#include "Dialogs.h"
#include "MainWindow.h"
#include "Paths.h"
#include "Profile.h"
#include "ScriptedDialogs.h"
#include "TempProgramFolder.h"
#include "WindowSet.h"

#include <QComboBox>
#include <QListWidget>
#include <QTest>

namespace {
QStringList items(const QListWidget* list) {
    QStringList texts;
    for (int row = 0; row < list->count(); ++row)
        texts << list->item(row)->text();
    return texts;
}

QStringList comboItems(const QComboBox* combo) {
    QStringList texts;
    for (int i = 0; i < combo->count(); ++i)
        texts << combo->itemText(i);
    return texts;
}

QString perso(const QString& key) {
    return engine::Profile(engine::Paths::persoIni()).readString("Description", key);
}

struct Setup {
    TempProgramFolder folder;
    ScriptedDialogs dialogs;
    std::unique_ptr<MainWindow> main;
    std::unique_ptr<DescriptionListEditor> form;

    explicit Setup(const QStringList& descriptions) {
        engine::Profile(engine::Paths::persoIni())
            .writeList("Description", "NbDes", "Des", descriptions);
        main = std::make_unique<MainWindow>(dialogs, MainWindow::Options{false});
        form = std::make_unique<DescriptionListEditor>(*main, dialogs, main.get());
        dialogs.clear();
        form->FormActivate();
    }
    void select(int row) { controlOf<QListWidget>(form, "ListBox1")->setCurrentRow(row); }
};
} // namespace

class TestDescriptionListEditor : public QObject {
    Q_OBJECT
private slots:
    void addAppendsEvenADuplicate() {
        Setup s({"Loyer", "EDF"});
        s.dialogs.inputs = {{"EDF", true}, {"", true}, {"Annulé", false}};
        for (int n = 0; n < 3; ++n)
            s.form->Ajouterunedescription1Click();
        QCOMPARE(s.dialogs.texts("input").value(0),
                 QString("Ajouter une description au menu|Nom de la description/référence:|"));
        QCOMPARE(items(controlOf<QListWidget>(s.form, "ListBox1")),
                 QStringList({"Loyer", "EDF", "EDF"}));
        QCOMPARE(perso("NbDes"), QString("3"));
        QCOMPARE(perso("Des3"), QString("EDF"));
        QVERIFY(s.form->FormCloseQuery());
        QCOMPARE(comboItems(controlOf<QComboBox>(s.main, "ComboDescription")).count("EDF"), 2);
    }

    void renameWritesItsKey() {
        Setup s({"Loyer", "EDF", "Essence"});
        s.select(1);
        s.dialogs.inputs = {{"Électricité", true}};
        s.form->Modifierlenomdecettedescription1Click();
        QCOMPARE(s.dialogs.texts("input"),
                 QStringList{"Renomer une description du menu|Nouveau nom:|EDF"});
        QCOMPARE(perso("Des2"), QString("Électricité"));
        QCOMPARE(items(controlOf<QListWidget>(s.form, "ListBox1")),
                 QStringList({"Loyer", "Électricité", "Essence"}));

        // Cancel writes the proposed text back unchanged; an empty answer stops.
        s.dialogs.inputs = {{"ignored", false}, {"", true}};
        s.form->Modifierlenomdecettedescription1Click();
        s.form->Modifierlenomdecettedescription1Click();
        QCOMPARE(perso("Des2"), QString("Électricité"));
        QCOMPARE(perso("NbDes"), QString("3"));
    }

    void commandsWithoutSelectionDoNothing() {
        Setup s({"Loyer"});
        controlOf<QListWidget>(s.form, "ListBox1")->clearSelection();
        s.form->Modifierlenomdecettedescription1Click();
        s.form->Supprimercettedescription1Click();
        QVERIFY(s.dialogs.boxes.isEmpty());
        QCOMPARE(items(controlOf<QListWidget>(s.form, "ListBox1")), QStringList{"Loyer"});
    }

    void deleteRewritesTheList() {
        Setup s({"Loyer", "EDF", "Essence"});
        s.select(0);
        s.dialogs.answers = {Dialogs::Answer::No};
        s.form->Supprimercettedescription1Click();
        QCOMPARE(s.dialogs.texts("question"),
                 QStringList{"Voulez vous vraiment supprimer la categorie\n\r'Loyer' ?"});
        QCOMPARE(perso("NbDes"), QString("3"));

        s.dialogs.answers = {Dialogs::Answer::Yes};
        s.form->Supprimercettedescription1Click();
        QCOMPARE(items(controlOf<QListWidget>(s.form, "ListBox1")),
                 QStringList({"EDF", "Essence"}));
        QCOMPARE(perso("NbDes"), QString("2"));
        QCOMPARE(QStringList({perso("Des1"), perso("Des2")}), QStringList({"EDF", "Essence"}));
        QCOMPARE(perso("Des3"), QString("Essence")); // stays, no longer read
    }

    void deletingTheOnlyDescription() {
        Setup s({"Loyer"});
        s.select(0);
        s.dialogs.answers = {Dialogs::Answer::Yes};
        s.form->Supprimercettedescription1Click();
        QCOMPARE(perso("NbDes"), QString("0"));
        QCOMPARE(perso("Des1"), QString("Loyer"));
        s.form->FormActivate();
        QCOMPARE(controlOf<QListWidget>(s.form, "ListBox1")->count(), 0);
    }

    void rememberedDescriptionsStayOutButShowTwiceInMain() {
        Setup s({"Loyer"});
        s.main->SauvDescPerso("Boulangerie");
        s.form->FormActivate();
        QCOMPARE(items(controlOf<QListWidget>(s.form, "ListBox1")), QStringList{"Loyer"});
        s.dialogs.inputs = {{"Boulangerie", true}};
        s.form->Ajouterunedescription1Click();
        s.form->reject(); // the close box
        QCOMPARE(comboItems(controlOf<QComboBox>(s.main, "ComboDescription")),
                 QStringList({"Boulangerie", "Boulangerie", "Loyer"}));
        QCOMPARE(controlOf<QComboBox>(s.main, "ComboDescription")->currentIndex(), 0);
    }

    void openedFromTheMainWindow() {
        TempProgramFolder folder;
        ScriptedDialogs dialogs;
        MainWindow main(dialogs, MainWindow::Options{false});
        createWindows(main, dialogs);
        dialogs.clear();
        QTest::mouseClick(controlOf<QLabel>(main, "Label1"), Qt::LeftButton);
        QCOMPARE(dialogs.texts("exec"), QStringList{"Form10"});
        dialogs.clear();
        QTest::mouseDClick(controlOf<QLabel>(main, "Label1"), Qt::LeftButton);
        QVERIFY(dialogs.texts("exec").contains("Form10"));
    }
};

QTEST_MAIN(TestDescriptionListEditor)
#include "tst_DescriptionListEditor.moc"
