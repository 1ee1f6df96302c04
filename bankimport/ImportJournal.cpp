/*
 * Keeps a journal of bank imports inside each account's own SQLite file, and applies or undoes an
 * import there. An Imports row describes one import; each ImportLignes row ties an operation to
 * it, with the mark to restore on undo. Preparing gathers identities, operations and balances into
 * sources for the planner; appliquer then writes the plan in one transaction, provided no other
 * import came in between. annuler takes back the last import of a given computer. Readers treat an
 * account without the journal tables as one that has had no import.
 */
#include "ImportJournal.h"

#include "Accounts.h"
#include "Balances.h"
#include "Database.h"
#include "EngineError.h"
#include "Paths.h"
#include "Settings.h"
#include "Table.h"

#include <QDir>
#include <QHash>
#include <SQLiteCpp/SQLiteCpp.h>
#include <cmath>
#include <sqlite3.h>

namespace engine {

namespace {

// Each statement can run again on a file that already has its object. Operation is the primary key
// of ImportLignes, so an operation is tied to one import at most. AUTOINCREMENT keeps the number
// of an undone import from being given again: after import 5 is undone, the next one is 6, and a
// plan prepared when 5 was the last is still recognised as out of date. The trigger removes the
// identity of a deleted operation, so a later operation that takes the same rowid does not inherit
// it.
const char* const Schema[] = {
    "CREATE TABLE IF NOT EXISTS Imports ("
    " Id INTEGER PRIMARY KEY AUTOINCREMENT,"
    " Moment TEXT NOT NULL,"
    " Fichier TEXT NOT NULL,"
    " Format TEXT NOT NULL,"
    " CompteBanque TEXT,"
    " Ajoutees INTEGER NOT NULL,"
    " Pointees INTEGER NOT NULL,"
    " CarteDifferee INTEGER NOT NULL DEFAULT 0,"
    " Ordinateur TEXT)",
    "CREATE TABLE IF NOT EXISTS ImportLignes ("
    " Operation INTEGER PRIMARY KEY,"
    " Import INTEGER NOT NULL,"
    " Role TEXT NOT NULL,"
    " ValAvant TEXT,"
    " Fitid TEXT,"
    " Cle TEXT NOT NULL,"
    " Date TEXT NOT NULL,"
    " Centimes INTEGER NOT NULL,"
    " Libelle TEXT NOT NULL)",
    "CREATE INDEX IF NOT EXISTS IdxImportLignesFitid ON ImportLignes(Fitid)",
    "CREATE INDEX IF NOT EXISTS IdxImportLignesCle ON ImportLignes(Cle)",
    "CREATE INDEX IF NOT EXISTS IdxImportLignesImport ON ImportLignes(Import)",
    "CREATE TRIGGER IF NOT EXISTS ImportLignesOperationSupprimee AFTER DELETE ON Operations "
    "BEGIN DELETE FROM ImportLignes WHERE Operation = old.rowid; END",
};

// These words are stored in the Role column, and the statements in annuler spell them out in their
// SQL: both places must change together.
const char* const RoleAjout = "ajout";
const char* const RolePointage = "pointage";

std::shared_ptr<Connection> accountConnection(const QString& compte) {
    return Connection::acquire(
        resolveTableFile(Databases::folder(DatabaseCompte), accountTable(compte)));
}

// Both tables must exist: a file with one of the two counts as having no journal.
bool hasJournal(SQLite::Database& db) {
    SQLite::Statement query(db, "SELECT count(*) FROM sqlite_master WHERE type='table' AND "
                                "name IN ('Imports','ImportLignes')");
    query.executeStep();
    return query.getColumn(0).getInt() == 2;
}

bool hasImportColumn(SQLite::Database& db, const char* column) {
    SQLite::Statement query(db, "SELECT count(*) FROM pragma_table_info('Imports') WHERE "
                                "name = ?");
    query.bind(1, column);
    query.executeStep();
    return query.getColumn(0).getInt() > 0;
}

// Imports made before the deferred-card statements were known lack that column.
bool hasCardColumn(SQLite::Database& db) {
    return hasImportColumn(db, "CarteDifferee");
}

// The computer an import was made on: NULL for this one (so are the imports recorded
// before the column), the other computer's name for one that an exchange brought.
bool hasComputerColumn(SQLite::Database& db) {
    return hasImportColumn(db, "Ordinateur");
}

// The journal's tables, and the columns that later versions added to them.
void createTables(SQLite::Database& db) {
    // CREATE TABLE IF NOT EXISTS leaves an older Imports table as it is, hence the column checks
    // that follow. On a new file both columns exist already and no ALTER runs. Callers open a
    // transaction first, so that a failure half way does not leave part of the schema behind.
    for (const char* statement : Schema)
        db.exec(statement);
    if (!hasCardColumn(db))
        db.exec("ALTER TABLE Imports ADD COLUMN CarteDifferee INTEGER NOT NULL DEFAULT 0");
    if (!hasComputerColumn(db))
        db.exec("ALTER TABLE Imports ADD COLUMN Ordinateur TEXT");
}

// The imports made on a computer (empty: this one), as an SQL condition with one parameter.
const char* const OfComputer = "coalesce(Ordinateur, '') = ? COLLATE NOCASE";

// A NULL column comes back as an empty string, so callers cannot tell NULL from an empty text.
QString text(const SQLite::Column& column) {
    return QString::fromUtf8(column.getText());
}

// An empty table gives 0, which is no import's number since they start at 1.
qint64 lastImport(SQLite::Database& db) {
    SQLite::Statement query(db, "SELECT coalesce(max(Id), 0) FROM Imports");
    query.executeStep();
    return query.getColumn(0).getInt64();
}

// appliquer writes moments in UTC. setTimeSpec keeps the clock digits and declares them UTC, so a
// text without a zone, which fromString takes as local time, is not shifted.
QDateTime momentOf(const QString& text) {
    QDateTime moment = QDateTime::fromString(text, Qt::ISODateWithMs);
    moment.setTimeSpec(Qt::UTC);
    return moment;
}

// An empty text is stored as NULL, so this suits the nullable columns; the NOT NULL ones are bound
// directly. Binding in both cases matters in loops: SQLite keeps bindings across a reset, and a
// skipped one would carry over the previous row's value.
void bindText(SQLite::Statement& statement, int index, const QString& value) {
    if (value.isEmpty())
        statement.bind(index);
    else
        statement.bind(index, value.toStdString());
}

// Text cut to its column's declared width, as every writer of the table does.
QString fitted(const Connection& connection, const char* column, const QString& value) {
    // An unknown column, or one without a declared width, leaves the text whole.
    const FieldDef* field = connection.field(QString::fromLatin1(column));
    return field && field->width > 0 ? value.left(field->width) : value;
}

} // namespace

// Works on a file path through a connection of its own. OPEN_READWRITE without the create flag
// makes a missing file an error instead of producing an empty database. Leaving before the commit
// rolls everything back.
void ImportJournal::ensureTables(const QString& tableFile) {
    try {
        SQLite::Database db(tableFile.toStdString(), SQLite::OPEN_READWRITE);
        SQLite::Transaction transaction(db);
        createTables(db);
        transaction.commit();
    } catch (const SQLite::Exception& e) {
        throw EngineError(
            QStringLiteral("Impossible de préparer le fichier « %1 » : %2")
                .arg(QDir::toNativeSeparators(tableFile), QString::fromUtf8(e.what())),
            sqliteErrorKind(e.getErrorCode()));
    }
}

// Joins each journal line with its import in memory: the imports are read into a hash first, then
// the lines look up their import by number.
std::vector<ImportIdentity> ImportJournal::identites(const QString& compte, qint64* dernierImport) {
    const auto connection = accountConnection(compte);
    std::vector<ImportIdentity> out;
    // Set before the early return: an account without a journal then gives 0, the same number that
    // lastImport finds in the empty tables appliquer creates for a first import.
    if (dernierImport)
        *dernierImport = 0;
    try {
        SQLite::Database& db = connection->db();
        if (!hasJournal(db))
            return out;
        if (dernierImport)
            *dernierImport = lastImport(db);
        struct Import {
            QDateTime moment;
            QString compteBanque;
            bool carte = false;
        };
        QHash<qint64, Import> imports; // read once
        // An older journal gets a literal 0 in place of the missing column, so the reading loop
        // finds the same four columns either way.
        SQLite::Statement importRows(db, hasCardColumn(db)
                                             ? "SELECT Id, Moment, CompteBanque, CarteDifferee "
                                               "FROM Imports"
                                             : "SELECT Id, Moment, CompteBanque, 0 FROM Imports");
        while (importRows.executeStep())
            imports.insert(importRows.getColumn(0).getInt64(),
                           Import{momentOf(text(importRows.getColumn(1))),
                                  text(importRows.getColumn(2)),
                                  importRows.getColumn(3).getInt() != 0});
        SQLite::Statement query(db, "SELECT Operation, Import, Fitid, Cle, Centimes, Date, "
                                    "Libelle FROM ImportLignes");
        out.reserve(static_cast<std::size_t>(
            db.execAndGet("SELECT count(*) FROM ImportLignes").getInt64()));
        while (query.executeStep()) {
            ImportIdentity id;
            id.operation = query.getColumn(0).getInt64();
            id.import = query.getColumn(1).getInt64();
            id.fitid = text(query.getColumn(2));
            id.cle = text(query.getColumn(3));
            id.centimes = query.getColumn(4).getInt64();
            id.date = QDate::fromString(text(query.getColumn(5)), Qt::ISODate);
            id.libelle = text(query.getColumn(6));
            // A line whose import is not in the hash gets a default Import: no moment, no bank
            // account, not a deferred card.
            const Import import = imports.value(id.import);
            id.moment = import.moment;
            id.compteBanque = import.compteBanque;
            id.carteDifferee = import.carte;
            out.push_back(std::move(id));
        }
    } catch (const SQLite::Exception& e) {
        throw connection->error(e);
    }
    return out;
}

namespace {
// Reads the operations as SQLite hands the rows over inside one statement (see
// visitRows). Texts that come back on many rows (kinds, marks, categories, the usual
// descriptions) are made once and shared: an account of tens of thousands of rows then
// costs a few thousand strings instead of four per row.
class OperationsVisitor : public RowVisitor {
public:
    explicit OperationsVisitor(std::vector<AccountOperation>& out) : m_out(out) {}

