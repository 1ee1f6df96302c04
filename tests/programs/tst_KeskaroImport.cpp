// keskaro-import, run as a process from a copy beside a fresh data tree (it reads the
// folder it sits in, as once installed).

#include "StatementFiles.h"
#include "TableDump.h"
#include "TempProgramFolder.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

// Drives the real keskaro-import executable and judges it from outside: exit code, printed lines,
// error text, then the rows found in the account's table. Before a test, init() builds a program
// folder holding the executable and a separate folder for statement files; run() and ecrire() need
// both, and cleanup() drops them. A test usually takes a sample statement, or alters its bytes to
// set up one situation, runs a plan or an import with --appliquer, and compares. Several tests
// chain runs on the same account, so their order matters: later runs rely on what earlier ones
// wrote. Expected codes are 0 for success, 1 for a refusal, 2 for a faulty command line and 3 when
// something is left for the user to decide.
class TestKeskaroImport : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void planSansRienEcrire();
    void appliquerReimporterAnnuler();
    void colonnesDonnees();
    void conflitsLaissesDeCote();
    void numeroRedonneParLaBanque();
    void carteADebitDiffere();
    void choixCarteADebitDiffere_data();
    void choixCarteADebitDiffere();
    void deuxComptesBancaires();
    void choixDuReleve();
    void erreurs_data();
    void erreurs();

private:
    // What one run left behind. The default code of -1 stays when the process did not start or
    // finish in time, and matches none of the expected codes 0 to 3.
    struct Run {
        int code = -1;
        // Standard output without its empty lines, so indexes count printed lines only. A
        // statement line has five fields split by tabs: state, date, amount in cents, label and a
        // last column for details.
        QStringList out;
        QString err;
    };
    Run run(const QStringList& arguments) const;
    QString ecrire(const QString& name, const QByteArray& bytes) const;
    // Held by pointer because Qt Test uses one object for the whole class: init() has to replace
    // both folders, or one test's rows would be seen by the next.
    std::unique_ptr<TempProgramFolder> m_folder;
    std::unique_ptr<QTemporaryDir> m_files;
};

// Qt Test calls this before each test function and again before each data row, so rows of a
// data-driven test do not see one another's imports.
void TestKeskaroImport::init() {
    m_folder = std::make_unique<TempProgramFolder>();
    m_files = std::make_unique<QTemporaryDir>();
    // QFile::copy keeps the permissions, so the copy can be executed. If the copy fails, the test
    // function is not run.
    QVERIFY(QFile::copy(QStringLiteral(KESKARO_IMPORT_PROGRAM),
                        m_folder->file(QStringLiteral("keskaro-import"))));
}

// Runs even when a check made the test return early, so the temporary folders do not pile up.
void TestKeskaroImport::cleanup() {
    m_files.reset();
    m_folder.reset();
}

