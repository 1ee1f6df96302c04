/*
 * Quotes column names and binds values for the statements that Table builds.
 */
#include "Sql.h"

#include <QDate>
#include <SQLiteCpp/SQLiteCpp.h>

namespace engine {

// For example a"b becomes "a""b".
QString quoteIdentifier(const QString& name) {
    QString quoted = name;
    quoted.replace(u'"', QStringLiteral("\"\""));
    return u'"' + quoted + u'"';
}

// Values take consecutive parameters from firstIndex on; Table::post() relies on this to bind the
// row id right after them.
void bindValues(SQLite::Statement& statement, const std::vector<QVariant>& values, int firstIndex) {
    int index = firstIndex;
    for (const QVariant& v : values) {
        // Tested before the types, since a null QVariant may still carry one.
        if (v.isNull())
            statement.bind(index);
        else if (v.typeId() == QMetaType::Double)
            statement.bind(index, v.toDouble());
        else if (v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Int)
            statement.bind(index, static_cast<int64_t>(v.toLongLong()));
        else if (v.typeId() == QMetaType::QDate)
            statement.bind(index, v.toDate().toString(Qt::ISODate).toStdString());
        else
            statement.bind(index, v.toString().toStdString());
        ++index;
    }
}

} // namespace engine
