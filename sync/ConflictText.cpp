#include "ConflictText.h"

#include "AmountText.h"
#include "Conventions.h"
#include "Exchange.h"

#include <QDate>

namespace engine::ConflictText {

namespace {

QVariant valueOf(const QStringList& columns, const OperationRow& row, const QString& name) {
    for (qsizetype i = 0; i < columns.size(); ++i) {
        if (columns[i].compare(name, Qt::CaseInsensitive) == 0)
            return row.values.value(i);
    }
    return {};
}

} // namespace

QString version(const QStringList& columns, const std::optional<OperationRow>& row) {
    if (!row)
        return QStringLiteral("supprimée");
    QStringList parts;
    const QDate date =
        QDate::fromString(valueOf(columns, *row, QStringLiteral("Date")).toString(), Qt::ISODate);
    parts << (date.isValid() ? date.toString(QStringLiteral("dd/MM/yyyy"))
                             : valueOf(columns, *row, QStringLiteral("Date")).toString());
    parts << valueOf(columns, *row, QStringLiteral("Description")).toString();
    parts << valueOf(columns, *row, QStringLiteral("Categorie")).toString();
    const QVariant prix = valueOf(columns, *row, QStringLiteral("Prix"));
    parts << (prix.isNull() ? QString()
                            : formatFixed2(prix.toDouble(), conventions().decimalSeparator));
    const QString type = valueOf(columns, *row, QStringLiteral("Type")).toString();
    if (!type.isEmpty())
        parts << type;
    if (valueOf(columns, *row, QStringLiteral("Val")).toString() == QStringLiteral("X"))
        parts << QStringLiteral("pointée");
    return parts.join(QStringLiteral(" · "));
}

QStringList columnsOf(const MergePlan& plan, const Conflict& conflict) {
    const auto it = plan.tables.find(conflict.chemin);
    return it == plan.tables.end() ? QStringList() : it->second.columns;
}

QString choice(const MergePlan& plan, const Conflict& conflict, Choice kept, const QString& other) {
    const bool local = kept == Choice::Local;
    QString version;
    if (conflict.wholeTable()) {
        const bool has = local ? conflict.localHasTable : conflict.remoteHasTable;
        version = has ? QStringLiteral("compte gardé") : QStringLiteral("compte supprimé");
    } else {
        version = ConflictText::version(columnsOf(plan, conflict),
                                        local ? conflict.local : conflict.remote);
    }
    return QStringLiteral("Choix, %1 : %2 (gardée la version %3).")
        .arg(Exchange::tableLabel(conflict.chemin), version,
             local ? QStringLiteral("de cet ordinateur") : QStringLiteral("de « %1 »").arg(other));
}

QString line(const MergePlan& plan, const Conflict& conflict) {
    const QString label = Exchange::tableLabel(conflict.chemin);
    if (conflict.wholeTable()) {
        const auto side = [](bool has, int rows) {
            return has ? QStringLiteral("%1 opérations").arg(rows) : QStringLiteral("supprimé");
        };
        return QStringList{label, conflict.chemin, side(conflict.localHasTable, conflict.localRows),
                           side(conflict.remoteHasTable, conflict.remoteRows)}
            .join(u'\t');
    }
    const QStringList columns = columnsOf(plan, conflict);
    return QStringList{label, conflict.identite, version(columns, conflict.local),
                       version(columns, conflict.remote)}
        .join(u'\t');
}

} // namespace engine::ConflictText
