/*
 * Drives the converter window key by key and click by click, then checks the entry field, the
 * result label and the message boxes recorded by the scripted dialogs. Each test builds its own
 * window, so no typed text carries over from one test to the next. Tests that type an amount first
 * set the decimal separator through ScopedConventions. The functions ending in _data supply rows,
 * and Qt Test runs the matching test once for each row.
 */
#include "AmountField.h"
#include "Conventions.h"
#include "ConvertisseurEuro.h"
#include "Fixture.h"
#include "Money.h"

#include <QDialog>
#include <QLabel>
#include <QRadioButton>
#include <QtTest>

class TestZorvane : public QObject {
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
    for (const QChar c : keys) {
        if (c == u'\b')
            QTest::keyClick(field, Qt::Key_Backspace);
        else
            QTest::keyClicks(field, QString(c));
    }
}

// Follows Qt's focus chain, skipping widgets that do not take the Tab key. The chain is a ring, so
// the result is the starting widget itself when no other one qualifies.
QWidget* nextTabStop(QWidget* from) {
    QWidget* w = from->nextInFocusChain();
    while (w != from && !(w->focusPolicy() & Qt::TabFocus))
        w = w->nextInFocusChain();
    return w;
}
} // namespace

void TestZorvane::typing_data() {
    QTest::addColumn<QChar>("sep");
    QTest::addColumn<bool>("toFrancs");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QStringList>("refused"); // the texts refused, key after key

    for (const QChar sep : {u',', u'.'}) {
        // The separator is part of the row's name, so the two passes of the loop give distinct
        // names such as "lone minus ," and "lone minus .".
        const auto row = [sep](const char* name) -> QTestData& {
            return QTest::addRow("%s %c", name, char(sep.unicode()));
        };
        // '#' marks the place of the decimal separator in an expected text: "15#24 €" becomes
        // "15,24 €" or "15.24 €".
        const auto n = [sep](QString text) { return text.replace(u'#', sep); };
        // At 6.55957 francs to the euro, 100 / 6.55957 = 15.2449, shown as 15.24.
        row("100 francs") << sep << false << "100"
                          << "100" << n("15#24 €") << QStringList();
        row("10 euros") << sep << true << "10"
                        << "10" << n("65#60 FF") << QStringList();
        row("1000 francs") << sep << false << "1000"
                           << "1000" << n("152#45 €") << QStringList();
        // A minus sign alone counts as zero and is not refused, so a negative amount can be begun
        // without a box.
        row("lone minus") << sep << true << "-"
                          << "-" << n("0#00 FF") << QStringList();
        row("minus five") << sep << true << "-5"
                          << "-5" << n("-32#80 FF") << QStringList();
        // One Backspace clears the whole field, not just the last digit.
        row("backspace empties") << sep << false << "1234\b"
                                 << "" << n("0#00 €") << QStringList();
        // Backspace removes 98, so only the 7 typed afterwards is converted: 7 x 6.55957 = 45.917.
        row("backspace in the middle") << sep << true << "98\b7"
                                       << "7" << n("45#92 FF") << QStringList();
        row("letters dropped") << sep << false << "1a2+b"
                               << "12" << n("1#83 €") << QStringList();
    }
    // The comma always becomes a period, which only a desktop with the period reads.
    QTest::addRow("comma as period .") << QChar(u'.') << true << "1,5"
                                       << "1.5"
                                       << "9.84 FF" << QStringList{"1."};
    // Only "1" can be read here, so the label keeps its 6,56 while "1." and "1.5" are refused in
    // turn.
    QTest::addRow("comma as period ,") << QChar(u',') << true << "1,5"
                                       << "1.5"
                                       << "6,56 FF" << QStringList{"1.", "1.5"};
    // "1.2" is still a number and gives 0.18; the second period makes each later text refused, and
    // the label stays there.
    QTest::addRow("1.2.3 .") << QChar(u'.') << false << "1.2.3"
                             << "1.2.3"
                             << "0.18 €" << QStringList{"1.", "1.2.", "1.2.3"};
    QTest::addRow("1.2.3 ,") << QChar(u',') << false << "1.2.3"
                             << "1.2.3"
                             << "0,15 €" << QStringList{"1.", "1.2", "1.2.", "1.2.3"};
    // The converter reads the text as typed: a trailing separator is no number yet.
    QTest::addRow("trailing separator") << QChar(u'.') << true << "12."
                                        << "12."
                                        << "78.71 FF" << QStringList{"12."};
}

