/*
 * Drives the main window the way its user does: the lists filled at start, an operation typed and
 * added by button or Return, and what is refused. Except for the check of Qt's own button texts,
 * each test lays out a temporary program folder, fixes the day or the decimal separator where the
 * result depends on it, and then builds the window. Controls are found by object name through
 * controlOf, message boxes land in a ScriptedDialogs, and results are read back from the account
 * table, the ini files or the controls. What the window reads at start must be written before
 * makeMain.
 */
#include "AmountField.h"
#include "Application.h"
#include "Controls.h"
#include "Conventions.h"
#include "DatePicker.h"
#include "FixedToday.h"
#include "MainWindow.h"
#include "Paths.h"
#include "Profile.h"
#include "ScopedConventions.h"
#include "ScriptedDialogs.h"
#include "Settings.h"
#include "Table.h"
#include "TempProgramFolder.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QStatusBar>
#include <QtTest>

using namespace engine;

// Qt Test runs these private slots in the order declared. A slot named X_data is not a test
// itself: it fills the table for X, which then runs once per row with a fresh folder and window.
class TestMainWindow : public QObject {
    Q_OBJECT
private slots:
    void standardButtonsInFrench();
    void startUpFillsTheLists();
    void clockWentBack();
    void missingAccountFolder();
    void tabOrderAndMenus();
    void addOperationByKeyboard();
    void dateTypedInTheEntry_data();
    void dateTypedInTheEntry();
    void missingFields_data();
    void missingFields();
    void refusedAmount_data();
    void refusedAmount();
    void unreadableAccount();
    void failedDescriptionWriteAddsOnce();
    void windowHasAFixedSize();
    void descriptionsRemembered();
    void francEcho_data();
    void francEcho();
};

namespace {
// The window goes on reporting through dialogs after this call, so a caller declares its
// ScriptedDialogs before the window; locals die in reverse order, and the window then goes first.
std::unique_ptr<MainWindow> makeMain(ScriptedDialogs& dialogs) {
    return std::make_unique<MainWindow>(dialogs, MainWindow::Options{false});
}

// Reads the entries in the order shown. The text in the edit part of an editable combo is not
// among them, so a description typed but not yet remembered does not appear here.
QStringList items(QComboBox* combo) {
    QStringList list;
    for (int i = 0; i < combo->count(); ++i)
        list << combo->itemText(i);
    return list;
}
} // namespace

// These words come from Qt and not from this program, so they depend on setUpApplication having
// been run on the application object. The '&' is removed because Qt may mark a shortcut letter
// anywhere in the text.
void TestMainWindow::standardButtonsInFrench() {
    setUpApplication(*qApp);
    QMessageBox box;
    box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    QCOMPARE(box.button(QMessageBox::Yes)->text().remove(u'&'), QStringLiteral("Oui"));
    QCOMPARE(box.button(QMessageBox::No)->text().remove(u'&'), QStringLiteral("Non"));
    QCOMPARE(box.button(QMessageBox::Cancel)->text().remove(u'&'), QStringLiteral("Annuler"));
}

void TestMainWindow::startUpFillsTheLists() {
    TempProgramFolder folder;
    FixedToday today(QDate(2026, 12, 15));
    // The folder already brings the account Courant, so one more account is enough to check the
    // order of the list and that its first entry becomes the current one.
    folder.createAccount(QStringLiteral("epargne"));
    ScriptedDialogs dialogs;
    auto main = makeMain(dialogs);
    QCOMPARE(main->windowTitle(), QStringLiteral("Keskaro"));
    QCOMPARE(items(controlOf<QComboBox>(main, "ComboCompte")),
             QStringList({QStringLiteral("Courant"), QStringLiteral("epargne")}));
    QCOMPARE(controlOf<QComboBox>(main, "ComboCompte")->currentText(), QStringLiteral("Courant"));
    QCOMPARE(items(controlOf<QComboBox>(main, "ComboCategorie")).first(),
             QStringLiteral("Alimentation"));
    QCOMPARE(controlOf<QComboBox>(main, "ComboCategorie")->currentIndex(), 0);
    // The kind is checked by its text because the start does not select the first entry: index 0
    // is "immédiat", as addOperationByKeyboard shows.
    QCOMPARE(controlOf<QComboBox>(main, "ComboDebit")->currentText(),
             QStringLiteral("différé fin mois"));
    QCOMPARE(controlOf<DatePicker>(main, "DateTime1")->date(), QDate(2026, 12, 15));
    QCOMPARE(controlOf<DatePicker>(main, "DateTime1")->minimumDate(), QDate(2001, 1, 1));
    QCOMPARE(controlOf<QComboBox>(main, "ComboDescription")->currentText(), QString());
    QVERIFY(main->francDisplay());
    QVERIFY(dialogs.boxes.isEmpty());
    // No perso.ini before: the start wrote today's date.
    QCOMPARE(Profile(Paths::persoIni())
                 .readString(QStringLiteral("DateDerUtilisation"), QStringLiteral("Date")),
             QStringLiteral("15/12/2026"));
}

