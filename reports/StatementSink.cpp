/*
 * Turns a table and its heading into a run of calls on a sink, which alone decides how a cell is
 * written. Cells go out left to right with no column number, so the order of the calls is the
 * layout. endRow closes every row but the titles, which titleRow writes whole.
 */
#include "StatementSink.h"

#include "CsvExport.h"
#include "Database.h"
#include "Table.h"

namespace engine {

void writeStatement(const Table& table, const StatementHeader& entete, StatementSink& sink) {
    sink.label(QStringLiteral("Compte"));
    sink.text(entete.compte);
    sink.endRow();
    sink.label(QStringLiteral("Du"));
    sink.date(entete.debut);
    sink.label(QStringLiteral("au"));
    sink.date(entete.fin);
    sink.endRow();
    // Two rows per day, the balance and then the validated one, the start's pair before the end's.
    for (const auto& [jour, soldes] :
         {std::pair{entete.debut, entete.auDebut}, std::pair{entete.fin, entete.aLaFin}}) {
        sink.label(balanceLabel(jour, false));
        sink.amount(soldes.solde);
        sink.endRow();
        sink.label(balanceLabel(jour, true));
        sink.amount(soldes.soldeValide);
        sink.endRow();
    }
    sink.endRow();
    sink.titleRow(statementTitles());

    const std::vector<FieldDef>& fields = table.fields();
    const std::vector<int> indexes = statementColumns(fields);
    const int count = table.recordCount();
    for (int row = 0; row < count; ++row) {
        const std::vector<QVariant> values = table.rowValues(row);
        for (const int index : indexes) {
            // The index is tested first, as a negative one must not reach values; the blank cell
            // keeps those after it under their titles.
            if (index < 0 || values[index].isNull()) {
                sink.empty();
                continue;
            }
            const QVariant& value = values[index];
            switch (fields[index].kind) {
            case FieldDef::Kind::Date:
                sink.date(value.toDate());
                break;
            case FieldDef::Kind::Float:
                sink.amount(value.toDouble());
                break;
            default:
                sink.text(Table::textOf(fields[index], value));
                break;
            }
        }
        sink.endRow();
    }
}

} // namespace engine
