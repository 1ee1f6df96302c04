#pragma once

#include "CategoryTotals.h"
#include "PrintedDocument.h"

#include <QDate>
#include <QDialog>
#include <memory>
#include <vector>

class Dialogs;
class MainContext;
class QComboBox;
class DatePicker;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QTextEdit;

// "Etat du compte": the balance of one account at a date, the balance of every category
// over all accounts with its debits and credits since a start date, a sum and difference
// of categories typed by the user, and the printing of that state.
class AccountStateWindow : public QDialog {
    Q_OBJECT
public:
    AccountStateWindow(MainContext& main, Dialogs& dialogs, QWidget* parent = nullptr);

    int ShowModal();

    // Handlers.
    void FormCreate();
    void FormActivate();
    void ComboCompteChange();
    void DateTime1Change(); // both date pickers
    void Edit1Change();
    void BtnImprimerClick();

    // The account balance and the category lines, then their layout.
    void RaffEtat();
    // Evaluates the expression of Edit1 on the balances of the last refresh.
    void CalCategori();
    // What the print button prints, composed again now: the balance at the date of the
    // state and the category lines of the last refresh.
    PrintedDocument documentImprime();
    // The account, the day of its state, the first day of the category sums, and every
    // account the sums run over.
    QString compte() const;
    QDate date() const;
    QDate debut() const;
    QStringList comptes() const;

    // The category balances of the last refresh, in the order of the category list.
    const std::vector<engine::CategoryBalance>& soldesCategories() const { return m_soldes; }

private:
    // Controls, by their names.
    QLabel* Label1 = nullptr;
    QComboBox* ComboCompte = nullptr;
    QLabel* Label2 = nullptr;
    DatePicker* DateTime1 = nullptr;
    QLabel* LabelEtat = nullptr;
    QLabel* Label3 = nullptr;
    QLabel* Label4 = nullptr;
    DatePicker* DateTimeDebut = nullptr;
    QScrollArea* ListeCategories = nullptr; // holds the lines "LabelCateg" + i
    QLineEdit* Edit1 = nullptr;
    QLabel* Label6 = nullptr;
    QPushButton* BtnImprimer = nullptr;
    QPushButton* BtnExporter = nullptr;
    QTextEdit* RichEdit1 = nullptr; // the text to print, never shown

    void buildControls();
    void placeControls(int lineCount);
    void fitWidth();
    void composePrint(double solde);

    MainContext& m_main;
    Dialogs& m_dialogs;
    std::vector<engine::CategoryBalance> m_soldes;
};
