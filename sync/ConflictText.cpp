/*
 * Puts merge conflicts into the French texts that the user reads. fieldsOf() turns a row into a
 * fixed list of six fields, on which version(), differences(), versionDifferencesFirst() and
 * choice() build. The names that differences() returns are those that versionDifferencesFirst()
 * takes in `first`, so the two are meant to be called in turn. The order of the list matters:
 * differences() compares by position and choice() picks by index. Nothing is kept between calls.
 */
#include "ConflictText.h"

#include "AmountText.h"
#include "Exchange.h"

#include <QDate>

namespace engine::ConflictText {

namespace {

// Columns and values run in parallel. A column that the table lacks gives a null QVariant, as does
// a row shorter than the column list, so both read like a NULL field.
QVariant valueOf(const QStringList& columns, const OperationRow& row, const QString& name) {
    for (qsizetype i = 0; i < columns.size(); ++i) {
        if (columns[i].compare(name, Qt::CaseInsensitive) == 0)
            return row.values.value(i);
    }
    return {};
}

} // namespace

namespace {

// The fields of a version as the user reads them, in order; an empty text for a type or a
// mark that the row does not have, which the version leaves out.
struct Field {
    const char* name;
    QString text;
    bool always; // shown even when empty
};

QList<Field> fieldsOf(const QStringList& columns, const OperationRow& row) {
    const QVariant rawDate = valueOf(columns, row, QStringLiteral("Date"));
    // "2022-07-13" is shown as "13/07/2022"; a text that is not an ISO date is shown as stored, so
    // that the user still sees what the row holds.
    const QDate date = QDate::fromString(rawDate.toString(), Qt::ISODate);
    const QVariant prix = valueOf(columns, row, QStringLiteral("Prix"));
    // The column's name is matched without regard to case, but the mark itself must be a capital
    // "X".
    const bool ticked = valueOf(columns, row, QStringLiteral("Val")).toString() == u"X";
    // Keep this order: choice() takes the date, description and amount at indices 0, 1 and 3.
    return {
        {"date", date.isValid() ? date.toString(QStringLiteral("dd/MM/yyyy")) : rawDate.toString(),
         true},
        {"description", valueOf(columns, row, QStringLiteral("Description")).toString(), true},
        {"catégorie", valueOf(columns, row, QStringLiteral("Categorie")).toString(), true},
        {"montant", prix.isNull() ? QString() : amountText(prix.toDouble()), true},
        {"type", valueOf(columns, row, QStringLiteral("Type")).toString(), false},
        {"pointage", ticked ? QStringLiteral("pointée") : QString(), false},
    };
}

QString joined(const QList<Field>& fields) {
    QStringList parts;
    // An empty description keeps its place between two separators, so the later fields do not seem
    // to shift; an empty type or mark goes with its separator.
    for (const Field& f : fields) {
        if (f.always || !f.text.isEmpty())
            parts << f.text;
    }
    return parts.join(QStringLiteral(" · "));
}

} // namespace

QString version(const QStringList& columns, const std::optional<OperationRow>& row) {
    if (!row)
        return QStringLiteral("supprimée");
    return joined(fieldsOf(columns, *row));
}

QStringList differences(const QStringList& columns, const std::optional<OperationRow>& local,
                        const std::optional<OperationRow>& remote) {
    QStringList names;
    if (!local || !remote)
        return names;
    const QList<Field> a = fieldsOf(columns, *local);
    const QList<Field> b = fieldsOf(columns, *remote);
    // Both lists come from fieldsOf(), so the same index is the same field. The shown texts are
    // compared, not the stored values: a Val of "" against NULL gives no difference, since both
    // read as not ticked.
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (a[i].text != b[i].text)
            names << QString::fromUtf8(a[i].name);
    }
    return names;
}

QString versionDifferencesFirst(const QStringList& columns, const std::optional<OperationRow>& row,
                                const QStringList& first) {
    if (!row || first.isEmpty())
        return version(columns, row);
    QList<Field> front;
    QList<Field> rest;
    // The fields are edited in a temporary list that lives as long as the loop; the row is
    // untouched. The front keeps the order of fieldsOf(), not that of `first`.
    for (Field& f : fieldsOf(columns, *row)) {
        if (first.contains(QString::fromUtf8(f.name))) {
            // A mark taken off shows as such, where it differs.
            if (f.text.isEmpty() && qstrcmp(f.name, "pointage") == 0)
                f.text = QStringLiteral("non pointée");
            // A type emptied on this side thus keeps its place among the differing fields instead
            // of vanishing.
            f.always = true;
            front << f;
        } else {
            rest << f;
        }
    }
    // The separator is added just when something follows it.
    const QString tail = joined(rest);
    return joined(front) + (tail.isEmpty() ? QString() : QStringLiteral(" · ") + tail);
}

QStringList columnsOf(const MergePlan& plan, const Conflict& conflict) {
    const auto it = plan.tables.find(conflict.chemin);
    // A table missing from the plan gives no columns, and its rows then read as empty fields.
    return it == plan.tables.end() ? QStringList() : it->second.columns;
}

QString choice(const MergePlan& plan, const Conflict& conflict, Choice kept, const QString& other) {
    const bool local = kept == Choice::Local;
    QString version;
    if (conflict.wholeTable()) {
        const bool has = local ? conflict.localHasTable : conflict.remoteHasTable;
        version = has ? QStringLiteral("compte gardé") : QStringLiteral("compte supprimé");
    } else {
        const QStringList columns = columnsOf(plan, conflict);
        const std::optional<OperationRow>& keptRow = local ? conflict.local : conflict.remote;
        const std::optional<OperationRow>& otherRow = local ? conflict.remote : conflict.local;
        version = ConflictText::version(columns, keptRow);
        // "supprimée" alone would not tell which operation went, and the kept side has no row to
        // name it, so the other side's row does.
        if (!keptRow && otherRow) {
            // Which operation went: its date, description and amount.
            const QList<Field> f = fieldsOf(columns, *otherRow);
            version =
                QStringLiteral("« %1 » supprimée")
                    .arg(QStringList{f[0].text, f[1].text, f[3].text}.join(QStringLiteral(" · ")));
        }
    }
    // One arg() call takes the three texts together, so a "%1" typed in a description is not
    // replaced in its turn.
    return QStringLiteral("Choix, %1 : %2 (gardée la version %3).")
        .arg(Exchange::tableLabel(conflict.chemin), version,
             local ? QStringLiteral("de cet ordinateur") : QStringLiteral("de « %1 »").arg(other));
}

QString line(const MergePlan& plan, const Conflict& conflict) {
    const QString label = Exchange::tableLabel(conflict.chemin);
    if (conflict.wholeTable()) {
        // The row count is shown just for a side that still has the table.
        const auto side = [](bool has, int rows) {
            return has ? QStringLiteral("%1 opérations").arg(rows) : QStringLiteral("supprimé");
        };
        return QStringList{label, conflict.chemin, side(conflict.localHasTable, conflict.localRows),
                           side(conflict.remoteHasTable, conflict.remoteRows)}
            .join(u'\t');
    }
    const QStringList columns = columnsOf(plan, conflict);
    // Four fields, as for a whole table above, so that both kinds of line split alike on tabs.
    return QStringList{label, conflict.identite, version(columns, conflict.local),
                       version(columns, conflict.remote)}
        .join(u'\t');
}

} // namespace engine::ConflictText
