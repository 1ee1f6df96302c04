/*
 * Feeds a view from a Table through a cache of whole rows. data() asks row(), which reads a row
 * from the table once and matches grid columns to table fields by name. The table reports its
 * changes through two listeners: one drops all that was read and resets the model, the other
 * refreshes a single row. Engine errors met while reading end in failed(), as one log line and one
 * queued signal.
 */
#include "TableModel.h"

#include "EngineError.h"
#include "ModelsLog.h"
#include "Table.h"

namespace engine {

TableModel::TableModel(std::unique_ptr<Table> table, QStringList fieldNames, QStringList titles,
                       QObject* parent)
    : QAbstractTableModel(parent), m_table(std::move(table)), m_fieldNames(std::move(fieldNames)),
      m_titles(std::move(titles)), m_rows(2000) {
    Q_ASSERT(m_table);
    m_table->setListener(
        [this]() {
            // The field positions go with the rows and are looked up again at the next read; a new
            // failure may then be told too.
            beginResetModel();
            m_rows.clear();
            m_columnIndex.clear();
            m_failureTold = false;
            endResetModel();
        },
        [this](int changed) {
            // Dropped before the signal, so that the view's next read goes to the table.
            m_rows.remove(changed);
            emit dataChanged(index(changed, 0), index(changed, columnCount() - 1));
        });
}

namespace {
QStringList namesOf(const QList<Field>& columns) {
    QStringList names;
    for (const Field champ : columns)
        names << fieldNameOf(champ);
    return names;
}
} // namespace

TableModel::TableModel(std::unique_ptr<Table> table, const QList<Field>& columns,
                       QStringList titles, QObject* parent)
    : TableModel(std::move(table), namesOf(columns), std::move(titles), parent) {}

TableModel::~TableModel() {
    // The listeners hold this model's address, so they are taken off while it is still whole.
    m_table->setListener({}, {});
}

int TableModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid())
        return 0;
    try {
        return m_table->recordCount();
    } catch (const EngineError& e) {
        failed(e);
        return 0;
    }
}

int TableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_fieldNames.size());
}

const std::vector<QVariant>* TableModel::row(int index) const {
    if (auto* cached = m_rows.object(index))
        return cached;
    if (m_columnIndex.empty()) {
        const auto& defs = m_table->fields();
        for (const QString& name : m_fieldNames) {
            // A name the table lacks keeps -1, which data() shows as an empty cell.
            int found = -1;
            for (size_t i = 0; i < defs.size(); ++i) {
                if (defs[i].name.compare(name, Qt::CaseInsensitive) == 0)
                    found = static_cast<int>(i);
            }
            m_columnIndex.push_back(found);
        }
    }
    auto* values = new std::vector<QVariant>(m_table->rowValues(index));
    // The cache owns the values from here and holds 2000 rows at a cost of 1 each. The pointer
    // returned is good only until the cache next changes.
    m_rows.insert(index, values);
    return values;
}

QVariant TableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || role != Qt::DisplayRole || !m_table->isOpen())
        return {};
    try {
        const std::vector<QVariant>* values = row(index.row());
        const int field = m_columnIndex.at(index.column());
        if (field < 0)
            return {};
        return Table::textOf(m_table->fields()[field], values->at(field));
    } catch (const EngineError& e) {
        failed(e);
        return {};
    }
}

void TableModel::failed(const EngineError& error) const {
    if (m_failureTold)
        return;
    m_failureTold = true;
    qCWarning(lcModels).noquote() << "grid read failed:" << error.message();
    auto* self = const_cast<TableModel*>(this);
    // The message is copied, as the error ends with its catch block. With the model as context,
    // the call is dropped if the model dies first.
    QMetaObject::invokeMethod(
        self, [self, message = error.message()] { emit self->readFailed(message); },
        Qt::QueuedConnection);
}

QVariant TableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole)
        return {};
    // A column without a title shows its field name.
    if (orientation == Qt::Horizontal)
        return m_titles.value(section, m_fieldNames.value(section));
    return {};
}

} // namespace engine
