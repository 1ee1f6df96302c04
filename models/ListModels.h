#pragma once

#include <QAbstractListModel>
#include <QStringList>

namespace engine {

// A read-only list of names that combo boxes and lists show. Read again, it changes only
// the rows whose names changed, so a view keeps its current item when that item stays.
class ListModel : public QAbstractListModel {
    Q_OBJECT
public:
    explicit ListModel(QObject* parent = nullptr);
    ~ListModel() override;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    const QStringList& noms() const { return m_noms; }
    // Takes these names, inserting and removing only the rows that differ.
    void setNames(const QStringList& noms);
    // Reads the names again from where they are kept.
    virtual void reload() = 0;

protected:
    // Reads the names again in every live model of that kind (used from one thread).
    template <typename Modele> static void reloadModels();

private:
    static void reloadIf(bool (*estDuType)(ListModel*));
    QStringList m_noms;
};

template <typename Modele> void ListModel::reloadModels() {
    reloadIf([](ListModel* modele) { return qobject_cast<Modele*>(modele) != nullptr; });
}

// The accounts of the database "Compte", as the account folder lists them.
class AccountListModel : public ListModel {
    Q_OBJECT
public:
    explicit AccountListModel(QObject* parent = nullptr);
    void reload() override;
    // Reads the list again in every account model of the program; for whoever makes,
    // renames or deletes an account file.
    static void reloadAll();
};

// The category list of Categorie.ini; reads it again whenever the settings save a new one.
class CategoryListModel : public ListModel {
    Q_OBJECT
public:
    explicit CategoryListModel(QObject* parent = nullptr);
    void reload() override;
};

} // namespace engine
