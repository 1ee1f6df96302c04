#pragma once

#include <QDialog>

class Dialogs;
class MainContext;
class QAction;
class QLabel;
class QListWidget;
class QMenu;

// "Personnalisation du menu description": the user's own description list of perso.ini.
// Every command writes to the file at once.
class DescriptionListEditor : public QDialog {
    Q_OBJECT
public:
    DescriptionListEditor(MainContext& main, Dialogs& dialogs, QWidget* parent);

    int ShowModal();
    void FormActivate();
    void Ajouterunedescription1Click();
    void Modifierlenomdecettedescription1Click();
    void Supprimercettedescription1Click();
    bool FormCloseQuery();
    void reject() override;

private:
    // Controls, by their names.
    QLabel* Label1 = nullptr;
    QListWidget* ListBox1 = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QAction* Ajouterunedescription1 = nullptr;
    QAction* Supprimercettedescription1 = nullptr;
    QAction* Modifierlenomdecettedescription1 = nullptr;

    MainContext& m_main;
    Dialogs& m_dialogs;
};
