#pragma once

#include "ThreeWayMerge.h"

#include <QSet>
#include <QStringList>

// What a data set becomes once a merge plan is carried out on it, in memory only, the way
// the plan asks: a table taken whole is copied from the remote side before its rows are
// changed, a row without rowid gets the next free one. Every step that the plan could not
// carry out (a rowid it names is not there, or is taken) is written in faults.
inline engine::DataSetState appliedPlan(engine::DataSetState local, const engine::MergePlan& plan,
                                        const engine::DataSetState& remote, QStringList& faults) {
    using engine::TablePlan;
    for (const auto& [chemin, step] : plan.tables) {
        if (step.whole == TablePlan::Whole::Remove) {
            local.tables.erase(chemin);
            continue;
        }
        if (step.whole == TablePlan::Whole::TakeRemote)
            local.tables[chemin] = remote.tables.at(chemin);
        if (!local.tables.count(chemin)) {
            // A conflict of a table that only the remote side still has, kept away.
            if (!step.add.isEmpty() || !step.change.isEmpty() || !step.remove.isEmpty())
                faults << chemin + QStringLiteral(": no such table");
            continue;
        }
        engine::TableState& table = local.tables.at(chemin);
        if (table.columns != step.columns)
            faults << chemin + QStringLiteral(": columns");
        QHash<qint64, QString> byRowid;
        for (const engine::OperationRow& row : std::as_const(table.rows))
            byRowid.insert(row.rowid, row.identite);
        for (const engine::OperationRow& row : step.remove) {
            const QString identite = byRowid.take(row.rowid);
            if (identite != row.identite)
                faults << QStringLiteral("%1: remove %2").arg(chemin).arg(row.rowid);
            table.rows.remove(identite);
        }
        for (const engine::OperationRow& row : step.change) {
            const auto it = table.rows.find(byRowid.value(row.rowid));
            if (it == table.rows.end() || it->identite != row.identite)
                faults << QStringLiteral("%1: change %2").arg(chemin).arg(row.rowid);
            else
                it->values = row.values;
        }
        qint64 top = 0;
        for (const engine::OperationRow& row : std::as_const(table.rows))
            top = std::max(top, row.rowid);
        for (const engine::OperationRow& row : step.add)
            top = std::max(top, row.rowid);
        for (engine::OperationRow row : step.add) {
            if (row.rowid == 0)
                row.rowid = ++top;
            if (byRowid.contains(row.rowid) || table.rows.contains(row.identite))
                faults << QStringLiteral("%1: add %2").arg(chemin, row.identite);
            byRowid.insert(row.rowid, row.identite);
            table.rows.insert(row.identite, row);
        }
    }
    return local;
}
