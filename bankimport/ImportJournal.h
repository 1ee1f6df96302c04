#pragma once

#include "ImportPlan.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

// What each account file remembers of the imports made into it, beside its Operations
// table (which keeps its columns and meaning):
//
//   Imports       one row per import: when, from which file, how many rows added/ticked,
//                 and on which computer (NULL: this one; see markComputer)
//   ImportLignes  the identity of each operation that an import added or ticked, tied to
//                 the operation's rowid; a trigger on Operations removes it with the row
//
// The tables and the trigger are created by the first import into the file.
namespace engine {

// One import, as the account's file remembers it.
struct PastImport {
    QString compte;
    qint64 id = 0;
    QDateTime moment; // UTC
    QString fichier;
    QString compteBanque;
    int ajoutees = 0;
    int pointees = 0;
    // The computer it was made on, as the exchange between computers names it; empty for
    // this one (and for every import recorded before computers were told apart).
    QString ordinateur;
};

struct ImportResult {
    qint64 import = 0;
    int ajoutees = 0;
    int pointees = 0;
};

struct UndoResult {
    int supprimees = 0;
    int depointees = 0;
};

// Called with the backup's reason ("avant l'import d'un relevé sur Courant") before an
// import or its undo writes to an account; the automatic backup of the data folder runs
// there (Sauvegardes::beforeWrite() for a checked one). It raises EngineError to stop the
// write.
using BackupBeforeWrite = std::function<void(const QString& raison)>;

namespace ImportJournal {

// The identities recorded in an account, and its last import (0 when none).
std::vector<ImportIdentity> identites(const QString& compte, qint64* dernierImport = nullptr);
// Every operation of the account, with whether an import already holds it.
std::vector<AccountOperation> operations(const QString& compte);
// The bank accounts whose statements were imported into the account (empty names left out).
QStringList comptesBanque(const QString& compte);
// Only the operations that an import holds: what lines already imported are.
std::vector<AccountOperation> importedOperations(const QString& compte);
// The account into which that bank account was last imported, among these; empty if none.
QString accountOfStatement(const QString& identifiantBanque, const QStringList& comptes);
// The latest import over these accounts made on that computer; empty: this one, whose
// imports an undo means by default.
std::optional<PastImport> dernierImport(const QStringList& comptes, const QString& ordinateur = {});
// The latest import over these accounts made on another computer than this one.
std::optional<PastImport> lastImportElsewhere(const QStringList& comptes);

// For a table file that comes from computer `from` into computer `here` (an exchange took
// it whole): its imports without a computer were made on `from`, those naming `here` on
// this one. Raises EngineError naming the file.
void markComputer(const QString& tableFile, const QString& from, const QString& here);
// The same for one import's stored computer.
QString computerComing(const QString& stored, const QString& from, const QString& here);

// Writes the plan into its account in one transaction, after the backup hook: new lines
// become operations ticked "X", matched operations are ticked, and every line applied
// keeps its identity. Raises EngineError, and writes nothing, when the account changed
// since the plan was made (another import, an operation deleted), or when the plan mixes
// another bank account into the account without the user's leave.
ImportResult appliquer(const ImportPlan& plan, const BackupBeforeWrite& sauvegarde);

// Undoes an import in one transaction, after the backup hook: removes the rows it added,
// gives back their mark to the operations it ticked, and forgets its identities. Only
// the last import of its account made on its computer can be undone.
UndoResult annuler(const PastImport& import, const BackupBeforeWrite& sauvegarde);

// What planImport compares a statement of that bank account with, read from the
// account's file: its identities, its bank accounts, its categories, and its operations
// and ticked balance when the plan asks for them.
ImportSources sources(const QString& compte, const QString& identifiantBanque);

// Gives a table file, found at that path, the import tables and their trigger when it lacks
// them (another copy of the account brings imported rows into it). Raises EngineError
// naming the file when it cannot be written.
void ensureTables(const QString& tableFile);

} // namespace ImportJournal

// planImport with the sources of the account (ImportJournal::sources). Reads only.
ImportPlan prepareImport(const StatementFile& fichier, std::size_t releve, const QString& compte,
                         const ImportOptions& options = {});

} // namespace engine
