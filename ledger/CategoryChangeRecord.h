#pragma once

#include "Categories.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <vector>

namespace engine {

// The record of a change of the category list on its way to the tables, as its file holds
// it: the list that Categorie.ini is to hold, and the steps that rename the tables' names.
struct CategoryChangeRecord {
    QString id; // tells this change from the ones that tables received before
    QStringList categories;
    std::vector<CategoryMapping> etapes;

    QByteArray toJson() const;
    // Raises EngineError, naming the file at path, when the bytes are not such a record.
    static CategoryChangeRecord fromJson(const QByteArray& bytes, const QString& path);
};

} // namespace engine