// The stored day of last use is 20/12/2026 and today is fixed at 15/12/2026, five days earlier, so
// the start must warn. Both entries are written before the window is built, since it reads them
// while starting.
void TestMainWindow::clockWentBack() {
    TempProgramFolder folder;
    Profile(Paths::persoIni())
        .writeString(QStringLiteral("DateDerUtilisation"), QStringLiteral("Date"),
                     QStringLiteral("20/12/2026"));
    // In spite of its name, this entry holds the franc display: false here makes francDisplay()
    // false in the window built below.
    Profile(Paths::persoIni())
        .writeBool(QStringLiteral("AfficherLesEuros"), QStringLiteral("Afficher"), false);
    FixedToday today(QDate(2026, 12, 15));
    ScriptedDialogs dialogs;
    auto first = makeMain(dialogs);
    // The whole text is compared, so accents, spaces and the \n\r pairs count. The list must also
    // hold exactly one entry: a second warning would fail here.
    QCOMPARE(dialogs.texts(QStringLiteral("warning")),
             QStringList(QStringLiteral(
                 "La derniére fois que vous avez utilisé l'ordinateur\n\ril avait une date plus "
                 "ancienne que celle d'aujourd'hui.\n\rVerifiez si la date est correct.")));
    QVERIFY(!first->francDisplay());
    dialogs.clear();
    // The first start has replaced 20/12 by 15/12 in perso.ini. The second one finds the stored
    // day equal to today, which is no step back, and so says nothing.
    auto second = makeMain(dialogs); // same day: no warning any more
    QVERIFY(dialogs.boxes.isEmpty());
}

void TestMainWindow::missingAccountFolder() {
    // With false the folder comes without its accounts folder. The start must then show a single
    // error naming that folder, leave both lists empty and still give a usable window.
    TempProgramFolder folder(false);
    ScriptedDialogs dialogs;
    auto main = makeMain(dialogs);
    const QStringList errors = dialogs.texts(QStringLiteral("error"));
    QCOMPARE(errors.size(), 1);
    QVERIFY(errors.first().contains(QDir::toNativeSeparators(Paths::compteFolder())));
    QCOMPARE(controlOf<QComboBox>(main, "ComboCompte")->count(), 0);
    QCOMPARE(controlOf<QComboBox>(main, "ComboCategorie")->count(), 0);
    QVERIFY(!QFileInfo::exists(Paths::dataFolder())); // nothing was created
    // Adding then reports what is missing, and adds nothing.
    controlOf<QComboBox>(main, "ComboDescription")->setEditText(QStringLiteral("Pain"));
    // Description and amount are both filled in, so that the category, whose list is empty, is the
    // field the add complains about.
    controlOf<AmountField>(main, "EditMontant")->setText(QStringLiteral("-2"));
    controlOf<QPushButton>(main, "BitBtn1")->click();
    QCOMPARE(dialogs.texts(QStringLiteral("error")).last(),
             QStringLiteral("Vous n'avez pas indiqué de catégorie"));
}

