#pragma once

#include <QStringList>

class QWidget;
namespace engine {
class ListModel;
}

// What the other windows read from and ask of the main window.
class MainContext {
public:
    virtual ~MainContext() = default;
    // The account and category lists that every window shows; one of each for the program,
    // so that a window open while they change follows them.
    virtual engine::ListModel& modeleComptes() = 0;
    virtual engine::ListModel& modeleCategories() = 0;
    virtual QStringList accounts() const = 0;   // the names of modeleComptes()
    virtual QStringList categories() const = 0; // the names of modeleCategories()
    virtual QStringList debitKinds() const = 0; // the items of ComboDebit
    virtual bool francDisplay() const = 0;      // the check of AfficherdescorrespondancesenFrancs1
    virtual bool alwaysOnTop() const = 0;       // the check of Toujoursaupremierplan1

    // Remembers a description and reloads the description combo box's items; the text in
    // the box stays what the user left there.
    virtual void SauvDescPerso(const QString& text) = 0;
    virtual void RefreshComboDes() = 0;
    // Lists the account files again.
    virtual void reloadAccounts() = 0;
    // Replaces the category list (the category list editor saved it).
    virtual void setCategories(const QStringList& names) = 0;
};
