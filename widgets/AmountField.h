#pragma once

#include <QLineEdit>
#include <functional>

// An amount entry field: each typed character goes through a key filter first (the
// character to insert, or a null QChar to drop the key), and every key release is
// told, for the franc echo beside the field.
class AmountField : public QLineEdit {
    Q_OBJECT
public:
    using KeyFilter = std::function<QChar(QChar)>;
    explicit AmountField(QWidget* parent = nullptr);
    void setKeyFilter(KeyFilter filter) { m_filter = std::move(filter); }

signals:
    void keyReleased();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    KeyFilter m_filter;
};

// The key filter of Keskaro's amount fields, with the desktop's decimal separator.
QChar keskaroAmountKey(QChar key);
