/*
 * Declares the window that enters a repeating transfer between two categories. FormCreate sets the
 * dates at construction, FormActivate resets the rest at each ShowModal, and the other handlers
 * answer the amount field and the two buttons.
 */
#pragma once

#include <QDialog>

class AmountField;
class Dialogs;
class MainContext;
class QComboBox;
class DatePicker;
class QLabel;
class QPushButton;
class MonthSpinBox;
class CategoryTransferRemovalDialog;

// A transfer between two categories repeated every N months from a start date to an
// end date, all occurrences written at once.
class CategorySeriesWindow : public QDialog {
    Q_OBJECT
public:
    // Both references are kept for the life of the window, so the main context and the dialogs
    // must outlive it.
    CategorySeriesWindow(MainContext& main, Dialogs& dialogs, QWidget* parent = nullptr);

    int ShowModal();
    // Keeps the pointer without taking ownership. The window given must exist as long as the
    // delete button can be pressed; null makes that button do nothing.
    void setRemovalWindow(CategoryTransferRemovalDialog* window) { m_removal = window; }

    void FormCreate();
    void FormActivate();
    void EditValKeyUp();
    void BtnValiderClick();
    void BitBtn1Click();

    QLabel* v = nullptr;

private:
    // Controls, by their names.
    QLabel* Label1 = nullptr;
    QComboBox* ComboCategorie = nullptr;
    QLabel* ValComptDebit = nullptr;
    QLabel* Label2 = nullptr;
    QComboBox* ComboCategorie1 = nullptr;
    QLabel* ValComptCredit = nullptr;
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
    QPushButton* BitBtn1 = nullptr;
    QPushButton* BtnValider = nullptr;

    MainContext& m_main;
    Dialogs& m_dialogs;
    CategoryTransferRemovalDialog* m_removal = nullptr;
};