// Walks the tab order by sending real Tab keys and comparing the focus at each stop, then checks
// the menu titles with their '&' shortcut marks.
void TestMainWindow::tabOrderAndMenus() {
    TempProgramFolder folder;
    ScriptedDialogs dialogs;
    auto main = makeMain(dialogs);
    main->show();
    // Keyboard focus belongs to the active window, so being merely exposed is not enough here:
    // without activation focusWidget() could be null.
    QVERIFY(QTest::qWaitForWindowActive(main.get()));
    // The first field stands again at the end of the list, which checks that Tab on the button
    // goes round to the start.
    const QList<QWidget*> expected = {controlOf<QComboBox>(main, "ComboDescription"),
                                      controlOf<QComboBox>(main, "ComboDebit"),
                                      controlOf<AmountField>(main, "EditMontant"),
                                      controlOf<DatePicker>(main, "DateTime1"),
                                      controlOf<QComboBox>(main, "ComboCompte"),
                                      controlOf<QComboBox>(main, "ComboCategorie"),
                                      controlOf<QPushButton>(main, "BitBtn1"),
                                      controlOf<QComboBox>(main, "ComboDescription")};
    controlOf<QComboBox>(main, "ComboDescription")->setFocus();
    for (QWidget* w : expected) {
        QWidget* focus = QApplication::focusWidget();
        // The focus may sit on an inner widget, such as the line edit of an editable combo, so a
        // descendant of the expected control counts too. The Tab is sent to that inner widget,
        // where a user's key would arrive.
        QVERIFY2(focus == w || w->isAncestorOf(focus), qPrintable(w->objectName()));
        QTest::keyClick(focus, Qt::Key_Tab);
    }
    QStringList menus;
    for (QAction* a : main->menuBar()->actions())
        menus << a->text();
    QCOMPARE(menus, QStringList({"&Fichier", "&Outils", "&Affichage", "A&ide"}));
    QVERIFY(controlOf<QAction>(main, "Quitter1")->isEnabled());
    QVERIFY(controlOf<QAction>(main, "AfficherdescorrespondancesenFrancs1")->isCheckable());
    QCOMPARE(controlOf<QPushButton>(main, "BitBtn1")->text(),
             QStringLiteral("Ajouter cette opération"));
    QCOMPARE(controlOf<QGroupBox>(main, "GroupBox1")->title(),
             QStringLiteral("Ajouter une operation"));
}

// Follows one operation from the keys to the table row. The separator is set to a comma and the
// day fixed before the window exists, because the expected amount text and the saved date depend
// on them.
void TestMainWindow::addOperationByKeyboard() {
    ScopedConventions sep(u',');
    TempProgramFolder folder;
    FixedToday today(QDate(2026, 12, 15));
    ScriptedDialogs dialogs;
    auto main = makeMain(dialogs);
    main->show();
    QVERIFY(QTest::qWaitForWindowExposed(main.get()));
    controlOf<QComboBox>(main, "ComboDescription")->setFocus();
    // Sixty letters exceed the 50 characters kept in the Description field of the table. The row
    // is cut to 50, while the remembered description keeps all 60; both lengths are checked below.
    QTest::keyClicks(controlOf<QComboBox>(main, "ComboDescription"), QString(60, u'p'));
    controlOf<QComboBox>(main, "ComboDebit")->setCurrentIndex(0);
    // The field edits the keys as they come: the point becomes the comma of the conventions and
    // the x is dropped, so "-12.5x" reads "-12,5".
    QTest::keyClicks(controlOf<AmountField>(main, "EditMontant"), QStringLiteral("-12.5x"));
    QCOMPARE(controlOf<AmountField>(main, "EditMontant")->text(), QStringLiteral("-12,5"));
    controlOf<QComboBox>(main, "ComboCategorie")->setCurrentIndex(1);
    // Return in the amount field must do the same as a click on the add button.
    QTest::keyClick(controlOf<AmountField>(main, "EditMontant"), Qt::Key_Return);
    QVERIFY2(dialogs.boxes.isEmpty(), qPrintable(dialogs.boxes.value(0).text));
    // The table is opened after the add and read on its own, so the checks see what was written to
    // the account and not what the window still holds.
    Table t(DatabaseCompte, QStringLiteral("Courant"));
    t.open();
    QCOMPARE(t.recordCount(), 1);
    QCOMPARE(t.fieldText(QStringLiteral("Description")), QString(50, u'p'));
    QCOMPARE(t.fieldValue(QStringLiteral("Prix")).toDouble(), -12.5);
    QCOMPARE(t.fieldText(QStringLiteral("Type")), QStringLiteral("immédiat"));
    QCOMPARE(t.fieldText(QStringLiteral("Categorie")), QStringLiteral("Logement"));
    QCOMPARE(t.fieldValue(QStringLiteral("Date")).toDate(), QDate(2026, 12, 15));
    QVERIFY(t.fieldValue(QStringLiteral("Val")).isNull());
    // The fields are emptied; account, kind, category and date stay.
    QCOMPARE(controlOf<QComboBox>(main, "ComboDescription")->currentText(), QString());
    QCOMPARE(controlOf<AmountField>(main, "EditMontant")->text(), QString());
    QCOMPARE(controlOf<QComboBox>(main, "ComboCategorie")->currentText(),
             QStringLiteral("Logement"));
    QCOMPARE(controlOf<QComboBox>(main, "ComboDebit")->currentText(), QStringLiteral("immédiat"));
    // The whole description is remembered.
    QVERIFY(items(controlOf<QComboBox>(main, "ComboDescription")).contains(QString(60, u'p')));
}

