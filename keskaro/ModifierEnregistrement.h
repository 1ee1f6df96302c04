#pragma once

#include <QDialog>

class AmountField;
class Dialogs;
class MainContext;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QPushButton;

namespace store {
class Table;
}

// Changes one operation of an account, read from and written back through the
// statement's table handle: description, debit kind, amount, date, category and account.
class TForm9 : public QDialog {
    Q_OBJECT
public:
    TForm9(MainContext& main, Dialogs& dialogs, store::Table& compteAff, QWidget* parent = nullptr);
    ~TForm9() override;

    int ShowModal();

    // Handlers.
    void FormActivate();
    void EditMontantKeyUp();
    void BitBtn1Click();

    // The operation's account while the editor is open.
    const QString& compte() const { return m_compte; }

    // Controls, by their names.
    QGroupBox* GroupBox1 = nullptr;
    QLabel* Label1 = nullptr;
    QComboBox* ComboDescription = nullptr;
    QLabel* Label5 = nullptr;
    QComboBox* ComboDebit = nullptr;
    QLabel* Label2 = nullptr;
    AmountField* EditMontant = nullptr;
    QLabel* Label3 = nullptr;
    QDateEdit* DateTime1 = nullptr;
    QLabel* Label4 = nullptr;
    QComboBox* ComboCompte = nullptr;
    QLabel* Label6 = nullptr;
    QComboBox* ComboCategorie = nullptr;
    QLabel* LabelMontant = nullptr;
    QPushButton* BitBtn1 = nullptr;

private:
    void buildControls();
    void reopenOwnAccount();

    MainContext& m_main;
    Dialogs& m_dialogs;
    store::Table& m_compteAff;
    QString m_compte;
};
