/*
 * Tests the window that searches operations across the accounts, by working its controls as a user
 * would. The fixture writes five operations to two accounts, builds the program's windows and
 * replaces modal execution with a callback, so a test body runs while the search window is up. A
 * search ends some time after the change that starts it, so changes go through a helper that waits
 * for the end signal before results are read. Windows opened from a result go to a second
 * callback, where a test inspects or operates them. The last test destroys windows whose grids are
 * filled.
 */
#include "AmountField.h"
#include "CategoryTransferRemovalDialog.h"
#include "Controls.h"
#include "Conventions.h"
#include "DatePicker.h"
#include "FixedToday.h"
#include "MainWindow.h"
#include "OperationEditor.h"
#include "ScopedConventions.h"
#include "ScriptedDialogs.h"
#include "SearchResultsModel.h"
#include "SearchWindow.h"
#include "StatementFiles.h"
#include "StatementWindow.h"
#include "TableDump.h"
#include "TempProgramFolder.h"
#include "Transfers.h"
#include "WindowSet.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <functional>
#include <memory>

using Row = TempProgramFolder::Row;

namespace {
// Ends the search's default date range, and gives the statement its range of 15/08/2001 to
// 15/09/2001.
const QDate Today(2001, 9, 15);

// Keskaro's windows as the program makes them, on two accounts, the search window among them.
struct Windows {
    Windows() {
        folder.createAccount("Epargne");
        // The rows are picked to be told apart by one criterion at a time: 45.30 exists as a debit
        // and as a credit, two descriptions differ in case and accents, one row is deferred, one
        // belongs to a series and one lies in another year.
        folder.addRows(
            "Courant",
            {
                {"X", {2001, 9, 1}, "Prélèvement EDF", "Energie", -45.30},
                {"", {2001, 9, 5}, "PRELEVEMENT gaz", "Energie", -30, "différé fin mois"},
                {"", {2001, 9, 10}, "Salaire", "Salaire", 1500},
                {"X", {2001, 6, 15}, "Loyer", "Logement", -650, "VirAuto3"},
            });
        folder.addRows("Epargne", {{"", {2000, 3, 1}, "Versement ancien", "Epargne", 45.3}});
        main = std::make_unique<MainWindow>(dialogs, MainWindow::Options{false});
        createWindows(*main, dialogs);
        // Found as a descendant of the main window, which therefore owns it: this pointer must not
        // be used once main is reset.
        form = main->findChild<SearchWindow*>();
        dialogs.clear();
    }

    // Stops the whole program on an unknown name, so callers can use the result without testing it
    // for null.
    template <typename T> T* control(const char* name) const {
        T* found = form->findChild<T*>(QString::fromLatin1(name));
        if (!found)
            qFatal("no control %s", name);
        return found;
    }
    QTableView* grid() const { return control<QTableView>("GridResultats"); }
    QString total() const { return control<QLabel>("LabelTotal")->text(); }
    QString message() const { return control<QLabel>("LabelMessage")->text(); }
    // The descriptions listed, in the grid's order.
    QStringList listed() const {
        QStringList texts;
        QAbstractItemModel* model = grid()->model();
        for (int row = 0; row < model->rowCount(); ++row)
            texts << model->index(row, engine::SearchResultsModel::Description).data().toString();
        return texts;
    }
    // Does something that starts a search, and lets the event loop run until it has ended.
    void search(const std::function<void()>& change) const {
        // The spy is in place before the change is made, so a search that ends during the change
        // is counted too.
        QSignalSpy done(form, &SearchWindow::rechercheTerminee);
        change();
        // The wait is bounded in turns of the event loop, not in time; a search that never ends
        // fails the check below instead of hanging the suite.
        for (int turn = 0; turn < 10000 && done.isEmpty(); ++turn)
            QCoreApplication::processEvents();
        QVERIFY(!done.isEmpty());
    }
    // Types key by key after emptying the field, so the search starts from the same events as for
    // a user, and an earlier text does not mix with the new one.
    void type(const QString& text) const {
        search([&]() {
            control<QLineEdit>("EditTexte")->clear();
            QTest::keyClicks(control<QLineEdit>("EditTexte"), text);
        });
    }
    // Shows the window as the menu does; the test runs while it is up.
    void show(const std::function<void()>& whileShown) {
        // This callback also receives the windows opened from the search window while it is up.
        // Those go to onOther, or are closed with 0 if a test has set none; the search window
        // itself is shown without blocking, so the test body can run and then hide it.
        dialogs.onExec = [this, whileShown](QDialog& dialog) {
            if (&dialog != form)
                return onOther ? onOther(dialog) : 0;
            form->show();
            QCoreApplication::processEvents();
            whileShown();
            form->hide();
            return 0;
        };
        // Wrapped in search(), so the opening has to end a search even when the test body changes
        // nothing.
        search([&]() { controlOf<QAction>(main, "Recherchedopration1")->trigger(); });
    }
    // Makes the row with exactly this description current, the first one if several match; a
    // description that is not listed fails with its text in the message.
    void select(const QString& description) const {
        const int row = listed().indexOf(description);
        QVERIFY2(row >= 0, qPrintable(description));
        grid()->setCurrentIndex(grid()->model()->index(row, 0));
    }