    // rowid, Date, Description, Categorie, Prix, Type, Val, linked
    void visit(int, sqlite3_value** v) noexcept override {
        // visit is noexcept and called from within SQLite's C code, so an exception must stop
        // here. The flag stays set and the list may lack rows, which is why callers check failed()
        // before they use it.
        try {
            AccountOperation op;
            // The indexes follow the values after ?1 in each SELECT keskaro_visit: every query
            // given to this visitor must supply these eight in this order.
            op.rowId = sqlite3_value_int64(v[0]);
            op.date = day(v[1]);
            op.description = shared(v[2]);
            op.categorie = shared(v[3]);
            // Prix is a floating-point amount, and its product by 100 can fall just under the
            // cent: 19.99 gives 1998.9999999999998. Rounding makes it 1999 where a cast would give
            // 1998.
            op.centimes = std::llround(sqlite3_value_double(v[4]) * 100);
            op.type = shared(v[5]);
            op.val = shared(v[6]);
            op.liee = sqlite3_value_int(v[7]) != 0;
            m_out.push_back(std::move(op));
        } catch (...) {
            m_failed = true; // out of memory: nothing may leave SQLite
        }
    }
    bool failed() const { return m_failed; }

private:
    QString shared(sqlite3_value* value) {
        // The text is asked for before its size: sqlite3_value_text may convert the value, and the
        // size must be that of the UTF-8 form.
        const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(value));
        const int size = sqlite3_value_bytes(value);
        if (!text || size == 0)
            return {};
        // This key points at SQLite's own buffer without copying it, so looking up a known text
        // costs no allocation.
        const QByteArray key = QByteArray::fromRawData(text, size);
        const auto it = m_known.constFind(key);
        if (it != m_known.constEnd())
            return *it;
        QString made = QString::fromUtf8(text, size);
        // The stored key is a real copy, because SQLite's buffer does not outlast the row. The
        // QString put in the hash and the one returned share their characters.
        m_known.insert(QByteArray(text, size), made);
        return made;
    }
    // "yyyy-mm-dd" as the tables store a day; an invalid QDate for anything else.
    static QDate day(sqlite3_value* value) {
        if (sqlite3_value_type(value) != SQLITE_TEXT || sqlite3_value_bytes(value) != 10)
            return {};
        const auto* t = reinterpret_cast<const char*>(sqlite3_value_text(value));
        if (t[4] != '-' || t[7] != '-')
            return {};
        const auto number = [&](int from, int count) {
            int n = 0;
            for (int i = from; i < from + count; ++i) {
                if (t[i] < '0' || t[i] > '9')
                    return -1;
                n = n * 10 + (t[i] - '0');
            }
            return n;
        };
        // "2009-02-28" is cut into 2009 at position 0, 2 at position 5 and 28 at position 8. A day
        // that does not exist, such as 2009-02-31, makes an invalid QDate.
        return QDate(number(0, 4), number(5, 2), number(8, 2));
    }

