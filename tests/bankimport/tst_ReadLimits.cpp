// Each bound of ReadLimits met by a file built here: one past it is refused with its message,
// one at it is read.

#include "BankStatement.h"
#include "EngineError.h"
#include "ReadLimits.h"
#include "TempProgramFolder.h"

#include <QtTest>

using namespace engine;
namespace limits = engine::ReadLimits;

// A file of the table: its start, a part repeated, its end. The large files stay a few
// bytes until their row runs.
struct Input {
    Input() = default;
    // A text given whole.
    Input(QByteArray whole) : debut(std::move(whole)) {}
    Input(QByteArray start, QByteArray part, qsizetype times, QByteArray end)
        : debut(std::move(start)), motif(std::move(part)), fois(times), fin(std::move(end)) {}

    QByteArray debut;
    QByteArray motif;
    qsizetype fois = 0;
    QByteArray fin;

    QByteArray build() const { return debut + motif.repeated(fois) + fin; }
};
Q_DECLARE_METATYPE(Input)

class TestReadLimits : public QObject {
    Q_OBJECT
private slots:
    void bornes_data();
    void bornes();

private:
    TempProgramFolder m_folder{false}; // no CSV profile of the user's
};

namespace {

const QString Nom = QStringLiteral("banque.txt");

QByteArray repeated(const QByteArray& part, qsizetype times) {
    return part.repeated(times);
}

QByteArray filler(qsizetype size) {
    return QByteArray(size, 'x');
}

// One statement of an OFX 1 file written on one line, values left unclosed as SGML allows.
QByteArray ofxStatement(const QByteArray& lines, const QByteArray& account = "1") {
    return "<STMTTRNRS><STMTRS><CURDEF>EUR<BANKACCTFROM><ACCTID>" + account +
           "</BANKACCTFROM><BANKTRANLIST>" + lines + "</BANKTRANLIST></STMTRS></STMTTRNRS>";
}

QByteArray ofx(const QByteArray& statements) {
    return "<OFX><BANKMSGSRSV1>" + statements + "</BANKMSGSRSV1></OFX>\n";
}

QByteArray ofxLine(const QByteArray& name = "X") {
    return "<STMTTRN><TRNTYPE>DEBIT<DTPOSTED>20240104<TRNAMT>-1.00<NAME>" + name + "</STMTTRN>";
}

// The lines inside `extra` more aggregates: the deepest element, STMTTRN, is then open at
// depth 6 + extra.
QByteArray ofxNested(int extra, const QByteArray& line = ofxLine()) {
    return ofx("<STMTTRNRS><STMTRS><CURDEF>EUR" + repeated("<AGG>", extra) + "<BANKTRANLIST>" +
               line + "</BANKTRANLIST>" + repeated("</AGG>", extra) + "</STMTRS></STMTTRNRS>");
}

QByteArray qifLine() {
    return "D04/01/24\nT-1.00\nPX\n^\n";
}

QByteArray csvHeader() {
    return "Date;Libellé;Montant\n";
}

QByteArray csvLine(const QByteArray& label = "X") {
    return "04/01/2024;" + label + ";-1,00\n";
}

// The text with its '@' in place of a part repeated.
Input around(const QByteArray& text, const QByteArray& part, qsizetype times) {
    const qsizetype at = text.indexOf('@');
    return Input{text.left(at), part, times, text.mid(at + 1)};
}

// The message of a file refused at that line.
QString refus(int line, const QString& what) {
    return QStringLiteral("Le fichier « %1 », ligne %2 : %3").arg(Nom).arg(line).arg(what);
}

QString trop(const QString& what, qint64 bound, const QString& unit) {
    return QStringLiteral("%1 plus de %2 %3, trop pour un relevé bancaire.")
        .arg(what, limits::text(bound), unit);
}

} // namespace

