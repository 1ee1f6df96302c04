/*
 * Checks the whole path of a bank import: a statement is read, prepareImport() gives each of its
 * lines a state by comparing it with the account and its import journal, and
 * ImportJournal::appliquer() writes what the plan says. The tests generate small OFX, QIF and CSV
 * files or take stored ones, often importing one file to fill the journal and then checking how a
 * second one is classed. Preparing and applying are separate steps, so a plan can be altered
 * between them, or grow stale. Each test runs on its own program folder and its own folder of
 * statements, which makes the order of imports within a test the only history that counts.
 */
#include "AmountText.h"
#include "Backups.h"
#include "BankStatement.h"
#include "BankText.h"
#include "Conventions.h"
#include "EngineError.h"
#include "ImportJournal.h"
#include "ImportPlan.h"
#include "OperationTypes.h"
#include "StatementFiles.h"
#include "TableDump.h"
#include "TempProgramFolder.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace engine;

// Lets the data tables hold LineState columns, alone or in a QList, and lets QFETCH read them
// back.
Q_DECLARE_METATYPE(engine::LineState)

class TestImportPlan : public QObject {
    Q_OBJECT
private slots:
    // QtTest calls init() and cleanup() around each test and around each row of a data-driven one,
    // so every row starts from an empty journal.
    void init();
    void cleanup();

    void importPuisReimport();
    // A slot whose name ends in _data fills the table of the slot named without that ending, which
    // then runs once per row.
    void telechargementsQuiSeChevauchent_data();
    void telechargementsQuiSeChevauchent();
    void reprendreUneLigneSansDouteImportee();
    void numeroDeLaBanque_data();
    void numeroDeLaBanque();
    void conflit();
    void memeChequeDeuxFormats_data();
    void memeChequeDeuxFormats();
    void rapprochement_data();
    void rapprochement();
    void uneOperationPourUneLigne();
    void rapprocheeGardeLaSaisie();
    void totalCarteDiffere();
    void carteADebitDiffere();
    void carteApresLeTotal();
    void deuxComptesBancairesDansUnCompte();
    void journalDUneVersionPrecedente();
    void choisirUneAutreOperation();
    void annulerLeDernierImport();
    void supprimerUneOperationOublieSonIdentite();
    void libelleLong();
    void categorieDevinee();
    void soldeDeLaBanque();
    void soldesAvant2000();
    void refus_data();
    void refus();
    void rienNEstEcritSiLaSauvegardeEchoue();
    void planPerime();
    void fichiersReels();

private:
    // Held by pointer so that init() can build a new folder for each run and cleanup() can destroy
    // it at a known moment.
    std::unique_ptr<TempProgramFolder> m_folder;
    std::unique_ptr<QTemporaryDir> m_files;
    // Reads m_folder, so it can be called only between init() and cleanup().
    QString courant() const { return m_folder->file(QStringLiteral("Data/Compte/Courant.DB")); }
    QString ecrire(const QString& name, const QByteArray& bytes) const;
};

namespace {

// The texts go into the OFX file as they stand, so they must already be in OFX form: a signed
// amount with a decimal point, as in "-3.50".
struct Ligne {
    QString date; // yyyymmdd
    QString montant;
    // When empty, the FITID tag is left out altogether, which is how a line without a bank number
    // is made.
    QString fitid;
    QString nom;
    // The default lets most lines be written with four values. An empty number leaves the CHECKNUM
    // tag out.
    QString numero = {};
};

// Builds a statement of one bank account in the SGML form of OFX, where a value tag needs no
// closing tag. The defaults put the files of a test in the same bank account, "123", and in euros.
// A test passes another account or currency when that difference is what it checks.
QByteArray ofx(const QList<Ligne>& lignes, const QString& compte = "123",
               const QString& devise = "EUR", const QString& solde = {}) {
    QString body;
    for (const Ligne& l : lignes) {
        // Both values go in with one arg() call, which replaces the markers in a single pass, so a
        // percent sign inside a value is not taken for a marker.
        body += QStringLiteral("<STMTTRN>\n<DTPOSTED>%1\n<TRNAMT>%2\n").arg(l.date, l.montant);
        if (!l.fitid.isEmpty())
            body += QStringLiteral("<FITID>%1\n").arg(l.fitid);
        if (!l.numero.isEmpty())
            body += QStringLiteral("<CHECKNUM>%1\n").arg(l.numero);
        body += QStringLiteral("<NAME>%1\n</STMTTRN>\n").arg(l.nom);
    }
    // Without a balance the whole block is missing, not a balance of zero. The date is fixed at 31
    // March 2024, and soldesAvant2000() replaces that text in the finished bytes to get another
    // one.
    QString ledger;
    if (!solde.isEmpty())
        ledger = QStringLiteral("<LEDGERBAL><BALAMT>%1<DTASOF>20240331</LEDGERBAL>").arg(solde);
    return QStringLiteral("OFXHEADER:100\nDATA:OFXSGML\nCHARSET:1252\n\n<OFX><BANKMSGSRSV1>"
                          "<STMTTRNRS><STMTRS><CURDEF>%1<BANKACCTFROM><ACCTID>%2"
                          "<ACCTTYPE>CHECKING</BANKACCTFROM><BANKTRANLIST>\n%3</BANKTRANLIST>%4"
                          "</STMTRS></STMTTRNRS></BANKMSGSRSV1></OFX>\n")
        .arg(devise, compte, body, ledger)
        .toUtf8();
}

// Each text is a whole line already in the file's form: day first, comma for the decimals. A label
// holding a semicolon must come in quotes, as memeChequeDeuxFormats_data() does, or it would be
// split into two columns.
QByteArray csv(const QStringList& lignes) {
    return (QStringLiteral("Date;Libellé;Montant\n") + lignes.join(u'\n') + u'\n').toUtf8();
}

// Reads the file again at each call and compares it with the account as it is at that moment, so
// calling it after an import shows what the journal has learnt. The last argument picks one
// statement in a file that holds several.
ImportPlan preparer(const QString& path, const QString& compte = QStringLiteral("Courant"),
                    std::size_t releve = 0) {
    return prepareImport(readStatement(path), releve, compte);
}

// Keeps the order of the plan, so one comparison with an expected list checks both the states and
// which line has which.
QList<LineState> etats(const ImportPlan& plan) {
    QList<LineState> out;
    for (const PlanLine& l : plan.lignes)
        out << l.etat;
    return out;
}

// Opens its own read-only connection at each call, so it sees only what was committed. The query
// must yield one integer. On a missing table it throws, hence aUneTable() for tests that expect no
// table.
int compter(const QString& file, const char* sql) {
    SQLite::Database db(file.toStdString(), SQLite::OPEN_READONLY);
    return db.execAndGet(sql).getInt();
}

// Asks the catalogue of the database rather than the table itself, so an absent table gives false
// instead of an exception.
bool aUneTable(const QString& file, const char* name) {
    SQLite::Database db(file.toStdString(), SQLite::OPEN_READONLY);
    SQLite::Statement q(db, "SELECT count(*) FROM sqlite_master WHERE name = ?");
    q.bind(1, name);
    q.executeStep();
    return q.getColumn(0).getInt() > 0;
}

// Writes with the ordinary backup step. rienNEstEcritSiLaSauvegardeEchoue() calls the journal
// directly to put a failing step in its place.
ImportResult appliquer(const ImportPlan& plan) {
    return ImportJournal::appliquer(plan, Backups::beforeWrite());
}

using Row = TempProgramFolder::Row;
// As the tests below use them: a Nouvelle line adds an operation, a DejaImportee line is skipped,
// and a Rapprochee line ticks an operation already in the account. AVerifier has a candidate and
// Conflit a number already given to another line; both stay inactive until activer() turns them
// on.
const LineState Nouvelle = LineState::Nouvelle;
const LineState Deja = LineState::DejaImportee;
const LineState Rapprochee = LineState::Rapprochee;
const LineState AVerifier = LineState::AVerifier;
const LineState Conflit = LineState::Conflit;

} // namespace

void TestImportPlan::init() {
    m_folder = std::make_unique<TempProgramFolder>();
    m_files = std::make_unique<QTemporaryDir>();
}

// Runs after a failed check too, so the temporary folders are removed either way.
void TestImportPlan::cleanup() {
    m_files.reset();
    m_folder.reset();
}

// Returns the full path, which preparer() needs. Writing the same name twice in a test replaces
// the first file.
QString TestImportPlan::ecrire(const QString& name, const QByteArray& bytes) const {
    const QString path = m_files->filePath(name);
    QFile file(path);
    // A short write counts as a failure too. The QtTest macros leave a function with a bare
    // return, which this one cannot do since it gives back a path, so a failure ends the whole
    // run.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("écriture impossible");
    return path;
}

