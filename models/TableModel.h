#pragma once

#include "Selection.h"

#include <QAbstractTableModel>
#include <QCache>
#include <QStringList>
#include <memory>
#include <vector>

namespace engine {

class EngineError;
class Table;

// A read-only grid model over a Table: one row per row of the table under its filter
// and sort, fetched only when a view asks for it. It follows the table's changes.
//
// How a window holds a grid, so that nothing reads a dead model or cursor: the model owns
// what it reads (here the Table) and is a child of the window, made before the view (a
// child too). The window keeps neither by value nor by unique_ptr: its members die before
// its children, while the grid could still read them. Qt deletes children in the order
// they were added, so the model goes first; its view, and a proxy over it, hear destroyed()
// and take an empty model, never calling the dead one. The window needs no destructor for
// its grid.
class TableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // fieldNames: the columns, in order; titles: their header texts.
    TableModel(std::unique_ptr<Table> table, QStringList fieldNames, QStringList titles,
               QObject* parent = nullptr);
    TableModel(std::unique_ptr<Table> table, const QList<Field>& columns, QStringList titles,
               QObject* parent = nullptr);
    ~TableModel() override;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

    const QStringList& fieldNames() const { return m_fieldNames; }
    Table& table() const { return *m_table; }

signals:
    // A read failed: the grid shows the rows it could read, empty cells for the others.
    // Told once until the rows are read again, after the view's painting, so that the
    // window can show it in a box.
    void readFailed(const QString& message);

private:
    const std::vector<QVariant>* row(int index) const;
    void failed(const EngineError& error) const;
    std::unique_ptr<Table> m_table; // never null
    QStringList m_fieldNames;
    QStringList m_titles;
    mutable std::vector<int> m_columnIndex; // field index in the table per column
    mutable QCache<int, std::vector<QVariant>> m_rows;
    mutable bool m_failureTold = false;
};

} // namespace engine
