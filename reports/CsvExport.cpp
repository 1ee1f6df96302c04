/*
 * Builds the CSV bytes of search results, statements, whole accounts and account states in memory,
 * and puts bytes on disk in a separate last step. Each export hands its cells to a FrenchCsv,
 * which adds separators and quotes, and has to close each row with finDeLigne. Statements arrive
 * through a sink that writeStatement drives, whole accounts through the callbacks of lireCompte.
 * One table of column names and titles fixes the order of the statement's columns for the
 * functions that look up or title them.
 */
#include "CsvExport.h"

#include "Accounts.h"
#include "Balances.h"
#include "CategoryState.h"
#include "Database.h"
#include "EngineError.h"
#include "Paths.h"
#include "Periods.h"
#include "Settings.h"
#include "StatementSink.h"
#include "Table.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QStorageInfo>
#include <SQLiteCpp/SQLiteCpp.h>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <optional>

namespace engine {

namespace {

// Shared by cellule and needsQuotes, so a change of separator also changes which texts get quoted.
const char Separateur = ';';

// The statement's columns, by field name, with the titles that its grid shows.
struct Colonne {
    const char* champ;
    const char* titre;
};
// The order here is the order of output. Field names are matched without regard to case, and
// titles hold UTF-8 bytes, hence QString::fromUtf8 wherever they are read.
constexpr Colonne ColonnesReleve[] = {
    {"Val", "Val."},
    {"Date", "Date ope."},
    {"Description", "Description/Référence"},
    {"Categorie", "Categorie"},
    {"Prix", "Valeur (€)"},
    {"Type", "Type"},
};

// Testing byte by byte works on UTF-8, because the bytes of an accented character are all 0x80 or
// above and cannot be mistaken for a separator or a quote.
bool needsQuotes(QByteArrayView utf8) {
    // front() and back() below need at least one byte.
    if (utf8.isEmpty())
        return false;
    if (utf8.front() == ' ' || utf8.back() == ' ' || utf8.front() == '\t' || utf8.back() == '\t')
        return true;
    for (const char c : utf8) {
        if (c == Separateur || c == '"' || c == '\n' || c == '\r')
            return true;
    }
    return false;
}

// "2001-09-15" as "15/09/2001"; false when the text is not that form.
bool isoToFrench(QByteArrayView iso, QByteArray& out) {
    const auto digit = [&](int i) { return iso[i] >= '0' && iso[i] <= '9'; };
    // The length comes first: the tests after it, and digit(), read fixed positions without
    // checking them.
    if (iso.size() < 10 || iso[4] != '-' || iso[7] != '-')
        return false;
    for (int i : {0, 1, 2, 3, 5, 6, 8, 9}) {
        if (!digit(i))
            return false;
    }
    // A time may follow the day and is dropped: "2001-09-15 10:30" gives "15/09/2001". Only the
    // form is checked here, not whether the day exists.
    if (iso.size() > 10 && iso[10] != ' ' && iso[10] != 'T')
        return false;
    const char french[10] = {iso[8], iso[9], '/',    iso[5], iso[6],
                             '/',    iso[0], iso[1], iso[2], iso[3]};
    // Appends without clearing, so a caller that reuses its buffer has to empty it first.
    out.append(french, 10);
    return true;
}

} // namespace

// ---- The writer ------------------------------------------------------------------------

FrenchCsv::FrenchCsv() {
    m_octets.append("\xEF\xBB\xBF");
}

FrenchCsv::FrenchCsv(const QStringList& entetes) : FrenchCsv() {
    for (const QString& entete : entetes)
        texte(entete);
    finDeLigne();
}

// Starts every cell, empty ones included. The separator goes before each cell but the first, so a
// row has none at its end: a text, an empty cell and a text give "a;;b".
void FrenchCsv::cellule() {
    if (!m_premiere)
        m_octets.append(Separateur);
    m_premiere = false;
}

FrenchCsv& FrenchCsv::texteUtf8(QByteArrayView utf8) {
    cellule();
    // A text that a spreadsheet would take for a formula is kept as text by an apostrophe.
    QByteArray guarded;
    if (!utf8.isEmpty() && QByteArrayView("=+-@\t\r").contains(utf8.front())) {
        // The apostrophe goes in before the quoting test, so it ends up inside the quotes: =A;B
        // becomes '=A;B, then "'=A;B".
        guarded = '\'' + utf8.toByteArray();
        // The view now reads from guarded, which is declared outside this block so that its bytes
        // last until the method ends.
        utf8 = guarded;
    }
    if (!needsQuotes(utf8)) {
        m_octets.append(utf8);
        return *this;
    }
    m_octets.append('"');
    for (const char c : utf8) {
        if (c == '"')
            m_octets.append('"');
        m_octets.append(c);
    }
    m_octets.append('"');
    return *this;
}

// The temporary UTF-8 bytes live until the call returns, and texteUtf8 copies them into the output
// before that.
FrenchCsv& FrenchCsv::texte(QStringView text) {
    return texteUtf8(text.toUtf8());
}

// A negative amount does not go through texteUtf8, so its minus sign gets no apostrophe. An
// infinite or NaN value leaves the cell empty but still in its column.
FrenchCsv& FrenchCsv::montant(double euros) {
    cellule();
    m_octets.append(csvAmount(euros));
    return *this;
}

FrenchCsv& FrenchCsv::date(const QDate& day) {
    cellule();
    if (day.isValid())
        m_octets.append(day.toString(QStringLiteral("dd/MM/yyyy")).toLatin1());
    return *this;
}

FrenchCsv& FrenchCsv::vide() {
    cellule();
    return *this;
}

// Resetting m_premiere is what keeps the next row from starting with a separator.
void FrenchCsv::finDeLigne() {
    m_octets.append("\r\n");
    m_premiere = true;
}

QByteArray csvAmount(double euros) {
    if (!std::isfinite(euros))
        return {};
    const double scaled = euros * 100.0;
    // Binary fractions rarely land on an exact cent: 0.1 + 0.2 scales to slightly more than 30,
    // which is rounded to 30 and written "0,30".
    const double whole = std::nearbyint(scaled);
    // The gap allowed grows with the amount, as the error of a double does. 12.345 scales to
    // 1234.5, half a cent from a whole number, so it takes the general path and gives "12,345".
    // The upper limit keeps the cast to long long in range.
    if (std::fabs(scaled) < 1e15 &&
        std::fabs(scaled - whole) <= 1e-9 * std::max(1.0, std::fabs(scaled))) {
        // The sign is written apart because dividing would lose it: -0.05 gives 5 cents, 5 / 100
        // is 0, and the text is "-0,05". A tiny negative that rounds to zero gets no sign.
        const long long cents = std::llabs(static_cast<long long>(whole));
        QByteArray text;
        if (whole < 0)
            text.append('-');
        text.append(QByteArray::number(cents / 100));
        text.append(',');
        const int rest = static_cast<int>(cents % 100);
        // Two separate digits keep the leading zero: a rest of 5 is written "05".
        text.append(static_cast<char>('0' + rest / 10));
        text.append(static_cast<char>('0' + rest % 10));
        return text;
    }
    char buffer[64];
    // std::to_chars writes a point whatever the locale, so the replacement below can count on it.
    // Fifteen digits with sign, point and exponent fit in the buffer; very large values come out
    // with an exponent.
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, euros, std::chars_format::general, 15);
    QByteArray text(buffer, static_cast<qsizetype>(result.ptr - buffer));
    text.replace('.', ',');
    return text;
}