void TestImportPlan::importPuisReimport() {
    const QString path = fichiers::releve("ofx1_windows1252.ofx");
    ImportPlan plan = preparer(path);
    QCOMPARE(etats(plan), (QList<LineState>{Nouvelle, Nouvelle, Nouvelle, Nouvelle}));
    QCOMPARE(plan.totaux().ajouts, 4);
    QVERIFY(!aUneTable(courant(), "ImportLignes")); // preparing writes nothing

    const ImportResult fait = appliquer(plan);
    QCOMPARE(fait.ajoutees, 4);
    // Added operations arrive already ticked with "X", since the bank has confirmed them, and with
    // the accents of their labels intact.
    QCOMPARE(dumpTable(courant(), "Val, Date, Description, Prix, Type"),
             (QStringList{"X|2024-03-04|Prélèvement EDF Échéance mars|-45.2|immédiat",
                          "X|2024-03-05|VIR Crédit Agricole Salaire février|1850.0|immédiat",
                          "X|2024-03-08|CHEQUE 0004512|-120.0|immédiat",
                          "X|2024-03-11|CB BOULANGERIE DU MARCHÉ FACT 090324|-23.9|immédiat"}));
    // One journal line per statement line: this is what lets the next reading recognise them.
    QCOMPARE(compter(courant(), "SELECT count(*) FROM ImportLignes"), 4);

    const ImportPlan encore = preparer(path);
    QCOMPARE(etats(encore), (QList<LineState>{Deja, Deja, Deja, Deja}));
    QCOMPARE(encore.totaux().ajouts, 0);
    QCOMPARE(encore.totaux().ignorees, 4);
    // A plan with nothing to add or tick can still be applied without an error.
    QCOMPARE(appliquer(encore).ajoutees, 0);
    QCOMPARE(m_folder->rowCount("Courant"), 4);
    // The second, empty import leaves no record, so the last import on record is still the one
    // that wrote something.
    QCOMPARE(compter(courant(), "SELECT count(*) FROM Imports"), 1);
}

// Each row gives a file already imported, a second one that overlaps it, and the state expected
// for each line of the second.
void TestImportPlan::telechargementsQuiSeChevauchent_data() {
    QTest::addColumn<QByteArray>("premier");
    QTest::addColumn<QByteArray>("second");
    QTest::addColumn<QList<LineState>>("attendu");
    // F2 is in both files, so only F3 is new.
    QTest::newRow("OFX, par FITID")
        << ofx({{"20240301", "-3.50", "F1", "CAFE"}, {"20240302", "-10.00", "F2", "PAIN"}})
        << ofx({{"20240302", "-10.00", "F2", "PAIN"}, {"20240303", "-5.00", "F3", "JOURNAL"}})
        << QList<LineState>{Deja, Nouvelle};
    // Identical lines are counted, not merged. The first file holds two coffees and the second
    // three of the same day, amount and label: two are known and the third is another purchase.
    QTest::newRow("CSV, deux cafés le même jour")
        << csv({"01/03/2024;CAFE;-3,50", "01/03/2024;CAFE;-3,50"})
        << csv({"01/03/2024;CAFE;-3,50", "01/03/2024;CAFE;-3,50", "01/03/2024;CAFE;-3,50",
                "02/03/2024;PAIN;-1,20"})
        << QList<LineState>{Deja, Deja, Nouvelle, Nouvelle};
    // A repeated FITID does not make two lines one: the same counting applies as without numbers,
    // and the third coffee is new.
    QTest::newRow("OFX, deux cafés sous un même FITID")
        << ofx({{"20240301", "-3.50", "F1", "CAFE"}, {"20240301", "-3.50", "F1", "CAFE"}})
        << ofx({{"20240301", "-3.50", "F1", "CAFE"},
                {"20240301", "-3.50", "F1", "CAFE"},
                {"20240301", "-3.50", "F1", "CAFE"}})
        << QList<LineState>{Deja, Deja, Nouvelle};
    // Without numbers, the day, amount and label decide, and the label is compared without regard
    // to case or accents: "Café" is the known "CAFE". That uses up the only known line, so the
    // second one is new.
    QTest::newRow("OFX sans FITID, par la clé")
        << ofx({{"20240301", "-3.50", "", "CAFE"}})
        << ofx({{"20240301", "-3.50", "", "Café"}, {"20240301", "-3.50", "", "CAFE"}})
        << QList<LineState>{Deja, Nouvelle};
    // The CSV gave no FITID, so lines are recognised by likeness: same amount, one or two days
    // apart, a word in common. Each known line serves once: F1 takes the bakery line of 1 March,
    // so F3, of the same amount and shop, is new.
    QTest::newRow("CSV puis OFX, autres libellés, autres jours")
        << csv({"01/03/2024;CB BOULANGERIE MARCHE 28/02;-3,50", "02/03/2024;PRLV EDF;-45,20"})
        << ofx({{"20240302", "-3.50", "F1", "PAIEMENT CARTE BOULANGERIE DU MARCHE"},
                {"20240304", "-45.20", "F2", "PRELEVEMENT SEPA EDF"},
                {"20240303", "-3.50", "F3", "BOULANGERIE DU MARCHE"}})
        << QList<LineState>{Deja, Deja, Nouvelle};
    // Likeness is not tried when both files number their lines. Same amount, same label and one
    // day apart would otherwise pass for the same coffee.
    QTest::newRow("OFX puis OFX: les FITID décident seuls")
        << ofx({{"20240301", "-3.50", "F1", "CAFE"}}) << ofx({{"20240302", "-3.50", "F2", "CAFE"}})
        << QList<LineState>{Nouvelle};
    QTest::newRow("CSV puis OFX des mêmes lignes")
        << csv({"01/03/2024;CAFE;-3,50"}) << ofx({{"20240301", "-3.50", "F9", "CAFE"}})
        << QList<LineState>{Deja};
}

void TestImportPlan::telechargementsQuiSeChevauchent() {
    QFETCH(QByteArray, premier);
    QFETCH(QByteArray, second);
    QFETCH(QList<LineState>, attendu);
    // This import fills the journal, and the states of the second file depend on it alone.
    appliquer(preparer(ecrire("premier.txt", premier)));
    const int avant = m_folder->rowCount("Courant");
    const ImportPlan plan = preparer(ecrire("second.txt", second));
    QCOMPARE(etats(plan), attendu);
    // A line already imported names the operation of the account that it is.
    const std::vector<AccountOperation> operations = ImportJournal::operations("Courant");
    // The states alone would not show that a known line points at the right operation, so each one
    // is traced back to its row in the account.
    for (const PlanLine& l : plan.lignes) {
        if (l.etat != Deja)
            continue;
        // Searched by row id, because two coffees of the same day, amount and label could not be
        // told apart by their text.
        const auto op =
            std::find_if(operations.cbegin(), operations.cend(),
                         [&](const AccountOperation& o) { return o.rowId == l.dejaLa.rowId; });
        QVERIFY(op != operations.cend());
        QCOMPARE(l.dejaLa.texte(), op->texte());
        QCOMPARE(op->centimes, l.banque.centimes);
        QVERIFY2(l.remarque.contains(QStringLiteral("Opération du compte : ") + op->texte()),
                 qPrintable(l.remarque));
    }
    appliquer(plan);
    // The known lines must write nothing: only the Nouvelle ones raise the count.
    QCOMPARE(m_folder->rowCount("Courant"), avant + int(attendu.count(Nouvelle)));
}

void TestImportPlan::reprendreUneLigneSansDouteImportee() {
    // A CSV line has no FITID, so the OFX line that follows can be linked to it only by its
    // amount, day and wording.
    appliquer(preparer(ecrire("a.csv", csv({"01/03/2024;CB BOULANGERIE 28/02;-3,50"}))));
    ImportPlan plan =
        preparer(ecrire("b.ofx", ofx({{"20240302", "-3.50", "F1", "PAIEMENT CARTE BOULANGERIE"}})));
    PlanLine& l = plan.lignes.at(0);
    QCOMPARE(l.etat, Deja);
    QVERIFY(!l.active);
    // The remark says "Sans doute" because the link is a likeness. A line known by its number gets
    // "Déjà importée le", as numeroDeLaBanque_data() shows.
    QVERIFY2(l.remarque.startsWith(QStringLiteral("Sans doute déjà importée le ")),
             qPrintable(l.remarque));
    QVERIFY(l.remarque.contains(QStringLiteral("« CB BOULANGERIE 28/02 » du 01/03/2024")));
    // Only by likeness: the user may take it as another operation.
    plan.activer(0, true);
    // Activating a line already imported turns it into an addition, so the account ends with both
    // operations.
    QCOMPARE(plan.totaux().ajouts, 1);
    QCOMPARE(appliquer(plan).ajoutees, 1);
    QCOMPARE(m_folder->rowCount("Courant"), 2);
}