    // Declared so that the folder, the date, the separator and the dialogs are there before the
    // windows and outlive them. Tests can thus still read the recorded dialogs after resetting
    // main.
    TempProgramFolder folder;
    FixedToday today{Today};
    ScopedConventions comma{u','};
    ScriptedDialogs dialogs;
    std::unique_ptr<MainWindow> main;
    SearchWindow* form = nullptr;
    std::function<int(QDialog&)> onOther; // the windows opened from the search window
};
} // namespace

// The search window: results as the criteria are typed, with their count and sum; bad
// criteria and damaged files told in the window; sorting; the statement and the editor
// opened on a result; criteria kept between showings; always on top with the others.
class TestSearchWindow : public QObject {
    Q_OBJECT
private slots:
    void ouvertParLeMenu();
    void resultatsPendantLaFrappe();
    void chaqueCritere();
    void saisiesRefusees_data();
    void saisiesRefusees();
    void montantsAvecSigne();
    void compteAbime();
    void triParColonne();
    void ouvreLeReleveSurLOperation_data();
    void ouvreLeReleveSurLOperation();
    void modifierDepuisLeMenu();
    void criteresGardes();
    void ouvertSurDesCategories();
    void toujoursAuPremierPlan();
    void espaceDansLeRelevePointeSansFermer();
    void gridsGoWithTheirWindow_data();
    void gridsGoWithTheirWindow();
};

void TestSearchWindow::ouvertParLeMenu() {
    Windows w;
    QVERIFY(controlOf<QAction>(w.main, "Recherchedopration1")->isEnabled());
    w.show([&]() {
        QCOMPARE(w.form->windowTitle(), QStringLiteral("Recherche d'opération"));
        // With no criterion given, the window asks for one and lists nothing, instead of listing
        // every operation.
        QCOMPARE(w.total(), QStringLiteral("Indiquez au moins un critère de recherche."));
        QCOMPARE(w.grid()->model()->rowCount(), 0);
    });
    QCOMPARE(w.dialogs.texts("exec"), QStringList{"FormRecherche"});
    QVERIFY(w.dialogs.texts("information").isEmpty());
}

void TestSearchWindow::resultatsPendantLaFrappe() {
    Windows w;
    w.show([&]() {
        w.type("prelevement");
        QCOMPARE(w.listed(), (QStringList{"Prélèvement EDF", "PRELEVEMENT gaz"}));
        // -45.30 and -30 make -75.30; at 6.55957 francs to the euro that is -493.9356, shown as
        // -493,94. The amounts keep their sign in the sum.
        QCOMPARE(w.total(),
                 QStringLiteral("2 opérations trouvées, total : -75,30 €  (soit: -493,94 FF)"));
        QVERIFY(w.control<QPushButton>("BtnExporter")->isEnabled());
        // The gas row has an "e" as well, but not after "prelevement ", so it drops out. With one
        // result the sentence turns to the singular.
        w.type("prelevement e");
        QCOMPARE(w.listed(), QStringList{"Prélèvement EDF"});
        QCOMPARE(w.total(), QStringLiteral("1 opération trouvée, total : -45,30 €  (soit: "
                                           "-297,15 FF)"));
        w.type("introuvable");
        QCOMPARE(w.total(), QStringLiteral("Aucune opération trouvée."));
        QVERIFY(!w.control<QPushButton>("BtnExporter")->isEnabled());
        // Enter searches at once too.
        w.search([&]() {
            // setText stands for the typing, then Return is sent to the field; in a dialog that
            // key could also press a default button and close the window, hence the visibility
            // check below.
            w.control<QLineEdit>("EditTexte")->setText("salaire");
            QTest::keyClick(w.control<QLineEdit>("EditTexte"), Qt::Key_Return);
        });
        QCOMPARE(w.listed(), QStringList{"Salaire"});
        QVERIFY(w.form->isVisible()); // Enter did not close the window
    });
    QVERIFY(w.dialogs.boxes.size() == 1); // the window itself, no message box
}

