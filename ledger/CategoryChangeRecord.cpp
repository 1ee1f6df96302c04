/*
 * Turns the record of a category change into JSON and back. The root object holds the id, the
 * category list and the steps, each step being an array of pairs of old and new name. Reading goes
 * through the whole document while one flag gathers the failed checks, and raises a single error
 * at the end, so a partly valid record is not returned.
 */
#include "CategoryChangeRecord.h"

#include "EngineError.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace engine {

namespace {
const QString CleChangement = QStringLiteral("changement");
const QString CleCategories = QStringLiteral("categories");
const QString CleEtapes = QStringLiteral("etapes");
} // namespace

QByteArray CategoryChangeRecord::toJson() const {
    QJsonArray steps;
    for (const CategoryMapping& mapping : etapes) {
        QJsonArray pairs;
        // A QHash has no fixed order, so the pairs of a step may come out in any order. The order
        // of the steps themselves is kept by the outer array, and it matters: with A to B and then
        // B to C, A ends as C only in that order.
        for (auto it = mapping.cbegin(); it != mapping.cend(); ++it)
            pairs.append(QJsonArray{it.key(), it.value()});
        steps.append(pairs);
    }
    const QJsonObject root{{CleChangement, id},
                           {CleCategories, QJsonArray::fromStringList(categories)},
                           {CleEtapes, steps}};
    return QJsonDocument(root).toJson();
}

CategoryChangeRecord CategoryChangeRecord::fromJson(const QByteArray& bytes, const QString& path) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    const QJsonObject root = document.object();
    CategoryChangeRecord record;
    record.id = root.value(CleChangement).toString();
    // Bytes that do not parse leave root empty: the loops below then run zero times and ok alone
    // carries the failure.
    bool ok = error.error == QJsonParseError::NoError && document.isObject() &&
              !record.id.isEmpty() && root.value(CleCategories).isArray() &&
              root.value(CleEtapes).isArray();
    for (const QJsonValue name : root.value(CleCategories).toArray()) {
        ok = ok && name.isString();
        record.categories << name.toString();
    }
    for (const QJsonValue etape : root.value(CleEtapes).toArray()) {
        ok = ok && etape.isArray();
        CategoryMapping mapping;
        for (const QJsonValue pair : etape.toArray()) {
            // An entry that is not an array reads as an empty one and fails the size test. As
            // names is const, indexing past its end gives an undefined value, read as an empty
            // text; the mapping built from it is dropped when ok is tested.
            const QJsonArray names = pair.toArray();
            ok = ok && names.size() == 2 && names[0].isString() && names[1].isString();
            mapping.insert(names[0].toString(), names[1].toString());
        }
        record.etapes.push_back(mapping);
    }
    if (!ok)
        throw EngineError(QStringLiteral("Le fichier « %1 », qui décrit une modification des "
                                         "catégories en cours, est illisible : elle ne peut pas "
                                         "être terminée.")
                              .arg(QDir::toNativeSeparators(path)));
    return record;
}

} // namespace engine