// A known FITID is not proof by itself, since a bank may give it again. These rows fix how amount,
// day and label settle the matter: the same line, a conflict to show to the user, or a new line
// with a remark.
void TestImportPlan::numeroDeLaBanque_data() {
    QTest::addColumn<QByteArray>("premier");
    QTest::addColumn<QByteArray>("second");
    QTest::addColumn<QList<LineState>>("attendu");
    QTest::addColumn<QString>("remarque"); // of the second file's first line
    // The March file that most rows import first. Its numbers 0, 1 and 2 are plain enough to come
    // back in a later file.
    const QByteArray mars = ofx({{"20240301", "1850.00", "0", "VIR SALAIRE"},
                                 {"20240305", "-32.40", "1", "PRLV ASSURANCE AUTO"},
                                 {"20240310", "-45.20", "2", "PRLV EDF"}});
    // The next month, numbered afresh from 0: a salary and an insurance of the same
    // amounts, an electricity bill of another amount.
    QTest::newRow("numérotés à nouveau chaque mois")
        << mars
        << ofx({{"20240401", "1850.00", "0", "VIR SALAIRE"},
                {"20240405", "-32.40", "1", "PRLV ASSURANCE AUTO"},
                {"20240410", "-51.70", "2", "PRLV EDF"}})
        << QList<LineState>{Nouvelle, Nouvelle, Nouvelle}
        << "La banque a réutilisé le numéro 0, déjà donné à la ligne « VIR SALAIRE » du "
           "01/03/2024, de 1850";
    // Number and amount agree three days apart, so it is the same line, even though the label has
    // changed.
    QTest::newRow("même montant, trois jours après")
        << mars << ofx({{"20240304", "1850.00", "0", "VIREMENT SALAIRE MARS"}})
        << QList<LineState>{Deja} << "Déjà importée le ";
    // Amount and label differ and the days are a week apart, 3 March against 10 March: nothing but
    // the number links the lines, so this one is new.
    QTest::newRow("autre montant, autre jour, autre libellé")
        << mars << ofx({{"20240303", "-12.00", "2", "CB CAFE"}}) << QList<LineState>{Nouvelle}
        << "La banque a réutilisé le numéro 2";
    // The same day is enough to raise a doubt, even with another label: the line may be the known
    // one with a corrected amount.
    QTest::newRow("autre montant, même jour")
        << mars << ofx({{"20240310", "-46.00", "2", "CB PHARMACIE"}}) << QList<LineState>{Conflit}
        << "La banque a déjà donné le numéro 2 à la ligne « PRLV EDF »";
    // Here the days differ by two, but the label is the same, which again leaves a doubt.
    QTest::newRow("autre montant, même libellé, deux jours après")
        << mars << ofx({{"20240312", "-46.00", "2", "PRLV EDF"}}) << QList<LineState>{Conflit}
        << "La banque a déjà donné le numéro 2";
    // The same label a month later is the next bill, not a correction, so it is no conflict.
    QTest::newRow("autre montant, même libellé, un mois après")
        << mars << ofx({{"20240410", "-46.00", "2", "PRLV EDF"}}) << QList<LineState>{Nouvelle}
        << "La banque a réutilisé le numéro 2";
    // A number has meaning only within its bank account: number 1 of account 456 has nothing to do
    // with number 1 of account 123, so there is not even a remark.
    QTest::newRow("même numéro dans un autre compte bancaire")
        << mars << ofx({{"20240305", "-32.40", "1", "CB GARAGE"}}, "456")
        << QList<LineState>{Nouvelle} << "";
    // One number on three lines of a single file. Only the first has the amount of the known line;
    // the two others are judged on their own and do not conflict with each other.
    QTest::newRow("numéro repris dans le fichier")
        << ofx({{"20240301", "-3.50", "F1", "CAFE"}})
        << ofx({{"20240305", "-3.50", "F1", "CAFE"},
                {"20240415", "-99.00", "F1", "AUTRE"},
                {"20240416", "-7.00", "F1", "ENCORE"}})
        << QList<LineState>{Deja, Nouvelle, Nouvelle} << "Déjà importée le ";
}

void TestImportPlan::numeroDeLaBanque() {
    QFETCH(QByteArray, premier);
    QFETCH(QByteArray, second);
    QFETCH(QList<LineState>, attendu);
    QFETCH(QString, remarque);
    appliquer(preparer(ecrire("premier.ofx", premier)));
    const int avant = m_folder->rowCount("Courant");
    ImportPlan plan = preparer(ecrire("second.ofx", second));
    // Needed by the row whose second file comes from bank account 456: appliquer() throws when a
    // mix of bank accounts has not been accepted.
    plan.melangeAccepte = true;
    QCOMPARE(etats(plan), attendu);
    // An empty expectation means that there must be no remark at all. Otherwise only the beginning
    // is compared.
    QVERIFY2(remarque.isEmpty() ? plan.lignes[0].remarque.isEmpty()
                                : plan.lignes[0].remarque.startsWith(remarque),
             qPrintable(plan.lignes[0].remarque));
    QCOMPARE(plan.totaux().conflits, int(attendu.count(Conflit)));
    appliquer(plan);
    // Conflicts are left inactive by the plan, so they add nothing.
    QCOMPARE(m_folder->rowCount("Courant"), avant + int(attendu.count(Nouvelle)));
    // What came in is known the next time, under the same numbers.
    QVERIFY(preparer(m_files->filePath("second.ofx")).totaux().ajouts == 0);
}

// Follows a conflict to its end: left aside by default, then taken by the user, then recognised
// like any other imported line.
void TestImportPlan::conflit() {
    m_folder->addRows("Courant", {Row{{}, QDate(2024, 3, 1), "Café du matin", "Loisirs", -3.5}});
    // This ticks the coffee entered by hand instead of adding one, so number F1 now belongs to an
    // operation that has the user's wording, not the bank's.
    appliquer(preparer(ecrire("a.ofx", ofx({{"20240301", "-3.50", "F1", "CAFE"}}))));
    ImportPlan plan = preparer(ecrire(
        "b.ofx", ofx({{"20240301", "-4.20", "F1", "CAFE"}, {"20240302", "-8.00", "F2", "PAIN"}})));
    QCOMPARE(etats(plan), (QList<LineState>{Conflit, Nouvelle}));
    const PlanLine& l = plan.lignes[0];
    QVERIFY(!l.active);
    // The operation of the account that holds the number, as the user knows it.
    QCOMPARE(l.conflitAvec,
             QStringLiteral("01/03/2024 Café du matin ") + BankText::texteMontant(-350));
    // The remark quotes the bank's own line, "CAFE", whereas conflitAvec quotes the operation of
    // the account, "Café du matin".
    QVERIFY2(l.remarque.startsWith(QStringLiteral("La banque a déjà donné le numéro F1 à la "
                                                  "ligne « CAFE » du 01/03/2024, de -3")),
             qPrintable(l.remarque));
    // An inactive conflict is counted twice over, as a conflict and as an ignored line. Activating
    // it takes it out of the conflicts.
    QCOMPARE(plan.totaux().conflits, 1);
    QCOMPARE(plan.totaux().ignorees, 1);

    // Taken by the user: a new operation, known as such from then on.
    plan.activer(0, true);
    QCOMPARE(plan.totaux().conflits, 0);
    QCOMPARE(appliquer(plan).ajoutees, 2);
    // The second row is the new coffee at -4.20. The first, at -3.50, has kept its amount, so
    // taking a conflict does not overwrite the operation that held the number.
    QCOMPARE(dumpTable(courant(), "Date, Prix").at(1), QStringLiteral("2024-03-01|-4.2"));
    // F1 now stands for two lines of different amounts, and the file must still find its own.
    QCOMPARE(etats(preparer(m_files->filePath("b.ofx"))), (QList<LineState>{Deja, Deja}));
}

