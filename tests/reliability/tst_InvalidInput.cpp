/*
 * Types wrong amounts and awkward names into the fields of the program's windows and checks that
 * they are refused with one message or stored as the rules say, with the data unchanged after a
 * bad amount. Windows builds a temporary program folder, a fixed date, scripted dialogs and the
 * windows on top of them; the tests set a field, run the window's command, then read the recorded
 * boxes and the files. The dialogs are cleared between steps, since the checks count boxes. A last
 * test calls the engine without windows and expects errors of the kind RefusedInput.
 */
#include "AccountListEditor.h"
#include "AccountSeriesWindow.h"
#include "Accounts.h"
#include "AmountField.h"
#include "AmountText.h"
#include "CategoryListEditor.h"
#include "CategoryReplacementDialog.h"
#include "CategorySeriesWindow.h"
#include "CategoryTransferWindow.h"
#include "Controls.h"
#include "Conventions.h"
#include "ConverterWindow.h"
#include "DatePicker.h"
#include "DescriptionListEditor.h"
#include "Dialogs.h"
#include "FixedToday.h"
#include "GapFinder.h"
#include "Guard.h"
#include "MainWindow.h"
#include "OperationEditor.h"
#include "OperationTypes.h"
#include "Operations.h"
#include "Paths.h"
#include "Profile.h"
#include "Reliability.h"
#include "ScopedConventions.h"
#include "ScriptedDialogs.h"
#include "Settings.h"
#include "StartupCheck.h"
#include "StartupCheckSetupWindow.h"
#include "StatementWindow.h"
#include "TempProgramFolder.h"
#include "Transfers.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTimer>
#include <QtTest>

using namespace engine;

Q_DECLARE_METATYPE(std::function<void()>)

// The same bad texts typed into every amount field, and awkward texts into every name
// field: each gets the message the rules give, or a clear French one, and nothing is
// written, not even in part.
class TestInvalidInput : public QObject {
    Q_OBJECT
private slots:
    void amountFields_data();
    void amountFields();
    void amountsMissingASide_data();
    void amountsMissingASide();
    void amountBoxOncePerText_data();
    void amountBoxOncePerText();
    void nameFields_data();
    void nameFields();
    void refusalsAreInputErrors_data();
    void refusalsAreInputErrors();
};

namespace {
// The windows with an amount field, opened on a folder with one operation.
struct Windows {
    // The order of the members matters: they are destroyed from last to first, so the windows go
    // before the dialogs, the date and the folder they use, and the main window goes after those
    // that were given a reference to it.
    TempProgramFolder folder;
    FixedToday today{QDate(2003, 6, 15)};
    ScriptedDialogs dialogs;
    std::unique_ptr<MainWindow> main;
    std::unique_ptr<StatementWindow> statement;
    std::unique_ptr<OperationEditor> editor;
    std::unique_ptr<CategoryTransferWindow> form2;
    std::unique_ptr<CategorySeriesWindow> form3;
    std::unique_ptr<AccountSeriesWindow> form4;
    std::unique_ptr<StartupCheckSetupWindow> form17;
    std::unique_ptr<ConverterWindow> zorvane;

