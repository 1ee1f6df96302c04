/*
 * Checks a settings window that stores four values in an ini file and adds or removes a start-up
 * entry for the desktop. Most tests build a temporary program folder, a stub main window and
 * scripted dialogs, load the form with FormActivate, change controls and validate through BitBtn1.
 * They then read the ini file, the autostart folder and the recorded errors. XDG_CONFIG_HOME is
 * redirected around each test, so entries land in a temporary folder. The last tests cover the
 * escaping of the entry's values, the choice of the autostart folder and the menu item that opens
 * the window.
 */
#include "AmountField.h"
#include "AmountText.h"
#include "Autostart.h"
#include "Controls.h"
#include "Conventions.h"
#include "FakeMain.h"
#include "MainContext.h"
#include "MainWindow.h"
#include "Paths.h"
#include "Profile.h"
#include "ScopedConventions.h"
#include "ScriptedDialogs.h"
#include "StartupCheck.h"
#include "StartupCheckSetupWindow.h"
#include "TempProgramFolder.h"
#include "WindowSet.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

namespace {
// No account, the franc echo on.
struct StubMain : FakeMain {
    // The francs flag is on here so that the echo can be tested; francEcho switches it off for one
    // of its rows.
    StubMain() {
        setComptes({});
        francs = true;
    }
};

// Opened without the Text flag, so line ends arrive as stored and a test can tell "\r\n" from
// "\n". A file that cannot be opened reads as a null string.
QString readFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

// Builds a new Profile at each call, so the value comes from what the form stored and not from an
// object the test kept.
QString verif(const QString& key) {
    return engine::Profile(engine::Paths::persoIni())
        .readString(engine::StartupCheckKeys::Section, key);
}
} // namespace

class TestStartupCheckSetupWindow : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void freshSettings();
    void storedSettings_data();
    void storedSettings();
    void validateWritesFourKeysInOrder();
    void checkedTwiceLeavesOneEntry();
    void uncheckedRemovesEntry();
    void badThresholdIsRefused_data();
    void badThresholdIsRefused();
    void entryThatCannotBeWritten();
    void francEcho_data();
    void francEcho();
    void execValue_data();
    void execValue();
    void startupFolder_data();
    void startupFolder();
    void menuItemOpensWindow();

private:
    // Held by pointer because init needs a new folder for each run; resetting it deletes the
    // folder with its contents.
    std::unique_ptr<QTemporaryDir> m_config;
    QString autostartDir() const {
        return QDir(m_config->path()).filePath(QStringLiteral("autostart"));
    }
    QStringList autostartFiles() const {
        // Hidden files are listed too, so a leftover dot file beside the entry would fail the
        // comparisons. A folder that does not exist gives an empty list.
        return QDir(autostartDir()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    }
};

// Qt Test calls this before each test function and each data row, so no entry survives from one
// row to the next. The autostart folder itself is not created, which lets tests check when the
// form makes it.
void TestStartupCheckSetupWindow::init() {
    m_config = std::make_unique<QTemporaryDir>();
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_config->path()));
}

void TestStartupCheckSetupWindow::cleanup() {
    qunsetenv("XDG_CONFIG_HOME");
    m_config.reset();
}

void TestStartupCheckSetupWindow::freshSettings() {
    // The folder comes before the form, which reads its settings from the ini path in
    // FormActivate. With no ini file there, the values below are the defaults.
    TempProgramFolder folder;
    StubMain main;
    ScriptedDialogs dialogs;
    StartupCheckSetupWindow form(main, dialogs);
    QCOMPARE(form.windowTitle(), QStringLiteral("Configuration de la verification des comptes"));
    form.FormActivate();
    QVERIFY(controlOf<QCheckBox>(form, "CheckBox1")->isChecked());
    QVERIFY(controlOf<QCheckBox>(form, "CheckBox2")->isChecked());
    QCOMPARE(controlOf<QComboBox>(form, "ComboBox1")->currentText(),
             QStringLiteral("de la semaine suivante"));
    QCOMPARE(controlOf<QLineEdit>(form, "Edit1")->text(), QStringLiteral("0"));
    QCOMPARE(controlOf<QLabel>(form, "LabelMontant")->text(), QString());
}

