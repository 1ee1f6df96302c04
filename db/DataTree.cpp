/*
 * Creates the first data tree of a program folder and the empty tables in it. layDataTree builds
 * everything under a temporary name beside the final one and renames it as its last step, so Data
 * appears complete or not at all. Both kinds of table go through createTable, which adds the same
 * two indexes to each.
 */
#include "DataTree.h"

#include "Database.h"
#include "EngineError.h"
#include "Paths.h"
#include "Privacy.h"
#include "Profile.h"

#include <QDir>
#include <QFileInfo>
#include <SQLiteCpp/SQLiteCpp.h>

namespace engine {

namespace {
// createSql must make a table Operations with the columns Date and Categorie, which the indexes
// need. An existing file is refused before the try block, so the removal in the catch is not aimed
// at a file found there.
void createTable(const QString& filePath, const char* createSql) {
    if (QFileInfo::exists(filePath))
        throw EngineError(QStringLiteral("Le fichier « %1 » existe déjà.")
                              .arg(QDir::toNativeSeparators(filePath)));
    try {
        SQLite::Database db(filePath.toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        // Set before the transaction, as SQLite cannot change the journal mode inside one.
        db.exec("PRAGMA journal_mode=DELETE");
        SQLite::Transaction transaction(db);
        db.exec(createSql);
        db.exec("CREATE INDEX IdxDate ON Operations(Date)");
        db.exec("CREATE INDEX IdxCategorie ON Operations(Categorie)");
        transaction.commit();
    } catch (const SQLite::Exception& e) {
        // The database object went out of scope with the try block, so the file is closed by now.
        QFile::remove(filePath);
        throw EngineError(QStringLiteral("Impossible de créer la table « %1 » : %2")
                              .arg(QDir::toNativeSeparators(filePath), QString::fromUtf8(e.what())),
                          sqliteErrorKind(e.getErrorCode()));
    }
}

void makeFolder(const QString& path) {
    if (!QDir().mkpath(path))
        throw EngineError(QStringLiteral("Impossible de créer le dossier « %1 ».")
                              .arg(QDir::toNativeSeparators(path)));
}
} // namespace

// SQLite does not enforce these lengths; parseDeclared reads them back as field widths, and
// storedText cuts to them.
void createAccountTable(const QString& filePath) {
    createTable(filePath, "CREATE TABLE Operations (Val VARCHAR(1), Date DATE, "
                          "Description VARCHAR(50), Categorie VARCHAR(25), Prix DOUBLE, "
                          "Type VARCHAR(20))");
}

void createInternalTransferTable(const QString& filePath) {
    createTable(filePath, "CREATE TABLE Operations (Description VARCHAR(70), Prix DOUBLE, "
                          "Type VARCHAR(20), Categorie VARCHAR(25), Date DATE)");
}

QStringList starterCategories() {
    return {QStringLiteral("Alimentation"), QStringLiteral("Logement"), QStringLiteral("Transport"),
            QStringLiteral("Santé"),        QStringLiteral("Loisirs"),  QStringLiteral("Vêtements"),
            QStringLiteral("Impôts"),       QStringLiteral("Épargne"),  QStringLiteral("Salaire"),
            QStringLiteral("Divers")};
}

bool layDataTree(const QString& programFolder) {
    const QDir root(programFolder);
    if (root.exists(DataLayout::Data))
        return false;
    // Built in a side folder, then renamed into place: a failure leaves no half tree.
    const QString buildingName = DataLayout::Data + QStringLiteral(".en-cours");
    const QString building = root.filePath(buildingName);
    // Clears what an interrupted run left behind; createTable would refuse the files already
    // there.
    QDir(building).removeRecursively();
    try {
        const QDir data(building);
        // The folders come first, because SQLite creates a file but not the folder that holds it.
        makeFolder(data.filePath(DataLayout::Model));
        makeFolder(data.filePath(DataLayout::InternalFolder));
        createAccountTable(data.filePath(DataLayout::ModelTable));
        createInternalTransferTable(data.filePath(DataLayout::InternalTable));
        createAccountTable(data.filePath(DataLayout::StarterAccountTable));
        Profile(data.filePath(DataLayout::CategorieIni))
            .writeList(QStringLiteral("Categorie"), QStringLiteral("NbCat"), QStringLiteral("Cat"),
                       starterCategories());
        // Done before the rename, so the tree does not appear as Data without it.
        Privacy::makeTreePrivate(building);
    } catch (...) {
        QDir(building).removeRecursively();
        throw;
    }
    if (!QDir(programFolder).rename(buildingName, DataLayout::Data)) {
        QDir(building).removeRecursively();
        throw EngineError(QStringLiteral("Impossible de créer le dossier « %1 ».")
                              .arg(QDir::toNativeSeparators(root.filePath(DataLayout::Data))));
    }
    return true;
}

} // namespace engine