// Starts the copy made by init(), waits for its end and gathers both outputs. Nothing is checked
// here: the caller compares the code, and a failed start shows up there as -1.
TestKeskaroImport::Run TestKeskaroImport::run(const QStringList& arguments) const {
    QProcess process;
    process.setProgram(m_folder->file(QStringLiteral("keskaro-import")));
    process.setArguments(arguments);
    // Bare names given as arguments, such as "usd.ofx" or ".", are resolved here, which is also
    // where ecrire() puts its files. The data tree must therefore be found without help from the
    // current folder.
    process.setWorkingDirectory(m_files->path()); // never the program folder
    process.start();
    Run result;
    // False after 60 seconds, or at once if the program could not start; the outputs are then left
    // empty.
    if (!process.waitForFinished(60000))
        return result;
    result.code = process.exitCode();
    // The final line break would otherwise add an empty last entry, and out.last() would no longer
    // be the closing message.
    result.out =
        QString::fromUtf8(process.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    // Kept as one text, since some expected messages, such as the list of statements, span several
    // lines.
    result.err = QString::fromUtf8(process.readAllStandardError());
    return result;
}

// Writes the bytes as they are, replacing a file of the same name, and returns its full path. A
// failed or short write stops the whole program: QVERIFY cannot be used in a function that returns
// a value.
QString TestKeskaroImport::ecrire(const QString& name, const QByteArray& bytes) const {
    const QString path = m_files->filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("écriture impossible");
    return path;
}

// Without --appliquer the program prints its plan and must leave the table empty. The account is
// typed "courant" on purpose: the name has to be found whatever its case.
void TestKeskaroImport::planSansRienEcrire() {
    const Run r = run({fichiers::releve("ofx1_windows1252.ofx"), "--compte", "courant"});
    QCOMPARE(r.code, 0);
    QCOMPARE(r.err, QString());
    // The fifth line is compared with itself, so this checks the number of lines and the exact
    // text of the five others. The bank's balance is then checked by its beginning only, which
    // leaves the format of the amount open.
    QCOMPARE(r.out,
             (QStringList{"nouvelle\t2024-03-04\t-4520\tPrélèvement EDF Échéance mars\t",
                          "nouvelle\t2024-03-05\t185000\tVIR Crédit Agricole Salaire février\t",
                          "nouvelle\t2024-03-08\t-12000\tCHEQUE 0004512\t",
                          "nouvelle\t2024-03-11\t-2390\tCB BOULANGERIE DU MARCHÉ FACT 090324\t",
                          r.out.value(4),
                          "Résumé : 4 lignes ; 4 à ajouter, 0 à pointer, 0 ignorée (0 déjà "
                          "importée, 0 conflit, 0 à vérifier)."}));
    QVERIFY2(r.out.value(4).startsWith(QStringLiteral("Solde de la banque au 15/03/2024 : 2")),
             qPrintable(r.out.value(4)));
    QCOMPARE(m_folder->rowCount("Courant"), 0);
}

// Follows one statement through import, second import and undo, on an account that already holds
// one of its four operations.
void TestKeskaroImport::appliquerReimporterAnnuler() {
    // Same day and same amount as the statement's first line (-45.2 is -4520 cents) under another
    // description, so that line must be matched to this row instead of added. The table then holds
    // 1 + 3 = 4 rows, not 5.
    m_folder->addRows("Courant", {{{}, QDate(2024, 3, 4), "Électricité", "Logement", -45.2}});
    const QString path = fichiers::releve("ofx1_windows1252.ofx");
    const Run fait = run({path, "--compte", "Courant", "--appliquer"});
    QCOMPARE(fait.code, 0);
    QVERIFY2(fait.out.first().startsWith(QStringLiteral("rapprochée\t2024-03-04\t-4520\t")),
             qPrintable(fait.out.first()));
    QVERIFY2(fait.out.first().contains(QStringLiteral("\t04/03/2024 Électricité -45")),
             qPrintable(fait.out.first()));
    QCOMPARE(fait.out.last(), QStringLiteral("Import appliqué au compte « Courant » : 3 "
                                             "opérations ajoutées, 1 pointée."));
    QCOMPARE(m_folder->rowCount("Courant"), 4);

    // The same file again: the three added lines and the matched one must all be recognised, so
    // nothing is left to write.
    const Run encore = run({path, "--compte", "Courant", "--appliquer"});
    QCOMPARE(encore.code, 0);
    for (int i = 0; i < 4; ++i)
        QVERIFY2(encore.out[i].startsWith(QStringLiteral("déjà importée\t")),
                 qPrintable(encore.out[i]));
    // The operation that the line already is, last.
    QVERIFY2(QRegularExpression(QStringLiteral("\t04/03/2024 Électricité -45[.,]20 €$"))
                 .match(encore.out[0])
                 .hasMatch(),
             qPrintable(encore.out[0]));
    QCOMPARE(encore.out.value(5), QStringLiteral("Résumé : 4 lignes ; 0 à ajouter, 0 à pointer, "
                                                 "4 ignorées (4 déjà importées, 0 conflit, 0 "
                                                 "à vérifier)."));
    QCOMPARE(encore.out.last(), QStringLiteral("Rien à importer."));

    // Undo has to reverse both effects of the import: the three added rows go, while the row that
    // was there before stays and loses its mark.
    const Run annule = run({"--annuler-dernier"});
    QCOMPARE(annule.code, 0);
    QVERIFY2(annule.out.value(0).contains(QStringLiteral("3 opérations supprimées, 1 "
                                                         "dépointée.")),
             qPrintable(annule.out.value(0)));
    // coalesce makes a NULL and an empty Val look alike, so either one counts as unmarked.
    QCOMPARE(dumpTable(m_folder->file("Data/Compte/Courant.DB"), "coalesce(Val, ''), Description"),
             QStringList{"|Électricité"});
    // The import just undone must not be undone twice, and the second import, which wrote nothing,
    // must not count as one.
    QCOMPARE(run({"--annuler-dernier"}).out, QStringList{"Aucun import à annuler."});
}

// The headings say nothing useful and two columns hold amounts, so the program must refuse to
// guess and name the option that settles it.
void TestKeskaroImport::colonnesDonnees() {
    const QString path =
        ecrire("maison.csv", "Quand;Quoi;Combien;Autre\n01/02/2024;Pain;-1,20;3,40\n"
                             "02/02/2024;Lait;-0,90;2,50\n");
    const Run devine = run({path, "--compte", "Courant"});
    QCOMPARE(devine.code, 1);
    QVERIFY2(devine.err.contains(QStringLiteral("--colonnes")), qPrintable(devine.err));
    // Columns are counted from 1. With montant=3 the second line gives -0,90, hence -90 cents; the
    // 2,50 of the fourth column is ignored.
    const Run donne =
        run({path, "--compte", "Courant", "--colonnes", "date=1,libelle=2,montant=3"});
    QCOMPARE(donne.code, 0);
    QCOMPARE(donne.out.value(1), QStringLiteral("nouvelle\t2024-02-02\t-90\tLait\t"));
}

// Checks that a conflicting line is held back without blocking the rest of its statement, then
// imported once the user insists.
void TestKeskaroImport::conflitsLaissesDeCote() {
    const QString path = fichiers::releve("ofx1_windows1252.ofx");
    QCOMPARE(run({path, "--compte", "Courant", "--appliquer"}).code, 0);
    // The bank gives the number of the electricity bill to another amount the same day.
    QByteArray autre = fichiers::contenu("ofx1_windows1252.ofx");
    // The amount changes but the date and the bank's number stay: this makes the conflict.
    autre.replace("<TRNAMT>-45.20", "<TRNAMT>-46.00");
    // The fourth line gets both a new date and a new number, so it counts as a new operation. The
    // two lines left untouched are already imported.
    autre.replace("<DTPOSTED>20240311", "<DTPOSTED>20240312");
    autre.replace("<FITID>24071000004", "<FITID>24072000005");
    const QString second = ecrire("second.ofx", autre);
    // Code 3 does not mean that nothing was written: the conflict is left out, but the new line is
    // added, taking the table from 4 rows to 5.
    const Run laisse = run({second, "--compte", "Courant", "--appliquer"});
    QCOMPARE(laisse.code, 3);
    QVERIFY2(laisse.out.value(0).startsWith(QStringLiteral("conflit\t2024-03-04\t-4600\t")),
             qPrintable(laisse.out.value(0)));
    QVERIFY2(laisse.out.value(0).contains(
                 QStringLiteral("\t04/03/2024 Prélèvement EDF Échéance mars -45")),
             qPrintable(laisse.out.value(0)));
    QVERIFY2(laisse.out.contains(QStringLiteral("1 ligne en conflit laissée de côté : "
                                                "vérifiez-les, puis relancez avec "
                                                "--accepter-conflits pour les importer.")),
             qPrintable(laisse.out.join(u'\n')));
    QCOMPARE(m_folder->rowCount("Courant"), 5); // the other new line came in

    // Same file again: the line added by the previous run is recognised, so only the conflict
    // comes in, from 5 rows to 6.
    const Run accepte = run({second, "--compte", "Courant", "--appliquer", "--accepter-conflits"});
    QCOMPARE(accepte.code, 0);
    QCOMPARE(m_folder->rowCount("Courant"), 6);
    // Once accepted, the line is no longer a conflict, and a plain plan ends with 0 instead of 3.
    QCOMPARE(run({second, "--compte", "Courant"}).code, 0);
}

// The bank gives a number it gave a month before to another operation: the line is new, and
// its last column says why it is not the one already imported.
void TestKeskaroImport::numeroRedonneParLaBanque() {
    QCOMPARE(
        run({fichiers::releve("ofx1_windows1252.ofx"), "--compte", "Courant", "--appliquer"}).code,
        0);
    QByteArray autre = fichiers::contenu("ofx1_windows1252.ofx");
    // Only the date and the amount change; the number stays 24071000004. In
    // conflitsLaissesDeCote() a number reused on the same day is a conflict, while here, from 11
    // March to 15 April, it must give a new line.
    autre.replace("<DTPOSTED>20240311", "<DTPOSTED>20240415");
    autre.replace("<TRNAMT>-23.90", "<TRNAMT>-12.00");
    const Run r = run({ecrire("avril.ofx", autre), "--compte", "Courant"});
    QCOMPARE(r.code, 0);
    QString line;
    // Searched by its content, so the test does not depend on where the line is printed; it stays
    // empty if there is none.
    for (const QString& l : r.out)
        if (l.startsWith(QStringLiteral("nouvelle\t2024-04-15\t-1200\t")))
            line = l;
    QVERIFY2(!line.isEmpty(), qPrintable(r.out.join(u'\n')));
    // Section 4, counted from 0, is the last column: the explanation must open it.
    QVERIFY2(line.section(u'\t', 4).startsWith(
                 QStringLiteral("La banque a réutilisé le numéro 24071000004, déjà donné à la "
                                "ligne « ")),
             qPrintable(line));
    QVERIFY2(line.contains(QStringLiteral(" du 11/03/2024, de ")), qPrintable(line));
    // Four tabs make five columns: the explanation must not bring in a tab of its own, which would
    // break the format for whoever splits the line.
    QCOMPARE(line.count(u'\t'), 4);
}

// The sample gives card purchases as positive amounts. The first run only warns, and its warning
// shifts the statement lines down by one; the second, told what the statement is, prints no
// warning and turns 4000 into -4000.
void TestKeskaroImport::carteADebitDiffere() {
    const QString carte = fichiers::releve("carte_debit_differe.ofx");
    const Run lu = run({carte, "--compte", "Courant"});
    QCOMPARE(lu.code, 3); // a choice is left: --appliquer would import nothing
    QVERIFY2(lu.out.value(0).startsWith(QStringLiteral("Attention : presque toutes les lignes de "
                                                       "ce relevé sont des achats par carte")),
             qPrintable(lu.out.value(0)));
    QVERIFY2(lu.out.value(1).startsWith(QStringLiteral("nouvelle\t2024-03-02\t4000\t")),
             qPrintable(lu.out.value(1)));

    const Run fait = run({carte, "--compte", "Courant", "--carte-differee", "--appliquer"});
    QCOMPARE(fait.code, 0);
    QVERIFY2(fait.out.value(0).startsWith(QStringLiteral("nouvelle\t2024-03-02\t-4000\t")),
             qPrintable(fait.out.value(0)));
    // The choice also sets the type of the rows: all ten must be marked as deferred, not only the
    // first.
    QCOMPARE(dumpTable(m_folder->file("Data/Compte/Courant.DB"), "Type"),
             QStringList(10, QStringLiteral("différé fin mois")));
}

// --carte-differee turns every sign: only on what looks like a card's statement, unless
// forced; a statement that looks like one is imported only once the user has said.
void TestKeskaroImport::choixCarteADebitDiffere_data() {
    // A path to a sample, or a bare name that the test writes itself.
    QTest::addColumn<QString>("fichier");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("message"); // on either output
    // The first row expected in the table as "Type|Prix", or an empty list when nothing may be
    // written.
    QTest::addColumn<QStringList>("lignes");
    const QString carte = fichiers::releve("carte_debit_differe.ofx");
    const QString courant = fichiers::releve("ofx1_windows1252.ofx");
    const QStringList aucune;
    QTest::newRow("carte, sans choix")
        << carte << QStringList{} << 3
        << "Rien n'a été importé : dites si c'est le relevé d'une carte à débit différé "
           "(--carte-differee) ou non (--pas-carte-differee)."
        << aucune;
    // Accepting conflicts does not answer the question about the card, so the import is still held
    // back.
    QTest::newRow("carte, conflits acceptés, sans choix")
        << carte << QStringList{"--accepter-conflits"} << 3 << "Rien n'a été importé" << aucune;
    // Saying that it is no card keeps the sign: 40.00 is stored as 40.0, with the immediate type.
    QTest::newRow("carte, pas une carte")
        << carte << QStringList{"--pas-carte-differee"} << 0
        << "Import appliqué au compte « Courant » : 10 opérations ajoutées"
        << QStringList{"immédiat|40.0"};
    QTest::newRow("compte courant OFX")
        << courant << QStringList{"--carte-differee"} << 1
        << "keskaro-import : Ce relevé ne ressemble pas à celui d'une carte à débit différé : "
           "aucune de ses 4 lignes n'est un achat par carte d'un montant positif. Avec "
           "--carte-differee, chacun de ses montants changerait de signe (ses crédits "
           "deviendraient des débits). Si c'est bien le relevé d'une carte, relancez avec "
           "--forcer-carte-differee. Rien n'a été importé."
        << aucune;
    // Forcing skips the check on the statement's look and does turn the sign: -45.20 becomes 45.2.
    QTest::newRow("compte courant OFX, forcé")
        << courant << QStringList{"--forcer-carte-differee"} << 0 << "4 opérations ajoutées"
        << QStringList{"différé fin mois|45.2"};
    QTest::newRow("compte courant OFX, pas une carte")
        << courant << QStringList{"--pas-carte-differee"} << 0 << "4 opérations ajoutées"
        << QStringList{"immédiat|-45.2"};
    // The same refusal must hold for CSV and QIF, which reach the program in other formats than
    // the OFX above.
    QTest::newRow("CSV") << fichiers::releve("boursorama.csv") << QStringList{"--carte-differee"}
                         << 1 << "aucune de ses 4 lignes" << aucune;
    QTest::newRow("QIF") << fichiers::releve("qif_annees_deux_chiffres.qif")
                         << QStringList{"--carte-differee"} << 1 << "aucune de ses 3 lignes"
                         << aucune;
    // Written by the test: a file name alone.
    QTest::newRow("deux achats par carte")
        << "deux.qif" << QStringList{"--carte-differee"} << 1
        << "Ce relevé ne ressemble pas à celui d'une carte à débit différé : il n'a que 2 "
           "lignes."
        << aucune;
    // Contradictory options are a fault of the command line, hence 2, where a statement that does
    // not fit the option gives 1.
    QTest::newRow("les deux choix")
        << carte << QStringList{"--carte-differee", "--pas-carte-differee"} << 2
        << "--carte-differee et --pas-carte-differee se contredisent" << aucune;
}

void TestKeskaroImport::choixCarteADebitDiffere() {
    QFETCH(QString, fichier);
    QFETCH(QStringList, options);
    QFETCH(int, code);
    QFETCH(QString, message);
    QFETCH(QStringList, lignes);
    // The file cannot be written in the data function: Qt Test calls that one before init(), when
    // m_files does not exist yet.
    if (QFileInfo(fichier).isRelative())
        fichier = ecrire(fichier, "!Type:Bank\nD02/03/2024\nT40.00\nPCB FNAC\n^\n"
                                  "D03/03/2024\nT12.00\nPCB CAFE\n^\n");
    // --appliquer is given in each case, so an empty table afterwards shows a real refusal and not
    // a mere plan.
    const Run r = run(QStringList{fichier, "--compte", "Courant", "--appliquer"} + options);
    QCOMPARE(r.code, code);
    // Refusals go to the error output and the request for a choice to the standard one; joining
    // them lets one column serve both.
    QVERIFY2((r.out.join(u'\n') + r.err).contains(message),
             qPrintable(r.out.join(u'\n') + u'\n' + r.err));
    // The first operation written, or none.
    QCOMPARE(dumpTable(m_folder->file("Data/Compte/Courant.DB"), "Type, Prix").mid(0, 1), lignes);
}

// The first import ties the account to the bank account named in the statement. A statement of
// another one is then refused, and the table stays at 4 rows, until --melanger-comptes lets its
// single line in as the fifth.
void TestKeskaroImport::deuxComptesBancaires() {
    QCOMPARE(
        run({fichiers::releve("ofx1_windows1252.ofx"), "--compte", "Courant", "--appliquer"}).code,
        0);
    const QString livret =
        ecrire("livret.ofx", "OFXHEADER:100\n\n<OFX><BANKMSGSRSV1><STMTTRNRS><STMTRS><CURDEF>EUR"
                             "<BANKACCTFROM><ACCTID>555<ACCTTYPE>SAVINGS</BANKACCTFROM>"
                             "<BANKTRANLIST><STMTTRN><DTPOSTED>20240320<TRNAMT>30.00<FITID>L1"
                             "<NAME>VERSEMENT</STMTTRN></BANKTRANLIST></STMTRS></STMTTRNRS>"
                             "</BANKMSGSRSV1></OFX>\n");
    const Run refuse = run({livret, "--compte", "Courant", "--appliquer"});
    QCOMPARE(refuse.code, 1);
    QVERIFY2(refuse.err.contains(QStringLiteral(
                 "Le compte « Courant » reçoit déjà les relevés du compte bancaire 12345678901 "
                 "(CHECKING), et ce relevé est celui du compte bancaire 555 (SAVINGS)")),
             qPrintable(refuse.err));
    QVERIFY2(refuse.err.contains(QStringLiteral("--melanger-comptes")), qPrintable(refuse.err));
    QCOMPARE(m_folder->rowCount("Courant"), 4);
    QCOMPARE(run({livret, "--compte", "Courant", "--appliquer", "--melanger-comptes"}).code, 0);
    QCOMPARE(m_folder->rowCount("Courant"), 5);
}

// Several statements: the one asked for; the only one with lines, said; else a list to
// choose from, even when one of them was imported before.
void TestKeskaroImport::choixDuReleve() {
    // Both statements carry the number 123 and differ by their type; the first has no operation.
    // The second must be picked without asking, and the choice announced.
    const QString ofx =
        ecrire("deux.ofx",
               "OFXHEADER:100\nDATA:OFXSGML\nCHARSET:1252\n\n<OFX><BANKMSGSRSV1>"
               "<STMTTRNRS><STMTRS><CURDEF>EUR<BANKACCTFROM><ACCTID>123<ACCTTYPE>SAVINGS"
               "</BANKACCTFROM><BANKTRANLIST></BANKTRANLIST></STMTRS></STMTTRNRS>"
               "<STMTTRNRS><STMTRS><CURDEF>EUR<BANKACCTFROM><ACCTID>123<ACCTTYPE>CHECKING"
               "</BANKACCTFROM><BANKTRANLIST>\n<STMTTRN><DTPOSTED>20240304<TRNAMT>-1.00<FITID>A"
               "<NAME>CAFE</STMTTRN>\n<STMTTRN><DTPOSTED>20240305<TRNAMT>-2.00<FITID>B<NAME>PAIN"
               "</STMTTRN>\n</BANKTRANLIST></STMTRS></STMTTRNRS></BANKMSGSRSV1></OFX>\n");
    const Run seul = run({ofx, "--compte", "Courant"});
    QCOMPARE(seul.code, 0);
    QCOMPARE(seul.out.value(0), QStringLiteral("Relevé 2 sur 2 (compte 123 (CHECKING), 2 "
                                               "opérations) : le seul du fichier qui a des "
                                               "opérations."));
    // The announcement, two operations and the summary; no balance line, as the file gives no
    // balance.
    QCOMPARE(seul.out.size(), 4);
    // An empty statement asked for by number is no error: it yields a summary of zeros, and no
    // announcement since the user chose.
    const Run vide = run({ofx, "--compte", "Courant", "--releve", "1"});
    QCOMPARE(vide.code, 0);
    QCOMPARE(vide.out.value(0), QStringLiteral("Résumé : 0 ligne ; 0 à ajouter, 0 à pointer, 0 "
                                               "ignorée (0 déjà importée, 0 conflit, 0 à "
                                               "vérifier)."));

    // A CSV of two bank accounts: one of them at a time.
    const QString csv = fichiers::releve("deux_comptes.csv");
    // Both statements have operations here, so the program must not choose: it lists them,
    // numbered from 1 as --releve expects.
    const Run deux = run({csv, "--compte", "Courant"});
    QCOMPARE(deux.code, 1);
    QVERIFY2(deux.err.contains(QStringLiteral("Le fichier contient 2 relevés : choisissez-en un "
                                              "avec --releve N.\n  1 : compte FR76 0001 1111, 4 "
                                              "opérations\n  2 : compte FR76 0002 2222, 2 "
                                              "opérations")),
             qPrintable(deux.err));
    // Only the two operations of the second statement may come in, none of the first one's four.
    const Run livret = run({csv, "--compte", "Courant", "--releve", "2", "--appliquer"});
    QCOMPARE(livret.code, 0);
    QCOMPARE(dumpTable(m_folder->file("Data/Compte/Courant.DB"), "Description, Prix"),
             (QStringList{"VIR INTERNE DEPUIS COMPTE|300.0", "INTERETS|4.1"}));
    // One of them imported before: still a choice, the list saying where it went.
    const Run encore = run({csv, "--compte", "Courant", "--appliquer"});
    QCOMPARE(encore.code, 1);
    QVERIFY2(encore.err.contains(QStringLiteral("choisissez-en un avec --releve N.\n  1 : compte "
                                                "FR76 0001 1111, 4 opérations\n  2 : compte "
                                                "FR76 0002 2222, 2 opérations (déjà importé dans "
                                                "le compte « Courant »)\n")),
             qPrintable(encore.err));
    // The refusal comes before a plan is printed, even with --appliquer, and the table keeps its
    // two rows.
    QCOMPARE(encore.out, QStringList());
    QCOMPARE(m_folder->rowCount("Courant"), 2);
}

// Code 2 is for a command line that cannot be understood, 1 for a well-formed one whose file,
// account or statement is refused. Bare file names are those that erreurs() writes in the working
// folder, except absent.ofx, which must not exist.
void TestKeskaroImport::erreurs_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("message");
    const QString ofx = fichiers::releve("ofx1_windows1252.ofx");
    QTest::newRow("sans argument") << QStringList{} << 2 << "indiquez le fichier du relevé";
    QTest::newRow("sans compte") << QStringList{ofx} << 2 << "indiquez le compte";
    QTest::newRow("option inconnue")
        << QStringList{ofx, "--compte", "Courant", "--vite"} << 2 << "option inconnue : --vite";
    QTest::newRow("colonnes mal écrites")
        << QStringList{ofx, "--compte", "Courant", "--colonnes", "date=A"} << 2
        << "« date=A » n'est pas une colonne";
    QTest::newRow("fichier absent")
        << QStringList{"absent.ofx", "--compte", "Courant"} << 1 << "absent.ofx » est introuvable";
    QTest::newRow("compte inconnu") << QStringList{ofx, "--compte", "Épargne"} << 1
                                    << "Le compte « Épargne » n'existe pas. Comptes : Courant.";
    // This row and the next two ask for --appliquer, so that the row count at the end of erreurs()
    // shows that a refused file writes nothing.
    QTest::newRow("devise") << QStringList{"usd.ofx", "--compte", "Courant", "--appliquer"} << 1
                            << "« usd.ofx » est un relevé en USD";
    QTest::newRow("binaire") << QStringList{"binaire.ofx", "--compte", "Courant", "--appliquer"}
                             << 1 << "« binaire.ofx » contient des données binaires";
    QTest::newRow("tronqué") << QStringList{"tronque.ofx", "--compte", "Courant", "--appliquer"}
                             << 1 << "« tronque.ofx » : le fichier est incomplet";
    QTest::newRow("relevé absent") << QStringList{ofx, "--compte", "Courant", "--releve", "2"} << 1
                                   << "Le fichier ne contient qu'un relevé.";
    // The dot is the working folder set by run(), so it exists but is no file; the message must
    // tell this from a missing file.
    QTest::newRow("dossier") << QStringList{".", "--compte", "Courant"} << 1
                             << "« . » est un dossier, pas un fichier";
}