    // Belongs to the caller and must outlive the visitor.
    std::vector<AccountOperation>& m_out;
    QHash<QByteArray, QString> m_known;
    bool m_failed = false;
};
} // namespace

// Returns the account's operations, each with a flag telling whether an import is tied to it. The
// presence of the journal picks the query, since a join on a missing table would fail.
std::vector<AccountOperation> ImportJournal::operations(const QString& compte) {
    const auto connection = accountConnection(compte);
    std::vector<AccountOperation> out;
    bool journal = false;
    try {
        journal = hasJournal(connection->db());
        out.reserve(static_cast<std::size_t>(
            connection->db().execAndGet("SELECT count(*) FROM Operations").getInt64()));
    } catch (const SQLite::Exception& e) {
        throw connection->error(e);
    }
    OperationsVisitor visitor(out);
    // The LEFT JOIN keeps operations that no import knows, and l.Operation is NULL for them, so
    // liee is false. As Operation is the primary key of ImportLignes, the join cannot return an
    // operation twice.
    visitRows(*connection,
              journal ? "SELECT keskaro_visit(?1, o.rowid, o.Date, o.Description, o.Categorie, "
                        "o.Prix, o.Type, o.Val, l.Operation IS NOT NULL) FROM Operations o "
                        "LEFT JOIN ImportLignes l ON l.Operation = o.rowid"
                      : "SELECT keskaro_visit(?1, rowid, Date, Description, Categorie, Prix, "
                        "Type, Val, 0) FROM Operations",
              visitor);
    if (visitor.failed())
        throw EngineError(
            QStringLiteral("Pas assez de mémoire pour lire le compte « %1 ».").arg(compte));
    return out;
}

