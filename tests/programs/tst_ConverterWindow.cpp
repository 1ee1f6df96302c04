/*
 * Drives the euro and franc converter with simulated keys and clicks, and compares the text left
 * in Edit1 and the result in Label1. The typing cases run once with a comma and once with a point
 * as the desktop's separator, '#' standing for it in the expected texts. ScriptedDialogs records
 * message boxes, so the tests can tell that a text that is no amount raises none. FE converts
 * francs to euros, EF euros to francs, at 6.55957 francs to the euro.
 */
#include "AmountField.h"
#include "AmountText.h"
#include "Controls.h"
#include "Conventions.h"
#include "ConverterWindow.h"
#include "ScopedConventions.h"
#include "ScriptedDialogs.h"

#include <QDialog>
#include <QLabel>
#include <QRadioButton>
#include <QtTest>

class TestConverterWindow : public QObject {
    Q_OBJECT
private slots:
    void typing_data();
    void typing();
    void directionSwitch_data();
    void directionSwitch();
    void editingKeysKeepTheirMeaning();
    void startsEmptyAndOnTop();
};

namespace {
// Types keys into the field as a user does: each key is pressed and released.
// "\b" stands for Backspace.
void type(QWidget* field, const QString& keys) {
    // One key at a time, so the field filters and the window converts after each character, which
    // pasting the whole text would not test.
    for (const QChar c : keys) {
        if (c == u'\b')
            QTest::keyClick(field, Qt::Key_Backspace);
        else
            QTest::keyClicks(field, QString(c));
    }
}

// Follows the focus chain past widgets that Tab does not stop at. The chain is a ring, so the loop
// ends; if there is no other stop, the result is the starting widget.
QWidget* nextTabStop(QWidget* from) {
    QWidget* w = from->nextInFocusChain();
    while (w != from && !(w->focusPolicy() & Qt::TabFocus))
        w = w->nextInFocusChain();
    return w;
}
} // namespace

void TestConverterWindow::typing_data() {
    QTest::addColumn<QChar>("sep");
    QTest::addColumn<bool>("toFrancs");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("field"); // '#' stands for the desktop's separator
    QTest::addColumn<QString>("label"); // empty: no result shown

    for (const QChar sep : {u',', u'.'}) {
        // Adds the separator to the row's name, so that the two runs of a case can be told apart
        // in the output.
        const auto row = [sep](const char* name) -> QTestData& {
            return QTest::addRow("%s %c", name, char(sep.unicode()));
        };
        // 100 / 6.55957 = 15.2449, shown as 15.24.
        row("100 francs") << sep << false << "100"
                          << "100"
                          << "15#24 €";
        // 10 x 6.55957 = 65.5957, rounded to 65.60; the final zero stays, as results have two
        // decimals.
        row("10 euros") << sep << true << "10"
                        << "10"
                        << "65#60 FF";
        row("1000 francs") << sep << false << "1000"
                           << "1000"
                           << "152#45 €";
        // A minus alone counts as the start of an amount and reads as 0, so a result is shown.
        row("lone minus") << sep << true << "-"
                          << "-"
                          << "0#00 FF";
        row("minus five") << sep << true << "-5"
                          << "-5"
                          << "-32#80 FF";
        // One Backspace clears the whole field, not just the last digit. The empty text then reads
        // as 0 and gives a result, unlike the blank label of a new window.
        row("backspace empties") << sep << false << "1234\b"
                                 << ""
                                 << "0#00 €";
        row("backspace in the middle") << sep << true << "98\b7"
                                       << "7"
                                       << "45#92 FF";
        // Keys that cannot be part of an amount never reach the field: 1a2+b leaves 12, and 12 /
        // 6.55957 = 1.829, shown as 1.83.
        row("letters dropped") << sep << false << "1a2+b"
                               << "12"
                               << "1#83 €";
        // Either mark types the desktop's separator.
        row("comma key") << sep << true << "1,5"
                         << "1#5"
                         << "9#84 FF";
        row("period key") << sep << true << "1.5"
                          << "1#5"
                          << "9#84 FF";
        // Texts on their way to an amount read as far as they can.
        row("trailing separator") << sep << true << "12."
                                  << "12#"
                                  << "78#71 FF";
        // A missing whole part reads as 0: 0.5 x 6.55957 = 3.2798, shown as 3.28.
        row("leading separator") << sep << true << ",5"
                                 << "#5"
                                 << "3#28 FF";
        // A text that reads as no amount shows no result, and no box.
        row("two separators") << sep << false << "1.2.3"
                              << "1#2#3"
                              << "";
        row("minus then separator") << sep << false << "-,"
                                    << "-#"
                                    << "";
        // The result shown for "12," has to disappear at the second separator, or it would stand
        // beside a text it does not belong to.
        row("result goes") << sep << true << "12,,"
                           << "12##"
                           << "";
        // Backspace clears the unreadable text and the 3 starts afresh: 3 x 6.55957 = 19.6787,
        // shown as 19.68.
        row("result comes back") << sep << true << "12,,\b3"
                                 << "3"
                                 << "19#68 FF";
    }
}