    Windows() {
        // Written before the main window opens on the folder. This is the row at index 0 of the
        // statement, the one the tests open in the editor.
        folder.addRows("Courant", {{{}, QDate(2003, 6, 1), "Salaire", "Divers", 100}});
        main = std::make_unique<MainWindow>(dialogs, MainWindow::Options{false});
        statement = std::make_unique<StatementWindow>(*main, dialogs);
        editor = std::make_unique<OperationEditor>(*main, dialogs);
        // Links the two windows: Editer1Click on the statement ends in ShowModalOn here. The
        // lambda keeps this, so the struct must stay where it was built.
        statement->setEditor(
            [this](const QString& compte, qint64 rowId) { editor->ShowModalOn(compte, rowId); });
        form2 = std::make_unique<CategoryTransferWindow>(*main, dialogs);
        form3 = std::make_unique<CategorySeriesWindow>(*main, dialogs);
        form4 = std::make_unique<AccountSeriesWindow>(*main, dialogs);
        form17 = std::make_unique<StartupCheckSetupWindow>(*main, dialogs);
        zorvane = std::make_unique<ConverterWindow>(dialogs);
        // Boxes raised while the windows were being built must not enter the tests' counts.
        dialogs.clear();
    }
};

// A log-on entry that goes nowhere: the set-up window is tested for its threshold only.
class NoAutostart : public Autostart {
public:
    QString startupFolder() const override { return {}; }
    void createEntry(const QString&) override {}
    void removeEntry() override {}
    QString entryPath() const override { return {}; }
};

// The amounts of a table file, in append order.
QList<double> prices(const QString& file, const char* where = "1") {
    SQLite::Database db(file.toStdString(), SQLite::OPEN_READONLY);
    SQLite::Statement query(db, std::string("SELECT Prix FROM Operations WHERE ") + where +
                                    " ORDER BY rowid");
    QList<double> result;
    while (query.executeStep())
        result << query.getColumn(0).getDouble();
    return result;
}

// What each message may say about a bad amount.
bool isAmountMessage(const QString& text, const QString& typed) {
    return text == notANumberMessage(typed) ||
           text == bankBalanceRefusal(typed, conventions().decimalSeparator) ||
           text.startsWith(QStringLiteral("Vous n'avez pas indiqué de montant"));
}
} // namespace

void TestInvalidInput::amountFields_data() {
    QTest::addColumn<QChar>("separator");
    QTest::addColumn<QString>("typed");
    // The texts fail in different ways: nothing typed, a sign or separator alone, a separator
    // twice, signs in the wrong place, letters, digits of other scripts, and values outside the
    // range of a double, which ends near 1.8e308 while 1e400 and 400 nines lie beyond.
    const QStringList bad = {"",       " ",
                             "-",      "+",
                             ",",      ".",
                             "-,",     ",-",
                             "1,2,3",  "1.2.3",
                             "1-2",    "--5",
                             "5-",     "-,5",
                             ",,5",    "1e",
                             "e5",     "abc",
                             "12 €",   "1 000",
                             "0x10",   "١٢",
                             "１２",   "inf",
                             "NaN",    "1e400",
                             "-1e400", QString(400, u'9'),
                             "5'",     "1;DROP TABLE Operations"};
    for (const QChar sep : {QChar(u','), QChar(u'.')}) {
        const QString name = sep == u',' ? QStringLiteral("comma ") : QStringLiteral("point ");
        for (const QString& text : bad)
            QTest::newRow(qPrintable(name + '"' + text.left(12) + '"')) << sep << text;
        // The separator of the other convention is an error too: 12.5 when the comma is in force,
        // 12,5 when the point is.
        const QString other = sep == u',' ? QStringLiteral("12.5") : QStringLiteral("12,5");
        QTest::newRow(qPrintable(name + "other separator")) << sep << other;
    }
}