// ---- What the windows export -----------------------------------------------------------

QByteArray searchResultsCsv(const std::vector<FoundOperation>& operations) {
    FrenchCsv csv({QStringLiteral("Compte"), QStringLiteral("Date"),
                   QStringLiteral("Description/Référence"), QStringLiteral("Catégorie"),
                   QStringLiteral("Montant (€)"), QStringLiteral("Type"), QStringLiteral("Val.")});
    for (const FoundOperation& op : operations) {
        csv.texte(op.compte).date(op.date).texte(op.description).texte(op.categorie);
        // A row without a price still takes its cell, otherwise Type and Val. would slide one
        // column to the left.
        if (op.prix)
            csv.montant(*op.prix);
        else
            csv.vide();
        csv.texte(op.type).texte(op.val);
        csv.finDeLigne();
    }
    return csv.octets();
}

StatementHeader statementHeader(const QString& compte, const QDate& debut, const QDate& fin) {
    // Both dates are asked for in one call, and the results are used in that order: the start date
    // first, then the end date.
    const std::array<Balances, 2> soldes =
        totalsUpTo(accountTable(compte), DebutSoldes, {debut, fin});
    return {compte, debut, fin, soldes[0], soldes[1]};
}

QString balanceLabel(const QDate& jour, bool valide) {
    const QString date = jour.toString(QStringLiteral("dd/MM/yyyy"));
    return valide
               ? QStringLiteral("Solde du compte au %1, case non validée non comptée (€)").arg(date)
               : QStringLiteral("Solde du compte au %1 (€)").arg(date);
}

