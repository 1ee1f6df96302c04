#pragma once

#include <QDialog>

class AmountField;
class Dialogs;
class MainContext;
class QComboBox;
class DatePicker;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class MonthSpinBox;

// An automatic credit or debit on one account, repeated every N months from a start
// date to an end date, all occurrences written at once as operations of the account.
class AccountSeriesWindow : public QDialog {
    Q_OBJECT
public:
    AccountSeriesWindow(MainContext& main, Dialogs& dialogs, QWidget* parent = nullptr);

    int ShowModal();

    void FormCreate();
    void FormActivate();
    void CreditBoxClick();
    void RadioButton2Click();
    void EditValKeyUp();
    void BtnValiderClick();

    QLabel* v = nullptr;

private:
    // Controls, by their names.
    QGroupBox* GroupBox1 = nullptr;
    QRadioButton* CreditBox = nullptr;
    QRadioButton* RadioButton2 = nullptr;
    QLabel* Label2 = nullptr;
    QComboBox* ComboCompte = nullptr;
    QLabel* Label7 = nullptr;
    QComboBox* ComboCategorie = nullptr;
    QLabel* Label3 = nullptr;
    AmountField* EditVal = nullptr;
    QLabel* Label4 = nullptr;
    QLabel* LabelMontant = nullptr;
    QLabel* Label5 = nullptr;
    DatePicker* DateTimeDebut = nullptr;
    QLabel* Label6 = nullptr;
    DatePicker* DateTimeFin = nullptr;
    MonthSpinBox* SpinEdit1 = nullptr;
    QLabel* Label8 = nullptr;
    QLabel* Label1 = nullptr;
    QLineEdit* EditDescription = nullptr;
    QPushButton* BtnValider = nullptr;

    void followDirection();
    MainContext& m_main;
    Dialogs& m_dialogs;
};
