/*
 * Ties a menu to the right click of a list without disturbing the row already selected.
 * attachPopup puts a filter on the viewport that swallows right-button events, and selectedRow
 * then tells the menu's commands which entry to act on.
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
    // A list's mouse events arrive at its viewport, not at the list itself. The list owns the
    // filter.
    list->viewport()->installEventFilter(new RightClickKeepsSelection(list));
    QObject::connect(list, &QWidget::customContextMenuRequested, menu,
                     [list, menu](QPoint at) { menu->popup(list->viewport()->mapToGlobal(at)); });
}

int selectedRow(const QListWidget* list) {
    const QList<QListWidgetItem*> selected = list->selectedItems();
    // The first selected item decides the row.
    return selected.isEmpty() ? -1 : list->row(selected.first());
}
