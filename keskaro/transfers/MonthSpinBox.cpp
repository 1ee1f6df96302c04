/*
 * Holds a month count between engine::MoisMin and engine::MoisMax, letting unfinished text stand
 * while it is typed: validate refuses foreign characters at once, and fixup repairs the rest.
 */
#include "MonthSpinBox.h"

#include "Conventions.h"
#include "Transfers.h"

MonthSpinBox::MonthSpinBox(QWidget* parent) : QSpinBox(parent) {
    setRange(engine::MoisMin, engine::MoisMax);
    setValue(engine::MoisMin);
}

QValidator::State MonthSpinBox::validate(QString& text, int&) const {
    const QChar sep = engine::conventions().decimalSeparator;
    for (const QChar c : text) {
        if (!(c.isDigit() && c.unicode() < 128) && c != u'-' && c != u'+' && c != sep)
            return QValidator::Invalid;
    }
    // An empty text, 30 or a lone minus sign is Intermediate, so it can stay until fixup replaces
    // it; only a whole number in range is Acceptable.
    bool ok = false;
    const int value = text.toInt(&ok);
    return ok && value >= minimum() && value <= maximum() ? QValidator::Acceptable
                                                          : QValidator::Intermediate;
}

void MonthSpinBox::fixup(QString& text) const {
    text = QString::number(engine::monthsWithin(text));
}
