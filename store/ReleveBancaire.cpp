/*
 * Turns the bytes of a bank statement into a FichierReleve and builds the French texts that
 * describe it. lireReleve checks the path and size, then passes the bytes to lireReleveDepuis,
 * which also serves callers that already hold them. There the order matters: empty and binary
 * content is refused before decoding, the format is told from the decoded text, and the matching
 * reader fills the result. Refusals here are thrown as EngineError with a message naming the file.
 */
#include "ReleveBancaire.h"

#include "LecturesReleve.h"
#include "TexteBancaire.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QStringConverter>

namespace store {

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
    // The lookup ignores case and an unknown type falls back to a general word, so the label is
    // never empty: "check" with number "123" gives "Chèque n° 123".
    QString label = names.value(type.toUpper(), QStringLiteral("Opération"));
    if (!number.isEmpty())
        label += QStringLiteral(" n° ") + number;
    return label;
}

// One NUL settles it at once, while other control bytes count only above one percent of the size:
// in 1000 bytes, 10 are tolerated and 11 are not. Tab, line ends, form feed and 0x1A, the old DOS
// end-of-file mark, are not counted.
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
    return controls > 0 && controls * 100 > bytes.size();
}

// Looks at the first 65536 characters only, going from the most distinctive marks to none. CSV is
// the fallback and is not tested for, so any text that is neither OFX nor QIF reaches the CSV
// reader.
FormatReleve detectFormat(const QString& text) {
    const QString head = text.left(65536);
    // Blanks and a byte order mark are skipped because the tests below are anchored to the first
    // real character.
    qsizetype start = 0;
    while (start < head.size() && (head[start].isSpace() || head[start] == QChar(0xFEFF)))
        ++start;
    const QStringView begin = QStringView(head).mid(start);
    if (begin.startsWith(u"OFXHEADER", Qt::CaseInsensitive) ||
        begin.startsWith(u"<?OFX", Qt::CaseInsensitive) ||
        begin.startsWith(u"<OFX", Qt::CaseInsensitive) ||
        (begin.startsWith(u"<?xml", Qt::CaseInsensitive) &&
         head.contains(QStringLiteral("<OFX"), Qt::CaseInsensitive)) ||
        head.contains(QStringLiteral("<OFX>"), Qt::CaseInsensitive))
        return FormatReleve::Ofx;
    static const QRegularExpression qifHeader(QStringLiteral("^!(Type|Account|Option|Clear)"),
                                              QRegularExpression::CaseInsensitiveOption);
    if (qifHeader.match(begin).hasMatch())
        return FormatReleve::Qif;
    // Records without their header: a date line first and record ends.
    static const QRegularExpression qifRecords(QStringLiteral("^D[ \\d/.'\\-]+[\\r\\n]"));
    static const QRegularExpression qifEnd(QStringLiteral("[\\r\\n]\\^\\s*([\\r\\n]|$)"));
    if (qifRecords.match(begin).hasMatch() && qifEnd.match(head).hasMatch())
        return FormatReleve::Qif;
    return FormatReleve::Csv;
}

} // namespace

QString LigneBancaire::libelle() const {
    const QString n = simplified(nom);
    const QString m = simplified(memo);
    if (n.isEmpty() && m.isEmpty())
        return labelOfType(type, numero);
    if (m.isEmpty())
        return n;
    if (n.isEmpty())
        return m;
    // The normalised forms serve only to compare; what is returned keeps the bank's own wording.
    // When one form contains the other, the longer text is enough, and when both are equal the
    // memo wins.
    const QString nn = TexteBancaire::normaliserLibelle(n);
    const QString nm = TexteBancaire::normaliserLibelle(m);
    if (nm.contains(nn))
        return m;
    if (nn.contains(nm))
        return n;
    return n + u' ' + m;
}

// Gives for example "12345 (CHECKING)", or the bare number when the type is empty. An empty result
// means that the file gave no account number, which description() relies on.
QString ReleveCompte::identifiant() const {
    if (compte.trimmed().isEmpty())
        return {};
    // The bank code is left out: a bank may write it in one file and zeros in the next.
    return typeCompte.isEmpty() ? compte.trimmed()
                                : compte.trimmed() + QStringLiteral(" (") + typeCompte + u')';
}

