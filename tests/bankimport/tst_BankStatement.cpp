/*
 * Checks how bank statements in OFX, QIF and CSV become accounts with dated lines and amounts in
 * whole cents. The text helpers and the small methods of the statement types are tried directly on
 * tables of values; whole statements go through readStatementFrom for bytes in memory or
 * readStatement for a path. Qt Test pairs a slot with the one of the same name ending in _data,
 * runs it once per row, and the columns are fetched by name, so the two must agree on names and
 * types. Refused input is expected as an EngineError whose message is checked piece by piece. The
 * last test reads a folder of real files and is skipped when that folder is not there.
 */
#include "BankStatement.h"
#include "BankText.h"
#include "Conventions.h"
#include "CsvProfiles.h"
#include "EngineError.h"
#include "StatementFiles.h"
#include "TempProgramFolder.h"
#include "Windows1252.h"

#include <QElapsedTimer>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QtTest>

using namespace engine;
namespace tb = engine::BankText;

// The cells of a data table are held by meta type, so the enum is declared to that system before
// addColumn and QFETCH use it.
Q_DECLARE_METATYPE(engine::StatementFormat)

class TestBankStatement : public QObject {
    Q_OBJECT
private slots:
    // Private slots run as tests in the order declared here. A slot ending in _data is not a test
    // of its own: it runs just before its partner to fill the table, so renaming one without the
    // other leaves QFETCH with no data.
    void montants_data();
    void montants();
    void dates_data();
    void dates();
    void periodeDesLignes_data();
    void periodeDesLignes();
    void ordreDuFichier_data();
    void ordreDuFichier();
    void purchaseDate_data();
    void purchaseDate();
    void encodages_data();
    void encodages();
    void formatSelonContenu_data();
    void formatSelonContenu();
    void ofx1Windows1252();
    void ofx2Xml();
    void qifAnneesDeuxChiffres();
    void csvDesBanques_data();
    void csvDesBanques();
    void csvProfilEnregistre();
    void csvColonnesIntrouvables();
    void csvLignesAvantLesDonnees_data();
    void csvLignesAvantLesDonnees();
    void csvBeaucoupDeLignesAvantLesDonnees();
    void csvPlusieursComptes();
    void csvDateDeComptabilisation_data();
    void csvDateDeComptabilisation();
    void libelleDuCheque_data();
    void libelleDuCheque();
    void descriptionDuReleve_data();
    void descriptionDuReleve();
    void cheminQuiNEstPasUnFichierLisible();
    void mauvaisesEntrees_data();
    void mauvaisesEntrees();
    void fichierTropGros();
    void fichiersReels_data();
    void fichiersReels();
};

namespace {
// Stands for "no value" in the expected columns, so that an empty optional can be compared with
// value_or. It is the smallest qint64, far from the real amounts in the tables, whereas 0 could be
// mistaken for an amount.
constexpr qint64 Invalide = std::numeric_limits<qint64>::min();

// A small OFX 1 file around one line, its label and amount given.
QByteArray ofx1(const QString& charset, const QString& name, const QString& amount = "-12.50",
                const QString& date = "20240304") {
    return QStringLiteral("OFXHEADER:100\nDATA:OFXSGML\nVERSION:102\nCHARSET:%1\n\n"
                          "<OFX><BANKMSGSRSV1><STMTTRNRS><STMTRS><CURDEF>EUR\n"
                          "<BANKACCTFROM><ACCTID>123</BANKACCTFROM><BANKTRANLIST>\n"
                          "<STMTTRN>\n<DTPOSTED>%4\n<TRNAMT>%3\n<FITID>1\n<NAME>%2\n</STMTTRN>\n"
                          "</BANKTRANLIST></STMTRS></STMTTRNRS></BANKMSGSRSV1></OFX>\n")
        .arg(charset, name, amount, date)
        .toUtf8();
}

// Gives the text in a Unicode encoding, with the byte order mark only when asked, because a mark
// is one of the things the encoding can be recognised by.
QByteArray encode(const QString& text, QStringConverter::Encoding encoding, bool bom) {
    QStringEncoder encoder(encoding,
                           bom ? QStringEncoder::Flag::WriteBom : QStringEncoder::Flag::Default);
    // The call gives a light object that does its work when turned into the QByteArray returned,
    // so the encoder has to live until this statement ends.
    return encoder(text);
}

// QStringConverter has no entry for Windows-1252, hence the project's own encoder here.
QByteArray windows1252(const QString& text) {
    return Windows1252::encode(text);
}

// Adds in integers, so there is no rounding, and gives 0 for a statement without lines. One total
// is enough to reveal a lost line, a line too many or a wrong sign.
qint64 somme(const AccountStatement& releve) {
    qint64 total = 0;
    for (const BankLine& l : releve.lignes)
        total += l.centimes;
    return total;
}
} // namespace

// An expected value is in cents, or Invalide when the text must be refused. The decimal column
// says which decimal separator is known beforehand.
void TestBankStatement::montants_data() {
    QTest::addColumn<QString>("texte");
    QTest::addColumn<QChar>("decimal");
    QTest::addColumn<qint64>("centimes");
    // A default QChar is the null character: no decimal separator is imposed, and the text alone
    // has to tell.
    const QChar libre;
    // This row and the next two write the same debit in three ways, with the sign in front,
    // behind, or as parentheses: each must give -1250.
    QTest::newRow("virgule, signe devant") << "-12,50" << libre << qint64(-1250);
    QTest::newRow("signe derrière") << "12,50-" << libre << qint64(-1250);
    QTest::newRow("parenthèses") << "(12,50)" << libre << qint64(-1250);
    QTest::newRow("plus explicite") << "+2156.70" << libre << qint64(215670);
    // U+2212 is the typographic minus, a different character from the ASCII hyphen, and here a
    // blank separates it from the digits.
    QTest::newRow("moins typographique") << QString("\u2212 5,00") << libre << qint64(-500);
    // U+00A0 between the digits is a thousands separator, and the currency sign behind is ignored:
    // 1 234,56 gives 123456.
    QTest::newRow("espace insécable et euro")
        << QString("1\u00A0234,56 €") << libre << qint64(123456);
    QTest::newRow("espace fine") << QString("-1\u202F234,56") << libre << qint64(-123456);
    QTest::newRow("EUR collé") << "12,5EUR" << libre << qint64(1250);
    // With both signs present, the last one is the decimal mark: "1.234,56" gives 123456 here, and
    // "17,036.59" gives 1703659 in the next row.
    QTest::newRow("point de milliers") << "1.234,56" << libre << qint64(123456);
    QTest::newRow("virgule de milliers") << "17,036.59" << libre << qint64(1703659);
    QTest::newRow("entier") << "100" << libre << qint64(10000);
    QTest::newRow("un chiffre après") << "-14.9" << libre << qint64(-1490);
    QTest::newRow("jamais par un double") << "1234567.29" << libre << qint64(123456729);
    // Going through a double would lose a cent here: 0.29 * 100 is slightly under 29 in binary,
    // and cutting it to an integer gives 28.
    QTest::newRow("0,29 exact") << "0,29" << libre << qint64(29);
    // With no separator imposed, a lone point followed by three digits is read as decimal when the
    // third digit is zero: 1.000 is one unit, 100 cents, not a thousand.
    QTest::newRow("zéros après le centime") << "1.000" << libre << qint64(100);
    QTest::newRow("milliers connus, virgule") << "1 234" << QChar(u',') << qint64(123400);
    // Once the comma is known to be the decimal mark, the same kind of point can only group
    // thousands: 1234 units, so 123400 cents.
    QTest::newRow("point de milliers connu") << "1.234" << QChar(u',') << qint64(123400);
    // A decimal mark cannot occur twice, so repeated points group thousands even when nothing is
    // imposed: 1234567 units give 123456700 cents.
    QTest::newRow("milliers répétés") << "1.234.567" << libre << qint64(123456700);
    // Half a cent is refused, not rounded, so that a misread column does not pass for a plausible
    // amount.
    QTest::newRow("fraction de centime") << "0,005" << libre << Invalide;
    // The same text as two rows above the refusals, but the point is now imposed as decimal: 1.234
    // leaves four tenths of a cent, which is refused.
    QTest::newRow("point décimal imposé, trois chiffres") << "1.234" << QChar(u'.') << Invalide;
    // The points could only be thousands separators here, and the groups after them have two
    // digits and one digit instead of three.
    QTest::newRow("groupes faux") << "12.34.5" << QChar(u',') << Invalide;
    QTest::newRow("deux virgules") << "1,2,3" << QChar(u',') << Invalide;
    QTest::newRow("lettres") << "douze" << libre << Invalide;
    QTest::newRow("moins seul") << "-" << libre << Invalide;
    QTest::newRow("vide") << "" << libre << Invalide;
    // Seventeen nines still fit in a qint64, but times 100 they come to about 1.0e19, above its
    // limit of about 9.2e18. The amount must be refused, not wrapped round.
    QTest::newRow("trop long") << "99999999999999999" << libre << Invalide;
}

