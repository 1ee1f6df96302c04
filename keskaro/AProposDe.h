#pragma once

#include <QDialog>

class ClickableLabel;
class Dialogs;
class QLabel;

// The about box: Keskaro's picture with its name, version and author.
class TForm18 : public QDialog {
    Q_OBJECT
public:
    TForm18(Dialogs& dialogs, QWidget* parent);
    int ShowModal();

private:
    // Controls, by their names.
    ClickableLabel* Image1 = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label3 = nullptr;
    QLabel* Label4 = nullptr;

    Dialogs& m_dialogs;
};