// Writes the three altered files before each row, whether or not the row uses them, then checks
// the code, the message and that the table is still empty.
void TestKeskaroImport::erreurs() {
    QFETCH(QStringList, arguments);
    QFETCH(int, code);
    QFETCH(QString, message);
    QByteArray usd = fichiers::contenu("ofx1_windows1252.ofx");
    usd.replace("<CURDEF>EUR", "<CURDEF>USD");
    ecrire("usd.ofx", usd);
    // The length is given because the text holds NUL bytes, at which a plain C string would stop:
    // 13 characters, a line break and 3 NULs make 17.
    ecrire("binaire.ofx", QByteArray("OFXHEADER:100\n\0\0\0", 17));
    // Keeps the first 900 bytes, so the statement breaks off before its closing tags.
    ecrire("tronque.ofx", fichiers::contenu("ofx1_windows1252.ofx").left(900));
    const Run r = run(arguments);
    QCOMPARE(r.code, code);
    // Errors start with the program's name, so they can be told apart when it is called from a
    // script.
    QVERIFY2(r.err.startsWith(QStringLiteral("keskaro-import : ")), qPrintable(r.err));
    QVERIFY2(r.err.contains(message), qPrintable(r.err));
    QCOMPARE(m_folder->rowCount("Courant"), 0);
}

// Runs with a QCoreApplication, which is enough for QProcess and needs no display.
QTEST_GUILESS_MAIN(TestKeskaroImport)
#include "tst_KeskaroImport.moc"