void TestSearchWindow::chaqueCritere() {
    Windows w;
    w.show([&]() {
        auto* min = w.control<AmountField>("EditMontantMin");
        auto* max = w.control<AmountField>("EditMontantMax");
        // A minimum alone means that very amount, not "at least": 45,3 finds the credit of 45.3
        // and the debit of -45.30, but neither 650 nor 1500.
        w.search([&]() { QTest::keyClicks(min, "45.3"); }); // the key filter gives a comma
        QCOMPARE(min->text(), QStringLiteral("45,3"));
        QCOMPARE(w.listed(), (QStringList{"Versement ancien", "Prélèvement EDF"}));
        // Index 2 keeps the credits, so the debit of the same amount goes.
        w.search([&]() { w.control<QComboBox>("ComboSens")->setCurrentIndex(2); });
        QCOMPARE(w.listed(), QStringList{"Versement ancien"});
        w.search([&]() {
            w.control<QComboBox>("ComboSens")->setCurrentIndex(0);
            min->setText("30");
            // Without a sign the range looks at the size of the amounts, and both ends belong to
            // it: 30 and 1500 are found, along with 45.30 twice and 650.
            max->setText("1500");
        });
        QCOMPARE(w.listed().size(), 5);
        w.search([&]() { w.control<QCheckBox>("CheckDates")->setChecked(true); });
        // From the 1st of January to today by default.
        QCOMPARE(w.listed(),
                 (QStringList{"Loyer", "Prélèvement EDF", "PRELEVEMENT gaz", "Salaire"}));
        // The first day counts: the gas row is dated 05/09 itself, and stays.
        w.search([&]() { w.control<DatePicker>("DateTimeDebut")->setDate({2001, 9, 5}); });
        QCOMPARE(w.listed(), (QStringList{"PRELEVEMENT gaz", "Salaire"}));
        // Index 2 keeps the deferred debits; the gas row is the one stored with that type.
        w.search([&]() { w.control<QComboBox>("ComboDebit")->setCurrentIndex(2); });
        QCOMPARE(w.listed(), QStringList{"PRELEVEMENT gaz"});
        // One click has to drop the amounts, the dates and the type together: the list is empty
        // again because no criterion is left, and the date fields are switched off with their box.
        w.search([&]() { w.control<QPushButton>("BtnEffacer")->click(); });
        QCOMPARE(w.listed(), QStringList{});
        QVERIFY(!w.control<DatePicker>("DateTimeDebut")->isEnabled());

        // Index 1 keeps the ticked operations, those whose Val is "X".
        w.search([&]() { w.control<QComboBox>("ComboValidation")->setCurrentIndex(1); });
        QCOMPARE(w.listed(), (QStringList{"Loyer", "Prélèvement EDF"}));
        // Loyer is the row stored with the type "VirAuto3", which makes it part of a series; the
        // other ticked row is an ordinary one.
        w.search([&]() { w.control<QCheckBox>("CheckSerie")->setChecked(true); });
        QCOMPARE(w.listed(), QStringList{"Loyer"});
        w.search([&]() { w.control<QPushButton>("BtnEffacer")->click(); });

        auto* comptes = w.control<QListWidget>("ListeComptes");
        QCOMPARE(w.control<QLabel>("LabelComptes")->text(), QStringLiteral("Comptes : tous"));
        // No account ticked means all of them, as the label says before; ticking one narrows the
        // search to it, and is a criterion in itself.
        w.search([&]() { comptes->item(1)->setCheckState(Qt::Checked); });
        QCOMPARE(comptes->item(1)->text(), QStringLiteral("Epargne"));
        QCOMPARE(w.control<QLabel>("LabelComptes")->text(), QStringLiteral("Comptes : 1 sur 2"));
        QCOMPARE(w.listed(), QStringList{"Versement ancien"});
        auto* categories = w.control<QListWidget>("ListeCategories");
        // The row is looked up by name, so the test does not depend on how the categories are
        // ordered.
        const int salaire = categories->row(categories->findItems("Salaire", Qt::MatchExactly)[0]);
        // The account is released in the same step, since Salaire is in Courant and would not be
        // found with Epargne still ticked.
        w.search([&]() {
            comptes->item(1)->setCheckState(Qt::Unchecked);
            categories->item(salaire)->setCheckState(Qt::Checked);
        });
        QCOMPARE(w.listed(), QStringList{"Salaire"});
    });
}

