#include "ChoiceDelegate.h"

#include "ImportPlanModel.h"

#include <QComboBox>
#include <algorithm>

QWidget* ChoiceDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                      const QModelIndex& index) const {
    const QStringList choices = index.data(ImportPlanModel::ChoixRole).toStringList();
    if (choices.isEmpty())
        return QStyledItemDelegate::createEditor(parent, option, index);
    auto* combo = new QComboBox(parent);
    combo->addItems(choices);
    // The choice is written as soon as it is made.
    connect(combo, &QComboBox::activated, this, [this, combo]() {
        emit const_cast<ChoiceDelegate*>(this)->commitData(combo);
        emit const_cast<ChoiceDelegate*>(this)->closeEditor(combo);
    });
    return combo;
}

void ChoiceDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
    auto* combo = qobject_cast<QComboBox*>(editor);
    if (!combo)
        return QStyledItemDelegate::setEditorData(editor, index);
    const QVariant value = index.data(Qt::EditRole);
    if (index.column() == ImportPlanModel::Operation)
        combo->setCurrentIndex(value.toInt());
    else
        combo->setCurrentIndex(std::max(0, combo->findText(value.toString())));
}

void ChoiceDelegate::setModelData(QWidget* editor, QAbstractItemModel* model,
                                  const QModelIndex& index) const {
    auto* combo = qobject_cast<QComboBox*>(editor);
    if (!combo)
        return QStyledItemDelegate::setModelData(editor, model, index);
    if (index.column() == ImportPlanModel::Operation)
        model->setData(index, combo->currentIndex(), Qt::EditRole);
    else
        model->setData(index, combo->currentText(), Qt::EditRole);
}
