#include "AmountField.h"

#include "AmountText.h"
#include "Conventions.h"

#include <QKeyEvent>

AmountField::AmountField(QWidget* parent) : QLineEdit(parent), m_filter(keskaroAmountKey) {}

QChar keskaroAmountKey(QChar key) {
    return engine::amountKeyFilter(key, engine::conventions().decimalSeparator);
}

void AmountField::keyPressEvent(QKeyEvent* event) {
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
    if (!event->isAutoRepeat())
        emit keyReleased();
}
