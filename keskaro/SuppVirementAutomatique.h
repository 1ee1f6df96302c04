#pragma once

#include <QDialog>
#include <functional>

class Dialogs;
class MainContext;
class QComboBox;
class QLabel;
class QPushButton;
namespace store {
class Table;
}

// Asked for when a row of an automatic series is deleted from the statement: removes
// the whole series, the series from this occurrence on, or this occurrence only.
class TForm14 : public QDialog {
    Q_OBJECT
public:
    TForm14(MainContext& main, Dialogs& dialogs, QWidget* parent = nullptr);

    // What the statement gives: its table positioned on the row to delete, the account
    // it shows, and the recomputation of its balances.
    void setStatement(store::Table* compteAff, std::function<QString()> compte,
                      std::function<void()> raffTotal);

    int ShowModal();

    void FormActivate();
    void BitBtn1Click();

    QLabel* Label1 = nullptr;
    QComboBox* ComboBox1 = nullptr;
    QPushButton* BitBtn1 = nullptr;

private:
    Dialogs& m_dialogs;
    store::Table* m_compteAff = nullptr;
    std::function<QString()> m_compte;
    std::function<void()> m_raffTotal;
};
