#include "Controls.h"

#include <QDialog>
#include <QList>
#include <QMainWindow>

QObject* findControl(const QObject& window, const QString& name) {
    // Breadth first, so the window's own control wins over a deeper one of the same name.
    QList<const QObject*> level{&window};
    while (!level.isEmpty()) {
        QList<const QObject*> next;
        for (const QObject* parent : level) {
            for (QObject* child : parent->children()) {
                if (child->objectName() == name)
                    return child;
                if (!qobject_cast<QDialog*>(child) && !qobject_cast<QMainWindow*>(child))
                    next << child;
            }
        }
        level = next;
    }
    throw std::runtime_error("no control named " + name.toStdString());
}
