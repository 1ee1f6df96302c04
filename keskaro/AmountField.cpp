/*
 * A line edit that shows each typed character to a filter before QLineEdit sees it; the filter can
 * let it through, replace it or refuse it.
 */
#include "AmountField.h"

#include "Conventions.h"
#include "Money.h"

#include <QKeyEvent>

AmountField::AmountField(QWidget* parent) : QLineEdit(parent), m_filter(keskaroAmountKey) {}

QChar keskaroAmountKey(QChar key) {
    return store::EditMontantKeyPress(key, store::conventions().decimalSeparator);
}

void AmountField::keyPressEvent(QKeyEvent* event) {
    const QString text = event->text();
    // Keys without a character (arrows, Delete) and shortcuts keep their usual meaning.
    if (!m_filter || text.size() != 1 || (event->modifiers() & Qt::ControlModifier)) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    const QChar typed = text.at(0);
    const QChar passed = m_filter(typed);
    // A null character means refused: the event is accepted so that the key does not travel on to
    // the parent widget.
    if (passed.isNull()) {
        event->accept();
        return;
    }
    if (passed == typed) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    // The replacement travels in a new event, whose acceptance is copied back because Qt looks at
    // the original.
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
