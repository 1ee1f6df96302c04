#pragma once

#include <QLineEdit>
#include <exception>
#include <functional>

class Dialogs;
class QTimer;

// An amount entry field: each typed character goes through a key filter first (the
// character to insert, or a null QChar to drop the key), and every key release is
// told, for the franc echo beside the field.
class AmountField : public QLineEdit {
    Q_OBJECT
public:
    using KeyFilter = std::function<QChar(QChar)>;
    explicit AmountField(QWidget* parent = nullptr);
    void setKeyFilter(KeyFilter filter) { m_filter = std::move(filter); }

    // Runs echo at each key release. A text that echo refuses (it throws) is told in the
    // error box over parent once the typing pauses, so that no key typed meanwhile is
    // lost in the box, and once only: the keys that leave the text as it is (the one that
    // closed the box, Enter, Escape, Tab, the arrows) do not bring it back.
    void setEcho(Dialogs& dialogs, QWidget* parent, std::function<void()> echo);
    // The pause, in milliseconds; the timer is the field's child "BoxDelay".
    static constexpr int PauseBeforeBox = 700;

signals:
    void keyReleased();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    void runEcho();
    void tellRefusal();
    void forgetRefusal();

    KeyFilter m_filter;
    std::function<void()> m_echo;
    Dialogs* m_dialogs = nullptr;
    QWidget* m_boxParent = nullptr;
    QTimer* m_boxDelay = nullptr;
    std::exception_ptr m_pending; // refused, not told yet
    QString m_pendingText;
    QString m_told; // the refusal told for the text as it stands
    bool m_typing = false;
};

// The key filter of Keskaro's amount fields, with the desktop's decimal separator.
QChar keskaroAmountKey(QChar key);