// A cheque number is a stronger link than a label or a FITID. Each row imports one cheque, then
// reads it again from another format or under another wording.
void TestImportPlan::memeChequeDeuxFormats_data() {
    QTest::addColumn<QByteArray>("premier");
    QTest::addColumn<QByteArray>("second");
    QTest::addColumn<LineState>("etat");
    const QByteArray releveOfx = ofx({{"20240304", "-120.00", "A7", "Chèque n° 364963", "364963"}});
    // QIF gives the number in its own field, N, here without any payee, so the cheque has no label
    // from the bank.
    const auto qif = [](const char* date, const char* numero) {
        return QStringLiteral("!Type:Bank\nD%1\nT-120.00\nN%2\n^\n").arg(date, numero).toUtf8();
    };
    // The quotes keep the semicolon of "CHQ; 364963" inside the label. CSV has no field for the
    // number, which must be read from that text.
    const auto releveCsv = [](const char* date, const char* libelle) {
        return csv({QStringLiteral("%1;\"%2\";-120,00").arg(date, libelle)});
    };
    QTest::newRow("OFX puis QIF") << releveOfx << qif("05/03/2024", "364963") << Deja;
    // The leading zero does not count: 0364963 and 364963 are the same cheque.
    QTest::newRow("QIF puis OFX") << qif("02/03/2024", "0364963") << releveOfx << Deja;
    QTest::newRow("OFX puis CSV") << releveOfx << releveCsv("04/03/2024", "CHQ; 364963") << Deja;
    QTest::newRow("CSV puis OFX") << releveCsv("06/03/2024", "CHEQUE N.364963") << releveOfx
                                  << Deja;
    // Two OFX files with different FITIDs would normally be two operations, as
    // telechargementsQuiSeChevauchent_data() shows. The shared cheque number overrides that.
    QTest::newRow("OFX puis OFX numéroté autrement")
        << releveOfx << ofx({{"20240305", "-120.00", "B2", "CHEQUE", "364963"}}) << Deja;
    // The same day and amount do not outweigh a different cheque number.
    QTest::newRow("autre chèque du même montant")
        << releveOfx << qif("04/03/2024", "364964") << Nouvelle;
    // Number and amount agree, but ten days are too many. The cheques recognised in this table are
    // at most two days apart.
    QTest::newRow("même numéro, dix jours après")
        << releveOfx << qif("14/03/2024", "364963") << Nouvelle;
    // The number does not suffice either when the amount differs.
    QTest::newRow("même numéro, autre montant")
        << releveOfx << QByteArray("!Type:Bank\nD04/03/2024\nT-12.00\nN364963\n^\n") << Nouvelle;

    // The bank names the cheque only "cheque" and gives its number apart.
    const QByteArray ofxCheque = ofx({{"20240304", "-120.00", "A7", "CHEQUE", "364963"}});
    // The same cheque with extra letters after the word: the label still carries no number, which
    // must come from CHECKNUM.
    const QByteArray ofxDcn = ofx({{"20240304", "-120.00", "A7", "Chèque/ DCN", "364963"}});
    // The payee field says only "CHEQUE", so the number is found in the N field alone.
    const QByteArray qifCheque("!Type:Bank\nD03/03/2024\nT-120.00\nN364963\nPCHEQUE\n^\n");
    const QByteArray csvChq = releveCsv("05/03/2024", "CHQ. 364963");
    // The rows from here on take most pairs of formats in both orders, because the number must be
    // found both in the line being read and in what the journal kept of the earlier one.
    QTest::newRow("OFX « CHEQUE » puis CSV") << ofxCheque << csvChq << Deja;
    QTest::newRow("CSV puis OFX « CHEQUE »") << csvChq << ofxCheque << Deja;
    QTest::newRow("OFX « CHEQUE » puis QIF") << ofxCheque << qif("05/03/2024", "364963") << Deja;
    QTest::newRow("QIF « CHEQUE » puis OFX « CHEQUE »") << qifCheque << ofxCheque << Deja;
    QTest::newRow("QIF « CHEQUE » puis CSV") << qifCheque << csvChq << Deja;
    QTest::newRow("CSV puis QIF « CHEQUE »") << csvChq << qifCheque << Deja;
    QTest::newRow("OFX « Chèque/ DCN » puis CSV") << ofxDcn << csvChq << Deja;
    QTest::newRow("CSV puis OFX « Chèque/ DCN »") << csvChq << ofxDcn << Deja;
    QTest::newRow("OFX « CHEQUE », autre chèque du même montant")
        << ofxCheque << releveCsv("05/03/2024", "CHQ. 364964") << Nouvelle;
}

void TestImportPlan::memeChequeDeuxFormats() {
    QFETCH(QByteArray, premier);
    QFETCH(QByteArray, second);
    QFETCH(LineState, etat);
    appliquer(preparer(ecrire("premier.txt", premier)));
    const ImportPlan plan = preparer(ecrire("second.txt", second));
    QCOMPARE(plan.lignes.size(), size_t(1));
    QCOMPARE(plan.lignes[0].etat, etat);
    // The remark must name the number, which shows that the cheque was recognised by it and not by
    // a mere likeness of amount and day.
    if (etat == Deja)
        QVERIFY2(plan.lignes[0].remarque.contains(QStringLiteral("le chèque n° 364963")),
                 qPrintable(plan.lignes[0].remarque));
    QCOMPARE(appliquer(plan).ajoutees, etat == Nouvelle ? 1 : 0);
}

// Each row puts one unticked operation in the account and reads one statement line, to fix how far
// apart the two may be. An exact match is ticked at once, a doubtful one waits for the user, and a
// distant one is not used.
void TestImportPlan::rapprochement_data() {
    QTest::addColumn<QDate>("jour");
    QTest::addColumn<double>("prix");
    QTest::addColumn<QString>("description");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QByteArray>("releve");
    QTest::addColumn<LineState>("etat");
    const QString imm = TypeImmediat;
    const QString dif = TypeDiffere;
    // Every line has the number F1: no import comes before it, so the number cannot influence the
    // result.
    const auto ligne = [](const char* date, const char* montant, const char* nom,
                          const char* numero = "") {
        return ofx({{date, montant, "F1", nom, numero}});
    };
    QTest::newRow("même jour, même montant")
        << QDate(2024, 3, 4) << -45.2 << "EDF" << imm << ligne("20240304", "-45.20", "PRLV EDF")
        << Rapprochee;
    // "Électricité" and "PRLV EDF" have no word in common: the exact amount within three days is
    // enough.
    QTest::newRow("trois jours après") << QDate(2024, 3, 1) << -45.2 << "Électricité" << imm
                                       << ligne("20240304", "-45.20", "PRLV EDF") << Rapprochee;
    // From 23 February to 4 March is ten days in 2024, a leap year. With no common word, that is
    // too far to tick without asking.
    QTest::newRow("dix jours après") << QDate(2024, 2, 23) << -45.2 << "Électricité" << imm
                                     << ligne("20240304", "-45.20", "PRLV EDF") << AVerifier;
    // The same ten days are accepted when the labels agree, "Prélèvement" being taken for "PRLV".
    QTest::newRow("dix jours après, même libellé")
        << QDate(2024, 2, 23) << -45.2 << "Prélèvement EDF" << imm
        << ligne("20240304", "-45.20", "PRLV EDF") << Rapprochee;
    // An amount 0.20 away is offered, never ticked by itself, even on the same day with the same
    // word. The next row, at 60.00 against 45.20, is too far to be offered.
    QTest::newRow("montant proche") << QDate(2024, 3, 4) << -45.0 << "EDF" << imm
                                    << ligne("20240304", "-45.20", "PRLV EDF") << AVerifier;
    QTest::newRow("autre montant") << QDate(2024, 3, 4) << -60.0 << "EDF" << imm
                                   << ligne("20240304", "-45.20", "PRLV EDF") << Nouvelle;
    // A credit cannot match a debit, whatever the day and label.
    QTest::newRow("signe opposé") << QDate(2024, 3, 4) << 45.2 << "EDF" << imm
                                  << ligne("20240304", "-45.20", "PRLV EDF") << Nouvelle;
    // From 20 January to 4 March is 44 days, just over the 42 of six weeks, so the common word
    // "EDF" no longer helps.
    QTest::newRow("plus de six semaines") << QDate(2024, 1, 20) << -45.2 << "EDF" << imm
                                          << ligne("20240304", "-45.20", "PRLV EDF") << Nouvelle;
    // The cheque number bridges the 30 days from 3 February to 4 March, since a cheque may be
    // cashed long after it is written. "4512" and "0004512" are the same number.
    QTest::newRow("chèque, un mois après")
        << QDate(2024, 2, 3) << -120.0 << "Chèque 4512" << imm
        << ligne("20240304", "-120.00", "CHEQUE", "0004512") << Rapprochee;
    // Sixteen days separate the purchase from the statement line, but a deferred debit is expected
    // on the first of the next month: counted from 1 April, 31 March is one day away.
    QTest::newRow("différé, au premier du mois suivant")
        << QDate(2024, 3, 15) << -23.9 << "Boulangerie" << dif
        << ligne("20240331", "-23.90", "CB BOULANGERIE") << Rapprochee;
    // The label gives the day of purchase, 090324 for 9 March 2024, which is the day of the
    // operation. The next row has the same six days between the dates but no such text, and is
    // only offered.
    QTest::newRow("date d'achat dans le libellé")
        << QDate(2024, 3, 9) << -23.9 << "Pain" << imm
        << ligne("20240315", "-23.90", "CB BOULANGERIE FACT 090324") << Rapprochee;
    QTest::newRow("sans date d'achat, six jours")
        << QDate(2024, 3, 9) << -23.9 << "Pain" << imm << ligne("20240315", "-23.90", "BOULANGERIE")
        << AVerifier;
}

