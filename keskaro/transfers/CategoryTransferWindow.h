#pragma once

#include <QDialog>

class AmountField;
class Dialogs;
class MainContext;
class QComboBox;
class QLabel;
class QPushButton;
class CategoryTransferRemovalDialog;

// A one-off transfer of an amount from one category to another, dated today.
class CategoryTransferWindow : public QDialog {
    Q_OBJECT
public:
    CategoryTransferWindow(MainContext& main, Dialogs& dialogs, QWidget* parent = nullptr);

    int ShowModal();
    // The removal window that "Supprimer un virement" opens.
    void setRemovalWindow(CategoryTransferRemovalDialog* window) { m_removal = window; }

    void FormActivate();
    void EditValKeyUp();
    void BtnValiderClick();
    void BitBtn1Click();

private:
    // Controls, by their names.
    QLabel* Label1 = nullptr;
    QComboBox* ComboCategorie = nullptr;
    QLabel* Label2 = nullptr;
    QComboBox* ComboCategorie1 = nullptr;
    QLabel* Label3 = nullptr;
    AmountField* EditVal = nullptr;
    QLabel* Label4 = nullptr;
    QLabel* LabelMontant = nullptr;
    QPushButton* BtnValider = nullptr;
    QPushButton* BitBtn1 = nullptr;

    MainContext& m_main;
    Dialogs& m_dialogs;
    CategoryTransferRemovalDialog* m_removal = nullptr;
};
