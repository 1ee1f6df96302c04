#pragma once

#include "Categories.h"

#include <QDialog>
#include <QStringList>
#include <vector>

class Dialogs;
class MainContext;
class QAction;
class QLabel;
class QListWidget;
class QMenu;
class CategoryReplacementDialog;

// "Modifier, ajouter une catégorie": edits the category list. Changes stay in the window
// until it closes; saving writes the list and rewrites the operations of every account.
class CategoryListEditor : public QDialog {
    Q_OBJECT
public:
    CategoryListEditor(MainContext& main, Dialogs& dialogs, CategoryReplacementDialog& choix,
                       QWidget* parent);

    int ShowModal();
    void FormActivate();
    void Ajouterunecategorie1Click();
    void Modifierlenomdecettecategorie1Click();
    void Supprimercettecategorie1Click();
    // True when the window may close; saves first when the user asks for it.
    bool FormCloseQuery();
    void reject() override;

    QStringList entries() const;
    bool modified() const { return m_modified; }
    // Each category read at activation and the final name its operations take.
    engine::CategoryMapping finalMapping() const;

private:
    // Controls, by their names.
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QListWidget* ListBox1 = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QAction* Ajouterunecategorie1 = nullptr;
    QAction* Supprimercettecategorie1 = nullptr;
    QAction* Modifierlenomdecettecategorie1 = nullptr;

    // One category followed from activation to closing, whatever its names in between.
    struct Record {
        QString original; // as read at activation; empty for a category added since
        QString current;
        bool deleted = false;
        int receiver = -1; // for a deleted category: the record that takes its operations
    };
    void SauvCategories();
    int recordAt(int row) const;
    int addEntry(const QString& name, const QString& original);
    bool nameRefused(const QString& name); // tells why, when it refuses
    QString finalName(int record) const;

    MainContext& m_main;
    Dialogs& m_dialogs;
    CategoryReplacementDialog& m_choix;
    std::vector<Record> m_records;
    bool m_modified = false;
    // The final names of the last save of this showing that reached the record of
    // changes: a later save records only what changed since.
    engine::CategoryMapping m_enregistre;
};