// Gives one entry per statement column, whatever the order of the fields: with Date, Prix and Val
// in the file, the result is 2, 0, -1, -1, 1, -1.
std::vector<int> statementColumns(const std::vector<FieldDef>& fields) {
    std::vector<int> indexes;
    for (const Colonne& colonne : ColonnesReleve) {
        int index = -1;
        for (size_t i = 0; i < fields.size(); ++i) {
            if (fields[i].name.compare(QLatin1String(colonne.champ), Qt::CaseInsensitive) == 0)
                index = static_cast<int>(i);
        }
        indexes.push_back(index);
    }
    return indexes;
}

QStringList statementTitles() {
    QStringList titres;
    for (const Colonne& colonne : ColonnesReleve)
        titres << QString::fromUtf8(colonne.titre);
    return titres;
}

QByteArray statementCsv(const Table& table, const StatementHeader& entete) {
    struct CsvSink final : StatementSink {
        // Starts without titles, because the statement's heading lines come before them; they
        // arrive later through titleRow.
        FrenchCsv csv;
        void label(const QString& text) override { csv.texte(text); }
        void text(const QString& text) override { csv.texte(text); }
        void date(const QDate& day) override { csv.date(day); }
        void amount(double euros) override { csv.montant(euros); }
        void empty() override { csv.vide(); }
        void endRow() override { csv.finDeLigne(); }
        void titleRow(const QStringList& titles) override {
            for (const QString& title : titles)
                csv.texte(title);
            csv.finDeLigne();
        }
    } sink;
    writeStatement(table, entete, sink);
    return sink.csv.octets();
}

QDate jourIso(QByteArrayView iso) {
    QByteArray french;
    // The converted text is not used: the call only proves that the digits read below are where
    // they should be.
    if (!isoToFrench(iso, french))
        return {};
    const auto number = [&](int from, int length) {
        int value = 0;
        for (int i = from; i < from + length; ++i)
            value = value * 10 + (iso[i] - '0');
        return value;
    };
    // QDate refuses a day that does not exist, so "2001-02-31" passes the test of form but still
    // gives an invalid day.
    return QDate(number(0, 4), number(5, 2), number(8, 2));
}

