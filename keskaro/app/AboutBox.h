#pragma once

#include <QDialog>

class ClickableLabel;
class Dialogs;
class QLabel;

// The about box: Keskaro's picture with its name, version and author.
class AboutBox : public QDialog {
    Q_OBJECT
public:
    AboutBox(Dialogs& dialogs, QWidget* parent);
    int ShowModal();

private:
    // Controls, by their names.
    ClickableLabel* Image1 = nullptr;

    Dialogs& m_dialogs;
};