// An invalid QDate leaves the date criterion off. The order of the bounds depends on the signs:
// -10 to -50 is refused because -50 is below -10, and 50 to 10 because 10 is below 50. A start on
// 16/09 falls after the default end, today's 15/09.
void TestSearchWindow::saisiesRefusees_data() {
    QTest::addColumn<QString>("min");
    QTest::addColumn<QString>("max");
    QTest::addColumn<QDate>("debut");
    QTest::addColumn<QString>("message");
    QTest::newRow("amount that does not read")
        << "1,2,3"
        << "" << QDate() << "Le montant « 1,2,3 » n'est pas un nombre.";
    QTest::newRow("second amount that does not read")
        << ""
        << "-" << QDate() << "Le montant « - » n'est pas un nombre.";
    QTest::newRow("letters") << "1e3"
                             << "" << QDate() << "Le montant « 1e3 » n'est pas un nombre.";
    QTest::newRow("more than two decimals")
        << ""
        << "45,005" << QDate()
        << "Le montant « 45,005 » a plus de deux décimales : un montant se donne au centime "
           "près.";
    QTest::newRow("signed range upside down")
        << "-10"
        << "-50" << QDate() << "Le montant maximal est plus petit que le montant minimal.";
    QTest::newRow("range upside down")
        << "50"
        << "10" << QDate() << "Le montant maximal est plus petit que le montant minimal.";
    QTest::newRow("dates upside down")
        << ""
        << "" << QDate(2001, 9, 16)
        << "La date de fin (15/09/2001) est avant la date de début (16/09/2001).";
}

void TestSearchWindow::saisiesRefusees() {
    QFETCH(QString, min);
    QFETCH(QString, max);
    QFETCH(QDate, debut);
    QFETCH(QString, message);
    Windows w;
    w.show([&]() {
        // The five descriptions contain an "e", so there are results first, and the empty list
        // further down can be put down to the refusal. The text stays in place, which is also why
        // the results return once the amounts and dates are put right.
        w.type("e");
        QVERIFY(!w.listed().isEmpty());
        w.search([&]() {
            w.control<AmountField>("EditMontantMin")->setText(min);
            w.control<AmountField>("EditMontantMax")->setText(max);
            if (debut.isValid()) {
                w.control<QCheckBox>("CheckDates")->setChecked(true);
                w.control<DatePicker>("DateTimeDebut")->setDate(debut);
            }
        });
        QCOMPARE(w.message(), message);
        QVERIFY(w.control<QLabel>("LabelMessage")->isVisible());
        QVERIFY(w.listed().isEmpty());
        // Putting it right searches again and the message goes.
        w.search([&]() {
            w.control<AmountField>("EditMontantMin")->clear();
            w.control<AmountField>("EditMontantMax")->clear();
            w.control<QCheckBox>("CheckDates")->setChecked(false);
        });
        QVERIFY(!w.listed().isEmpty());
        QVERIFY(!w.control<QLabel>("LabelMessage")->isVisible());
    });
    QCOMPARE(w.dialogs.boxes.size(), 1); // no message box while typing
}

// A sign typed counts, and the window says which meaning the amounts have; letters typed
// stay in the field to be refused.
void TestSearchWindow::montantsAvecSigne() {
    Windows w;
    w.show([&]() {
        auto* min = w.control<AmountField>("EditMontantMin");
        auto* max = w.control<AmountField>("EditMontantMax");
        auto* signe = w.control<QLabel>("LabelSigne");
        QVERIFY(signe->text().isEmpty());
        w.search([&]() { QTest::keyClicks(min, "-45.3"); });
        QCOMPARE(min->text(), QStringLiteral("-45,3"));
        QCOMPARE(w.listed(), QStringList{"Prélèvement EDF"});
        QCOMPARE(signe->text(), QStringLiteral("avec le signe"));
        w.search([&]() { min->setText("45,3"); });
        QCOMPARE(w.listed(), (QStringList{"Versement ancien", "Prélèvement EDF"}));
        QCOMPARE(signe->text(), QStringLiteral("sans signe : débits et crédits"));
        // One signed end is enough for the whole range to be read with signs: -50 to 50 takes
        // 45.3, -45.30 and -30, whose sum is -30.00, or -196.7871 francs, shown as -196,79.
        w.search([&]() {
            min->setText("-50");
            max->setText("50");
        });
        QCOMPARE(w.listed(),
                 (QStringList{"Versement ancien", "Prélèvement EDF", "PRELEVEMENT gaz"}));
        QCOMPARE(w.total(), QStringLiteral("3 opérations trouvées, total : -30,00 €  (soit: "
                                           "-196,79 FF)"));
        // Without a sign, the range keeps both directions: 30 to 50, debit or credit.
        w.search([&]() { min->setText("30"); });
        QCOMPARE(w.listed(),
                 (QStringList{"Versement ancien", "Prélèvement EDF", "PRELEVEMENT gaz"}));
        QCOMPARE(signe->text(), QStringLiteral("sans signe : débits et crédits"));
        w.search([&]() {
            max->clear();
            min->clear();
            // The letter has to stay in the field: dropped while typing, "1e3" would quietly
            // become 13 and search for another amount.
            QTest::keyClicks(min, "1e3");
        });
        QCOMPARE(min->text(), QStringLiteral("1e3"));
        QCOMPARE(w.message(), QStringLiteral("Le montant « 1e3 » n'est pas un nombre."));
        QVERIFY(w.listed().isEmpty());
        // An amount that cannot be read has no meaning to announce, so the label about the sign is
        // empty as well.
        QVERIFY(signe->text().isEmpty());
    });
}

