#pragma once

#include <QDate>
#include <QLineEdit>
#include <QPointer>

class QCalendarWidget;
class QFrame;
class QLabel;

// The date field of every window, shown as dd/MM/yyyy, with a calendar drop-down (the
// button at its end, Alt+Down or F4). It reads dates as people type them: 13/07/2022,
// 13/7/22, 13072022, 13/07 (this year), 13 (this month); "/", "." and "-" go on to the
// next part and never leave the field. The text is read when Enter is pressed or the
// field is left; a text that is no date is refused with a message under the field, the
// date staying what it was. "+" and "-" (on the date as shown) step a day, as the up and
// down arrows do; Page Up and Page Down step a month. Escape gives up the typing.
class DatePicker : public QLineEdit {
    Q_OBJECT
public:
    explicit DatePicker(QWidget* parent = nullptr);
    ~DatePicker() override;

    QDate date() const { return m_date; }
    void setDate(const QDate& date);
    QDate minimumDate() const { return m_minimum; }
    QDate maximumDate() const { return m_maximum; }
    void setMinimumDate(const QDate& date);
    void setMaximumDate(const QDate& date);
    void setDateRange(const QDate& earliest, const QDate& latest);

    // Reads the typed text now: false, with the message under the field, when it is refused.
    // A window that saves the date calls it first, for the shortcuts that leave the focus here.
    bool interpretText();
    // The message under the field, empty when there is none.
    QString errorText() const;
    void showCalendar();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void dateChanged(const QDate& date);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    bool edited() const;
    void showDate();
    void giveUpTyping();
    void typeSeparator();
    void step(int days, int months);
    void showError(const QString& message);
    void clearError();
    void pick(const QDate& date);

    QDate m_date;
    QDate m_minimum;
    QDate m_maximum;
    QString m_error;
    QPointer<QLabel> m_errorLabel; // in the window, so that it can stand under the field
    QFrame* m_popup = nullptr;
    QCalendarWidget* m_calendar = nullptr;
};