// Every amount field of every window: the text as it would be pasted (the key filter
// is tested on its own), then the window's own command.
void TestInvalidInput::amountFields() {
    QFETCH(QChar, separator);
    QFETCH(QString, typed);
    ScopedConventions sep(separator);
    Windows w;
    const auto before = reliability::snapshot(Paths::dataFolder());
    // Expects one error box since the last clear and a data folder still equal to the first
    // snapshot, then clears for the next window. A failed check returns from the lambda alone, so
    // the remaining windows are still tried.
    const auto expectOneMessage = [&](const char* window) {
        QVERIFY2(w.dialogs.boxes.size() == 1, window);
        const ScriptedDialogs::Box box = w.dialogs.boxes.first();
        QVERIFY2(box.kind == "error", window);
        QVERIFY2(isAmountMessage(box.text, typed), qPrintable(window + (": " + box.text)));
        QVERIFY2(reliability::snapshot(Paths::dataFolder()) == before, window);
        w.dialogs.clear();
    };

    controlOf<QComboBox>(w.main, "ComboDescription")->setEditText("Courses");
    controlOf<AmountField>(w.main, "EditMontant")->setText(typed);
    controlOf<QPushButton>(w.main, "BitBtn1")->click();
    expectOneMessage("main window");

    // The editor opens on the statement's current row, so the grid needs one before Editer1Click;
    // boxes from the opening are dropped.
    w.statement->FormActivate();
    controlOf<QTableView>(w.statement, "DBGrid1")
        ->setCurrentIndex(controlOf<QTableView>(w.statement, "DBGrid1")->model()->index(0, 0));
    w.statement->Editer1Click();
    w.dialogs.clear();
    controlOf<AmountField>(w.editor, "EditMontant")->setText(typed);
    controlOf<QPushButton>(w.editor, "BitBtn1")->click();
    expectOneMessage("operation editor");

    // The bank's balance beside the statement; an empty field only forgets it.
    auto* bankBalance = w.statement->findChild<QLineEdit*>("EditSoldeBanque");
    bankBalance->setText(typed);
    QTest::keyClick(bankBalance, Qt::Key_Return);
    // No message is expected for blank text. A box raised all the same would stay recorded and
    // make the next window's count 2.
    if (!typed.trimmed().isEmpty())
        expectOneMessage("bank balance of the statement");

    w.form2->FormActivate();
    controlOf<AmountField>(w.form2, "EditVal")->setText(typed);
    controlOf<QPushButton>(w.form2, "BtnValider")->click();
    expectOneMessage("transfer between categories");

    w.form3->FormActivate();
    // An end date well ahead leaves the amount as the only thing to refuse.
    controlOf<DatePicker>(w.form3, "DateTimeFin")->setDate(QDate(2005, 1, 1));
    controlOf<AmountField>(w.form3, "EditVal")->setText(typed);
    controlOf<QPushButton>(w.form3, "BtnValider")->click();
    expectOneMessage("automatic transfers between categories");

    w.form4->FormActivate();
    controlOf<DatePicker>(w.form4, "DateTimeFin")->setDate(QDate(2005, 1, 1));
    controlOf<AmountField>(w.form4, "EditVal")->setText(typed);
    controlOf<QPushButton>(w.form4, "BtnValider")->click();
    expectOneMessage("automatic transfer on an account");

    w.form17->FormActivate();
    controlOf<QLineEdit>(w.form17, "Edit1")->setText(typed);
    controlOf<QPushButton>(w.form17, "BitBtn1")->click();
    // Only the empty text may pass without a message here; a single blank must be refused, unlike
    // in the bank balance. In both cases the stored threshold stays 0.
    if (!typed.isEmpty())
        expectOneMessage("start-up check set-up");
    QCOMPARE(StartupCheckSettings::read().seuil, QStringLiteral("0"));

    // Zorvane converts at each key release: no result shown, and no box while typing.
    w.dialogs.clear();
    controlOf<QLineEdit>(w.zorvane, "Edit1")->setText(typed);
    w.zorvane->Edit1KeyUp();
    QVERIFY(w.dialogs.boxes.isEmpty());
    if (!typed.isEmpty() && typed != "-")
        QCOMPARE(controlOf<QLabel>(w.zorvane, "Label1")->text().trimmed(), QString());
}

void TestInvalidInput::amountsMissingASide_data() {
    QTest::addColumn<QChar>("separator");
    QTest::addColumn<QString>("typed"); // '#' stands for the desktop's separator
    QTest::addColumn<double>("value");
    for (const QChar sep : {QChar(u','), QChar(u'.')}) {
        const QString name = sep == u',' ? QStringLiteral("comma ") : QStringLiteral("point ");
        // The values 10, 0.5, -10 and 0.25 are exact in binary, so the test can compare lists of
        // doubles for equality.
        QTest::newRow(qPrintable(name + "10#")) << sep << "10#" << 10.0;
        QTest::newRow(qPrintable(name + "#5")) << sep << "#5" << 0.5;
        QTest::newRow(qPrintable(name + "-10#")) << sep << "-10#" << -10.0;
        QTest::newRow(qPrintable(name + "#25 blanks")) << sep << " #25 " << 0.25;
    }
}

