/*
 * Carries a settled merge plan out on the copy folder, one table file after another and then the
 * settings files. For each table, applyMerge removes the file, replaces it with the remote one or
 * keeps it; in the last two cases applyRows then deletes, updates and inserts rows in one
 * transaction. An inserted row takes the identity the plan gives it, and ImportCarrier uses that
 * identity to find the row's import line in the attached remote database. No transaction spans
 * several files, so a failure part-way leaves the earlier ones already changed.
 */
#include "MergeApplier.h"

#include "Database.h"
#include "EngineError.h"
#include "ImportJournal.h"
#include "OperationIdentities.h"
#include "Sql.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <SQLiteCpp/SQLiteCpp.h>

namespace engine {

namespace {

// chemin is relative to a data folder, so the same value names the file in the copy, the base and
// the remote folder. QDir::filePath would return an absolute path unchanged and so leave the
// folder.
QString fileIn(const QString& folder, const QString& chemin) {
    return QDir(folder).filePath(chemin);
}

QString native(const QString& path) {
    return QDir::toNativeSeparators(path);
}

// A value bound with the storage class it was read with.
void bindStored(SQLite::Statement& statement, int index, const QVariant& value) {
    // An index past the end of a row's values gives an invalid QVariant, which comes here too and
    // is written as NULL.
    if (value.isNull()) {
        statement.bind(index);
        return;
    }
    // SQLite compares by storage class: a number bound as text could stay text in a column without
    // affinity and no longer equal the same number on the other computer.
    switch (value.typeId()) {
    case QMetaType::LongLong:
    case QMetaType::Int:
    case QMetaType::Bool:
        statement.bind(index, static_cast<int64_t>(value.toLongLong()));
        break;
    case QMetaType::Double:
        statement.bind(index, value.toDouble());
        break;
    case QMetaType::QByteArray: {
        const QByteArray bytes = value.toByteArray();
        // This bind() makes its own copy of the bytes, so the array may go out of scope before the
        // statement runs.
        statement.bind(index, bytes.constData(), static_cast<int>(bytes.size()));
        break;
    }
    default:
        statement.bind(index, value.toString().toStdString());
    }
}

// A value read from another statement, bound as it was stored.
void bindColumn(SQLite::Statement& statement, int index, const SQLite::Column& column) {
    // In SQLite the type belongs to the value and not to the column, so it is tested anew for each
    // row read. NULL matches none of the tests and reaches the last branch.
    if (column.isInteger())
        statement.bind(index, static_cast<int64_t>(column.getInt64()));
    else if (column.isFloat())
        statement.bind(index, column.getDouble());
    else if (column.isText())
        statement.bind(index, column.getString());
    else if (column.isBlob())
        statement.bind(index, column.getBlob(), column.getBytes());
    else
        statement.bind(index);
}

// A schema name cannot be a bound parameter, so it is joined into the SQL text. Pass only fixed
// names here, as the callers do with "main" and "distant".
bool hasTable(SQLite::Database& db, const char* schema, const char* name) {
    SQLite::Statement query(db, std::string("SELECT count(*) FROM ") + schema +
                                    ".sqlite_master WHERE type = 'table' AND name = ?");
    query.bind(1, name);
    query.executeStep();
    return query.getColumn(0).getInt() > 0;
}

bool hasColumn(SQLite::Database& db, const char* schema, const char* table, const char* column) {
    SQLite::Statement query(db, "SELECT count(*) FROM pragma_table_info(?, ?) WHERE name = ?");
    query.bind(1, table);
    query.bind(2, schema);
    query.bind(3, column);
    query.executeStep();
    return query.getColumn(0).getInt() > 0;
}

// The import identities that the added rows have on the other side come along, with the
// import they belong to (found again by its moment and file, or added).
class ImportCarrier {
public:
    // Prepares the statements once for all the rows of a table. When something needed is absent
    // the object stays inactive and carry() does nothing, so the rows are still added, just
    // without their import lines.
    ImportCarrier(SQLite::Database& db, const QString& remoteFile, const MergeFolders& folders)
        : m_db(db), m_from(folders.remoteComputer), m_here(folders.localComputer) {
        // The connection is opened without the create flag, so attaching a missing file would fail
        // and stop the merge of the whole table.
        if (!QFileInfo::exists(remoteFile))
            return;
        SQLite::Statement attach(m_db, "ATTACH DATABASE ? AS distant");
        attach.bind(1, remoteFile.toStdString());
        attach.exec();
        m_attached = true;
        // The first three tables are joined by the read query and the last receives the lines. One
        // missing table is enough to leave m_active false.
        m_active = hasTable(m_db, "distant", "ImportLignes") &&
                   hasTable(m_db, "distant", "Imports") &&
                   hasTable(m_db, "distant", "IdentitesOperations") &&
                   hasTable(m_db, "main", "ImportLignes");
        if (!m_active)
            return;
        // Either side may lack the Ordinateur column independently of the other. When the remote
        // one lacks it, the query selects '' in its place, so column 13 exists in both cases.
        const bool remoteComputers = hasColumn(m_db, "distant", "Imports", "Ordinateur");
        m_localComputers = hasColumn(m_db, "main", "Imports", "Ordinateur");
        // carry() relies on these positions: 0 to 6 are the import line, 7 to 12 the import, 13
        // the computer. The row is looked up by identity because its rowid may differ between the
        // two computers.
        m_read = std::make_unique<SQLite::Statement>(
            m_db, std::string("SELECT l.Role, l.ValAvant, l.Fitid, l.Cle, l.Date, l.Centimes, "
                              "l.Libelle, m.Moment, m.Fichier, m.Format, m.CompteBanque, "
                              "m.Ajoutees, m.Pointees, ") +
                      (remoteComputers ? "coalesce(m.Ordinateur, '')" : "''") +
                      " FROM distant.ImportLignes l "
                      "JOIN distant.IdentitesOperations i ON i.Operation = l.Operation "
                      "JOIN distant.Imports m ON m.Id = l.Import WHERE i.Identite = ?");
        m_findImport = std::make_unique<SQLite::Statement>(
            m_db, "SELECT Id FROM main.Imports WHERE Moment = ? AND Fichier = ?");
        m_addImport = std::make_unique<SQLite::Statement>(
            m_db, m_localComputers ? "INSERT INTO main.Imports (Moment, Fichier, Format, "
                                     "CompteBanque, Ajoutees, Pointees, Ordinateur) VALUES (?, "
                                     "?, ?, ?, ?, ?, ?)"
                                   : "INSERT INTO main.Imports (Moment, Fichier, Format, "
                                     "CompteBanque, Ajoutees, Pointees) VALUES (?, ?, ?, ?, ?, ?)");
        // If a line already there breaks a uniqueness rule of the table, it gives way instead of
        // aborting the transaction.
        m_addLine = std::make_unique<SQLite::Statement>(
            m_db, "INSERT OR REPLACE INTO main.ImportLignes (Operation, Import, Role, ValAvant, "
                  "Fitid, Cle, Date, Centimes, Libelle) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)");
    }
    ~ImportCarrier() {
        // The statements must be finalised before the DETACH, since SQLite refuses to detach a
        // database that is still being read. Left to the members' own destruction, they would go
        // only after this body had run.
        m_read.reset();
        m_findImport.reset();
        m_addImport.reset();
        m_addLine.reset();
        if (m_attached) {
            // An exception leaving a destructor would end the program, so a failed DETACH stops
            // here.
            try {
                m_db.exec("DETACH DATABASE distant");
            } catch (const SQLite::Exception&) {
                // The connection is closed right after.
            }
        }
    }
    ImportCarrier(const ImportCarrier&) = delete;
    ImportCarrier& operator=(const ImportCarrier&) = delete;