void TestStartupCheckSetupWindow::storedSettings_data() {
    QTest::addColumn<QString>("date");
    QTest::addColumn<int>("index");
    QTest::newRow("today") << QStringLiteral("0") << 0;
    QTest::newRow("tomorrow") << QStringLiteral("1") << 1;
    // The stored number is used as the list index. Outside the list, as with 5 or -1, nothing is
    // selected and currentIndex is -1.
    QTest::newRow("outside the list") << QStringLiteral("5") << -1;
    QTest::newRow("negative") << QStringLiteral("-1") << -1;
}

void TestStartupCheckSetupWindow::storedSettings() {
    QFETCH(QString, date);
    QFETCH(int, index);
    TempProgramFolder folder;
    engine::Profile perso(engine::Paths::persoIni());
    // Both check boxes are stored as 0, the opposite of their defaults, so the checks below fail
    // if the stored values are not read.
    perso.writeString(engine::StartupCheckKeys::Section, engine::StartupCheckKeys::Verif,
                      QStringLiteral("0"));
    perso.writeString(engine::StartupCheckKeys::Section, engine::StartupCheckKeys::Ecran,
                      QStringLiteral("0"));
    perso.writeString(engine::StartupCheckKeys::Section, engine::StartupCheckKeys::Date, date);
    perso.writeString(engine::StartupCheckKeys::Section, engine::StartupCheckKeys::Seuil,
                      QStringLiteral("150,25"));
    StubMain main;
    ScriptedDialogs dialogs;
    StartupCheckSetupWindow form(main, dialogs);
    form.FormActivate();
    QVERIFY(!controlOf<QCheckBox>(form, "CheckBox1")->isChecked());
    QVERIFY(!controlOf<QCheckBox>(form, "CheckBox2")->isChecked());
    QCOMPARE(controlOf<QComboBox>(form, "ComboBox1")->currentIndex(), index);
    QCOMPARE(controlOf<QLineEdit>(form, "Edit1")->text(), QStringLiteral("150,25"));

    // Validating without choosing a date keeps what the list shows.
    ScopedConventions sep(u',');
    QVERIFY(form.BitBtn1Click());
    // The selected index is written back, not the number that was read: a stored 5 shows as no
    // selection and is saved as -1.
    QCOMPARE(verif(engine::StartupCheckKeys::Date), QString::number(index));
    QCOMPARE(verif(engine::StartupCheckKeys::Seuil), QStringLiteral("150,25"));
}

void TestStartupCheckSetupWindow::validateWritesFourKeysInOrder() {
    TempProgramFolder folder;
    ScopedConventions sep(u'.');
    StubMain main;
    ScriptedDialogs dialogs;
    // Runs in place of the modal loop while ShowModal is in progress. The cast holds because the
    // one dialog shown here is the form itself, and the returned result becomes the value of
    // ShowModal.
    dialogs.onExec = [](QDialog& dialog) {
        auto& form = static_cast<StartupCheckSetupWindow&>(dialog);
        controlOf<QComboBox>(form, "ComboBox1")->setCurrentIndex(1);
        controlOf<QCheckBox>(form, "CheckBox2")->setChecked(false);
        controlOf<QLineEdit>(form, "Edit1")->setText(QStringLiteral("150.25"));
        controlOf<QPushButton>(form, "BitBtn1")
            ->click(); // the standard OK button: validates and closes
        return form.result();
    };
    StartupCheckSetupWindow form(main, dialogs);
    QCOMPARE(form.ShowModal(), int(QDialog::Accepted));
    QVERIFY(dialogs.texts(QStringLiteral("error")).isEmpty());
    // The whole file is compared, so the key order, the "\r\n" line ends and the absence of other
    // keys all count. Verif=1 comes from CheckBox1, left checked by default; Date=1 is the list
    // index, and Ecran=0 is the unchecked CheckBox2.
    QCOMPARE(readFile(engine::Paths::persoIni()),
             QStringLiteral("[VerifAuto]\r\nSeuil=150.25\r\nVerif=1\r\nDate=1\r\nEcran=0\r\n"));
    QCOMPARE(autostartFiles(), QStringList{QStringLiteral("Veglinor.desktop")});
}