// Calls titres once, then for each row cellule once per title and finDeLigne. Since the column
// list comes from the file itself, cells and titles always pair up by position.
void lireCompte(const QString& compte, const std::function<void(const QStringList&)>& titres,
                const std::function<void(const AccountCell&)>& cellule,
                const std::function<void()>& finDeLigne) {
    const QString path = resolveTableFile(Databases::folder(DatabaseCompte), accountTable(compte));
    const std::shared_ptr<Connection> connection = Connection::acquire(path);
    const std::vector<FieldDef>& fields = connection->fields();

    // The statement's columns in its order, then the others in the file's order.
    std::vector<size_t> order;
    QStringList noms;
    for (const Colonne& colonne : ColonnesReleve) {
        // Unlike statementColumns, a column the file lacks is left out altogether, title included.
        for (size_t i = 0; i < fields.size(); ++i) {
            if (fields[i].name.compare(QLatin1String(colonne.champ), Qt::CaseInsensitive) == 0) {
                order.push_back(i);
                noms << QString::fromUtf8(colonne.titre);
            }
        }
    }
    for (size_t i = 0; i < fields.size(); ++i) {
        // Skips the fields already placed. A file with Date, Note and Val is read as Val, Date,
        // Note.
        if (std::find(order.begin(), order.end(), i) == order.end()) {
            order.push_back(i);
            noms << fields[i].name;
        }
    }
    QStringList columns;
    // The names come from the file, so they are quoted as SQL identifiers, with any double quote
    // inside doubled.
    for (const size_t i : order)
        columns << u'"' + QString(fields[i].name).replace(u'"', QStringLiteral("\"\"")) + u'"';
    const QString date = u'"' + connection->field(QStringLiteral("Date"))->name + u'"';

    // Sent before the query runs, so an account without rows still gets its titles, and accountCsv
    // has its writer ready before the first cell.
    titres(noms);
    try {
        // rowid settles the order between rows of the same date.
        SQLite::Statement query(connection->db(), (QStringLiteral("SELECT ") + columns.join(u',') +
                                                   QStringLiteral(" FROM Operations ORDER BY ") +
                                                   date + QStringLiteral(", rowid"))
                                                      .toStdString());
        // One cell serves for the whole read: nombre keeps an older value unless sorte is Nombre.
        AccountCell cell;
        while (query.executeStep()) {
            for (int c = 0; c < static_cast<int>(order.size()); ++c) {
                const SQLite::Column column = query.getColumn(c);
                const FieldDef& field = fields[order[static_cast<size_t>(c)]];
                if (column.isNull()) {
                    cell.sorte = AccountCell::Sorte::Vide;
                    // Drops the view on the previous cell's text, which must not be read with this
                    // one.
                    cell.utf8 = {};
                    cellule(cell);
                    continue;
                }
                // The view borrows SQLite's bytes for the current row, so a callback that wants to
                // keep the text has to copy it.
                cell.utf8 =
                    QByteArrayView(static_cast<const char*>(column.getText()), column.getBytes());
                switch (field.kind) {
                case FieldDef::Kind::Date:
                    cell.sorte = AccountCell::Sorte::Jour;
                    break;
                case FieldDef::Kind::Float:
                case FieldDef::Kind::Integer:
                    // SQLite can hold text in a numeric field; such a value is passed on as text
                    // instead of being forced into a number.
                    if (column.isInteger() || column.isFloat()) {
                        cell.sorte = AccountCell::Sorte::Nombre;
                        cell.nombre = column.getDouble();
                    } else {
                        cell.sorte = AccountCell::Sorte::Texte;
                    }
                    break;
                case FieldDef::Kind::Text:
                    cell.sorte = AccountCell::Sorte::Texte;
                    break;
                }
                cellule(cell);
            }
            finDeLigne();
        }
    } catch (const SQLite::Exception& e) {
        // Adds the file's path to SQLite's errors. Other exceptions thrown by the callbacks pass
        // through unchanged.
        throw sqliteError(e, path);
    }
}

QByteArray accountCsv(const QString& compte) {
    // Optional because the titles, which the writer needs first, are known only once lireCompte
    // has read the file's fields.
    std::optional<FrenchCsv> csv;
    QByteArray day;
    lireCompte(
        compte, [&](const QStringList& titres) { csv.emplace(titres); },
        [&](const AccountCell& cell) {
            switch (cell.sorte) {
            case AccountCell::Sorte::Vide:
                csv->vide();
                break;
            case AccountCell::Sorte::Jour:
                day.clear();
                // A day that is not in the expected form is written as stored rather than lost.
                csv->texteUtf8(isoToFrench(cell.utf8, day) ? QByteArrayView(day) : cell.utf8);
                break;
            case AccountCell::Sorte::Nombre:
                csv->montant(cell.nombre);
                break;
            case AccountCell::Sorte::Texte:
                csv->texteUtf8(cell.utf8);
                break;
            }
        },
        [&]() { csv->finDeLigne(); });
    return csv->octets();
}

QByteArray accountStateCsv(const QString& compte, double solde, const QDate& date,
                           const QDate& debutPeriode, const QStringList& categories,
                           const std::vector<CategoryTotal>& totaux,
                           const std::optional<CategoryTotal>& sansCategorie) {
    const QString jour = date.toString(QStringLiteral("dd/MM/yyyy"));
    const QString debut = debutPeriode.toString(QStringLiteral("dd/MM/yyyy"));
    FrenchCsv csv({QStringLiteral("Compte ou catégorie"),
                   QStringLiteral("Solde au %1 (€)").arg(jour),
                   QStringLiteral("Débits du %1 au %2 (€)").arg(debut, jour),
                   QStringLiteral("Crédits du %1 au %2 (€)").arg(debut, jour)});
    // The account has only a balance, so two empty cells fill the debit and credit columns.
    csv.texte(QStringLiteral("Compte « %1 »").arg(compte)).montant(solde).vide().vide();
    csv.finDeLigne();
    // Names and totals are paired by index, and the loop stops at the shorter of the two lists.
    for (qsizetype i = 0; i < categories.size() && i < static_cast<qsizetype>(totaux.size()); ++i) {
        const CategoryTotal& t = totaux[static_cast<size_t>(i)];
        csv.texte(categories[i]).montant(t.solde).montant(t.debit).montant(t.credit);
        csv.finDeLigne();
    }
    if (sansCategorie) {
        csv.texte(LibelleSansCategorie)
            .montant(sansCategorie->solde)
            .montant(sansCategorie->debit)
            .montant(sansCategorie->credit);
        csv.finDeLigne();
    }
    return csv.octets();
}

