#include "DataSetState.h"

#include "Accounts.h"
#include "Database.h"
#include "Paths.h"
#include "Profile.h"
#include "SyncLog.h"

#include <QDir>
#include <QFileInfo>
#include <SQLiteCpp/SQLiteCpp.h>
#include <bit>
#include <sqlite3.h>

namespace engine {

namespace {

QVariant storedValue(const SQLite::Column& column) {
    switch (column.getType()) {
    case SQLITE_INTEGER:
        return QVariant(qlonglong(column.getInt64()));
    case SQLITE_FLOAT:
        return QVariant(column.getDouble());
    case SQLITE_TEXT:
        return QVariant(QString::fromUtf8(column.getText(), column.getBytes()));
    case SQLITE_BLOB:
        return QVariant(QByteArray(static_cast<const char*>(column.getBlob()), column.getBytes()));
    default:
        return {};
    }
}

TableState readTable(const QString& dataFolder, const QString& chemin) {
    const QString filePath = QDir(dataFolder).filePath(chemin);
    TableState table;
    table.chemin = chemin;
    try {
        SQLite::Database db(filePath.toStdString(), SQLite::OPEN_READONLY);
        SQLite::Statement info(db, "PRAGMA table_info(Operations)");
        while (info.executeStep())
            table.columns << QString::fromUtf8(info.getColumn(1).getText());
        if (table.columns.isEmpty())
            throw EngineError(
                QStringLiteral("Le fichier « %1 » ne contient pas de table d'opérations.")
                    .arg(QDir::toNativeSeparators(filePath)),
                EngineError::Kind::Damaged);
        table.hasIdentities = db.tableExists("IdentitesOperations");

        const int count = int(table.columns.size());
        SQLite::Statement select(db, table.hasIdentities
                                         ? "SELECT o.rowid, i.Identite, o.* FROM Operations o LEFT "
                                           "JOIN IdentitesOperations i ON i.Operation = o.rowid"
                                         : "SELECT rowid, NULL, * FROM Operations");
        bool everyIdentity = true;
        table.rows.reserve(db.execAndGet("SELECT count(*) FROM Operations").getInt());
        while (select.executeStep()) {
            OperationRow row;
            row.rowid = select.getColumn(0).getInt64();
            if (select.getColumn(1).isNull()) {
                everyIdentity = false;
                row.identite = QString::number(row.rowid);
            } else {
                row.identite = QString::fromUtf8(select.getColumn(1).getText());
            }
            row.values.reserve(count);
            for (int i = 0; i < count; ++i)
                row.values << storedValue(select.getColumn(i + 2));
            const QString key = row.identite;
            table.rows.insert(key, std::move(row));
        }
        if (table.hasIdentities && !everyIdentity) {
            // Half-given identities cannot be matched: the table is then taken whole.
            qCWarning(lcSync) << "rows without identity in" << filePath;
            table.hasIdentities = false;
            QHash<QString, OperationRow> byRowid;
            byRowid.reserve(table.rows.size());
            for (OperationRow& row : table.rows) {
                row.identite = QString::number(row.rowid);
                byRowid.insert(row.identite, std::move(row));
            }
            table.rows = std::move(byRowid);
        }
    } catch (const SQLite::Exception& e) {
        throw sqliteError(e, filePath);
    }
    return table;
}

} // namespace

DataSetState readDataSet(const QString& dataFolder) {
    DataSetState state;
    const QDir data(dataFolder);
    const QString compte = data.filePath(DataLayout::Compte);
    if (!QFileInfo(compte).isDir())
        throw EngineError(QStringLiteral("Le dossier « %1 » est introuvable.")
                              .arg(QDir::toNativeSeparators(compte)),
                          EngineError::Kind::Missing);
    QStringList chemins;
    for (const QString& file : accountFiles(compte))
        chemins << DataLayout::Compte + QLatin1Char('/') + QFileInfo(file).fileName();
    if (QFileInfo::exists(data.filePath(DataLayout::InternalTable)))
        chemins << DataLayout::InternalTable;
    for (const QString& chemin : chemins)
        state.tables.emplace(chemin, readTable(dataFolder, chemin));
    state.categories =
        Profile(data.filePath(DataLayout::CategorieIni))
            .readList(QStringLiteral("Categorie"), QStringLiteral("NbCat"), QStringLiteral("Cat"));
    return state;
}

bool sameStoredValue(const QVariant& a, const QVariant& b) {
    const int type = a.metaType().id();
    if (type != b.metaType().id())
        return false;
    switch (type) {
    case QMetaType::UnknownType:
        return true;
    case QMetaType::LongLong:
        return a.toLongLong() == b.toLongLong();
    case QMetaType::Double:
        // Bit for bit: the value written back must be the one read.
        return std::bit_cast<quint64>(a.toDouble()) == std::bit_cast<quint64>(b.toDouble());
    case QMetaType::QString:
        return *static_cast<const QString*>(a.constData()) ==
               *static_cast<const QString*>(b.constData());
    case QMetaType::QByteArray:
        return *static_cast<const QByteArray*>(a.constData()) ==
               *static_cast<const QByteArray*>(b.constData());
    default:
        return a == b;
    }
}

bool sameStoredValues(const QVariantList& a, const QVariantList& b) {
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (!sameStoredValue(a[i], b[i]))
            return false;
    return true;
}

} // namespace engine