void TestStartupCheckSetupWindow::checkedTwiceLeavesOneEntry() {
    TempProgramFolder folder;
    StubMain main;
    ScriptedDialogs dialogs;
    StartupCheckSetupWindow form(main, dialogs);
    // Nothing has made the folder yet, so the first validation has to create it as well as the
    // entry.
    QVERIFY(!QDir(autostartDir()).exists());
    form.FormActivate();
    QVERIFY(form.BitBtn1Click());
    // The second validation finds the entry already there and must replace it under the same name,
    // not add another.
    QVERIFY(form.BitBtn1Click());
    QCOMPARE(autostartFiles(), QStringList{QStringLiteral("Veglinor.desktop")});

    const QString entry =
        readFile(QDir(autostartDir()).filePath(QStringLiteral("Veglinor.desktop")));
    QVERIFY2(entry.startsWith(QStringLiteral("[Desktop Entry]\n")), qPrintable(entry));
    // The line break on both sides pins the key to the start of its line and the value to its end,
    // so "TryExec=" cannot pass for "Exec=".
    QVERIFY(entry.contains(QStringLiteral("\nType=Application\n")));
    QVERIFY(entry.contains(QStringLiteral("\nName=Vérification des comptes\n")));
    QVERIFY(entry.contains(
        QStringLiteral("\nExec=") +
        engine::desktopExecValue(QDir(folder.path()).filePath(QStringLiteral("Veglinor"))) +
        u'\n'));
    QVERIFY(entry.contains(QStringLiteral("\nTryExec=") +
                           QDir(folder.path()).filePath(QStringLiteral("Veglinor")) + u'\n'));
    // The path written to the entry must be absolute, since the desktop starts the program from a
    // working directory of its own.
    QVERIFY(QDir::isAbsolutePath(folder.path()));
}

void TestStartupCheckSetupWindow::uncheckedRemovesEntry() {
    TempProgramFolder folder;
    StubMain main;
    ScriptedDialogs dialogs;
    StartupCheckSetupWindow form(main, dialogs);
    form.FormActivate();
    controlOf<QCheckBox>(form, "CheckBox1")->setChecked(false);
    // No entry yet, not even a folder: no error.
    QVERIFY(form.BitBtn1Click());
    // Even without an entry to remove, the choice itself is stored.
    QCOMPARE(verif(engine::StartupCheckKeys::Verif), QStringLiteral("0"));

    // An entry is made first, so that the second unchecking has something to delete.
    controlOf<QCheckBox>(form, "CheckBox1")->setChecked(true);
    QVERIFY(form.BitBtn1Click());
    QCOMPARE(autostartFiles().size(), 1);
    controlOf<QCheckBox>(form, "CheckBox1")->setChecked(false);
    QVERIFY(form.BitBtn1Click());
    QVERIFY(autostartFiles().isEmpty());
    // The recorder is not cleared in between, so this covers all three validations: none of them
    // showed a box.
    QVERIFY(dialogs.boxes.isEmpty());
}

void TestStartupCheckSetupWindow::badThresholdIsRefused_data() {
    QTest::addColumn<QChar>("separator");
    QTest::addColumn<QString>("seuil");
    QTest::newRow("empty") << QChar(u',') << QString();
    QTest::newRow("minus only") << QChar(u',') << QStringLiteral("-");
    QTest::newRow("two separators") << QChar(u',') << QStringLiteral("1,2,3");
    // "12,5" is a number on a comma desktop but not here, where the separator is the point; the
    // two are not interchangeable when validating.
    QTest::newRow("other separator") << QChar(u'.') << QStringLiteral("12,5");
}

void TestStartupCheckSetupWindow::badThresholdIsRefused() {
    QFETCH(QChar, separator);
    QFETCH(QString, seuil);
    ScopedConventions sep(separator);
    TempProgramFolder folder;
    StubMain main;
    ScriptedDialogs dialogs;
    StartupCheckSetupWindow form(main, dialogs);
    form.FormActivate();
    // Set directly instead of typed, because typing filters keys, as the "letters dropped" row of
    // francEcho shows, and some of these texts might not get through.
    controlOf<QLineEdit>(form, "Edit1")->setText(seuil);
    // Checked on purpose: if the threshold were accepted, this validation would write an entry,
    // and the last check would see its folder.
    controlOf<QCheckBox>(form, "CheckBox1")->setChecked(true);
    QVERIFY(!form.BitBtn1Click());
    QCOMPARE(dialogs.texts(QStringLiteral("error")), QStringList{engine::notANumberMessage(seuil)});
    // A refusal must leave nothing behind, neither settings nor entry, so the threshold has to be
    // checked before the first write.
    QVERIFY(!QFile::exists(engine::Paths::persoIni()));
    QVERIFY(!QDir(autostartDir()).exists());
}

