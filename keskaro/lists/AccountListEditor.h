#pragma once

#include <QDialog>

class Dialogs;
class MainContext;
class QAction;
class QLabel;
class QListWidget;
class QMenu;

// "Modifier, ajouter un compte": creates an account from the model table or deletes one.
// Each command takes effect at once on the files of the account folder.
class AccountListEditor : public QDialog {
    Q_OBJECT
public:
    AccountListEditor(MainContext& main, Dialogs& dialogs, QWidget* parent);

    int ShowModal();
    void FormActivate();
    void Ajouterunecategorie1Click();
    void Supprimercettecategorie1Click();
    void Exportercecompte1Click();

private:
    // Controls, by their names.
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QListWidget* ListBox1 = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QAction* Ajouterunecategorie1 = nullptr;
    QAction* Supprimercettecategorie1 = nullptr;
    QAction* Exportercecompte1 = nullptr;

    void refreshLists();
    MainContext& m_main;
    Dialogs& m_dialogs;
};