void TestImportPlan::rapprochement() {
    QFETCH(QDate, jour);
    QFETCH(double, prix);
    QFETCH(QString, description);
    QFETCH(QString, type);
    QFETCH(QByteArray, releve);
    QFETCH(LineState, etat);
    // The mark is left empty, as for an operation entered by hand that the bank has not yet
    // confirmed.
    m_folder->addRows("Courant", {Row{{}, jour, description, "Logement", prix, type}});
    const ImportPlan plan = preparer(ecrire("releve.ofx", releve));
    QCOMPARE(plan.lignes.at(0).etat, etat);
    // The doubtful state is the one that waits for the user. Nouvelle and Rapprochee lines are
    // active from the start.
    QCOMPARE(plan.lignes[0].active, etat != AVerifier);
    // A new line has no operation chosen, so choix must not be used as an index into its
    // propositions.
    if (etat != Nouvelle)
        QCOMPARE(plan.lignes[0].propositions.at(plan.lignes[0].choix).operations.at(0).description,
                 description);
}

void TestImportPlan::uneOperationPourUneLigne() {
    m_folder->addRows("Courant", {Row{{}, QDate(2024, 3, 1), "Café", "Loisirs", -3.5},
                                  Row{{}, QDate(2024, 3, 1), "Café", "Loisirs", -3.5},
                                  Row{{}, QDate(2024, 3, 2), "Café", "Loisirs", -3.5}});
    const ImportPlan plan =
        preparer(ecrire("r.csv", csv({"01/03/2024;CAFE;-3,50", "01/03/2024;CAFE;-3,50",
                                      "02/03/2024;CAFE;-3,50", "02/03/2024;CAFE;-3,50"})));
    // Four coffees at the bank, three entered: each operation ticks one line, the fourth
    // coffee is new.
    QCOMPARE(etats(plan), (QList<LineState>{Rapprochee, Rapprochee, Rapprochee, Nouvelle}));
    // Row ids show that three different operations were chosen. The descriptions are all "Café"
    // and would not reveal one ticked twice.
    QSet<qint64> rows;
    for (int i = 0; i < 3; ++i)
        rows.insert(plan.lignes[i].propositions[plan.lignes[i].choix].operations[0].rowId);
    QCOMPARE(rows.size(), 3);
    QCOMPARE(plan.totaux().pointages, 3);
    QCOMPARE(plan.totaux().ajouts, 1);
}

void TestImportPlan::rapprocheeGardeLaSaisie() {
    // "Paie" is already ticked and "Électricité" is not: both must be found, or the first would
    // come in a second time.
    m_folder->addRows("Courant", {Row{{}, QDate(2024, 3, 4), "Électricité", "Logement", -45.2},
                                  Row{"X", QDate(2024, 3, 5), "Paie", "Salaire", 1850}});
    const ImportPlan plan = preparer(fichiers::releve("ofx1_windows1252.ofx"));
    QCOMPARE(etats(plan), (QList<LineState>{Rapprochee, Rapprochee, Nouvelle, Nouvelle}));
    const ImportResult fait = appliquer(plan);
    // The operation that was already ticked counts among the two as well.
    QCOMPARE(fait.pointees, 2);
    QCOMPARE(fait.ajoutees, 2);
    // Ticking changes the mark only: the description and category typed by the user stay, and the
    // bank's label does not replace them.
    const QStringList rows = dumpTable(courant(), "Val, Description, Categorie, Prix");
    QCOMPARE(rows.mid(0, 2),
             (QStringList{"X|Électricité|Logement|-45.2", "X|Paie|Salaire|1850.0"}));
    QCOMPARE(rows.size(), 4);
}

// A card with deferred debit reaches the account as one line for a whole month. The three unticked
// purchases of March make it up: 40 + 35.50 + 24.50 = 100. The one already ticked and the one of
// February must stay out of the sum.
void TestImportPlan::totalCarteDiffere() {
    const QString dif = TypeDiffere;
    m_folder->addRows("Courant", {Row{{}, QDate(2024, 3, 2), "Fnac", "Loisirs", -40, dif},
                                  Row{{}, QDate(2024, 3, 12), "Pharmacie", "Santé", -35.5, dif},
                                  Row{{}, QDate(2024, 3, 25), "Cinéma", "Loisirs", -24.5, dif},
                                  Row{"X", QDate(2024, 3, 26), "Déjà pointé", "Loisirs", -9, dif},
                                  Row{{}, QDate(2024, 2, 10), "Février", "Loisirs", -50, dif}});
    const ImportPlan plan =
        preparer(ecrire("carte.ofx", ofx({{"20240405", "-100.00", "C1", "FACTURE CARTE"}})));
    const PlanLine& l = plan.lignes.at(0);
    // Even an exact sum is only proposed, because the line would tick several operations at once.
    QCOMPARE(l.etat, AVerifier);
    QVERIFY(!l.active);
    // One proposition can hold several operations, here the three that make up the total.
    QCOMPARE(l.propositions.at(l.choix).operations.size(), size_t(3));
    QVERIFY2(l.propositions[l.choix].texte().startsWith(
                 QStringLiteral("3 débits différés de mars 2024")),
             qPrintable(l.propositions[l.choix].texte()));

    // A copy, so that the plan checked above stays as it was prepared.
    ImportPlan pris = plan;
    pris.activer(0, true);
    QCOMPARE(appliquer(pris).pointees, 3);
    // The February purchase, last in the table, is the one left without a mark. The coalesce()
    // turns a null mark into empty text that can be compared.
    QCOMPARE(dumpTable(courant(), "coalesce(Val, '')"), (QStringList{"X", "X", "X", "X", ""}));
}

// The statement of the card itself lists its purchases one by one, with signs opposite to those of
// an account. It is imported first here, so the monthly total that comes later must be recognised
// as already in.
void TestImportPlan::carteADebitDiffere() {
    const QString dif = TypeDiffere;
    // The account already receives the statements of the checking account.
    appliquer(preparer(ecrire("fevrier.ofx", ofx({{"20240220", "-5.00", "F0", "CB CAFE"}}))));
    m_folder->addRows("Courant", {Row{{}, QDate(2024, 3, 2), "Fnac", "Loisirs", -40, dif},
                                  Row{{}, QDate(2024, 3, 8), "Pharmacie", "Santé", -35.5, dif}});
    const StatementFile carte = readStatement(fichiers::releve("carte_debit_differe.ofx"));
    // The detection is tried both ways: a card statement must be recognised, and an ordinary
    // checking account must not be.
    QVERIFY(looksLikeDeferredCard(carte.releves.at(0)));
    QVERIFY(!looksLikeDeferredCard(
        readStatement(fichiers::releve("ofx1_windows1252.ofx")).releves.at(0)));
    // As the bank writes it, nine purchases would be credits.
    QCOMPARE(prepareImport(carte, 0, "Courant").lignes.at(0).banque.centimes, qint64(4000));

    // With the card option the signs are reversed: the first line, read as +40.00 above, becomes
    // the debit that matches "Fnac".
    const ImportPlan plan = prepareImport(carte, 0, "Courant", ImportOptions{true});
    QList<LineState> attendu(10, Nouvelle);
    attendu[0] = attendu[2] = Rapprochee;
    QCOMPARE(etats(plan), attendu);
    qint64 somme = 0;
    for (const PlanLine& l : plan.lignes) {
        somme += l.banque.centimes;
        // Every line takes the deferred type, or the later total could not find its ten purchases.
        QCOMPARE(l.type, dif);
    }
    // In cents: 289.00, the amount that the April statement asks for in one line further down.
    QCOMPARE(somme, qint64(-28900));
    QVERIFY(!plan.soldeBanque); // the card's balance is not the account's
    // The February file has tied the account to bank account 123. The card's statement must not be
    // taken for a second bank account mixed into it.
    QVERIFY(!plan.melangeComptesBanque());
    const ImportResult fait = appliquer(plan);
    QCOMPARE(fait.ajoutees, 8);
    QCOMPARE(fait.pointees, 2);
    // The two entered by hand and the eight added.
    QCOMPARE(dumpTable(courant(), "Type").count(dif), 10);
    QCOMPARE(prepareImport(carte, 0, "Courant", ImportOptions{true}).totaux().ajouts, 0);

    // The card total on the account's statement is the month's purchases, already in.
    const ImportPlan compte = preparer(
        ecrire("avril.ofx", ofx({{"20240405", "-289.00", "T1", "FACTURE CARTE 4970XXXXXXXX1234"},
                                 {"20240406", "-12.00", "T2", "CB CAFE"}})));
    const PlanLine& total = compte.lignes.at(0);
    // Adding this line would count the month's purchases twice. It is skipped, unlike in
    // totalCarteDiffere(), where the purchases were entered by hand and still had to be ticked.
    QCOMPARE(total.etat, Deja);
    QCOMPARE(total.propositions.at(total.choix).operations.size(), size_t(10));
    QVERIFY2(total.remarque.startsWith(QStringLiteral("Total de la carte : 10 débits différés de "
                                                      "mars 2024")),
             qPrintable(total.remarque));
    QCOMPARE(compte.totaux().ajouts, 1);
    appliquer(compte);
    // The coffee of February, the ten card purchases and the coffee of April. The card total has
    // no row.
    QCOMPARE(m_folder->rowCount("Courant"), 1 + 10 + 1);
}