// The fixed day supplies what is left out: "13/07" takes the year 2026 from it. A two-digit year
// 22 becomes 2022. "31/06" has no matching day, and its invalid QDate tells the test to expect no
// row.
void TestMainWindow::dateTypedInTheEntry_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QDate>("saved"); // none when the date is refused
    QTest::newRow("en entier") << "13/07/2022" << QDate(2022, 7, 13);
    QTest::newRow("court") << "13/7/22" << QDate(2022, 7, 13);
    QTest::newRow("jour et mois") << "13/07" << QDate(2026, 7, 13);
    QTest::newRow("inexistante") << "31/06" << QDate();
}

void TestMainWindow::dateTypedInTheEntry() {
    QFETCH(QString, typed);
    QFETCH(QDate, saved);
    ScopedConventions sep(u',');
    TempProgramFolder folder;
    FixedToday today(QDate(2026, 12, 15));
    ScriptedDialogs dialogs;
    auto main = makeMain(dialogs);
    main->show();
    // The checks of hasFocus() below need an active window, so it is activated and waited for
    // before any field takes the focus.
    QApplication::setActiveWindow(main.get());
    QVERIFY(QTest::qWaitForWindowActive(main.get()));
    controlOf<QComboBox>(main, "ComboDescription")->setFocus();
    QTest::keyClicks(controlOf<QComboBox>(main, "ComboDescription"), QStringLiteral("Pain"));
    QTest::keyClicks(controlOf<AmountField>(main, "EditMontant"), QStringLiteral("2,5"));
    auto* date = controlOf<DatePicker>(main, "DateTime1");
    controlOf<AmountField>(main, "EditMontant")->setFocus();
    // The date is reached by Tab from the amount, as a user would, and not by setFocus(), so
    // typing a date straight after an amount is tested too.
    QTest::keyClick(controlOf<AmountField>(main, "EditMontant"), Qt::Key_Tab);
    QVERIFY(date->hasFocus());
    QTest::keyClicks(date, typed);
    // Typing the date must not move the focus by itself, or the Return that follows would go to
    // another control.
    QVERIFY(date->hasFocus());
    QTest::keyClick(date, Qt::Key_Return);
    // A refused date brings no message box: its error stands in errorText() of the picker. This
    // therefore holds for accepted and refused rows alike.
    QVERIFY(dialogs.boxes.isEmpty());
    QCOMPARE(folder.rowCount(QStringLiteral("Courant")), saved.isValid() ? 1 : 0);
    if (saved.isValid()) {
        Table t(DatabaseCompte, QStringLiteral("Courant"));
        t.open();
        QCOMPARE(t.fieldValue(QStringLiteral("Date")).toDate(), saved);
        QCOMPARE(t.fieldText(QStringLiteral("Description")), QStringLiteral("Pain"));
        return;
    }
    // Only the row "31/06" gets this far, hence the fixed text. The missing year has already been
    // completed from the fixed day.
    QCOMPARE(date->errorText(), QStringLiteral("Le 31/06/2026 n'existe pas."));
    // The button with the mouse waits for a real date too.
    controlOf<QPushButton>(main, "BitBtn1")->click();
    QCOMPARE(folder.rowCount(QStringLiteral("Courant")), 0);
    QVERIFY(date->hasFocus());
}