    // Gives the row just inserted at rowid the import line its operation has on the remote side.
    // The first row of an import adds the import itself; the following rows find it again through
    // Moment and Fichier, so ten rows of one import share a single Imports entry.
    void carry(const QString& identite, qint64 rowid) {
        if (!m_active)
            return;
        m_read->reset();
        m_read->bind(1, identite.toStdString());
        if (!m_read->executeStep())
            return;
        m_findImport->reset();
        m_findImport->bind(1, m_read->getColumn(7).getString());
        m_findImport->bind(2, m_read->getColumn(8).getString());
        qint64 import = 0;
        if (m_findImport->executeStep()) {
            import = m_findImport->getColumn(0).getInt64();
        } else {
            m_addImport->reset();
            // Columns 7 to 12 go to parameters 1 to 6: for i = 2, column 9 (Format) is bound as
            // parameter 3.
            for (int i = 0; i < 6; ++i)
                bindColumn(*m_addImport, i + 1, m_read->getColumn(7 + i));
            // This must agree with the text chosen for m_addImport: parameter 7 exists only when
            // the local table has the column.
            if (m_localComputers) {
                const QString stored = QString::fromStdString(m_read->getColumn(13).getString());
                const QString computer =
                    m_from.isEmpty() ? stored
                                     : ImportJournal::computerComing(stored, m_from, m_here);
                // The read query turned NULL into '', and this turns it back, so an import without
                // a computer stays NULL.
                if (computer.isEmpty())
                    m_addImport->bind(7);
                else
                    m_addImport->bind(7, computer.toStdString());
            }
            m_addImport->exec();
            import = m_db.getLastInsertRowid();
        }
        // The seven columns of the line follow the two local keys: column 0 (Role) becomes
        // parameter 3 and column 6 (Libelle) parameter 9.
        m_addLine->reset();
        m_addLine->bind(1, static_cast<int64_t>(rowid));
        m_addLine->bind(2, static_cast<int64_t>(import));
        for (int i = 0; i < 7; ++i)
            bindColumn(*m_addLine, i + 3, m_read->getColumn(i));
        m_addLine->exec();
    }

private:
    SQLite::Database& m_db;
    QString m_from;
    QString m_here;
    bool m_localComputers = false;
    // Kept apart from m_active: a remote file without the import tables is attached but inactive,
    // and still has to be detached.
    bool m_attached = false;
    bool m_active = false;
    std::unique_ptr<SQLite::Statement> m_read;
    std::unique_ptr<SQLite::Statement> m_findImport;
    std::unique_ptr<SQLite::Statement> m_addImport;
    std::unique_ptr<SQLite::Statement> m_addLine;
};

QString columnList(const QStringList& columns) {
    QStringList quoted;
    for (const QString& c : columns)
        quoted << quoteIdentifier(c);
    return quoted.join(QStringLiteral(", "));
}

// placeholders(3) gives "?, ?, ?", to be paired with a columnList of the same length.
QString placeholders(qsizetype n) {
    QStringList marks;
    for (qsizetype i = 0; i < n; ++i)
        marks << QStringLiteral("?");
    return marks.join(QStringLiteral(", "));
}

void applyRows(const QString& file, const QString& remoteFile, const TablePlan& table,
               const MergeFolders& folders) {
    // Without row changes the file is not opened at all, so a table that is kept stays byte for
    // byte as it was.
    if (table.add.isEmpty() && table.change.isEmpty() && table.remove.isEmpty())
        return;
    // The inserts below count on the identity table and its trigger, so both must be in place
    // before the first row is added.
    OperationIdentities::ensure(file);
    bool importsComing = false;
    // The import tables are created in the copy only when there are rows to add and the remote
    // file has import lines to offer. This connection is closed at the end of the block, before
    // ImportCarrier attaches the same file.
    if (!table.add.isEmpty() && QFileInfo::exists(remoteFile)) {
        SQLite::Database remote(remoteFile.toStdString(), SQLite::OPEN_READONLY);
        importsComing = hasTable(remote, "main", "ImportLignes");
    }
    if (importsComing)
        ImportJournal::ensureTables(file);

    SQLite::Database db(file.toStdString(), SQLite::OPEN_READWRITE);
    // An exception before commit() makes the destructor roll back, so the row changes below are
    // kept together or not at all.
    SQLite::Transaction transaction(db);
    {
        // Removals go first, so that a rowid they free can be taken by an added row. The enclosing
        // block ends before commit(), so no statement is still part-way through its rows at that
        // point.
        SQLite::Statement remove(db, "DELETE FROM Operations WHERE rowid = ?");
        for (const OperationRow& row : table.remove) {
            remove.reset();
            remove.bind(1, static_cast<int64_t>(row.rowid));
            remove.exec();
        }

        QStringList sets;
        for (const QString& c : table.columns)
            sets << quoteIdentifier(c) + QStringLiteral(" = ?");
        // This is prepared even when the plan only removes rows, and an empty SET list is a syntax
        // error: table.columns must name at least one column.
        SQLite::Statement change(db, QStringLiteral("UPDATE Operations SET %1 WHERE rowid = ?")
                                         .arg(sets.join(QStringLiteral(", ")))
                                         .toStdString());
        const int columns = static_cast<int>(table.columns.size());
        for (const OperationRow& row : table.change) {
            change.reset();
            for (int i = 0; i < columns; ++i)
                bindStored(change, i + 1, row.values.value(i));
            // The rowid comes after the column values: with 8 columns it is parameter 9.
            change.bind(columns + 1, static_cast<int64_t>(row.rowid));
            change.exec();
        }

        // Two statements are needed because a row either keeps the rowid given in the plan or,
        // with rowid 0, lets SQLite choose one.
        SQLite::Statement insertAt(db, QStringLiteral("INSERT INTO Operations (rowid, %1) "
                                                      "VALUES (?, %2)")
                                           .arg(columnList(table.columns), placeholders(columns))
                                           .toStdString());
        SQLite::Statement insert(db, QStringLiteral("INSERT INTO Operations (%1) VALUES (%2)")
                                         .arg(columnList(table.columns), placeholders(columns))
                                         .toStdString());
        // The trigger gave the new row an identity of its own: it takes the one it has on
        // the other side, so that both computers know it as the same operation.
        SQLite::Statement identity(
            db, "UPDATE IdentitesOperations SET Identite = ? WHERE Operation = ?");
        ImportCarrier imports(db, remoteFile, folders);
        // The rows that keep their rowid go first: a row given a new one takes the next
        // free rowid, which may be one of theirs.
        QList<const OperationRow*> order;
        // Suppose the highest rowid is 11 and the rows to add have rowids 0 and 12. Added first,
        // the 0 row would take 12 and the other insert would fail; in this order 12 is kept and
        // the new row gets 13.
        for (const OperationRow& row : table.add) {
            if (row.rowid != 0)
                order << &row;
        }
        for (const OperationRow& row : table.add) {
            if (row.rowid == 0)
                order << &row;
        }
        for (const OperationRow* added : std::as_const(order)) {
            const OperationRow& row = *added;
            SQLite::Statement& statement = row.rowid != 0 ? insertAt : insert;
            statement.reset();
            int index = 1;
            if (row.rowid != 0)
                statement.bind(index++, static_cast<int64_t>(row.rowid));
            for (int i = 0; i < columns; ++i)
                bindStored(statement, index++, row.values.value(i));
            statement.exec();
            // To be read before carry(), whose own inserts into Imports and ImportLignes would
            // change it. Inserts made by a trigger do not count once the trigger has ended.
            const qint64 rowid = db.getLastInsertRowid();
            identity.reset();
            identity.bind(1, row.identite.toStdString());
            identity.bind(2, static_cast<int64_t>(rowid));
            identity.exec();
            imports.carry(row.identite, rowid);
        }
    }
    transaction.commit();
}

void copyWhole(const QString& from, const QString& to) {
    // QFile::copy does not overwrite, so the old file must go first. If it cannot be removed, the
    // copy fails and raises the error below.
    QFile::remove(to);
    QDir().mkpath(QFileInfo(to).path());
    if (!QFile::copy(from, to))
        throw EngineError(QStringLiteral("Impossible de copier « %1 » vers « %2 ».")
                              .arg(native(from), native(to)));
    // QFile::copy brings the source's permissions along. From a read-only snapshot the new file
    // could not be written by the steps that follow.
    QFile(to).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

// A missing file reads as empty, which the settings merge takes as a file without keys. A file
// that exists but cannot be read must raise instead, or its settings would look removed.
QByteArray bytesOf(const QString& path) {
    QFile file(path);
    if (!file.exists())
        return {};
    if (!file.open(QIODevice::ReadOnly))
        throw EngineError(QStringLiteral("Impossible de lire le fichier « %1 » : %2")
                              .arg(native(path), file.errorString()),
                          errorKindOf(file));
    return file.readAll();
}

// The old content is gone as soon as the file opens, so a failed write leaves it cut short.
// flush() brings out errors that buffering would hide until the file closes.
void writeBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(bytes) != bytes.size() || !file.flush())
        throw EngineError(QStringLiteral("Impossible d'écrire le fichier « %1 » : %2")
                              .arg(native(path), file.errorString()),
                          errorKindOf(file));
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

} // namespace

QList<SettingsClash> applyMerge(const MergePlan& plan, const MergeFolders& folders) {
    // Checked before anything is written, so a refused plan leaves the copy untouched.
    if (plan.conflictCount() > 0)
        throw EngineError(QStringLiteral("Des choix restent à faire : rien n'a été fusionné."),
                          EngineError::Kind::RefusedInput);
    for (const auto& [chemin, table] : plan.tables) {
        const QString file = fileIn(folders.copy, chemin);
        const QString remoteFile = fileIn(folders.remote, chemin);
        try {
            switch (table.whole) {
            case TablePlan::Whole::Remove:
                // A file that is already absent counts as removed.
                if (QFileInfo::exists(file) && !QFile::remove(file))
                    throw EngineError(
                        QStringLiteral("Impossible de retirer « %1 ».").arg(native(file)));
                // This continues the loop over the tables. A removed table must not reach
                // applyRows, which would work on the file again.
                continue;
            case TablePlan::Whole::TakeRemote:
                // The remote table is only the starting point: applyRows still runs after the
                // switch and applies the row changes the plan has for this table. The imports are
                // marked before that, while the file holds the remote rows alone.
                copyWhole(remoteFile, file);
                if (!folders.remoteComputer.isEmpty())
                    ImportJournal::markComputer(file, folders.remoteComputer,
                                                folders.localComputer);
                break;
            case TablePlan::Whole::Keep:
                break;
            }
            applyRows(file, remoteFile, table, folders);
        } catch (const SQLite::Exception& e) {
            // SQLite's messages do not name the file, so they are wrapped here. An EngineError
            // raised inside the block passes through as it is.
            throw EngineError(QStringLiteral("La fusion n'a pas pu écrire dans « %1 » : %2")
                                  .arg(native(file), QString::fromUtf8(e.what())),
                              sqliteErrorKind(e.getErrorCode()));
        }
    }

    QList<SettingsClash> clashes;
    if (!folders.settings)
        return clashes;
    for (const SettingsFile which :
         {SettingsFile::Perso, SettingsFile::Categories, SettingsFile::Accounts}) {
        const QString chemin = settingsFilePath(which);
        SettingsMergeInput input;
        input.base = bytesOf(fileIn(folders.base, chemin));
        input.local = bytesOf(fileIn(folders.copy, chemin));
        input.remote = bytesOf(fileIn(folders.remote, chemin));
        input.remoteNewer = folders.remoteNewer;
        // Both maps go in for each file, but the merge uses the renames only for Categories and
        // the counters only for Accounts.
        input.categoryRenames = plan.categoryRenames;
        input.seriesCounters = plan.seriesCounters;
        const SettingsMergeResult merged = mergeSettings(which, input);
        clashes += merged.clashes;
        // When no value changes nothing is written, and the file keeps its exact bytes.
        if (merged.localChanged)
            writeBytes(fileIn(folders.copy, chemin), merged.bytes);
    }
    return clashes;
}

} // namespace engine
