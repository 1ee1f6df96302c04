#pragma once

#include "CsvExport.h"

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace engine {

class Table;
struct CategoryTotal;

// The exports as spreadsheet files (.xlsx), with the contents of their CSV twins and the
// sums of their amounts after the rows.
QByteArray searchResultsXlsx(const std::vector<FoundOperation>& operations);
QByteArray statementXlsx(const Table& table, const StatementHeader& entete);
QByteArray accountXlsx(const QString& compte);
QByteArray accountStateXlsx(const QString& compte, double solde, const QDate& date,
                            const QDate& debutPeriode, const QStringList& categories,
                            const std::vector<CategoryTotal>& totaux,
                            const std::optional<CategoryTotal>& sansCategorie = std::nullopt);
QByteArray accountStateXlsx(const QString& compte, const QDate& date, const QDate& debutPeriode,
                            const QStringList& comptes);

} // namespace engine
