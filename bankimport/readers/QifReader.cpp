// QIF files: "!Type:" sections of records, one field a line (its first character says
// which), each record ended by "^". Only the account sections are read; lists of
// categories, classes or memorised lines are skipped.

#include "BankText.h"
#include "StatementReaders.h"

#include <vector>

namespace engine::lecture {

namespace {

struct Record {
    QString date;
    QString amount;
    QString payee;
    QString memo;
    QString number;
    int line = 0;
    bool amountFromT = false;
    bool empty() const { return date.isEmpty() && amount.isEmpty() && payee.isEmpty(); }
};

struct Section {
    QString account;
    QString type;
    std::vector<Record> records;
};

QStringList splitLines(const QString& text) {
    QStringList lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'\r' || text[i] == u'\n') {
            lines << text.mid(start, i - start);
            if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
            start = i + 1;
        }
    }
    if (start < text.size())
        lines << text.mid(start);
    return lines;
}

bool isAccountType(const QString& type) {
    const QString t = type.toUpper().remove(u' ');
    return t == QStringLiteral("BANK") || t == QStringLiteral("CASH") ||
           t == QStringLiteral("CCARD") || t == QStringLiteral("OTHA") ||
           t == QStringLiteral("OTHL");
}

} // namespace

void readQif(const QString& text, const QString& name, StatementFile& out) {
    enum class Mode { Start, Lines, Account, Skip };
    Mode mode = Mode::Start;
    std::vector<Section> sections;
    QString accountName;
    Record record;

    const auto endRecord = [&]() {
        if (!record.empty())
            sections.back().records.push_back(record);
        record = Record{};
    };

    const QStringList lines = splitLines(text);
    for (qsizetype k = 0; k < lines.size(); ++k) {
        const int lineNo = static_cast<int>(k) + 1;
        const QString& line = lines[k];
        if (line.trimmed().isEmpty())
            continue;
        if (line.startsWith(u'!')) {
            if (mode == Mode::Lines)
                endRecord();
            const QString header = line.mid(1).trimmed();
            if (header.startsWith(QStringLiteral("Type:"), Qt::CaseInsensitive)) {
                const QString type = header.mid(5).trimmed();
                if (isAccountType(type)) {
                    mode = Mode::Lines;
                    sections.push_back(Section{accountName, type, {}});
                    accountName.clear();
                } else if (type.startsWith(QStringLiteral("Invst"), Qt::CaseInsensitive)) {
                    throw erreur(name, lineNo,
                                 QStringLiteral("les comptes de placement (« !Type:%1 ») ne "
                                                "sont pas gérés : seuls les comptes bancaires "
                                                "le sont.")
                                     .arg(type));
                } else {
                    mode = Mode::Skip;
                }
            } else if (header.compare(QStringLiteral("Account"), Qt::CaseInsensitive) == 0) {
                mode = Mode::Account;
            } else if (!header.startsWith(QStringLiteral("Option"), Qt::CaseInsensitive) &&
                       !header.startsWith(QStringLiteral("Clear"), Qt::CaseInsensitive)) {
                mode = Mode::Skip;
            }
            continue;
        }
        if (mode == Mode::Start) {
            // Records without a "!Type:" line: an account section all the same.
            mode = Mode::Lines;
            sections.push_back(Section{});
        }
        const QChar code = line.front().toUpper();
        const QString value = line.mid(1).trimmed();
        if (mode == Mode::Account) {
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
    if (mode == Mode::Lines)
        endRecord();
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
                             QStringLiteral("la date « %1 » ne se lit pas.").arg(r.date));
            dates.push_back(*date);
            amounts << r.amount;
        }
    }
    const BankText::DateOrder order = BankText::ordreDates(dates);
    const QChar decimal = BankText::separateurDecimal(amounts);

    for (const Section& section : sections) {
        if (section.records.empty() && sections.size() > 1)
            continue;
        AccountStatement releve;
        releve.compte = section.account;
        releve.typeCompte = section.type.toUpper();
        for (const Record& r : section.records) {
            BankLine ligne;
            ligne.ligne = r.line;
            ligne.date = BankText::buildDate(*BankText::splitDate(r.date), order);
            if (!ligne.date.isValid())
                throw erreur(name, r.line,
                             QStringLiteral("la date « %1 » n'existe pas.").arg(r.date));
            if (r.amount.isEmpty())
                throw erreur(name, r.line, QStringLiteral("une opération n'a pas de montant."));
            const auto cents = BankText::readCents(r.amount, decimal);
            if (!cents)
                throw erreur(name, r.line,
                             QStringLiteral("le montant « %1 » ne se lit pas.").arg(r.amount));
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