void TestBankStatement::montants() {
    QFETCH(QString, texte);
    QFETCH(QChar, decimal);
    QFETCH(qint64, centimes);
    const std::optional<qint64> lu = tb::readCents(texte, decimal);
    // A refused text and a wrong amount are told apart by one comparison, since an empty optional
    // becomes Invalide.
    QCOMPARE(lu.value_or(Invalide), centimes);
}

// Two questions are kept apart: whether the text has the shape of a date, and which day it names.
// A text can have the shape and still give a null date.
void TestBankStatement::dates_data() {
    QTest::addColumn<QString>("texte");
    QTest::addColumn<bool>("ressemble");
    QTest::addColumn<QDate>("date");
    QTest::newRow("jj/mm/aaaa") << "28/02/2009" << true << QDate(2009, 2, 28);
    // The apostrophe announces a year in two digits: '09 is 2009.
    QTest::newRow("Quicken apostrophe") << "28.02'09" << true << QDate(2009, 2, 28);
    // Blanks may pad a single digit. Read day first, "6/ 4'18" is 6 April 2018, not 4 June.
    QTest::newRow("Quicken blancs") << "6/ 4'18" << true << QDate(2018, 4, 6);
    QTest::newRow("sans zéros") << "17/4/2020" << true << QDate(2020, 4, 17);
    QTest::newRow("deux chiffres") << "01/04/20" << true << QDate(2020, 4, 1);
    QTest::newRow("points") << "22.01.2007" << true << QDate(2007, 1, 22);
    QTest::newRow("ISO") << "2009-02-28" << true << QDate(2009, 2, 28);
    QTest::newRow("avec l'heure") << "28/02/2009 00:00:00" << true << QDate(2009, 2, 28);
    // The shape is right, so splitDate accepts it, and buildDate then gives a null date. Merging
    // the two steps would make an impossible day look like ordinary text.
    QTest::newRow("31 février") << "31/02/2024" << true << QDate();
    // Two groups of digits are not enough for a date, which keeps references like this one, and
    // the month with year of the next row, from being taken for days.
    QTest::newRow("référence") << "2009-0002" << false << QDate();
    QTest::newRow("mois et année") << "02/2024" << false << QDate();
    QTest::newRow("texte") << "Solde" << false << QDate();
}

void TestBankStatement::dates() {
    QFETCH(QString, texte);
    QFETCH(bool, ressemble);
    QFETCH(QDate, date);
    const auto brute = tb::splitDate(texte);
    QCOMPARE(brute.has_value(), ressemble);
    // The optional may be dereferenced only when the split succeeded; rows that do not look like a
    // date end with the comparison above.
    if (brute)
        QCOMPARE(tb::buildDate(*brute, tb::DateOrder::JourMois), date);
}

// The period of a CSV or QIF statement, which says none: its lines' first and last days.
void TestBankStatement::periodeDesLignes_data() {
    QTest::addColumn<QList<QDate>>("jours");
    QTest::addColumn<QDate>("debut");
    QTest::addColumn<QDate>("fin");
    const QDate a(2003, 1, 5), b(2003, 2, 10), c(2003, 12, 31);
    // No line means no period: both ends are expected to be null dates.
    QTest::newRow("aucune ligne") << QList<QDate>{} << QDate() << QDate();
    QTest::newRow("une ligne") << QList<QDate>{b} << b << b;
    QTest::newRow("dans l'ordre") << QList<QDate>{a, b, c} << a << c;
    // The ends are the earliest and latest days by value, not the first and last positions, so a
    // file running from newest to oldest gives the same period.
    QTest::newRow("à rebours") << QList<QDate>{c, b, a} << a << c;
    QTest::newRow("en désordre") << QList<QDate>{b, c, a, b} << a << c;
}

void TestBankStatement::periodeDesLignes() {
    QFETCH(QList<QDate>, jours);
    AccountStatement releve;
    releve.debut = QDate(1999, 1, 1); // a period read before is replaced
    for (const QDate& jour : jours) {
        BankLine ligne;
        ligne.date = jour;
        releve.lignes.push_back(ligne);
    }
    // In the row without lines, the start set to 1999 above must be cleared as well, since a null
    // date is expected.
    releve.setPeriodFromLines();
    // QTEST compares with the column of that name in the current row, so the expected value needs
    // no QFETCH.
    QTEST(releve.debut, "debut");
    QTEST(releve.fin, "fin");
}

// The order of day and month is decided once from all the dates of a file, because one date such
// as 01/02/09 can be read both ways.
void TestBankStatement::ordreDuFichier_data() {
    QTest::addColumn<QStringList>("textes");
    QTest::addColumn<bool>("jourDabord");
    QTest::newRow("rien ne le dit: jour d'abord") << QStringList{"01/02/09", "03/04/09"} << true;
    QTest::newRow("un jour au-delà de 12") << QStringList{"01/02/09", "28/02/09"} << true;
    // In 12/31/09 the second number cannot be a month, so the month comes first, and that holds
    // for 01/02/09 in the same list too.
    QTest::newRow("un mois au-delà de 12") << QStringList{"01/02/09", "12/31/09"} << false;
}

void TestBankStatement::ordreDuFichier() {
    QFETCH(QStringList, textes);
    QFETCH(bool, jourDabord);
    std::vector<tb::RawDate> dates;
    // The result of splitDate is dereferenced unchecked: a text added to the table has to have the
    // shape of a date.
    for (const QString& t : textes)
        dates.push_back(*tb::splitDate(t));
    QCOMPARE(tb::ordreDates(dates) == tb::DateOrder::JourMois, jourDabord);
}

