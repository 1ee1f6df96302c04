#pragma once

#include "Search.h"

#include <QAbstractTableModel>
#include <vector>

namespace engine {

// The rows a search found, as a grid shows them: account, date, description, category,
// amount, type and validation mark. Sorted by any column, each way; rows of equal keys
// keep the date order. Texts sort without regard to case or accents.
class SearchResultsModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Colonne { Compte, Date, Description, Categorie, Montant, Type, Val, NombreColonnes };

    explicit SearchResultsModel(QObject* parent = nullptr);

    void vider();
    // Appends rows as they come; the sort in force is applied again by trier().
    void ajouter(std::vector<FoundOperation> lignes);
    // Puts the rows in the order of the last sort asked for.
    void trier();

    const FoundOperation& operation(int row) const { return m_lignes[static_cast<size_t>(row)]; }
    const std::vector<FoundOperation>& lignes() const { return m_lignes; } // as shown
    int nombre() const { return static_cast<int>(m_lignes.size()); }
    double total() const; // the amounts shown, added up to the cent

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

private:
    void reorder();
    std::vector<FoundOperation> m_lignes;
    long long m_centimes = 0;
    int m_colonne = Date;
    Qt::SortOrder m_ordre = Qt::AscendingOrder;
};

} // namespace engine