// Each row leaves out one thing and fills in the other two, so the message can only come from the
// missing one.
void TestMainWindow::missingFields_data() {
    QTest::addColumn<QString>("description");
    QTest::addColumn<QString>("amount");
    QTest::addColumn<bool>("category");
    QTest::addColumn<QString>("message");
    QTest::newRow("référence") << ""
                               << "10" << true << "Vous n'avez pas indiqué de référence";
    QTest::newRow("montant") << "Pain"
                             << "" << true << "Vous n'avez pas indiqué de montant";
    QTest::newRow("catégorie") << "Pain"
                               << "10" << false << "Vous n'avez pas indiqué de catégorie";
}

void TestMainWindow::missingFields() {
    QFETCH(QString, description);
    QFETCH(QString, amount);
    QFETCH(bool, category);
    QFETCH(QString, message);
    TempProgramFolder folder;
    // The category has no field to empty: the list is filled from this ini file at start. A count
    // of 0 written before makeMain gives a window without a category.
    if (!category)
        Profile(Paths::categorieIni())
            .writeString(QStringLiteral("Categorie"), QStringLiteral("NbCat"), QStringLiteral("0"));
    ScriptedDialogs dialogs;
    auto main = makeMain(dialogs);
    controlOf<QComboBox>(main, "ComboDescription")->setEditText(description);
    controlOf<AmountField>(main, "EditMontant")->setText(amount);
    controlOf<QPushButton>(main, "BitBtn1")->click();
    QCOMPARE(dialogs.texts(QStringLiteral("error")), QStringList(message));
    QCOMPARE(folder.rowCount(QStringLiteral("Courant")), 0);
    // After a refusal the amount stays, so the user adds what is missing without typing again.
    QCOMPARE(controlOf<AmountField>(main, "EditMontant")->text(), amount);
}

// The rows are made for both separators, so that neither one is accepted by accident in a fixed
// place. The flag fraction picks the expected message: not a number at all, or a number finer than
// a cent.
void TestMainWindow::refusedAmount_data() {
    QTest::addColumn<QChar>("sep");
    QTest::addColumn<QString>("amount");
    QTest::addColumn<bool>("fraction"); // refused for a fraction of a cent
    for (QChar sep : {QChar(u','), QChar(u'.')}) {
        // The prefix keeps the row names of the two passes apart in the test report.
        const QByteArray s = sep == u',' ? "virgule " : "point ";
        QTest::newRow(s + "moins") << sep << "-" << false;
        QTest::newRow(s + "séparateur") << sep << QString(sep) << false;
        QTest::newRow(s + "1,2,3") << sep << QStringLiteral("1%12%13").arg(sep) << false;
        QTest::newRow(s + "-,5") << sep << QStringLiteral("-%15").arg(sep) << false;
        QTest::newRow(s + "1-2") << sep << "1-2" << false;
        // All digits, yet far beyond the largest double, about 1.8e308, so it is refused as no
        // correct floating point value.
        QTest::newRow(s + "400 chiffres") << sep << QString(400, u'9') << false;
        // -45,005 is a proper number with three decimals, and 1,5e-3 below is 0,0015. Both are
        // finer than a cent and get the message about two decimals.
        QTest::newRow(s + "trois décimales")
            << sep << QStringLiteral("-45") + sep + QStringLiteral("005") << true;
        QTest::newRow(s + "exposant")
            << sep << QStringLiteral("1") + sep + QStringLiteral("5e-3") << true;
    }
}