// An amount with one side of the separator missing reads the same in every field: what
// the franc echo shows is what the command writes.
void TestInvalidInput::amountsMissingASide() {
    QFETCH(QChar, separator);
    QFETCH(QString, typed);
    QFETCH(double, value);
    ScopedConventions sep(separator);
    const QString text = typed.replace(u'#', separator);
    Windows w;
    const QString compte = Paths::compteFolder() + QStringLiteral("/Courant.DB");
    const QString internes = Paths::compteFolder() + QStringLiteral("/Categorie/Categorie.DB");

    controlOf<QComboBox>(w.main, "ComboDescription")->setEditText("Courses");
    controlOf<AmountField>(w.main, "EditMontant")->setText(text);
    w.main->EditMontantKeyUp();
    // The expected echo starts from the value, not the text: for ",5" it is that of
    // formatGeneral(0.5), so a field that misread the text would show another sum.
    QCOMPARE(controlOf<QLabel>(w.main, "LabelMontant")->text(),
             "Montant (FF):" + euroToFranc(formatGeneral(value, separator), separator));
    controlOf<QPushButton>(w.main, "BitBtn1")->click();
    QCOMPARE(prices(compte, "Description='Courses'"), QList<double>{value});

    w.statement->FormActivate();
    controlOf<QTableView>(w.statement, "DBGrid1")
        ->setCurrentIndex(controlOf<QTableView>(w.statement, "DBGrid1")->model()->index(0, 0));
    w.statement->Editer1Click();
    w.dialogs.clear();
    controlOf<AmountField>(w.editor, "EditMontant")->setText(text);
    controlOf<QPushButton>(w.editor, "BitBtn1")->click();
    // The editor rewrites the existing row, so Salaire goes from 100 to the typed value, while the
    // Courses row added above is kept out by the filter.
    QCOMPARE(prices(compte, "Description='Salaire'"), QList<double>{value});

    w.form2->FormActivate();
    controlOf<AmountField>(w.form2, "EditVal")->setText(text);
    controlOf<QPushButton>(w.form2, "BtnValider")->click();
    // A transfer writes two rows, the negated amount first: for -10 they are 10 and then -10.
    QCOMPARE(prices(internes), QList<double>({-value, value}));

    w.form3->FormActivate();
    // Today is fixed on 15 June 2003, so an end on 15 July gives two monthly dates, hence two
    // pairs of rows here and two single rows for the account series below.
    controlOf<DatePicker>(w.form3, "DateTimeFin")->setDate(QDate(2003, 7, 15));
    controlOf<AmountField>(w.form3, "EditVal")->setText(text);
    controlOf<QPushButton>(w.form3, "BtnValider")->click();
    // The type leaves out the two rows of the single transfer, which are in the same table.
    QCOMPARE(prices(internes, "Type='VirAuto1'"), QList<double>({-value, value, -value, value}));

    w.form4->FormActivate();
    controlOf<DatePicker>(w.form4, "DateTimeFin")->setDate(QDate(2003, 7, 15));
    controlOf<AmountField>(w.form4, "EditVal")->setText(text);
    controlOf<QPushButton>(w.form4, "BtnValider")->click();
    QCOMPARE(prices(compte, "Type LIKE 'VirAuto%'"), QList<double>({value, value}));

    // The threshold is kept as typed and read back by the log-on check.
    StartupCheckSetupWindow form17(*w.main, w.dialogs, nullptr, std::make_unique<NoAutostart>());
    form17.FormActivate();
    controlOf<QLineEdit>(form17, "Edit1")->setText(text);
    QVERIFY(form17.BitBtn1Click());
    QCOMPARE(parseAmount(StartupCheckSettings::read().seuil, separator), value);
    QCOMPARE(runStartupCheck().outcome == StartupCheckResult::Outcome::Error, false);

    controlOf<QRadioButton>(w.zorvane, "FE")->setChecked(true);
    controlOf<QLineEdit>(w.zorvane, "Edit1")->setText(text);
    w.zorvane->Edit1KeyUp();
    QCOMPARE(controlOf<QLabel>(w.zorvane, "Label1")->text(),
             francToEuro(formatGeneral(value, separator), separator) + QStringLiteral(" €"));
    // The last clear was before the editor's amount was typed, so this covers every step from
    // there on.
    QCOMPARE(w.dialogs.boxes.size(), 0);
}

