#include "EngineError.h"
#include "Guard.h"
#include "ScriptedDialogs.h"

#include <QComboBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QtTest>

using engine::EngineError;

Q_DECLARE_METATYPE(std::function<void()>)

// How a window reports what a handler throws: one box with the text the user reads, and a
// line in the log, whichever way the handler was reached.
class TestGuard : public QObject {
    Q_OBJECT
private slots:
    void reportError_data();
    void reportError();
    void connectGuarded();
};

namespace {
// A window whose handlers are member functions.
class Window : public QWidget {
public:
    int calls = 0;
    void fail() {
        ++calls;
        throw EngineError(QStringLiteral("La table « x » est occupée."), EngineError::Kind::Busy);
    }
};
} // namespace

void TestGuard::reportError_data() {
    QTest::addColumn<std::function<void()>>("handler");
    QTest::addColumn<QString>("frame");
    QTest::addColumn<bool>("warning");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<bool>("logged"); // as a warning; a refused input only as a debug line
    QTest::newRow("engine error") << std::function<void()>([] {
        throw EngineError(QStringLiteral("Le disque est plein."), EngineError::Kind::DiskFull);
    }) << QString() << false << "Le disque est plein."
                                  << true;
    QTest::newRow("other exception")
        << std::function<void()>([] { throw std::runtime_error("Impossible d'imprimer."); })
        << QString() << false << "Impossible d'imprimer." << true;
    QTest::newRow("framed warning")
        << std::function<void()>([] { throw EngineError(QStringLiteral("Fichier perdu.")); })
        << QStringLiteral("La sauvegarde a échoué :\n%1\n\nRéessayez.") << true
        << "La sauvegarde a échoué :\nFichier perdu.\n\nRéessayez." << true;
    QTest::newRow("refused input") << std::function<void()>([] {
        throw EngineError(QStringLiteral("'abc' n'est pas un nombre."),
                          EngineError::Kind::RefusedInput);
    }) << QString() << false << "'abc' n'est pas un nombre."
                                   << false;
}

void TestGuard::reportError() {
    QFETCH(std::function<void()>, handler);
    QFETCH(QString, frame);
    QFETCH(bool, warning);
    QFETCH(QString, shown);
    QFETCH(bool, logged);
    ScriptedDialogs dialogs;
    QWidget parent;
    if (logged)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("error: .+"));
    else
        QTest::failOnWarning(QRegularExpression(".*"));
    try {
        handler();
    } catch (const std::exception& e) {
        ::reportError(dialogs, &parent, e, frame, warning ? ErrorBox::Warning : ErrorBox::Error);
    }
    QCOMPARE(dialogs.boxes.size(), 1);
    QCOMPARE(dialogs.boxes.first().kind, warning ? QStringLiteral("warning") : "error");
    QCOMPARE(dialogs.boxes.first().text, shown);
}

// A signal's handler that throws gets one error box over its window, be it a lambda, a
// member function or a handler that takes the signal's arguments; the others none.
void TestGuard::connectGuarded() {
    ScriptedDialogs dialogs;
    Window window;
    auto* button = new QPushButton(&window);
    auto* combo = new QComboBox(&window);
    combo->addItems({"a", "b", "c"});
    int chosen = -1;
    ::connectGuarded(button, &QPushButton::clicked, &window, dialogs, &Window::fail);
    ::connectGuarded(combo, &QComboBox::currentIndexChanged, &window, dialogs, [&](int index) {
        chosen = index;
        if (index == 2)
            throw EngineError(QStringLiteral("Choix refusé."), EngineError::Kind::RefusedInput);
    });

    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("busy error: .*occupée"));
    button->click();
    QCOMPARE(window.calls, 1);
    QCOMPARE(dialogs.texts("error"), QStringList{"La table « x » est occupée."});
    dialogs.clear();

    combo->setCurrentIndex(1);
    QCOMPARE(chosen, 1);
    QVERIFY(dialogs.boxes.isEmpty());
    combo->setCurrentIndex(2);
    QCOMPARE(chosen, 2);
    QCOMPARE(dialogs.texts("error"), QStringList{"Choix refusé."});
}

QTEST_MAIN(TestGuard)
#include "tst_Guard.moc"