void TestMainWindow::refusedAmount() {
    QFETCH(QChar, sep);
    QFETCH(QString, amount);
    QFETCH(bool, fraction);
    ScopedConventions conventions(sep);
    TempProgramFolder folder;
    ScriptedDialogs dialogs;
    auto main = makeMain(dialogs);
    controlOf<QComboBox>(main, "ComboDescription")->setEditText(QStringLiteral("Pain"));
    // setText() goes round the filtering of typed keys, so texts that typing might not produce
    // reach the check made when adding.
    controlOf<AmountField>(main, "EditMontant")->setText(amount);
    controlOf<QPushButton>(main, "BitBtn1")->click();
    QCOMPARE(dialogs.texts(QStringLiteral("error")),
             QStringList(
                 fraction
                     ? QStringLiteral("'%1' n'est pas un montant correct : deux décimales au plus.")
                           .arg(amount)
                     : QStringLiteral("'%1' n'est pas une valeur en virgule flottante correcte")
                           .arg(amount)));
    QCOMPARE(folder.rowCount(QStringLiteral("Courant")), 0);
    QCOMPARE(controlOf<QComboBox>(main, "ComboDescription")->currentText(), QStringLiteral("Pain"));
    QCOMPARE(controlOf<AmountField>(main, "EditMontant")->text(), amount);
    // The description is remembered only with an operation that was added. A refused amount must
    // leave no trace in the list.
    QVERIFY(Settings::rememberedDescriptions().isEmpty());
    // The next entry starts afresh.
    controlOf<AmountField>(main, "EditMontant")->setText(QStringLiteral("3"));
    // A text is planted in the franc label, so that finding it empty after the add proves the add
    // itself cleared it.
    controlOf<QLabel>(main, "LabelMontant")->setText(QStringLiteral("Montant (FF):19,68"));
    controlOf<QPushButton>(main, "BitBtn1")->click();
    QCOMPARE(folder.rowCount(QStringLiteral("Courant")), 1);
    QCOMPARE(controlOf<QLabel>(main, "LabelMontant")->text(), QString());
}

// A file with the table extension but foreign content stands among the accounts. The start lists
// it all the same; only adding to it shows an error, which must name the file and leave its bytes
// as they were.
void TestMainWindow::unreadableAccount() {
    TempProgramFolder folder;
    QFile bad(QDir(folder.compte()).filePath(QStringLiteral("Abimé.DB")));
    QVERIFY(bad.open(QIODevice::WriteOnly));
    bad.write("pas une table");
    bad.close();
    ScriptedDialogs dialogs;
    auto main = makeMain(dialogs);
    // Abimé sorts before Courant and so becomes the current account without being chosen. The add
    // below therefore goes to the bad file.
    QCOMPARE(controlOf<QComboBox>(main, "ComboCompte")->currentText(), QStringLiteral("Abimé"));
    controlOf<QComboBox>(main, "ComboDescription")->setEditText(QStringLiteral("Pain"));
    controlOf<AmountField>(main, "EditMontant")->setText(QStringLiteral("3"));
    controlOf<QPushButton>(main, "BitBtn1")->click();
    const QStringList errors = dialogs.texts(QStringLiteral("error"));
    QCOMPARE(errors.size(), 1);
    QVERIFY(errors.first().contains(QStringLiteral("Abimé.DB")));
    QCOMPARE(controlOf<AmountField>(main, "EditMontant")->text(), QStringLiteral("3"));
    // The file is read again from disk, since an add that failed halfway could have overwritten
    // its beginning.
    QFile after(bad.fileName());
    QVERIFY(after.open(QIODevice::ReadOnly));
    QCOMPARE(after.readAll(), QByteArray("pas une table"));
}

