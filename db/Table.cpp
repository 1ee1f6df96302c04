/*
 * Gives a cursor over the Operations rows of one table file: it lists the row ids that the
 * selection and the filter keep, in sort order, and reads or writes one row at a time. Changing a
 * condition or the order only marks the list stale; the next call that needs it goes through
 * ensureRows(), which reads the ids again and places the cursor. append() or edit() fills a
 * buffer, the field setters change it, and post() writes it or cancel() drops it. The names can
 * only change on a closed table, and moving or deleting needs the browse state.
 */
#include "Table.h"

#include "Accounts.h"
#include "AmountText.h"
#include "Conventions.h"
#include "EngineError.h"
#include "FilterParser.h"
#include "Sql.h"

#include <QDateTime>
#include <QSet>
#include <SQLiteCpp/SQLiteCpp.h>
#include <algorithm>
#include <cmath>

namespace engine {

namespace {
EngineError notEditing() {
    return EngineError(QStringLiteral("La table n'est pas en cours de modification."));
}
} // namespace

// The year-month-day form sorts as text in day order, so SQL can compare stored days directly:
// 2024-02-28 comes before 2024-03-01.
QString isoDate(const QDate& date) {
    return date.toString(Qt::ISODate);
}

Table::Table() = default;

Table::Table(const QString& databaseName, const QString& tableName)
    : m_databaseName(databaseName), m_tableName(tableName) {}

Table::~Table() = default;

void Table::setDatabaseName(const QString& name) {
    if (isOpen())
        throw EngineError(
            QStringLiteral("Impossible de changer de base de données sur une table ouverte."));
    m_databaseName = name;
}

void Table::setTableName(const QString& name) {
    if (isOpen())
        throw EngineError(QStringLiteral("Impossible de changer le nom d'une table ouverte."));
    m_tableName = name;
}

void Table::setSelection(const Selection& selection) {
    // Checked before anything is stored, because isoDate() would turn an invalid day into an empty
    // text and the comparison would lose its meaning.
    for (const std::optional<QDate>& day : {selection.debut, selection.fin}) {
        if (day && !day->isValid())
            throw EngineError(QStringLiteral("La sélection des opérations a une date incorrecte."));
    }
    if (selection == m_selection)
        return;
    m_selection = selection;
    if (isOpen())
        rowsChanged();
}

// A key other than Date gets Date as its second column, so Prix gives "Prix;Date" and rows of
// equal price follow their days. No key leaves the order to the row id.
void Table::setSortKey(std::optional<Field> key) {
    if (!key)
        setIndexFieldNames(QString());
    else if (*key == Field::Date)
        setIndexFieldNames(fieldNameOf(Field::Date));
    else
        setIndexFieldNames(fieldNameOf(*key) + u';' + fieldNameOf(Field::Date));
}

// While the table is closed or the filter is off, only the syntax is checked. Field names and
// values are checked by buildWhere() once the filter takes effect, in setFiltered() or open().
void Table::setFilter(const QString& text) {
    parseFilter(text); // refuses a text that does not parse, before anything changes
    const QString previous = m_filterText;
    m_filterText = text;
    if (isOpen() && m_filtered) {
        try {
            // Called for its exceptions alone: an unknown field or a wrong value shows up while
            // the previous text can still be put back.
            buildWhere();
        } catch (...) {
            m_filterText = previous;
            throw;
        }
        rowsChanged();
    }
}

void Table::setFiltered(bool on) {
    if (on == m_filtered)
        return;
    m_filtered = on;
    if (isOpen()) {
        try {
            buildWhere();
        } catch (...) {
            m_filtered = !on;
            throw;
        }
        rowsChanged();
    }
}

// The rows listed may be others: read them again from the first.
void Table::rowsChanged() {
    // A row remembered earlier must not pull the cursor away from the first row, so it is
    // forgotten here. The listener is told last, when the list is already marked stale and any
    // question it asks reads the new rows.
    m_wantedRowId.reset();
    invalidateRows();
    m_pos = 0;
    notifyReset();
}

void Table::setIndexFieldNames(const QString& fields) {
    const QString previous = m_indexFields;
    m_indexFields = fields;
    if (isOpen()) {
        try {
            orderBy();
        } catch (...) {
            m_indexFields = previous;
            throw;
        }
        // Unlike a filter change, a new order keeps the current row: its id is remembered and
        // ensureRows() looks up its new place. With ids 7, 9, 4 and the cursor on 9, the order 9,
        // 4, 7 moves the cursor from position 1 to 0.
        if (recNo() >= 0)
            m_wantedRowId = rowIdAt(recNo());
        invalidateRows();
        notifyReset();
    }
}

void Table::open() {
    if (isOpen())
        return;
    const QString folder = Databases::folder(m_databaseName);
    const QString path = resolveTableFile(folder, m_tableName);
    m_connection = Connection::acquire(path);
    try {
        // Both results are dropped. The calls check the filter and the sort against the fields of
        // this file, so that a wrong name fails here and not at the first read.
        buildWhere();
        orderBy();
    } catch (...) {
        // The state has not been changed yet, so letting go of the connection leaves the table
        // closed as before.
        m_connection.reset();
        throw;
    }
    m_state = State::Browse;
    m_wantedRowId.reset();
    m_pos = 0;
    invalidateRows();
    notifyReset();
}

// Values not yet posted are lost. Other tables on the same file keep the shared connection alive
// through their own pointers. The listener is called last, when this table already answers as
// closed.
void Table::close() {
    if (!isOpen())
        return;
    m_state = State::Inactive;
    m_buffer.clear();
    m_changed.clear();
    m_rowIds.clear();
    m_rowsValid = false;
    m_currentLoaded = false;
    m_connection.reset();
    notifyReset();
}

QString Table::filePath() const {
    return m_connection ? m_connection->filePath() : QString();
}

const std::vector<FieldDef>& Table::fields() const {
    requireOpen();
    return m_connection->fields();
}

Connection& Table::connection() {
    requireOpen();
    return *m_connection;
}

void Table::requireOpen() const {
    if (!isOpen())
        throw EngineError(QStringLiteral("La table « %1 » n'est pas ouverte.").arg(m_tableName));
}

// Guards the calls that move the cursor, delete or refresh, since they would change the current
// row under a pending edit buffer.
void Table::requireBrowse() const {
    requireOpen();
    if (m_state != State::Browse)
        throw EngineError(
            QStringLiteral("La table « %1 » est en cours de modification.").arg(m_tableName));
}

const FieldDef& Table::fieldDef(const QString& name) const {
    requireOpen();
    if (const FieldDef* f = m_connection->field(name))
        return *f;
    throw EngineError(QStringLiteral("Le champ « %1 » n'existe pas dans la table « %2 ».")
                          .arg(name, m_tableName));
}

int Table::fieldIndex(const QString& name) const {
    const FieldDef& f = fieldDef(name);
    // Relies on field() returning a pointer into the fields() vector: the distance from its start
    // is the index, which also serves m_buffer, m_changed and m_current.
    return static_cast<int>(&f - m_connection->fields().data());
}

namespace {
// One comparison of a field with a bound value. An empty text field is stored as NULL
// and compares as an empty text.
void addCondition(QStringList& parts, std::vector<QVariant>& values, const FieldDef& field,
                  const QString& op, const QVariant& value) {
    const QString column = quoteIdentifier(field.name);
    const QString text = value.toString();
    // A NULL date or number makes the comparison NULL, so its row is left out, even with "<>". In
    // a text field NULL has to act as an empty text: Type <> 'x' also accepts IS NULL, in brackets
    // because the parts are joined by AND, while Type = '' and Type < 'x' go through IFNULL. The
    // remaining case needs neither, since an empty text is never equal to or above a non-empty
    // one.
    if (field.kind != FieldDef::Kind::Text)
        parts << column + u' ' + op + QStringLiteral(" ?");
    else if (op == QStringLiteral("<>") && !text.isEmpty())
        parts << u'(' + column + QStringLiteral(" <> ? OR ") + column + QStringLiteral(" IS NULL)");
    else if (text.isEmpty() || op.startsWith(u'<'))
        parts << QStringLiteral("IFNULL(") + column + QStringLiteral(",'') ") + op +
                     QStringLiteral(" ?");
    else
        parts << column + u' ' + op + QStringLiteral(" ?");
    values.push_back(value);
}
} // namespace

// Each part holds one "?" and adds one value, so the values stay in the order of the marks. A
// period without internal rows gives: WHERE "Date" >= ? AND "Date" <= ? AND ("Type" <> ? OR "Type"
// IS NULL), with three values.
Table::Where Table::buildWhere() const {
    Where where;
    QStringList parts;
    // Every table file has Date and Type: the connection checks it when it opens the file.
    const auto typed = [&](Field champ, const char* op, const QVariant& value) {
        addCondition(parts, where.values, *m_connection->field(fieldNameOf(champ)),
                     QString::fromLatin1(op), value);
    };
    if (m_selection.debut)
        typed(Field::Date, ">=", isoDate(*m_selection.debut));
    if (m_selection.fin)
        typed(Field::Date, "<=", isoDate(*m_selection.fin));
    if (m_selection.type)
        typed(Field::Type, "=", *m_selection.type);
    if (m_selection.typeExclu)
        typed(Field::Type, "<>", *m_selection.typeExclu);

    if (m_filtered) {
        for (const FilterCondition& c : parseFilter(m_filterText)) {
            const FieldDef* f = m_connection->field(c.field);
            if (!f)
                throw EngineError(
                    QStringLiteral("Filtre incorrect « %1 » : le champ « %2 » n'existe pas.")
                        .arg(m_filterText, c.field),
                    EngineError::Kind::RefusedInput);
            QVariant value;
            switch (f->kind) {
            case FieldDef::Kind::Date: {
                const QDate d = parseShortDate(c.value);
                if (!d.isValid())
                    throw EngineError(
                        QStringLiteral("Filtre incorrect « %1 » : « %2 » n'est pas une date.")
                            .arg(m_filterText, c.value),
                        EngineError::Kind::RefusedInput);
                value = isoDate(d);
                break;
            }
            case FieldDef::Kind::Float:
            case FieldDef::Kind::Integer:
                value = parseAmount(c.value, conventions().decimalSeparator);
                break;
            case FieldDef::Kind::Text:
                value = c.value;
                break;
            }
            addCondition(parts, where.values, *f, c.op, value);
        }
    }
    if (!parts.isEmpty())
        where.sql = QStringLiteral(" WHERE ") + parts.join(QStringLiteral(" AND "));
    return where;
}

// post() asks this for each changed field to learn whether the row may have to leave the list. The
// selection counts at all times, the filter only while it is on.
bool Table::filterReads(const QString& fieldName) const {
    for (const Field champ : m_selection.champs()) {
        if (fieldNameOf(champ).compare(fieldName, Qt::CaseInsensitive) == 0)
            return true;
    }
    if (m_filtered) {
        for (const FilterCondition& c : parseFilter(m_filterText)) {
            if (c.field.compare(fieldName, Qt::CaseInsensitive) == 0)
                return true;
        }
    }
    return false;
}

QString Table::orderBy() const {
    QStringList columns;
    for (const QString& part : m_indexFields.split(u';', Qt::SkipEmptyParts)) {
        const QString name = part.trimmed();
        if (name.isEmpty())
            continue;
        const FieldDef* f = m_connection->field(name);
        if (!f)
            throw EngineError(
                QStringLiteral("Le champ de tri « %1 » n'existe pas dans la table « %2 ».")
                    .arg(name, m_tableName));
        columns << quoteIdentifier(f->name);
    }
    // The row id ends every order, so rows with equal keys come in a fixed order and an empty sort
    // text still gives a valid clause. "Type;Date" becomes ORDER BY "Type", "Date", rowid.
    columns << QStringLiteral("rowid");
    return QStringLiteral(" ORDER BY ") + columns.join(QStringLiteral(", "));
}

void Table::invalidateRows() {
    m_rowsValid = false;
    m_currentLoaded = false;
}

void Table::notifyReset() {
    if (m_onReset)
        m_onReset();
}

void Table::setListener(std::function<void()> rowsReset, std::function<void(int)> rowChanged) {
    m_onReset = std::move(rowsReset);
    m_onRowChanged = std::move(rowChanged);
}

void Table::ensureRows() const {
    if (m_rowsValid || !isOpen())
        return;
    const Where where = buildWhere();
    m_rowIds.clear();
    try {
        SQLite::Statement query(
            m_connection->db(),
            ("SELECT rowid FROM Operations" + where.sql + orderBy()).toStdString());
        bindValues(query, where.values);
        while (query.executeStep())
            m_rowIds.push_back(query.getColumn(0).getInt64());
    } catch (const SQLite::Exception& e) {
        throw m_connection->error(e);
    }
    // Set only after a complete read: if a step throws, the partial list stays marked stale and is
    // read again next time.
    m_rowsValid = true;
    m_currentLoaded = false;
    const int count = static_cast<int>(m_rowIds.size());
    if (m_wantedRowId) {
        // The remembered row wins over the old position. If it is no longer listed the old
        // position stays, and the request is dropped either way.
        const auto it = std::find(m_rowIds.begin(), m_rowIds.end(), *m_wantedRowId);
        if (it != m_rowIds.end())
            m_pos = static_cast<int>(it - m_rowIds.begin());
        m_wantedRowId.reset();
    }
    // With position 5 and 3 rows the cursor lands on 2. With no rows, std::max keeps the upper
    // bound at 0, because std::clamp needs one that is not below the lower bound.
    m_pos = std::clamp(m_pos, 0, std::max(0, count - 1));
    if (count == 0)
        m_eof = true;
}

std::vector<QVariant> Table::fetchRow(qint64 rowId) const {
    // A row removed meanwhile by another program reads as an empty row.
    return m_connection->readRow(rowId).value_or(
        std::vector<QVariant>(m_connection->fields().size()));
}

void Table::loadCurrent() const {
    if (m_currentLoaded)
        return;
    ensureRows();
    if (m_rowIds.empty())
        m_current.assign(m_connection->fields().size(), QVariant());
    else
        m_current = fetchRow(m_rowIds[m_pos]);
    m_currentLoaded = true;
}

void Table::first() {
    requireBrowse();
    ensureRows();
    m_pos = 0;
    m_currentLoaded = false;
    m_eof = m_rowIds.empty();
}

void Table::last() {
    requireBrowse();
    ensureRows();
    m_pos = std::max(0, static_cast<int>(m_rowIds.size()) - 1);
    m_currentLoaded = false;
    // The end flag is set at once although the cursor stands on a row; next() arriving on that
    // same row leaves it clear.
    m_eof = true;
}

void Table::next() {
    requireBrowse();
    ensureRows();
    if (m_pos + 1 < static_cast<int>(m_rowIds.size())) {
        ++m_pos;
        m_currentLoaded = false;
        m_eof = false;
    } else {
        // The position stays on the last row; only a next() made from there sets the end. With 3
        // rows, first() gives position 0, two calls reach 2 with eof() still false, and the third
        // makes it true, so a loop until eof() sees every row.
        m_eof = true;
    }
}

bool Table::eof() const {
    if (!isOpen())
        return true;
    ensureRows();
    return m_eof || m_rowIds.empty();
}

bool Table::isEmpty() const {
    return recordCount() == 0;
}

int Table::recordCount() const {
    if (!isOpen())
        return 0;
    ensureRows();
    return static_cast<int>(m_rowIds.size());
}

int Table::recNo() const {
    if (!isOpen())
        return -1;
    ensureRows();
    return m_rowIds.empty() ? -1 : m_pos;
}

void Table::moveTo(int index) {
    requireBrowse();
    ensureRows();
    if (index < 0 || index >= static_cast<int>(m_rowIds.size()))
        return;
    if (index != m_pos)
        m_currentLoaded = false;
    m_pos = index;
    m_eof = false;
}

void Table::append() {
    requireOpen();
    // All fields start null and exist only in the buffer. m_pos does not move, so cancel() comes
    // back to the row that was current.
    m_buffer.assign(m_connection->fields().size(), QVariant());
    m_changed.assign(m_connection->fields().size(), false);
    m_state = State::Insert;
}

void Table::edit() {
    requireOpen();
    if (m_state == State::Insert || m_state == State::Edit)
        return;
    loadCurrent();
    if (m_rowIds.empty())
        throw EngineError(QStringLiteral("Il n'y a aucun enregistrement à modifier."));
    m_buffer = m_current;
    m_changed.assign(m_buffer.size(), false);
    m_state = State::Edit;
}

void Table::cancel() {
    if (m_state == State::Edit || m_state == State::Insert)
        m_state = State::Browse;
    m_buffer.clear();
    m_changed.clear();
}

// The state and the buffer are reset only after the statement has succeeded: when SQLite fails,
// the pending values remain for another post() or a cancel().
void Table::post() {
    requireOpen();
    if (m_state != State::Edit && m_state != State::Insert)
        throw notEditing();
    const auto& defs = m_connection->fields();
    try {
        if (m_state == State::Insert) {
            QStringList columns, marks;
            for (const FieldDef& f : defs) {
                columns << quoteIdentifier(f.name);
                marks << QStringLiteral("?");
            }
            SQLite::Statement insert(m_connection->db(),
                                     ("INSERT INTO Operations (" + columns.join(u',') +
                                      ") VALUES (" + marks.join(u',') + ")")
                                         .toStdString());
            bindValues(insert, m_buffer);
            insert.exec();
            // SQLite restores this id when a trigger ends, so the insert trigger that writes
            // IdentitesOperations does not disturb it. The cursor will go to the new row if the
            // selection and the filter list it.
            m_wantedRowId = m_connection->db().getLastInsertRowid();
            m_state = State::Browse;
            m_buffer.clear();
            invalidateRows();
            notifyReset();
            return;
        }
        // Edit: write the changed fields of the current row.
        QStringList sets;
        std::vector<QVariant> values;
        QSet<QString> touched;
        for (size_t i = 0; i < defs.size(); ++i) {
            // Only the fields that were set are written, so what another program wrote meanwhile
            // in the other fields of the row survives.
            if (!m_changed[i])
                continue;
            sets << quoteIdentifier(defs[i].name) + QStringLiteral("=?");
            values.push_back(m_buffer[i]);
            touched.insert(defs[i].name.toLower());
        }
        if (!sets.isEmpty()) {
            const qint64 rowId = m_rowIds.at(m_pos);
            SQLite::Statement update(
                m_connection->db(),
                ("UPDATE Operations SET " + sets.join(u',') + " WHERE rowid=?").toStdString());
            bindValues(update, values);
            // The row id takes the mark after the values: with two changed fields it is parameter
            // 3.
            update.bind(static_cast<int>(values.size()) + 1, static_cast<int64_t>(rowId));
            if (update.exec() == 0)
                throw EngineError(
                    QStringLiteral("L'enregistrement a été supprimé par un autre programme : la "
                                   "modification n'a pas été enregistrée."));
            // The row keeps its place unless a field of the filter or of the sort changed.
            bool moves = false;
            for (const QString& field : std::as_const(touched))
                moves = moves || filterReads(field);
            for (const QString& part : m_indexFields.split(u';', Qt::SkipEmptyParts))
                moves = moves || touched.contains(part.trimmed().toLower());
            m_state = State::Browse;
            m_buffer.clear();
            // A row that may move needs a new list and a full notice. Otherwise only its loaded
            // values are stale, and the listener just gets its position.
            if (moves) {
                m_wantedRowId = rowId;
                invalidateRows();
                notifyReset();
            } else {
                m_currentLoaded = false;
                if (m_onRowChanged)
                    m_onRowChanged(m_pos);
            }
            return;
        }
        m_state = State::Browse;
        m_buffer.clear();
    } catch (const SQLite::Exception& e) {
        throw m_connection->error(e);
    }
}

void Table::remove() {
    requireBrowse();
    ensureRows();
    if (m_rowIds.empty())
        throw EngineError(QStringLiteral("Il n'y a aucun enregistrement à supprimer."));
    try {
        SQLite::Statement del(m_connection->db(), "DELETE FROM Operations WHERE rowid=?");
        del.bind(1, static_cast<int64_t>(m_rowIds[m_pos]));
        del.exec();
    } catch (const SQLite::Exception& e) {
        throw m_connection->error(e);
    }
    // The id leaves the list without a new read, so the position now points at the following row:
    // with ids 10, 11, 12 and the cursor on 11, the list becomes 10, 12 and the cursor is on 12.
    m_rowIds.erase(m_rowIds.begin() + m_pos);
    m_currentLoaded = false;
    // When the last listed row goes, the cursor steps back to the new last one and the end is set,
    // as no row follows.
    if (m_pos >= static_cast<int>(m_rowIds.size())) {
        m_pos = std::max(0, static_cast<int>(m_rowIds.size()) - 1);
        m_eof = true;
    }
    notifyReset();
}

int Table::removeAll() {
    requireBrowse();
    // The same conditions as the list, evaluated afresh: rows added since the list was read are
    // deleted too if they match. With no selection and no active filter, the whole table is
    // emptied.
    const Where where = buildWhere();
    int removed = 0;
    try {
        Transaction transaction(*m_connection);
        SQLite::Statement del(m_connection->db(),
                              ("DELETE FROM Operations" + where.sql).toStdString());
        bindValues(del, where.values);
        removed = del.exec();
        transaction.commit();
    } catch (const SQLite::Exception& e) {
        throw m_connection->error(e);
    }
    rowsChanged();
    return removed;
}

void Table::refresh() {
    requireBrowse();
    // Only a valid list can name the current row; otherwise an id remembered earlier stays in
    // force.
    if (m_rowsValid && !m_rowIds.empty())
        m_wantedRowId = m_rowIds[m_pos];
    invalidateRows();
    notifyReset();
}

QString Table::textOf(const FieldDef& field, const QVariant& value) {
    // The reverse of convertText(), which turns an empty text into null.
    if (value.isNull())
        return {};
    switch (field.kind) {
    case FieldDef::Kind::Date:
        return shortDateText(value.toDate());
    case FieldDef::Kind::Float:
        return formatGeneral(value.toDouble(), conventions().decimalSeparator);
    case FieldDef::Kind::Integer:
        return QString::number(value.toLongLong());
    case FieldDef::Kind::Text:
        return value.toString();
    }
    return value.toString();
}

QVariant Table::fieldValue(const QString& name) const {
    const int index = fieldIndex(name);
    // During an edit the pending values are read, so a caller sees its own changes before post().
    if (m_state == State::Edit || m_state == State::Insert)
        return m_buffer[index];
    loadCurrent();
    return m_current[index];
}

QString Table::fieldText(const QString& name) const {
    return textOf(fieldDef(name), fieldValue(name));
}

QVariant Table::convertText(const FieldDef& field, const QString& text) const {
    if (text.isEmpty())
        return {};
    switch (field.kind) {
    case FieldDef::Kind::Text:
        return field.storedText(text);
    case FieldDef::Kind::Date: {
        const QDate d = parseShortDate(text);
        if (!d.isValid())
            throw EngineError(QStringLiteral("'%1' n'est pas une date correcte").arg(text),
                              EngineError::Kind::RefusedInput);
        return d;
    }
    case FieldDef::Kind::Float:
        return parseAmount(text, conventions().decimalSeparator);
    case FieldDef::Kind::Integer: {
        bool ok = false;
        const qlonglong v = text.trimmed().toLongLong(&ok);
        if (!ok)
            throw EngineError(QStringLiteral("'%1' n'est pas un nombre entier correct").arg(text),
                              EngineError::Kind::RefusedInput);
        return v;
    }
    }
    return {};
}

QVariant Table::convertValue(const FieldDef& field, const QVariant& value) const {
    if (value.isNull() || !value.isValid())
        return {};
    // A text is parsed like typed input, with the date and decimal conventions; the other types
    // are converted directly below.
    if (value.typeId() == QMetaType::QString)
        return convertText(field, value.toString());
    switch (field.kind) {
    case FieldDef::Kind::Text:
        return convertText(field, value.toString());
    case FieldDef::Kind::Date:
        if (value.typeId() == QMetaType::QDateTime)
            return value.toDateTime().date();
        if (value.typeId() == QMetaType::QDate && value.toDate().isValid())
            return value.toDate();
        throw EngineError(QStringLiteral("'%1' n'est pas une date correcte").arg(value.toString()),
                          EngineError::Kind::RefusedInput);
    case FieldDef::Kind::Float: {
        bool ok = false;
        const double v = value.toDouble(&ok);
        if (!ok || !std::isfinite(v))
            throw EngineError(notANumberMessage(value.toString()), EngineError::Kind::RefusedInput);
        return v;
    }
    case FieldDef::Kind::Integer:
        return value.toLongLong();
    }
    return {};
}

void Table::setFieldText(const QString& name, const QString& text) {
    if (m_state != State::Edit && m_state != State::Insert)
        throw notEditing();
    const int index = fieldIndex(name);
    // A refused text throws before the buffer or the mark changes, so the previous pending value
    // stays.
    m_buffer[index] = convertText(m_connection->fields()[index], text);
    m_changed[index] = true;
}

void Table::setFieldValue(const QString& name, const QVariant& value) {
    if (m_state != State::Edit && m_state != State::Insert)
        throw notEditing();
    const int index = fieldIndex(name);
    m_buffer[index] = convertValue(m_connection->fields()[index], value);
    // Marked even when the value equals the old one; post() then writes it again.
    m_changed[index] = true;
}

qint64 Table::rowIdAt(int index) const {
    ensureRows();
    return (index >= 0 && index < static_cast<int>(m_rowIds.size())) ? m_rowIds[index] : -1;
}

std::vector<QVariant> Table::rowValues(int index) const {
    requireOpen();
    // Reads a row without moving the cursor or looking at the edit buffer, so it also works during
    // an edit and shows what the file holds. An index outside the list gives a row of nulls.
    const qint64 id = rowIdAt(index);
    if (id < 0)
        return std::vector<QVariant>(m_connection->fields().size());
    return fetchRow(id);
}

} // namespace engine