namespace {
// The amount field of one window, the window opened as the user finds it, and its command.
struct AmountWindow {
    // Gives back the field shown and focused, ready for keys; whatever else the window needs is
    // filled in, so that the amount is the only thing save can be refused for.
    std::function<AmountField*(Windows&)> open;
    std::function<void(Windows&)> save;
};
} // namespace
// Has to stand at global scope, which is why the unnamed namespace is closed just before.
Q_DECLARE_METATYPE(AmountWindow)

void TestInvalidInput::amountBoxOncePerText_data() {
    QTest::addColumn<AmountWindow>("window");
    // The rows capture this helper by copy, since their functions run after the _data slot has
    // returned.
    const auto field = [](QWidget& window, const char* name) {
        window.show();
        auto* amount = controlOf<AmountField>(window, name);
        amount->setFocus();
        return amount;
    };
    QTest::newRow("main window") << AmountWindow{
        [=](Windows& w) {
            controlOf<QComboBox>(w.main, "ComboDescription")->setEditText("Courses");
            return field(*w.main, "EditMontant");
        },
        [](Windows& w) { controlOf<QPushButton>(w.main, "BitBtn1")->click(); }};
    QTest::newRow("operation editor")
        << AmountWindow{[=](Windows& w) {
                            w.statement->FormActivate();
                            auto* grid = controlOf<QTableView>(w.statement, "DBGrid1");
                            grid->setCurrentIndex(grid->model()->index(0, 0));
                            w.statement->Editer1Click();
                            w.dialogs.clear();
                            auto* amount = field(*w.editor, "EditMontant");
                            // The editor shows the amount of the operation, 100, which would be
                            // mixed with the typed keys.
                            amount->clear();
                            return amount;
                        },
                        [](Windows& w) { controlOf<QPushButton>(w.editor, "BitBtn1")->click(); }};
    QTest::newRow("transfer between categories")
        << AmountWindow{[=](Windows& w) {
                            w.form2->FormActivate();
                            return field(*w.form2, "EditVal");
                        },
                        [](Windows& w) { controlOf<QPushButton>(w.form2, "BtnValider")->click(); }};
    QTest::newRow("automatic transfers between categories") << AmountWindow{
        [=](Windows& w) {
            w.form3->FormActivate();
            controlOf<DatePicker>(w.form3, "DateTimeFin")->setDate(QDate(2005, 1, 1));
            return field(*w.form3, "EditVal");
        },
        [](Windows& w) { controlOf<QPushButton>(w.form3, "BtnValider")->click(); }};
    QTest::newRow("automatic transfer on an account") << AmountWindow{
        [=](Windows& w) {
            w.form4->FormActivate();
            controlOf<DatePicker>(w.form4, "DateTimeFin")->setDate(QDate(2005, 1, 1));
            return field(*w.form4, "EditVal");
        },
        [](Windows& w) { controlOf<QPushButton>(w.form4, "BtnValider")->click(); }};
    QTest::newRow("start-up check set-up")
        << AmountWindow{[=](Windows& w) {
                            w.form17->FormActivate();
                            auto* amount = field(*w.form17, "Edit1");
                            // The field may come filled with the stored threshold; without this
                            // the typed text would be joined to it.
                            amount->clear();
                            return amount;
                        },
                        [](Windows& w) { controlOf<QPushButton>(w.form17, "BitBtn1")->click(); }};
}

