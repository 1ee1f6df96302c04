/*
 * Exercises the window that sets up the start-up check of the accounts, from loading its settings
 * to saving them and adding or removing the autostart entry. Most cases build the form over a stub
 * main window and scripted dialogs, drive its controls by name, then look at the stored settings,
 * the autostart folder and the recorded messages. init() points XDG_CONFIG_HOME at a temporary
 * folder first, so saving does not touch the user's own autostart folder. Other cases call the
 * Exec quoting and the folder lookup directly, or open the window from the menu.
 */
#include "AmountField.h"
#include "Autostart.h"
#include "ConfigVerifDemarrage.h"
#include "Conventions.h"
#include "Fenetres.h"
#include "Controls.h"
#include "FakeMain.h"
#include "ScopedConventions.h"
#include "ScriptedDialogs.h"
#include "TempProgramFolder.h"
#include "Main.h"
#include "MainContext.h"
#include "Money.h"
#include "Paths.h"
#include "Profile.h"
#include "VerificationDemarrage.h"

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
    StubMain() {
        setComptes({});
        francs = true;
    }
};

// A file that cannot be opened gives an empty string, as an empty file would. Opening without
// QIODevice::Text keeps the CRLF line ends that the settings comparison expects.
QString readFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

QString verif(const QString& key) {
    return store::Profile(store::Paths::persoIni()).readString(store::VerifAuto::Section, key);
}
} // namespace

class TestConfigVerifDemarrage : public QObject {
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
    // Null outside a test: autostartDir() may be called only between init() and cleanup().
    // Resetting it deletes the folder and its contents.
    std::unique_ptr<QTemporaryDir> m_config;
    QString autostartDir() const {
        return QDir(m_config->path()).filePath(QStringLiteral("autostart"));
    }
    // Hidden files count too, so a leftover under a dotted name would show. A missing folder gives
    // an empty list, just like an empty one, which is why some tests also check exists().
    QStringList autostartFiles() const {
        return QDir(autostartDir()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    }
};

// Qt Test also runs this before each row of a data-driven test, so no row sees an entry left by
// the previous one.
void TestConfigVerifDemarrage::init() {
    m_config = std::make_unique<QTemporaryDir>();
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_config->path()));
}

void TestConfigVerifDemarrage::cleanup() {
    qunsetenv("XDG_CONFIG_HOME");
    m_config.reset();
}

// With nothing stored, FormActivate() must show the defaults checked here. The form is declared
// last, so it is destroyed before the stub, the dialogs and the folder it works with.
void TestConfigVerifDemarrage::freshSettings() {
    TempProgramFolder folder;
    StubMain main;
    ScriptedDialogs dialogs;
    TForm17 form(main, dialogs);
    QCOMPARE(form.windowTitle(), QStringLiteral("Configuration de la verification des comptes"));
    form.FormActivate();
    QVERIFY(controlOf<QCheckBox>(form, "CheckBox1")->isChecked());
    QVERIFY(controlOf<QCheckBox>(form, "CheckBox2")->isChecked());
    QCOMPARE(controlOf<QComboBox>(form, "ComboBox1")->currentText(),
             QStringLiteral("de la semaine suivante"));
    QCOMPARE(controlOf<QLineEdit>(form, "Edit1")->text(), QStringLiteral("0"));
    // The franc echo is on in StubMain, yet a threshold just loaded as 0 shows no conversion.
    QCOMPARE(controlOf<QLabel>(form, "LabelMontant")->text(), QString());
}

void TestConfigVerifDemarrage::storedSettings_data() {
    QTest::addColumn<QString>("date");
    QTest::addColumn<int>("index");
    QTest::newRow("today") << QStringLiteral("0") << 0;
    QTest::newRow("tomorrow") << QStringLiteral("1") << 1;
    // A value outside the list selects nothing, which QComboBox reports as index -1.
    QTest::newRow("outside the list") << QStringLiteral("5") << -1;
    QTest::newRow("negative") << QStringLiteral("-1") << -1;
}

