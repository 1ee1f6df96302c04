#include "AmountField.h"

#include "AmountText.h"
#include "Conventions.h"
#include "Guard.h"

#include <QApplication>
#include <QKeyEvent>
#include <QScopedValueRollback>
#include <QTimer>
#include <utility>

AmountField::AmountField(QWidget* parent) : QLineEdit(parent), m_filter(keskaroAmountKey) {}

QChar keskaroAmountKey(QChar key) {
    return engine::amountKeyFilter(key, engine::conventions().decimalSeparator);
}

void AmountField::setEcho(Dialogs& dialogs, QWidget* parent, std::function<void()> echo) {
    m_dialogs = &dialogs;
    m_boxParent = parent;
    m_echo = std::move(echo);
    if (m_boxDelay)
        return;
    m_boxDelay = new QTimer(this);
    m_boxDelay->setObjectName(QStringLiteral("BoxDelay"));
    m_boxDelay->setSingleShot(true);
    m_boxDelay->setInterval(PauseBeforeBox);
    connect(m_boxDelay, &QTimer::timeout, this, &AmountField::tellRefusal);
    // A text put by the window (an opening, a field emptied after an entry) is a new start.
    connect(this, &QLineEdit::textChanged, this, [this] {
        if (!m_typing)
            forgetRefusal();
    });
}

void AmountField::keyPressEvent(QKeyEvent* event) {
    const QScopedValueRollback typing(m_typing, true);
    // Still typing: the box waits for the next pause.
    if (m_boxDelay && m_boxDelay->isActive())
        m_boxDelay->start();
    const QString text = event->text();
    const QChar typed = text.size() == 1 ? text.at(0) : QChar();
    // Keys that type no character keep their usual meaning: arrows, shortcuts, and
    // Delete or Escape, whose text is a control character on some desktops.
    const bool typesCharacter = typed.isPrint() || typed == u'\b' || typed == u'\r';
    if (!m_filter || !typesCharacter || (event->modifiers() & Qt::ControlModifier)) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    const QChar passed = m_filter(typed);
    if (passed.isNull()) {
        event->accept();
        return;
    }
    if (passed == typed) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    QKeyEvent changed(event->type(), event->key(), event->modifiers(), QString(passed),
                      event->isAutoRepeat(), event->count());
    QLineEdit::keyPressEvent(&changed);
    event->setAccepted(changed.isAccepted());
}

void AmountField::keyReleaseEvent(QKeyEvent* event) {
    QLineEdit::keyReleaseEvent(event);
    if (event->isAutoRepeat())
        return;
    emit keyReleased();
    if (m_echo)
        runEcho();
}

void AmountField::runEcho() {
    try {
        m_echo();
        forgetRefusal();
    } catch (const std::exception& e) {
        const QString text = errorText(e);
        if (text == m_told || (m_pending && text == m_pendingText))
            return;
        m_pending = std::current_exception();
        m_pendingText = text;
        m_boxDelay->start();
    }
}

void AmountField::tellRefusal() {
    const std::exception_ptr pending = std::exchange(m_pending, nullptr);
    if (!pending)
        return;
    m_told = std::exchange(m_pendingText, QString());
    // The user has moved on to another control or window, or another box already says
    // it (a save that read the same text): the box would only catch the next keys.
    const QWidget* modal = QApplication::activeModalWidget();
    if (!isVisible() || window()->focusWidget() != this || (modal && modal != window()))
        return;
    guarded(*m_dialogs, m_boxParent, [&] { std::rethrow_exception(pending); });
}

void AmountField::forgetRefusal() {
    m_pending = nullptr;
    m_pendingText.clear();
    m_told.clear();
    if (m_boxDelay)
        m_boxDelay->stop();
}
