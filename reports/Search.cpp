/*
 * Finds bank operations in account files by text, amount, direction, date, category, validation
 * and debit type. A search checks its criteria and takes a connection to each file when it is
 * built, then reads one bounded slice at each call of suite() until terminee() is true, so a
 * caller can show progress in between. The SQL of a file is prepared at its first slice. Text is
 * compared in folded form, through descriptions kept in memory between searches or, failing that,
 * through a function that SQLite calls on each row. A file that fails is set aside with its
 * message and the others are still read.
 */
#include "Search.h"

#include "Accounts.h"
#include "AmountText.h"
#include "Database.h"
#include "EngineError.h"
#include "OperationTypes.h"
#include "Paths.h"
#include "Table.h"

#include <QDir>
#include <QFile>
#include <SQLiteCpp/SQLiteCpp.h>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <sqlite3.h>
#include <string>
#include <string_view>
#include <sys/stat.h>

namespace engine {

namespace {

// ---- Text without case or accents ------------------------------------------------------

void appendUtf8(std::string& out, char32_t c) {
    // The number of bytes follows the size of the code point: the first byte carries its high bits
    // and each following byte six more. U+00E9 gives 0xC0 | 3 = 0xC3, then 0x80 | 0x29 = 0xA9.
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
    // Compatibility decomposition splits U+00E9 into "e" and a combining acute accent, and case
    // folding then makes capitals and small letters equal.
    const QString decomposed =
        QString::fromUcs4(&c, 1).normalized(QString::NormalizationForm_KD).toCaseFolded();
    std::string out;
    for (const char32_t u : decomposed.toUcs4()) {
        // Dropping the marks here also makes an accent typed as a separate combining character
        // vanish: alone it folds to nothing, so both spellings of an accented letter give the same
        // text.
        if (!QChar::isMark(u))
            appendUtf8(out, u);
    }
    return out;
}

// The Latin letters of French and its neighbours, worked out once.
constexpr char32_t TableStart = 0x80;
// The end is excluded: the table holds 0x250 - 0x80 = 464 entries, and character c sits at index c
// - 0x80, so U+00E9 is entry 105.
constexpr char32_t TableEnd = 0x250;
const std::array<std::string, TableEnd - TableStart>& latinTable() {
    // A static local is initialised at the first call only, so the costly Qt normalisation runs
    // once for each of these characters, whatever the number of rows folded later.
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
    // Each pass of the loop consumes either a run of ASCII, one whole character or one stray byte,
    // so i always advances. The result is appended: a caller that wants only this text must clear
    // the output first.
    const auto& table = latinTable();
    for (size_t i = 0; i < n;) {
        // A run of ASCII, the usual case, lowered in place.
        size_t ascii = i;
        while (ascii < n && s[ascii] < 0x80)
            ++ascii;
        if (ascii > i) {
            // The pointer is taken after the resize, which may move the buffer; the position kept
            // before it tells where the new bytes start.
            const size_t at = out.size();
            out.resize(at + (ascii - i));
            char* to = out.data() + at;
            for (; i < ascii; ++i, ++to)
                *to = static_cast<char>(s[i] >= 'A' && s[i] <= 'Z' ? s[i] + ('a' - 'A') : s[i]);
            continue;
        }
        const unsigned char b = s[i];
        int length = 0;
        char32_t c = 0;
        // The high bits of the first byte give the length of the sequence and the rest are the top
        // bits of the character. A continuation byte met here, or a first byte of 0xF8 and above,
        // leaves the length at zero and so counts as invalid.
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
        // The length is compared with what remains before the following bytes are read, so a
        // sequence cut off at the end of the text is never read past n.
        bool valid = length > 0 && i + length <= n;
        for (int k = 1; valid && k < length; ++k) {
            valid = (s[i + k] & 0xC0) == 0x80;
            // Each following byte adds six bits: for 0xC3 0xA9, c starts at 3 and becomes (3 << 6)
            // | 0x29 = 0xE9.
            c = (c << 6) | (s[i + k] & 0x3F);
        }
        if (!valid) {
            // Only one byte is passed over, so decoding starts again at the very next one and a
            // valid character after a stray byte is still folded.
            out.push_back(static_cast<char>(b));
            ++i;
            continue;
        }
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
    // SQLite hands the pointer back only if it was bound with the same type name; otherwise it is
    // null and the row does not match. The first string is the folded text to find, the second a
    // work buffer.
    auto* motif = static_cast<std::pair<std::string, std::string>*>(
        sqlite3_value_pointer(values[1], MotifType));
    if (!motif || sqlite3_value_type(values[0]) == SQLITE_NULL) {
        sqlite3_result_int(context, 0);
        return;
    }
    // The text is asked for before its size, because the first call may convert the value to UTF-8
    // and the size must be that of the converted form.
    const auto* text = sqlite3_value_text(values[0]);
    const int size = sqlite3_value_bytes(values[0]);
    // The buffer belongs to the search and keeps its capacity from row to row, which spares an
    // allocation for each description.
    std::string& buffer = motif->second;
    buffer.clear();
    fold(text, static_cast<size_t>(size), buffer);
    const std::string& wanted = motif->first;
    sqlite3_result_int(context, std::string_view(buffer).find(wanted) != std::string_view::npos);
}

// Makes a column name an SQL identifier: inner quotation marks are doubled, so a"b becomes "a""b"
// and cannot end the name early.
QString quoted(const QString& name) {
    return u'"' + QString(name).replace(u'"', QStringLiteral("\"\"")) + u'"';
}

// Amount without its sign, in whole cents. Rounding matters: 0.29 * 100 is slightly under 29 as a
// double and would be cut to 28. Both -12.5 and 12.5 give 1250.
qint64 cents(double euros) {
    return std::llround(std::fabs(euros) * 100.0);
}

// Same rounding with the sign kept: -12.5 gives -1250, which lies below 1250 when bounds are
// compared.
qint64 signedCents(double euros) {
    return std::llround(euros * 100.0);
}

// Below every amount a file can hold, for a signed maximum given alone.
constexpr qint64 SansMinimum = -(qint64(1) << 62);

// Rows of one slice: a range of row ids, so that each call reads a bounded part of a file.
constexpr qint64 Tranche = 8192;

// Raises the SQLite error of a failed call.
void check(sqlite3* db, int result) {
    // Anything other than SQLITE_OK raises, even SQLITE_ROW and SQLITE_DONE, so callers that step
    // a statement must turn those two into SQLITE_OK first.
    if (result != SQLITE_OK)
        throw SQLite::Exception(db, result);
}

// A stored date: "yyyy-MM-dd" read at once, any other form by the slower rules.
QDate storedDate(const char* text, int size) {
    const auto digits = [&](int from, int count) {
        int value = 0;
        for (int i = from; i < from + count; ++i) {
            if (text[i] < '0' || text[i] > '9')
                return -1;
            value = value * 10 + (text[i] - '0');
        }
        return value;
    };
    // The size is tested before any character is read, and text[10] is looked at only when there
    // are more than ten. "2024-03-05" and "2024-03-05T10:00" both take this path and give 5 March
    // 2024.
    if (size >= 10 && text[4] == '-' && text[7] == '-' &&
        (size == 10 || text[10] == 'T' || text[10] == ' ')) {
        const QDate d(digits(0, 4), digits(5, 2), digits(8, 2));
        if (d.isValid())
            return d;
    }
    // The first ten characters are tried as an ISO date, then the whole text as a short date. If
    // neither fits, the date returned is invalid, and callers get it without an exception.
    const QString t = QString::fromUtf8(text, size);
    QDate d = QDate::fromString(t.left(10), Qt::ISODate);
    if (!d.isValid())
        d = parseShortDate(t);
    return d;
}

// ---- The folded descriptions kept between searches -----------------------------------

// What tells that a file has not changed since its descriptions were read: its identity,
// size and time, its last row id and the change counter of its header, which every commit
// raises when the file has a rollback journal.
struct Empreinte {
    // Device and inode together name the file itself, so another file put at the same path is
    // noticed even if its size is the same.
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    qint64 mtime = 0;
    quint32 counter = 0;
    qint64 lastRow = 0;
    // The defaulted comparison covers every field, so a field added to the stamp takes part in it
    // without further change.
    bool operator==(const Empreinte&) const = default;
};

// Reads the stamp of an open file, its header under the read lock of a statement that
// is still running; nothing when the file keeps its changes in a write-ahead log, whose
// commits leave the header as it is.
std::optional<Empreinte> empreinte(Connection& connection, const QString& path) {
    sqlite3* db = connection.db().getHandle();
    {
        // The inner block finalizes this statement before the one that holds the read lock is
        // prepared.
        SQLite::Statement mode(connection.db(), "PRAGMA journal_mode");
        if (!mode.executeStep() ||
            QString::fromUtf8(mode.getColumn(0).getText())
                    .compare(QStringLiteral("wal"), Qt::CaseInsensitive) == 0)
            return std::nullopt;
    }
    sqlite3_stmt* raw = nullptr;
    check(db, sqlite3_prepare_v2(db, "SELECT max(rowid) FROM Operations", -1, &raw, nullptr));
    const std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> statement(raw, sqlite3_finalize);
    // An aggregate without grouping gives one row even on an empty table. The statement is neither
    // reset nor finalized before the return, so its read lock covers the header and the file
    // status read below.
    const int step = sqlite3_step(raw);
    // SQLITE_DONE is not an error code, so a missing row is raised as a plain SQLITE_ERROR.
    if (step != SQLITE_ROW)
        check(db, step == SQLITE_DONE ? SQLITE_ERROR : step);
    Empreinte e;
    // On an empty table the maximum is NULL, which reads as 0.
    e.lastRow = sqlite3_column_int64(raw, 0);
    // The header is read through SQLite's own file object, not by opening the path again: on POSIX
    // systems, closing a second descriptor on the file would drop the locks this process holds on
    // it.
    sqlite3_file* file = nullptr;
    unsigned char header[4] = {};
    if (sqlite3_file_control(db, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK || !file ||
        !file->pMethods || file->pMethods->xRead(file, header, 4, 24) != SQLITE_OK)
        return std::nullopt;
    // The counter is stored with its most significant byte first: bytes 0, 0, 1, 2 give 258.
    e.counter = quint32(header[0]) << 24 | quint32(header[1]) << 16 | quint32(header[2]) << 8 |
                quint32(header[3]);
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return std::nullopt;
    e.device = info.st_dev;
    e.inode = info.st_ino;
    e.size = info.st_size;
    // Seconds and nanoseconds are joined into one count of nanoseconds, so two writes within the
    // same second can still give different stamps.
    e.mtime = qint64(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
    return e;
}

// The descriptions of a file folded as the search compares them, one after the other,
// each followed by a zero byte, with the row id and the start of each.
struct Descriptions {
    // The stamp taken before the texts were read; the texts may be used only while the file still
    // gives an equal one.
    Empreinte empreinte;
    // Entry i of this list and entry i of the starts describe the same row. Descriptions "Café"
    // and "Eau" give the text "cafe", zero, "eau", zero, with starts 0 and 5.
    std::vector<qint64> rowIds;
    std::vector<quint32> debuts;
    std::string textes;
    bool complet = true; // false when memory ran out while reading
};

// Fills a Descriptions while SQLite runs through the rows. The visit is called from within
// SQLite's C code, which an exception must not cross, so a failed allocation is noted in the
// result and the remaining rows are ignored.
class FoldVisitor : public RowVisitor {
public:
    explicit FoldVisitor(Descriptions& d) : m_d(d) {}
    void visit(int, sqlite3_value** values) noexcept override {
        if (!m_d.complet)
            return;
        try {
            m_d.rowIds.push_back(sqlite3_value_int64(values[0]));
            m_d.debuts.push_back(quint32(m_d.textes.size()));
            // A NULL description adds no text but still gets its zero byte, so the row keeps its
            // place in both lists.
            if (sqlite3_value_type(values[1]) != SQLITE_NULL)
                fold(sqlite3_value_text(values[1]), size_t(sqlite3_value_bytes(values[1])),
                     m_d.textes);
            m_d.textes.push_back('\0');
            // Starts are kept in 32 bits. Giving up at half their range ensures that the start of
            // the next row still fits; the file is then treated as one that could not be kept.
            if (m_d.textes.size() > std::numeric_limits<quint32>::max() / 2)
                m_d.complet = false;
        } catch (const std::bad_alloc&) {
            // The two lists may now differ in length by one entry, which is why an incomplete
            // result must not be used.
            m_d.complet = false;
        }
    }

private:
    Descriptions& m_d;
};

// The files' descriptions as last read, by path; a file whose stamp has changed is read
// again. Only the thread of the windows searches.
std::map<QString, std::shared_ptr<const Descriptions>>& descriptionsGardees() {
    // Entries are shared and constant: a caller still holding one keeps it alive when the map
    // replaces or drops it.
    static std::map<QString, std::shared_ptr<const Descriptions>> kept;
    return kept;
}

// The folded descriptions of a file as it is now, read again only when it has changed;
// nothing when the file gives no reliable stamp.
std::shared_ptr<const Descriptions> descriptionsDe(Connection& connection, const QString& path,
                                                   const QString& description) {
    // The stamp is taken before the descriptions are read. If a commit falls between the two, the
    // texts are newer than their stamp, the next comparison fails and the file is simply read
    // again.
    const std::optional<Empreinte> now = empreinte(connection, path);
    auto& kept = descriptionsGardees();
    // Without a stamp there is no telling whether kept texts are still right, so they are dropped.
    // The null result sends the caller back to testing each row in SQL.
    if (!now) {
        kept.erase(path);
        return nullptr;
    }
    if (const auto found = kept.find(path); found != kept.end() && found->second->empreinte == *now)
        return found->second;
    auto read = std::make_shared<Descriptions>();
    read->empreinte = *now;
    FoldVisitor visitor(*read);
    // NOT INDEXED makes SQLite walk the table itself, hence in row id order; ouvrir() relies on it
    // when it takes the first and last matching rows as bounds. The description argument is
    // already a quoted column or the word NULL.
    visitRows(connection,
              ("SELECT keskaro_visit(?1, rowid, " + description + ") FROM Operations NOT INDEXED")
                  .toUtf8()
                  .constData(),
              visitor);
    // Part of the descriptions would silently hide matches in the rows not read, so nothing is
    // kept and the search falls back to SQL.
    if (!read->complet) {
        kept.erase(path);
        return nullptr;
    }
    kept[path] = read;
    return read;
}

// The row ids, in order, whose folded description holds the folded text.
std::vector<qint64> lignesContenant(const Descriptions& d, const std::string& wanted) {
    // Searches the joined texts in one sweep instead of row by row, then works out which row a hit
    // belongs to. With "cafe", zero, "eau", zero and the text "ea", the hit is at 5 and belongs to
    // the second row.
    std::vector<qint64> rows;
    const char* all = d.textes.data();
    const size_t size = d.textes.size();
    size_t from = 0;
    while (from < size) {
        const void* hit = memmem(all + from, size - from, wanted.data(), wanted.size());
        if (!hit)
            break;
        const size_t at = size_t(static_cast<const char*>(hit) - all);
        // The row is the last one whose start is not after the hit. The first start is 0, so
        // upper_bound never returns the beginning and the subtraction cannot go below zero. For a
        // hit at 5 with starts 0 and 5, it returns index 2, hence row 1.
        const size_t row = size_t(std::upper_bound(d.debuts.begin(), d.debuts.end(), quint32(at)) -
                                  d.debuts.begin()) -
                           1;
        // Position of the zero byte that closes the row: one before the next start, or the last
        // byte of all for the last row.
        const size_t end = (row + 1 < d.debuts.size() ? d.debuts[row + 1] : size) - 1;
        // A hit that runs past the closing zero byte joins the end of one description to the start
        // of the next and is no match; this takes a searched text that itself contains a zero
        // byte.
        if (at + wanted.size() <= end) {
            rows.push_back(d.rowIds[row]);
            // Going straight to the next row lists a row once, however many times it holds the
            // text.
            from = end + 1;
        } else {
            // Only one byte is skipped, since a true match may begin inside the rejected one.
            from = at + 1;
        }
    }
    return rows;
}

} // namespace

// ---- Criteria --------------------------------------------------------------------------

bool SearchCriteria::restreint() const {
    // True when at least one criterion narrows the result. Including internal transfers does not
    // count, as it only adds rows, nor do the choice of date or of signed amounts, which change
    // how other criteria are read.
    return !texte.trimmed().isEmpty() || montantMin || montantMax || sens != Sens::Tous || debut ||
           fin || !categories.isEmpty() || !comptes.isEmpty() || validation != Validation::Toutes ||
           !typeDebit.isEmpty() || seriesSeulement;
}

// Returns the message to show, or an empty string when the criteria can be used. The search's
// constructor turns a message into an exception, so a form can call this first to avoid it.
QString criteriaRefusal(const SearchCriteria& c) {
    if (c.debut && c.fin && *c.fin < *c.debut)
        return QStringLiteral("La date de fin (%1) est avant la date de début (%2).")
            .arg(c.fin->toString(QStringLiteral("dd/MM/yyyy")),
                 c.debut->toString(QStringLiteral("dd/MM/yyyy")));
    for (const auto& montant : {c.montantMin, c.montantMax}) {
        if (montant && !std::isfinite(*montant))
            return QStringLiteral("Le montant n'est pas un nombre.");
        // The limit keeps the conversion to cents in range: 1e15 euros are 1e17 cents, well under
        // the 9.2e18 that 64 bits hold. NaN and infinities are refused just before, as NaN would
        // pass this comparison.
        if (montant && std::fabs(*montant) > 1e15)
            return QStringLiteral("Le montant est trop grand.");
    }
    // Bounds are compared in cents and with the same sign rule as the query. From -20 to 10 is
    // accepted with signed amounts (-2000 to 1000) but refused without, where it reads as 2000 to
    // 1000.
    if (c.montantMin && c.montantMax &&
        (c.montantsSignes ? signedCents(*c.montantMax) < signedCents(*c.montantMin)
                          : cents(*c.montantMax) < cents(*c.montantMin)))
        return QStringLiteral("Le montant maximal est plus petit que le montant minimal.");
    return {};
}

// Reads an amount typed by hand, character by character, in whole cents. Returns an empty string
// on success and otherwise the message to show; the result is written only on success.
QString readTypedAmount(const QString& text, TypedAmount* montant) {
    const QString typed = text.trimmed();
    QString refus = QStringLiteral("Le montant « %1 » n'est pas un nombre.").arg(typed);
    qsizetype i = 0;
    const qsizetype n = typed.size();
    bool negative = false;
    bool sign = false;
    // Both signs are accepted, as well as the typographic minus U+2212. That a sign was typed is
    // remembered apart from the value, since "+12" and "12" give the same number.
    if (i < n && (typed[i] == u'-' || typed[i] == u'+' || typed[i] == QChar(0x2212))) {
        negative = typed[i] != u'+';
        sign = true;
        ++i;
    }
    // Digits, grouped or not by blanks; then the decimals.
    qint64 units = 0;
    int integerDigits = 0;
    int decimals = 0;
    qint64 decimalValue = 0;
    bool mark = false;
    bool digitBefore = false; // a blank only stands between two digits
    for (; i < n; ++i) {
        const QChar ch = typed[i];
        if (ch.unicode() >= u'0' && ch.unicode() <= u'9') {
            const int digit = ch.unicode() - u'0';
            if (mark) {
                // Decimals past the second are counted but not added; the count alone leads to the
                // refusal further down.
                if (++decimals <= 2)
                    decimalValue = decimalValue * 10 + digit;
            } else {
                // Fifteen significant digits at most, so that the units times 100 stay far below
                // the limit of 64 bits.
                if (integerDigits >= 15)
                    return QStringLiteral("Le montant est trop grand.");
                units = units * 10 + digit;
                // Leading zeros do not use up the allowance: "0012" counts two digits.
                if (units != 0 || integerDigits > 0)
                    ++integerDigits;
            }
            digitBefore = true;
        } else if ((ch == u',' || ch == u'.') && !mark) {
            mark = true;
            digitBefore = false;
        } else if ((ch == u' ' || ch == QChar(0x00A0) || ch == QChar(0x202F)) && !mark &&
                   digitBefore && i + 1 < n && typed[i + 1].isDigit()) {
            // Clearing the flag is enough to go on, as the condition has already made sure that a
            // digit follows. "1 234" passes, while two blanks in a row or a blank after the
            // decimal mark are refused.
            digitBefore = false;
        } else {
            return refus;
        }
    }
    // The loop lets through a lone sign or a lone decimal mark, which hold no number; empty text
    // also ends here. ",5" has a digit and reads as 0.50.
    const bool anyDigit = std::any_of(typed.cbegin(), typed.cend(), [](QChar ch) {
        return ch.unicode() >= u'0' && ch.unicode() <= u'9';
    });
    if (!anyDigit)
        return refus;
    if (decimals > 2)
        return QStringLiteral("Le montant « %1 » a plus de deux décimales : un montant se donne "
                              "au centime près.")
            .arg(typed);
    // A single decimal stands for tenths: "1 234,5" gives 1234 * 100 + 5 * 10 = 123450 cents, that
    // is 1234.50.
    qint64 centimes = units * 100 + decimalValue * (decimals == 1 ? 10 : 1);
    if (negative)
        centimes = -centimes;
    montant->euros = static_cast<double>(centimes) / 100.0;
    montant->signe = sign;
    return {};
}

// Describes the criteria in one sentence, with the same reading of lone bounds as the query in
// ouvrir(); a change to one must be made in the other. The separator is passed on to the
// formatting of amounts.
QString criteriaSummary(const SearchCriteria& c, QChar sep) {
    const auto day = [](const QDate& d) { return d.toString(QStringLiteral("dd/MM/yyyy")); };
    const auto euros = [&](double v) {
        return formatFixed2(c.montantsSignes ? v : std::fabs(v), sep) + QStringLiteral(" €");
    };
    QStringList parts;
    if (!c.texte.trimmed().isEmpty())
        parts << QStringLiteral("description contenant « %1 »").arg(c.texte.trimmed());
    // A minimum given alone means exactly that amount, not "at least". A maximum given alone
    // starts from zero, or has no lower bound when amounts are signed.
    if (c.montantMin && !c.montantMax)
        parts << QStringLiteral("montant de %1").arg(euros(*c.montantMin));
    else if (c.montantMax && !c.montantMin && c.montantsSignes)
        parts << QStringLiteral("montant jusqu'à %1").arg(euros(*c.montantMax));
    else if (c.montantMax)
        parts << QStringLiteral("montant de %1 à %2")
                     .arg(euros(c.montantMin.value_or(0)), euros(*c.montantMax));
    // This completes the part just added, so it must stay right after the amounts, before any
    // other part is appended. The note on dates below depends on its place in the same way.
    if ((c.montantMin || c.montantMax) && !c.montantsSignes)
        parts.last() += QStringLiteral(" (débit ou crédit)");
    if (c.sens == SearchCriteria::Sens::Debits)
        parts << QStringLiteral("débits seulement");
    else if (c.sens == SearchCriteria::Sens::Credits)
        parts << QStringLiteral("crédits seulement");
    if (c.debut && c.fin)
        parts << QStringLiteral("du %1 au %2").arg(day(*c.debut), day(*c.fin));
    else if (c.debut)
        parts << QStringLiteral("depuis le %1").arg(day(*c.debut));
    else if (c.fin)
        parts << QStringLiteral("jusqu'au %1").arg(day(*c.fin));
    if ((c.debut || c.fin) && c.jour == SearchCriteria::Jour::Effet)
        parts.last() += QStringLiteral(" (mois où l'opération compte)");
    // This part is added in every case, so the list is never empty and the joined text has a first
    // letter to capitalise.
    parts << (c.comptes.isEmpty()
                  ? QStringLiteral("tous les comptes")
                  : QStringLiteral("comptes : %1").arg(c.comptes.join(QStringLiteral(", "))));
    if (!c.categories.isEmpty())
        parts << QStringLiteral("catégories : %1").arg(c.categories.join(QStringLiteral(", ")));
    if (c.validation == SearchCriteria::Validation::Validees)
        parts << QStringLiteral("validées");
    else if (c.validation == SearchCriteria::Validation::NonValidees)
        parts << QStringLiteral("non validées");
    if (!c.typeDebit.isEmpty())
        parts << QStringLiteral("débit « %1 »").arg(c.typeDebit);
    if (c.seriesSeulement)
        parts << QStringLiteral("virements automatiques seulement");
    if (c.virementsInternes)
        parts << QStringLiteral("virements internes compris");
    QString text = parts.join(QStringLiteral(" ; "));
    text[0] = text[0].toUpper();
    return text + u'.';
}

// ---- The search ------------------------------------------------------------------------

struct OperationSearch::Motif {
    // SQLite receives the address of this pair, so it lives on the heap, where it stays put for as
    // long as the search does.
    std::pair<std::string, std::string> plie; // the folded text, and a buffer for each row
};

// One file of the search and how far it has been read. It goes from waiting to open (ouvert) to
// finished (fini), or to an error at any point; suite() alone moves it on, one file at a time.
struct OperationSearch::OpenFile {
    QString compte;
    QString chemin;
    bool interne = false; // the internal transfers between categories
    QString erreur;       // set when the file cannot be read
    std::shared_ptr<Connection> connection;
    std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> requete{nullptr, sqlite3_finalize};
    // Slices exclude this row id and start after it, so 0 begins at row 1.
    qint64 suivant = 0; // the last row id read
    qint64 dernier = -1;
    // The rows whose description holds the text, known from the descriptions kept in
    // memory: they are read one by one instead of the file slice by slice.
    bool parLigne = false;
    // In rising order, with the index of the next one to read just below; that index lets a later
    // call resume where the last one stopped.
    std::vector<qint64> lignes;
    size_t prochaine = 0;
    // Stepped once and left running, it holds one read lock over a slice of rows read one
    // by one, which would each take and drop it with their system calls.
    std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> verrou{nullptr, sqlite3_finalize};
    bool ouvert = false;
    bool fini = false;
    ~OpenFile() { // before the connection
        requete.reset();
        verrou.reset();
    }
};

OperationSearch::OperationSearch(const SearchCriteria& criteres)
    : m_motif(std::make_unique<Motif>()), m_criteres(criteres) {
    // Refused criteria raise before any file is touched. Failures of single files, on the other
    // hand, are recorded and never stop the construction.
    const QString refus = criteriaRefusal(criteres);
    if (!refus.isEmpty())
        throw EngineError(refus, EngineError::Kind::RefusedInput);
    // Once trimmed, an empty text means no text criterion; the tests further on rely on this and
    // not on the text as given.
    m_criteres.texte = m_criteres.texte.trimmed();
    if (!m_criteres.texte.isEmpty())
        m_motif->plie.first = withoutAccents(m_criteres.texte).toStdString();

    const QString folder = Databases::folder(DatabaseCompte);
    // An empty list of accounts means all of them.
    const QStringList comptes =
        criteres.comptes.isEmpty() ? accountNames(folder) : criteres.comptes;
    for (const QString& compte : comptes) {
        auto fichier = std::make_unique<OpenFile>();
        fichier->compte = compte;
        // An account that cannot be found or opened keeps its place in the list with its message,
        // and suite() reports it when its turn comes.
        try {
            fichier->chemin = resolveTableFile(folder, accountTable(compte));
            // Taken now, so that the files of the previous search are still open.
            fichier->connection = Connection::acquire(fichier->chemin);
        } catch (const EngineError& e) {
            fichier->erreur = e.message();
        }
        m_fichiers.push_back(std::move(fichier));
    }
    // The internal transfers come last, so their rows follow those of the accounts. They go
    // through the same query and are told apart by a flag on each result.
    if (criteres.virementsInternes) {
        auto fichier = std::make_unique<OpenFile>();
        fichier->compte = CompteVirementInterne;
        fichier->interne = true;
        try {
            fichier->chemin = resolveTableFile(folder, TableVirementsInternes);
            fichier->connection = Connection::acquire(fichier->chemin);
        } catch (const EngineError& e) {
            fichier->erreur = e.message();
        }
        m_fichiers.push_back(std::move(fichier));
    }
}

OperationSearch::~OperationSearch() = default;

// A file is passed over only by the call that follows its last slice. After the last rows this is
// therefore still false, and one more call of suite(), which returns nothing, makes it true.
bool OperationSearch::terminee() const {
    return m_courant >= m_fichiers.size();
}

// Counts the files passed over, including unreadable ones and the file of internal transfers, so
// it reaches the total at the end.
int OperationSearch::comptesLus() const {
    return static_cast<int>(m_courant);
}

int OperationSearch::comptesTotal() const {
    return static_cast<int>(m_fichiers.size());
}

void OperationSearch::ouvrir(OpenFile& f) {
    // Marked first: if anything below raises, suite() records the error and this file is not
    // opened a second time.
    f.ouvert = true;
    Connection& connection = *f.connection;
    sqlite3* db = connection.db().getHandle();
    // Functions belong to a connection, and registering the same name again replaces the earlier
    // one, so a connection reused from a previous search is fine. SQLITE_DIRECTONLY keeps the
    // function out of reach of views and triggers stored in the file.
    const int registered = sqlite3_create_function_v2(
        db, "keskaro_contient", 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_DIRECTONLY, nullptr,
        contient, nullptr, nullptr, nullptr);
    check(db, registered);
    // The pages of the files searched stay in memory between two searches.
    connection.db().exec("PRAGMA cache_size=-16384");
    // Rows with a higher id do not prolong the reading. An empty table gives NULL, read as 0, so
    // there is nothing to read.
    f.dernier = connection.db().execAndGet("SELECT max(rowid) FROM Operations").getInt64();

    // A column the table lacks becomes the literal NULL: it reads as empty in the results, and a
    // comparison with it is not true, so a criterion on it excludes the row instead of making the
    // SQL fail.
    const auto column = [&](const char* name) {
        const FieldDef* field = connection.field(QString::fromLatin1(name));
        return field ? quoted(field->name) : QStringLiteral("NULL");
    };
    const SearchCriteria& c = m_criteres;
    // A text is first looked for in the descriptions kept in memory; when it is in few rows
    // of the file, those rows alone are read.
    if (!c.texte.isEmpty()) {
        if (const auto descriptions = descriptionsDe(connection, f.chemin, column("Description"))) {
            f.lignes = lignesContenant(*descriptions, m_motif->plie.first);
            // Row by row is chosen when fewer than one row in eight matches: in a file of 1000
            // rows, 124 matches are read one by one (992 < 1000), while 125 go by slices.
            f.parLigne = f.lignes.size() * 8 < descriptions->rowIds.size();
            if (f.parLigne) {
                sqlite3_stmt* raw = nullptr;
                check(db, sqlite3_prepare_v2(db, "SELECT max(rowid) FROM Operations", -1, &raw,
                                             nullptr));
                // Only prepared here: the lock is taken when suite() steps it, and lasts for one
                // slice.
                f.verrou.reset(raw);
            }
            if (!f.parLigne && !f.lignes.empty()) {
                // With many matches the file is read by slices, but only from the first match to
                // the last. The lower bound is excluded, hence the minus one, and the SQL still
                // tests the text of each row in between.
                f.suivant = f.lignes.front() - 1;
                f.dernier = std::min(f.dernier, f.lignes.back());
            } else if (f.lignes.empty()) {
                // No match at all: the file then counts as read at once.
                f.dernier = 0;
            }
        }
    }
    const QString val = column("Val");
    const QString prix = column("Prix");
    const QString type = column("Type");
    // The order of the columns is a contract with suite(), which reads them by number from 0 for
    // the row id to 6 for the type. The other criteria, text included, are tested again in both
    // modes, so a row changed since its description was kept is not returned wrongly.
    QString sql =
        QStringLiteral("SELECT rowid, ") + val + u',' + column("Date") + u',' +
        column("Description") + u',' + column("Categorie") + u',' + prix + u',' + type +
        (f.parLigne ? QStringLiteral(" FROM Operations WHERE rowid = :ligne")
                    : QStringLiteral(" FROM Operations WHERE rowid > :depuis AND rowid <= "
                                     ":jusque"));
    // Stored amounts are rounded to cents as the bounds are, so 0.29 is found despite its inexact
    // double. A row without an amount gives NULL and is left out.
    if ((c.montantMin || c.montantMax) && c.montantsSignes)
        sql += QStringLiteral(" AND round(") + prix +
               QStringLiteral(" * 100) BETWEEN :centimesMin AND :centimesMax");
    else if (c.montantMin || c.montantMax)
        sql += QStringLiteral(" AND round(abs(") + prix +
               QStringLiteral(") * 100) BETWEEN :centimesMin AND :centimesMax");
    if (c.sens == SearchCriteria::Sens::Debits)
        sql += QStringLiteral(" AND ") + prix + QStringLiteral(" < 0");
    else if (c.sens == SearchCriteria::Sens::Credits)
        sql += QStringLiteral(" AND ") + prix + QStringLiteral(" >= 0");
    // A deferred debit counts from the first day of the month after its date: by that
    // day, it is within the dates when its own date is within those bounds.
    const bool effet = c.jour == SearchCriteria::Jour::Effet;
    QStringList jours, differes;
    if (c.debut) {
        jours << column("Date") + QStringLiteral(" >= :debut");
        differes << column("Date") + QStringLiteral(" >= :debutDiffere");
    }
    if (c.fin) {
        jours << column("Date") + QStringLiteral(" <= :fin");
        // Strictly before: the bound is the first day of the end date's month, whose own deferred
        // debits count only from the following month.
        differes << column("Date") + QStringLiteral(" < :finDiffere");
    }
    // A row whose type is NULL takes the ELSE branch, as a comparison with NULL is not true, and
    // is judged by its own date.
    if (!jours.isEmpty() && effet)
        sql += QStringLiteral(" AND (CASE WHEN ") + type + QStringLiteral(" = :differe THEN ") +
               differes.join(QStringLiteral(" AND ")) + QStringLiteral(" ELSE ") +
               jours.join(QStringLiteral(" AND ")) + QStringLiteral(" END)");
    else if (!jours.isEmpty())
        sql += QStringLiteral(" AND ") + jours.join(QStringLiteral(" AND "));
    if (!c.categories.isEmpty()) {
        // One named parameter per category, numbered from 0; the binding loop below rebuilds the
        // same names.
        QStringList marks;
        for (qsizetype i = 0; i < c.categories.size(); ++i)
            marks << QStringLiteral(":categorie%1").arg(i);
        // A row without category is of the empty category, as in the sums by category.
        const QString categorie =
            c.categories.contains(QString())
                ? QStringLiteral("ifnull(") + column("Categorie") + QStringLiteral(", '')")
                : column("Categorie");
        sql +=
            QStringLiteral(" AND ") + categorie + QStringLiteral(" IN (") + marks.join(u',') + u')';
    }
    if (c.validation == SearchCriteria::Validation::Validees)
        sql += QStringLiteral(" AND ") + val + QStringLiteral(" = :marque");
    else if (c.validation == SearchCriteria::Validation::NonValidees)
        sql += QStringLiteral(" AND (") + val + QStringLiteral(" IS NULL OR ") + val +
               QStringLiteral(" <> :marque)");
    if (!c.typeDebit.isEmpty())
        sql += QStringLiteral(" AND ") + type + QStringLiteral(" = :type");
    // Exactly seven characters are compared, so this finds rows only as long as VirAutoPrefix has
    // that length.
    if (c.seriesSeulement)
        sql += QStringLiteral(" AND substr(") + type + QStringLiteral(", 1, 7) = :serie");
    if (!c.texte.isEmpty())
        sql += QStringLiteral(" AND keskaro_contient(") + column("Description") +
               QStringLiteral(", :texte)");

    sqlite3_stmt* raw = nullptr;
    check(db, sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &raw, nullptr));
    // Ownership passes to the file before anything is bound, so a failed binding does not leak the
    // statement.
    f.requete.reset(raw);
    // A name absent from the SQL has index 0, which SQLite refuses and check() raises. Each
    // binding below must therefore stand under the same condition as the clause that uses its
    // parameter.
    const auto bindInt = [&](const char* name, qint64 value) {
        check(db, sqlite3_bind_int64(raw, sqlite3_bind_parameter_index(raw, name), value));
    };
    const auto bindText = [&](const QString& name, const QString& value) {
        // The UTF-8 copy dies with this call, so SQLITE_TRANSIENT tells SQLite to make its own.
        const QByteArray utf8 = value.toUtf8();
        check(db,
              sqlite3_bind_text(raw, sqlite3_bind_parameter_index(raw, name.toUtf8().constData()),
                                utf8.constData(), static_cast<int>(utf8.size()), SQLITE_TRANSIENT));
    };
    // With signed amounts, -50 alone binds -5000 to both ends and so finds that amount only; a
    // maximum alone starts from SansMinimum.
    if ((c.montantMin || c.montantMax) && c.montantsSignes) {
        bindInt(":centimesMin", c.montantMin ? signedCents(*c.montantMin) : SansMinimum);
        bindInt(":centimesMax",
                signedCents(c.montantMax ? *c.montantMax : c.montantMin.value_or(0)));
    } else if (c.montantMin || c.montantMax) {
        // Without signs the lowest possible value is 0, which serves as the lower bound when only
        // a maximum is given.
        bindInt(":centimesMin", c.montantMin ? cents(*c.montantMin) : 0);
        bindInt(":centimesMax", c.montantMax   ? cents(*c.montantMax)
                                : c.montantMin ? cents(*c.montantMin)
                                               : 0);
    }
    if (c.debut)
        bindText(QStringLiteral(":debut"), isoDate(*c.debut));
    if (c.fin)
        bindText(QStringLiteral(":fin"), isoDate(*c.fin));
    if (effet && (c.debut || c.fin))
        bindText(QStringLiteral(":differe"), TypeDiffere);
    if (effet && c.debut) {
        // The first month whose deferred debits count from a day not before the start.
        const QDate month(c.debut->year(), c.debut->month(), 1);
        // From 15 March, the first effective day within the dates is 1 April, so deferred debits
        // dated from 1 March are taken. From 1 March, that day itself qualifies, and they are
        // taken from 1 February.
        bindText(QStringLiteral(":debutDiffere"),
                 isoDate((c.debut->day() == 1 ? month : month.addMonths(1)).addMonths(-1)));
    }
    // Up to 15 March, deferred debits dated before 1 March are taken: those of February count from
    // 1 March, those of March only from 1 April.
    if (effet && c.fin)
        bindText(QStringLiteral(":finDiffere"), isoDate(QDate(c.fin->year(), c.fin->month(), 1)));
    for (qsizetype i = 0; i < c.categories.size(); ++i)
        bindText(QStringLiteral(":categorie%1").arg(i), c.categories[i]);
    if (c.validation != SearchCriteria::Validation::Toutes)
        bindText(QStringLiteral(":marque"), QStringLiteral("X"));
    if (!c.typeDebit.isEmpty())
        bindText(QStringLiteral(":type"), c.typeDebit);
    if (c.seriesSeulement)
        bindText(QStringLiteral(":serie"), VirAutoPrefix);
    if (!c.texte.isEmpty())
        check(db, sqlite3_bind_pointer(raw, sqlite3_bind_parameter_index(raw, ":texte"),
                                       &m_motif->plie, MotifType, nullptr));
}

// Each call returns the rows of at most one slice, after passing over files that are finished or
// unreadable. An empty result does not mean the end; only terminee() tells that.
std::vector<FoundOperation> OperationSearch::suite() {
    std::vector<FoundOperation> found;
    while (m_courant < m_fichiers.size()) {
        OpenFile& f = *m_fichiers[m_courant];
        // An error is reported once, since the index moves on in the same step. The statement
        // goes, but the connection is kept until the search itself is destroyed.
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
            sqlite3_stmt* q = f.requete.get();
            sqlite3* db = f.connection->db().getHandle();
            // A NULL column comes back as a null pointer with size 0, which gives an empty string.
            const auto text = [q](int column) {
                return QString::fromUtf8(
                    reinterpret_cast<const char*>(sqlite3_column_text(q, column)),
                    sqlite3_column_bytes(q, column));
            };
            // Steps the statement bound and keeps its rows.
            const auto lire = [&]() {
                int step = SQLITE_ROW;
                while ((step = sqlite3_step(q)) == SQLITE_ROW) {
                    FoundOperation op;
                    op.compte = f.compte;
                    op.virementInterne = f.interne;
                    op.rowId = sqlite3_column_int64(q, 0);
                    op.val = text(1);
                    if (sqlite3_column_type(q, 2) != SQLITE_NULL)
                        op.date =
                            storedDate(reinterpret_cast<const char*>(sqlite3_column_text(q, 2)),
                                       sqlite3_column_bytes(q, 2));
                    op.description = text(3);
                    op.categorie = text(4);
                    if (sqlite3_column_type(q, 5) != SQLITE_NULL)
                        op.prix = sqlite3_column_double(q, 5);
                    op.type = text(6);
                    found.push_back(std::move(op));
                }
                // Reset comes before the error check: it ends the statement's read and allows new
                // values to be bound, which SQLite refuses on a statement still running.
                sqlite3_reset(q);
                check(db, step == SQLITE_DONE ? SQLITE_OK : step);
            };
            if (f.parLigne) {
                const int ligne = sqlite3_bind_parameter_index(q, ":ligne");
                // At most 8192 / 4 = 2048 rows in one call, since each needs a lookup of its own.
                const size_t fin = std::min(f.lignes.size(), f.prochaine + size_t(Tranche / 4));
                sqlite3_stmt* verrou = f.verrou.get();
                const int pris = sqlite3_step(verrou);
                // Resets the lock statement when the block is left, by return or by exception. It
                // is set up before the result of the step is checked, so a failed step is reset
                // too, and the file is not kept locked between two calls.
                const struct Relache {
                    sqlite3_stmt* statement;
                    ~Relache() { sqlite3_reset(statement); }
                } relache{verrou};
                check(db, pris == SQLITE_ROW || pris == SQLITE_DONE ? SQLITE_OK : pris);
                // A row deleted since the descriptions were compared simply gives nothing here.
                for (; f.prochaine < fin; ++f.prochaine) {
                    check(db, sqlite3_bind_int64(q, ligne, f.lignes[f.prochaine]));
                    lire();
                }
                if (f.prochaine >= f.lignes.size())
                    f.fini = true;
                return found;
            }
            if (f.suivant >= f.dernier) {
                f.fini = true;
                continue;
            }
            // A slice covers row ids and not a number of rows: first 1 to 8192, then 8193 to
            // 16384. Where ids have gaps or nothing matches, it may return no rows at all.
            check(db, sqlite3_bind_int64(q, sqlite3_bind_parameter_index(q, ":depuis"), f.suivant));
            check(db, sqlite3_bind_int64(q, sqlite3_bind_parameter_index(q, ":jusque"),
                                         f.suivant + Tranche));
            lire();
            f.suivant += Tranche;
            if (f.suivant >= f.dernier)
                f.fini = true;
            return found;
        } catch (const SQLite::Exception& e) {
            // A damaged page: what was found before it stays, the file is set aside.
            f.erreur = sqliteError(e, f.chemin).message();
        } catch (const EngineError& e) {
            f.erreur = e.message();
        }
    }
    return found;
}

std::vector<FoundOperation> rechercher(const SearchCriteria& criteres,
                                       std::vector<UnreadableAccount>* illisibles) {
    // Runs a whole search in one go, for callers that need no progress. Refused criteria raise
    // from this constructor.
    OperationSearch recherche(criteres);
    std::vector<FoundOperation> all;
    while (!recherche.terminee()) {
        std::vector<FoundOperation> part = recherche.suite();
        all.insert(all.end(), std::make_move_iterator(part.begin()),
                   std::make_move_iterator(part.end()));
    }
    // The list is replaced, not added to, and only once the search has ended, when every file has
    // had its turn. A null pointer means that the caller does not want it.
    if (illisibles)
        *illisibles = recherche.unreadableAccounts();
    return all;
}

void forgetDescriptions() {
    // Frees the memory of every file; the next search by text reads the descriptions again.
    descriptionsGardees().clear();
}

// Turns a row id into a position in an open table by trying each line in turn. Returns -1 when the
// table is closed or no longer holds the row.
int operationLine(const Table& table, qint64 rowId) {
    if (!table.isOpen())
        return -1;
    const int count = table.recordCount();
    for (int i = 0; i < count; ++i) {
        if (table.rowIdAt(i) == rowId)
            return i;
    }
    return -1;
}

Operation foundOperation(const QString& compte, qint64 rowId) {
    // The operation is read again from the file, so the caller gets it as it stands now and not as
    // the search saw it. A row that is gone raises instead of returning an empty operation.
    std::optional<Operation> operation = readOperation(accountTable(compte), rowId);
    if (!operation)
        throw EngineError(QStringLiteral("Cette opération n'est plus dans le compte « %1 » : elle "
                                         "a été modifiée ou supprimée depuis la recherche.")
                              .arg(compte));
    return *operation;
}

QByteArray withoutAccents(const QString& text) {
    // Uses the same folding as the stored descriptions, which is what makes the two comparable:
    // "Éléphant" gives "elephant". The text reserved is only a first estimate, as folding can
    // change the length.
    const QByteArray utf8 = text.toUtf8();
    std::string out;
    out.reserve(static_cast<size_t>(utf8.size()));
    fold(reinterpret_cast<const unsigned char*>(utf8.constData()), static_cast<size_t>(utf8.size()),
         out);
    return QByteArray::fromStdString(out);
}

QString searchInProgressText(int comptesLus, int comptesTotal, int trouvees) {
    // French uses the singular for zero as well as for one, hence the test up to 1.
    const bool unCompte = comptesLus <= 1;
    const bool uneOperation = trouvees <= 1;
    // Each arg() fills the lowest placeholder left, so the calls must stay in the order of the
    // numbers in the text.
    return QStringLiteral("Recherche en cours (%1 %2 sur %3)... %4 %5")
        .arg(comptesLus)
        .arg(unCompte ? QStringLiteral("compte lu") : QStringLiteral("comptes lus"))
        .arg(comptesTotal)
        .arg(trouvees)
        .arg(uneOperation ? QStringLiteral("opération trouvée")
                          : QStringLiteral("opérations trouvées"));
}

} // namespace engine
