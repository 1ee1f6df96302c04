/*
 * Rewrites the category names held in a table's rows, following a map from old names to new ones.
 * The overload that takes an account opens its table and holds the transaction; the one that takes
 * a connection builds and runs a single UPDATE fitted to the mapping, and leaves the commit to its
 * caller.
 */
#include "Categories.h"

#include "Accounts.h"
#include "Database.h"
#include "Paths.h"
#include "Table.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <algorithm>
#include <string>
#include <vector>

namespace engine {

int replaceCategories(const QString& account, const CategoryMapping& mapping) {
    const bool changesSomething =
        std::any_of(mapping.keyValueBegin(), mapping.keyValueEnd(),
                    [](const auto& entry) { return entry.first != entry.second; });
    // An empty mapping, or one that maps each name to itself, returns before the account's table
    // is opened.
    if (!changesSomething)
        return 0;
    Table table(DatabaseCompte, accountTable(account));
    table.open();
    Transaction transaction(table.connection());
    const int changed = replaceCategories(table.connection(), mapping);
    transaction.commit();
    return changed;
}

int replaceCategories(Connection& connection, const CategoryMapping& mapping) {
    const FieldDef* field = connection.field(QStringLiteral("Categorie"));
    const int width = field ? field->width : 0;

    // Names as the field stores them; a name that stays the same changes nothing.
    std::vector<std::pair<std::string, std::string>> names;
    for (auto it = mapping.cbegin(); it != mapping.cend(); ++it) {
        // The cut comes before the comparison: at a width of 25, a 30-character target is compared
        // and written as its first 25 characters. A width of 0 means no cut.
        const QString target = width > 0 ? it.value().left(width) : it.value();
        if (target != it.key())
            names.emplace_back(it.key().toStdString(), target.toStdString());
    }
    if (names.empty())
        return 0;

    // One statement reads every row's old name before any is written, so the names are
    // applied together; the index on Categorie finds the rows.
    std::string sql = "UPDATE Operations SET Categorie = CASE Categorie";
    std::string keys;
    for (size_t i = 0; i < names.size(); ++i) {
        // Pair i takes parameters 2i+1 and 2i+2. Two pairs give WHEN ?1 THEN ?2 WHEN ?3 THEN ?4
        // and the list ?1,?3, so a key used in both places is bound once.
        const std::string key = '?' + std::to_string(2 * i + 1);
        sql += " WHEN " + key + " THEN ?" + std::to_string(2 * i + 2);
        keys += (i ? "," : "") + key;
    }
    // The CASE has no ELSE and would give NULL for an unlisted name; the WHERE keeps such rows out
    // of the update.
    sql += " END WHERE Categorie IN (" + keys + ")";
    try {
        SQLite::Statement update(connection.db(), sql);
        for (size_t i = 0; i < names.size(); ++i) {
            update.bind(static_cast<int>(2 * i + 1), names[i].first);
            update.bind(static_cast<int>(2 * i + 2), names[i].second);
        }
        return update.exec();
    } catch (const SQLite::Exception& e) {
        throw connection.error(e);
    }
}

} // namespace engine
