#pragma once

#include "MainContext.h"
#include "ModelesListes.h"

#include <QStringList>
#include <memory>

// The main window as a window tested alone sees it: the accounts as set, the folder's
// categories (read when asked), both debit kinds, no franc echo unless asked; commands do
// nothing.
class FakeMain : public MainContext {
public:
    FakeMain();
    ~FakeMain() override;
    bool francs = false;
    void setComptes(const QStringList& comptes); // "Courant" until then
    store::ModeleListe& modeleComptes() override { return *m_comptes; }
    store::ModeleListe& modeleCategories() override;
    QStringList accounts() const override;
    QStringList categories() const override;
    QStringList debitKinds() const override;
    bool francDisplay() const override { return francs; }
    bool alwaysOnTop() const override { return false; }
    void SauvDescPerso(const QString&) override {}
    void RefreshComboDes() override {}
    void reloadAccounts() override {}
    void setCategories(const QStringList&) override {}

private:
    std::unique_ptr<store::ModeleListe> m_comptes;
    std::unique_ptr<store::ModeleCategories> m_categories;
};