// The reverse order of carteADebitDiffere(): the total comes first, 40 + 35.50 = 75.50, and the
// detailed statement after it.
void TestImportPlan::carteApresLeTotal() {
    const QString dif = TypeDiffere;
    m_folder->addRows("Courant", {Row{{}, QDate(2024, 3, 2), "Fnac", "Loisirs", -40, dif},
                                  Row{{}, QDate(2024, 3, 8), "Pharmacie", "Santé", -35.5, dif}});
    // The card total of the account's statement ticked the purchases entered by hand...
    ImportPlan total =
        preparer(ecrire("avril.ofx", ofx({{"20240405", "-75.50", "T1", "FACTURE CARTE"}})));
    QCOMPARE(total.lignes.at(0).etat, AVerifier);
    total.activer(0, true);
    QCOMPARE(appliquer(total).pointees, 2);
    // ... the card's statement, imported after, does not bring them a second time.
    const ImportPlan carte =
        prepareImport(readStatement(fichiers::releve("carte_debit_differe.ofx")), 0, "Courant",
                      ImportOptions{true});
    // The two purchases are Deja and not Rapprochee: ticking them with the total already accounted
    // for them, although their own lines were never imported.
    QList<LineState> attendu(10, Nouvelle);
    attendu[0] = attendu[2] = Deja;
    QCOMPARE(etats(carte), attendu);
    QVERIFY2(carte.lignes[0].remarque.startsWith(
                 QStringLiteral("Déjà dans le compte, pointée avec le total de la carte : "
                                "« 02/03/2024 Fnac")),
             qPrintable(carte.lignes[0].remarque));
    QCOMPARE(appliquer(carte).ajoutees, 8);
    // Two entered by hand and eight from the card. The total itself added nothing.
    QCOMPARE(m_folder->rowCount("Courant"), 10);
}

void TestImportPlan::deuxComptesBancairesDansUnCompte() {
    // The first import ties the account to bank account 123, and the next file is compared with
    // that.
    appliquer(preparer(ecrire("courant.ofx", ofx({{"20240301", "-3.50", "C1", "CAFE"}}, "123"))));
    ImportPlan plan =
        preparer(ecrire("livret.ofx", ofx({{"20240302", "50.00", "L1", "VIREMENT"}}, "456")));
    QVERIFY(plan.melangeComptesBanque());
    QCOMPARE(
        plan.mixText(),
        QStringLiteral("Le compte « Courant » reçoit déjà les relevés du compte bancaire 123 "
                       "(CHECKING), et ce relevé est celui du compte bancaire 456 (CHECKING) : "
                       "les deux seraient mêlés dans le même compte."));
    // Never without the user's leave.
    QVERIFY_THROWS_EXCEPTION(EngineError, appliquer(plan));
    // The refusal comes before any write: the coffee is still alone.
    QCOMPARE(m_folder->rowCount("Courant"), 1);
    // The consent is a field of the plan, so it holds for this import only. It is the import it
    // allows that makes bank account 456 known to the account.
    plan.melangeAccepte = true;
    QCOMPARE(appliquer(plan).ajoutees, 1);
    // Both are the account's now: neither asks again.
    QVERIFY(!preparer(m_files->filePath("livret.ofx")).melangeComptesBanque());
    QVERIFY(!preparer(m_files->filePath("courant.ofx")).melangeComptesBanque());
    // A file without an account number says nothing of its bank account.
    QVERIFY(!preparer(ecrire("r.csv", csv({"01/03/2024;CAFE;-3,50"}))).melangeComptesBanque());
}

// A journal without the newer columns must still be read, then be completed by the next import
// without losing what it holds.
void TestImportPlan::journalDUneVersionPrecedente() {
    const QString path = fichiers::releve("ofx1_windows1252.ofx");
    appliquer(preparer(path));
    // The journal as the earlier versions made it, without the card and computer columns:
    // its imports were made on this computer.
    execOnTable(courant(), "ALTER TABLE Imports DROP COLUMN CarteDifferee");
    execOnTable(courant(), "ALTER TABLE Imports DROP COLUMN Ordinateur");
    // Planning only reads, so it has to cope with the missing columns.
    QCOMPARE(etats(preparer(path)), QList<LineState>(4, Deja));
    QCOMPARE(ImportJournal::dernierImport({"Courant"})->fichier, "ofx1_windows1252.ofx");
    // An import with no computer recorded counts as made on this one.
    QVERIFY(!ImportJournal::lastImportElsewhere({"Courant"}));
    ImportPlan carte = prepareImport(readStatement(fichiers::releve("carte_debit_differe.ofx")), 0,
                                     "Courant", ImportOptions{true});
    QCOMPARE(appliquer(carte).ajoutees, 10);
    // The import has put the missing column back, and the earlier import is not marked as one of a
    // card.
    QCOMPARE(compter(courant(), "SELECT count(*) FROM Imports WHERE CarteDifferee = 1"), 1);
    // Both imports, the old one and the new one, have no computer recorded.
    QCOMPARE(compter(courant(), "SELECT count(*) FROM Imports WHERE Ordinateur IS NULL"), 2);
    QCOMPARE(etats(preparer(path)), QList<LineState>(4, Deja));

    // A cheque imported while its label did not carry the number the bank gave apart.
    const QString cheque =
        ecrire("cheque.qif", "!Type:Bank\nD03/03/2024\nT-120.00\nN364963\nPCHEQUE\n^\n");
    appliquer(preparer(cheque));
    // Puts the journal line back in its older form, in which neither the key nor the label has the
    // cheque number. The condition shows the present form: the label built from "CHEQUE" and the
    // number.
    execOnTable(courant(), "UPDATE ImportLignes SET Cle = '2024-03-03|-12000|CHEQUE|1', "
                           "Libelle = 'CHEQUE' WHERE Libelle = 'Chèque n° 364963'");
    // Makes sure the update found its line. Otherwise the next check would pass on the present
    // form and prove nothing about the older one.
    QCOMPARE(compter(courant(), "SELECT count(*) FROM ImportLignes WHERE Libelle = 'CHEQUE'"), 1);
    QCOMPARE(etats(preparer(cheque)), QList<LineState>{Deja});
}

void TestImportPlan::choisirUneAutreOperation() {
    m_folder->addRows("Courant", {Row{{}, QDate(2024, 3, 1), "Café", "Loisirs", -3.5}});
    ImportPlan plan =
        preparer(ecrire("r.csv", csv({"01/03/2024;CAFE;-3,50", "05/03/2024;CAFE;-3,50"})));
    QCOMPARE(etats(plan), (QList<LineState>{Rapprochee, Nouvelle}));
    // The second coffee, four days later, has the operation among its propositions even though the
    // first line holds it. This is what lets the user move it.
    QCOMPARE(plan.lignes[1].propositions.size(), size_t(1));
    // The second line takes the operation: the first one becomes new.
    plan.choisir(1, 0);
    // An operation serves one line at a time, so choosing it for one line takes it away from the
    // other.
    QCOMPARE(etats(plan), (QList<LineState>{Nouvelle, Rapprochee}));
    QCOMPARE(plan.totaux().ajouts, 1);
    QCOMPARE(plan.totaux().pointages, 1);
    // No operation for it: a new one.
    plan.choisir(1, -1);
    // The operation set free is not handed back to the first line: only the line the user acts on
    // changes.
    QCOMPARE(etats(plan), (QList<LineState>{Nouvelle, Nouvelle}));
    QCOMPARE(plan.totaux().ajouts, 2);
}