// The first date is the day the line was posted, the second the day of purchase to be found in the
// label, or a null date when none should be.
void TestBankStatement::purchaseDate_data() {
    QTest::addColumn<QString>("libelle");
    QTest::addColumn<QDate>("passage");
    QTest::addColumn<QDate>("achat");
    // The six digits are day, month and year: 090324 is 9 March 2024, two days before the posting.
    QTest::newRow("FACT jjmmaa") << "CB BOULANGERIE FACT 090324" << QDate(2024, 3, 11)
                                 << QDate(2024, 3, 9);
    // The date may also stand ahead of the card mark, and the four digits of the card number must
    // not be mistaken for one.
    QTest::newRow("jjmmaa devant CB")
        << "130722 CB****6516 AUCHAN" << QDate(2022, 7, 15) << QDate(2022, 7, 13);
    // The label gives no year. Taking that of the posting would give 28 December 2025, after 2
    // January 2025, so the year before is the right one.
    QTest::newRow("jj/mm sur l'année d'avant")
        << "CARTE 28/12 SNCF" << QDate(2025, 1, 2) << QDate(2024, 12, 28);
    // 09/03 would be a plausible day, but the label is not that of a card payment, so no purchase
    // date is drawn from it.
    QTest::newRow("pas une carte") << "PRLV EDF 09/03" << QDate(2024, 3, 11) << QDate();
    // 1 January 2024 is 70 days before the posting, too far back to be believed as its purchase.
    QTest::newRow("trop ancienne") << "CB XYZ FACT 010124" << QDate(2024, 3, 11) << QDate();
    // 20 March falls after the posting of 11 March, and the same day a year earlier would be
    // almost a year old, so neither is kept.
    QTest::newRow("après le passage") << "CB XYZ 20/03" << QDate(2024, 3, 11) << QDate();
}

void TestBankStatement::purchaseDate() {
    QFETCH(QString, libelle);
    QFETCH(QDate, passage);
    QFETCH(QDate, achat);
    QCOMPARE(tb::purchaseDate(libelle, passage), achat);
}

// Each row holds the same label in other bytes. Both the name of the encoding found and the
// decoded label are compared, because a wrong choice may still decode without failing.
void TestBankStatement::encodages_data() {
    QTest::addColumn<QByteArray>("octets");
    QTest::addColumn<QString>("encodage");
    QTest::addColumn<QString>("libelle");
    const QString texte = QStringLiteral("Prélèvement Crédit Agricole");
    // ofx1 gives UTF-8, so its bytes are first decoded to text and then encoded again, here with a
    // byte order mark.
    QTest::newRow("UTF-8 avec BOM")
        << encode(QString::fromUtf8(ofx1("NONE", texte)), QStringConverter::Utf8, true) << "UTF-8"
        << texte;
    // The accents form valid UTF-8 sequences, which outweighs the 1252 declared in the header.
    // Trusting the header would turn each accented letter into two characters.
    QTest::newRow("UTF-8 valide, 1252 déclaré") << ofx1("1252", texte) << "UTF-8" << texte;
    QTest::newRow("UTF-16 avec BOM")
        << encode(QString::fromUtf8(ofx1("NONE", texte)), QStringConverter::Utf16LE, true)
        << "UTF-16" << texte;
    // The accented letters are single bytes here and do not form valid UTF-8, so the declared
    // charset counts. The euro sign is the byte 0x80, which Latin-1 does not give that meaning.
    QTest::newRow("Windows-1252 déclaré")
        << windows1252(QString::fromUtf8(ofx1("1252", texte + " 12 €"))) << "Windows-1252"
        << texte + " 12 €";
    // toLatin1 cannot write the euro sign, so an X holds its place and is then replaced by 0xA4.
    // That byte is the euro in ISO-8859-15 but the general currency sign in ISO-8859-1, so it
    // tells the two apart.
    QByteArray latin9 = QString::fromUtf8(ofx1("ISO-8859-15", texte + " 12 X")).toLatin1();
    latin9.replace("12 X", "12 \xA4");
    QTest::newRow("ISO-8859-15 déclaré") << latin9 << "ISO-8859-15" << texte + " 12 €";
    // The typographic apostrophe U+2019 is a single byte in Windows-1252 and has none in Latin-1,
    // so this row shows which of the two is used when the header declares nothing.
    QTest::newRow("rien de déclaré: Windows-1252")
        << windows1252(QString::fromUtf8(ofx1("NONE", texte + " \u2019"))) << "Windows-1252"
        << texte + " \u2019";
}

void TestBankStatement::encodages() {
    QFETCH(QByteArray, octets);
    QFETCH(QString, encodage);
    QFETCH(QString, libelle);
    const StatementFile fichier = readStatementFrom(octets, "releve.ofx");
    QCOMPARE(fichier.encodage, encodage);
    // at() throws when there is no statement or no line, so a failed read ends in a test failure
    // and not in undefined behaviour.
    QCOMPARE(fichier.releves.at(0).lignes.at(0).libelle(), libelle);
}

// The names carry a misleading or neutral extension on purpose: the bytes must decide the format.
void TestBankStatement::formatSelonContenu_data() {
    QTest::addColumn<QString>("nom");
    QTest::addColumn<QByteArray>("octets");
    QTest::addColumn<StatementFormat>("format");
    QTest::newRow("OFX nommé .qif") << "releve.qif" << ofx1("1252", "X") << StatementFormat::Ofx;
    // Everything before the <OFX> tag is cut off. The text is built twice with the same arguments,
    // so the position found in one copy is right for the other.
    QTest::newRow("OFX 2 sans en-tête")
        << "releve.xml" << QByteArray(ofx1("1252", "X")).mid(ofx1("1252", "X").indexOf("<OFX>"))
        << StatementFormat::Ofx;
    QTest::newRow("QIF nommé .csv")
        << "releve.csv" << QByteArray("!Type:Bank\nD01/02/2024\nT-1,00\nPX\n^\n")
        << StatementFormat::Qif;
    // Without the "!Type" line, the records themselves, with their D, T and P lines closed by "^",
    // must be enough to recognise QIF.
    QTest::newRow("QIF sans en-tête")
        << "releve.txt" << QByteArray("D01/02/2024\nT-1,00\nPX\n^\n") << StatementFormat::Qif;
    QTest::newRow("CSV nommé .ofx")
        << "releve.ofx" << QByteArray("Date;Libellé;Montant\n01/02/2024;X;-1,00\n")
        << StatementFormat::Csv;
}

void TestBankStatement::formatSelonContenu() {
    QFETCH(QString, nom);
    QFETCH(QByteArray, octets);
    QFETCH(StatementFormat, format);
    // A real file is written because its name is part of the case; the folder and its content are
    // removed when this object goes out of scope.
    QTemporaryDir dir;
    QFile file(dir.filePath(nom));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(octets);
    // Closing writes out what is still buffered, so readStatement finds the whole file.
    file.close();
    const StatementFile fichier = readStatement(file.fileName());
    QCOMPARE(fichier.format, format);
    QCOMPARE(fichier.releves.at(0).lignes.size(), size_t(1));
    // The OFX rows keep the default amount of ofx1, -12.50, while the QIF and CSV rows hold -1,00.
    QCOMPARE(fichier.releves.at(0).lignes.at(0).centimes,
             qint64(fichier.format == StatementFormat::Ofx ? -1250 : -100));
}

