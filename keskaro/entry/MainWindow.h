#pragma once

#include "ListModels.h"
#include "MainContext.h"
#include "Table.h"

#include <QMainWindow>
#include <QPointer>
#include <functional>
#include <vector>

class AmountField;
class ClickableLabel;
class Dialogs;
class QAction;
class QComboBox;
class DatePicker;
class QGroupBox;
class QLabel;
class QPushButton;
class QStatusBar;
class AboutBox;

// Keskaro's main window: operation entry, the lists that every window shows,
// the franc display flag and the menus that open every other window.
class MainWindow : public QMainWindow, public MainContext {
    Q_OBJECT
public:
    struct Options {
        bool pauseAtStart = true; // the 1000 ms pause while the splash shows
    };
    MainWindow(Dialogs& dialogs, Options options, QWidget* parent = nullptr);
    ~MainWindow() override;

    // MainContext
    engine::ListModel& modeleComptes() override { return m_comptes; }
    engine::ListModel& modeleCategories() override { return m_categories; }
    QStringList accounts() const override;
    QStringList categories() const override;
    QStringList debitKinds() const override;
    bool francDisplay() const override;
    bool alwaysOnTop() const override;
    void SauvDescPerso(const QString& text) override;
    void RefreshComboDes() override;
    void reloadAccounts() override;
    void setCategories(const QStringList& names) override;
    // Reads again what a restore replaced: accounts, categories, descriptions. The
    // description field keeps what was typed in it, never a remembered one put there.
    void donneesRemplacees();

    // Handlers and operations.
    void FormCreate();
    void FileListBox1Change();
    void BitBtn1Click();
    void AjouterOperation(const QString& compte, const QString& description, const QString& montant,
                          const QString& debit, const QString& categorie, const QDate& date);
    void EditMontantKeyUp();
    void Quitter1Click();

    // Window options, help and about.
    void Toujoursaupremierplan1Click();
    void AfficherdescorrespondancesenFrancs1Click();
    void AideKeskaro1Click();
    void ConvertiseurFrancs1Click();
    void Aproposde1Click();
    // Adds a window to those that "Toujours au premier plan" switches, in the state
    // they are in now.
    void registerTopWindow(QWidget* window);

    // Connects a menu item or a label, given by its object name, to the window it opens
    // and enables it.
    void connectCommand(const char* actionName, std::function<void()> command);
    void connectLabel(const char* labelName, bool onClick, std::function<void()> command);

    Dialogs& dialogs() const { return m_dialogs; }

    // Menu items.

private:
    void connectCommand(QAction* action, std::function<void()> command);
    void connectLabel(ClickableLabel* label, bool onClick, std::function<void()> command);

    // Controls, by their names.
    QGroupBox* GroupBox1 = nullptr;
    ClickableLabel* Label1 = nullptr;
    QComboBox* ComboDescription = nullptr;
    QLabel* Label5 = nullptr;
    QComboBox* ComboDebit = nullptr;
    QLabel* LabelMontantE = nullptr;
    AmountField* EditMontant = nullptr;
    QLabel* Label3 = nullptr;
    DatePicker* DateTime1 = nullptr;
    ClickableLabel* Label4 = nullptr;
    QComboBox* ComboCompte = nullptr;
    ClickableLabel* Label6 = nullptr;
    QComboBox* ComboCategorie = nullptr;
    QLabel* LabelMontant = nullptr;
    QPushButton* BitBtn1 = nullptr;
    QStatusBar* StatusBar1 = nullptr;
    QAction* Sauvegardes1 = nullptr;
    QAction* Synchronisation1 = nullptr;
    QAction* ImporterReleve1 = nullptr;
    QAction* AnnulerDernierImport1 = nullptr;
    QAction* Quitter1 = nullptr;
    QAction* Viremententrecatgorie1 = nullptr;
    QAction* Virementautomatiqueentrecatgorie1 = nullptr;
    QAction* Virementautomatiquesuruncompte1 = nullptr;
    QAction* Suprimermofieruncompte1 = nullptr;
    QAction* Suprimermodifierunecategorie1 = nullptr;
    QAction* ConvertiseurFrancs1 = nullptr;
    QAction* VerifierauDemarrage1 = nullptr;
    QAction* Etatcompte1 = nullptr;
    QAction* Relevdopration1 = nullptr;
    QAction* Recherchedopration1 = nullptr;
    QAction* Graphiques1 = nullptr;
    QAction* AfficherdescorrespondancesenFrancs1 = nullptr;
    QAction* Toujoursaupremierplan1 = nullptr;
    QAction* AideKeskaro1 = nullptr;
    QAction* Aproposde1 = nullptr;
    AboutBox* Form18 = nullptr;

    void buildControls();
    void buildMenus();
    void setTabOrder();
    // RefreshComboDes, the description field keeping its text.
    void reloadDescriptionsKeepingText();
    void connectOptions();
    Dialogs& m_dialogs;
    Options m_options;
    // Before the controls that show them.
    engine::AccountListModel m_comptes;
    engine::CategoryListModel m_categories;
    QList<QPointer<QWidget>> m_topWindows;
};