void TestSearchWindow::compteAbime() {
    Windows w;
    // A file with the name of an account but no SQLite header in its 4096 bytes. It is closed so
    // that its content is on disk, and the accounts are read again so that the search includes it.
    QFile garbage(QDir(w.folder.compte()).filePath("Abime.DB"));
    QVERIFY(garbage.open(QIODevice::WriteOnly));
    garbage.write(QByteArray(4096, 'z'));
    garbage.close();
    w.main->reloadAccounts();
    w.show([&]() {
        w.type("e");
        QVERIFY(w.message().startsWith("Le compte « Abime » n'a pas pu être lu : "));
        QVERIFY(w.message().contains("n'est pas une table de comptes valide"));
        // One unreadable account does not stop the search: the five rows of the other two are
        // listed beside the message.
        QCOMPARE(w.listed().size(), 5); // the other accounts
    });
    QCOMPARE(w.dialogs.boxes.size(), 1);
}

void TestSearchWindow::triParColonne() {
    Windows w;
    w.show([&]() {
        w.type("e");
        // By date at first.
        QCOMPARE(w.listed(), (QStringList{"Versement ancien", "Loyer", "Prélèvement EDF",
                                          "PRELEVEMENT gaz", "Salaire"}));
        QHeaderView* titles = w.grid()->horizontalHeader();
        // Clicks inside a column's title; the position is taken in the viewport, so it stays right
        // if the grid is scrolled sideways.
        const auto click = [&](int column) {
            QTest::mouseClick(titles->viewport(), Qt::LeftButton, {},
                              QPoint(titles->sectionViewportPosition(column) + 5, 5));
        };
        // The first click sorts upwards by signed value: -650, -45.30, -30, 45.3, 1500. The second
        // click on the same title turns the order round.
        click(engine::SearchResultsModel::Montant);
        QCOMPARE(w.listed(), (QStringList{"Loyer", "Prélèvement EDF", "PRELEVEMENT gaz",
                                          "Versement ancien", "Salaire"}));
        click(engine::SearchResultsModel::Montant);
        QCOMPARE(w.listed().first(), QStringLiteral("Salaire"));
        // The sort stays for the next search.
        w.type("prelevement");
        // Still downwards by amount: -30 comes before -45.30.
        QCOMPARE(w.listed(), (QStringList{"PRELEVEMENT gaz", "Prélèvement EDF"}));
        // Texts without regard to case or accents.
        click(engine::SearchResultsModel::Description);
        // Another column starts upwards again. Compared without case or accents, the texts differ
        // first at "e" against "g"; by character codes, the capitals of "PRELEVEMENT" would come
        // first.
        QCOMPARE(w.listed(), (QStringList{"Prélèvement EDF", "PRELEVEMENT gaz"}));
    });
}

void TestSearchWindow::ouvreLeReleveSurLOperation_data() {
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("description");
    QTest::addColumn<QDate>("debut");
    QTest::addColumn<QDate>("fin");
    // The statement's own range when it shows the date, else the date's month.
    QTest::newRow("double click, inside the range")
        << "double"
        << "PRELEVEMENT gaz" << QDate(2001, 8, 15) << QDate(2001, 9, 15);
    QTest::newRow("Enter, older operation") << "enter"
                                            << "Loyer" << QDate(2001, 6, 1) << QDate(2001, 6, 30);
    QTest::newRow("menu, other account")
        << "menu"
        << "Versement ancien" << QDate(2000, 3, 1) << QDate(2000, 3, 31);
}