QStringList ImportJournal::comptesBanque(const QString& compte) {
    const auto connection = accountConnection(compte);
    QStringList out;
    try {
        SQLite::Database& db = connection->db();
        if (!hasJournal(db))
            return out;
        // Imports whose statement carried no account identifier are left out, whether stored as
        // NULL or as an empty text.
        SQLite::Statement query(db, "SELECT DISTINCT CompteBanque FROM Imports WHERE "
                                    "coalesce(CompteBanque, '') <> '' ORDER BY Id");
        while (query.executeStep())
            out << text(query.getColumn(0));
    } catch (const SQLite::Exception& e) {
        throw connection->error(e);
    }
    return out;
}

std::vector<AccountOperation> ImportJournal::importedOperations(const QString& compte) {
    const auto connection = accountConnection(compte);
    std::vector<AccountOperation> out;
    try {
        if (!hasJournal(connection->db()))
            return out;
    } catch (const SQLite::Exception& e) {
        throw connection->error(e);
    }
    OperationsVisitor visitor(out);
    // The inner join keeps the operations tied to an import, hence the constant 1 for the flag; a
    // line whose operation is gone gives no row.
    visitRows(*connection,
              "SELECT keskaro_visit(?1, o.rowid, o.Date, o.Description, o.Categorie, o.Prix, "
              "o.Type, o.Val, 1) FROM ImportLignes l JOIN Operations o ON o.rowid = l.Operation",
              visitor);
    if (visitor.failed())
        throw EngineError(
            QStringLiteral("Pas assez de mémoire pour lire le compte « %1 ».").arg(compte));
    return out;
}