void TestConfigVerifDemarrage::storedSettings() {
    QFETCH(QString, date);
    QFETCH(int, index);
    TempProgramFolder folder;
    store::Profile perso(store::Paths::persoIni());
    // Both flags are the opposite of the defaults, so a form that ignored the stored values would
    // fail below.
    perso.writeString(store::VerifAuto::Section, store::VerifAuto::Verif, QStringLiteral("0"));
    perso.writeString(store::VerifAuto::Section, store::VerifAuto::Ecran, QStringLiteral("0"));
    perso.writeString(store::VerifAuto::Section, store::VerifAuto::Date, date);
    perso.writeString(store::VerifAuto::Section, store::VerifAuto::Seuil, QStringLiteral("150,25"));
    StubMain main;
    ScriptedDialogs dialogs;
    TForm17 form(main, dialogs);
    form.FormActivate();
    QVERIFY(!controlOf<QCheckBox>(form, "CheckBox1")->isChecked());
    QVERIFY(!controlOf<QCheckBox>(form, "CheckBox2")->isChecked());
    QCOMPARE(controlOf<QComboBox>(form, "ComboBox1")->currentIndex(), index);
    QCOMPARE(controlOf<QLineEdit>(form, "Edit1")->text(), QStringLiteral("150,25"));

    // Validating without choosing a date keeps what the list shows.
    ScopedConventions sep(u',');
    // The comma must be in force by now: Edit1 holds 150,25, and a threshold typed with the other
    // separator is refused.
    QVERIFY(form.BitBtn1Click());
    // A stored 5 selected nothing, so it is saved back as -1; a stored 1 stays 1.
    QCOMPARE(verif(store::VerifAuto::Date), QString::number(index));
    QCOMPARE(verif(store::VerifAuto::Seuil), QStringLiteral("150,25"));
}

void TestConfigVerifDemarrage::validateWritesFourKeysInOrder() {
    TempProgramFolder folder;
    ScopedConventions sep(u'.');
    StubMain main;
    ScriptedDialogs dialogs;
    // Plays the user while the window is modal. The cast holds because TForm17 is the sole dialog
    // run in this test.
    dialogs.onExec = [](QDialog& dialog) {
        auto& form = static_cast<TForm17&>(dialog);
        controlOf<QComboBox>(form, "ComboBox1")->setCurrentIndex(1);
        controlOf<QCheckBox>(form, "CheckBox2")->setChecked(false);
        controlOf<QLineEdit>(form, "Edit1")->setText(QStringLiteral("150.25"));
        controlOf<QPushButton>(form, "BitBtn1")
            ->click(); // the standard OK button: validates and closes
        return form.result();
    };
    TForm17 form(main, dialogs);
    QCOMPARE(form.ShowModal(), int(QDialog::Accepted));
    QVERIFY(dialogs.texts(QStringLiteral("error")).isEmpty());
    // The whole file is compared, so key order and CRLF line ends count. CheckBox1 was not
    // touched: Verif=1 comes from its default, which is also why an autostart entry is expected
    // next.
    QCOMPARE(readFile(store::Paths::persoIni()),
             QStringLiteral("[VerifAuto]\r\nSeuil=150.25\r\nVerif=1\r\nDate=1\r\nEcran=0\r\n"));
    QCOMPARE(autostartFiles(), QStringList{QStringLiteral("Veglinor.desktop")});
}

void TestConfigVerifDemarrage::checkedTwiceLeavesOneEntry() {
    TempProgramFolder folder;
    StubMain main;
    ScriptedDialogs dialogs;
    TForm17 form(main, dialogs);
    // Building the form must not create the folder; that is left to the validation.
    QVERIFY(!QDir(autostartDir()).exists());
    form.FormActivate();
    QVERIFY(form.BitBtn1Click());
    QVERIFY(form.BitBtn1Click());
    QCOMPARE(autostartFiles(), QStringList{QStringLiteral("Veglinor.desktop")});

    // The line breaks that open the searches below tie each key to the start of a line, so
    // TryExec= would not pass for Exec=. Lines end in LF here, unlike in the settings file.
    const QString entry =
        readFile(QDir(autostartDir()).filePath(QStringLiteral("Veglinor.desktop")));
    QVERIFY2(entry.startsWith(QStringLiteral("[Desktop Entry]\n")), qPrintable(entry));
    QVERIFY(entry.contains(QStringLiteral("\nType=Application\n")));
    QVERIFY(entry.contains(QStringLiteral("\nName=Vérification des comptes\n")));
    QVERIFY(entry.contains(
        QStringLiteral("\nExec=") +
        store::desktopExecValue(QDir(folder.path()).filePath(QStringLiteral("Veglinor"))) + u'\n'));
    QVERIFY(QDir::isAbsolutePath(folder.path()));
}

