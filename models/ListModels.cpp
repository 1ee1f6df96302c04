/*
 * Keeps the name lists shown by views in step with the stored accounts and categories. Each model
 * enters a shared list when built and leaves it when destroyed, and reloadIf walks that list to
 * refresh one kind of model. A reload passes the fresh names to setNames, which edits the rows in
 * place instead of resetting the model, so views can keep their selection.
 */
#include "ListModels.h"

#include "Accounts.h"
#include "Paths.h"
#include "Settings.h"
#include "SettingsEvents.h"

#include <QList>

namespace engine {

namespace {
QList<ListModel*>& liveModels() {
    static QList<ListModel*> models;
    return models;
}
} // namespace

ListModel::ListModel(QObject* parent) : QAbstractListModel(parent) {
    liveModels().append(this);
}

ListModel::~ListModel() {
    liveModels().removeOne(this);
}

void ListModel::reloadIf(bool (*estDuType)(ListModel*)) {
    // A copy: a model reloaded could make or delete another through a view's signal.
    const QList<ListModel*> models = liveModels();
    for (ListModel* model : models) {
        // contains must come first: the copy may hold a pointer to a model deleted meanwhile,
        // which estDuType must not receive.
        if (liveModels().contains(model) && estDuType(model))
            model->reload();
    }
}

int ListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_noms.size());
}

QVariant ListModel::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid) ||
        (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    return m_noms.at(index.row());
}

// Each pass either settles row i or removes rows, so the loop ends even with duplicates. From A,
// B, C to A, C, D: A stays, B is removed, C stays and D is appended.
void ListModel::setNames(const QStringList& noms) {
    // The rows before i hold the new names.
    qsizetype i = 0;
    while (i < m_noms.size() || i < noms.size()) {
        const int row = static_cast<int>(i);
        if (i >= noms.size()) {
            beginRemoveRows({}, row, static_cast<int>(m_noms.size()) - 1);
            m_noms.resize(i);
            endRemoveRows();
        } else if (i >= m_noms.size()) {
            beginInsertRows({}, row, static_cast<int>(noms.size()) - 1);
            m_noms += noms.mid(i);
            endInsertRows();
        } else if (m_noms[i] == noms[i]) {
            ++i;
        } else if (noms.indexOf(m_noms[i], i) < 0) { // gone
            beginRemoveRows({}, row, row);
            m_noms.removeAt(i);
            endRemoveRows();
        } else if (m_noms.indexOf(noms[i], i) < 0) { // new
            beginInsertRows({}, row, row);
            m_noms.insert(i, noms[i]);
            endInsertRows();
            ++i;
        } else { // both further on: the order changed, the row takes its new name
            m_noms[i] = noms[i];
            emit dataChanged(index(row), index(row), {Qt::DisplayRole, Qt::EditRole});
            ++i;
        }
    }
}

AccountListModel::AccountListModel(QObject* parent) : ListModel(parent) {
    // Called here, not in the ListModel constructor, where a virtual call would not reach this
    // class.
    reload();
}

void AccountListModel::reload() {
    setNames(accountNames(Paths::compteFolder()));
}

void AccountListModel::reloadAll() {
    reloadModels<AccountListModel>();
}

CategoryListModel::CategoryListModel(QObject* parent) : ListModel(parent) {
    reload();
    // With this as the receiver, Qt drops the connection when the model is destroyed.
    connect(&SettingsEvents::instance(), &SettingsEvents::categoriesSaved, this,
            &CategoryListModel::reload);
}

void CategoryListModel::reload() {
    setNames(Settings::categories());
}

} // namespace engine
