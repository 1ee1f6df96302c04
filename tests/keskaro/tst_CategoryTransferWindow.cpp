/*
 * Checks the window that books a transfer between two categories as a pair of rows, a debit and a
 * credit sharing one mark, VirAuto0, then VirAuto1. Each test builds a Setup, which gives the main
 * window its categories before it activates the form, since activation fills the two combo boxes
 * from there. Most of the checks then enter an amount, click BtnValider and compare the dumped
 * table, the stored counter and the recorded messages. Where the decimal separator matters,
 * ScopedConventions is built before the Setup.
 */
#include "Controls.h"
#include "FixedToday.h"
#include "ScopedConventions.h"
#include "ScriptedDialogs.h"
#include "TableDump.h"
#include "TempProgramFolder.h"

#include "AmountField.h"
#include "CategoryTransferWindow.h"
#include "Conventions.h"
#include "MainWindow.h"
#include "Paths.h"
#include "Profile.h"
#include "Transfers.h"
#include "WindowSet.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QtTest>

namespace {
struct Setup {
    TempProgramFolder folder;
    // The dates in the expected rows and descriptions come from this day.
    FixedToday today{QDate(2003, 2, 15)};
    ScriptedDialogs dialogs;
    MainWindow main{dialogs, MainWindow::Options{false}};
    CategoryTransferWindow form{main, dialogs, &main};

    Setup() {
        main.setCategories({"Loisirs", "Épargne", "Logement"});
        form.FormActivate();
    }
    QStringList rows() const {
        return dumpTable(folder.file("Data/Compte/Categorie/Categorie.DB"),
                         "Description, Prix, Type, Categorie, Date");
    }
    // PNumero holds the next free number: it is empty until the first transfer is booked, and "2"
    // once VirAuto0 and VirAuto1 are taken.
    QString counter() const {
        return engine::Profile(engine::Paths::compteIni())
            .readString(engine::SectionVirementsCategories, "PNumero");
    }
};
} // namespace

class TestCategoryTransferWindow : public QObject {
    Q_OBJECT
private slots:
    void validates_data() {
        QTest::addColumn<QChar>("sep");
        QTest::addColumn<int>("credit");
        QTest::addColumn<QString>("montant");
        QTest::addColumn<QString>("prixDebit");
        QTest::addColumn<QString>("prixCredit");
        QTest::newRow("comma") << QChar(u',') << 1 << "12,5"
                               << "-12.5"
                               << "12.5";
        // The separator only affects what is typed: both forms end up as the same -12.5 in the
        // dump.
        QTest::newRow("point") << QChar(u'.') << 1 << "12.5"
                               << "-12.5"
                               << "12.5";
        // The sign is kept, not dropped: the row of the first category receives 10.0 and the row
        // of the second one -10.0.
        QTest::newRow("negative moves the other way") << QChar(u',') << 1 << "-10"
                                                      << "10.0"
                                                      << "-10.0";
        QTest::newRow("same category") << QChar(u',') << 0 << "7"
                                       << "-7.0"
                                       << "7.0";
    }
    // Validates the same amount twice to show that the second pair takes the next mark instead of
    // joining the first. The first combo box stays on its entry 0, Loisirs, so a credit index of 0
    // means a transfer from a category to itself.
    void validates() {
        QFETCH(QChar, sep);
        QFETCH(int, credit);
        QFETCH(QString, montant);
        QFETCH(QString, prixDebit);
        QFETCH(QString, prixCredit);
        ScopedConventions conventions(sep);
        Setup s;
        controlOf<QComboBox>(s.form, "ComboCategorie1")->setCurrentIndex(credit);
        const QString c = controlOf<QComboBox>(s.form, "ComboCategorie1")->currentText();
        for (int n = 0; n < 2; ++n) {
            controlOf<AmountField>(s.form, "EditVal")->setText(montant);
            // Any text will do; it is put there so that its clearing can be seen.
            controlOf<QLabel>(s.form, "LabelMontant")->setText("soit: 1 FF");
            controlOf<QPushButton>(s.form, "BtnValider")->click();
            QVERIFY(controlOf<AmountField>(s.form, "EditVal")->text().isEmpty());
            QVERIFY(controlOf<QLabel>(s.form, "LabelMontant")->text().isEmpty());
        }
        QVERIFY(s.dialogs.boxes.isEmpty());
        const QString du = "Virement automatique du 15/02/2003 Loisirs";
        const QStringList pair0{du + "->" + c + "|" + prixDebit + "|VirAuto0|Loisirs|2003-02-15",
                                du + "<-" + c + "|" + prixCredit + "|VirAuto0|" + c +
                                    "|2003-02-15"};
        // The second pair differs only by its mark, as the day, the categories and the amount are
        // unchanged.
        QStringList pair1 = pair0;
        pair1.replaceInStrings("VirAuto0", "VirAuto1");
        QCOMPARE(s.rows(), pair0 + pair1);
        QCOMPARE(s.counter(), QStringLiteral("2"));
        // Ready for another transfer between the same categories.
        QCOMPARE(controlOf<QComboBox>(s.form, "ComboCategorie")->currentText(),
                 QStringLiteral("Loisirs"));
        QCOMPARE(controlOf<QComboBox>(s.form, "ComboCategorie1")->currentText(), c);
    }