// "1.234,56" typed on a French desktop: the box waits for the typing to pause, so every
// character reaches the field, and says the wrong text once. The key that closed it, and
// the keys that leave the text as it is, do not bring it back; a new wrong text does,
// and the command still refuses the amount.
void TestInvalidInput::amountBoxOncePerText() {
    QFETCH(AmountWindow, window);
    ScopedConventions sep(u',');
    Windows w;
    controlOf<QAction>(w.main, "AfficherdescorrespondancesenFrancs1")->setChecked(true);
    AmountField* amount = window.open(w);
    // With a delay of 0 the timer fires at the next pass through the event loop, so pause stands
    // for a user who stops typing.
    controlOf<QTimer>(amount, "BoxDelay")->setInterval(0);
    const auto pause = [] { QCoreApplication::processEvents(); };

    QTest::keyClicks(amount, "1.234,56");
    // The point is turned into the comma in force, which gives two separators and hence no number.
    QCOMPARE(amount->text(), QStringLiteral("1,234,56"));
    QCOMPARE(w.dialogs.boxes.size(), 0);
    pause();
    QCOMPARE(w.dialogs.texts("error"), QStringList{notANumberMessage("1,234,56")});

    // Enter or Space closed the box, Escape or Tab act on the window: their release
    // reaches the field.
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Space, Qt::Key_Escape, Qt::Key_Tab}) {
        QTest::keyRelease(amount, key);
        pause();
    }
    // End comes last and leaves the cursor behind the final character, so the Backspace below
    // turns 1,234,56 into 1,234,5. Another order would delete a different character.
    for (const Qt::Key key :
         {Qt::Key_Left, Qt::Key_Right, Qt::Key_Up, Qt::Key_Down, Qt::Key_Home, Qt::Key_End}) {
        QTest::keyClick(amount, key);
        pause();
    }
    QCOMPARE(w.dialogs.boxes.size(), 1);
    QCOMPARE(amount->text(), QStringLiteral("1,234,56"));

    QTest::keyClick(amount, Qt::Key_Backspace);
    pause();
    QCOMPARE(w.dialogs.texts("error").value(1), notANumberMessage("1,234,5"));

    w.dialogs.clear();
    // The command raises its own box even though this text has already been reported; the pause
    // after it shows that no delayed box follows.
    window.save(w);
    QCOMPARE(w.dialogs.boxes.size(), 1);
    QVERIFY2(isAmountMessage(w.dialogs.boxes.first().text, "1,234,5"),
             qPrintable(w.dialogs.boxes.first().text));
    pause();
    QCOMPARE(w.dialogs.boxes.size(), 1);
}

void TestInvalidInput::nameFields_data() {
    // Many of these names have a meaning somewhere on their way: quotes in SQL and filters,
    // slashes, colon and wildcards in file names, brackets, equals sign and semicolon in ini
    // files. A name of 1000 characters exceeds the 255 that common file systems allow.
    QTest::addColumn<QString>("name");
    QTest::newRow("apostrophe") << "l'Épargne";
    QTest::newRow("double quotes") << "\"Livret\"";
    QTest::newRow("filter syntax") << "x' or Type<>'";
    QTest::newRow("plus") << "+";
    QTest::newRow("minus") << "-";
    QTest::newRow("slash") << "a/b";
    QTest::newRow("backslash") << "a\\b";
    QTest::newRow("parent folder") << "../Data";
    QTest::newRow("drive") << "C:x";
    QTest::newRow("wildcards") << "*?";
    QTest::newRow("tab") << "a\tb";
    QTest::newRow("line break") << "a\nb";
    QTest::newRow("carriage return") << "a\r\nb";
    QTest::newRow("control character") << QStringLiteral("a\u0001b");
    QTest::newRow("1000 characters") << QString(1000, u'n');
    QTest::newRow("outside Windows-1252") << "Ωmega ✓";
    QTest::newRow("emoji") << "Vacances 🏖";
    QTest::newRow("ini section") << "[Categorie]";
    QTest::newRow("ini key") << "NbCat=0";
    QTest::newRow("ini comment") << ";note";
    QTest::newRow("blanks around") << "  Loisirs  ";
}