QByteArray accountStateCsv(const QString& compte, const QDate& date, const QDate& debutPeriode,
                           const QStringList& comptes) {
    // The balance is that of compte alone, while the category totals below run over all of
    // comptes.
    const double solde = totalsUpTo(accountTable(compte), DebutSoldes, date).solde;
    const QStringList categories = Settings::categories();
    std::optional<CategoryTotal> sansCategorie;
    const std::vector<CategoryTotal> totaux =
        categoryTotals(categories, date, debutPeriode, comptes, &sansCategorie);
    return accountStateCsv(compte, solde, date, debutPeriode, categories, totaux, sansCategorie);
}

QString fileNameOf(const QString& words) {
    QString name;
    for (const QChar c : words) {
        // Each refused character becomes one dash: "A/B: C" gives "A-B- C".
        const bool refused = c.unicode() < 32 || QStringLiteral("/\\:*?\"<>|").contains(c);
        name += refused ? QChar(u'-') : c;
    }
    // Trims the ends and reduces runs of spaces to one, before the leading dots are looked for.
    name = name.simplified();
    while (name.startsWith(u'.'))
        name.remove(0, 1);
    // Words that are empty or made only of dots leave nothing, hence the fallback name.
    return name.isEmpty() ? QStringLiteral("Export") : name;
}

void writeUserFile(const QString& path, const QByteArray& bytes) {
    const QFileInfo info(path);
    const QString file = QDir::toNativeSeparators(info.absoluteFilePath());
    const QString folder = QDir::toNativeSeparators(info.absolutePath());
    // QSaveFile writes to a temporary file and replaces the target only on commit().
    QSaveFile out(info.absoluteFilePath());
    // Unbuffered: a full disk fails the write itself, and the new file is then dropped.
    if (!out.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        // The cause is looked for only after opening has failed, from the most precise message to
        // the most general: missing folder, read-only folder or volume, then the system's own
        // reason.
        const QFileInfo dir(info.absolutePath());
        if (!dir.isDir())
            throw EngineError(
                QStringLiteral("Le dossier « %1 » n'existe pas : le fichier « %2 » n'a pas été "
                               "écrit.")
                    .arg(folder, info.fileName()),
                EngineError::Kind::Missing);
        if (!dir.isWritable() || QStorageInfo(info.absolutePath()).isReadOnly())
            throw EngineError(QStringLiteral("Le dossier « %1 » est en lecture seule : le fichier "
                                             "« %2 » n'a pas été écrit.")
                                  .arg(folder, info.fileName()),
                              EngineError::Kind::ReadOnly);
        throw EngineError(QStringLiteral("Impossible d'écrire le fichier « %1 » : %2")
                              .arg(file, out.errorString()),
                          errorKindOf(out));
    }
    // commit() runs only if every byte was written, so a short write cannot replace the existing
    // file.
    if (out.write(bytes) != bytes.size() || !out.commit()) {
        // Reason and kind are read before cancelWriting(), so that they describe the failure
        // itself.
        const QString reason = out.errorString();
        const EngineError::Kind kind = errorKindOf(out);
        out.cancelWriting();
        // A full disk is deduced from the free space: 5 MB to write with 2 MB left is reported as
        // full, otherwise the reason saved above is given.
        const QStorageInfo storage(info.absolutePath());
        if (storage.isValid() && storage.bytesAvailable() < bytes.size())
            throw EngineError(
                QStringLiteral("Le disque est plein : le fichier « %1 » n'a pas été écrit.")
                    .arg(file),
                EngineError::Kind::DiskFull);
        throw EngineError(
            QStringLiteral("Impossible d'écrire le fichier « %1 » : %2").arg(file, reason), kind);
    }
}

} // namespace engine
