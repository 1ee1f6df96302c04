// CSV files as French banks give them: a separator found from the content, lines about
// the account before the header, ="..." cells, a signed amount or debit and credit
// columns, and sometimes the balances before or after the lines.

#include "BankText.h"
#include "CsvProfiles.h"
#include "ReadLimits.h"
#include "StatementReaders.h"

#include <QHash>
#include <QRegularExpression>
#include <algorithm>
#include <map>
#include <vector>

namespace engine::lecture {

namespace {

using BankText::normalizeLabel;
using BankText::readCents;
using BankText::splitDate;

struct Record {
    QStringList cells;
    int line = 0;
    bool blank() const {
        return std::all_of(cells.cbegin(), cells.cend(),
                           [](const QString& c) { return c.trimmed().isEmpty(); });
    }
    QString cell(int index) const {
        return index >= 0 && index < cells.size() ? cells[index] : QString();
    }
};

// ="0123" keeps a spreadsheet from reading a cell as a number: the text inside counts.
QString cleanCell(QString cell) {
    cell = cell.trimmed();
    if (cell.size() >= 3 && cell.startsWith(QStringLiteral("=\"")) && cell.endsWith(u'"'))
        cell = cell.mid(2, cell.size() - 3);
    return cell.trimmed();
}

// Splits the text into records, quotes understood (a quoted cell may hold the separator,
// doubled quotes and line ends). Blank records are left out: nothing reads them, and a file
// of empty lines then holds nothing.
std::vector<Record> splitRecords(const QString& s, QChar sep, const QString& name,
                                 qsizetype limit = -1) {
    std::vector<Record> records;
    Record current;
    QString cell;
    // What the cell holds before a quote opens it: nothing but blanks, "=" among blanks,
    // or text. Kept as the cell grows, so that a cell of many quotes stays one pass.
    enum class Start { Blank, Equals, Text };
    Start start = Start::Blank;
    bool quoted = false;
    int line = 1;
    int kept = 0;
    qsizetype cells = 0;
    qsizetype recordStart = 0;
    current.line = 1;
    const qsizetype n = limit < 0 ? s.size() : std::min(limit, s.size());
    const auto addCell = [&]() {
        if (current.cells.size() >= ReadLimits::Columns)
            throw tooMuch(name, current.line, QStringLiteral("la ligne compte"),
                          ReadLimits::Columns, QStringLiteral("colonnes"));
        current.cells << cleanCell(cell);
        cell.clear();
        start = Start::Blank;
    };
    const auto endRecord = [&]() {
        if (current.cells.isEmpty() && cell.isEmpty()) {
            current.line = line; // an empty line: nothing to keep
            return;
        }
        addCell();
        if (!current.blank()) {
            if (++kept > ReadLimits::Operations)
                throw tooMuch(name, current.line, QStringLiteral("le fichier compte"),
                              ReadLimits::Operations, QStringLiteral("lignes"));
            cells += current.cells.size();
            if (cells > ReadLimits::Cells)
                throw tooMuch(name, current.line, QStringLiteral("le fichier compte"),
                              ReadLimits::Cells, QStringLiteral("cellules"));
            records.push_back(std::move(current));
        }
        current = Record{};
        current.line = line;
    };
    const auto append = [&](QChar c) {
        cell += c;
        if (c == u'=')
            start = start == Start::Blank ? Start::Equals : Start::Text;
        else if (!c.isSpace())
            start = Start::Text;
    };
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = s[i];
        if (i - recordStart >= ReadLimits::LineLength && c != u'\r' && c != u'\n')
            throw tooMuch(name, current.line, QStringLiteral("la ligne fait"),
                          ReadLimits::LineLength, QStringLiteral("caractères"));
        if (quoted) {
            if (c == u'"') {
                if (i + 1 < n && s[i + 1] == u'"') {
                    cell += u'"';
                    ++i;
                } else {
                    quoted = false;
                    const QString held = cell.trimmed();
                    start = held.isEmpty()                ? Start::Blank
                            : held == QStringLiteral("=") ? Start::Equals
                                                          : Start::Text;
                }
            } else {
                if (c == u'\n')
                    ++line;
                cell += c;
            }
            continue;
        }
        if (c == u'"' && start != Start::Text) {
            quoted = true;
            if (start == Start::Equals)
                cell = QStringLiteral("=\"");
            else
                cell.clear();
            start = Start::Text;
            continue;
        }
        if (c == sep) {
            if (cell.startsWith(QStringLiteral("=\"")))
                cell += u'"';
            addCell();
        } else if (c == u'\r' || c == u'\n') {
            if (c == u'\r' && i + 1 < n && s[i + 1] == u'\n')
                ++i;
            ++line;
            if (cell.startsWith(QStringLiteral("=\"")))
                cell += u'"';
            endRecord();
            recordStart = i + 1;
        } else {
            append(c);
        }
    }
    if (cell.startsWith(QStringLiteral("=\"")) && !cell.endsWith(u'"'))
        cell += u'"';
    if (!cell.isEmpty() || !current.cells.isEmpty())
        endRecord();
    return records;
}

// The separator that cuts the most lines into the same number (3 or more) of cells.
QChar findSeparator(const QString& text, const QString& name, int* width) {
    QChar best;
    int bestCount = 0;
    for (const QChar sep : {QChar(u';'), QChar(u'\t'), QChar(u',')}) {
        const std::vector<Record> records = splitRecords(text, sep, name, 65536);
        std::map<int, int> widths;
        for (const Record& r : records) {
            if (!r.blank())
                ++widths[static_cast<int>(r.cells.size())];
        }
        for (const auto& [w, count] : widths) {
            if (w >= 3 && count > bestCount) {
                bestCount = count;
                best = sep;
                *width = w;
            }
        }
    }
    return best;
}

bool isAmount(const QString& cell) {
    return !cell.isEmpty() && !splitDate(cell) && readCents(cell).has_value();
}

// A line of data: a date and an amount in two other cells.
int dateColumnOf(const Record& r) {
    if (r.cells.size() < 3)
        return -1;
    for (int c = 0; c < r.cells.size(); ++c) {
        if (!splitDate(r.cells[c]))
            continue;
        for (int a = 0; a < r.cells.size(); ++a) {
            if (a != c && isAmount(r.cells[a]))
                return c;
        }
        return -1;
    }
    return -1;
}

// Priority of a header cell for each role: higher is better, 0 is not that role.
struct Roles {
    int date = 0, libelle = 0, detail = 0, montant = 0, debit = 0, credit = 0, devise = 0,
        compte = 0;
};

Roles rolesOf(const QString& header) {
    const QString h = normalizeLabel(header);
    Roles r;
    const auto is = [&](std::initializer_list<const char*> names) {
        for (const char* name : names) {
            if (h == QLatin1String(name))
                return true;
        }
        return false;
    };
    const bool balance =
        h.contains(QStringLiteral("SOLDE")) || h.contains(QStringLiteral("BALANCE"));
    if (h.startsWith(QStringLiteral("DATE")) || h.endsWith(QStringLiteral(" DATE")) ||
        h == QStringLiteral("DATEOP")) {
        // The booking day first: the bank's balances and its OFX files go by it.
        if (h.contains(QStringLiteral("COMPTA")) || h.contains(QStringLiteral("BOOKING")))
            r.date = 7;
        else if (is({"DATE OPERATION", "DATE DE L OPERATION", "DATE D OPERATION", "DATE OP",
                     "DATEOP", "TRANSACTION DATE"}))
            r.date = 6;
        else if (h == QStringLiteral("DATE"))
            r.date = 5;
        else if (h.contains(QStringLiteral("VALEUR")) || h.contains(QStringLiteral("VALUE")))
            r.date = 1;
        else
            r.date = 2;
        return r;
    }
    if (is({"LIBELLE OPERATION", "LIBELLE DE L OPERATION", "LIBELLE D OPERATION"}))
        r.libelle = 7;
    else if (h == QStringLiteral("LIBELLE"))
        r.libelle = 6;
    else if (h.startsWith(QStringLiteral("LIBELLE")) && !h.contains(QStringLiteral("COMPLEMENT")))
        r.libelle = 5;
    else if (is({"LABEL", "DESCRIPTION", "INTITULE", "NATURE", "NATURE DE L OPERATION", "OPERATION",
                 "TIERS", "BENEFICIAIRE", "PAYEE"}))
        r.libelle = 4;
    else if (h.startsWith(QStringLiteral("CONTREPARTIE")))
        r.libelle = 3;
    if (h.startsWith(QStringLiteral("DETAIL")) || h.startsWith(QStringLiteral("INFORMATION")) ||
        h.contains(QStringLiteral("COMPLEMENT")) || h == QStringLiteral("MEMO")) {
        r.detail = 3;
        r.libelle = std::max(r.libelle, 1);
    }
    if (!balance && !h.contains(QStringLiteral("FRANC")) && !h.contains(QStringLiteral("FRF"))) {
        if (h.startsWith(QStringLiteral("MONTANT")) || h == QStringLiteral("AMOUNT") ||
            h.startsWith(QStringLiteral("SOMME")))
            r.montant = h.contains(QStringLiteral("EUR")) ? 6 : 5;
        else if (h == QStringLiteral("VALEUR"))
            r.montant = 2;
        if (h.startsWith(QStringLiteral("DEBIT")))
            r.debit = 5;
        if (h.startsWith(QStringLiteral("CREDIT")))
            r.credit = 5;
    }
    if (is({"DEVISE", "DEVISE DU COMPTE", "CURRENCY", "MONNAIE"}))
        r.devise = 5;
    if (is({"NUMERO DE COMPTE", "NUMERO COMPTE", "N DE COMPTE", "N COMPTE", "NO COMPTE",
            "NO DE COMPTE", "ACCOUNTNUM", "ACCOUNT NUMBER", "ACCOUNT NUM", "IBAN"}))
        r.compte = 5;
    else if (is({"COMPTE", "ACCOUNT"}))
        r.compte = 4;
    return r;
}

CsvColumns fromHeader(const QStringList& header) {
    CsvColumns c;
    Roles best;
    std::vector<Roles> roles;
    for (const QString& h : header)
        roles.push_back(rolesOf(h));
    const auto pick = [&](int Roles::*role, int CsvColumns::*column, int skip = -1) {
        int bestScore = 0;
        for (int i = 0; i < static_cast<int>(roles.size()); ++i) {
            if (i != skip && roles[i].*role > bestScore) {
                bestScore = roles[i].*role;
                c.*column = i;
            }
        }
    };
    pick(&Roles::date, &CsvColumns::date);
    pick(&Roles::libelle, &CsvColumns::libelle);
    pick(&Roles::detail, &CsvColumns::detail, c.libelle);
    pick(&Roles::montant, &CsvColumns::montant);
    if (c.montant < 0) {
        pick(&Roles::debit, &CsvColumns::debit);
        pick(&Roles::credit, &CsvColumns::credit);
    }
    pick(&Roles::devise, &CsvColumns::devise);
    pick(&Roles::compte, &CsvColumns::compte);
    return c;
}

// Without a header that names them: the date column, the money columns and the longest
// text, from the cells themselves.
CsvColumns fromContent(const std::vector<const Record*>& rows, int width) {
    CsvColumns c;
    std::vector<int> dates(width), amounts(width), filled(width), money(width);
    std::vector<qsizetype> letters(width);
    for (const Record* r : rows) {
        for (int i = 0; i < width && i < r->cells.size(); ++i) {
            const QString& cell = r->cells[i];
            if (cell.isEmpty())
                continue;
            ++filled[i];
            if (splitDate(cell))
                ++dates[i];
            else if (readCents(cell)) {
                ++amounts[i];
                static const QRegularExpression cents(QStringLiteral("[.,]\\d{1,2}\\s*(€|EUR)?$"));
                if (cents.match(cell).hasMatch())
                    ++money[i];
            } else {
                letters[i] += std::count_if(cell.cbegin(), cell.cend(),
                                            [](QChar ch) { return ch.isLetter(); });
            }
        }
    }
    const int count = static_cast<int>(rows.size());
    std::vector<int> moneyColumns;
    for (int i = 0; i < width; ++i) {
        if (c.date < 0 && count > 0 && dates[i] == filled[i] && filled[i] * 10 >= count * 9)
            c.date = i;
        else if (filled[i] > 0 && amounts[i] == filled[i] && money[i] > 0)
            moneyColumns.push_back(i);
    }
    if (moneyColumns.size() == 1 && filled[moneyColumns[0]] == count) {
        c.montant = moneyColumns[0];
    } else if (moneyColumns.size() == 2 &&
               filled[moneyColumns[0]] + filled[moneyColumns[1]] == count) {
        c.debit = moneyColumns[0];
        c.credit = moneyColumns[1];
    }
    qsizetype most = 0;
    for (int i = 0; i < width; ++i) {
        if (i != c.date && letters[i] > most) {
            most = letters[i];
            c.libelle = i;
        }
    }
    return c;
}

QString signatureOf(const QStringList& header, int width) {
    if (header.isEmpty())
        return QStringLiteral("#%1").arg(width);
    QStringList parts;
    for (const QString& h : header)
        parts << normalizeLabel(h);
    return parts.join(u';');
}

bool mentions(const QString& normal, std::initializer_list<const char*> words) {
    for (const char* word : words) {
        if (normal.contains(QLatin1String(word)))
            return true;
    }
    return false;
}

// An amount at the end of a text ("Solde au 15/03/2024 2 310,55 €"), and a date in it.
std::optional<qint64> amountAtEnd(const QString& cell, QDate* date) {
    static const QRegularExpression amount(
        QStringLiteral("([-+]?\\d{1,3}(?:[ \\x{00A0}\\x{202F}.]\\d{3})*,\\d{2}|[-+]?\\d+[.,]\\d{2})"
                       "\\s*(?:€|EUR|EUROS)?\\s*$"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression day(QStringLiteral("\\b(\\d{2}/\\d{2}/\\d{4})\\b"));
    // Only the end of the cell is searched: tried from every place of a long run of digits,
    // the pattern would take the square of its length.
    constexpr qsizetype tail = 64;
    const qsizetype from = std::max<qsizetype>(0, cell.size() - tail);
    const QRegularExpressionMatch m = amount.match(cell, from);
    if (!m.hasMatch())
        return std::nullopt;
    if (from > 0 && m.capturedStart(1) == from)
        return std::nullopt; // a number cut by the window: longer than any amount
    const QRegularExpressionMatch d = day.match(cell.left(m.capturedStart(1)));
    if (d.hasMatch()) {
        if (const auto raw = splitDate(d.captured(1)))
            *date = BankText::buildDate(*raw, BankText::DateOrder::JourMois);
    }
    return readCents(m.captured(1), u',');
}

// The balances that some banks write above the header or below the lines: in a cell of
// their own beside "Solde", at the end of the "Solde au ..." text, or under a "Date;Solde"
// line. Balances in francs are left out.
void readBalances(const std::vector<const Record*>& records, AccountStatement& releve) {
    QDate stated; // "Date;15/03/2024" above the balance
    for (std::size_t k = 0; k < records.size(); ++k) {
        const Record& r = *records[k];
        const QString normal = normalizeLabel(r.cells.join(u' '));
        std::optional<qint64> amount;
        QDate date;
        const auto readCells = [&](const Record& from) {
            for (const QString& cell : from.cells) {
                if (const auto d = splitDate(cell))
                    date = BankText::buildDate(*d, BankText::DateOrder::JourMois);
                else if (isAmount(cell))
                    amount = readCents(cell);
                else if (!amount)
                    amount = amountAtEnd(cell, &date);
            }
        };
        if (!mentions(normal, {"SOLDE", "BALANCE"})) {
            if (normal.startsWith(QStringLiteral("DATE"))) {
                readCells(r);
                if (!amount && date.isValid())
                    stated = date;
            }
            continue;
        }
        if (mentions(normal, {"FRANC", "FRF"}))
            continue;
        readCells(r);
        if (!amount && k + 1 < records.size() && records[k + 1]->line == r.line + 1)
            readCells(*records[k + 1]);
        if (!amount)
            continue;
        if (mentions(normal, {"DEBUT", "START", "OPENING", "INITIAL", "PRECEDENT", "ANCIEN",
                              "OUVERTURE"})) {
            releve.soldeInitial = amount;
        } else {
            releve.soldeBanque = amount;
            releve.dateSolde = date.isValid() ? date : stated;
        }
    }
}

// "Account Number : 0808", "Numéro de compte;0123": the account's number, when the lines
// above the header give it.
QString accountNumber(const std::vector<const Record*>& preamble) {
    static const QRegularExpression inCell(
        QStringLiteral("^\\s*(?:account number|num[ée]ro (?:de )?compte|n° de compte|compte n°)"
                       "\\s*:\\s*([A-Za-z0-9][A-Za-z0-9 \\-]*)$"),
        QRegularExpression::CaseInsensitiveOption);
    for (const Record* r : preamble) {
        for (int c = 0; c < r->cells.size(); ++c) {
            const QRegularExpressionMatch m = inCell.match(r->cells[c]);
            if (m.hasMatch())
                return m.captured(1).trimmed();
            const QString normal = normalizeLabel(r->cells[c]);
            QString next = r->cell(c + 1);
            static const QRegularExpression number(
                QStringLiteral("^[A-Z0-9 \\-]*\\d{6}[A-Z0-9 \\-]*$"));
            // The pattern may try every way to cut a long run of digits: an account number
            // (34 characters for an IBAN) is never that long.
            if ((normal == QStringLiteral("NUMERO COMPTE") ||
                 normal == QStringLiteral("NUMERO DE COMPTE") ||
                 normal == QStringLiteral("ACCOUNT NUMBER") ||
                 (normal.startsWith(QStringLiteral("COMPTE")) && next.size() <= 64 &&
                  number.match(next).hasMatch())) &&
                !next.isEmpty())
                return next;
        }
    }
    return {};
}

// "3, 4, 5", or the first ten and how many more: a message that names a file's many lines
// stays short.
QString firstOf(const QStringList& lines) {
    constexpr qsizetype shown = 10;
    if (lines.size() <= shown)
        return lines.join(QStringLiteral(", "));
    return QStringLiteral("%1 et %2 autres")
        .arg(lines.first(shown).join(QStringLiteral(", ")))
        .arg(lines.size() - shown);
}

} // namespace

void readCsv(const QString& text, const QString& name, const ReadOptions& options,
             StatementFile& out) {
    CsvInfo& info = out.csv;
    int width = 0;
    info.separateur = findSeparator(text, name, &width);
    if (info.separateur.isNull())
        throw erreur(name, 0,
                     QStringLiteral("ce n'est ni un relevé OFX, ni un relevé QIF, ni un "
                                    "fichier CSV dont les colonnes se séparent par « ; », "
                                    "« , » ou une tabulation."));
    const std::vector<Record> records = splitRecords(text, info.separateur, name);

    // The lines of data: from the first line with a date and an amount to the last one,
    // the date in the column where most lines have it. A line above them with its date
    // elsewhere (an account summary) is not one of them.
    std::vector<int> dateColumns(records.size(), -1);
    std::map<int, int> usage;
    for (std::size_t k = 0; k < records.size(); ++k) {
        dateColumns[k] = dateColumnOf(records[k]);
        if (dateColumns[k] >= 0)
            ++usage[dateColumns[k]];
    }
    const auto usual = std::max_element(usage.cbegin(), usage.cend(),
                                        [](auto& a, auto& b) { return a.second < b.second; });
    int first = -1;
    int last = -1;
    for (int k = 0; k < static_cast<int>(records.size()); ++k) {
        if (dateColumns[k] >= 0 && dateColumns[k] == usual->first) {
            if (first < 0)
                first = k;
            last = k;
        }
    }
    int header = -1;
    const int searchHeaderBefore = first >= 0 ? first : static_cast<int>(records.size());
    for (int k = searchHeaderBefore - 1; k >= 0; --k) {
        if (records[k].blank())
            continue;
        int named = 0;
        bool date = false;
        for (const QString& cell : records[k].cells) {
            date = date || splitDate(cell).has_value();
            if (!cell.isEmpty() && !isAmount(cell) && !splitDate(cell))
                ++named;
        }
        if (!date && named >= 2 && records[k].cells.size() >= 3)
            header = k;
        break;
    }
    if (header >= 0) {
        info.entete = records[header].cells;
        width = std::max(width, static_cast<int>(info.entete.size()));
    }
    info.colonnes = width;
    info.signature = signatureOf(info.entete, width);

    const auto rowsBetween = [&](int from, int to) {
        std::vector<const Record*> rows;
        for (int k = from; k >= 0 && k <= to; ++k) {
            if (!records[k].blank())
                rows.push_back(&records[k]);
        }
        return rows;
    };
    std::vector<const Record*> rows = rowsBetween(first, last);

    if (options.colonnes) {
        info.choix = *options.colonnes;
    } else if (const auto saved = CsvProfiles::trouver(info.signature)) {
        info.choix = *saved;
        info.profil = true;
    } else {
        info.choix = fromHeader(info.entete);
        if (!info.choix.valides())
            info.choix = fromContent(rows, width);
    }
    // A mapping made before the account column was known still splits the accounts.
    if (info.choix.compte < 0)
        info.choix.compte = fromHeader(info.entete).compte;
    const CsvColumns& col = info.choix;
    if (first < 0) {
        if (header < 0)
            throw erreur(name, 0,
                         QStringLiteral("aucune ligne du fichier n'a une date et un montant : "
                                        "ce n'est pas un relevé de compte."));
        out.releves.push_back(AccountStatement{}); // a header and no line: nothing to import
        return;
    }
    if (!col.valides()) {
        info.erreurColonnes = QStringLiteral("les colonnes de la date, du libellé et du montant "
                                             "ne se reconnaissent pas : choisissez-les.");
        return;
    }
    for (const int c : {col.date, col.libelle, col.detail, col.montant, col.debit, col.credit,
                        col.devise, col.compte}) {
        if (c >= width) {
            info.erreurColonnes =
                QStringLiteral("le fichier n'a que %1 colonnes : choisissez-les.").arg(width);
            return;
        }
    }

    // With the date column known, every line whose date cell looks like a date is read, so
    // that a last line whose amount does not read is reported, not dropped.
    for (int k = header >= 0 ? header + 1 : first; k < static_cast<int>(records.size()); ++k) {
        if (splitDate(records[k].cell(col.date))) {
            first = first < 0 || k < first ? k : first;
            last = std::max(last, k);
        }
    }
    rows = rowsBetween(first, last);

    // Decided once for the file: the day/month order, and the decimal separator of each
    // money column.
    std::vector<BankText::RawDate> dates;
    QStringList montants, debits, credits;
    for (const Record* r : rows) {
        if (const auto d = splitDate(r->cell(col.date)))
            dates.push_back(*d);
        montants << r->cell(col.montant);
        debits << r->cell(col.debit);
        credits << r->cell(col.credit);
    }
    const BankText::DateOrder order = BankText::ordreDates(dates);
    const QChar decMontant = BankText::separateurDecimal(montants);
    const QChar decDebit = BankText::separateurDecimal(debits);
    const QChar decCredit = BankText::separateurDecimal(credits);

    // One statement per bank account when a column names it, in the order of the file.
    std::vector<AccountStatement> releves;
    QHash<QString, std::size_t> byAccount;
    for (const Record* r : rows) {
        const QString dateText = r->cell(col.date);
        const auto raw = splitDate(dateText);
        if (!raw)
            throw erreur(
                name, r->line,
                dateText.isEmpty()
                    ? QStringLiteral("la ligne n'a pas de date.")
                    : QStringLiteral("la date « %1 » ne se lit pas.").arg(cited(dateText)));
        BankLine ligne;
        ligne.ligne = r->line;
        ligne.date = BankText::buildDate(*raw, order);
        if (!ligne.date.isValid())
            throw erreur(name, r->line,
                         QStringLiteral("la date « %1 » n'existe pas.").arg(cited(dateText)));
        bool any = false;
        const auto add = [&](int column, QChar decimal, int sign) {
            const QString cell = r->cell(column);
            if (column < 0 || cell.isEmpty())
                return;
            const auto cents = readCents(cell, decimal);
            if (!cents)
                throw erreur(name, r->line,
                             QStringLiteral("le montant « %1 » ne se lit pas.").arg(cited(cell)));
            any = true;
            ligne.centimes += sign == 0 ? *cents : sign * std::abs(*cents);
        };
        add(col.montant, decMontant, 0);
        add(col.debit, decDebit, -1);
        add(col.credit, decCredit, 1);
        if (!any)
            throw erreur(name, r->line, QStringLiteral("la ligne n'a pas de montant."));
        ligne.nom = r->cell(col.libelle);
        ligne.memo = r->cell(col.detail);
        const QString account = r->cell(col.compte).simplified();
        auto slot = byAccount.constFind(account);
        if (slot == byAccount.constEnd()) {
            if (static_cast<int>(releves.size()) >= ReadLimits::Statements)
                throw tooMuch(name, r->line, QStringLiteral("le fichier compte"),
                              ReadLimits::Statements, QStringLiteral("comptes"));
            slot = byAccount.insert(account, releves.size());
            releves.emplace_back().compte = account;
        }
        AccountStatement& releve = releves[*slot];
        const QString currency = normalizeLabel(r->cell(col.devise));
        if (!currency.isEmpty() && currency != QStringLiteral("EUR") &&
            currency != QStringLiteral("EURO") && currency != QStringLiteral("EUROS")) {
            if (!releve.devise.isEmpty() && releve.devise != currency)
                throw erreur(name, r->line,
                             QStringLiteral("les lignes sont dans plusieurs devises (%1, %2).")
                                 .arg(cited(releve.devise), cited(currency)));
            releve.devise = currency;
        }
        releve.lignes.push_back(std::move(ligne));
    }
    for (AccountStatement& releve : releves)
        releve.setPeriodFromLines();

    // Lines above the data that have a date and an amount but do not read as lines of it
    // (an account summary) are left out like the rest of the preamble, and said.
    QStringList skipped;
    for (int k = 0; k < first; ++k) {
        if (k != header && dateColumns[k] >= 0)
            skipped << QString::number(records[k].line);
    }
    if (!skipped.isEmpty())
        out.avertissements
            << (skipped.size() == 1
                    ? QStringLiteral("La ligne %1 du fichier, avant les opérations, ne se lit pas "
                                     "comme une opération : elle est laissée de côté.")
                          .arg(skipped.front())
                    : QStringLiteral("Les lignes %1 du fichier, avant les opérations, ne se "
                                     "lisent pas comme des opérations : elles sont laissées de "
                                     "côté.")
                          .arg(firstOf(skipped)));

    // The balances and the account number around the lines belong to the file's one account.
    if (releves.size() > 1) {
        for (AccountStatement& releve : releves)
            out.releves.push_back(std::move(releve));
        return;
    }
    AccountStatement& releve = releves.front();
    std::vector<const Record*> around;
    for (int k = 0; k < static_cast<int>(records.size()); ++k) {
        if ((k < first && k != header) || k > last)
            around.push_back(&records[k]);
    }
    readBalances(around, releve);
    std::vector<const Record*> preamble;
    for (int k = 0; k < first; ++k) {
        if (k != header)
            preamble.push_back(&records[k]);
    }
    if (releve.compte.isEmpty())
        releve.compte = accountNumber(preamble);
    if (releve.soldeBanque && !releve.dateSolde.isValid())
        releve.dateSolde = releve.fin;
    if (releve.soldeBanque && releve.soldeInitial) {
        qint64 sum = *releve.soldeInitial;
        for (const BankLine& l : releve.lignes)
            sum += l.centimes;
        if (sum != *releve.soldeBanque)
            out.avertissements << QStringLiteral(
                                      "Le solde final donné par la banque (%1) n'est pas le "
                                      "solde initial plus les opérations (%2) : écart de %3.")
                                      .arg(BankText::texteMontant(*releve.soldeBanque),
                                           BankText::texteMontant(sum),
                                           BankText::texteMontant(*releve.soldeBanque - sum));
    }
    out.releves.push_back(std::move(releve));
}

} // namespace engine::lecture