// Every name field: an account, a category, a description of the user's list and the
// description of an operation. A name is refused with a French message, or kept whole:
// what is saved reads back as what the window shows.
void TestInvalidInput::nameFields() {
    QFETCH(QString, name);
    ScopedConventions sep(u',');
    Windows w;
    // Whether the field refused the name; a refusal is one message, a French sentence.
    const auto refused = [&](const char* field) -> bool {
        const QStringList errors = w.dialogs.texts("error");
        w.dialogs.clear();
        if (errors.isEmpty())
            return false;
        if (errors.size() != 1 || errors.first().isEmpty() || !errors.first().front().isUpper())
            QTest::qFail(qPrintable(field + (": " + errors.join(" | "))), __FILE__, __LINE__);
        qInfo("%s refused: %s", field, qPrintable(errors.first()));
        return true;
    };

    // Account: a file name of the data folder, or a French refusal and no file at all.
    const auto filesBefore = QDir(Paths::compteFolder()).entryList(QDir::Files);
    // Created after w and so destroyed before it: each editor leaves its parent, the main window,
    // before that window is deleted.
    AccountListEditor accounts(*w.main, w.dialogs, w.main.get());
    accounts.FormActivate();
    w.dialogs.inputs.push_back({name, true});
    guarded(w.dialogs, &accounts, [&] { accounts.Ajouterunecategorie1Click(); });
    if (refused("account")) {
        QCOMPARE(QDir(Paths::compteFolder()).entryList(QDir::Files), filesBefore);
    } else {
        // An accepted name must work as an account as well: it appears in the folder and in the
        // main window's list, and an operation written to it is found again as its one row.
        QVERIFY(accountNames(Paths::compteFolder()).contains(name));
        QVERIFY(w.main->accounts().contains(name));
        w.main->AjouterOperation(name, "Ouverture", "10", TypeImmediat, "Divers",
                                 QDate(2003, 6, 1));
        QCOMPARE(w.folder.rowCount(name), 1);
    }

    // Category: saved in Categorie.ini as the main window then offers it.
    CategoryReplacementDialog choix(*w.main, w.dialogs, w.main.get());
    CategoryListEditor categories(*w.main, w.dialogs, choix, w.main.get());
    categories.FormActivate();
    const QStringList categoriesBefore = Settings::categories();
    w.dialogs.inputs.push_back({name, true});
    guarded(w.dialogs, &categories, [&] { categories.Ajouterunecategorie1Click(); });
    if (refused("category")) {
        QCOMPARE(Settings::categories(), categoriesBefore);
    } else {
        // The Yes is queued for the question asked on closing; reject is the step that saves, so
        // the settings are compared only after it.
        w.dialogs.answers.push_back(Dialogs::Answer::Yes);
        categories.reject();
        QVERIFY(!refused("category save"));
        QCOMPARE(Settings::categories(), w.main->categories());
        QVERIFY(w.main->categories().contains(name));
    }

    // The user's description list: one more item, whole; a description keeps no tab and
    // no line break, and a settings line no blanks around its value.
    DescriptionListEditor descriptions(*w.main, w.dialogs, w.main.get());
    descriptions.FormActivate();
    w.dialogs.inputs.push_back({name, true});
    guarded(w.dialogs, &descriptions, [&] { descriptions.Ajouterunedescription1Click(); });
    // What the settings should hold: "  Loisirs  " gives "Loisirs", and the tab of the name with a
    // tab does not survive.
    const QString saved = descriptionOnOneLine(name).trimmed();
    if (!refused("description list")) {
        QCOMPARE(Settings::userDescriptions(), QStringList{saved});
        descriptions.FormActivate();
        QCOMPARE(controlOf<QListWidget>(descriptions, "ListBox1")->count(), 1);
    }

    // An operation's description: stored cut to its field, offered again.
    controlOf<QComboBox>(w.main, "ComboCompte")
        ->setCurrentIndex(controlOf<QComboBox>(w.main, "ComboCompte")->findText("Courant"));
    controlOf<QComboBox>(w.main, "ComboDescription")->setEditText(name);
    controlOf<AmountField>(w.main, "EditMontant")->setText("-3,5");
    controlOf<QPushButton>(w.main, "BitBtn1")->click();
    if (!refused("operation description")) {
        // The row is looked for in Courant.DB, which is why Courant was selected above. The
        // highest rowid is the newest row.
        SQLite::Database db(QDir(Paths::compteFolder()).filePath("Courant.DB").toStdString());
        // The table keeps the first 50 characters with any outer blanks, while the settings keep
        // the whole description trimmed: 1000 letters give 50 in the row and 1000 in the list.
        QCOMPARE(QString::fromStdString(
                     db.execAndGet("SELECT Description FROM Operations ORDER BY rowid DESC LIMIT 1")
                         .getString()),
                 descriptionOnOneLine(name).left(50));
        QVERIFY(Settings::allDescriptions().contains(saved));
    }
    for (const QString& file : reliability::tableFiles(Paths::compteFolder()))
        QCOMPARE(reliability::integrity(file), QStringLiteral("ok"));
}

