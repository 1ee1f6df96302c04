#pragma once

#include "ExportCsv.h"

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace store {

class Table;
struct TotalCategorie;

// The exports as spreadsheet files (.xlsx), with the contents of their CSV twins and the
// sums of their amounts after the rows.
QByteArray xlsxOperationsTrouvees(const std::vector<OperationTrouvee>& operations);
QByteArray xlsxReleve(const Table& table, const EnteteReleve& entete);
QByteArray xlsxCompte(const QString& compte);
QByteArray xlsxEtatCompte(const QString& compte, double solde, const QDate& date,
                          const QDate& debutPeriode, const QStringList& categories,
                          const std::vector<TotalCategorie>& totaux,
                          const std::optional<TotalCategorie>& sansCategorie = std::nullopt);
QByteArray xlsxEtatCompte(const QString& compte, const QDate& date, const QDate& debutPeriode,
                          const QStringList& comptes);

} // namespace store