void TestBankStatement::ofx1Windows1252() {
    const StatementFile fichier = readStatement(fichiers::releve("ofx1_windows1252.ofx"));
    QCOMPARE(fichier.format, StatementFormat::Ofx);
    QCOMPARE(fichier.encodage, QStringLiteral("Windows-1252"));
    QCOMPARE(fichier.releves.size(), size_t(1));
    const AccountStatement& r = fichier.releves[0];
    QCOMPARE(r.devise, QStringLiteral("EUR"));
    // The identifier joins the account number and the account type in parentheses.
    QCOMPARE(r.identifiant(), QStringLiteral("12345678901 (CHECKING)"));
    QCOMPARE(r.debut, QDate(2024, 3, 1));
    QCOMPARE(r.fin, QDate(2024, 3, 15));
    // An absent balance would become 0 and fail the comparison, so value_or needs no check before
    // it.
    QCOMPARE(r.soldeBanque.value_or(0), qint64(231055));
    QCOMPARE(r.dateSolde, QDate(2024, 3, 15));
    QCOMPARE(r.lignes.size(), size_t(4));
    QCOMPARE(r.lignes[0].libelle(), QStringLiteral("Prélèvement EDF Échéance mars"));
    QCOMPARE(r.lignes[0].fitid, QStringLiteral("24064000001"));
    // This is a place in the file, not an index in lignes: the first of four operations has 40.
    // Changing the lines above it in the sample file changes this number.
    QCOMPARE(r.lignes[0].ligne, 40);
    QCOMPARE(r.lignes[1].libelle(), QStringLiteral("VIR Crédit Agricole Salaire février"));
    // The number is kept as text, so its leading zeros survive.
    QCOMPARE(r.lignes[2].numero, QStringLiteral("0004512"));
    // The same total as the four amounts listed in csvDesBanques: -4520 + 185000 - 12000 - 2390.
    QCOMPARE(somme(r), qint64(166090));
}

void TestBankStatement::ofx2Xml() {
    const StatementFile fichier = readStatement(fichiers::releve("ofx2_xml.ofx"));
    const AccountStatement& r = fichier.releves.at(0);
    QCOMPARE(r.lignes.size(), size_t(2));
    // CDATA as it stands, entities decoded, comments left out; decimal comma and blanks.
    QCOMPARE(r.lignes[0].nom, QStringLiteral("Loyer & charges <avril>"));
    QCOMPARE(r.lignes[0].memo, QStringLiteral("Agence Dupont & Fils"));
    QCOMPARE(r.lignes[0].centimes, qint64(-123456));
    QCOMPARE(r.lignes[0].date, QDate(2024, 4, 2));
    // Without name or memo, the line is named after its kind.
    QCOMPARE(r.lignes[1].libelle(), QStringLiteral("Opération"));
    QCOMPARE(r.lignes[1].centimes, qint64(1230));
    // Here the balance is also the sum of the two lines: -123456 + 1230 = -122226.
    QCOMPARE(r.soldeBanque.value_or(0), qint64(-122226));
}

void TestBankStatement::qifAnneesDeuxChiffres() {
    const StatementFile fichier = readStatement(fichiers::releve("qif_annees_deux_chiffres.qif"));
    QCOMPARE(fichier.format, StatementFormat::Qif);
    const AccountStatement& r = fichier.releves.at(0);
    QCOMPARE(r.lignes.size(), size_t(3));
    QCOMPARE(r.lignes[0].date, QDate(2009, 2, 28));
    QCOMPARE(r.lignes[0].centimes, qint64(-123450));
    QCOMPARE(r.lignes[0].libelle(), QStringLiteral("Super U Courses de la semaine"));
    QCOMPARE(r.lignes[1].date, QDate(2018, 4, 6));
    QCOMPARE(r.lignes[1].numero, QStringLiteral("1234"));
    // The expected years run from 1999 to 2018, so putting one fixed century before short years
    // could not satisfy this test.
    QCOMPARE(r.lignes[2].date, QDate(1999, 12, 31));
    QCOMPARE(r.lignes[2].centimes, qint64(25000)); // T wins over U
}

void TestBankStatement::csvDesBanques_data() {
    // An empty account and a balance of Invalide mean that the reader must report none. The month
    // column exists because one of the files has its operations in April.
    QTest::addColumn<QString>("fichier");
    QTest::addColumn<QString>("compte");
    QTest::addColumn<qint64>("solde");
    QTest::addColumn<QString>("libelleCarte");
    QTest::addColumn<int>("mois");
    // Each file holds the same four operations as the bank lays them out.
    QTest::newRow("Crédit Agricole: préambule, =\"...\", débit et crédit, 1252")
        << "credit_agricole.csv"
        << "12345678901" << qint64(231055) << "PAIEMENT PAR CARTE BOULANGERIE DU MARCHÉ 09/03" << 3;
    QTest::newRow("BNP: montant signé, UTF-8 avec BOM")
        << "bnp.csv"
        << "" << Invalide << "FACTURE CARTE DU 090324 BOULANGERIE DU MARCHÉ" << 3;
    QTest::newRow("Banque Postale: préambule, solde en euros et en francs")
        << "banque_postale.csv"
        << "0123456X020" << qint64(231055) << "ACHAT CB BOULANGERIE DU MARCHE 09.03.24" << 3;
    // The balance in a column is the one after each operation. It must not be reported as the
    // balance of the statement, hence Invalide, as for the other row with a balance column below.
    QTest::newRow("Boursorama: dates ISO, solde en colonne")
        << "boursorama.csv"
        << "00040123456" << Invalide << "CARTE 09/03/24 BOULANGERIE DU MARCHE" << 3;
    QTest::newRow("Fortuneo: jj/mm/aa, débit déjà négatif")
        << "fortuneo.csv"
        << "" << Invalide << "CARTE 09/03 BOULANGERIE DU MARCHE" << 3;
    QTest::newRow("sans en-tête, tabulations, point décimal")
        << "sans_entete.tsv"
        << "" << Invalide << "CB BOULANGERIE 09/03" << 3;
    QTest::newRow("Crédit Mutuel: débit, crédit et solde en colonnes")
        << "credit_mutuel.csv"
        << "" << Invalide << "CARTE 09/03 BOULANGERIE DU MARCHE" << 3;
    QTest::newRow("Société Générale: compte au-dessus, libellé et détail, devise, en avril")
        << "societe_generale.csv"
        << "00012345678" << Invalide << "CARTE X1234 09/04 BOULANGERIE DU MARCHÉ" << 4;
    // The first line has a date and an amount like an operation but sums up the account. The count
    // of four lines would show it if it were taken for one.
    QTest::newRow("grande banque: résumé du compte en première ligne, sans en-tête")
        << "resume_sans_entete.csv"
        << "" << Invalide << "CARTE 09/03 BOULANGERIE DU MARCHE" << 3;
}

void TestBankStatement::csvDesBanques() {
    QFETCH(QString, fichier);
    QFETCH(QString, compte);
    QFETCH(qint64, solde);
    QFETCH(QString, libelleCarte);
    QFETCH(int, mois);
    const StatementFile lu = readStatement(fichiers::releve(fichier));
    QCOMPARE(lu.format, StatementFormat::Csv);
    // Checked before releves.at(0), because a file whose columns are not found gives no statement
    // at all. On failure the reader's own explanation is shown.
    QVERIFY2(lu.csv.erreurColonnes.isEmpty(), qPrintable(lu.csv.erreurColonnes));
    const AccountStatement& r = lu.releves.at(0);
    QCOMPARE(r.compte, compte);
    QCOMPARE(r.soldeBanque.value_or(Invalide), solde);
    // Where a balance is expected its day is 15 March 2024, so the date needs no column of its
    // own.
    if (r.soldeBanque)
        QCOMPARE(r.dateSolde, QDate(2024, 3, 15));
    QCOMPARE(r.lignes.size(), size_t(4));
    const std::vector<QDate> jours = {QDate(2024, mois, 4), QDate(2024, mois, 5),
                                      QDate(2024, mois, 8), QDate(2024, mois, 11)};
    // Debits are negative and credits positive, whether the file has one signed column or separate
    // debit and credit columns.
    const std::vector<qint64> montants = {-4520, 185000, -12000, -2390};
    for (std::size_t i = 0; i < 4; ++i) {
        QCOMPARE(r.lignes[i].date, jours[i]);
        QCOMPARE(r.lignes[i].centimes, montants[i]);
    }
    QCOMPARE(r.lignes[3].libelle(), libelleCarte);
}