void TestInvalidInput::refusalsAreInputErrors_data() {
    // Each command is only stored here and runs later, once the test has built its folder, so it
    // may name Courant before that account exists.
    QTest::addColumn<std::function<void()>>("command");
    QTest::newRow("amount") << std::function<void()>([] { parseAmount("1,2,3", u','); });
    QTest::newRow("filter syntax") << std::function<void()>([] {
        Table table(DatabaseCompte, "Courant");
        // The comparison has no right-hand side; the table need not be open for the filter to be
        // refused.
        table.setFilter("Date>=");
    });
    QTest::newRow("filter on a date") << std::function<void()>([] {
        Table table(DatabaseCompte, "Courant");
        // The filter is well formed this time, but demain is not a date. The table is open and
        // filtering is on before the filter is set.
        table.open();
        table.setFiltered(true);
        table.setFilter("Date>='demain'");
    });
    QTest::newRow("date of an operation") << std::function<void()>([] {
        Table table(DatabaseCompte, "Courant");
        table.open();
        table.append();
        // February has no 31st day, so the text has the shape of a date without being one.
        table.setFieldText("Date", "31/02/2003");
    });
    QTest::newRow("months of a series") << std::function<void()>([] {
        // The last argument is the number of months between two dates; with 0 the series would
        // never reach its end.
        addAccountSeries("Courant", "Loyer", -500, "Logement", QDate(2003, 1, 5),
                         QDate(2003, 12, 31), 0);
    });
    QTest::newRow("table name") << std::function<void()>(
        [] { Table(DatabaseCompte, "a:b").open(); });
}

// What the engine refuses of a typed text is an input error, and nothing is written.
void TestInvalidInput::refusalsAreInputErrors() {
    QFETCH(std::function<void()>, command);
    ScopedConventions sep(u',');
    TempProgramFolder folder;
    folder.addRows("Courant", {{{}, QDate(2003, 6, 1), "Salaire", "Divers", 100}});
    // Taken after the row is added, so it is the state a refused command has to leave.
    const auto before = reliability::snapshot(Paths::dataFolder());
    try {
        command();
        QFAIL("the text was taken");
    } catch (const EngineError& e) {
        QVERIFY(!e.message().isEmpty());
        // The kind separates a refusal of the text from a failure such as a full disk, which has a
        // kind of its own.
        QCOMPARE(e.kind(), EngineError::Kind::RefusedInput);
    }
    QCOMPARE(reliability::snapshot(Paths::dataFolder()), before);
}

QTEST_MAIN(TestInvalidInput)
#include "tst_InvalidInput.moc"
