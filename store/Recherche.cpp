/*
 * Searches the operations of several accounts, each kept in its own SQLite file, and hands back
 * the matches piece by piece. The constructor refuses inconsistent criteria and acquires one
 * connection per account; suite() then prepares a query on the current file when its turn comes,
 * reads one range of row ids per call and moves on to the next file, until terminee() is true.
 * Descriptions are compared without case or accents by a C++ function that SQLite calls on each
 * row, and the wanted text goes through the same folding. A file that fails is set aside with its
 * message while the others are still searched; rechercher() runs the whole loop in one call.
 */
#include "Recherche.h"

#include "Accounts.h"
#include "Database.h"
#include "EngineError.h"
#include "Money.h"
#include "Paths.h"
#include "Table.h"

#include <QDir>
#include <SQLiteCpp/SQLiteCpp.h>
#include <array>
#include <cmath>
#include <cstring>
#include <sqlite3.h>
#include <string>
#include <string_view>

namespace store {

namespace {

// ---- Text without case or accents ------------------------------------------------------

void appendUtf8(std::string& out, char32_t c) {
    // The thresholds are those of UTF-8: one byte below 0x80, two below 0x800, three below
    // 0x10000, else four. For U+00E9, 0xE9 >> 6 is 3 and 0xE9 & 0x3F is 0x29, which gives the
    // bytes C3 A9.
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

// One character without case or accents: its compatibility decomposition less the marks,
// case-folded. Letters that Unicode does not decompose but a French reader sees as
// plain letters are spelt out, and the typographic apostrophe and non-breaking spaces
// become their keyboard forms.
std::string foldCharacter(char32_t c) {
    // Capitals and small letters are both listed because these returns skip the case folding done
    // further down.
    switch (c) {
    case 0x00C6:
    case 0x00E6:
        return "ae";
    case 0x0152:
    case 0x0153:
        return "oe";
    case 0x00DF:
    case 0x1E9E:
        return "ss";
    case 0x00D8:
    case 0x00F8:
        return "o";
    case 0x00D0:
    case 0x00F0:
    case 0x0110:
    case 0x0111:
        return "d";
    case 0x00DE:
    case 0x00FE:
        return "th";
    case 0x0141:
    case 0x0142:
        return "l";
    case 0x0131:
        return "i";
    case 0x2018:
    case 0x2019:
    case 0x02BC:
        return "'";
    case 0x00A0:
    case 0x202F:
    case 0x2007:
        return " ";
    default:
        break;
    }
    // Decomposition splits an accented letter into its base and its marks, so "É" becomes E and
    // U+0301, then "e" once folded and stripped. The result may hold several characters, or none:
    // a combining accent alone folds to nothing, so text stored already decomposed matches text
    // stored composed.
    const QString decomposed =
        QString::fromUcs4(&c, 1).normalized(QString::NormalizationForm_KD).toCaseFolded();
    std::string out;
    for (const char32_t u : decomposed.toUcs4()) {
        if (!QChar::isMark(u))
            appendUtf8(out, u);
    }
    return out;
}

// The Latin letters of French and its neighbours, worked out once.
constexpr char32_t TableStart = 0x80;
// Exclusive bound: the table covers 0x80 to 0x24F, 464 entries, and ASCII is left to the fast path
// of fold().
constexpr char32_t TableEnd = 0x250;
const std::array<std::string, TableEnd - TableStart>& latinTable() {
    // A local static is initialised once, at the first call, even when several threads arrive
    // together; later calls only read it.
    static const auto table = [] {
        std::array<std::string, TableEnd - TableStart> t;
        for (char32_t c = TableStart; c < TableEnd; ++c)
            t[c - TableStart] = foldCharacter(c);
        return t;
    }();
    return table;
}

// Appends the folded form of UTF-8 text. Bytes that are no UTF-8 are kept as they are.
void fold(const unsigned char* s, size_t n, std::string& out) {
    // The reference is taken once, outside the loop, since this function runs on the description
    // of each row tested.
    const auto& table = latinTable();
    for (size_t i = 0; i < n;) {
        // A run of ASCII, the usual case, lowered in place.
        size_t ascii = i;
        while (ascii < n && s[ascii] < 0x80)
            ++ascii;
        if (ascii > i) {
            // The output is appended to, never cleared here: a caller that reuses its buffer must
            // empty it first, as contient() does.
            const size_t at = out.size();
            out.resize(at + (ascii - i));
            char* to = out.data() + at;
            for (; i < ascii; ++i, ++to)
                *to = static_cast<char>(s[i] >= 'A' && s[i] <= 'Z' ? s[i] + ('a' - 'A') : s[i]);
            continue;
        }
        // The high bits of the lead byte give the sequence length, and its low bits start the code
        // point. With C3 A9, C3 gives length 2 and c = 3, then A9 makes (3 << 6) | 0x29 = 0xE9. A
        // lead byte of no known form leaves length at 0, which is rejected below.
        const unsigned char b = s[i];
        int length = 0;
        char32_t c = 0;
        if ((b & 0xE0) == 0xC0) {
            length = 2;
            c = b & 0x1F;
        } else if ((b & 0xF0) == 0xE0) {
            length = 3;
            c = b & 0x0F;
        } else if ((b & 0xF8) == 0xF0) {
            length = 4;
            c = b & 0x07;
        }
        // The length is checked against n before any continuation byte is read, so a sequence cut
        // off at the end of the text does not read past it.
        bool valid = length > 0 && i + length <= n;
        for (int k = 1; valid && k < length; ++k) {
            valid = (s[i + k] & 0xC0) == 0x80;
            c = (c << 6) | (s[i + k] & 0x3F);
        }
        // Only the one bad byte is consumed, so that a well-formed character right after it is
        // still decoded and folded.
        if (!valid) {
            out.push_back(static_cast<char>(b));
            ++i;
            continue;
        }
        // The lower bound matters too: an overlong sequence such as C0 80 decodes to 0, which
        // would otherwise give an index before the start of the table.
        if (c >= TableStart && c < TableEnd)
            out += table[c - TableStart];
        else
            out += foldCharacter(c);
        i += length;
    }
}

// ---- The text test, run by SQLite on each row ----------------------------------------

const char* const MotifType = "keskaro_motif";

// keskaro_contient(Description, motif): whether the folded description holds the
// folded text. The motif is bound as a pointer, so the text never becomes SQL.
void contient(sqlite3_context* context, int, sqlite3_value** values) {
    // SQLite returns the pointer only if it was bound under the same type name; for any other
    // second argument it is null, and the row simply does not match.
    auto* motif = static_cast<std::pair<std::string, std::string>*>(
        sqlite3_value_pointer(values[1], MotifType));
    if (!motif || sqlite3_value_type(values[0]) == SQLITE_NULL) {
        sqlite3_result_int(context, 0);
        return;
    }
    // The text is asked for before its size, because the first call may convert the value and so
    // change its length in bytes.
    const auto* text = sqlite3_value_text(values[0]);
    const int size = sqlite3_value_bytes(values[0]);
    // The buffer lives beside the wanted text and keeps its capacity from row to row, which avoids
    // an allocation for each description. It also means that one Motif cannot serve two queries
    // running at the same time.
    std::string& buffer = motif->second;
    buffer.clear();
    fold(text, static_cast<size_t>(size), buffer);
    const std::string& wanted = motif->first;
    sqlite3_result_int(context, std::string_view(buffer).find(wanted) != std::string_view::npos);
}

// Quotes an SQL identifier, doubling the quotes inside it: a"b becomes "a""b". Values do not go
// through here, they are bound.
QString quoted(const QString& name) {
    return u'"' + QString(name).replace(u'"', QStringLiteral("\"\"")) + u'"';
}

// Drops the sign and rounds to whole cents, so that -78.92 and 78.92 both give 7892. The amount
// condition in ouvrir() does the same computation in SQL; the two must stay alike for bounds to
// match to the cent.
qint64 cents(double euros) {
    return std::llround(std::fabs(euros) * 100.0);
}

// Rows of one slice: a range of row ids, so that each call reads a bounded part of a file.
constexpr qint64 Tranche = 8192;

// Raises the SQLite error of a failed call.
void check(sqlite3* db, int result) {
    // Only SQLITE_OK passes. The result of a finished sqlite3_step is SQLITE_DONE, which suite()
    // has to translate before calling this.
    if (result != SQLITE_OK)
        throw SQLite::Exception(db, result);
}

// Keeps the first ten characters for the ISO form, so a time after the date does not prevent
// reading it; text that is not ISO is then tried as a short date.
QDate storedDate(const QString& t) {
    QDate d = QDate::fromString(t.left(10), Qt::ISODate);
    if (!d.isValid())
        d = parseShortDate(t);
    return d;
}

} // namespace

// ---- Criteria --------------------------------------------------------------------------

bool CriteresRecherche::restreint() const {
    // True as soon as one criterion narrows the search. A text made only of spaces does not count,
    // in line with the constructor, which trims it.
    return !texte.trimmed().isEmpty() || montantMin || montantMax || sens != Sens::Tous || debut ||
           fin || !categories.isEmpty() || !comptes.isEmpty() || validation != Validation::Toutes ||
           !typeDebit.isEmpty() || seriesSeulement;
}

// Returns the reason for refusing the criteria, or an empty string when they are accepted; the
// constructor turns a reason into an EngineError.
QString refusCriteres(const CriteresRecherche& c) {
    if (c.debut && c.fin && *c.fin < *c.debut)
        return QStringLiteral("La date de fin (%1) est avant la date de début (%2).")
            .arg(c.fin->toString(QStringLiteral("dd/MM/yyyy")),
                 c.debut->toString(QStringLiteral("dd/MM/yyyy")));
    // Finiteness is tested first because comparisons with NaN are false and would let it through.
    // The 1e15 limit keeps cents() within 64 bits: 1e17 at most, against about 9.2e18.
    for (const auto& montant : {c.montantMin, c.montantMax}) {
        if (montant && !std::isfinite(*montant))
            return QStringLiteral("Le montant n'est pas un nombre.");
        if (montant && std::fabs(*montant) > 1e15)
            return QStringLiteral("Le montant est trop grand.");
    }
    // Compared in cents without sign, as the query does: 10.001 and 10.004 are equal here and
    // accepted, while a minimum of 12 with a maximum of 5 is refused.
    if (c.montantMin && c.montantMax && cents(*c.montantMax) < cents(*c.montantMin))
        return QStringLiteral("Le montant maximal est plus petit que le montant minimal.");
    return {};
}

QString resumeCriteres(const CriteresRecherche& c, QChar sep) {
    const auto day = [](const QDate& d) { return d.toString(QStringLiteral("dd/MM/yyyy")); };
    const auto euros = [&](double v) {
        return formatFixed2(std::fabs(v), sep) + QStringLiteral(" €");
    };
    QStringList parts;
    if (!c.texte.trimmed().isEmpty())
        parts << QStringLiteral("description contenant « %1 »").arg(c.texte.trimmed());
    // A minimum alone is worded as one exact amount and a maximum alone as a range from zero,
    // which is how ouvrir() binds the two bounds.
    if (c.montantMin && !c.montantMax)
        parts << QStringLiteral("montant de %1").arg(euros(*c.montantMin));
    else if (c.montantMax)
        parts << QStringLiteral("montant de %1 à %2")
                     .arg(euros(c.montantMin.value_or(0)), euros(*c.montantMax));
    if (c.sens == CriteresRecherche::Sens::Debits)
        parts << QStringLiteral("débits seulement");
    else if (c.sens == CriteresRecherche::Sens::Credits)
        parts << QStringLiteral("crédits seulement");
    if (c.debut && c.fin)
        parts << QStringLiteral("du %1 au %2").arg(day(*c.debut), day(*c.fin));
    else if (c.debut)
        parts << QStringLiteral("depuis le %1").arg(day(*c.debut));
    else if (c.fin)
        parts << QStringLiteral("jusqu'au %1").arg(day(*c.fin));
    // This part is added in every case, so the list is never empty and text[0] below always
    // exists.
    parts << (c.comptes.isEmpty()
                  ? QStringLiteral("tous les comptes")
                  : QStringLiteral("comptes : %1").arg(c.comptes.join(QStringLiteral(", "))));
    if (!c.categories.isEmpty())
        parts << QStringLiteral("catégories : %1").arg(c.categories.join(QStringLiteral(", ")));
    if (c.validation == CriteresRecherche::Validation::Validees)
        parts << QStringLiteral("validées");
    else if (c.validation == CriteresRecherche::Validation::NonValidees)
        parts << QStringLiteral("non validées");
    if (!c.typeDebit.isEmpty())
        parts << QStringLiteral("débit « %1 »").arg(c.typeDebit);
    if (c.seriesSeulement)
        parts << QStringLiteral("virements automatiques seulement");
    QString text = parts.join(QStringLiteral(" ; "));
    text[0] = text[0].toUpper();
    return text + u'.';
}

// ---- The search ------------------------------------------------------------------------

struct RechercheOperations::Motif {
    std::pair<std::string, std::string> plie; // the folded text, and a buffer for each row
};

// State of one account in the search: either erreur is set, or the file goes from acquired to
// ouvert (query prepared) to fini (last slice read). The statement belongs to the connection's
// database, so it must be finalized while that connection is held.
struct RechercheOperations::Fichier {
    QString compte;
    QString chemin;
    QString erreur; // set when the file cannot be read
    std::shared_ptr<Connection> connection;
    std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> requete{nullptr, sqlite3_finalize};
    qint64 suivant = 0; // the last row id read
    // Highest row id of the table, read by ouvrir(); it has no meaning before that.
    qint64 dernier = -1;
    bool ouvert = false;
    bool fini = false;
    ~Fichier() { requete.reset(); } // before the connection
};

// Nothing is queried yet: the constructor checks the criteria, folds the wanted text once and
// acquires the connections. It raises EngineError for refused criteria, whereas an account that
// cannot be opened only has its own error recorded.
RechercheOperations::RechercheOperations(const CriteresRecherche& criteres)
    : m_motif(std::make_unique<Motif>()), m_criteres(criteres) {
    const QString refus = refusCriteres(criteres);
    if (!refus.isEmpty())
        throw EngineError(refus);
    // Trimmed in the stored copy, because ouvrir() decides from this text whether to add the
    // description condition.
    m_criteres.texte = m_criteres.texte.trimmed();
    if (!m_criteres.texte.isEmpty())
        m_motif->plie.first = texteSansAccents(m_criteres.texte).toStdString();

    const QString folder = Databases::folder(DatabaseCompte);
    // An empty selection means all the accounts of the folder.
    const QStringList comptes =
        criteres.comptes.isEmpty() ? ListeComptes(folder) : criteres.comptes;
    for (const QString& compte : comptes) {
        auto fichier = std::make_unique<Fichier>();
        fichier->compte = compte;
        try {
            fichier->chemin = resolveTableFile(folder, tableCompte(compte));
            // Taken now, so that the files of the previous search are still open.
            fichier->connection = Connection::acquire(fichier->chemin);
        } catch (const EngineError& e) {
            fichier->erreur = e.message();
        }
        // Added even after a failure, so that the account counts in comptesTotal() and suite() can
        // report it as unreadable.
        m_fichiers.push_back(std::move(fichier));
    }
}

// Defined here because Motif and Fichier are complete types only in this file, and unique_ptr
// needs that to delete them.
RechercheOperations::~RechercheOperations() = default;

// The only sign that the search is over. suite() may return nothing for a slice without matches
// while files remain to be read.
bool RechercheOperations::terminee() const {
    return m_courant >= m_fichiers.size();
}

// Counts the files left behind, whether read to the end or set aside for an error; the one in
// progress is not included.
int RechercheOperations::comptesLus() const {
    return static_cast<int>(m_courant);
}

int RechercheOperations::comptesTotal() const {
    return static_cast<int>(m_fichiers.size());
}

// Prepares the query of one file and binds everything but :depuis and :jusque, which suite() sets
// for each slice. A binding with no matching parameter fails, so each condition that adds a
// parameter to the SQL must have the same condition in the bindings below.
void RechercheOperations::ouvrir(Fichier& f) {
    f.ouvert = true;
    Connection& connection = *f.connection;
    sqlite3* db = connection.db().getHandle();
    // SQL functions belong to a connection, hence one registration per file. SQLITE_DIRECTONLY
    // keeps the function out of views and triggers stored in the file.
    const int registered = sqlite3_create_function_v2(
        db, "keskaro_contient", 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_DIRECTONLY, nullptr,
        contient, nullptr, nullptr, nullptr);
    check(db, registered);
    // The pages of the files searched stay in memory between two searches.
    connection.db().exec("PRAGMA cache_size=-16384");
    // Gives the end of the walk through the slices. On an empty table max(rowid) is NULL, read as
    // 0, and suite() then finishes the file without running the query.
    f.dernier = connection.db().execAndGet("SELECT max(rowid) FROM Operations").getInt64();

    // A column that this file does not have is replaced by NULL: the query still prepares, the
    // field comes back empty, and a criterion on it matches no row. Searching for operations not
    // validated is the exception, since NULL counts as not validated.
    const auto column = [&](const char* name) {
        const FieldDef* field = connection.field(QString::fromLatin1(name));
        return field ? quoted(field->name) : QStringLiteral("NULL");
    };
    const QString val = column("Val");
    const QString prix = column("Prix");
    const QString type = column("Type");
    // suite() reads these columns by position, from 0 for rowid to 6 for Type; any change of order
    // must be made there too.
    QString sql = QStringLiteral("SELECT rowid, ") + val + u',' + column("Date") + u',' +
                  column("Description") + u',' + column("Categorie") + u',' + prix + u',' + type +
                  QStringLiteral(" FROM Operations WHERE rowid > :depuis AND rowid <= :jusque");
    const CriteresRecherche& c = m_criteres;
    if (c.montantMin || c.montantMax)
        sql += QStringLiteral(" AND round(abs(") + prix +
               QStringLiteral(") * 100) BETWEEN :centimesMin AND :centimesMax");
    // An amount of zero counts as a credit.
    if (c.sens == CriteresRecherche::Sens::Debits)
        sql += QStringLiteral(" AND ") + prix + QStringLiteral(" < 0");
    else if (c.sens == CriteresRecherche::Sens::Credits)
        sql += QStringLiteral(" AND ") + prix + QStringLiteral(" >= 0");
    if (c.debut)
        sql += QStringLiteral(" AND ") + column("Date") + QStringLiteral(" >= :debut");
    if (c.fin)
        sql += QStringLiteral(" AND ") + column("Date") + QStringLiteral(" <= :fin");
    if (!c.categories.isEmpty()) {
        QStringList marks;
        // One named parameter per category: two categories give IN (:categorie0,:categorie1), and
        // the names themselves are bound later under the same numbers.
        for (qsizetype i = 0; i < c.categories.size(); ++i)
            marks << QStringLiteral(":categorie%1").arg(i);
        sql += QStringLiteral(" AND ") + column("Categorie") + QStringLiteral(" IN (") +
               marks.join(u',') + u')';
    }
    // An operation is validated when Val is exactly "X". The opposite case needs the IS NULL test,
    // because NULL <> 'X' is not true in SQL and such rows would be lost.
    if (c.validation == CriteresRecherche::Validation::Validees)
        sql += QStringLiteral(" AND ") + val + QStringLiteral(" = :marque");
    else if (c.validation == CriteresRecherche::Validation::NonValidees)
        sql += QStringLiteral(" AND (") + val + QStringLiteral(" IS NULL OR ") + val +
               QStringLiteral(" <> :marque)");
    if (!c.typeDebit.isEmpty())
        sql += QStringLiteral(" AND ") + type + QStringLiteral(" = :type");
    // Compares the first seven characters of the type with VirAutoPrefix, so this length must
    // remain that of the prefix.
    if (c.seriesSeulement)
        sql += QStringLiteral(" AND substr(") + type + QStringLiteral(", 1, 7) = :serie");
    if (!c.texte.isEmpty())
        sql += QStringLiteral(" AND keskaro_contient(") + column("Description") +
               QStringLiteral(", :texte)");

    sqlite3_stmt* raw = nullptr;
    check(db, sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &raw, nullptr));
    // Ownership passes to f at once, so that a binding that raises below does not leak the
    // statement. raw stays usable as a plain pointer.
    f.requete.reset(raw);
    const auto bindInt = [&](const char* name, qint64 value) {
        // An unknown name gives index 0, which SQLite refuses; check() then raises instead of
        // leaving the parameter silently NULL.
        check(db, sqlite3_bind_int64(raw, sqlite3_bind_parameter_index(raw, name), value));
    };
    const auto bindText = [&](const QString& name, const QString& value) {
        // The UTF-8 bytes die with this call, hence SQLITE_TRANSIENT, which makes SQLite take its
        // own copy.
        const QByteArray utf8 = value.toUtf8();
        check(db,
              sqlite3_bind_text(raw, sqlite3_bind_parameter_index(raw, name.toUtf8().constData()),
                                utf8.constData(), static_cast<int>(utf8.size()), SQLITE_TRANSIENT));
    };
    if (c.montantMin || c.montantMax) {
        // A minimum alone serves as both bounds: 50 gives 5000 to 5000, the exact amount. A
        // maximum alone starts from zero: 50 gives 0 to 5000.
        bindInt(":centimesMin", c.montantMin ? cents(*c.montantMin) : 0);
        bindInt(":centimesMax", c.montantMax   ? cents(*c.montantMax)
                                : c.montantMin ? cents(*c.montantMin)
                                               : 0);
    }
    if (c.debut)
        bindText(QStringLiteral(":debut"), isoDate(*c.debut));
    if (c.fin)
        bindText(QStringLiteral(":fin"), isoDate(*c.fin));
    for (qsizetype i = 0; i < c.categories.size(); ++i)
        bindText(QStringLiteral(":categorie%1").arg(i), c.categories[i]);
    if (c.validation != CriteresRecherche::Validation::Toutes)
        bindText(QStringLiteral(":marque"), QStringLiteral("X"));
    if (!c.typeDebit.isEmpty())
        bindText(QStringLiteral(":type"), c.typeDebit);
    if (c.seriesSeulement)
        bindText(QStringLiteral(":serie"), VirAutoPrefix);
    // SQLite receives the address only, with no destructor: m_motif keeps ownership and must exist
    // as long as the statement is run.
    if (!c.texte.isEmpty())
        check(db, sqlite3_bind_pointer(raw, sqlite3_bind_parameter_index(raw, ":texte"),
                                       &m_motif->plie, MotifType, nullptr));
}

// Reads at most one slice successfully per call and returns its matches, possibly none, so that
// the caller can show progress between calls. Finished or failed files are passed over within the
// same call.
std::vector<OperationTrouvee> RechercheOperations::suite() {
    std::vector<OperationTrouvee> found;
    while (m_courant < m_fichiers.size()) {
        Fichier& f = *m_fichiers[m_courant];
        // The only place where the search moves to the next file. An error is added to
        // m_illisibles here, once, whether it came from the constructor or from reading.
        if (!f.erreur.isEmpty() || f.fini) {
            if (!f.erreur.isEmpty())
                m_illisibles.push_back({f.compte, f.erreur});
            // The file stays open: the next search finds its pages in memory.
            f.requete.reset();
            ++m_courant;
            continue;
        }
        try {
            if (!f.ouvert)
                ouvrir(f);
            if (f.suivant >= f.dernier) {
                f.fini = true;
                continue;
            }
            sqlite3_stmt* q = f.requete.get();
            sqlite3* db = f.connection->db().getHandle();
            // Slices follow one another without overlap: with a last row id of 10000, the first
            // reads 1 to 8192 and the second 8193 to 16384, then the file is finished. The other
            // bindings survive sqlite3_reset and need not be repeated.
            check(db, sqlite3_bind_int64(q, sqlite3_bind_parameter_index(q, ":depuis"), f.suivant));
            check(db, sqlite3_bind_int64(q, sqlite3_bind_parameter_index(q, ":jusque"),
                                         f.suivant + Tranche));
            const auto text = [q](int column) {
                return QString::fromUtf8(
                    reinterpret_cast<const char*>(sqlite3_column_text(q, column)),
                    sqlite3_column_bytes(q, column));
            };
            int step = SQLITE_ROW;
            while ((step = sqlite3_step(q)) == SQLITE_ROW) {
                OperationTrouvee op;
                op.compte = f.compte;
                op.rowId = sqlite3_column_int64(q, 0);
                op.val = text(1);
                // A NULL date or amount leaves the field at its default value, instead of being
                // parsed or read as 0.
                if (sqlite3_column_type(q, 2) != SQLITE_NULL)
                    op.date = storedDate(text(2));
                op.description = text(3);
                op.categorie = text(4);
                if (sqlite3_column_type(q, 5) != SQLITE_NULL)
                    op.prix = sqlite3_column_double(q, 5);
                op.type = text(6);
                found.push_back(std::move(op));
            }
            // Reset before the result is checked, so that the statement stops reading the file
            // even on an error and can be bound again for the next slice.
            sqlite3_reset(q);
            check(db, step == SQLITE_DONE ? SQLITE_OK : step);
            f.suivant += Tranche;
            if (f.suivant >= f.dernier)
                f.fini = true;
            return found;
        } catch (const SQLite::Exception& e) {
            // A damaged page: what was found before it stays, the file is set aside.
            f.erreur = sqliteError(e, f.chemin).message();
        } catch (const EngineError& e) {
            // The loop then goes on with the next file; operations already in found are returned
            // along with that file's slice.
            f.erreur = e.message();
        }
    }
    return found;
}

// Loops on terminee() and not on an empty result, since a slice may have no match. The list of
// unreadable accounts is optional and replaces what the caller's vector held.
std::vector<OperationTrouvee> rechercher(const CriteresRecherche& criteres,
                                         std::vector<CompteIllisible>* illisibles) {
    RechercheOperations recherche(criteres);
    std::vector<OperationTrouvee> all;
    while (!recherche.terminee()) {
        std::vector<OperationTrouvee> part = recherche.suite();
        all.insert(all.end(), std::make_move_iterator(part.begin()),
                   std::make_move_iterator(part.end()));
    }
    if (illisibles)
        *illisibles = recherche.comptesIllisibles();
    return all;
}

// Position of a row id among the table's current records, found by walking through them; -1 when
// the table is closed or does not hold it.
int ligneDeOperation(const Table& table, qint64 rowId) {
    if (!table.isOpen())
        return -1;
    const int count = table.recordCount();
    for (int i = 0; i < count; ++i) {
        if (table.rowIdAt(i) == rowId)
            return i;
    }
    return -1;
}

// Reads the operation again from the account instead of relying on the search result, which may
// have aged, and raises EngineError when that row can no longer be read there.
Operation operationTrouvee(const QString& compte, qint64 rowId) {
    std::optional<Operation> operation = readOperation(tableCompte(compte), rowId);
    if (!operation)
        throw EngineError(QStringLiteral("Cette opération n'est plus dans le compte « %1 » : elle "
                                         "a été modifiée ou supprimée depuis la recherche.")
                              .arg(compte));
    return *operation;
}

// Uses the same fold() as the SQL function. Both sides of the comparison must go through it,
// otherwise "Épicerie" and "epicerie" would no longer meet.
QByteArray texteSansAccents(const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    std::string out;
    out.reserve(static_cast<size_t>(utf8.size()));
    fold(reinterpret_cast<const unsigned char*>(utf8.constData()), static_cast<size_t>(utf8.size()),
         out);
    return QByteArray::fromStdString(out);
}

QString texteRechercheEnCours(int comptesLus, int comptesTotal, int trouvees) {
    // French keeps the singular for zero as well as one: "0 compte lu", "1 compte lu", "2 comptes
    // lus".
    const bool unCompte = comptesLus <= 1;
    const bool uneOperation = trouvees <= 1;
    return QStringLiteral("Recherche en cours (%1 %2 sur %3)... %4 %5")
        .arg(comptesLus)
        .arg(unCompte ? QStringLiteral("compte lu") : QStringLiteral("comptes lus"))
        .arg(comptesTotal)
        .arg(trouvees)
        .arg(uneOperation ? QStringLiteral("opération trouvée")
                          : QStringLiteral("opérations trouvées"));
}

} // namespace store
