/*
 * Moves one operation from an account table to another as a delete and an insert in one
 * transaction on the source's connection. When the target is another file, it is attached to that
 * connection under a fixed schema name, so that the one transaction covers both files. When both
 * names lead to the same file, the insert goes to the main schema. The source table is refreshed
 * once the transaction is committed and the target detached.
 */
#include "Operations.h"

#include "Accounts.h"
#include "Database.h"
#include "EngineError.h"
#include "Table.h"

#include <QFileInfo>
#include <QStringList>
#include <SQLiteCpp/SQLiteCpp.h>
#include <vector>

namespace store {

namespace {
const char* const TargetSchema = "cible";

// Makes an SQL identifier: a quote inside the name is doubled, so it cannot end the identifier
// early.
QString quoted(const QString& name) {
    QString q = name;
    q.replace(u'"', QStringLiteral("\"\""));
    return u'"' + q + u'"';
}

// Attaches a second file to a connection for the life of the object.
class Attachment {
public:
    Attachment(Connection& connection, const QString& filePath) : m_connection(connection) {
        try {
            SQLite::Statement attach(m_connection.db(),
                                     std::string("ATTACH DATABASE ? AS ") + TargetSchema);
            attach.bind(1, filePath.toStdString());
            attach.exec();
            // The synchronous setting belongs to each attached file, so the target needs its own.
            m_connection.db().exec(std::string("PRAGMA ") + TargetSchema + ".synchronous=FULL");
        } catch (const SQLite::Exception& e) {
            detach();
            throw sqliteError(e, filePath);
        }
    }
    ~Attachment() { detach(); }
    Attachment(const Attachment&) = delete;
    Attachment& operator=(const Attachment&) = delete;

private:
    // Errors are swallowed because this also runs from the destructor, and after an ATTACH that
    // failed, when there is nothing to detach.
    void detach() noexcept {
        try {
            m_connection.db().exec(std::string("DETACH DATABASE ") + TargetSchema);
        } catch (...) {
        }
    }
    Connection& m_connection;
};
} // namespace

void moveOperation(Table& source, const QString& targetTableName, const OperationValues& values) {
    const int current = source.recNo();
    const qint64 rowId = source.rowIdAt(current);
    if (current < 0 || rowId < 0)
        throw EngineError(QStringLiteral("Il n'y a aucun enregistrement à déplacer."));
    Connection& connection = source.connection();
    const QString targetPath =
        resolveTableFile(Databases::folder(source.databaseName()), targetTableName);
    // Opening the target first checks that it is an account table and gives its fields.
    const std::shared_ptr<Connection> target = Connection::acquire(targetPath);
    // Canonical paths are compared, so two spellings of one file, or a link to it, count as the
    // same.
    const bool sameFile = QFileInfo(targetPath).canonicalFilePath() ==
                          QFileInfo(connection.filePath()).canonicalFilePath();

    // Empty text becomes NULL, and longer text is cut to the width that the target declares for
    // the field; a width of 0 sets no limit.
    const auto text = [&](const char* name, const QString& value) -> QVariant {
        const FieldDef* field = target->field(QString::fromLatin1(name));
        if (value.isEmpty())
            return {};
        return field && field->width > 0 ? value.left(field->width) : value;
    };
    const std::vector<std::pair<const char*, QVariant>> columns = {
        {"Description", text("Description", values.description)},
        {"Prix", values.prix},
        {"Type", text("Type", values.type)},
        {"Categorie", text("Categorie", values.categorie)},
        {"Date", values.date.isValid() ? QVariant(isoDate(values.date)) : QVariant()},
    };
    QStringList names, marks;
    for (const auto& column : columns) {
        names << quoted(target->field(QString::fromLatin1(column.first))->name);
        marks << QStringLiteral("?");
    }
    const QString schema = sameFile ? QStringLiteral("main") : QString::fromLatin1(TargetSchema);

    // Created before the transaction and destroyed after it, on errors too: SQLite refuses to
    // detach a file while a transaction is using it.
    std::unique_ptr<Attachment> attachment;
    if (!sameFile)
        attachment = std::make_unique<Attachment>(connection, targetPath);
    QString working = connection.filePath(); // the file named if SQLite fails
    try {
        Transaction transaction(connection);
        // The delete comes first because its row count tells whether the operation still exists.
        // With 0 rows the throw leaves before the insert, so a vanished operation is not recreated
        // in the target.
        SQLite::Statement remove(connection.db(), "DELETE FROM main.Operations WHERE rowid=?");
        remove.bind(1, static_cast<int64_t>(rowId));
        if (remove.exec() != 1)
            throw EngineError(QStringLiteral("L'enregistrement a été supprimé par un autre "
                                             "programme : il n'a pas été déplacé."));
        // From here on, an SQLite error is reported against the target file.
        working = targetPath;
        SQLite::Statement insert(connection.db(),
                                 (QStringLiteral("INSERT INTO ") + schema +
                                  QStringLiteral(".Operations (") + names.join(u',') +
                                  QStringLiteral(") VALUES (") + marks.join(u',') + u')')
                                     .toStdString());
        // SQLite numbers parameters from 1, and bind with an index alone stores NULL. The order is
        // that of `columns`, from which the names were listed.
        int index = 1;
        for (const auto& column : columns) {
            const QVariant& v = column.second;
            if (v.isNull())
                insert.bind(index);
            else if (v.typeId() == QMetaType::Double)
                insert.bind(index, v.toDouble());
            else
                insert.bind(index, v.toString().toStdString());
            ++index;
        }
        insert.exec();
        transaction.commit();
    } catch (const SQLite::Exception& e) {
        throw sqliteError(e, working);
    }
    // The target file is let go before the source is read again.
    attachment.reset();
    source.refresh();
}

} // namespace store