void TestImportPlan::annulerLeDernierImport() {
    // One operation for each case: ticked by the import, already ticked before it, and not
    // concerned by it.
    m_folder->addRows("Courant", {Row{{}, QDate(2024, 3, 4), "Électricité", "Logement", -45.2},
                                  Row{"X", QDate(2024, 3, 5), "Paie", "Salaire", 1850},
                                  Row{{}, QDate(2023, 1, 1), "Ancienne", "Divers", -1}});
    const QStringList avant = dumpTable(courant(), "Val, Date, Description, Prix");
    const QString path = fichiers::releve("ofx1_windows1252.ofx");
    const ImportPlan premier = preparer(path);
    appliquer(premier);
    // Without this check, the comparison after the undo would also pass for an import that had
    // done nothing.
    QVERIFY(dumpTable(courant(), "Val, Date, Description, Prix") != avant);

    const std::optional<PastImport> dernier = ImportJournal::dernierImport({"Courant"});
    QVERIFY(dernier);
    QCOMPARE(dernier->fichier, QStringLiteral("ofx1_windows1252.ofx"));
    QCOMPARE(dernier->ajoutees, 2);
    QCOMPARE(dernier->pointees, 2);
    // Undoing writes to the account too, so it takes a backup step just as an import does.
    const UndoResult annule = ImportJournal::annuler(*dernier, Backups::beforeWrite());
    QCOMPARE(annule.supprimees, 2);
    QCOMPARE(annule.depointees, 2);
    // The marks come back as they were: empty for the one, "X" for the one ticked by hand.
    QCOMPARE(dumpTable(courant(), "Val, Date, Description, Prix"), avant);
    // If the journal lines stayed, the same file would be taken as already imported and could not
    // be brought in again.
    QCOMPARE(compter(courant(), "SELECT count(*) FROM ImportLignes"), 0);
    // An empty result, not an error, when no import is left to undo.
    QVERIFY(!ImportJournal::dernierImport({"Courant"}));

    // The same file imports again exactly as the first time.
    const ImportPlan encore = preparer(path);
    QCOMPARE(etats(encore), etats(premier));
    QCOMPARE(appliquer(encore).ajoutees, 2);
}

void TestImportPlan::supprimerUneOperationOublieSonIdentite() {
    const QString path = fichiers::releve("ofx1_windows1252.ofx");
    appliquer(preparer(path));
    // By hand, as another program would.
    execOnTable(courant(), "DELETE FROM Operations WHERE Prix = -120");
    // Only an SQL deletion has run since the import, so the journal line must go with its
    // operation without waiting for the next plan.
    QCOMPARE(compter(courant(), "SELECT count(*) FROM ImportLignes"), 3);
    // The deleted cheque can come in again, while the three others are still known.
    QCOMPARE(etats(preparer(path)), (QList<LineState>{Deja, Deja, Nouvelle, Deja}));
    // The account table keeps its columns.
    SQLite::Database db(courant().toStdString(), SQLite::OPEN_READONLY);
    // In the rows of table_info, column 1 is the name.
    SQLite::Statement info(db, "PRAGMA table_info(Operations)");
    QStringList names;
    while (info.executeStep())
        names << QString::fromUtf8(info.getColumn(1).getText());
    // What the import needs to remember lives in its own tables, so whatever reads the Operations
    // table finds the six columns it expects.
    QCOMPARE(names, (QStringList{"Val", "Date", "Description", "Categorie", "Prix", "Type"}));
}

void TestImportPlan::libelleLong() {
    const QString label = QStringLiteral("PRLV SEPA COMPAGNIE GÉNÉRALE DES EAUX ET DE "
                                         "L'ASSAINISSEMENT RÉF 2024-03-0001");
    // The test has a meaning only if the label is too long for the description, which holds 50
    // characters.
    QVERIFY(label.size() > 50);
    appliquer(preparer(ecrire("eau.ofx", ofx({{"20240304", "-31.00", "E1", label}}))));
    QCOMPARE(dumpTable(courant(), "Description"), QStringList{label.left(50)});
    SQLite::Database db(courant().toStdString(), SQLite::OPEN_READONLY);
    // The journal keeps the whole label, since the cut one could not tell apart two labels that
    // differ only after the fiftieth character.
    QCOMPARE(QString::fromStdString(db.execAndGet("SELECT Libelle FROM ImportLignes").getString()),
             label);
}

// Category and type are guessed from the operations already in the account, by the words they have
// in common with the bank's label.
void TestImportPlan::categorieDevinee() {
    m_folder->addRows("Courant",
                      {Row{"X", QDate(2023, 5, 2), "Boulangerie Dupont", "Alimentation", -4.1},
                       Row{"X", QDate(2023, 6, 2), "Pharmacie du centre", "Santé", -12},
                       Row{"X", QDate(2023, 7, 2), "Carte Fnac", "Loisirs", -30, TypeDiffere}});
    ImportPlan plan =
        preparer(ecrire("r.ofx", ofx({{"20240304", "-2.30", "A", "CB BOULANGERIE DUPONT 02/03"},
                                      {"20240305", "-15.00", "B", "CB FNAC PARIS"},
                                      {"20240306", "-60.00", "C", "PRLV SEPA EAU DE PARIS"}})));
    // "BOULANGERIE DUPONT" is found in spite of the "CB" before it and the date after it.
    QCOMPARE(plan.lignes[0].categorie, QStringLiteral("Alimentation"));
    QCOMPARE(plan.lignes[0].type, TypeImmediat);
    QCOMPARE(plan.lignes[1].categorie, QStringLiteral("Loisirs"));
    // The type follows the same guess: the earlier Fnac purchase was deferred.
    QCOMPARE(plan.lignes[1].type, TypeDiffere);
    QCOMPARE(plan.lignes[2].categorie, QString()); // nothing alike: left to the user
    // What the user gives an imported line is proposed for the same label next time.
    plan.lignes[2].description = QStringLiteral("Eau");
    plan.lignes[2].categorie = QStringLiteral("Logement");
    appliquer(plan);
    const ImportPlan suivant =
        preparer(ecrire("s.ofx", ofx({{"20240406", "-58.00", "D", "PRLV SEPA EAU DE PARIS"}})));
    // The journal links the bank's label to the user's wording. Nothing in "Eau" and "Logement"
    // could have been guessed from the operations entered at the start.
    QCOMPARE(suivant.lignes[0].description, QStringLiteral("Eau"));
    QCOMPARE(suivant.lignes[0].categorie, QStringLiteral("Logement"));
}

void TestImportPlan::soldeDeLaBanque() {
    // One operation counts in the ticked balance at the date of the statement, one is not ticked
    // yet, and one is ticked but later than that date.
    m_folder->addRows("Courant", {Row{"X", QDate(2024, 1, 10), "Report", "Divers", 1000},
                                  Row{{}, QDate(2024, 3, 4), "EDF", "Logement", -45.2},
                                  Row{"X", QDate(2024, 4, 2), "Après", "Divers", -5}});
    ImportPlan plan = preparer(ecrire(
        "r.ofx", ofx({{"20240304", "-45.20", "A", "PRLV EDF"}, {"20240310", "-4.80", "B", "CAFE"}},
                     "123", "EUR", "950.00")));
    // The bank's balance is in cents, whereas the balances of the account below are in euros.
    QCOMPARE(plan.soldeBanque.value_or(0), qint64(95000));
    QCOMPARE(plan.dateSolde, QDate(2024, 3, 31));
    // "Report" alone: the -45.20 is not ticked, and the -5 of 2 April comes after 31 March.
    QCOMPARE(plan.soldePointeAvant, 1000.0);
    // The balance once the plan is applied: 1000 - 45.20 ticked - 4.80 added = 950, which is the
    // bank's figure.
    QCOMPARE(plan.soldePointeApres(), 950.0);
    plan.activer(1, false);
    // Without the coffee, 4.80 is missing: the result follows the lines that are active at the
    // time of the call.
    QCOMPARE(plan.soldePointeApres(), 954.8);
}

// Operations of any age count in the balances compared with the bank's.
void TestImportPlan::soldesAvant2000() {
    // 500 - 20 = 480 is ticked. The -70 is not, and must stay out.
    m_folder->addRows("Courant", {Row{"X", QDate(1998, 6, 1), "Report", "Divers", 500},
                                  Row{"X", QDate(1999, 12, 15), "Loyer", "Logement", -20},
                                  Row{{}, QDate(1999, 12, 16), "Pas pointée", "Divers", -70}});
    QByteArray releve = ofx({{"19991220", "-10.00", "A", "CAFE"}}, "123", "EUR", "470.00");
    // Changes the date that ofx() always writes, so that the balance belongs to the same period as
    // the operations.
    releve.replace("<DTASOF>20240331", "<DTASOF>19991231");
    const ImportPlan plan = preparer(ecrire("r.ofx", releve));
    QCOMPARE(plan.dateSolde, QDate(1999, 12, 31));
    QCOMPARE(plan.lignes.at(0).etat, Nouvelle);
    QCOMPARE(plan.soldePointeAvant, 480.0);
    // 480 less the new line of 10.
    QCOMPARE(plan.soldePointeApres(), 470.0);
}

