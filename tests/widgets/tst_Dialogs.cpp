#include "Dialogs.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

// The real boxes, answered by the keys a user presses: each box is found as the modal
// window it opens and answered at once, so the test never waits on it.
class TestDialogs : public QObject {
    Q_OBJECT
private slots:
    void enterAnswersTheDefault_data();
    void enterAnswersTheDefault();
};

Q_DECLARE_METATYPE(std::function<Dialogs::Answer(Dialogs&)>)

void TestDialogs::enterAnswersTheDefault_data() {
    using Ask = std::function<Dialogs::Answer(Dialogs&)>;
    QTest::addColumn<Ask>("ask");
    QTest::addColumn<int>("expected"); // Dialogs::Answer
    // Saving changes is what Enter keeps; a plain question (a deletion) stays on No.
    QTest::newRow("save changes") << Ask([](Dialogs& d) {
        return d.saveQuestion(nullptr,
                              QStringLiteral("Voulez vous sauvegarder les modifications?"));
    }) << int(Dialogs::Answer::Yes);
    QTest::newRow("question") << Ask([](Dialogs& d) {
        return d.question(nullptr, QStringLiteral("Voulez vous supprimer cet enregistrement?"));
    }) << int(Dialogs::Answer::No);
}

void TestDialogs::enterAnswersTheDefault() {
    QFETCH(std::function<Dialogs::Answer(Dialogs&)>, ask);
    QFETCH(int, expected);
    QtDialogs dialogs;
    bool found = false;
    QTimer::singleShot(0, this, [&found] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (!box && w->isVisible())
                box = qobject_cast<QMessageBox*>(w);
        }
        found = box != nullptr;
        if (box)
            QTest::keyClick(box, Qt::Key_Return);
    });
    const Dialogs::Answer answer = ask(dialogs);
    QVERIFY(found);
    QCOMPARE(int(answer), expected);
}

QTEST_MAIN(TestDialogs)
#include "tst_Dialogs.moc"