void TestSearchWindow::ouvreLeReleveSurLOperation() {
    QFETCH(QString, how);
    QFETCH(QString, description);
    QFETCH(QDate, debut);
    QFETCH(QDate, fin);
    Windows w;
    QString current, account;
    QDate from, to;
    // Runs in place of the statement's modal loop, when the window has already been set on the
    // operation, so what it shows is read here. The cast relies on the statement being the one
    // window opened in this test; the list of dialogs checked below confirms it by name.
    w.onOther = [&](QDialog& dialog) {
        auto& releve = static_cast<StatementWindow&>(dialog);
        current = releve.compteAff().fieldText("Description");
        account = controlOf<QComboBox>(releve, "ComboCompte")->currentText();
        from = controlOf<DatePicker>(releve, "DateTimeDebut")->date();
        to = controlOf<DatePicker>(releve, "DateTimeFin")->date();
        return 0;
    };
    w.show([&]() {
        w.type("e");
        w.select(description);
        const QModelIndex index = w.grid()->currentIndex();
        if (how == "double") {
            // The cell is located after the row was made current, so the clicks land on the chosen
            // operation.
            const QRect cell = w.grid()->visualRect(index);
            // A double click: the first click, then the second that the desktop reports as double.
            QTest::mouseClick(w.grid()->viewport(), Qt::LeftButton, {}, cell.center());
            QTest::mouseDClick(w.grid()->viewport(), Qt::LeftButton, {}, cell.center());
        } else if (how == "enter") {
            QTest::keyClick(w.grid(), Qt::Key_Return);
        } else {
            w.control<QAction>("OuvrirReleve1")->trigger();
        }
        QVERIFY(w.form->isVisible());
    });
    // The search window comes first and the statement was opened while it was up, so the order of
    // the two names matters.
    QCOMPARE(w.dialogs.texts("exec"), (QStringList{"FormRecherche", "Form6"}));
    QCOMPARE(current, description);
    QCOMPARE(account, description == "Versement ancien" ? "Epargne" : "Courant");
    QCOMPARE(from, debut);
    QCOMPARE(to, fin);
}

void TestSearchWindow::modifierDepuisLeMenu() {
    Windows w;
    // Plays the user in the editor: checks that it opened on the right operation, renames it and
    // confirms. If another operation is shown, it leaves the data alone and the search below does
    // not find the new name.
    w.onOther = [&](QDialog& dialog) {
        auto& editor = static_cast<OperationEditor&>(dialog);
        if (controlOf<QComboBox>(editor, "ComboDescription")->currentText() != "Salaire")
            return 0;
        controlOf<QComboBox>(editor, "ComboDescription")->setEditText("Salaire de septembre");
        controlOf<QPushButton>(editor, "BitBtn1")->click();
        return 1;
    };
    w.show([&]() {
        w.type("salaire");
        w.select("Salaire");
        QMenu* menu = w.control<QMenu>("PopupResultats");
        // The signal is emitted directly, as the grid would on a right click. It comes before each
        // look at the entry, since that is when the menu settles whether the entry can be used for
        // the current row.
        emit w.grid()->customContextMenuRequested(
            w.grid()->visualRect(w.grid()->currentIndex()).center());
        QVERIFY(w.control<QAction>("ModifierOperation1")->isEnabled());
        menu->hide();
        // The change in the editor must start a new search by itself; the helper waits for that
        // one.
        w.search([&]() { w.control<QAction>("ModifierOperation1")->trigger(); });
        // Searched again: the changed row is still found, and current.
        QCOMPARE(w.listed(), QStringList{"Salaire de septembre"});
        QCOMPARE(w.grid()->currentIndex().row(), 0);
        // Rows of a series are not edited from here, as in the statement.
        w.type("loyer");
        w.select("Loyer");
        emit w.grid()->customContextMenuRequested(
            w.grid()->visualRect(w.grid()->currentIndex()).center());
        QVERIFY(!w.control<QAction>("ModifierOperation1")->isEnabled());
        menu->hide();
    });
    // The editor appears once: nothing was opened for the row of the series.
    QCOMPARE(w.dialogs.texts("exec"), (QStringList{"FormRecherche", "Form9"}));
}

void TestSearchWindow::criteresGardes() {
    Windows w;
    w.show([&]() {
        w.type("versement");
        w.control<QListWidget>("ListeComptes")->item(1)->setCheckState(Qt::Checked);
    });
    // Written while the window is hidden, so the second showing can list this row if it searches
    // again, but not if it keeps its old results.
    w.folder.addRows("Epargne", {{"", {2001, 9, 2}, "Versement nouveau", "Epargne", 10}});
    w.show([&]() {
        QCOMPARE(w.control<QLineEdit>("EditTexte")->text(), QStringLiteral("versement"));
        QCOMPARE(w.control<QListWidget>("ListeComptes")->item(1)->checkState(), Qt::Checked);
        // Searched again on showing: the new row is there.
        QCOMPARE(w.listed(), (QStringList{"Versement ancien", "Versement nouveau"}));
    });
}