// Finds which of the accounts last received a statement with this bank identifier, by comparing
// the most recent matching import of each. Returns an empty name when none matches.
QString ImportJournal::accountOfStatement(const QString& identifiantBanque,
                                          const QStringList& comptes) {
    if (identifiantBanque.isEmpty())
        return {};
    QString found;
    QString latest;
    for (const QString& compte : comptes) {
        const auto connection = accountConnection(compte);
        try {
            SQLite::Database& db = connection->db();
            if (!hasJournal(db))
                continue;
            // max() over no matching row still returns one row, holding NULL; it reads as an empty
            // text and the account is passed over.
            SQLite::Statement query(db, "SELECT max(Moment) FROM Imports WHERE CompteBanque = ?");
            query.bind(1, identifiantBanque.toStdString());
            query.executeStep();
            const QString moment = text(query.getColumn(0));
            // Moments are compared as text. This follows time order because appliquer writes them
            // all in the same ISO form in UTC, with milliseconds. On a tie the account listed
            // first is kept.
            if (!moment.isEmpty() && moment > latest) {
                latest = moment;
                found = compte;
            }
        } catch (const SQLite::Exception& e) {
            throw connection->error(e);
        }
    }
    return found;
}

namespace {

// The latest import over these accounts made on that computer (empty: this one), or on any
// other computer than this one.
std::optional<PastImport> latestImport(const QStringList& comptes, const QString& ordinateur,
                                       bool anyOther) {
    // Takes the highest Id within each account, since numbers grow with each import, but compares
    // moments between accounts, because every file numbers its imports on its own: import 12 of
    // one may be older than import 3 of another.
    std::optional<PastImport> latest;
    for (const QString& compte : comptes) {
        const auto connection = accountConnection(compte);
        try {
            SQLite::Database& db = connection->db();
            if (!hasJournal(db))
                continue;
            const bool known = hasComputerColumn(db);
            if (!known && (anyOther || !ordinateur.isEmpty()))
                continue; // every import there was made on this computer
            // An empty literal replaces the missing column, so column 6 can be read in both cases.
            // A journal without the column gets this far when this computer's imports are wanted,
            // and needs no filter since they are all its own.
            std::string sql = known ? "SELECT Id, Moment, Fichier, CompteBanque, Ajoutees, "
                                      "Pointees, coalesce(Ordinateur, '') FROM Imports"
                                    : "SELECT Id, Moment, Fichier, CompteBanque, Ajoutees, "
                                      "Pointees, '' FROM Imports";
            if (anyOther)
                sql += " WHERE coalesce(Ordinateur, '') <> ''";
            else if (known)
                sql += std::string(" WHERE ") + OfComputer;
            sql += " ORDER BY Id DESC LIMIT 1";
            SQLite::Statement query(db, sql);
            // The parameter exists in the OfComputer form alone, so this condition must match the
            // branch that adds it; binding a parameter that the statement lacks is an error.
            if (known && !anyOther)
                query.bind(1, ordinateur.toStdString());
            if (!query.executeStep())
                continue;
            PastImport import;
            import.compte = compte;
            import.id = query.getColumn(0).getInt64();
            import.moment = momentOf(text(query.getColumn(1)));
            import.fichier = text(query.getColumn(2));
            import.compteBanque = text(query.getColumn(3));
            import.ajoutees = query.getColumn(4).getInt();
            import.pointees = query.getColumn(5).getInt();
            import.ordinateur = text(query.getColumn(6));
            if (!latest || import.moment > latest->moment)
                latest = import;
        } catch (const SQLite::Exception& e) {
            throw connection->error(e);
        }
    }
    return latest;
}

// The last import made on that computer (empty: this one) in an open account.
qint64 lastImportOf(SQLite::Database& db, const QString& ordinateur) {
    // Without the column every import counts as made on this computer, so another computer has
    // none there and gets 0.
    if (!hasComputerColumn(db))
        return ordinateur.isEmpty() ? lastImport(db) : 0;
    SQLite::Statement query(db, std::string("SELECT coalesce(max(Id), 0) FROM Imports WHERE ") +
                                    OfComputer);
    query.bind(1, ordinateur.toStdString());
    query.executeStep();
    return query.getColumn(0).getInt64();
}

} // namespace

std::optional<PastImport> ImportJournal::dernierImport(const QStringList& comptes,
                                                       const QString& ordinateur) {
    return latestImport(comptes, ordinateur, false);
}