void TestBankStatement::csvProfilEnregistre() {
    // Created before anything is saved and kept until the end of the test, so the profile is
    // written and read back while this folder is in place.
    TempProgramFolder folder;
    const QString path = fichiers::releve("bnp.csv");
    const StatementFile devine = readStatement(path);
    // Without this check, a profile already present would make the later one prove nothing.
    QVERIFY(!devine.csv.profil);
    CsvColumns choix = devine.csv.choix;
    choix.libelle = 1; // "Libelle court"
    // The profile is filed under the signature of the layout, not the path, so reading a file of
    // the same layout finds it again.
    CsvProfiles::enregistrer(devine.csv.signature, choix);
    const StatementFile relu = readStatement(path);
    QVERIFY(relu.csv.profil);
    // The saved choice must come back whole; a fresh guess would pick the label column found the
    // first time.
    QCOMPARE(relu.csv.choix, choix);
    QCOMPARE(relu.releves.at(0).lignes.at(0).libelle(), QStringLiteral("PRLV SEPA"));
    // Another layout is not touched by that profile.
    QVERIFY(!readStatement(fichiers::releve("fortuneo.csv")).csv.profil);
}

// When the header names nothing known, the reader does not throw: it gives an explanation, no
// statements, and the header line, from which a caller can offer a choice of columns. The two
// columns of numbers make a guess ambiguous.
void TestBankStatement::csvColonnesIntrouvables() {
    const QByteArray texte = "Quand;Quoi;Combien;Autre\n01/02/2024;Pain;-1,20;3,40\n"
                             "02/02/2024;Lait;-0,90;2,50\n";
    const StatementFile lu = readStatementFrom(texte, "maison.csv");
    QVERIFY(!lu.csv.erreurColonnes.isEmpty());
    QVERIFY(lu.releves.empty());
    QCOMPARE(lu.csv.entete, (QStringList{"Quand", "Quoi", "Combien", "Autre"}));
    ReadOptions options;
    // An empty set of columns is put in first, because the optional must hold a value before its
    // members are written. Columns are counted from 0, and those left alone stay unset.
    options.colonnes = CsvColumns{};
    options.colonnes->date = 0;
    options.colonnes->libelle = 1;
    options.colonnes->montant = 2;
    const StatementFile choisi = readStatementFrom(texte, "maison.csv", options);
    QCOMPARE(choisi.releves.at(0).lignes.size(), size_t(2));
    // The second row, -0,90, gives -90: with the columns given, the file that was refused above is
    // read in full.
    QCOMPARE(choisi.releves.at(0).lignes.at(1).centimes, qint64(-90));
}

// Lines above the data that carry a date and an amount but are no operation (an account
// summary) are left out and said, whatever the columns given.
void TestBankStatement::csvLignesAvantLesDonnees_data() {
    QTest::addColumn<QByteArray>("octets");
    QTest::addColumn<bool>("colonnesDonnees");
    QTest::addColumn<int>("lignes");
    QTest::addColumn<QString>("avertissement");
    // The sample starts with one summary line and has no header. The rows below reuse it whole or
    // with that first line replaced.
    const QByteArray resume = fichiers::contenu("resume_sans_entete.csv");
    QTest::newRow("résumé, colonnes trouvées")
        << resume << false << 4 << "La ligne 1 du fichier, avant les opérations, ne se lit pas";
    QTest::newRow("résumé, colonnes données")
        << resume << true << 4 << "La ligne 1 du fichier, avant les opérations, ne se lit pas";
    // mid(indexOf('\n') + 1) drops the first line of the sample, and two summary lines take its
    // place. The warning then uses the plural and lists both numbers.
    QTest::newRow("deux lignes de résumé")
        << QByteArray("Compte courant;****1234;15/03/2024;;-123 456,78\n"
                      "Livret;****5678;15/03/2024;;1 000,00\n") +
               resume.mid(resume.indexOf('\n') + 1)
        << false << 4 << "Les lignes 1, 2 du fichier, avant les opérations, ne se lisent pas";
    // The new first line names columns 0, 3 and 4, the same ones the test gives by hand. A header
    // is expected above the data, so it must cause no warning.
    QTest::newRow("en-tête ordinaire: rien à dire")
        << QByteArray("Date;;;Libellé;Montant\n") + resume.mid(resume.indexOf('\n') + 1) << true
        << 4 << "";
}

void TestBankStatement::csvLignesAvantLesDonnees() {
    QFETCH(QByteArray, octets);
    QFETCH(bool, colonnesDonnees);
    QFETCH(int, lignes);
    QFETCH(QString, avertissement);
    ReadOptions options;
    // Otherwise options.colonnes stays empty and the reader has to find the columns by itself;
    // both ways must leave the summary out.
    if (colonnesDonnees) {
        options.colonnes = CsvColumns{};
        options.colonnes->date = 0;
        options.colonnes->libelle = 3;
        options.colonnes->montant = 4;
    }
    const StatementFile lu = readStatementFrom(octets, "grande_banque.csv", options);
    QVERIFY2(lu.csv.erreurColonnes.isEmpty(), qPrintable(lu.csv.erreurColonnes));
    QCOMPARE(lu.releves.size(), size_t(1));
    const AccountStatement& r = lu.releves[0];
    QCOMPARE(int(r.lignes.size()), lignes);
    QCOMPARE(r.lignes.front().date, QDate(2024, 3, 4));
    QCOMPARE(r.lignes.front().libelle(), QStringLiteral("PRLV SEPA EDF ECHEANCE MARS"));
    // The amount of a summary line taken for an operation would show in this total.
    QCOMPARE(somme(r), qint64(-4520 + 185000 - 12000 - 2390));
    // An empty expectation means no warning of any kind. Otherwise only the beginning of the first
    // warning is compared, since the list is joined in order.
    if (avertissement.isEmpty())
        QCOMPARE(lu.avertissements, QStringList());
    else
        QVERIFY2(lu.avertissements.join(u'|').startsWith(avertissement),
                 qPrintable(lu.avertissements.join(u'|')));
}

// Checks that the warning stays short: of twelve lines left out, the first ten are listed by
// number and the others only counted, "et 2 autres".
void TestBankStatement::csvBeaucoupDeLignesAvantLesDonnees() {
    QByteArray texte;
    for (int k = 0; k < 12; ++k)
        texte += "Livret;****5678;15/03/2024;;1 000,00\n";
    // The days run from 01 to 13, padded to two digits. The last one, 13/03/2024, can only be read
    // day first.
    for (int k = 1; k <= 13; ++k)
        texte += QByteArray::number(k).rightJustified(2, '0') + "/03/2024;;;LOYER;-1,00\n";
    const StatementFile lu = readStatementFrom(texte, "grande_banque.csv");
    QCOMPARE(lu.releves.at(0).lignes.size(), size_t(13));
    QCOMPARE(lu.avertissements,
             QStringList{"Les lignes 1, 2, 3, 4, 5, 6, 7, 8, 9, 10 et 2 autres du fichier, avant "
                         "les opérations, ne se lisent pas comme des opérations : elles sont "
                         "laissées de côté."});
}