void TestStartupCheckSetupWindow::entryThatCannotBeWritten() {
    TempProgramFolder folder;
    // The start-up folder's place is taken by a file.
    QFile blocker(autostartDir());
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    StubMain main;
    ScriptedDialogs dialogs;
    dialogs.onExec = [](QDialog& dialog) {
        controlOf<QPushButton>(dialog, "BitBtn1")->click();
        return dialog.result();
    };
    StartupCheckSetupWindow form(main, dialogs);
    // The error is told and the window stays open.
    QCOMPARE(form.ShowModal(), int(QDialog::Rejected));
    const QStringList errors = dialogs.texts(QStringLiteral("error"));
    // The count is checked before the index is used: a failed QCOMPARE leaves the function, so
    // errors[0] is not reached on an empty list.
    QCOMPARE(errors.size(), 1);
    QVERIFY2(errors[0].contains(QStringLiteral("dossier de démarrage")), qPrintable(errors[0]));
}

void TestStartupCheckSetupWindow::francEcho_data() {
    QTest::addColumn<QChar>("separator");
    QTest::addColumn<bool>("francs");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("label");
    // The label fits the fixed rate of 6.55957 francs to the euro: 100.5 gives 659.2367, rounded
    // to 659,24. It is written with the current separator.
    QTest::newRow("comma") << QChar(u',') << true << QStringLiteral("100,5")
                           << QStringLiteral("(soit: 659,24 FF)");
    QTest::newRow("point") << QChar(u'.') << true << QStringLiteral("100.5")
                           << QStringLiteral("(soit: 659.24 FF)");
    // The point key stands for the decimal comma here, so the amount is 100,5 and not 1005.
    QTest::newRow("point key on a comma desktop")
        << QChar(u',') << true << QStringLiteral("100.5") << QStringLiteral("(soit: 659,24 FF)");
    // The letters are ignored as they are typed, which leaves 100, or 655.957 francs, shown as
    // 655,96.
    QTest::newRow("letters dropped")
        << QChar(u',') << true << QStringLiteral("1a0x0") << QStringLiteral("(soit: 655,96 FF)");
    // With francs off the label must end up empty, so the old text is removed and not just left
    // alone.
    QTest::newRow("francs off") << QChar(u',') << false << QStringLiteral("100") << QString();
}

void TestStartupCheckSetupWindow::francEcho() {
    QFETCH(QChar, separator);
    QFETCH(bool, francs);
    QFETCH(QString, typed);
    QFETCH(QString, label);
    ScopedConventions sep(separator);
    TempProgramFolder folder;
    StubMain main;
    main.francs = francs;
    ScriptedDialogs dialogs;
    StartupCheckSetupWindow form(main, dialogs);
    // Emptied so that the typed keys are the whole amount. The label gets its old text after this,
    // because clearing the field may itself update the echo.
    controlOf<QLineEdit>(form, "Edit1")->clear();
    controlOf<QLabel>(form, "LabelMontant")->setText(QStringLiteral("ancien"));
    // Sends real key events one by one, so the field's key handling takes part, which setText
    // would bypass.
    QTest::keyClicks(controlOf<QLineEdit>(form, "Edit1"), typed);
    QCOMPARE(controlOf<QLabel>(form, "LabelMontant")->text(), label);
}

