/*
 * Renames categories in one account's Operations table and gives the number of rows changed. The
 * mapping is first cut to the field's width and cleared of entries that change nothing; then
 * matching rows are gathered and updated within one transaction, so a failure leaves the table as
 * it was.
 */
#include "Categories.h"

#include "Database.h"
#include "Paths.h"
#include "Table.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <algorithm>
#include <utility>
#include <vector>

namespace store {

int RemplaceCategorie(const QString& account, const CategoryMapping& mapping) {
    const bool changesSomething =
        std::any_of(mapping.keyValueBegin(), mapping.keyValueEnd(),
                    [](const auto& entry) { return entry.first != entry.second; });
    if (!changesSomething)
        return 0;
    Table table(DatabaseCompte, account);
    table.open();
    Connection& connection = table.connection();
    const FieldDef* field = connection.field(QStringLiteral("Categorie"));
    const int width = field ? field->width : 0;

    // Names as the field stores them; a name that stays the same changes nothing.
    CategoryMapping effective;
    for (auto it = mapping.cbegin(); it != mapping.cend(); ++it) {
        // With a width of 5, a target of "Autosport" becomes "Autos"; if the key is "Autos" too,
        // the entry is dropped.
        const QString target = width > 0 ? it.value().left(width) : it.value();
        if (target != it.key())
            effective.insert(it.key(), target);
    }
    if (effective.isEmpty())
        return 0;

    try {
        Transaction transaction(connection);
        // All changes are gathered before the first update, so each row is renamed once from its
        // original name: a mapping of A to B and B to A swaps them.
        std::vector<std::pair<qint64, QString>> changes;
        {
            SQLite::Statement rows(connection.db(), "SELECT rowid, Categorie FROM Operations");
            while (rows.executeStep()) {
                if (rows.getColumn(1).isNull())
                    continue;
                const auto found =
                    effective.constFind(QString::fromUtf8(rows.getColumn(1).getText()));
                if (found != effective.cend())
                    changes.emplace_back(rows.getColumn(0).getInt64(), found.value());
            }
        }
        SQLite::Statement update(connection.db(),
                                 "UPDATE Operations SET Categorie = ? WHERE rowid = ?");
        for (const auto& [rowId, name] : changes) {
            update.bind(1, name.toStdString());
            update.bind(2, static_cast<int64_t>(rowId));
            update.exec();
            update.reset();
        }
        transaction.commit();
        return static_cast<int>(changes.size());
    } catch (const SQLite::Exception& e) {
        // The transaction is already rolled back here, as its destructor runs before the handler.
        throw connection.error(e);
    }
}

} // namespace store