std::optional<PastImport> ImportJournal::lastImportElsewhere(const QStringList& comptes) {
    return latestImport(comptes, QString(), true);
}

// Turns the computer names in a file received from another computer to this one's point of view.
// Meant for one pass per received copy: a second pass would take the rows just set to NULL for
// imports made on the sending computer.
void ImportJournal::markComputer(const QString& tableFile, const QString& from,
                                 const QString& here) {
    try {
        SQLite::Database db(tableFile.toStdString(), SQLite::OPEN_READWRITE);
        if (!hasJournal(db))
            return;
        SQLite::Transaction transaction(db);
        // Run before the UPDATE, which needs the Ordinateur column that an older journal may lack.
        createTables(db);
        // With from "A" and here "B", an unnamed import becomes "A", one named "b" becomes NULL,
        // and one named "C" keeps its name. CASE stops at the first branch that fits the old
        // value, so a row is not converted twice in the same pass.
        SQLite::Statement mark(db, "UPDATE Imports SET Ordinateur = CASE WHEN coalesce(Ordinateur, "
                                   "'') = '' THEN ?1 WHEN Ordinateur = ?2 COLLATE NOCASE THEN NULL "
                                   "ELSE Ordinateur END");
        mark.bind(1, from.toStdString());
        mark.bind(2, here.toStdString());
        mark.exec();
        transaction.commit();
    } catch (const SQLite::Exception& e) {
        throw EngineError(
            QStringLiteral("Impossible de préparer le fichier « %1 » : %2")
                .arg(QDir::toNativeSeparators(tableFile), QString::fromUtf8(e.what())),
            sqliteErrorKind(e.getErrorCode()));
    }
}

// Applies to a single name the conversion that markComputer does in SQL; the two must follow the
// same rule.
QString ImportJournal::computerComing(const QString& stored, const QString& from,
                                      const QString& here) {
    if (stored.isEmpty())
        return from;
    if (stored.compare(here, Qt::CaseInsensitive) == 0)
        return {};
    return stored;
}

// Gathers what the planner needs to know about the account. Identities are read at once, while
// operations and balances are functions, read when they are called.
ImportSources ImportJournal::sources(const QString& compte, const QString& identifiantBanque) {
    ImportSources sources;
    sources.identites = identites(compte, &sources.dernierImport);
    // The search for the statement's account opens every account in the folder, so it is left out
    // when the statement has no identifier to look for.
    if (!identifiantBanque.isEmpty()) {
        sources.accountOfStatement =
            accountOfStatement(identifiantBanque, accountNames(Databases::folder(DatabaseCompte)));
        sources.comptesBanque = comptesBanque(compte);
    }
    sources.categories = Settings::categories();
    // The account name is captured by copy, as the functions are returned and run after this
    // call's parameters may be gone. False limits the reading to operations that an import is tied
    // to.
    sources.operations = [compte](bool toutes) {
        return toutes ? operations(compte) : importedOperations(compte);
    };
    sources.soldePointe = [compte](const QDate& jour) {
        // Every operation counts, however old.
        return totalsUpTo(accountTable(compte), QDate(1, 1, 1), jour).soldeValide;
    };
    return sources;
}

