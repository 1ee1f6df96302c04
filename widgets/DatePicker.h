#pragma once

#include <QDateEdit>

// A date field with a calendar drop-down, in the short date form. Tab leaves the
// field for the next control (arrows move between day, month and year), as in the
// other date pickers of the desktop.
class DatePicker : public QDateEdit {
    Q_OBJECT
public:
    explicit DatePicker(QWidget* parent = nullptr);

protected:
    bool focusNextPrevChild(bool next) override;
};