// The row is written, then remembering its new description fails (perso.ini cannot be
// written): the error shows, and a second Enter must not add the operation again.
void TestMainWindow::failedDescriptionWriteAddsOnce() {
    TempProgramFolder folder;
    ScriptedDialogs dialogs;
    auto main = makeMain(dialogs);
    main->show();
    QVERIFY(QTest::qWaitForWindowExposed(main.get()));
    // perso.ini is replaced only now, with the window already started, because the start itself
    // writes the day of last use there. The file must go first: mkpath cannot make a folder where
    // a file stands.
    QFile::remove(Paths::persoIni());
    QVERIFY(QDir().mkpath(Paths::persoIni())); // a folder in its place: no write succeeds
    controlOf<QComboBox>(main, "ComboDescription")->setFocus();
    QTest::keyClicks(controlOf<QComboBox>(main, "ComboDescription"), QStringLiteral("Boulangerie"));
    QTest::keyClicks(controlOf<AmountField>(main, "EditMontant"), QStringLiteral("-3"));
    QTest::keyClick(controlOf<AmountField>(main, "EditMontant"), Qt::Key_Return);
    const QStringList errors = dialogs.texts(QStringLiteral("error"));
    QCOMPARE(errors.size(), 1);
    QVERIFY2(errors.first().contains(QDir::toNativeSeparators(Paths::persoIni())),
             qPrintable(errors.first()));
    QCOMPARE(folder.rowCount(QStringLiteral("Courant")), 1);
    // The fields must be emptied although the error was shown. They are what keeps the second
    // Return from adding the row again: it now meets an empty description.
    QCOMPARE(controlOf<QComboBox>(main, "ComboDescription")->currentText(), QString());
    QCOMPARE(controlOf<AmountField>(main, "EditMontant")->text(), QString());

    dialogs.clear();
    // Description and amount are both empty here, and the single message is about the description,
    // so that check comes first.
    QTest::keyClick(controlOf<AmountField>(main, "EditMontant"), Qt::Key_Return);
    QCOMPARE(dialogs.texts(QStringLiteral("error")),
             QStringList(QStringLiteral("Vous n'avez pas indiqué de référence")));
    QCOMPARE(folder.rowCount(QStringLiteral("Courant")), 1);
}

// A single fixed border: the window keeps its size whatever the desktop asks.
void TestMainWindow::windowHasAFixedSize() {
    TempProgramFolder folder;
    ScriptedDialogs dialogs;
    auto main = makeMain(dialogs);
    main->show();
    QVERIFY(QTest::qWaitForWindowExposed(main.get()));
    // The size is taken once the window is shown, when its layout is settled. Equal minimum and
    // maximum sizes are what make both resize calls below, larger and smaller, come to nothing.
    const QSize size = main->size();
    QCOMPARE(main->minimumSize(), size);
    QCOMPARE(main->maximumSize(), size);
    main->resize(size + QSize(200, 150));
    QCOMPARE(main->size(), size);
    main->resize(size - QSize(100, 50));
    QCOMPARE(main->size(), size);
    // The whole group and the status bar show inside it.
    QVERIFY(main->rect().contains(
        controlOf<QWidget>(main, "GroupBox1")
            ->mapTo(main.get(), controlOf<QWidget>(main, "GroupBox1")->rect().bottomRight())));
    QVERIFY(controlOf<QStatusBar>(main, "StatusBar1")->geometry().bottom() <=
            main->rect().bottom());
}

void TestMainWindow::descriptionsRemembered() {
    TempProgramFolder folder;
    // Written out of order on purpose of the check below: the window shows the descriptions
    // sorted, Banque before zèbre.
    Profile(Paths::persoIni())
        .writeList(QStringLiteral("Description"), QStringLiteral("NbDes"), QStringLiteral("Des"),
                   {QStringLiteral("zèbre"), QStringLiteral("Banque")});
    ScriptedDialogs dialogs;
    auto main = makeMain(dialogs);
    QCOMPARE(items(controlOf<QComboBox>(main, "ComboDescription")),
             QStringList({"Banque", "zèbre"}));
    // Adds one operation through the controls. The fields are filled each time, because a
    // successful add empties them.
    const auto add = [&](const QString& text) {
        controlOf<QComboBox>(main, "ComboDescription")->setEditText(text);
        controlOf<AmountField>(main, "EditMontant")->setText(QStringLiteral("1"));
        controlOf<QPushButton>(main, "BitBtn1")->click();
    };
    // Four adds give four rows but only two new descriptions: the second "achat" and "Banque" are
    // known already, while "Achat" differs by its capital and counts as new.
    add(QStringLiteral("achat"));
    add(QStringLiteral("achat"));
    add(QStringLiteral("Achat"));
    add(QStringLiteral("Banque"));
    QCOMPARE(items(controlOf<QComboBox>(main, "ComboDescription")),
             QStringList({"achat", "Achat", "Banque", "zèbre"}));
    QCOMPARE(folder.rowCount(QStringLiteral("Courant")), 4);
    QVERIFY(dialogs.boxes.isEmpty());
    for (int i = 0; i < 10; ++i)
        add(QStringLiteral("n%1").arg(i));
    // The four descriptions and n0 to n9 would make 14. Twelve are left, and the two dropped are
    // achat and Achat, so room is made at the expense of earlier entries.
    QVERIFY(
        !items(controlOf<QComboBox>(main, "ComboDescription")).contains(QStringLiteral("achat")));
    QVERIFY(
        !items(controlOf<QComboBox>(main, "ComboDescription")).contains(QStringLiteral("Achat")));
    QCOMPARE(controlOf<QComboBox>(main, "ComboDescription")->count(), 12);
}

