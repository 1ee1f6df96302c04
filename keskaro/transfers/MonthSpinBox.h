#pragma once

#include <QSpinBox>

// The number of months of a transfer series, 1 to 24. Digits, signs and the decimal
// separator may be typed; whatever is left when the field is interpreted (focus lost,
// Enter, interpretText) is brought into range: below 1 gives 1, above 24 gives 24, a
// text that is no whole number gives 1.
class MonthSpinBox : public QSpinBox {
    Q_OBJECT
public:
    explicit MonthSpinBox(QWidget* parent = nullptr);

protected:
    QValidator::State validate(QString& text, int& pos) const override;
    void fixup(QString& text) const override;
};