void TestConverterWindow::typing() {
    QFETCH(QChar, sep);
    QFETCH(bool, toFrancs);
    QFETCH(QString, keys);
    QFETCH(QString, field);
    QFETCH(QString, label);

    ScopedConventions conventions(sep);
    ScriptedDialogs dialogs;
    ConverterWindow window(dialogs);
    (toFrancs ? controlOf<QRadioButton>(window, "EF") : controlOf<QRadioButton>(window, "FE"))
        ->setChecked(true);
    // Drops whatever was recorded while the window was built and the direction chosen, so the
    // count at the end covers the typing alone.
    dialogs.clear();

    type(controlOf<QLineEdit>(window, "Edit1"), keys);
    QCOMPARE(controlOf<QLineEdit>(window, "Edit1")->text(), field.replace(u'#', sep));
    // Trimmed because a label without a result may hold spaces, as it does in a new window.
    QCOMPARE(controlOf<QLabel>(window, "Label1")->text().trimmed(), label.replace(u'#', sep));
    QCOMPARE(dialogs.boxes.size(), 0);
}

void TestConverterWindow::directionSwitch_data() {
    QTest::addColumn<QChar>("sep");
    QTest::newRow(",") << QChar(u',');
    QTest::newRow(".") << QChar(u'.');
}

void TestConverterWindow::directionSwitch() {
    QFETCH(QChar, sep);
    ScopedConventions conventions(sep);
    ScriptedDialogs dialogs;
    ConverterWindow window(dialogs);
    window.show();
    // The mouse clicks and the focus change below need a window that is really on screen.
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const auto n = [sep](QString text) { return text.replace(u'#', sep); };

    type(controlOf<QLineEdit>(window, "Edit1"), QStringLiteral("100"));
    QCOMPARE(controlOf<QLabel>(window, "Label1")->text(), n("15#24 €"));

    // A click on a round button converts the same text again at once.
    QTest::mouseClick(controlOf<QRadioButton>(window, "EF"), Qt::LeftButton);
    QVERIFY(controlOf<QRadioButton>(window, "EF")->isChecked());
    // The 100 in the field now counts as euros: 100 x 6.55957 = 655.957, shown as 655.96.
    QCOMPARE(controlOf<QLabel>(window, "Label1")->text(), n("655#96 FF"));

    // A click on the other direction's label selects nothing.
    QTest::mouseClick(controlOf<QLabel>(window, "Label3"), Qt::LeftButton);
    QVERIFY(controlOf<QRadioButton>(window, "EF")->isChecked());
    QCOMPARE(controlOf<QLabel>(window, "Label1")->text(), n("655#96 FF"));

    // The arrow keys move the choice too, and convert.
    controlOf<QRadioButton>(window, "EF")->setFocus();
    // The group has two buttons, so Down from EF lands on FE and checks it, which brings back the
    // first result.
    QTest::keyClick(controlOf<QRadioButton>(window, "EF"), Qt::Key_Down);
    QVERIFY(controlOf<QRadioButton>(window, "FE")->isChecked());
    QCOMPARE(controlOf<QLabel>(window, "Label1")->text(), n("15#24 €"));
    QVERIFY(dialogs.boxes.isEmpty());
}

void TestConverterWindow::editingKeysKeepTheirMeaning() {
    ScopedConventions conventions(u',');
    ScriptedDialogs dialogs;
    ConverterWindow window(dialogs);
    type(controlOf<QLineEdit>(window, "Edit1"), QStringLiteral("123"));
    // The cursor now stands between 2 and 3, so Delete takes away the 3.
    QTest::keyClick(controlOf<QLineEdit>(window, "Edit1"), Qt::Key_Left);
    // The X11 desktop gives Delete and Escape a control character as their text.
    QTest::sendKeyEvent(QTest::Click, controlOf<QLineEdit>(window, "Edit1"), Qt::Key_Delete,
                        QString(QChar(0x7f)), Qt::NoModifier);
    // The field drops characters that do not fit an amount, but it must not swallow Delete because
    // of the control character it carries.
    QCOMPARE(controlOf<QLineEdit>(window, "Edit1")->text(), QStringLiteral("12"));
    QCOMPARE(controlOf<QLabel>(window, "Label1")->text(), QStringLiteral("1,83 €"));

    // Escape is tested in a dialog, where its effect shows: the field has to let it through for
    // the dialog to close.
    QDialog dialog;
    auto* field = new AmountField(&dialog);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    field->setFocus();
    QTest::sendKeyEvent(QTest::Click, field, Qt::Key_Escape, QString(QChar(0x1b)), Qt::NoModifier);
    QVERIFY(!dialog.isVisible());
}

void TestConverterWindow::startsEmptyAndOnTop() {
    ScriptedDialogs dialogs;
    ConverterWindow window(dialogs);
    QCOMPARE(window.windowTitle(), QStringLiteral("Convertisseur €/FF"));
    QVERIFY(window.windowFlags() & Qt::WindowStaysOnTopHint);
    QCOMPARE(window.size(), QSize(227, 82));
    // A new window shows twelve spaces, not a zero result, as nothing has been typed yet.
    QCOMPARE(controlOf<QLabel>(window, "Label1")->text(), QString(12, u' '));
    QVERIFY(controlOf<QLineEdit>(window, "Edit1")->text().isEmpty());
    QVERIFY(controlOf<QRadioButton>(window, "FE")->isChecked());
    QVERIFY(!controlOf<QRadioButton>(window, "EF")->isChecked());
    // Tab goes from the field to EF and then to FE, although FE is the button checked at the
    // start.
    QCOMPARE(nextTabStop(controlOf<QLineEdit>(window, "Edit1")),
             controlOf<QRadioButton>(window, "EF"));
    QCOMPARE(nextTabStop(controlOf<QRadioButton>(window, "EF")),
             controlOf<QRadioButton>(window, "FE"));
    QVERIFY(dialogs.boxes.isEmpty());
}

QTEST_MAIN(TestConverterWindow)
#include "tst_ConverterWindow.moc"
