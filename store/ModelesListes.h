#pragma once

#include <QAbstractListModel>
#include <QStringList>

namespace store {

// A read-only list of names that combo boxes and lists show. Read again, it changes only
// the rows whose names changed, so a view keeps its current item when that item stays.
class ModeleListe : public QAbstractListModel {
    Q_OBJECT
public:
    explicit ModeleListe(QObject* parent = nullptr);
    ~ModeleListe() override;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    const QStringList& noms() const { return m_noms; }
    // Takes these names, inserting and removing only the rows that differ.
    void setNoms(const QStringList& noms);
    // Reads the names again from where they are kept.
    virtual void recharger() = 0;

protected:
    // Reads the names again in every live model of that kind (used from one thread).
    template <typename Modele> static void rechargerLesModeles();

private:
    static void rechargerSi(bool (*estDuType)(ModeleListe*));
    QStringList m_noms;
};

template <typename Modele> void ModeleListe::rechargerLesModeles() {
    rechargerSi([](ModeleListe* modele) { return qobject_cast<Modele*>(modele) != nullptr; });
}

// The accounts of the database "Compte", as the account folder lists them.
class ModeleComptes : public ModeleListe {
    Q_OBJECT
public:
    explicit ModeleComptes(QObject* parent = nullptr);
    void recharger() override;
    // Reads the list again in every account model of the program; for whoever makes,
    // renames or deletes an account file.
    static void rechargerTous();
};

// The category list of Categorie.ini; reads it again whenever the settings save a new one.
class ModeleCategories : public ModeleListe {
    Q_OBJECT
public:
    explicit ModeleCategories(QObject* parent = nullptr);
    void recharger() override;
};

} // namespace store
