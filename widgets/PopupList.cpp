/*
 * Ties a menu to a list widget. A filter on the viewport swallows right-button presses, releases
 * and double clicks, while the separate context menu request still arrives and opens the menu at
 * that point. One variant leaves the selection alone; the other first selects the entry under the
 * point.
 */
#include "PopupList.h"

#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>

namespace {
class RightClickKeepsSelection : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
            // Returning true ends the event here, so the list never sees the click and cannot
            // change its selection.
            if (static_cast<QMouseEvent*>(event)->button() == Qt::RightButton)
                return true;
            break;
        default:
            break;
        }
        return QObject::eventFilter(watched, event);
    }
};
} // namespace

void attachPopup(QListWidget* list, QMenu* menu) {
    list->setContextMenuPolicy(Qt::CustomContextMenu);
    list->viewport()->installEventFilter(new RightClickKeepsSelection(list));
    // With the menu as context object, the connection ends when the menu is destroyed, so the
    // lambda never uses a dead menu.
    QObject::connect(list, &QWidget::customContextMenuRequested, menu,
                     [list, menu](QPoint at) { menu->popup(list->viewport()->mapToGlobal(at)); });
}

void attachRowPopup(QListWidget* list, QMenu* menu, const QList<QAction*>& rowActions) {
    list->setContextMenuPolicy(Qt::CustomContextMenu);
    // The press itself selects nothing: what the menu acts on is decided below, the same
    // way for a click and for the keyboard's menu key.
    list->viewport()->installEventFilter(new RightClickKeepsSelection(list));
    QObject::connect(list, &QWidget::customContextMenuRequested, menu,
                     [list, menu, rowActions](QPoint at) {
                         QListWidgetItem* item = list->itemAt(at);
                         // Below the last entry there is no item: the selection stays as it was
                         // and the row actions are hidden.
                         if (item)
                             list->setCurrentItem(item, QItemSelectionModel::ClearAndSelect);
                         for (QAction* action : rowActions)
                             action->setVisible(item != nullptr);
                         menu->popup(list->viewport()->mapToGlobal(at));
                     });
}

int selectedRow(const QListWidget* list) {
    const QList<QListWidgetItem*> selected = list->selectedItems();
    return selected.isEmpty() ? -1 : list->row(selected.first());
}