// Exec quotes the program as one argument; TryExec, by which a desktop skips the entry once
// the program is gone, is the bare path.
void TestStartupCheckSetupWindow::execValue_data() {
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("exec");
    QTest::addColumn<QString>("tryExec");
    QTest::newRow("plain") << QStringLiteral("/opt/Keskaro/Veglinor")
                           << QStringLiteral("\"/opt/Keskaro/Veglinor\"")
                           << QStringLiteral("/opt/Keskaro/Veglinor");
    QTest::newRow("blanks") << QStringLiteral("/home/a b/Mes comptes/Veglinor")
                            << QStringLiteral("\"/home/a b/Mes comptes/Veglinor\"")
                            << QStringLiteral("/home/a b/Mes comptes/Veglinor");
    // Two layers of escaping meet in Exec. Quoting the argument puts a backslash before the quote,
    // dollar and backquote, then writing it as a string value doubles that backslash, so each of
    // them ends up behind two. TryExec is not quoted and keeps them as they are.
    QTest::newRow("quote, dollar, backquote")
        << QStringLiteral("/x/\"$(rm -rf ~)`id`/Veglinor")
        << QStringLiteral("\"/x/\\\\\"\\\\$(rm -rf ~)\\\\`id\\\\`/Veglinor\"")
        << QStringLiteral("/x/\"$(rm -rf ~)`id`/Veglinor");
    // One backslash becomes two by quoting and four by the string layer in Exec; TryExec has the
    // string layer alone and gets two. The literals here show twice as many, as C++ escapes them
    // again.
    QTest::newRow("backslash") << QStringLiteral("/x\\y/Veglinor")
                               << QStringLiteral("\"/x\\\\\\\\y/Veglinor\"")
                               << QStringLiteral("/x\\\\y/Veglinor");
    // Percent starts a field code in Exec, so it is doubled there to stand for itself; TryExec has
    // no such codes and keeps one.
    QTest::newRow("percent") << QStringLiteral("/100%u/Veglinor")
                             << QStringLiteral("\"/100%%u/Veglinor\"")
                             << QStringLiteral("/100%u/Veglinor");
    // A raw line break would end the key's line in the entry, so both values carry a backslash and
    // the letter n instead. The semicolon needs no escape.
    QTest::newRow("line break and semicolon")
        << QStringLiteral("/a\n;b/Veglinor") << QStringLiteral("\"/a\\n;b/Veglinor\"")
        << QStringLiteral("/a\\n;b/Veglinor");
    QTest::newRow("accents") << QStringLiteral("/home/élodie/Veglinor")
                             << QStringLiteral("\"/home/élodie/Veglinor\"")
                             << QStringLiteral("/home/élodie/Veglinor");
}

void TestStartupCheckSetupWindow::execValue() {
    QFETCH(QString, program);
    QFETCH(QString, exec);
    QFETCH(QString, tryExec);
    QCOMPARE(engine::desktopExecValue(program), exec);
    QCOMPARE(engine::desktopStringValue(program), tryExec);
}

void TestStartupCheckSetupWindow::startupFolder_data() {
    QTest::addColumn<QByteArray>("xdg"); // null: unset
    QTest::addColumn<QString>("expected");
    QTest::newRow("set") << QByteArray("/tmp/conf") << QStringLiteral("/tmp/conf/autostart");
    // QByteArray() is null while QByteArray("") is empty but not null; startupFolder tells unset
    // from empty by that difference.
    QTest::newRow("unset") << QByteArray() << QStringLiteral("HOME/.config/autostart");
    QTest::newRow("empty") << QByteArray("") << QStringLiteral("HOME/.config/autostart");
    // A relative path is treated as if the variable were not set, so the folder does not depend on
    // the current directory.
    QTest::newRow("relative, ignored")
        << QByteArray("conf") << QStringLiteral("HOME/.config/autostart");
}

void TestStartupCheckSetupWindow::startupFolder() {
    QFETCH(QByteArray, xdg);
    QFETCH(QString, expected);
    if (xdg.isNull())
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", xdg);
    // HOME is a placeholder of the table, filled in here because the home folder differs between
    // machines. The "set" row does not contain it and stays unchanged.
    expected.replace(QStringLiteral("HOME"), QDir::homePath());
    // The object is made after the environment is set, so the result holds whether it reads the
    // variable when built or when asked. The function returns a path, and the folder need not
    // exist.
    QCOMPARE(engine::XdgAutostart().startupFolder(), expected);
}

void TestStartupCheckSetupWindow::menuItemOpensWindow() {
    TempProgramFolder folder;
    ScriptedDialogs dialogs;
    MainWindow main(dialogs, MainWindow::Options{false});
    QCOMPARE(controlOf<QAction>(main, "VerifierauDemarrage1")->text(),
             QStringLiteral("&Verifier au demarrage du PC l'etat des comptes"));
    // Uses the real main window instead of the stub, and the other windows have to be created
    // before the item can open one of them.
    createWindows(main, dialogs);
    QVERIFY(controlOf<QAction>(main, "VerifierauDemarrage1")->isEnabled());
    controlOf<QAction>(main, "VerifierauDemarrage1")->trigger();
    // Triggering the action must show exactly one dialog, recorded under the name Form17. The
    // scripted dialogs stand in for the modal loop, so the call returns without a user.
    QCOMPARE(dialogs.texts(QStringLiteral("exec")), QStringList{QStringLiteral("Form17")});
}

QTEST_MAIN(TestStartupCheckSetupWindow)
#include "tst_StartupCheckSetupWindow.moc"