void TestConfigVerifDemarrage::uncheckedRemovesEntry() {
    TempProgramFolder folder;
    StubMain main;
    ScriptedDialogs dialogs;
    TForm17 form(main, dialogs);
    form.FormActivate();
    controlOf<QCheckBox>(form, "CheckBox1")->setChecked(false);
    // No entry yet, not even a folder: no error.
    QVERIFY(form.BitBtn1Click());
    QCOMPARE(verif(store::VerifAuto::Verif), QStringLiteral("0"));

    controlOf<QCheckBox>(form, "CheckBox1")->setChecked(true);
    QVERIFY(form.BitBtn1Click());
    QCOMPARE(autostartFiles().size(), 1);
    // This time there is a file to delete, unlike the first unticked validation.
    controlOf<QCheckBox>(form, "CheckBox1")->setChecked(false);
    QVERIFY(form.BitBtn1Click());
    QVERIFY(autostartFiles().isEmpty());
    QVERIFY(dialogs.boxes.isEmpty());
}

void TestConfigVerifDemarrage::badThresholdIsRefused_data() {
    QTest::addColumn<QChar>("separator");
    QTest::addColumn<QString>("seuil");
    QTest::newRow("empty") << QChar(u',') << QString();
    QTest::newRow("minus only") << QChar(u',') << QStringLiteral("-");
    QTest::newRow("two separators") << QChar(u',') << QStringLiteral("1,2,3");
    // With the point as separator, 12,5 is refused rather than read as 12 or 125.
    QTest::newRow("other separator") << QChar(u'.') << QStringLiteral("12,5");
}

void TestConfigVerifDemarrage::badThresholdIsRefused() {
    QFETCH(QChar, separator);
    QFETCH(QString, seuil);
    ScopedConventions sep(separator);
    TempProgramFolder folder;
    StubMain main;
    ScriptedDialogs dialogs;
    TForm17 form(main, dialogs);
    form.FormActivate();
    controlOf<QLineEdit>(form, "Edit1")->setText(seuil);
    // Ticked so that an accepted threshold would write an entry: the missing settings file and
    // folder below then show that the refusal came before both writes.
    controlOf<QCheckBox>(form, "CheckBox1")->setChecked(true);
    QVERIFY(!form.BitBtn1Click());
    QCOMPARE(dialogs.texts(QStringLiteral("error")), QStringList{store::notANumberMessage(seuil)});
    QVERIFY(!QFile::exists(store::Paths::persoIni()));
    QVERIFY(!QDir(autostartDir()).exists());
}

void TestConfigVerifDemarrage::entryThatCannotBeWritten() {
    TempProgramFolder folder;
    // The start-up folder's place is taken by a file.
    QFile blocker(autostartDir());
    // A file at that path stops the folder from being created whatever the user's rights, root
    // included.
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    StubMain main;
    ScriptedDialogs dialogs;
    dialogs.onExec = [](QDialog& dialog) {
        controlOf<QPushButton>(dialog, "BitBtn1")->click();
        // A failed validation does not accept the dialog, so result() keeps its initial value,
        // Rejected.
        return dialog.result();
    };
    TForm17 form(main, dialogs);
    // The error is told and the window stays open.
    QCOMPARE(form.ShowModal(), int(QDialog::Rejected));
    const QStringList errors = dialogs.texts(QStringLiteral("error"));
    QCOMPARE(errors.size(), 1);
    QVERIFY2(errors[0].contains(QStringLiteral("dossier de démarrage")), qPrintable(errors[0]));
}

void TestConfigVerifDemarrage::francEcho_data() {
    QTest::addColumn<QChar>("separator");
    QTest::addColumn<bool>("francs");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("label");
    // 100,5 x 6,55957 = 659,236785, shown as 659,24.
    QTest::newRow("comma") << QChar(u',') << true << QStringLiteral("100,5")
                           << QStringLiteral("(soit: 659,24 FF)");
    QTest::newRow("point") << QChar(u'.') << true << QStringLiteral("100.5")
                           << QStringLiteral("(soit: 659.24 FF)");
    // The typed point counts as the desktop's separator, so the echo is the same as for 100,5.
    QTest::newRow("point key on a comma desktop")
        << QChar(u',') << true << QStringLiteral("100.5") << QStringLiteral("(soit: 659,24 FF)");
    // The letters do not reach the amount: 1a0x0 counts as 100, and 655,957 rounds to 655,96.
    QTest::newRow("letters dropped")
        << QChar(u',') << true << QStringLiteral("1a0x0") << QStringLiteral("(soit: 655,96 FF)");
    QTest::newRow("francs off") << QChar(u',') << false << QStringLiteral("100") << QString();
}