// Writes a prepared plan: lines to add become operations, lines to tick mark existing ones, and
// both leave an identity in the journal. Either the whole plan is written or nothing is, so every
// refusal is an exception thrown before the commit.
ImportResult ImportJournal::appliquer(const ImportPlan& plan, const BackupBeforeWrite& sauvegarde) {
    const auto connection = accountConnection(plan.compte);
    const PlanTotals totaux = plan.totaux();
    ImportResult result;
    // An empty plan returns before the backup and leaves no row in the journal.
    if (totaux.ajouts == 0 && totaux.pointages == 0)
        return result;
    if (plan.melangeComptesBanque() && !plan.melangeAccepte)
        throw EngineError(plan.mixText() + QStringLiteral(" Rien n'a été importé."));
    // Called before the transaction opens, so the backup is made ahead of this import's first
    // write.
    if (sauvegarde)
        sauvegarde(QStringLiteral("avant l'import d'un relevé sur %1").arg(plan.compte));
    try {
        SQLite::Database& db = connection->db();
        Transaction transaction(*connection);
        createTables(db);
        // Compared inside the transaction, after createTables so that a first import finds the
        // table. A plan prepared when the last import was 4 is refused once a 5 exists, or once 4
        // has been undone.
        if (lastImport(db) != plan.dernierImportConnu)
            throw EngineError(QStringLiteral("Le compte « %1 » a reçu un autre import depuis que "
                                             "celui-ci a été préparé : rien n'a été importé. "
                                             "Préparez l'import de nouveau.")
                                  .arg(plan.compte));
        // Ordinateur is left out and stays NULL, which marks the import as made on this computer.
        SQLite::Statement journal(db, "INSERT INTO Imports (Moment, Fichier, Format, CompteBanque, "
                                      "Ajoutees, Pointees, CarteDifferee) VALUES (?, ?, ?, ?, ?, "
                                      "?, ?)");
        journal.bind(1, QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs).toStdString());
        journal.bind(2, plan.fichier.toStdString());
        journal.bind(3, formatName(plan.format).toStdString());
        bindText(journal, 4, plan.identifiantBanque);
        journal.bind(5, totaux.ajouts);
        journal.bind(6, totaux.pointages);
        journal.bind(7, plan.carteDifferee ? 1 : 0);
        journal.exec();
        // Read at once: the inserts that follow change the connection's last rowid.
        result.import = db.getLastInsertRowid();

        // Added operations are marked 'X' from the start, since they come from the bank's own
        // statement.
        SQLite::Statement add(db, "INSERT INTO Operations (Val, Date, Description, Categorie, "
                                  "Prix, Type) VALUES ('X', ?, ?, ?, ?, ?)");
        // Gives the present mark of an operation, and no row when it was deleted or is already
        // tied to an import.
        SQLite::Statement current(db, "SELECT Val FROM Operations WHERE rowid = ? AND NOT EXISTS "
                                      "(SELECT 1 FROM ImportLignes WHERE Operation = ?)");
        SQLite::Statement tick(db, "UPDATE Operations SET Val = 'X' WHERE rowid = ?");
        SQLite::Statement identity(db, "INSERT INTO ImportLignes (Operation, Import, Role, "
                                       "ValAvant, Fitid, Cle, Date, Centimes, Libelle) "
                                       "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)");
        // Ties an operation to this import. The mark held before is what annuler puts back; for an
        // added operation it is empty and stored as NULL. The statement is reused, hence the reset
        // after each row.
        const auto recordIdentity = [&](qint64 operation, const char* role, const QString& before,
                                        const PlanLine& ligne) {
            identity.bind(1, static_cast<int64_t>(operation));
            identity.bind(2, static_cast<int64_t>(result.import));
            identity.bind(3, role);
            bindText(identity, 4, before);
            bindText(identity, 5, ligne.banque.fitid);
            identity.bind(6, ligne.cle.toStdString());
            identity.bind(7, isoDate(ligne.banque.date).toStdString());
            identity.bind(8, static_cast<int64_t>(ligne.banque.centimes));
            identity.bind(9, ligne.libelle.toStdString());
            identity.exec();
            identity.reset();
        };

        for (const PlanLine& ligne : plan.lignes) {
            if (ligne.ajoute()) {
                add.bind(1, isoDate(ligne.banque.date).toStdString());
                bindText(add, 2, fitted(*connection, "Description", ligne.description));
                bindText(add, 3, fitted(*connection, "Categorie", ligne.categorie));
                // Cents go back to the currency unit the table stores: -1250 becomes -12.5.
                add.bind(4, static_cast<double>(ligne.banque.centimes) / 100.0);
                bindText(add, 5, fitted(*connection, "Type", ligne.type));
                add.exec();
                add.reset();
                // The rowid is evaluated before the call, so it is the new operation's and not
                // that of the identity inserted inside.
                recordIdentity(db.getLastInsertRowid(), RoleAjout, QString(), ligne);
                ++result.ajoutees;
            } else if (ligne.pointe()) {
                for (const AccountOperation& op : ligne.propositions.at(ligne.choix).operations) {
                    // A card total also covers the purchases that the card's statement
                    // brought already.
                    if (op.liee)
                        continue;
                    current.bind(1, static_cast<int64_t>(op.rowId));
                    current.bind(2, static_cast<int64_t>(op.rowId));
                    // This also refuses an operation chosen by two lines of the same plan: the
                    // first line's identity is already visible here, and the second finds no row.
                    if (!current.executeStep())
                        throw EngineError(
                            QStringLiteral("L'opération « %1 » a été supprimée ou rapprochée "
                                           "depuis que l'import a été préparé : rien n'a été "
                                           "importé. Préparez l'import de nouveau.")
                                .arg(op.texte()));
                    // Copied before the reset, since the column's text belongs to the statement's
                    // current row.
                    const QString before = text(current.getColumn(0));
                    current.reset();
                    tick.bind(1, static_cast<int64_t>(op.rowId));
                    tick.exec();
                    tick.reset();
                    recordIdentity(op.rowId, RolePointage, before, ligne);
                    ++result.pointees;
                }
            }
        }
        transaction.commit();
    } catch (const SQLite::Exception& e) {
        throw connection->error(e);
    }
    return result;
}

