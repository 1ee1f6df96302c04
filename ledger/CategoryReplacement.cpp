#include "CategoryReplacement.h"

#include "Accounts.h"
#include "CategoryChangeRecord.h"
#include "Database.h"
#include "EngineError.h"
#include "Paths.h"
#include "Privacy.h"
#include "Settings.h"
#include "Table.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QSet>
#include <QUuid>
#include <SQLiteCpp/SQLiteCpp.h>
#include <optional>
#include <vector>

namespace engine {

namespace {
using Record = CategoryChangeRecord;

QString native(const QString& path) {
    return QDir::toNativeSeparators(path);
}

std::optional<Record> readRecord() {
    const QString path = Paths::changementCategories();
    QFile file(path);
    if (!file.exists())
        return std::nullopt;
    if (!file.open(QIODevice::ReadOnly))
        throw EngineError(QStringLiteral("Impossible de lire le fichier « %1 » : %2")
                              .arg(native(path), file.errorString()));
    return Record::fromJson(file.readAll(), path);
}

void writeRecord(const Record& record) {
    const QByteArray bytes = record.toJson();

    const QString path = Paths::changementCategories();
    QSaveFile file(path);
    const auto fail = [&]() {
        return EngineError(QStringLiteral("Impossible d'écrire le fichier « %1 » : %2\n"
                                          "Aucune catégorie n'a été modifiée.")
                               .arg(native(path), file.errorString()),
                           errorKindOf(file));
    };
    // Unbuffered, so that a full disk fails the write rather than the commit.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        throw fail();
    Privacy::makePrivate(file);
    if (file.write(bytes) != bytes.size())
        throw fail();
    if (!file.commit())
        throw fail();
}

// What a table that received `received` steps still lacks, as one mapping of the names
// it carries now to their final names.
CategoryMapping remainingSteps(const std::vector<CategoryMapping>& etapes, size_t received) {
    QSet<QString> names;
    for (size_t i = received; i < etapes.size(); ++i) {
        for (auto it = etapes[i].cbegin(); it != etapes[i].cend(); ++it)
            names.insert(it.key());
    }
    CategoryMapping mapping;
    for (const QString& name : names) {
        QString target = name;
        for (size_t i = received; i < etapes.size(); ++i)
            target = etapes[i].value(target, target);
        if (target != name)
            mapping.insert(name, target);
    }
    return mapping;
}

// The table of a table file that tells which change, and how many of its steps, the file
// has received. It is absent from a file that never received one.
constexpr const char* MarkTable = "ChangementCategories";

size_t stepsReceived(SQLite::Database& db, const QString& id) {
    SQLite::Statement exists(db, "SELECT 1 FROM sqlite_master WHERE type='table' AND name=?");
    exists.bind(1, MarkTable);
    if (!exists.executeStep())
        return 0;
    SQLite::Statement mark(db, "SELECT Etapes FROM ChangementCategories WHERE Changement=?");
    mark.bind(1, id.toStdString());
    return mark.executeStep() ? static_cast<size_t>(qMax(0, mark.getColumn(0).getInt())) : 0;
}

void markReceived(SQLite::Database& db, const QString& id, size_t steps) {
    db.exec("CREATE TABLE IF NOT EXISTS ChangementCategories (Changement TEXT, Etapes INTEGER)");
    db.exec("DELETE FROM ChangementCategories");
    SQLite::Statement mark(db, "INSERT INTO ChangementCategories VALUES (?, ?)");
    mark.bind(1, id.toStdString());
    mark.bind(2, static_cast<int64_t>(steps));
    mark.exec();
}

// Gives one table the steps it lacks and the mark that it has them, in one transaction.
void bringUpToDate(const QString& tableName, const Record& record) {
    Table table(DatabaseCompte, tableName);
    table.open();
    Connection& connection = table.connection();
    try {
        Transaction transaction(connection);
        const size_t received = stepsReceived(connection.db(), record.id);
        if (received >= record.etapes.size())
            return;
        replaceCategories(connection, remainingSteps(record.etapes, received));
        markReceived(connection.db(), record.id, record.etapes.size());
        transaction.commit();
    } catch (const SQLite::Exception& e) {
        throw connection.error(e);
    }
}
} // namespace

void saveCategoryReplacement(const QStringList& categories, const CategoryMapping& etape) {
    CategoryMapping step;
    for (auto it = etape.cbegin(); it != etape.cend(); ++it) {
        if (it.key() != it.value())
            step.insert(it.key(), it.value());
    }
    std::optional<Record> record = readRecord();
    if (!record) {
        if (step.isEmpty()) {
            Settings::saveCategories(categories);
            return;
        }
        record = Record{QUuid::createUuid().toString(QUuid::WithoutBraces), {}, {}};
    }
    record->categories = categories;
    if (!step.isEmpty())
        record->etapes.push_back(step);
    writeRecord(*record);
}

bool finishCategoryReplacement() {
    const std::optional<Record> record = readRecord();
    if (!record)
        return false;
    if (Settings::categories() != record->categories)
        Settings::saveCategories(record->categories);
    if (!record->etapes.empty()) {
        QStringList tables{TableVirementsInternes};
        for (const QString& compte : accountNames(Databases::folder(DatabaseCompte)))
            tables << accountTable(compte);
        // A table that fails does not stop the others: the fewer tables left behind,
        // the fewer rows can be written under names that they have not received yet.
        QStringList errors;
        for (const QString& table : tables) {
            try {
                bringUpToDate(table, *record);
            } catch (const EngineError& e) {
                errors << e.message();
            }
        }
        if (!errors.isEmpty())
            throw EngineError(errors.join(u'\n'));
    }
    // Every table has the change: a record that could not be removed would find nothing
    // left to do.
    QFile::remove(Paths::changementCategories());
    return true;
}

QStringList savedCategories() {
    const std::optional<Record> record = readRecord();
    return record ? record->categories : Settings::categories();
}

CategoryMapping etapeEntre(const CategoryMapping& avant, const CategoryMapping& apres) {
    CategoryMapping etape;
    for (auto it = apres.cbegin(); it != apres.cend(); ++it) {
        const QString from = avant.value(it.key(), it.key());
        if (from != it.value())
            etape.insert(from, it.value());
    }
    return etape;
}

} // namespace engine
