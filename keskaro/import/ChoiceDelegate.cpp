/*
 * Edits the cells of the import plan with a ChoiceEditor when the model gives the cell a list of
 * choices, and with Qt's own editor otherwise. The view asks for the editor, fills it and later
 * writes it back; a choice or a cancel in the list ends the edit at once through commitData and
 * closeEditor. Text left by typeInNextEditor is handed to one list editor only.
 */
#include "ChoiceDelegate.h"

#include "ChoiceEditor.h"
#include "ImportPlanModel.h"

#include <algorithm>

QWidget* ChoiceDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                      const QModelIndex& index) const {
    const QStringList choices = index.data(ImportPlanModel::ChoixRole).toStringList();
    // Counted for both kinds of editor, since destroyEditor takes one off for both.
    ++m_open;
    if (choices.isEmpty())
        return QStyledItemDelegate::createEditor(parent, option, index);
    auto* combo = new ChoiceEditor(parent);
    combo->addItems(choices);
    combo->typeWhenOpen(std::exchange(m_pending, QString()));
    // createEditor is const, but the signals that the lambdas emit are not.
    auto* self = const_cast<ChoiceDelegate*>(this);
    // The choice is written as soon as it is made.
    connect(combo, &QComboBox::activated, self, [self, combo]() {
        emit self->commitData(combo);
        emit self->closeEditor(combo);
    });
    connect(combo, &ChoiceEditor::cancelled, self, [self, combo]() {
        emit self->closeEditor(combo, QAbstractItemDelegate::RevertModelCache);
    });
    return combo;
}

void ChoiceDelegate::destroyEditor(QWidget* editor, const QModelIndex& index) const {
    m_open = std::max(0, m_open - 1);
    QStyledItemDelegate::destroyEditor(editor, index);
}

bool ChoiceDelegate::offers(const QModelIndex& index) {
    return !index.data(ImportPlanModel::ChoixRole).toStringList().isEmpty();
}

void ChoiceDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
    auto* combo = qobject_cast<QComboBox*>(editor);
    if (!combo)
        return QStyledItemDelegate::setEditorData(editor, index);
    const QVariant value = index.data(Qt::EditRole);
    // The Operation column holds the row of the choice, the others its text, and setModelData
    // writes back the same way. A text that is not in the list shows row 0.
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