// Both refusals come while the plan is prepared, so there is never a plan to apply.
void TestImportPlan::refus_data() {
    QTest::addColumn<QByteArray>("releve");
    QTest::addColumn<QString>("compte");
    QTest::addColumn<QString>("message");
    QTest::newRow("devise") << ofx({{"20240304", "-1.00", "A", "X"}}, "123", "USD") << "Courant"
                            << "est un relevé en USD";
    // Bank account 999 is tied to Courant by the import that refus() makes first.
    QTest::newRow("compte bancaire d'un autre compte")
        << ofx({{"20240304", "-1.00", "Z", "X"}}, "999") << "Livret"
        << "Le relevé du compte bancaire 999 (CHECKING) a déjà été importé dans le compte « "
           "Courant », pas dans « Livret »";
}

void TestImportPlan::refus() {
    QFETCH(QByteArray, releve);
    QFETCH(QString, compte);
    QFETCH(QString, message);
    // The account must exist, so that the refusal comes from the statement and not from a missing
    // account.
    m_folder->createAccount("Livret");
    appliquer(preparer(ecrire("a.ofx", ofx({{"20240301", "-1.00", "A", "X"}}, "999"))));
    const QStringList avant = dumpTable(courant(), "*");
    try {
        preparer(ecrire("b.ofx", releve), compte);
        // QFAIL leaves the test by a return, not by an exception, so the catch below does not
        // swallow it.
        QFAIL("le relevé devait être refusé");
    } catch (const EngineError& e) {
        // The text is checked because any other EngineError would pass for the expected refusal.
        QVERIFY2(e.message().contains(message), qPrintable(e.message()));
    }
    QCOMPARE(dumpTable(courant(), "*"), avant);
    QCOMPARE(m_folder->rowCount("Livret"), 0);
}

void TestImportPlan::rienNEstEcritSiLaSauvegardeEchoue() {
    const ImportPlan plan = preparer(fichiers::releve("ofx1_windows1252.ofx"));
    QStringList appels;
    try {
        // Takes the place of the backup: it records the reason it is given, then fails.
        ImportJournal::appliquer(plan, [&](const QString& raison) {
            appels << raison;
            throw EngineError(QStringLiteral("La sauvegarde a échoué."));
        });
        QFAIL("l'import devait s'arrêter");
    } catch (const EngineError& e) {
        QCOMPARE(e.message(), QStringLiteral("La sauvegarde a échoué."));
    }
    // Called once, with a reason that names the account.
    QCOMPARE(appels, QStringList{"avant l'import d'un relevé sur Courant"});
    QCOMPARE(m_folder->rowCount("Courant"), 0);
    // The backup comes before the first write of any kind, even the creation of the journal's
    // tables.
    QVERIFY(!aUneTable(courant(), "ImportLignes"));
}

// A plan describes the account at the moment it was prepared. If the account has changed since in
// a way that matters, applying it must fail as a whole.
void TestImportPlan::planPerime() {
    m_folder->addRows("Courant", {Row{{}, QDate(2024, 3, 4), "EDF", "Logement", -45.2}});
    const QString path = fichiers::releve("ofx1_windows1252.ofx");
    const ImportPlan ancien = preparer(path);
    QCOMPARE(ancien.lignes[0].etat, Rapprochee);

    // The operation it ticks is deleted meanwhile: nothing is written.
    execOnTable(courant(), "DELETE FROM Operations");
    QVERIFY_THROWS_EXCEPTION(EngineError, appliquer(ancien));
    QCOMPARE(m_folder->rowCount("Courant"), 0);
    // The other lines of the plan were still valid new ones, yet none was written and the journal
    // was not even created.
    QVERIFY(!aUneTable(courant(), "Imports"));

    // Another import came in between: nothing is written.
    const ImportPlan plan = preparer(path);
    // This import has no line in common with the plan: the mere fact that another import came in
    // makes the plan out of date.
    appliquer(preparer(ecrire("autre.ofx", ofx({{"20240301", "-1.00", "Z", "X"}}))));
    try {
        appliquer(plan);
        QFAIL("l'import devait être refusé");
    } catch (const EngineError& e) {
        QVERIFY2(e.message().contains(QStringLiteral("a reçu un autre import")),
                 qPrintable(e.message()));
    }
    // The one row comes from the import in between.
    QCOMPARE(m_folder->rowCount("Courant"), 1);
}

void TestImportPlan::fichiersReels() {
    const QString dossier = fichiers::banque();
    // These files are not part of the tests' own data, so their absence skips the test instead of
    // failing it.
    if (dossier.isEmpty())
        QSKIP("les relevés réels (../shared/bank-files) ne sont pas là");
    const auto chemin = [&](const char* relative) { return QDir(dossier).filePath(relative); };
    m_folder->createAccount("Livret");

    // Two accounts in one file: the checking account into Courant, the savings into Livret.
    const QString juillet = chemin("ofxstatement-french/BPACA_OP_20220717.ofx");
    // The last argument is the position of the statement in the file: 0 for the checking account,
    // 1 for the savings.
    QCOMPARE(appliquer(preparer(juillet, "Courant", 0)).ajoutees, 61);
    QCOMPARE(appliquer(preparer(juillet, "Livret", 1)).ajoutees, 2);
    QCOMPARE(etats(preparer(juillet, "Courant", 0)), QList<LineState>(61, Deja));
    // Statement 0 is that of a bank account already received by Courant, so it cannot go into
    // Livret.
    QVERIFY_THROWS_EXCEPTION(EngineError, preparer(juillet, "Livret", 0));

    // The earlier download gives five of the FITIDs to other lines, days apart: new lines,
    // each with its note.
    const ImportPlan repris =
        preparer(chemin("ofxstatement-french/BPACA_OP_20220717-2.ofx"), "Courant", 0);
    QCOMPARE(repris.lignes.size(), size_t(13));
    // The reused numbers must not turn into conflicts, which would be left aside and lose those
    // lines.
    QCOMPARE(repris.totaux().conflits, 0);
    QCOMPARE(repris.totaux().ajouts, 13);
    QCOMPARE(std::count_if(repris.lignes.cbegin(), repris.lignes.cend(),
                           [](const PlanLine& l) {
                               return l.remarque.startsWith(
                                   QStringLiteral("La banque a réutilisé le numéro"));
                           }),
             5);

    // The next period: all new; no movement: nothing to import.
    QCOMPARE(
        preparer(chemin("ofxstatement-french/BPACA_OP_20220828.ofx"), "Courant", 0).totaux().ajouts,
        69);
    // A statement without movements gives an empty plan, not an error.
    QCOMPARE(
        preparer(chemin("ofxstatement-french/46297554894_02092025_04102025.ofx")).lignes.size(),
        size_t(0));

    // Files in euros, or that say nothing of their currency, go in; the others are refused
    // (the one with empty tags gives its lines' currency only).
    for (const char* file : {"beancount-ce/test_csv_importer_statement.csv", "moneyguru/fortis.csv",
                             "moneyguru/chr13_line_sep.qif", "moneyguru/ddmmyyyy_with_dots.qif",
                             "bank-statement-import/meta_data_separated_credit_debit.csv"}) {
        ImportPlan plan = preparer(chemin(file), "Livret");
        plan.melangeAccepte = true; // files of other banks, into one account for the test
        // The name is passed as the message, so a failure tells which file of the list is at
        // fault.
        QVERIFY2(plan.totaux().ajouts > 0, file);
        QVERIFY2(appliquer(plan).ajoutees == plan.totaux().ajouts, file);
        // Each format must recognise its own lines when the same file is read again, with or
        // without numbers from the bank.
        QVERIFY2(preparer(chemin(file), "Livret").totaux().ajouts == 0, file);
    }
    for (const char* file :
         {"moneyguru/desjardins.qfx", "moneyguru/ing.qfx", "ofxtools/stmtrs_euro.ofx",
          "ofxtools/br_nubank_cc.ofx", "ofxparse/suncorp.ofx",
          "libofx/ofx_spec201_stmtrs_example.xml", "bank-statement-import/test_ofx.ofx",
          "ofxparse/ofx-v102-empty-tags.ofx"}) {
        try {
            // The refusal comes at the preparation, before anything is written to Livret.
            preparer(chemin(file), "Livret");
            QFAIL(file);
        } catch (const EngineError& e) {
            QVERIFY2(e.message().contains(QStringLiteral("Keskaro tient ses comptes en euros")),
                     qPrintable(e.message()));
        }
    }
}

// Runs the slots under a QCoreApplication, so no display is needed. The include that follows
// brings in the moc output, which a Q_OBJECT class defined in a .cpp file needs in order to link.
QTEST_GUILESS_MAIN(TestImportPlan)
#include "tst_ImportPlan.moc"