// One statement per bank account of the account column, in the order of the file: the
// two sides of a transfer between them never land in one statement.
void TestBankStatement::csvPlusieursComptes() {
    const StatementFile lu = readStatement(fichiers::releve("deux_comptes.csv"));
    // Columns are counted from 0, so the account is in the fourth one.
    QCOMPARE(lu.csv.choix.compte, 3);
    QCOMPARE(lu.releves.size(), size_t(2));
    QCOMPARE(lu.releves[0].compte, QStringLiteral("FR76 0001 1111"));
    QCOMPARE(lu.releves[0].lignes.size(), size_t(4));
    // The -30000 here and the +30000 in the second statement are the two sides of one transfer. In
    // a single statement they would cancel out.
    QCOMPARE(somme(lu.releves[0]), qint64(-4520 + 185000 - 30000 - 12000));
    // Each statement has a period of its own, drawn from its own lines: the first ends on 8 March,
    // the second starts on 6 March.
    QCOMPARE(lu.releves[0].fin, QDate(2024, 3, 8));
    QCOMPARE(lu.releves[1].description(), QStringLiteral("compte FR76 0002 2222, 2 opérations"));
    QCOMPARE(somme(lu.releves[1]), qint64(30000 + 410));
    QCOMPARE(lu.releves[1].debut, QDate(2024, 3, 6));

    // The column is kept with the bank's profile.
    TempProgramFolder folder;
    CsvProfiles::enregistrer(lu.csv.signature, lu.csv.choix);
    // If no profile is found, an empty set of columns is compared instead, so the test fails here
    // without dereferencing an empty optional.
    QCOMPARE(CsvProfiles::trouver(lu.csv.signature).value_or(CsvColumns{}).compte, 3);
}

void TestBankStatement::csvDateDeComptabilisation_data() {
    QTest::addColumn<QString>("entete");
    QTest::addColumn<QDate>("date");
    // Every row reads "02/03/2024;04/03/2024;Pain;-1,20": the header says which is which.
    QTest::newRow("opération, puis comptabilisation")
        << "Date opération;Date de comptabilisation;Libellé;Montant" << QDate(2024, 3, 4);
    // The columns are swapped and the result moves with them, which shows that the name decides
    // and not the position. One header is also written without its accent.
    QTest::newRow("comptabilisation, puis opération")
        << "Date de comptabilisation;Date operation;Libellé;Montant" << QDate(2024, 3, 2);
    QTest::newRow("booking date") << "Transaction date;Booking date;Label;Amount"
                                  << QDate(2024, 3, 4);
    // A value date does not win: the date of the operation is kept, 2 March.
    QTest::newRow("opération et valeur")
        << "Date opération;Date de valeur;Libellé;Montant" << QDate(2024, 3, 2);
}

void TestBankStatement::csvDateDeComptabilisation() {
    QFETCH(QString, entete);
    QFETCH(QDate, date);
    // The header changes from row to row while the line below it stays the same, so a different
    // date can only come from the header.
    const QByteArray texte =
        (entete + QStringLiteral("\n02/03/2024;04/03/2024;Pain;-1,20\n")).toUtf8();
    const StatementFile lu = readStatementFrom(texte, "banque.csv");
    QCOMPARE(lu.releves.at(0).lignes.at(0).date, date);
}

// The rows set out when a label is rebuilt as "Chèque n°" with the number. It needs a debit, a
// number made of digits, and a sign of a cheque in the type or the text. Words that merely repeat
// "cheque" or give another number are dropped; other text is kept.
void TestBankStatement::libelleDuCheque_data() {
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("nom");
    QTest::addColumn<QString>("memo");
    QTest::addColumn<QString>("numero");
    QTest::addColumn<qint64>("centimes");
    QTest::addColumn<QString>("libelle");
    const qint64 debit = -12000;
    // The memo is a number other than that of the line. It is dropped, and the cheque's own number
    // keeps its leading zeros.
    QTest::newRow("mémo d'un autre numéro") << "CHECK"
                                            << "CHEQUE"
                                            << "8123456"
                                            << "0004228" << debit << "Chèque n° 0004228";
    // The type alone does not say it is a cheque; the abbreviation in the name does.
    QTest::newRow("type DEBIT, libellé de chèque") << "DEBIT"
                                                   << "CHQ. 8123456"
                                                   << ""
                                                   << "0004228" << debit << "Chèque n° 0004228";
    // As soon as the memo says something more, the whole text is kept behind the number, even the
    // other number in it.
    QTest::newRow("autre texte gardé")
        << "CHECK"
        << "CHEQUE 8123456"
        << "LOYER AVRIL"
        << "4228" << debit << "Chèque n° 4228 CHEQUE 8123456 LOYER AVRIL";
    // 0004228 and 4228 are the same number once leading zeros are set aside, so the label already
    // names the cheque and stays as it is.
    QTest::newRow("le libellé le nomme déjà") << "CHECK"
                                              << "CHEQUE 0004228"
                                              << ""
                                              << "4228" << debit << "CHEQUE 0004228";
    QTest::newRow("seulement « CHEQUE »") << "CHECK"
                                          << "CHEQUE"
                                          << ""
                                          << "7001234" << debit << "Chèque n° 7001234";
    QTest::newRow("seulement « Chèque n° », type DEBIT")
        << "DEBIT"
        << "Chèque n°"
        << ""
        << "7001234" << debit << "Chèque n° 7001234";
    // The bare word with its slash is dropped, but the word in the memo is kept.
    QTest::newRow("« Chèque/ » et un mot de la banque") << "CHECK"
                                                        << "Chèque/"
                                                        << "DCN"
                                                        << "9" << debit << "Chèque n° 9 DCN";
    QTest::newRow("type CHECK, un nom") << "CHECK"
                                        << "M. DUPONT"
                                        << ""
                                        << "12" << debit << "Chèque n° 12 M. DUPONT";
    // Neither the type nor the text speaks of a cheque, so the number 7 is ignored, and name and
    // memo are simply joined with a blank.
    QTest::newRow("pas un chèque") << "DEBIT"
                                   << "130722 CB****6516"
                                   << "AUCHAN"
                                   << "7" << debit << "130722 CB****6516 AUCHAN";
    // The number contains letters, so it is not taken for a cheque number, and the label is name
    // and memo as they stand.
    QTest::newRow("référence qui n'est pas un numéro") << "CHECK"
                                                       << "CHEQUE"
                                                       << "8123456"
                                                       << "90TE1TI" << debit << "CHEQUE 8123456";
    QTest::newRow("ni nom ni mémo") << "CHECK"
                                    << ""
                                    << ""
                                    << "0004228" << debit << "Chèque n° 0004228";
    // The number of a deposit slip names no cheque.
    QTest::newRow("remise de chèques") << "CHECK"
                                       << "REM CHQ DE 2 CHEQUE(S)"
                                       << ""
                                       << "1234567" << qint64(35000) << "REM CHQ DE 2 CHEQUE(S)";
    QTest::newRow("remise, type DEP") << "DEP"
                                      << "REMISE CHEQUES"
                                      << ""
                                      << "1234567" << qint64(35000) << "REMISE CHEQUES";
    // The amount is negative, so the sign alone does not tell a deposit from a cheque: the words
    // of the label have to.
    QTest::newRow("remise écrite en débit")
        << "DEBIT"
        << "REM CHQ DE 2 CHEQUE(S)"
        << ""
        << "1234567" << qint64(-35000) << "REM CHQ DE 2 CHEQUE(S)";
}