// As the charts open it: on given criteria, those typed before cleared; the month an
// operation counts in and the internal transfers set as asked.
void TestSearchWindow::ouvertSurDesCategories() {
    Windows w;
    // Leaves a text behind that would exclude the expected rows if it were not cleared.
    w.show([&]() { w.type("salaire"); });
    QStringList listed;
    engine::SearchCriteria lus;
    // The wait takes place inside the modal call, as the rows and criteria are to be read while
    // the window is up. The criteria are read back from the controls, to compare them with those
    // given.
    w.dialogs.onExec = [&](QDialog&) {
        QSignalSpy done(w.form, &SearchWindow::rechercheTerminee);
        for (int turn = 0; turn < 10000 && done.isEmpty(); ++turn)
            QCoreApplication::processEvents();
        listed = w.listed();
        lus = w.form->criteres(nullptr);
        return 0;
    };
    // Retrait has an empty category, which is asked for; Cadeau lies within the dates but in a
    // category that is not, so it must stay out.
    w.folder.addRows("Epargne", {{"", {2001, 9, 3}, "Retrait", "", -20},
                                 {"", {2001, 9, 4}, "Cadeau", "Loisirs", -15}});
    engine::addCategoryTransfer("Energie", "Loisirs", 5, QDate(2001, 9, 20));
    // Categories that the list does not name, the empty one among them, are searched too;
    // the deferred debit of 05/09 counts in October, out of September.
    engine::SearchCriteria criteres;
    criteres.categories = {"Energie", ""};
    criteres.debut = QDate(2001, 9, 1);
    criteres.fin = QDate(2001, 9, 30);
    criteres.sens = engine::SearchCriteria::Sens::Debits;
    criteres.jour = engine::SearchCriteria::Jour::Effet;
    criteres.virementsInternes = true;
    w.form->ShowModalSur(criteres);
    QCOMPARE(listed.size(), 3);
    // The rows are in date order: 01/09, 03/09, then the transfer of 20/09. With debits asked for,
    // the transfer shows as money leaving Energie.
    QCOMPARE(listed.mid(0, 2), (QStringList{"Prélèvement EDF", "Retrait"}));
    QVERIFY(listed[2].endsWith("Energie->Loisirs"));
    QVERIFY(lus.texte.isEmpty());
    // The empty category survives the way through the window, although no entry of the list stands
    // for it.
    QCOMPARE(lus.categories, (QStringList{"Energie", ""}));
    QCOMPARE(lus.sens, engine::SearchCriteria::Sens::Debits);
    QCOMPARE(lus.debut, std::optional<QDate>(QDate(2001, 9, 1)));
    QCOMPARE(lus.fin, std::optional<QDate>(QDate(2001, 9, 30)));
    QCOMPARE(lus.jour, engine::SearchCriteria::Jour::Effet);
    QVERIFY(lus.virementsInternes);
    QVERIFY(w.control<QCheckBox>("CheckMoisEffet")->isChecked());
    // -45.30, -20 and -5 make -70.30, or -461.1378 francs, shown as -461,14; the transfer counts
    // in the sum like the operations.
    QCOMPARE(w.total(), QStringLiteral("3 opérations trouvées, total : -70,30 €  (soit: "
                                       "-461,14 FF)"));
    // The internal transfer opens no statement: it is in no account.
    QSignalSpy releve(w.form, &SearchWindow::releveDemande);
    w.select(listed[2]);
    QTest::keyClick(w.grid(), Qt::Key_Return);
    QVERIFY(releve.isEmpty());
}

void TestSearchWindow::toujoursAuPremierPlan() {
    Windows w;
    // Read afresh at each call, since the menu entry sits in the main window and has to change the
    // flags of this one.
    const auto onTop = [&]() { return w.form->windowFlags().testFlag(Qt::WindowStaysOnTopHint); };
    QVERIFY(!onTop());
    controlOf<QAction>(w.main, "Toujoursaupremierplan1")->trigger();
    QVERIFY(onTop());
    controlOf<QAction>(w.main, "Toujoursaupremierplan1")->trigger();
    QVERIFY(!onTop());
}

