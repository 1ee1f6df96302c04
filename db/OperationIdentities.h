#pragma once

#include <QString>

namespace engine {

// A stable identity for each operation of a table file, for the exchange between computers:
// a row id is only unique inside one file and SQLite hands the id of a deleted last row out
// again, so two computers cannot tell by it whether they hold the same operation. A side
// table IdentitesOperations (Operation = the row id, Identite = 32 random lowercase hex
// characters) is kept by two triggers on Operations: every row inserted gets a new
// identity, whoever inserts it, and a deleted row takes its identity away. The Operations
// table itself keeps its columns. Only the table files of a data folder that takes part
// in an exchange get the side table.
namespace OperationIdentities {

inline const QString Table = QStringLiteral("IdentitesOperations");

// Creates the side table and its triggers when missing and gives an identity to every row
// that has none, in one transaction; writes nothing when all is there already. Raises
// EngineError with a French message naming the file when it cannot.
void ensure(const QString& tableFile);

// Whether the file has the side table (and so its rows have identities). Raises
// EngineError when the file cannot be read.
bool present(const QString& tableFile);

} // namespace OperationIdentities

} // namespace engine