void TestConfigVerifDemarrage::francEcho() {
    QFETCH(QChar, separator);
    QFETCH(bool, francs);
    QFETCH(QString, typed);
    QFETCH(QString, label);
    ScopedConventions sep(separator);
    TempProgramFolder folder;
    StubMain main;
    main.francs = francs;
    ScriptedDialogs dialogs;
    TForm17 form(main, dialogs);
    controlOf<QLineEdit>(form, "Edit1")->clear();
    // Set after clear(), which may refresh the label itself. In the row with francs off, the
    // expected empty label then means that the old text was erased, not that nothing happened.
    controlOf<QLabel>(form, "LabelMontant")->setText(QStringLiteral("ancien"));
    // Sent as key presses because setText() would bypass the handling of typed characters.
    QTest::keyClicks(controlOf<QLineEdit>(form, "Edit1"), typed);
    QCOMPARE(controlOf<QLabel>(form, "LabelMontant")->text(), label);
}

void TestConfigVerifDemarrage::execValue_data() {
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("exec");
    QTest::newRow("plain") << QStringLiteral("/opt/Keskaro/Veglinor")
                           << QStringLiteral("\"/opt/Keskaro/Veglinor\"");
    QTest::newRow("blanks") << QStringLiteral("/home/a b/Mes comptes/Veglinor")
                            << QStringLiteral("\"/home/a b/Mes comptes/Veglinor\"");
    // Two escapings are stacked: the quoted argument puts a backslash before a quote, dollar or
    // backquote, then the string value doubles that backslash. Parentheses and ~ stay as they are
    // inside the quotes.
    QTest::newRow("quote, dollar, backquote")
        << QStringLiteral("/x/\"$(rm -rf ~)`id`/Veglinor")
        << QStringLiteral("\"/x/\\\\\"\\\\$(rm -rf ~)\\\\`id\\\\`/Veglinor\"");
    // One backslash becomes two in the quoted argument, then four in the string value.
    QTest::newRow("backslash") << QStringLiteral("/x\\y/Veglinor")
                               << QStringLiteral("\"/x\\\\\\\\y/Veglinor\"");
    // A lone % would start a field code such as %u, so it is doubled.
    QTest::newRow("percent") << QStringLiteral("/100%u/Veglinor")
                             << QStringLiteral("\"/100%%u/Veglinor\"");
    // The line break becomes a backslash and an n, since a real one would end the Exec line.
    QTest::newRow("line break and semicolon")
        << QStringLiteral("/a\n;b/Veglinor") << QStringLiteral("\"/a\\n;b/Veglinor\"");
    QTest::newRow("accents") << QStringLiteral("/home/élodie/Veglinor")
                             << QStringLiteral("\"/home/élodie/Veglinor\"");
}

void TestConfigVerifDemarrage::execValue() {
    QFETCH(QString, program);
    QFETCH(QString, exec);
    QCOMPARE(store::desktopExecValue(program), exec);
}

void TestConfigVerifDemarrage::startupFolder_data() {
    QTest::addColumn<QByteArray>("xdg"); // null: unset
    QTest::addColumn<QString>("expected");
    QTest::newRow("set") << QByteArray("/tmp/conf") << QStringLiteral("/tmp/conf/autostart");
    QTest::newRow("unset") << QByteArray() << QStringLiteral("HOME/.config/autostart");
    // Empty but not null, so this row sets the variable to an empty value instead of unsetting it.
    QTest::newRow("empty") << QByteArray("") << QStringLiteral("HOME/.config/autostart");
    QTest::newRow("relative, ignored")
        << QByteArray("conf") << QStringLiteral("HOME/.config/autostart");
}

void TestConfigVerifDemarrage::startupFolder() {
    QFETCH(QByteArray, xdg);
    QFETCH(QString, expected);
    if (xdg.isNull())
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", xdg);
    // HOME in the rows stands for the home folder of whoever runs the test.
    expected.replace(QStringLiteral("HOME"), QDir::homePath());
    QCOMPARE(store::XdgAutostart().DossierStartUp(), expected);
}

void TestConfigVerifDemarrage::menuItemOpensWindow() {
    TempProgramFolder folder;
    ScriptedDialogs dialogs;
    TForm1 main(dialogs, TForm1::Options{false});
    QCOMPARE(controlOf<QAction>(main, "VerifierauDemarrage1")->text(),
             QStringLiteral("&Verifier au demarrage du PC l'etat des comptes"));
    createWindows(main, dialogs);
    QVERIFY(controlOf<QAction>(main, "VerifierauDemarrage1")->isEnabled());
    controlOf<QAction>(main, "VerifierauDemarrage1")->trigger();
    // The whole list is compared, so opening another window, or this one twice, would fail.
    QCOMPARE(dialogs.texts(QStringLiteral("exec")), QStringList{QStringLiteral("Form17")});
}

// The widgets need the QApplication that QTEST_MAIN creates; QTEST_GUILESS_MAIN would not provide
// one.
QTEST_MAIN(TestConfigVerifDemarrage)
#include "tst_ConfigVerifDemarrage.moc"
