#pragma once

#include <QHash>
#include <QString>

namespace engine {

class Connection;

// Characters that the Categorie field of an account table keeps.
inline constexpr int LargeurCategorie = 25;

// What each category name read from the list becomes: its final name, or for a deleted
// category the final name of the category that receives its operations.
using CategoryMapping = QHash<QString, QString>;

// Gives every operation of an account whose category is a key of the mapping the mapped
// name, in one pass and one transaction: all of the account's rows follow, or none.
// The names are applied together, so a swap or a chain of renames stays right.
// Returns the number of rows changed.
int replaceCategories(const QString& account, const CategoryMapping& mapping);

// The same on an open table file, inside a transaction that the caller holds; the
// internal-transfer table is rewritten the same way as an account.
int replaceCategories(Connection& connection, const CategoryMapping& mapping);

} // namespace engine
