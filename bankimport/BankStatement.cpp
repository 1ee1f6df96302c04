/*
 * Turns the bytes of a downloaded bank statement into a StatementFile, and builds the labels,
 * periods and messages that go with it. readStatement checks the path and loads the bytes, then
 * hands them to readStatementFrom, which refuses empty, oversized or binary content, decodes the
 * text, detects the format and calls the matching reader. The readers fill the same result object
 * by reference. Labels are not stored: BankLine works them out on demand from its name, memo, type
 * and number.
 */
#include "BankStatement.h"

#include "BankText.h"
#include "StatementReaders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QStringConverter>
#include <algorithm>

namespace engine {

namespace {

QString simplified(const QString& text) {
    return text.simplified();
}

// A label for a line that has neither name nor memo, from its kind.
QString labelOfType(const QString& type, const QString& number) {
    static const QHash<QString, QString> names = {
        {QStringLiteral("CHECK"), QStringLiteral("Chèque")},
        {QStringLiteral("ATM"), QStringLiteral("Retrait au distributeur")},
        {QStringLiteral("CASH"), QStringLiteral("Retrait")},
        {QStringLiteral("DEBIT"), QStringLiteral("Débit")},
        {QStringLiteral("CREDIT"), QStringLiteral("Crédit")},
        {QStringLiteral("INT"), QStringLiteral("Intérêts")},
        {QStringLiteral("DIV"), QStringLiteral("Dividende")},
        {QStringLiteral("FEE"), QStringLiteral("Frais")},
        {QStringLiteral("SRVCHG"), QStringLiteral("Frais de service")},
        {QStringLiteral("DEP"), QStringLiteral("Dépôt")},
        {QStringLiteral("XFER"), QStringLiteral("Virement")},
        {QStringLiteral("PAYMENT"), QStringLiteral("Paiement")},
        {QStringLiteral("POS"), QStringLiteral("Paiement par carte")},
        {QStringLiteral("DIRECTDEP"), QStringLiteral("Virement reçu")},
        {QStringLiteral("DIRECTDEBIT"), QStringLiteral("Prélèvement")},
        {QStringLiteral("REPEATPMT"), QStringLiteral("Paiement périodique")},
    };
    // An empty or unlisted type falls back to "Opération". The number is added whatever the type:
    // CHECK with 123 gives "Chèque n° 123".
    QString label = names.value(type.toUpper(), QStringLiteral("Opération"));
    if (!number.isEmpty())
        label += QStringLiteral(" n° ") + number;
    return label;
}

// A cheque whose number the bank gives apart (OFX CHECKNUM, QIF N) keeps it in its label:
// the same cheque read later from another format, where only the label carries it, is then
// known. A label that only says "cheque" becomes "Chèque n° 7001234"; one that carries
// another number, a reference of the bank's, or other words keeps them after it. A deposit
// carries the number of its slip, which names no cheque.
QString namingCheque(const QString& label, const QString& type, const QString& number,
                     bool credit) {
    static const QRegularExpression digitRuns(QStringLiteral("\\d+"));
    // Drops leading zeros but keeps the last digit, so that "0007001" equals "7001" and "000"
    // becomes "0" rather than nothing.
    const auto significant = [](QString digits) {
        while (digits.size() > 1 && digits.startsWith(u'0'))
            digits.remove(0, 1);
        return digits;
    };
    const auto allDigits = [](const QString& w) {
        return std::all_of(w.cbegin(), w.cend(), [](QChar c) { return c.isDigit(); });
    };
    // A number made of zeros is treated as no number, and one holding letters is taken for some
    // other reference; both leave the label as it is.
    if (number.isEmpty() || !allDigits(number) || significant(number) == QStringLiteral("0") ||
        credit)
        return label;
    static const QStringList chequeWords = {QStringLiteral("CHEQUE"), QStringLiteral("CHEQUES"),
                                            QStringLiteral("CHQ"), QStringLiteral("CHEQ"),
                                            QStringLiteral("CHECK")};
    static const QStringList numberWords = {QStringLiteral("N"), QStringLiteral("NO"),
                                            QStringLiteral("NUM"), QStringLiteral("NUMERO")};
    static const QStringList depositWords = {QStringLiteral("REM"), QStringLiteral("REMISE"),
                                             QStringLiteral("DEPOT")};
    // Words are compared in normalized form, so "Chèque n°" is seen as CHEQUE and N, and the lists
    // above must be written in capitals without accents.
    const QStringList words = BankText::normalizeLabel(label).split(u' ', Qt::SkipEmptyParts);
    const auto any = [&words](const QStringList& among) {
        return std::any_of(words.cbegin(), words.cend(),
                           [&among](const QString& w) { return among.contains(w); });
    };
    if (any(depositWords))
        return label;
    // A number alone does not make a cheque: either the type says CHECK or a word of the label
    // does.
    if (type.compare(QStringLiteral("CHECK"), Qt::CaseInsensitive) != 0 && !any(chequeWords))
        return label;
    const QString wanted = significant(number);
    bool otherNumber = false;
    for (auto it = digitRuns.globalMatch(label); it.hasNext();) {
        // Compared without leading zeros: number "0007001" with label "CHEQUE 7001" returns the
        // label untouched, so the number is not said twice.
        if (significant(it.next().captured()) == wanted)
            return label; // the label names it already
        otherNumber = true;
    }
    const auto saysCheque = [&](const QString& w) {
        return chequeWords.contains(w) || numberWords.contains(w) || allDigits(w);
    };
    QString named = QStringLiteral("Chèque n° ") + number;
    if (std::all_of(words.cbegin(), words.cend(), saysCheque))
        return named;
    if (otherNumber)
        return named + u' ' + label;
    // The words that lead the label and say "cheque" are said by the new start.
    QStringList tokens = label.split(u' ', Qt::SkipEmptyParts);
    // Words are taken off the original label, not the normalized one, so what remains keeps its
    // accents and case. With number 12, "CHQ N° Loyer" becomes "Chèque n° 12 Loyer". A token of
    // pure punctuation normalizes to no word at all and is dropped too.
    while (!tokens.isEmpty()) {
        const QStringList said =
            BankText::normalizeLabel(tokens.first()).split(u' ', Qt::SkipEmptyParts);
        if (!std::all_of(said.cbegin(), said.cend(), saysCheque))
            break;
        tokens.removeFirst();
    }
    return named + u' ' + tokens.join(u' ');
}

bool hasBinary(const QByteArray& bytes) {
    // Text files never hold NUL or most control bytes; UTF-16 files are told by their mark
    // before this is asked.
    int controls = 0;
    for (const char c : bytes) {
        const auto u = static_cast<unsigned char>(c);
        if (u == 0)
            return true;
        if (u < 0x20 && u != '\n' && u != '\r' && u != '\t' && u != '\f' && u != 0x1A)
            ++controls;
    }
    // A few stray control bytes are tolerated, up to one in a hundred: in 200 bytes two pass and
    // three do not. A single NUL is enough to refuse the file.
    return controls > 0 && qsizetype(controls) * 100 > bytes.size();
}

// Sizes in whole MiB, rounded up: a file one byte over the bound does not read as its equal.
EngineError tooLarge(const QString& name, qint64 size, qint64 bound) {
    const qint64 mebi = qint64(1024) * 1024;
    return EngineError(QStringLiteral("Le fichier « %1 » fait %2 Mo : c'est trop pour un relevé "
                                      "bancaire (%3 Mo au plus).")
                           .arg(name)
                           .arg((size + mebi - 1) / mebi)
                           .arg(bound / mebi));
}

// Tests run from the most distinctive format to the least. CSV has no mark of its own, so it is
// the answer when nothing else fits, and text that is no statement at all also ends up there. Only
// the first 65536 characters are looked at, which bounds the cost on large files.
StatementFormat detectFormat(const QString& text) {
    const QString head = text.left(65536);
    qsizetype start = 0;
    while (start < head.size() && (head[start].isSpace() || head[start] == QChar(0xFEFF)))
        ++start;
    const QStringView begin = QStringView(head).mid(start);
    // The last test accepts an <OFX> tag anywhere in the head, so lines put before the OFX header
    // do not hide the format.
    if (begin.startsWith(u"OFXHEADER", Qt::CaseInsensitive) ||
        begin.startsWith(u"<?OFX", Qt::CaseInsensitive) ||
        begin.startsWith(u"<OFX", Qt::CaseInsensitive) ||
        (begin.startsWith(u"<?xml", Qt::CaseInsensitive) &&
         head.contains(QStringLiteral("<OFX"), Qt::CaseInsensitive)) ||
        head.contains(QStringLiteral("<OFX>"), Qt::CaseInsensitive))
        return StatementFormat::Ofx;
    static const QRegularExpression qifHeader(QStringLiteral("^!(Type|Account|Option|Clear)"),
                                              QRegularExpression::CaseInsensitiveOption);
    if (qifHeader.match(begin).hasMatch())
        return StatementFormat::Qif;
    // Records without their header: a date line first and record ends.
    static const QRegularExpression qifRecords(QStringLiteral("^D[ \\d/.'\\-]+[\\r\\n]"));
    static const QRegularExpression qifEnd(QStringLiteral("[\\r\\n]\\^\\s*([\\r\\n]|$)"));
    if (qifRecords.match(begin).hasMatch() && qifEnd.match(head).hasMatch())
        return StatementFormat::Qif;
    return StatementFormat::Csv;
}

} // namespace

QString BankLine::labelAsWritten() const {
    QString n = simplified(nom);
    QString m = simplified(memo);
    if (n.isEmpty() && m.isEmpty())
        return labelOfType(type, numero);
    if (m.isEmpty())
        return n;
    if (n.isEmpty())
        return m;
    // Name and memo are compared in normalized form, but returned as written. "LOYER" with memo
    // "Loyer mars" gives the memo alone; when the two normalize alike, the memo is kept; when
    // neither contains the other, they are joined, name first.
    const QString nn = BankText::normalizeLabel(n);
    const QString nm = BankText::normalizeLabel(m);
    return nm.contains(nn) ? m : nn.contains(nm) ? n : n + u' ' + m;
}

QString BankLine::libelle() const {
    // labelOfType already adds the number, so this case returns before namingCheque, which would
    // otherwise have to deal with it again.
    if (simplified(nom).isEmpty() && simplified(memo).isEmpty())
        return labelOfType(type, numero);
    return namingCheque(labelAsWritten(), type, numero.trimmed(), centimes > 0);
}

void AccountStatement::setPeriodFromLines() {
    // The old period is cleared first; otherwise it would take part in the comparisons and the
    // result could be wider than the lines.
    debut = fin = QDate();
    for (const BankLine& l : lignes) {
        if (!debut.isValid() || l.date < debut)
            debut = l.date;
        if (!fin.isValid() || l.date > fin)
            fin = l.date;
    }
}

QString AccountStatement::identifiant() const {
    if (compte.trimmed().isEmpty())
        return {};
    // The bank code is left out: a bank may write it in one file and zeros in the next.
    return typeCompte.isEmpty() ? compte.trimmed()
                                : compte.trimmed() + QStringLiteral(" (") + typeCompte + u')';
}

QString AccountStatement::description() const {
    // French uses the singular for zero as well as one: "0 opération", "2 opérations".
    const QString count = lignes.size() <= 1 ? QStringLiteral("%1 opération").arg(lignes.size())
                                             : QStringLiteral("%1 opérations").arg(lignes.size());
    const QString id = identifiant();
    if (id.isEmpty())
        return QStringLiteral("relevé sans numéro de compte, %1").arg(count);
    return QStringLiteral("compte %1, %2").arg(id, count);
}

bool CsvColumns::valides() const {
    // One amount column is enough: a file with just a debit column is accepted, while a date and a
    // label are both required.
    return date >= 0 && libelle >= 0 && (montant >= 0 || debit >= 0 || credit >= 0);
}

QString formatName(StatementFormat format) {
    switch (format) {
    case StatementFormat::Ofx:
        return QStringLiteral("OFX");
    case StatementFormat::Qif:
        return QStringLiteral("QIF");
    case StatementFormat::Csv:
        return QStringLiteral("CSV");
    }
    // Reached only by a value outside the enumerators; the switch has no default, so compilers can
    // warn when a new format is left out.
    return {};
}

EngineError lecture::erreur(const QString& name, int line, const QString& what) {
    // A line of 0 or less means that no line is known, and the message then names the file alone.
    if (line > 0)
        return EngineError(
            QStringLiteral("Le fichier « %1 », ligne %2 : %3").arg(name).arg(line).arg(what));
    return EngineError(QStringLiteral("Le fichier « %1 » : %2").arg(name, what));
}

QString lecture::cited(const QString& text) {
    constexpr qsizetype longest = 80;
    // The ellipsis counts in the bound: 80 characters pass whole, 81 become 79 and the ellipsis.
    return text.size() <= longest ? text : text.left(longest - 1) + QChar(0x2026);
}

EngineError lecture::tooMuch(const QString& name, int line, const QString& what, qint64 bound,
                             const QString& unit) {
    // The parts form one French sentence: what must end so that "plus de" can follow it, and unit
    // is the noun counted by bound.
    return erreur(name, line,
                  QStringLiteral("%1 plus de %2 %3, trop pour un relevé bancaire.")
                      .arg(what, ReadLimits::text(bound), unit));
}

StatementFile readStatement(const QString& path, const ReadOptions& options) {
    const QString name = QFileInfo(path).fileName();
    QFile file(path);
    const QFileInfo info(path);
    // Must come before the isFile test, which a folder also fails: it would then be reported as
    // missing.
    if (info.isDir())
        throw EngineError(QStringLiteral("« %1 » est un dossier, pas un fichier : choisissez le "
                                         "relevé qu'il contient.")
                              .arg(QDir::toNativeSeparators(path)));
    if (!info.isFile())
        throw EngineError(QStringLiteral("Le fichier « %1 » est introuvable.")
                              .arg(QDir::toNativeSeparators(path)),
                          EngineError::Kind::Missing);
    if (!info.isReadable())
        throw EngineError(QStringLiteral("Le fichier « %1 » ne peut pas être lu : vous n'avez pas "
                                         "le droit de le lire.")
                              .arg(name));
    // The size is checked before opening, so an oversized file is refused without loading it into
    // memory.
    if (file.size() > options.tailleMax)
        throw tooLarge(name, file.size(), options.tailleMax);
    // The system's own reason is in English: the user gets a French one.
    if (!file.open(QIODevice::ReadOnly))
        throw EngineError(
            file.error() == QFileDevice::PermissionsError
                ? QStringLiteral("Le fichier « %1 » ne peut pas être lu : vous n'avez pas le "
                                 "droit de le lire.")
                      .arg(name)
                : QStringLiteral("Le fichier « %1 » ne peut pas être ouvert.").arg(name));
    // Read one byte past the bound: a file that grew since its size was asked is refused too.
    const QByteArray bytes = file.read(options.tailleMax + 1);
    StatementFile out = readStatementFrom(bytes, name, options);
    // The path is known here alone: a caller of readStatementFrom gets a result with chemin empty.
    out.chemin = path;
    return out;
}

StatementFile readStatementFrom(const QByteArray& bytes, const QString& name,
                                const ReadOptions& options) {
    // This also catches the extra byte that readStatement asks for, so the bound holds for both
    // ways in.
    if (bytes.size() > options.tailleMax)
        throw tooLarge(name, bytes.size(), options.tailleMax);
    if (bytes.trimmed().isEmpty())
        throw EngineError(QStringLiteral("Le fichier « %1 » est vide.").arg(name));
    StatementFile out;
    // Without a byte order mark this falls back to UTF-8 and the binary check applies. With a
    // UTF-16 mark the check must be skipped, since every ASCII character there carries a zero
    // byte. UTF-16 text without its mark is therefore refused as binary as soon as it holds an
    // ASCII character.
    const bool utf16 = QStringConverter::encodingForData(bytes).value_or(QStringConverter::Utf8) !=
                       QStringConverter::Utf8;
    if (!utf16 && hasBinary(bytes))
        throw EngineError(QStringLiteral("Le fichier « %1 » contient des données binaires : ce "
                                         "n'est pas un relevé bancaire.")
                              .arg(name));
    // Decoding comes before detection because detectFormat and the readers work on characters, not
    // bytes.
    const BankText::DecodedText decoded = BankText::decoder(bytes);
    out.encodage = decoded.encodage;
    out.format = detectFormat(decoded.texte);
    // Encoding and format are already set in out when a reader gets it. CSV alone takes the
    // options, as they can carry the user's column mapping.
    switch (out.format) {
    case StatementFormat::Ofx:
        lecture::readOfx(decoded.texte, name, out);
        break;
    case StatementFormat::Qif:
        lecture::readQif(decoded.texte, name, out);
        break;
    case StatementFormat::Csv:
        lecture::readCsv(decoded.texte, name, options, out);
        break;
    }
    return out;
}

} // namespace engine
