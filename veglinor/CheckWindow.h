#pragma once

#include <QWidget>

class Dialogs;
class QKeyEvent;
class QLabel;
class QPlainTextEdit;
class QTimer;

namespace engine {
struct StartupCheckResult;
}

namespace veglinor {

// Veglinor's one window: the picture with the result of the log-on check over it.
class CheckWindow : public QWidget {
    Q_OBJECT
public:
    explicit CheckWindow(Dialogs& dialogs, QWidget* parent = nullptr);
    ~CheckWindow() override;

    // Gives the window the look of a check's result and starts its timers. Returns
    // true when the event loop has to run, false when the program ends at once
    // (nothing to show, or an error already told in its message box).
    bool FormCreate(const engine::StartupCheckResult& result);
    void Timer1Timer();
    void Timer2Timer();

protected:
    // Escape and Enter close the window, and so end the program.
    void keyPressEvent(QKeyEvent* event) override;

private:
    // Controls, by their names.
    QLabel* Image1 = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label3 = nullptr;
    QLabel* Label4 = nullptr;
    QLabel* Label5 = nullptr;
    QLabel* LabelDate = nullptr; // the day the balances were taken at
    QPlainTextEdit* Memo1 = nullptr;
    QTimer* Timer1 = nullptr;
    QTimer* Timer2 = nullptr;

    // Asks again for the keyboard until the window has it (see the constructor).
    static constexpr int ActivationRetryMs = 200;
    static constexpr int ActivationRetries = 25;
    static constexpr int ActivationHeldTicks = 5;
    QTimer* m_activation = nullptr;
    int m_activationTries = 0;
    int m_activeTicks = 0;

    Dialogs& m_dialogs;
};

} // namespace veglinor
