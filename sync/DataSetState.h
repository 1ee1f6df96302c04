#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <map>
#include <vector>

namespace engine {

// One row of an Operations table as a data set holds it.
struct OperationRow {
    qint64 rowid = 0;
    QString identite;
    // In the order of TableState::columns, each with its storage class kept: NULL as a null
    // QVariant, INTEGER as qlonglong, REAL as double, TEXT as QString, BLOB as QByteArray.
    QVariantList values;
};

// One table file of a data set.
struct TableState {
    QString chemin;      // relative to the data folder, '/' between folders: "Compte/Courant.DB"
    QStringList columns; // PRAGMA table_info order
    // Without the identities table the rows are keyed by their rowid written in decimal,
    // and such a table can only be taken whole.
    bool hasIdentities = false;
    QHash<QString, OperationRow> rows; // by identity
};

// The account tables and the internal-transfer table of a data folder, and the category list.
struct DataSetState {
    std::map<QString, TableState> tables; // by chemin
    QStringList categories;               // Categorie.ini's list, in its order
};

// Reads a data folder laid as Data/ (or a snapshot of one): every Compte/*.DB and
// Compte/Categorie/Categorie.DB (the model table Compte/Vide/CompteModel.DB stays with the
// local side), and Compte/Categorie.ini. Files are opened read-only. Raises EngineError
// naming the file when one cannot be read.
DataSetState readDataSet(const QString& dataFolder);
// The same for several folders (a merge's base, local and remote), read side by side, in
// the order given. The first error met is raised once every read has ended.
std::vector<DataSetState> readDataSets(const QStringList& dataFolders);

// Two values that SQLite would store alike: same storage class, same value.
bool sameStoredValue(const QVariant& a, const QVariant& b);
bool sameStoredValues(const QVariantList& a, const QVariantList& b);

} // namespace engine