void TestBankStatement::libelleDuCheque() {
    QFETCH(QString, type);
    QFETCH(QString, nom);
    QFETCH(QString, memo);
    QFETCH(QString, numero);
    QFETCH(qint64, centimes);
    // The line is filled by hand, so only the making of the label is tested, without any file
    // format in between.
    BankLine ligne;
    ligne.type = type;
    ligne.nom = nom;
    ligne.memo = memo;
    ligne.numero = numero;
    ligne.centimes = centimes;
    QTEST(ligne.libelle(), "libelle");
}

void TestBankStatement::descriptionDuReleve_data() {
    QTest::addColumn<int>("lignes");
    QTest::addColumn<QString>("compte");
    QTest::addColumn<QString>("description");
    // In French zero takes the singular, so 0 and 1 give "opération" and the plural starts at 2.
    QTest::newRow("aucune") << 0 << "123"
                            << "compte 123, 0 opération";
    QTest::newRow("une") << 1 << "123"
                         << "compte 123, 1 opération";
    QTest::newRow("deux, sans numéro") << 2 << ""
                                       << "relevé sans numéro de compte, 2 opérations";
}

void TestBankStatement::descriptionDuReleve() {
    QFETCH(int, lignes);
    QFETCH(QString, compte);
    AccountStatement releve;
    releve.compte = compte;
    // Only the number of lines matters for the description, so default ones are enough.
    releve.lignes.resize(std::size_t(lignes));
    QTEST(releve.description(), "description");
}

void TestBankStatement::cheminQuiNEstPasUnFichierLisible() {
    QTemporaryDir dir;
    const QString dossier = dir.filePath("Relevés");
    QVERIFY(QDir().mkpath(dossier));
    QVERIFY_THROWS_EXCEPTION(EngineError, readStatement(dossier));
    try {
        // The macro above proves that an EngineError is thrown but does not give access to it, so
        // the call is made again to look at its message. That is why there is no QFAIL here.
        readStatement(dossier);
    } catch (const EngineError& e) {
        QVERIFY2(e.message().contains(QStringLiteral("est un dossier, pas un fichier")),
                 qPrintable(e.message()));
    }

    const QString interdit = dir.filePath("interdit.ofx");
    QFile file(interdit);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(ofx1("1252", "X"));
    file.close();
    // Only the right to write is left, so opening the file for reading is refused to an ordinary
    // user.
    QVERIFY(file.setPermissions(QFileDevice::WriteOwner));
    // An account such as root reads the file in spite of its permissions, and the refusal could
    // not be seen. The check on the folder has already run by then, so the skip loses only this
    // second part.
    if (QFileInfo(interdit).isReadable())
        QSKIP("ce compte lit tous les fichiers (root) : le refus ne se montre pas");
    try {
        readStatement(interdit);
        // Reached only when nothing was thrown: without it, a file wrongly accepted would let the
        // test pass.
        QFAIL("le fichier devait être refusé");
    } catch (const EngineError& e) {
        QCOMPARE(e.message(), QStringLiteral("Le fichier « interdit.ofx » ne peut pas être lu : "
                                             "vous n'avez pas le droit de le lire."));
    }
}

// Each row lists pieces of the message that must all be found. Where a line number is among them,
// it is the one a user would look for in the file.
void TestBankStatement::mauvaisesEntrees_data() {
    QTest::addColumn<QByteArray>("octets");
    QTest::addColumn<QStringList>("attendu");
    const QByteArray bon = fichiers::contenu("ofx1_windows1252.ofx");
    QTest::newRow("vide") << QByteArray() << QStringList{"est vide"};
    // Line ends and blanks alone count as an empty file, with the same message as no bytes at all.
    QTest::newRow("blancs seulement") << QByteArray("\r\n  \n") << QStringList{"est vide"};
    // The length is given because the text contains a zero byte, at which the constructor would
    // otherwise stop. It counts 14 bytes for the header line, 3 control bytes and 5 for the tag:
    // 22.
    QTest::newRow("binaire") << QByteArray("OFXHEADER:100\n\0\x01\x02<OFX>", 22)
                             << QStringList{"données binaires"};
    // The cut leaves tags open, and the message names the outermost one with the line where it was
    // opened.
    QTest::newRow("OFX tronqué") << bon.left(bon.size() * 2 / 3)
                                 << QStringList{"incomplet", "<OFX> ouverte ligne 11"};
    // The cut falls four characters into the tag, after "<TRN", so the file ends inside a tag and
    // not between two.
    QTest::newRow("OFX coupé dans une balise")
        << bon.left(bon.indexOf("<TRNAMT>-120") + 4) << QStringList{"tronqué"};
    QTest::newRow("OFX sans relevé") << QByteArray("<OFX><SIGNONMSGSRSV1></SIGNONMSGSRSV1></OFX>")
                                     << QStringList{"aucun relevé de compte"};
    QTest::newRow("OFX 31 février") << ofx1("1252", "X", "-1.00", "20240231")
                                    << QStringList{"ligne 8", "« 20240231 » n'existe pas"};
    QTest::newRow("OFX montant illisible")
        << ofx1("1252", "X", "12,3,4") << QStringList{"ligne 8", "« 12,3,4 » ne se lit pas"};
    // One impossible date refuses the whole file. Leaving the line out would give a statement with
    // an operation missing.
    QTest::newRow("CSV 31 février")
        << QByteArray("Date;Libellé;Montant\n01/02/2024;A;-1,00\n31/02/2024;B;-2,00\n")
        << QStringList{"ligne 3", "« 31/02/2024 » n'existe pas"};
    // A last line that has a date but no readable amount is an error and is not passed over as a
    // footer.
    QTest::newRow("CSV montant illisible en dernière ligne")
        << QByteArray("Date;Libellé;Montant\n01/02/2024;A;-1,00\n02/02/2024;B;douze\n")
        << QStringList{"ligne 3", "« douze » ne se lit pas"};
    // The second operation has neither debit nor credit. It is refused, not counted as zero.
    QTest::newRow("CSV sans montant")
        << QByteArray("Date;Libellé;Débit;Crédit\n01/02/2024;A;1,00;\n02/02/2024;B;;\n"
                      "03/02/2024;C;;2,00\n")
        << QStringList{"ligne 3", "pas de montant"};
    QTest::newRow("QIF 31 février")
        << QByteArray("!Type:Bank\nD01/02/24\nT-1\n^\nD31/02/24\nT-2\n^\n")
        << QStringList{"ligne 5", "« 31/02/24 » n'existe pas"};
    QTest::newRow("QIF placements")
        << QByteArray("!Type:Invst\nD01/02/24\nT-1\n^\n") << QStringList{"ligne 1", "placement"};
    QTest::newRow("texte quelconque")
        << QByteArray("Bonjour,\nvoici mon relevé.\n") << QStringList{"ni un relevé OFX"};
}

void TestBankStatement::mauvaisesEntrees() {
    QFETCH(QByteArray, octets);
    QFETCH(QStringList, attendu);
    try {
        // The same name is used for every row, whatever the format of the bytes, and the message
        // has to quote it.
        readStatementFrom(octets, "banque.ofx");
        QFAIL("le fichier devait être refusé");
    } catch (const EngineError& e) {
        QVERIFY2(e.message().contains(QStringLiteral("« banque.ofx »")), qPrintable(e.message()));
        for (const QString& part : attendu)
            QVERIFY2(e.message().contains(part), qPrintable(e.message()));
    }
}

