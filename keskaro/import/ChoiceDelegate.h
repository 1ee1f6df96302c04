#pragma once

#include <QStyledItemDelegate>

// Edits the cells that offer a list (ImportPlanModel::ChoixRole) with a drop-down list
// (ChoiceEditor), open at once.
class ChoiceDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // The cell is edited with a list.
    static bool offers(const QModelIndex& index);
    // The text the next list editor starts with: the key typed on the cell.
    void typeInNextEditor(const QString& text) { m_pending = text; }
    // An editor of this delegate is open.
    bool editing() const { return m_open > 0; }
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model,
                      const QModelIndex& index) const override;
    void destroyEditor(QWidget* editor, const QModelIndex& index) const override;

private:
    mutable QString m_pending;
    mutable int m_open = 0;
};
