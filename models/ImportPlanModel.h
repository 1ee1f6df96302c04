#pragma once

#include <QAbstractTableModel>
#include <QStringList>
#include <memory>

namespace engine {
class ImportPlan;
}

// The lines of an import plan for the import window's grid: one row per bank line, its
// check box switching it on or off, its match and the fields of the operation it becomes
// editable in place. Changes go to the plan through its own operations.
class ImportPlanModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Colonne {
        Importer,
        Etat,
        Date,
        Libelle,
        Montant,
        Operation,
        Description,
        Categorie,
        Debit,
        NombreColonnes
    };
    // The texts that an editor of the cell offers (QStringList); for the matched operation
    // the edit value is the index in that list.
    static constexpr int ChoixRole = Qt::UserRole + 1;

    explicit ImportPlanModel(QObject* parent = nullptr);
    ~ImportPlanModel() override;

    // The plan shown, which the model keeps (see TableModel.h); nullptr for none.
    void setPlan(std::unique_ptr<engine::ImportPlan> plan, const QStringList& categories,
                 const QStringList& debitKinds);
    engine::ImportPlan* plan() const { return m_plan.get(); }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

signals:
    // A line was switched, matched or edited: totals and balances change.
    void planModifie();

private:
    void rowsChanged(int first, int last);
    std::unique_ptr<engine::ImportPlan> m_plan;
    QStringList m_categories;
    QStringList m_debitKinds;
};
