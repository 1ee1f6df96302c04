// QIF files: "!Type:" sections of records, one field a line (its first character says
// which), each record ended by "^". Only the account sections are read; lists of
// categories, classes or memorised lines are skipped.

#include "BankText.h"
#include "ReadLimits.h"
#include "StatementReaders.h"

#include <vector>

namespace engine::lecture {

namespace {

// Fields stay as raw text until the whole file is read, because the date order and the decimal
// separator are not known before then.
struct Record {
    QString date;
    QString amount;
    QString payee;
    QString memo;
    QString number;
    // Line of the record's first field, for error messages; 0 means that no field has been met
    // yet, as lines count from 1.
    int line = 0;
    bool amountFromT = false;
    // Memo and number are left out of the test, so a record holding nothing but those is dropped
    // by endRecord.
    bool empty() const { return date.isEmpty() && amount.isEmpty() && payee.isEmpty(); }
};

struct Section {
    QString account;
    QString type;
    std::vector<Record> records;
};

// The lines one after the other, their ends left out, none held longer than its turn.
class Lines {
public:
    // Both references are kept without a copy, so the text and the name must outlive this object;
    // the text must also outlive the views handed out.
    Lines(const QString& text, const QString& name) : m_text(text), m_name(name) {}

    bool next(QStringView& line) {
        const qsizetype size = m_text.size();
        if (m_at >= size)
            return false;
        qsizetype end = m_at;
        while (end < size && m_text[end] != u'\r' && m_text[end] != u'\n')
            ++end;
        ++m_number;
        // A line of exactly LineLength characters passes. The number is raised before this test so
        // that the message names the line being refused.
        if (end - m_at > ReadLimits::LineLength)
            throw tooMuch(m_name, m_number, QStringLiteral("la ligne fait"), ReadLimits::LineLength,
                          QStringLiteral("caractères"));
        line = QStringView(m_text).mid(m_at, end - m_at);
        // CR, LF and CRLF each end one line; without this step the LF of a CRLF would count as an
        // empty line and shift the later line numbers.
        if (end < size && m_text[end] == u'\r' && end + 1 < size && m_text[end + 1] == u'\n')
            ++end;
        // After a last line with no line end this gives size + 1, which the >= test above also
        // takes as the end.
        m_at = end + 1;
        return true;
    }
    int number() const { return m_number; }

private:
    const QString& m_text;
    const QString& m_name;
    qsizetype m_at = 0;
    int m_number = 0;
};

bool isAccountType(const QString& type) {
    // Spaces are dropped as well as case, so "Oth A" and "OTHA" are the same type.
    const QString t = type.toUpper().remove(u' ');
    return t == QStringLiteral("BANK") || t == QStringLiteral("CASH") ||
           t == QStringLiteral("CCARD") || t == QStringLiteral("OTHA") ||
           t == QStringLiteral("OTHL");
}

} // namespace

void readQif(const QString& text, const QString& name, StatementFile& out) {
    // Scoped, so that Mode::Lines does not clash with the class Lines used below.
    enum class Mode { Start, Lines, Account, Skip };
    Mode mode = Mode::Start;
    std::vector<Section> sections;
    QString accountName;
    Record record;

    int operations = 0;
    // Needs a section in place, since a non-empty record goes to sections.back(); it is called in
    // Mode::Lines, which is entered together with addSection. The count runs over the whole file,
    // not per section, and is raised before the test, so exactly Operations records pass.
    const auto endRecord = [&]() {
        if (!record.empty()) {
            if (++operations > ReadLimits::Operations)
                throw tooMuch(name, record.line, QStringLiteral("le fichier compte"),
                              ReadLimits::Operations, QStringLiteral("opérations"));
            sections.back().records.push_back(std::move(record));
        }
        // A moved-from record would still carry its line and amountFromT into the next one; the
        // reset also drops what an empty record had gathered.
        record = Record{};
    };
    const auto addSection = [&](Section section, int lineNo) {
        if (static_cast<int>(sections.size()) >= ReadLimits::Statements)
            throw tooMuch(name, lineNo, QStringLiteral("le fichier compte"), ReadLimits::Statements,
                          QStringLiteral("comptes"));
        sections.push_back(std::move(section));
    };

    Lines lines(text, name);
    for (QStringView line; lines.next(line);) {
        const int lineNo = lines.number();
        if (line.trimmed().isEmpty())
            continue;
        if (line.startsWith(u'!')) {
            // Closes a record that lacks its "^" before a new section is added; any later, it
            // would land in the wrong account.
            if (mode == Mode::Lines)
                endRecord();
            const QString header = line.mid(1).trimmed().toString();
            if (header.startsWith(QStringLiteral("Type:"), Qt::CaseInsensitive)) {
                const QString type = header.mid(5).trimmed();
                if (isAccountType(type)) {
                    mode = Mode::Lines;
                    // The name from an "!Account" block serves one section: clearing it keeps a
                    // later "!Type:" without its own block from taking it over.
                    addSection(Section{accountName, type, {}}, lineNo);
                    accountName.clear();
                } else if (type.startsWith(QStringLiteral("Invst"), Qt::CaseInsensitive)) {
                    // An investment section stops the whole reading, where other unread types are
                    // merely skipped.
                    throw erreur(name, lineNo,
                                 QStringLiteral("les comptes de placement (« !Type:%1 ») ne "
                                                "sont pas gérés : seuls les comptes bancaires "
                                                "le sont.")
                                     .arg(cited(type)));
                } else {
                    mode = Mode::Skip;
                }
            } else if (header.compare(QStringLiteral("Account"), Qt::CaseInsensitive) == 0) {
                mode = Mode::Account;
            } else if (!header.startsWith(QStringLiteral("Option"), Qt::CaseInsensitive) &&
                       !header.startsWith(QStringLiteral("Clear"), Qt::CaseInsensitive)) {
                // "Option" and "Clear" headers leave the mode as it was, so a section goes on
                // after them; an unknown header has its lines skipped up to the next header.
                mode = Mode::Skip;
            }
            continue;
        }
        if (mode == Mode::Start) {
            // Records without a "!Type:" line: an account section all the same.
            mode = Mode::Lines;
            addSection(Section{}, lineNo);
        }
        const QChar code = line.front().toUpper();
        const QString value = line.mid(1).trimmed().toString();
        if (mode == Mode::Account) {
            // In an account block "N" is the account's name, while in a record it is the
            // operation's number.
            if (code == u'N')
                accountName = value;
            continue;
        }
        if (mode == Mode::Skip)
            continue;
        if (code == u'^') {
            endRecord();
            continue;
        }
        if (record.line == 0)
            record.line = lineNo;
        switch (code.unicode()) {
        case u'D':
            record.date = value;
            break;
        case u'T':
            record.amount = value;
            record.amountFromT = true;
            break;
        case u'U':
            // T wins over U in either order: U12.00 then T12.50 gives 12.50, and T12.50 then
            // U12.00 keeps 12.50.
            if (!record.amountFromT)
                record.amount = value;
            break;
        case u'P':
            record.payee = value;
            break;
        case u'M':
            record.memo = value;
            break;
        case u'N':
            record.number = value;
            break;
        default:
            break; // cleared flag, category, address, splits
        }
    }
    // The last record may reach the end of the text without its "^".
    if (mode == Mode::Lines)
        endRecord();
    // A blank text or a file of skipped lists ends here; an account section without records does
    // not.
    if (sections.empty())
        throw erreur(name, 0,
                     QStringLiteral("le fichier QIF ne contient aucun compte bancaire "
                                    "(« !Type:Bank », « !Type:CCard », ...)."));

    // The day/month order and the decimal separator are decided once for the file.
    std::vector<BankText::RawDate> dates;
    QStringList amounts;
    for (const Section& section : sections) {
        for (const Record& r : section.records) {
            if (r.date.isEmpty())
                throw erreur(name, r.line, QStringLiteral("une opération n'a pas de date."));
            const auto date = BankText::splitDate(r.date);
            if (!date)
                throw erreur(name, r.line,
                             QStringLiteral("la date « %1 » ne se lit pas.").arg(cited(r.date)));
            dates.push_back(*date);
            amounts << r.amount;
        }
    }
    // The values go in together because 03/04/24 alone does not tell the day from the month, nor
    // 1,234 the decimal separator.
    const BankText::DateOrder order = BankText::ordreDates(dates);
    const QChar decimal = BankText::separateurDecimal(amounts);

    // Moves on once per record, so both passes must visit the same records; a filter added to one
    // alone would pair records with the wrong dates.
    std::size_t next = 0; // the records in the same order as their dates
    for (const Section& section : sections) {
        // Such a section put nothing in dates, so skipping it keeps next in step. As the file's
        // sole section it still gives a statement without lines.
        if (section.records.empty() && sections.size() > 1)
            continue;
        AccountStatement releve;
        releve.compte = section.account;
        releve.typeCompte = section.type.toUpper();
        for (const Record& r : section.records) {
            BankLine ligne;
            ligne.ligne = r.line;
            ligne.date = BankText::buildDate(dates[next++], order);
            // The text could be split, yet its parts may form no calendar day in the chosen order,
            // as with 31/02.
            if (!ligne.date.isValid())
                throw erreur(name, r.line,
                             QStringLiteral("la date « %1 » n'existe pas.").arg(cited(r.date)));
            if (r.amount.isEmpty())
                throw erreur(name, r.line, QStringLiteral("une opération n'a pas de montant."));
            const auto cents = BankText::readCents(r.amount, decimal);
            if (!cents)
                throw erreur(
                    name, r.line,
                    QStringLiteral("le montant « %1 » ne se lit pas.").arg(cited(r.amount)));
            ligne.centimes = *cents;
            ligne.nom = r.payee;
            ligne.memo = r.memo;
            ligne.numero = r.number;
            releve.lignes.push_back(std::move(ligne));
        }
        releve.setPeriodFromLines();
        out.releves.push_back(std::move(releve));
    }
}

} // namespace engine::lecture