// Ten euros at the fixed rate of 6.55957 francs are 65.5957, shown with two decimals as 65,60. The
// flag blue tells whether the label LabelMontantE turns blue, which of these rows only the
// positive amounts do.
void TestMainWindow::francEcho_data() {
    QTest::addColumn<QChar>("sep");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("label");
    QTest::addColumn<bool>("blue");
    QTest::newRow("10") << QChar(u',') << "10"
                        << "Montant (FF):65,60" << true;
    QTest::newRow("-10") << QChar(u',') << "-10"
                         << "Montant (FF):-65,60" << false;
    // With the point as separator a typed comma becomes a point, so the text "10." still counts as
    // ten and the francs use a point too.
    QTest::newRow("point 10.") << QChar(u'.') << "10,"
                               << "Montant (FF):65.60" << true;
    // A lone minus is the start of a number and no error yet: the label shows zero francs and is
    // not blue.
    QTest::newRow("moins seul") << QChar(u',') << "-"
                                << "Montant (FF):0,00" << false;
}

void TestMainWindow::francEcho() {
    QFETCH(QChar, sep);
    QFETCH(QString, typed);
    QFETCH(QString, label);
    QFETCH(bool, blue);
    ScopedConventions conventions(sep);
    TempProgramFolder folder;
    ScriptedDialogs dialogs;
    auto main = makeMain(dialogs);
    QTest::keyClicks(controlOf<AmountField>(main, "EditMontant"), typed);
    QCOMPARE(controlOf<QLabel>(main, "LabelMontant")->text(), label);
    // Comparing with == first gives a bool, so one line checks both the blue rows and those that
    // must have another colour.
    QCOMPARE(controlOf<QLabel>(main, "LabelMontantE")->palette().color(QPalette::WindowText) ==
                 QColor(Qt::blue),
             blue);
    // A text that is no number: the error once the typing pauses, the label keeps its text.
    // The box is for the field the user types in: shown, with the keyboard.
    main->show();
    controlOf<AmountField>(main, "EditMontant")->setFocus();
    // The error waits on this timer, which belongs to the amount field. It is set to 0 before the
    // faulty keys, so one round of events is enough and the test need not wait for the real pause.
    controlOf<QTimer>(controlOf<AmountField>(main, "EditMontant"), "BoxDelay")->setInterval(0);
    // Two separators in a row make every row's text unreadable as a number, whatever was typed
    // before.
    QTest::keyClicks(controlOf<AmountField>(main, "EditMontant"), QString(sep) + QString(sep));
    QCoreApplication::processEvents();
    QVERIFY(!dialogs.texts(QStringLiteral("error")).isEmpty());
    QCOMPARE(controlOf<QLabel>(main, "LabelMontant")->text(), label);
    // With the franc display off the label is left alone.
    controlOf<QAction>(main, "AfficherdescorrespondancesenFrancs1")->setChecked(false);
    controlOf<AmountField>(main, "EditMontant")->setText(QStringLiteral("1"));
    // The marker is planted after setText(), directly before the key, so only the handling of that
    // key could replace it.
    controlOf<QLabel>(main, "LabelMontant")->setText(QStringLiteral("avant"));
    QTest::keyClick(controlOf<AmountField>(main, "EditMontant"), Qt::Key_1);
    QCOMPARE(controlOf<QLabel>(main, "LabelMontant")->text(), QStringLiteral("avant"));
}

// The macro supplies main() and the QApplication behind qApp. The moc file is included below
// because the Q_OBJECT class is declared in this .cpp and not in a header.
QTEST_MAIN(TestMainWindow)
#include "tst_MainWindow.moc"