// The statement was last closed with its "Fermer" button; opened again on a found row,
// Space ticks that row as everywhere in the grid, and the window stays.
void TestSearchWindow::espaceDansLeRelevePointeSansFermer() {
    Windows w;
    auto* releve = w.main->findChild<StatementWindow*>();
    releve->show();
    QVERIFY(QTest::qWaitForWindowExposed(releve));
    // A dialog remembers the control that had the focus when it was hidden. Closing the statement
    // with Space on its button sets up the risky case: on the next showing, Space could press that
    // button again instead of ticking the row.
    controlOf<QPushButton>(releve, "BitBtn1")->setFocus();
    QTest::keyClick(controlOf<QPushButton>(releve, "BitBtn1"), Qt::Key_Space);
    QVERIFY(!releve->isVisible());

    // Both start with values that fail the checks at the end, so a statement that is not opened or
    // does not become active cannot pass.
    bool stillOpen = false;
    QString ticked;
    w.onOther = [&](QDialog& dialog) {
        dialog.show();
        dialog.activateWindow();
        if (QTest::qWaitForWindowActive(&dialog)) {
            // Where the window sends the keys it is given.
            QWidget* focus = dialog.focusWidget();
            // Goes to the control holding the focus, as a real key press would, and not straight
            // to the grid; the test is about where the focus is.
            QTest::keyClick(focus ? focus : &dialog, Qt::Key_Space);
            stillOpen = dialog.isVisible();
            ticked = releve->compteAff().fieldText("Val");
        }
        dialog.hide();
        return 0;
    };
    w.show([&]() {
        w.type("salaire");
        w.select("Salaire");
        const QRect cell = w.grid()->visualRect(w.grid()->currentIndex());
        QTest::mouseClick(w.grid()->viewport(), Qt::LeftButton, {}, cell.center());
        QTest::mouseDClick(w.grid()->viewport(), Qt::LeftButton, {}, cell.center());
    });
    QVERIFY(stillOpen);
    // Salaire is stored without a tick, so the "X" comes from the Space pressed here.
    QCOMPARE(ticked, QStringLiteral("X"));
}

// Each window with a grid, filled and shown on a current row, goes with the main window
// as when Keskaro quits: no grid reads its model, nor a model its rows, once they are gone
// (the sanitizer build of the suite sees it).
void TestSearchWindow::gridsGoWithTheirWindow_data() {
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("grid");
    QTest::newRow("statement") << "Form6"
                               << "DBGrid1";
    QTest::newRow("search") << "FormRecherche"
                            << "GridResultats";
    QTest::newRow("category transfers") << "Form15"
                                        << "DBGrid1";
    QTest::newRow("bank statement import") << "ImportReleve"
                                           << "GrilleLignes";
}

void TestSearchWindow::gridsGoWithTheirWindow() {
    QFETCH(QString, window);
    QFETCH(QString, grid);
    Windows w;
    // The two sides of one transfer, -5 from A and 5 to B, give the window of category transfers
    // the two rows that the test needs.
    execOnTable(w.folder.file("Data/Compte/Categorie/Categorie.DB"),
                "INSERT INTO Operations (Description, Prix, Type, Categorie, Date) VALUES "
                "('v',-5,'VirAuto0','A','2001-09-10'), ('v',5,'VirAuto0','B','2001-09-10')");
    auto* dialog = w.main->findChild<QDialog*>(window);
    QVERIFY(dialog);
    // Each window fills its grid in its own way: the statement and the transfers when activated,
    // the search by a typed text, the import from a file that the scripted file dialog hands over
    // on the click.
    if (auto* statement = qobject_cast<StatementWindow*>(dialog)) {
        statement->FormActivate();
    } else if (auto* transfers = qobject_cast<CategoryTransferRemovalDialog*>(dialog)) {
        transfers->FormActivate();
    } else if (dialog == w.form) {
        w.type("e");
    } else {
        w.dialogs.files.push_back(fichiers::releve("ofx1_windows1252.ofx"));
        controlOf<QPushButton>(dialog, "BtnParcourir")->click();
    }
    auto* view = controlOf<QTableView>(dialog, grid.toLatin1().constData());
    // Row 1 is made current below, so there must be at least two rows.
    QVERIFY(view->model()->rowCount() > 1);
    dialog->show();
    view->setCurrentIndex(view->model()->index(1, 0));
    QCoreApplication::processEvents();
    // Destroys the main window and the windows it owns while the grid is up and has a current row.
    // The pointers view, dialog and w.form are dead from here on; the dialogs belong to the
    // fixture and can still be read.
    w.main.reset();
    QCOMPARE(w.dialogs.texts("error"), QStringList());
}

QTEST_MAIN(TestSearchWindow)
#include "tst_SearchWindow.moc"