// Takes back one import: deletes the operations it added, restores the marks of those it ticked,
// then removes its journal rows. Once it is gone, the same computer's previous import becomes the
// last one and can be undone in turn.
UndoResult ImportJournal::annuler(const PastImport& import, const BackupBeforeWrite& sauvegarde) {
    const auto connection = accountConnection(import.compte);
    UndoResult result;
    try {
        SQLite::Database& db = connection->db();
        // The last import of its computer: another computer's imports, brought by an
        // exchange, are rows of their own, which this one's undo leaves alone.
        if (!hasJournal(db) || lastImportOf(db, import.ordinateur) != import.id)
            throw EngineError(QStringLiteral("Seul le dernier import du compte « %1 » peut être "
                                             "annulé, et il a changé : rien n'a été annulé.")
                                  .arg(import.compte));
        if (sauvegarde)
            sauvegarde(QStringLiteral("avant l'annulation d'un import sur %1").arg(import.compte));
        Transaction transaction(*connection);
        // Checked again because the first check ran before the backup and outside the transaction,
        // when another connection could still write an import.
        if (lastImportOf(db, import.ordinateur) != import.id)
            throw EngineError(QStringLiteral("Le dernier import du compte « %1 » a changé : rien "
                                             "n'a été annulé.")
                                  .arg(import.compte));
        // The four statements below each take the import's number as their one parameter; exec
        // returns the number of rows changed.
        const auto bindImport = [&](SQLite::Statement& statement) {
            statement.bind(1, static_cast<int64_t>(import.id));
            return statement.exec();
        };
        // The rows' identities go with them, by the trigger.
        SQLite::Statement remove(db, "DELETE FROM Operations WHERE rowid IN (SELECT Operation "
                                     "FROM ImportLignes WHERE Import = ? AND Role = 'ajout')");
        // Counts the deleted operations alone: SQLite does not include in this number the rows
        // that a trigger removes.
        result.supprimees = bindImport(remove);
        // Must run before the lines are deleted, as ValAvant is read from them. The inner query
        // can search by operation alone because an operation has one line at most. A mark that was
        // empty before the import comes back as NULL.
        SQLite::Statement untick(
            db, "UPDATE Operations SET Val = (SELECT ValAvant FROM ImportLignes WHERE "
                "Operation = Operations.rowid) WHERE rowid IN (SELECT Operation FROM "
                "ImportLignes WHERE Import = ? AND Role = 'pointage')");
        result.depointees = bindImport(untick);
        SQLite::Statement forget(db, "DELETE FROM ImportLignes WHERE Import = ?");
        bindImport(forget);
        SQLite::Statement drop(db, "DELETE FROM Imports WHERE Id = ?");
        bindImport(drop);
        transaction.commit();
    } catch (const SQLite::Exception& e) {
        throw connection->error(e);
    }
    return result;
}

// A statement index out of range gives an empty identifier, so the sources are gathered without
// looking for the statement's account; the index itself is passed on to planImport unchanged.
ImportPlan prepareImport(const StatementFile& fichier, std::size_t releve, const QString& compte,
                         const ImportOptions& options) {
    const QString banque =
        releve < fichier.releves.size() ? fichier.releves[releve].identifiant() : QString();
    return planImport(fichier, releve, compte, ImportJournal::sources(compte, banque), options);
}

} // namespace engine