void TestBankStatement::fichierTropGros() {
    // A sparse 200 MB file: refused from its size, without reading it.
    QTemporaryDir dir;
    QFile file(dir.filePath("enorme.ofx"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    QVERIFY(file.resize(200LL * 1024 * 1024));
    file.close();
    try {
        readStatement(file.fileName());
        QFAIL("le fichier devait être refusé");
    } catch (const EngineError& e) {
        // The size is counted in units of 1024 * 1024 bytes: the file has 209715200 bytes, and
        // dividing by a million would give 209.
        QVERIFY2(e.message().contains(QStringLiteral("« enorme.ofx » fait 200 Mo")),
                 qPrintable(e.message()));
    }
}

// A total of 0 or an empty label means that the value is not checked for that row. A label
// starting with "ERREUR:" marks a file to be refused, and what follows is looked for in the
// message.
void TestBankStatement::fichiersReels_data() {
    QTest::addColumn<QString>("chemin");
    QTest::addColumn<StatementFormat>("format");
    QTest::addColumn<int>("releves");
    QTest::addColumn<int>("lignes");      // in the first statement
    QTest::addColumn<qint64>("total");    // of the first statement's lines
    QTest::addColumn<QString>("devise");  // of the first statement
    QTest::addColumn<QString>("libelle"); // of its first line; or the error expected
    const auto ofx = StatementFormat::Ofx;
    QTest::newRow("BPACA, deux comptes")
        << "ofxstatement-french/BPACA_OP_20220717.ofx" << ofx << 2 << 61 << qint64(-70216) << "EUR"
        << "130722 CB****6516 AUCHAN SUPER MA30BORDEAUX";
    QTest::newRow("BPACA, FITID repris") << "ofxstatement-french/BPACA_OP_20220717-2.ofx" << ofx
                                         << 2 << 13 << qint64(-15089) << "EUR"
                                         << "";
    QTest::newRow("BPACA, période suivante")
        << "ofxstatement-french/BPACA_OP_20220828.ofx" << ofx << 2 << 69 << qint64(0) << "EUR"
        << "";
    // The label has to stay empty here: the statement has no line, and the test calls front() on
    // the lines as soon as a label is given.
    QTest::newRow("épargne sans mouvement")
        << "ofxstatement-french/46297554894_02092025_04102025.ofx" << ofx << 1 << 0 << qint64(0)
        << "EUR"
        << "";
    QTest::newRow("Caisse d'Épargne CSV") << "beancount-ce/test_csv_importer_statement.csv"
                                          << StatementFormat::Csv << 1 << 7 << qint64(-14036) << ""
                                          << "* OP DEBIT BANQUE";
    // The label follows the same rule as in libelleDuCheque: the number first, then the remaining
    // word from the bank.
    QTest::newRow("Desjardins, en-tête OFX 2 sur SGML")
        << "moneyguru/desjardins.qfx" << ofx << 3 << 17 << qint64(0) << "CAD"
        << "Chèque n° 7 DCN";
    QTest::newRow("ING, 1252 sur une ligne")
        << "moneyguru/ing.qfx" << ofx << 1 << 1 << qint64(10000) << "CAD"
        << "Dépôt 81530219 3893476";
    QTest::newRow("Fortis CSV") << "moneyguru/fortis.csv" << StatementFormat::Csv << 1 << 18
                                << qint64(0) << ""
                                << "";
    QTest::newRow("QIF fins de ligne CR")
        << "moneyguru/chr13_line_sep.qif" << StatementFormat::Qif << 1 << 1 << qint64(1703659) << ""
        << "RBS Cash ISA {G} Transfer to RBS";
    QTest::newRow("QIF dates à points") << "moneyguru/ddmmyyyy_with_dots.qif"
                                        << StatementFormat::Qif << 1 << 1 << qint64(4232) << ""
                                        << "Starting Balance";
    QTest::newRow("OFX 2 virgule décimale")
        << "ofxtools/stmtrs_euro.ofx" << ofx << 1 << 2 << qint64(-50000) << "USD"
        << "Chèque n° 1000";
    QTest::newRow("Nubank, carte, liste jamais fermée")
        << "ofxtools/br_nubank_cc.ofx" << ofx << 1 << 6 << qint64(-128091) << "BRL"
        << "-memo-message-";
    QTest::newRow("balises vides, devise donnée par les lignes")
        << "ofxparse/ofx-v102-empty-tags.ofx" << ofx << 1 << 1 << qint64(1234) << "AUD"
        << "CBA:Transfer";
    QTest::newRow("CDATA") << "ofxparse/suncorp.ofx" << ofx << 1 << 1 << qint64(-1685) << "AUD"
                           << "EFTPOS WDL HANDYWAY ALDI STORE GEELONG WEST VICAU";
    QTest::newRow("exemple de la norme, commentaires")
        << "libofx/ofx_spec201_stmtrs_example.xml" << ofx << 1 << 2 << qint64(-50000) << "USD"
        << "Chèque n° 1000";
    // The test returns after checking the error, so the format, counts, total and currency of this
    // row are not looked at.
    QTest::newRow("fichier abîmé")
        << "libofx/heap-buffer-overflow-2.ofx" << ofx << 0 << 0 << qint64(0) << ""
        << "ERREUR:données binaires";
    QTest::newRow("quatre listes dans un relevé")
        << "bank-statement-import/test_ofx.ofx" << ofx << 2 << 4 << qint64(-36000) << "USD"
        << "Agrolait";
    QTest::newRow("CSV avec soldes autour")
        << "bank-statement-import/meta_data_separated_credit_debit.csv" << StatementFormat::Csv << 1
        << 4 << qint64(106932) << ""
        << "LABEL 1 DETAILS 1";
}

void TestBankStatement::fichiersReels() {
    const QString dossier = fichiers::banque();
    // The real files are optional: without their folder the rows are reported as skipped, not
    // failed.
    if (dossier.isEmpty())
        QSKIP("les relevés réels (../shared/bank-files) ne sont pas là");
    QFETCH(QString, chemin);
    QFETCH(StatementFormat, format);
    QFETCH(int, releves);
    QFETCH(int, lignes);
    QFETCH(qint64, total);
    QFETCH(QString, devise);
    QFETCH(QString, libelle);
    const QString path = QDir(dossier).filePath(chemin);
    if (libelle.startsWith(QStringLiteral("ERREUR:"))) {
        try {
            readStatement(path);
            QFAIL("le fichier devait être refusé");
        } catch (const EngineError& e) {
            // mid(7) removes the seven characters of "ERREUR:" and leaves the text expected in the
            // message.
            QVERIFY2(e.message().contains(libelle.mid(7)), qPrintable(e.message()));
        }
        return;
    }
    const StatementFile lu = readStatement(path);
    QCOMPARE(lu.format, format);
    QCOMPARE(int(lu.releves.size()), releves);
    // front() is valid because the number of statements has just been compared, and the rows that
    // get this far expect at least one.
    const AccountStatement& r = lu.releves.front();
    QCOMPARE(int(r.lignes.size()), lignes);
    if (total != 0)
        QCOMPARE(somme(r), total);
    // Unlike the total and the label, the currency is compared even when empty: the CSV and QIF
    // rows expect none.
    QCOMPARE(r.devise, devise);
    if (!libelle.isEmpty())
        QCOMPARE(r.lignes.front().libelle(), libelle);
}

// Makes a main with a QCoreApplication, so the tests run without a display. The class is defined
// in a .cpp file, so the code moc generates for it has to be included below.
QTEST_GUILESS_MAIN(TestBankStatement)
#include "tst_BankStatement.moc"