    void refused_data() {
        QTest::addColumn<QString>("montant");
        QTest::addColumn<QString>("message");
        QTest::newRow("empty") << ""
                               << "Vous n'avez pas indiqué de montant.";
        QTest::newRow("lone minus") << "-"
                                    << "'-' n'est pas une valeur en virgule flottante correcte";
        QTest::newRow("two separators")
            << "1,2,3"
            << "'1,2,3' n'est pas une valeur en virgule flottante correcte";
        // This one reads as a number, unlike the cases above, and is refused for its third
        // decimal.
        QTest::newRow("fraction of a cent")
            << "-45,005"
            << "'-45,005' n'est pas un montant correct : deux décimales au plus.";
    }
    // A refused amount gives one message, stays in the field for correction and uses up no number:
    // no row is written and the counter stays empty.
    void refused() {
        QFETCH(QString, montant);
        QFETCH(QString, message);
        ScopedConventions conventions(u',');
        Setup s;
        controlOf<AmountField>(s.form, "EditVal")->setText(montant);
        controlOf<QPushButton>(s.form, "BtnValider")->click();
        QCOMPARE(s.dialogs.texts("error"), QStringList{message});
        QCOMPARE(controlOf<AmountField>(s.form, "EditVal")->text(), montant);
        QVERIFY(s.rows().isEmpty());
        QVERIFY(s.counter().isEmpty());
        // Still usable, and the first number is still free.
        controlOf<AmountField>(s.form, "EditVal")->setText("5");
        controlOf<QPushButton>(s.form, "BtnValider")->click();
        QCOMPARE(s.rows().size(), 2);
        QVERIFY(s.rows().first().contains("|VirAuto0|"));
    }

    void activationRebuildsTheLists() {
        Setup s;
        // Index 2, Logement, has no place in the two-entry list that follows, so the old index
        // cannot simply be kept.
        controlOf<QComboBox>(s.form, "ComboCategorie")->setCurrentIndex(2);
        controlOf<AmountField>(s.form, "EditVal")->setText("3");
        controlOf<QLabel>(s.form, "LabelMontant")->setText("x");
        s.main.setCategories({"A", "B"});
        s.form.FormActivate();
        for (QComboBox* combo : {controlOf<QComboBox>(s.form, "ComboCategorie"),
                                 controlOf<QComboBox>(s.form, "ComboCategorie1")}) {
            QCOMPARE(combo->count(), 2);
            QCOMPARE(combo->itemText(1), QStringLiteral("B"));
            QCOMPARE(combo->currentIndex(), 0);
        }
        QVERIFY(controlOf<AmountField>(s.form, "EditVal")->text().isEmpty());
        QVERIFY(controlOf<QLabel>(s.form, "LabelMontant")->text().isEmpty());
    }

    // Without a category the transfer is still booked: the names are missing on both sides of the
    // arrow, and the Categorie column holds NULL, not an empty text.
    void emptyCategoryList() {
        Setup s;
        s.main.setCategories({});
        s.form.FormActivate();
        controlOf<AmountField>(s.form, "EditVal")->setText("4");
        controlOf<QPushButton>(s.form, "BtnValider")->click();
        QCOMPARE(
            s.rows(),
            QStringList({"Virement automatique du 15/02/2003 ->|-4.0|VirAuto0|NULL|2003-02-15",
                         "Virement automatique du 15/02/2003 <-|4.0|VirAuto0|NULL|2003-02-15"}));
    }

    void francEcho_data() {
        QTest::addColumn<bool>("display");
        QTest::addColumn<QString>("label");
        QTest::newRow("on") << true << "(soit: 65,60 FF)";
        QTest::newRow("off") << false << "before";
    }
    // At the fixed rate of 6.55957 francs for one euro, 10 gives 65.5957, shown as 65,60. With the
    // display off the label must not be touched, which the text set beforehand reveals.
    void francEcho() {
        QFETCH(bool, display);
        ScopedConventions conventions(u',');
        Setup s;
        controlOf<QAction>(s.main, "AfficherdescorrespondancesenFrancs1")->setChecked(display);
        controlOf<QLabel>(s.form, "LabelMontant")->setText("before");
        // Key events reach the field as typing does, one character at a time, unlike setText().
        QTest::keyClicks(controlOf<AmountField>(s.form, "EditVal"), "10");
        QTEST(controlOf<QLabel>(s.form, "LabelMontant")->text(), "label");
    }

    void menuAndButtonsOpenTheWindows() {
        Setup s;
        createWindows(s.main, s.dialogs);
        for (QAction* action : {controlOf<QAction>(s.main, "Viremententrecatgorie1"),
                                controlOf<QAction>(s.main, "Virementautomatiqueentrecatgorie1"),
                                controlOf<QAction>(s.main, "Virementautomatiquesuruncompte1")}) {
            QVERIFY(action->isEnabled());
            action->trigger();
        }
        // "Supprimer un virement" of both category windows opens the removal list.
        // (The last ones: the fixture's own CategoryTransferWindow is not wired.)
        for (const char* name : {"Form2", "Form3"})
            s.main.findChildren<QDialog*>(name).last()->findChild<QPushButton*>("BitBtn1")->click();
        // The three menu actions come first, in their order, then Form15 once for each of the two
        // buttons.
        QCOMPARE(s.dialogs.texts("exec"),
                 QStringList({"Form2", "Form3", "Form4", "Form15", "Form15"}));
        QVERIFY(s.dialogs.texts("error").isEmpty());
    }
};

QTEST_MAIN(TestCategoryTransferWindow)
#include "tst_CategoryTransferWindow.moc"
