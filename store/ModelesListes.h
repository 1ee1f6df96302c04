#pragma once

#include <QAbstractListModel>
#include <QStringList>

namespace store {

// A read-only list of names that combo boxes and lists show. Read again, it changes only
// the rows whose names changed, so a view keeps its current item when that item stays.
class ModeleListe : public QAbstractListModel {
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    const QStringList& noms() const { return m_noms; }
    // Takes these names, inserting and removing only the rows that differ.
    void setNoms(const QStringList& noms);
    // Reads the names again from where they are kept.
    virtual void recharger() = 0;

private:
    QStringList m_noms;
};

// The accounts of the database "Compte", as the account folder lists them.
class ModeleComptes : public ModeleListe {
    Q_OBJECT
public:
    explicit ModeleComptes(QObject* parent = nullptr);
    ~ModeleComptes() override;
    void recharger() override;
    // Reads the list again in every account model of the program; for whoever makes,
    // renames or deletes an account file.
    static void rechargerTous();
};

// The category list of Categorie.ini. Settings::saveCategories refreshes every one.
class ModeleCategories : public ModeleListe {
    Q_OBJECT
public:
    explicit ModeleCategories(QObject* parent = nullptr);
    ~ModeleCategories() override;
    void recharger() override;
    static void rechargerTous();
};

} // namespace store