void TestZorvane::typing() {
    QFETCH(QChar, sep);
    QFETCH(bool, toFrancs);
    QFETCH(QString, keys);
    QFETCH(QString, field);
    QFETCH(QString, label);
    QFETCH(QStringList, refused);

    // Made before the window and destroyed after it, so the separator and the dialogs are in place
    // for the window's whole life.
    ScopedConventions conventions(sep);
    ScriptedDialogs dialogs;
    TConver window(dialogs);
    (toFrancs ? window.EF : window.FE)->setChecked(true);
    // Drops whatever choosing the direction may have recorded, so that only the typed keys are
    // counted below.
    dialogs.clear();

    type(window.Edit1, keys);
    QCOMPARE(window.Edit1->text(), field);
    QCOMPARE(window.Label1->text(), label);
    QStringList expected;
    for (const QString& text : refused)
        expected << store::notANumberMessage(text);
    QCOMPARE(dialogs.texts(QStringLiteral("error")), expected);
    // The comparison above sees error boxes only; the total count also rules out a box of another
    // kind.
    QCOMPARE(dialogs.boxes.size(), expected.size());
}

void TestZorvane::directionSwitch_data() {
    QTest::addColumn<QChar>("sep");
    QTest::newRow(",") << QChar(u',');
    QTest::newRow(".") << QChar(u'.');
}

void TestZorvane::directionSwitch() {
    QFETCH(QChar, sep);
    ScopedConventions conventions(sep);
    ScriptedDialogs dialogs;
    TConver window(dialogs);
    // The clicks and the focus change below need a window that is really on screen.
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const auto n = [sep](QString text) { return text.replace(u'#', sep); };

    type(window.Edit1, QStringLiteral("100"));
    QCOMPARE(window.Label1->text(), n("15#24 €"));

    // A click on a round button converts the same text again at once.
    QTest::mouseClick(window.EF, Qt::LeftButton);
    QVERIFY(window.EF->isChecked());
    // 100 x 6.55957 = 655.957, rounded to 655.96.
    QCOMPARE(window.Label1->text(), n("655#96 FF"));

    // A click on the other direction's label selects nothing.
    QTest::mouseClick(window.Label3, Qt::LeftButton);
    QVERIFY(window.EF->isChecked());
    QCOMPARE(window.Label1->text(), n("655#96 FF"));

    // The arrow keys move the choice too, and convert.
    window.EF->setFocus();
    QTest::keyClick(window.EF, Qt::Key_Down);
    QVERIFY(window.FE->isChecked());
    QCOMPARE(window.Label1->text(), n("15#24 €"));
    QVERIFY(dialogs.boxes.isEmpty());
}

void TestZorvane::editingKeysKeepTheirMeaning() {
    ScopedConventions conventions(u',');
    ScriptedDialogs dialogs;
    TConver window(dialogs);
    type(window.Edit1, QStringLiteral("123"));
    QTest::keyClick(window.Edit1, Qt::Key_Left);
    // The X11 desktop gives Delete and Escape a control character as their text.
    QTest::sendKeyEvent(QTest::Click, window.Edit1, Qt::Key_Delete, QString(QChar(0x7f)),
                        Qt::NoModifier);
    // Left puts the cursor before the 3, so Delete removes that digit: 12 / 6.55957 = 1.829.
    QCOMPARE(window.Edit1->text(), QStringLiteral("12"));
    QCOMPARE(window.Label1->text(), QStringLiteral("1,83 €"));

    QDialog dialog;
    auto* field = new AmountField(&dialog);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    field->setFocus();
    QTest::sendKeyEvent(QTest::Click, field, Qt::Key_Escape, QString(QChar(0x1b)), Qt::NoModifier);
    // The field must let Escape through to the dialog, which closes on it; a key swallowed by the
    // filter would leave it open.
    QVERIFY(!dialog.isVisible());
}

void TestZorvane::startsEmptyAndOnTop() {
    ScriptedDialogs dialogs;
    TConver window(dialogs);
    QCOMPARE(window.windowTitle(), QStringLiteral("Convertisseur €/FF"));
    QVERIFY(window.windowFlags() & Qt::WindowStaysOnTopHint);
    QCOMPARE(window.size(), QSize(227, 82));
    // Before any key the label holds twelve spaces, neither an empty text nor a converted zero.
    QCOMPARE(window.Label1->text(), QString(12, u' '));
    QVERIFY(window.Edit1->text().isEmpty());
    QVERIFY(window.FE->isChecked());
    QVERIFY(!window.EF->isChecked());
    QCOMPARE(nextTabStop(window.Edit1), window.EF);
    QCOMPARE(nextTabStop(window.EF), window.FE);
    QVERIFY(dialogs.boxes.isEmpty());
}

QTEST_MAIN(TestZorvane)
#include "tst_Zorvane.moc"
