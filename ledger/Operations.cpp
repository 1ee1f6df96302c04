/*
 * Reads, adds, changes, moves, ticks and removes the rows of the Operations table that each
 * account file holds. Each public function turns a table name into a file path, gets a connection
 * and runs SQL built from the field names which that file declares. Values pass through
 * checkValues and storedValues before they are written, so that adding, updating and moving store
 * them alike. SQLite's exceptions leave as EngineError naming the file, while an EngineError
 * raised inside a try block passes through its handler unchanged.
 */
#include "Operations.h"

#include "Accounts.h"
#include "AmountText.h"
#include "Database.h"
#include "DbLog.h"
#include "EngineError.h"
#include "Paths.h"
#include "Selection.h"
#include "Sql.h"
#include "Table.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>
#include <SQLiteCpp/SQLiteCpp.h>
#include <cmath>

namespace engine {

namespace {
// The schema name under which Attachment opens the target file; insertSql puts the same name
// before the table, so both must agree.
const char* const TargetSchema = "cible";
// The order matters: values are bound by position, so storedValues must list them in this same
// order. Val is absent on purpose, which is why an update leaves the tick alone.
const Field WrittenFields[] = {Field::Description, Field::Prix, Field::Type, Field::Categorie,
                               Field::Date};

QString tablePath(const QString& tableName) {
    return resolveTableFile(Databases::folder(DatabaseCompte), tableName);
}

std::shared_ptr<Connection> openTable(const QString& tableName) {
    return Connection::acquire(tablePath(tableName));
}

EngineError rowGone() {
    return EngineError(QStringLiteral("L'enregistrement a été supprimé par un autre programme : la "
                                      "modification n'a pas été enregistrée."));
}

// Turns a missing field into an error that names the field and the file, so callers can use the
// result without a null check. It also gives the name as the file itself spells it, which is the
// one put into the SQL.
const FieldDef& fieldOf(const Connection& connection, Field champ) {
    if (const FieldDef* f = connection.field(fieldNameOf(champ)))
        return *f;
    throw EngineError(
        QStringLiteral("Le champ « %1 » n'existe pas dans la table « %2 ».")
            .arg(fieldNameOf(champ), QDir::toNativeSeparators(connection.filePath())));
}

// Refuses NaN and infinities before anything is written; SQLite would store a NaN as NULL, and an
// infinity would spoil every sum it enters.
void checkValues(const OperationValues& values) {
    if (!std::isfinite(values.prix))
        throw EngineError(notANumberMessage(QString::number(values.prix)),
                          EngineError::Kind::RefusedInput);
}

// The written fields' values in WrittenFields order, as the table stores them.
std::vector<QVariant> storedValues(const Connection& connection, const OperationValues& values) {
    // Line breaks are replaced before storedText fits the text to its field, so a CR LF pair takes
    // up one character and not two. An invalid date becomes a null value, stored as NULL.
    return {fieldOf(connection, Field::Description)
                .storedText(descriptionOnOneLine(values.description)),
            values.prix, fieldOf(connection, Field::Type).storedText(values.type),
            fieldOf(connection, Field::Categorie).storedText(values.categorie),
            values.date.isValid() ? QVariant(isoDate(values.date)) : QVariant()};
}

// "INSERT INTO <schema>.Operations (<written fields>[, Val]) VALUES (?, ...)"
std::string insertSql(const Connection& target, const QString& schema, bool withVal) {
    // Field names come from the target's own definition and are quoted. The five written fields
    // give five marks, and Val makes six.
    QStringList names, marks;
    for (const Field champ : WrittenFields)
        names << quoteIdentifier(fieldOf(target, champ).name);
    // Val goes last, so the caller only has to append the tick after the values of storedValues.
    if (withVal)
        names << quoteIdentifier(fieldOf(target, Field::Val).name);
    for (qsizetype i = 0; i < names.size(); ++i)
        marks << QStringLiteral("?");
    return (QStringLiteral("INSERT INTO ") + schema + QStringLiteral(".Operations (") +
            names.join(u',') + QStringLiteral(") VALUES (") + marks.join(u',') + u')')
        .toStdString();
}

QVariant tickValue(bool ticked) {
    return ticked ? QVariant(QStringLiteral("X")) : QVariant();
}

// Builds an Operation by matching column names, whatever their order or case. A column that the
// table lacks leaves the member at its default, and a NULL price reads as 0.
Operation operationFrom(const std::vector<FieldDef>& fields, qint64 rowId,
                        const std::vector<QVariant>& row) {
    Operation op;
    op.rowId = rowId;
    for (size_t i = 0; i < fields.size() && i < row.size(); ++i) {
        const QString& name = fields[i].name;
        const auto is = [&](Field champ) {
            return name.compare(fieldNameOf(champ), Qt::CaseInsensitive) == 0;
        };
        // Only a capital "X" means ticked; NULL or any other text reads as not ticked.
        if (is(Field::Val))
            op.ticked = row[i].toString() == QStringLiteral("X");
        else if (is(Field::Description))
            op.values.description = row[i].toString();
        else if (is(Field::Prix))
            op.values.prix = row[i].toDouble();
        else if (is(Field::Type))
            op.values.type = row[i].toString();
        else if (is(Field::Categorie))
            op.values.categorie = row[i].toString();
        else if (is(Field::Date))
            op.values.date = row[i].toDate();
    }
    return op;
}

// Attaches a second file to a connection for the life of the object.
class Attachment {
public:
    // The path is bound as a parameter, so quotes or spaces in it need no escaping. The schema
    // name cannot clash as long as one Attachment at a time exists on a connection.
    Attachment(Connection& connection, const QString& filePath) : m_connection(connection) {
        try {
            SQLite::Statement attach(m_connection.db(),
                                     std::string("ATTACH DATABASE ? AS ") + TargetSchema);
            attach.bind(1, filePath.toStdString());
            attach.exec();
            // The synchronous setting belongs to each attached file separately, so the one of the
            // main file does not cover this one.
            m_connection.db().exec(std::string("PRAGMA ") + TargetSchema + ".synchronous=FULL");
        } catch (const SQLite::Exception& e) {
            detach();
            throw sqliteError(e, filePath);
        }
    }
    ~Attachment() { detach(); }
    // A copy would detach the same schema a second time, or too early.
    Attachment(const Attachment&) = delete;
    Attachment& operator=(const Attachment&) = delete;

private:
    // Runs from the destructor, possibly while another exception is on its way, so nothing may
    // escape: a failure is only logged.
    void detach() noexcept {
        try {
            m_connection.db().exec(std::string("DETACH DATABASE ") + TargetSchema);
        } catch (const std::exception& e) {
            qCWarning(lcDb) << "detach failed on" << m_connection.filePath() << e.what();
        }
    }
    // Not owned: the connection must outlive this object.
    Connection& m_connection;
};

// Moves a row by deleting it through the source connection and inserting it through the same
// connection, with the target file attached beside it. One connection is what lets a single
// transaction cover both files. The tick is not carried over, because the insert leaves Val out.
qint64 moveRow(Connection& connection, qint64 rowId, const QString& targetPath,
               const OperationValues& values) {
    checkValues(values);
    // Opening the target first checks that it is an account table and gives its fields.
    const std::shared_ptr<Connection> target = Connection::acquire(targetPath);
    // Two different paths can lead to one file, so the resolved paths are compared. For a single
    // file the row goes back into "main" under a new insert, and nothing is attached.
    const bool sameFile = QFileInfo(targetPath).canonicalFilePath() ==
                          QFileInfo(connection.filePath()).canonicalFilePath();
    // The values and the SQL are prepared before the transaction begins, so a field missing in the
    // target raises its error while the row is still untouched.
    const std::vector<QVariant> stored = storedValues(*target, values);
    const std::string insert = insertSql(
        *target, sameFile ? QStringLiteral("main") : QString::fromLatin1(TargetSchema), false);

    // Declared outside the try block so that it outlives the transaction and the statements:
    // SQLite refuses to detach a file that a transaction still uses.
    std::unique_ptr<Attachment> attachment;
    if (!sameFile)
        attachment = std::make_unique<Attachment>(connection, targetPath);
    QString working = connection.filePath(); // the file named if SQLite fails
    qint64 moved = -1;
    try {
        Transaction transaction(connection);
        SQLite::Statement remove(connection.db(), "DELETE FROM main.Operations WHERE rowid=?");
        remove.bind(1, static_cast<int64_t>(rowId));
        // exec gives the number of rows deleted. With none, the throw leaves before the insert and
        // the commit, so a row that is already gone is not recreated in the target.
        if (remove.exec() != 1)
            throw EngineError(QStringLiteral("L'enregistrement a été supprimé par un autre "
                                             "programme : il n'a pas été déplacé."));
        // From here on, a failure is reported against the target file, the commit included.
        working = targetPath;
        SQLite::Statement add(connection.db(), insert);
        bindValues(add, stored);
        add.exec();
        // Must be read before any other insert on this connection, which would replace it.
        moved = connection.db().getLastInsertRowid();
        transaction.commit();
    } catch (const SQLite::Exception& e) {
        throw sqliteError(e, working);
    }
    return moved;
}
} // namespace

// Copies character by character, each break giving one space: "a", CR LF, "b", tab, "c" becomes "a
// b c", while two line feeds in a row give two spaces. Other characters, ordinary spaces included,
// are kept, so applying it twice changes nothing more.
QString descriptionOnOneLine(const QString& description) {
    QString line;
    line.reserve(description.size());
    for (qsizetype i = 0; i < description.size(); ++i) {
        const QChar c = description[i];
        switch (c.unicode()) {
        case u'\r':
            // Skips the LF of a pair, which would otherwise add a second space.
            if (i + 1 < description.size() && description[i + 1] == u'\n')
                ++i;
            line += u' ';
            break;
        case u'\t':
        case u'\n':
        case u'\v':
        case u'\f':
        case 0x85:   // next line
        case 0x2028: // line separator
        case 0x2029: // paragraph separator
            line += u' ';
            break;
        default:
            line += c;
        }
    }
    return line;
}

// The identity -1 is a filler that addOperations does not read. front() is valid because one row
// in gives one identity out, or an exception.
qint64 addOperation(const QString& tableName, const OperationValues& values) {
    return addOperations(tableName, {Operation{-1, false, values}}).front();
}

std::vector<qint64> addOperations(const QString& tableName, const std::vector<Operation>& rows) {
    const std::shared_ptr<Connection> connection = openTable(tableName);
    // A table may lack Val; the column is then left out of the insert instead of making it fail.
    const bool withVal = connection->field(fieldNameOf(Field::Val)) != nullptr;
    // Everything is checked before the first row is written.
    for (const Operation& row : rows) {
        checkValues(row.values);
        // fieldOf is called for its exception alone: the field is known to be missing, and a tick
        // that cannot be stored must stop the whole batch.
        if (row.ticked && !withVal)
            fieldOf(*connection, Field::Val);
    }
    std::vector<qint64> ids;
    ids.reserve(rows.size());
    try {
        Transaction transaction(*connection);
        // Prepared once and reused for every row, since the column list does not vary within a
        // batch.
        SQLite::Statement insert(connection->db(),
                                 insertSql(*connection, QStringLiteral("main"), withVal));
        for (const Operation& row : rows) {
            std::vector<QVariant> stored = storedValues(*connection, row.values);
            if (withVal)
                stored.push_back(tickValue(row.ticked));
            bindValues(insert, stored);
            insert.exec();
            // SQLite refuses new bindings on a statement that has run until it is reset.
            insert.reset();
            ids.push_back(connection->db().getLastInsertRowid());
        }
        transaction.commit();
    } catch (const SQLite::Exception& e) {
        throw connection->error(e);
    }
    return ids;
}

std::optional<Operation> readOperation(const QString& tableName, qint64 rowId) {
    const std::shared_ptr<Connection> connection = openTable(tableName);
    const auto row = connection->readRow(rowId);
    if (!row)
        return std::nullopt;
    return operationFrom(connection->fields(), rowId, *row);
}

std::optional<Operation> currentOperation(const Table& table) {
    // A negative record number means that the cursor stands on no row, so there is nothing to
    // read.
    if (!table.isOpen() || table.recNo() < 0)
        return std::nullopt;
    const int index = table.recNo();
    return operationFrom(table.fields(), table.rowIdAt(index), table.rowValues(index));
}

// Overwrites the five written fields together, empty ones included: the caller must pass the full
// set of values, not just those that changed.
void updateOperation(const QString& tableName, qint64 rowId, const OperationValues& values) {
    checkValues(values);
    const std::shared_ptr<Connection> connection = openTable(tableName);
    QStringList sets;
    for (const Field champ : WrittenFields)
        sets << quoteIdentifier(fieldOf(*connection, champ).name) + QStringLiteral("=?");
    std::vector<QVariant> stored = storedValues(*connection, values);
    // The identity is bound last, to match the mark in the WHERE clause that follows the SET list.
    stored.emplace_back(rowId);
    try {
        SQLite::Statement update(
            connection->db(),
            ("UPDATE Operations SET " + sets.join(u',') + " WHERE rowid=?").toStdString());
        bindValues(update, stored);
        // SQLite counts the rows matched, even when the new values equal the old ones, so 0 can
        // only mean that the row no longer exists.
        if (update.exec() == 0)
            throw rowGone();
    } catch (const SQLite::Exception& e) {
        throw connection->error(e);
    }
}

qint64 moveOperation(const QString& sourceTable, qint64 rowId, const QString& targetTable,
                     const OperationValues& values) {
    // Held here for the whole move, because moveRow only takes a reference.
    const std::shared_ptr<Connection> source = openTable(sourceTable);
    return moveRow(*source, rowId, tablePath(targetTable), values);
}

bool removeOperation(const QString& tableName, qint64 rowId) {
    const std::shared_ptr<Connection> connection = openTable(tableName);
    try {
        SQLite::Statement remove(connection->db(), "DELETE FROM Operations WHERE rowid=?");
        remove.bind(1, static_cast<int64_t>(rowId));
        return remove.exec() > 0;
    } catch (const SQLite::Exception& e) {
        throw connection->error(e);
    }
}

int removeOperations(const QString& tableName, const Selection& selection) {
    // Checked before the table is opened, so a refusal touches no file.
    if (selection.isEmpty())
        throw EngineError(QStringLiteral(
            "Aucune condition ne désigne les opérations à supprimer : rien n'a été supprimé."));
    Table table(DatabaseCompte, tableName);
    table.setSelection(selection);
    table.open();
    return table.removeAll();
}

void setTicked(const QString& tableName, qint64 rowId, bool ticked) {
    // A count of 0 has two causes: the row already had this state, or it is gone. Only then is the
    // row read, to tell them apart, so ticking a ticked row is not an error.
    if (setTicked(tableName, QList<qint64>{rowId}, ticked) == 0 && !readOperation(tableName, rowId))
        throw rowGone();
}

// Reads and writes the mark within one transaction, so no other program can change it between the
// two and the returned state is the one stored.
bool toggleTicked(const QString& tableName, qint64 rowId) {
    const std::shared_ptr<Connection> connection = openTable(tableName);
    const QString val = quoteIdentifier(fieldOf(*connection, Field::Val).name);
    try {
        Transaction transaction(*connection);
        SQLite::Statement read(connection->db(),
                               ("SELECT " + val + " FROM Operations WHERE rowid=?").toStdString());
        read.bind(1, static_cast<int64_t>(rowId));
        if (!read.executeStep())
            throw rowGone();
        // The new state is the opposite of "is the text X": NULL, a number or another text all
        // become ticked.
        const bool ticked = !(read.getColumn(0).isText() && read.getColumn(0).getString() == "X");
        // Ends the read before the same row is written and the transaction commits.
        read.reset();
        SQLite::Statement update(
            connection->db(), ("UPDATE Operations SET " + val + "=? WHERE rowid=?").toStdString());
        bindValues(update, {tickValue(ticked), rowId});
        update.exec();
        transaction.commit();
        return ticked;
    } catch (const SQLite::Exception& e) {
        throw connection->error(e);
    }
}

// The update compares with IS NOT because an unticked row holds NULL, for which <> would never be
// true. Numbered marks let one bound tick serve both the new value and the comparison. With row 4
// unticked and row 9 gone, ticking 4, 4 and 9 returns 1: the second 4 is already "X". An empty
// list returns 0.
int setTicked(const QString& tableName, const QList<qint64>& rowIds, bool ticked) {
    const std::shared_ptr<Connection> connection = openTable(tableName);
    const QString val = quoteIdentifier(fieldOf(*connection, Field::Val).name);
    int changed = 0;
    try {
        Transaction transaction(*connection);
        // Only the rows whose mark is another count as changed.
        SQLite::Statement update(connection->db(), ("UPDATE Operations SET " + val +
                                                    "=?1 WHERE rowid=?2 AND " + val + " IS NOT ?1")
                                                       .toStdString());
        for (const qint64 rowId : rowIds) {
            bindValues(update, {tickValue(ticked), rowId});
            changed += update.exec();
            update.reset();
        }
        transaction.commit();
    } catch (const SQLite::Exception& e) {
        throw connection->error(e);
    }
    return changed;
}

} // namespace engine