void TestReadLimits::bornes_data() {
    QTest::addColumn<Input>("entree");
    QTest::addColumn<QString>("message"); // empty: the file reads
    QTest::addColumn<int>("releves");
    QTest::addColumn<int>("operations"); // all statements together

    const qsizetype ligne = limits::LineLength;
    const QString longueLigne = trop("la ligne fait", ligne, "caractères");

    // The size: a statement padded with blanks up to the bound, then one byte more.
    const QByteArray petit = ofx(ofxStatement(ofxLine()));
    const Input juste{petit, " ", limits::FileSize - petit.size(), {}};
    QTest::newRow("taille, à la borne") << juste << QString() << 1 << 1;
    QTest::newRow("taille, un octet de trop")
        << Input{petit, " ", juste.fois + 1, {}}
        << QStringLiteral("Le fichier « %1 » fait 51 Mo : c'est trop pour un relevé bancaire "
                          "(50 Mo au plus).")
               .arg(Nom)
        << 0 << 0;

    // One line: QIF, CSV, and a CSV record that quotes carry over several lines.
    const QByteArray qif = "!Type:Bank\n" + qifLine();
    QTest::newRow("QIF, ligne à la borne")
        << Input{qif + "D05/01/24\nT-1.00\nP" + filler(ligne - 1) + "\n^\n"} << QString() << 1 << 2;
    QTest::newRow("QIF, ligne trop longue")
        << Input{qif + "D05/01/24\nT-1.00\nP" + filler(ligne) + "\n^\n"}
        << QStringLiteral("Le fichier « banque.txt », ligne 8 : la ligne fait plus de 65\u00A0536 "
                          "caractères, trop pour un relevé bancaire.")
        << 0 << 0;
    const qsizetype autour = csvLine("").size() - 1; // the line without its label and its end
    QTest::newRow("CSV, ligne à la borne")
        << Input{csvHeader() + csvLine(filler(ligne - autour))} << QString() << 1 << 1;
    QTest::newRow("CSV, ligne trop longue")
        << Input{csvHeader() + csvLine() + csvLine(filler(ligne - autour + 1))}
        << refus(3, longueLigne) << 0 << 0;
    QTest::newRow("CSV, guillemets sur trop de lignes")
        << Input{csvHeader() + csvLine('"' + repeated("ab\n", ligne / 3 + 1) + '"')}
        << refus(2, longueLigne) << 0 << 0;

    // A message quotes a long text cut short.
    QTest::newRow("CSV, montant illisible très long")
        << Input{csvHeader() + csvLine() + "05/01/2024;X;" + filler(ligne / 2) + '\n'}
        << refus(3, QStringLiteral("le montant « %1\u2026 » ne se lit pas.").arg(QString(79, u'x')))
        << 0 << 0;

    // OFX 1 may hold the whole file on one line: only a value or a tag is bounded there.
    const qsizetype valeur = limits::ValueLength;
    QTest::newRow("OFX, une ligne de plusieurs fois la borne")
        << Input{ofx(ofxStatement(repeated(ofxLine(filler(200)), 3 * valeur / 200)))} << QString()
        << 1 << int(3 * valeur / 200);
    QTest::newRow("OFX, valeur à la borne")
        << Input{ofx(ofxStatement(ofxLine(filler(valeur))))} << QString() << 1 << 1;
    QTest::newRow("OFX, valeur trop longue")
        << Input{ofx(ofxStatement(ofxLine(filler(valeur + 1))))}
        << refus(1, trop("le texte de la balise <NAME> fait", valeur, "caractères")) << 0 << 0;
    QTest::newRow("OFX, balise à la borne")
        << Input{ofx(ofxStatement('<' + filler(valeur - 1) + "/>" + ofxLine()))} << QString() << 1
        << 1;
    QTest::newRow("OFX, balise trop longue")
        << Input{ofx(ofxStatement('<' + filler(valeur + 1) + '>' + ofxLine()))}
        << refus(1, trop("une balise fait", valeur, "caractères")) << 0 << 0;

    // Depth: aggregates only; values left unclosed, however many, do not nest.
    const int profondeur = limits::Depth;
    const QString tropProfond = trop("les balises s'imbriquent sur", profondeur, "niveaux");
    QTest::newRow("OFX, profondeur à la borne")
        << Input{ofxNested(profondeur - 6)} << QString() << 1 << 1;
    QTest::newRow("OFX, valeurs non fermées au plus profond")
        << Input{ofxNested(profondeur - 6, "<STMTTRN>" + repeated("<MEMO>m", 200) +
                                               "<DTPOSTED>20240104<TRNAMT>-1.00</STMTTRN>")}
        << QString() << 1 << 1;
    QTest::newRow("OFX, valeurs vides et opérations jamais fermées")
        << Input{ofxNested(profondeur - 7,
                           repeated("<STMTTRN><DTPOSTED>20240104<TRNAMT>-1.00<MEMO>", 1000))}
        << QString() << 1 << 1000;
    QTest::newRow("OFX, un niveau de trop")
        << Input{ofxNested(profondeur - 5)} << refus(1, tropProfond) << 0 << 0;
    QTest::newRow("OFX, balises ouvertes sans fin") << Input{"<OFX>\n" + repeated("<A>\n", 200'000)}
                                                    << refus(profondeur + 1, tropProfond) << 0 << 0;

    // Operations, all accounts together. Reading half a million lines takes a second: the
    // bound is read in the quickest format only, and passed in each.
    const int operations = limits::Operations;
    const QString tropDOperations = trop("le fichier compte", operations, "opérations");
    const Input qifLignes{"!Type:Bank\n", "D4/1/24\nT1\n^\n", operations, {}};
    QTest::newRow("QIF, opérations à la borne") << qifLignes << QString() << 1 << operations;
    QTest::newRow("QIF, une opération de trop")
        << Input{qifLignes.debut, qifLignes.motif, operations, qifLine()}
        << refus(3 * operations + 2, tropDOperations) << 0 << 0;
    QTest::newRow("OFX, une opération de trop")
        << around(ofx(ofxStatement("@", "1") + ofxStatement(ofxLine(), "2")), "<STMTTRN/>",
                  operations)
        << refus(1, tropDOperations) << 0 << 0;
    QTest::newRow("CSV, une ligne de trop")
        << Input{csvHeader(), "1;2;3\n", operations - 1, "\n\n" + csvLine()}
        << refus(operations + 3, trop("le fichier compte", operations, "lignes")) << 0 << 0;

    // Accounts.
    const int comptes = limits::Statements;
    const QString tropDeComptes = trop("le fichier compte", comptes, "comptes");
    QByteArray ofxComptes;
    QByteArray qifComptes;
    QByteArray csvComptes = "Date;Libellé;Montant;Compte\n";
    for (int k = 1; k <= comptes; ++k) {
        ofxComptes += ofxStatement(ofxLine(), QByteArray::number(k));
        qifComptes += "!Account\nN" + QByteArray::number(k) + "\n^\n!Type:Bank\n" + qifLine();
        csvComptes += "04/01/2024;X;-1,00;" + QByteArray::number(k) + '\n';
    }
    QTest::newRow("OFX, comptes à la borne")
        << Input{ofx(ofxComptes)} << QString() << comptes << comptes;
    QTest::newRow("OFX, un compte de trop") << Input{ofx(ofxComptes + ofxStatement(ofxLine(), "0"))}
                                            << refus(1, tropDeComptes) << 0 << 0;
    QTest::newRow("QIF, comptes à la borne")
        << Input{qifComptes} << QString() << comptes << comptes;
    QTest::newRow("QIF, un compte de trop") << Input{qifComptes + "!Type:Bank\n" + qifLine()}
                                            << refus(8 * comptes + 1, tropDeComptes) << 0 << 0;
    QTest::newRow("CSV, comptes à la borne")
        << Input{csvComptes} << QString() << comptes << comptes;
    QTest::newRow("CSV, un compte de trop") << Input{csvComptes + "04/01/2024;X;-1,00;0\n"}
                                            << refus(comptes + 2, tropDeComptes) << 0 << 0;

    // Columns: the header and the lines of a very wide CSV file.
    const int colonnes = limits::Columns;
    const auto large = [](int cells) {
        return "Date;Libellé;Montant" + repeated(";Autre", cells - 3) + '\n' +
               "04/01/2024;X;-1,00" + repeated(";a", cells - 3) + '\n';
    };
    QTest::newRow("CSV, colonnes à la borne") << Input{large(colonnes)} << QString() << 1 << 1;
    QTest::newRow("CSV, une colonne de trop")
        << Input{large(colonnes + 1)} << refus(1, trop("la ligne compte", colonnes, "colonnes"))
        << 0 << 0;
    // Cells: lines as wide as allowed, nearly empty.
    const int cellules = limits::Cells;
    const QByteArray largeEtVide = "04/01/2024;X;-1,00" + QByteArray(colonnes - 3, ';') + '\n';
    const QByteArray derniere =
        "04/01/2024;X;-1,00" + QByteArray((cellules - 3) % colonnes - 3, ';') + '\n';
    const Input cellulesALaBorne{csvHeader(), largeEtVide, (cellules - 3) / colonnes, derniere};
    QTest::newRow("CSV, cellules à la borne")
        << cellulesALaBorne << QString() << 1 << (cellules - 3) / colonnes + 1;
    QTest::newRow("CSV, une cellule de trop")
        << Input{csvHeader(), largeEtVide, cellulesALaBorne.fois, derniere + csvLine()}
        << refus((cellules - 3) / colonnes + 3, trop("le fichier compte", cellules, "cellules"))
        << 0 << 0;
}

void TestReadLimits::bornes() {
    QFETCH(Input, entree);
    const QByteArray octets = entree.build();
    QFETCH(QString, message);
    QFETCH(int, releves);
    QFETCH(int, operations);
    if (!message.isEmpty()) {
        try {
            readStatementFrom(octets, Nom);
            QFAIL("le fichier devait être refusé");
        } catch (const EngineError& e) {
            QCOMPARE(e.message(), message);
        }
        return;
    }
    const StatementFile lu = readStatementFrom(octets, Nom);
    QCOMPARE(int(lu.releves.size()), releves);
    int total = 0;
    for (const AccountStatement& r : lu.releves)
        total += int(r.lignes.size());
    QCOMPARE(total, operations);
}

QTEST_GUILESS_MAIN(TestReadLimits)
#include "tst_ReadLimits.moc"