QString ReleveCompte::description() const {
    const QString count = lignes.size() == 1 ? QStringLiteral("1 opération")
                                             : QStringLiteral("%1 opérations").arg(lignes.size());
    const QString id = identifiant();
    if (id.isEmpty())
        return QStringLiteral("relevé sans numéro de compte, %1").arg(count);
    // Both values go into one arg() call, so a "%2" inside the identifier is not taken for a
    // placeholder.
    return QStringLiteral("compte %1, %2").arg(id, count);
}

// A negative index marks a column that was not found. Amounts may come from a single column or
// from debit or credit, and one of these is enough.
bool ColonnesCsv::valides() const {
    return date >= 0 && libelle >= 0 && (montant >= 0 || debit >= 0 || credit >= 0);
}

QString nomFormat(FormatReleve format) {
    switch (format) {
    case FormatReleve::Ofx:
        return QStringLiteral("OFX");
    case FormatReleve::Qif:
        return QStringLiteral("QIF");
    case FormatReleve::Csv:
        return QStringLiteral("CSV");
    }
    return {};
}

EngineError lecture::erreur(const QString& name, int line, const QString& what) {
    // A line number of zero or less means that the error concerns the whole file, so no line is
    // named.
    if (line > 0)
        return EngineError(
            QStringLiteral("Le fichier « %1 », ligne %2 : %3").arg(name).arg(line).arg(what));
    return EngineError(QStringLiteral("Le fichier « %1 » : %2").arg(name, what));
}

FichierReleve lireReleve(const QString& path, const OptionsLecture& options) {
    const QString name = QFileInfo(path).fileName();
    QFile file(path);
    if (!QFileInfo(path).isFile())
        throw EngineError(QStringLiteral("Le fichier « %1 » est introuvable.")
                              .arg(QDir::toNativeSeparators(path)));
    // Checked before opening, so that an oversized file is refused without loading it.
    if (file.size() > options.tailleMax)
        throw EngineError(QStringLiteral("Le fichier « %1 » fait %2 Mo : c'est trop pour un "
                                         "relevé bancaire (%3 Mo au plus).")
                              .arg(name)
                              .arg(file.size() / (1024 * 1024))
                              .arg(options.tailleMax / (1024 * 1024)));
    if (!file.open(QIODevice::ReadOnly))
        throw EngineError(QStringLiteral("Impossible de lire le fichier « %1 » : %2")
                              .arg(name, file.errorString()));
    // Asks for one byte more than the limit: getting it proves that the file is too big even if
    // the size reported earlier was smaller, for instance because the file has grown since.
    const QByteArray bytes = file.read(options.tailleMax + 1);
    if (bytes.size() > options.tailleMax)
        throw EngineError(
            QStringLiteral("Le fichier « %1 » est trop gros pour un relevé bancaire.").arg(name));
    FichierReleve out = lireReleveDepuis(bytes, name, options);
    // Set here because lireReleveDepuis receives only a display name and leaves the path unset.
    out.chemin = path;
    return out;
}

FichierReleve lireReleveDepuis(const QByteArray& bytes, const QString& name,
                               const OptionsLecture& options) {
    if (bytes.trimmed().isEmpty())
        throw EngineError(QStringLiteral("Le fichier « %1 » est vide.").arg(name));
    FichierReleve out;
    // Without a byte order mark the value falls back to UTF-8. Any other marked encoding, UTF-32
    // included, skips the binary test, since plain letters hold NUL bytes there: "A" in
    // little-endian UTF-16 is 0x41 0x00.
    const bool utf16 = QStringConverter::encodingForData(bytes).value_or(QStringConverter::Utf8) !=
                       QStringConverter::Utf8;
    if (!utf16 && hasBinary(bytes))
        throw EngineError(QStringLiteral("Le fichier « %1 » contient des données binaires : ce "
                                         "n'est pas un relevé bancaire.")
                              .arg(name));
    const TexteBancaire::TexteDecode decoded = TexteBancaire::decoder(bytes);
    out.encodage = decoded.encodage;
    out.format = detectFormat(decoded.texte);
    switch (out.format) {
    case FormatReleve::Ofx:
        lecture::lireOfx(decoded.texte, name, out);
        break;
    case FormatReleve::Qif:
        lecture::lireQif(decoded.texte, name, out);
        break;
    case FormatReleve::Csv:
        lecture::lireCsv(decoded.texte, name, options, out);
        break;
    }
    return out;
}

} // namespace store
