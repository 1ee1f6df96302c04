// The import window, driven through its named controls; the boxes are scripted.

#include "Accounts.h"
#include "AmountText.h"
#include "Backups.h"
#include "BankText.h"
#include "Controls.h"
#include "Conventions.h"
#include "CsvProfiles.h"
#include "Dialogs.h"
#include "FakeMain.h"
#include "ImportJournal.h"
#include "ImportPlanModel.h"
#include "ImportWindow.h"
#include "ListModels.h"
#include "MainContext.h"
#include "MainWindow.h"
#include "OperationTypes.h"
#include "Paths.h"
#include "ScriptedDialogs.h"
#include "Settings.h"
#include "StatementFiles.h"
#include "TableDump.h"
#include "TempProgramFolder.h"
#include "WindowSet.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStandardPaths>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The accounts are those of the data folder, read when asked; the list that the window
// shows follows AccountListModel::reloadAll, as in the program.
class MainDuDossier : public FakeMain {
public:
    QStringList accounts() const override {
        return engine::accountNames(engine::Paths::compteFolder());
    }
    // Reloads at the time of the call, so an account created during a test is in the list. The
    // reference stays valid as long as this object, which owns the model.
    engine::ListModel& modeleComptes() override {
        m_dossier.reload();
        return m_dossier;
    }

private:
    engine::AccountListModel m_dossier;
};

using Row = TempProgramFolder::Row;

} // namespace

// Tests one ImportWindow at a time against a temporary data folder. A test queues file names and
// answers in m_dialogs, passes its steps to ouvrir(), and then checks the tables, the messages and
// the backup reasons. init() and cleanup() run around every test and every data row, so nothing
// carries over; inside a test, however, the same window is opened several times and keeps its
// state.
class TestImportWindow : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void importerPuisReimporter_data();
    void importerPuisReimporter();
    void colonnesCsvDemandeesUneFois();
    void choixDansLaGrille();
    void soldeDeLaBanque();
    void compteProposeDUnImportPrecedent();
    void carteADebitDiffere();
    void conflitMontreLOperation();
    void deuxComptesBancaires();
    void mauvaisFichiers_data();
    void mauvaisFichiers();
    void entreeLitLeFichierSansImporter();
    void entreeDansLaGrilleNImportePas_data();
    void entreeDansLaGrilleNImportePas();
    void categorieAuClavier_data();
    void categorieAuClavier();
    void compteChoisiPuisFichier();
    void colonnesACompleterEnVue();
    void plusieursComptesPuisFichierRefuse();
    void pointeeSurUnAutreMontant();
    void parcourirOuvreLesTelechargements();
    void annulerNEcritRien();
    void annulerLeDernierImport();
    void menuFichier();

private:
    // Finds a control by both its type and its object name. A wrong name stops the whole run with
    // a message, so callers can use the result without a null check.
    template <typename T> T* ctl(const char* name) const {
        T* found = m_window->findChild<T*>(QString::fromLatin1(name));
        if (!found)
            qFatal("contrôle introuvable : %s", name);
        return found;
    }
    // Shows the window modally; steps run while it is up. Gives exec's result.
    int ouvrir(const std::function<void()>& steps);
    void choisirFichier(const QString& path);
    QString ecrire(const QString& name, const QByteArray& bytes) const;
    QString colonne(int row, int column) const;
    // The table file of the account "Courant", for the checks that read or change it directly with
    // SQL.
    QString courant() const { return m_folder->file(QStringLiteral("Data/Compte/Courant.DB")); }

    std::unique_ptr<TempProgramFolder> m_folder;
    std::unique_ptr<QTemporaryDir> m_files;
    MainDuDossier m_main;
    ScriptedDialogs m_dialogs;
    // The reasons passed to the backup callback, one entry per call; an empty list means that no
    // backup was asked for.
    QStringList m_sauvegardes;
    // Declared last so that it is destroyed first, before the dialogs and the main object it was
    // given.
    std::unique_ptr<ImportWindow> m_window;
};

// Gives the test a new data folder before the window is built, as the window works on the accounts
// in it. m_dialogs is assigned in place, so it remains the same object for the window's whole
// life.
void TestImportWindow::init() {
    m_folder = std::make_unique<TempProgramFolder>();
    m_files = std::make_unique<QTemporaryDir>();
    m_dialogs = ScriptedDialogs{};
    m_sauvegardes.clear();
    // The callback notes the reason instead of copying files, which lets a test check when a
    // backup is requested and with what words.
    m_window = std::make_unique<ImportWindow>(
        m_main, m_dialogs, [this](const QString& raison) { m_sauvegardes << raison; });
}

void TestImportWindow::cleanup() {
    // The window goes before the folders whose files it uses.
    m_window.reset();
    m_files.reset();
    m_folder.reset();
}

// The steps run inside the scripted exec, and a failed QVERIFY in them returns from the steps
// alone: the code after ouvrir() still runs. Steps return nothing because those macros need a void
// function.
int TestImportWindow::ouvrir(const std::function<void()>& steps) {
    m_dialogs.onExec = [&](QDialog& dialog) {
        steps();
        return dialog.result();
    };
    // The window is reused within a test, so the result of an earlier showing, such as Accepted,
    // would otherwise still be there when the steps close nothing.
    m_window->setResult(0);
    return m_window->ShowModal();
}

// Queues the path as the answer of the file dialog, then clicks. The file is read within the
// click, so the grid and the labels can be checked as soon as this returns.
void TestImportWindow::choisirFichier(const QString& path) {
    m_dialogs.files.push_back(path);
    ctl<QPushButton>("BtnParcourir")->click();
}

// Writes the bytes unchanged into the test's own folder, replacing a file of the same name;
// encoding and line ends are up to the caller. The file is closed on return, so its contents are
// complete when the window opens it. A failure here ends the run, as the test would have nothing
// to work on.
QString TestImportWindow::ecrire(const QString& name, const QByteArray& bytes) const {
    const QString path = m_files->filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("écriture impossible");
    return path;
}

// Reads the text the grid displays, which can differ from the value its editor works with.
QString TestImportWindow::colonne(int row, int column) const {
    const QAbstractItemModel* model = ctl<QTableView>("GrilleLignes")->model();
    return model->index(row, column).data().toString();
}

void TestImportWindow::importerPuisReimporter_data() {
    QTest::addColumn<QString>("fichier");
    QTest::addColumn<QString>("resume");
    QTest::addColumn<int>("lignes");
    QTest::addColumn<int>("pointees");
    // Four lines are read and one matches the operation already in the account, leaving 3 to add
    // and 1 to mark. In the QIF row below, none of the three lines matches.
    QTest::newRow("OFX") << "ofx1_windows1252.ofx"
                         << "À ajouter : 3 opérations.  À pointer : 1 opération.  Ignorées : 0 "
                            "ligne."
                         << 4 << 1;
    QTest::newRow("QIF") << "qif_annees_deux_chiffres.qif"
                         << "À ajouter : 3 opérations.  À pointer : 0 opération.  Ignorées : 0 "
                            "ligne."
                         << 3 << 0;
    QTest::newRow("CSV") << "credit_agricole.csv"
                         << "À ajouter : 3 opérations.  À pointer : 1 opération.  Ignorées : 0 "
                            "ligne."
                         << 4 << 1;
}

void TestImportWindow::importerPuisReimporter() {
    QFETCH(QString, fichier);
    QFETCH(QString, resume);
    QFETCH(int, lignes);
    QFETCH(int, pointees);
    // The operation that a line of the OFX and CSV files refers to. Its mark is empty, so the
    // import can set it.
    m_folder->addRows("Courant", {Row{{}, QDate(2024, 3, 4), "Électricité", "Logement", -45.2}});
    const int accepted = ouvrir([&]() {
        choisirFichier(fichiers::releve(fichier));
        QCOMPARE(ctl<QLabel>("LabelResume")->text(), resume);
        QCOMPARE(ctl<QTableView>("GrilleLignes")->model()->rowCount(), lignes);
        QVERIFY(ctl<QPushButton>("BtnImporter")->isEnabled());
        // Queued before the click, because the question opens and is answered during it.
        m_dialogs.answers.push_back(Dialogs::Answer::Yes); // new lines without a category
        ctl<QPushButton>("BtnImporter")->click();
    });
    QCOMPARE(accepted, int(QDialog::Accepted));
    QCOMPARE(m_sauvegardes, QStringList{"avant l'import d'un relevé sur Courant"});
    // A matched line marks the existing row instead of adding one: 1 + 4 - 1 = 4 for OFX and CSV,
    // and 1 + 3 - 0 = 4 for QIF.
    QCOMPARE(m_folder->rowCount("Courant"), 1 + lignes - pointees);
    QVERIFY2(m_dialogs.texts("information")
                 .value(0)
                 .startsWith(QStringLiteral("Import terminé dans le compte « Courant ».")),
             qPrintable(m_dialogs.texts("information").value(0)));

    // The same file again: every line known, nothing to import.
    const int rows = m_folder->rowCount("Courant");
    ouvrir([&]() {
        choisirFichier(fichiers::releve(fichier));
        for (int r = 0; r < lignes; ++r) {
            QCOMPARE(colonne(r, ImportPlanModel::Etat), QStringLiteral("déjà importée"));
            // The operation of the account that the line already is.
            QVERIFY2(colonne(r, ImportPlanModel::Operation)
                         .startsWith(colonne(r, ImportPlanModel::Date) + u' '),
                     qPrintable(colonne(r, ImportPlanModel::Operation)));
        }
        // With the lines recognised one by one, nothing is left to import and the button is off.
        QVERIFY(!ctl<QPushButton>("BtnImporter")->isEnabled());
        ctl<QPushButton>("BtnAnnuler")->click();
    });
    QCOMPARE(m_folder->rowCount("Courant"), rows);
}

void TestImportWindow::colonnesCsvDemandeesUneFois() {
    const QString path =
        ecrire("maison.csv", "Quand;Quoi;Combien;Autre\n01/02/2024;Pain;-1,20;3,40\n"
                             "02/02/2024;Lait;-0,90;2,50\n");
    ouvrir([&]() {
        choisirFichier(path);
        // None of the titles in this file tells what its column holds, and two columns contain
        // amounts, so the window shows the group of lists and waits for a choice.
        QVERIFY(ctl<QGroupBox>("GroupeColonnes")->isVisibleTo(m_window.get()));
        QVERIFY2(ctl<QLabel>("LabelResume")->text().contains(QStringLiteral("choisissez-les")),
                 qPrintable(ctl<QLabel>("LabelResume")->text()));
        QVERIFY(!ctl<QPushButton>("BtnImporter")->isEnabled());
        // An entry's index in the list is the column's number counted from 1, so index 3 is the
        // third column, "Combien".
        QCOMPARE(ctl<QComboBox>("ComboColonneMontant")->itemText(3), QStringLiteral("3 : Combien"));
        ctl<QComboBox>("ComboColonneLibelle")->setCurrentIndex(2);
        ctl<QComboBox>("ComboColonneMontant")->setCurrentIndex(3);
        // The two lines of the file appear once both columns are chosen, without the file being
        // picked again.
        QCOMPARE(ctl<QTableView>("GrilleLignes")->model()->rowCount(), 2);
        // The separator is taken from the program's conventions because this class, unlike a test
        // that fixes it, runs with whatever is in force.
        QCOMPARE(colonne(1, ImportPlanModel::Montant), QStringLiteral("-0") +
                                                           engine::conventions().decimalSeparator +
                                                           QStringLiteral("90"));
        m_dialogs.answers.push_back(Dialogs::Answer::Yes);
        ctl<QPushButton>("BtnImporter")->click();
    });
    QCOMPARE(m_folder->rowCount("Courant"), 2);
    // The next file of that bank opens with the columns chosen.
    const QString next =
        ecrire("maison2.csv", "Quand;Quoi;Combien;Autre\n03/02/2024;Beurre;-2,10;1,00\n");
    ouvrir([&]() {
        choisirFichier(next);
        // The second file has the same title line as the first, and that is enough for the choice
        // made there to be applied without asking.
        QCOMPARE(ctl<QComboBox>("ComboColonneMontant")->currentIndex(), 3);
        QCOMPARE(colonne(0, ImportPlanModel::Libelle), QStringLiteral("Beurre"));
        QVERIFY(ctl<QPushButton>("BtnImporter")->isEnabled());
    });
}

void TestImportWindow::choixDansLaGrille() {
    m_folder->addRows("Courant", {Row{{}, QDate(2024, 3, 4), "Électricité", "Logement", -45.2}});
    ouvrir([&]() {
        choisirFichier(fichiers::releve("ofx1_windows1252.ofx"));
        QAbstractItemModel* model = ctl<QTableView>("GrilleLignes")->model();
        QCOMPARE(colonne(0, ImportPlanModel::Etat), QStringLiteral("rapprochée"));
        QVERIFY(colonne(0, ImportPlanModel::Operation)
                    .startsWith(QStringLiteral("04/03/2024 Électricité")));
        QCOMPARE(colonne(0, ImportPlanModel::Description), QString()); // matched: no new operation
        // No operation for it, chosen in the cell's list: it becomes new, with fields to
        // complete.
        auto* grid = ctl<QTableView>("GrilleLignes");
        // Opens the cell's own editor, a list, so that the choice goes through the same path as a
        // user's and not straight to the model.
        grid->edit(model->index(0, ImportPlanModel::Operation));
        auto* list = grid->findChild<QComboBox*>();
        QVERIFY(list);
        // Entry 0 stands for no operation and entry 1 is the one matched, which is selected on
        // opening.
        QCOMPARE(list->count(), 2);
        QCOMPARE(list->currentIndex(), 1);
        QCOMPARE(list->itemText(0), QStringLiteral("(aucune : nouvelle opération)"));
        list->setCurrentIndex(0);
        // setCurrentIndex does not emit activated, the signal Qt sends when a user picks an entry,
        // so the test sends it itself.
        emit list->activated(0);
        QCOMPARE(colonne(0, ImportPlanModel::Etat), QStringLiteral("nouvelle"));
        // The line has moved from one count to the other: 3 + 1 = 4 to add and none left to mark.
        QCOMPARE(ctl<QLabel>("LabelResume")->text(),
                 QStringLiteral("À ajouter : 4 opérations.  À pointer : 0 opération.  Ignorées : "
                                "0 ligne."));
        QVERIFY(model->setData(model->index(0, ImportPlanModel::Description), "EDF mars",
                               Qt::EditRole));
        QVERIFY(
            model->setData(model->index(0, ImportPlanModel::Categorie), "Logement", Qt::EditRole));
        // Two lines switched off.
        for (int r : {2, 3})
            QVERIFY(model->setData(model->index(r, ImportPlanModel::Importer), Qt::Unchecked,
                                   Qt::CheckStateRole));
        QCOMPARE(ctl<QLabel>("LabelResume")->text(),
                 QStringLiteral("À ajouter : 2 opérations.  À pointer : 0 opération.  Ignorées : "
                                "2 lignes."));
        QVERIFY2(ctl<QLabel>("LabelAvertissement")
                     ->text()
                     .contains(QStringLiteral("1 opération nouvelle entrera sans catégorie")),
                 qPrintable(ctl<QLabel>("LabelAvertissement")->text()));
        // Importing with a new line still without a category asks first; No writes nothing.
        m_dialogs.answers.push_back(Dialogs::Answer::No);
        ctl<QPushButton>("BtnImporter")->click();
        QCOMPARE(m_dialogs.texts("question"),
                 QStringList{"Une opération nouvelle est sans catégorie. Importer quand même ?"});
        QCOMPARE(m_folder->rowCount("Courant"), 1);
        model->setData(model->index(1, ImportPlanModel::Categorie), "Salaire", Qt::EditRole);
        ctl<QPushButton>("BtnImporter")->click();
    });
    // The existing operation keeps a NULL mark since its line was turned into a new one. The two
    // imported lines carry X, and the two switched off are absent.
    QCOMPARE(dumpTable(courant(), "Val, Description, Categorie, Prix"),
             (QStringList{"NULL|Électricité|Logement|-45.2", "X|EDF mars|Logement|-45.2",
                          "X|VIR Crédit Agricole Salaire février|Salaire|1850.0"}));
}

void TestImportWindow::soldeDeLaBanque() {
    // Marked X, so it counts in the marked balance that the window sets against the bank's.
    m_folder->addRows("Courant", {Row{"X", QDate(2024, 1, 2), "Report", "Divers", 650.55}});
    ouvrir([&]() {
        choisirFichier(fichiers::releve("ofx1_windows1252.ofx"));
        // The lines of the file bring 1660,90: 650,55 + 1660,90 = 2311,45. The difference is the
        // bank's balance less that one, 2310,55 - 2311,45 = -0,90.
        QString expected = QStringLiteral("Solde de la banque au 15/03/2024 : 2310,55 €.  Solde "
                                          "pointé dans Keskaro à cette date : 650,55 €, après "
                                          "l'import : 2311,45 €.  Écart : -0,90 €.");
        // Replaces a comma standing between two digits by the separator in force. The comma of the
        // sentence, after the euro sign, is not touched.
        expected.replace(QRegularExpression(QStringLiteral("(\\d),(\\d)")),
                         QStringLiteral("\\1") + engine::conventions().decimalSeparator +
                             QStringLiteral("\\2"));
        QCOMPARE(ctl<QLabel>("LabelSolde")->text(), expected);
    });
}

void TestImportWindow::compteProposeDUnImportPrecedent() {
    m_folder->createAccount("Livret");
    // The window's list of accounts follows this reload; without it "Livret" could not be selected
    // below.
    engine::AccountListModel::reloadAll();
    const QString path = fichiers::releve("ofx1_windows1252.ofx");
    ouvrir([&]() {
        choisirFichier(path);
        QCOMPARE(ctl<QComboBox>("ComboCompte")->currentText(), QStringLiteral("Courant"));
        ctl<QComboBox>("ComboCompte")->setCurrentText("Livret");
        m_dialogs.answers.push_back(Dialogs::Answer::Yes);
        ctl<QPushButton>("BtnImporter")->click();
    });
    // The account is new and empty, so the four lines of the file are all added.
    QCOMPARE(m_folder->rowCount("Livret"), 4);
    ouvrir([&]() {
        choisirFichier(path);
        QCOMPARE(ctl<QComboBox>("ComboCompte")->currentText(), QStringLiteral("Livret"));
        // That bank account belongs to Livret: in Courant it is refused, with its reason.
        m_dialogs.clear();
        ctl<QComboBox>("ComboCompte")->setCurrentText("Courant");
        // The refusal comes from changing the account, before any click on the import button.
        QCOMPARE(m_dialogs.texts("error").size(), 1);
        QVERIFY(ctl<QLabel>("LabelResume")
                    ->text()
                    .contains(QStringLiteral("choisissez le compte « Livret »")));
        QVERIFY(!ctl<QPushButton>("BtnImporter")->isEnabled());
    });
    QCOMPARE(m_folder->rowCount("Courant"), 0);
}

void TestImportWindow::carteADebitDiffere() {
    // Of the deferred kind and dated two days into March, to be matched by the first line of the
    // card statement.
    m_folder->addRows("Courant",
                      {Row{{}, QDate(2024, 3, 2), "Fnac", "Loisirs", -40, engine::TypeDiffere}});
    const QString sep = engine::conventions().decimalSeparator;
    ouvrir([&]() {
        choisirFichier(fichiers::releve("carte_debit_differe.ofx"));
        auto* carte = ctl<QCheckBox>("CaseCarteDifferee");
        QVERIFY(carte->isVisibleTo(m_window.get()));
        // Proposed: nearly every line is a card purchase of a positive amount.
        QVERIFY(carte->isChecked());
        QCOMPARE(colonne(0, ImportPlanModel::Etat), QStringLiteral("rapprochée"));
        // The file gives this purchase as 12.80. With the box checked it is read as an expense, so
        // the sign is reversed and the kind becomes deferred.
        QCOMPARE(colonne(1, ImportPlanModel::Montant), QStringLiteral("-12") + sep + "80");
        QCOMPARE(colonne(1, ImportPlanModel::Debit), engine::TypeDiffere);
        QVERIFY2(ctl<QLabel>("LabelAvertissement")
                     ->text()
                     .startsWith(QStringLiteral("Relevé d'une carte à débit différé : ")),
                 qPrintable(ctl<QLabel>("LabelAvertissement")->text()));
        // The user says otherwise: the lines as the bank writes them.
        carte->click();
        QCOMPARE(colonne(1, ImportPlanModel::Montant), QStringLiteral("12") + sep + "80");
        QCOMPARE(colonne(1, ImportPlanModel::Debit), engine::TypeImmediat);
        // Puts the box back as proposed, since the import that follows is to be made with the
        // deferred reading.
        carte->click();
        m_dialogs.answers.push_back(Dialogs::Answer::Yes); // new lines without a category
        ctl<QPushButton>("BtnImporter")->click();
    });
    const QStringList rows = dumpTable(courant(), "Prix, Type");
    // The operation that was there and those added make ten rows, all of the deferred kind. Nine
    // are negative, so one amount goes the other way and keeps a positive sign.
    QCOMPARE(rows.size(), 10);
    QCOMPARE(rows.filter(QStringLiteral("|différé fin mois")).size(), 10);
    QCOMPARE(rows.filter(QRegularExpression(QStringLiteral("^-"))).size(), 9);
}

void TestImportWindow::conflitMontreLOperation() {
    m_folder->addRows("Courant", {Row{{}, QDate(2024, 3, 4), "Électricité", "Logement", -45.2}});
    ouvrir([&]() {
        choisirFichier(fichiers::releve("ofx1_windows1252.ofx"));
        m_dialogs.answers.push_back(Dialogs::Answer::Yes);
        ctl<QPushButton>("BtnImporter")->click();
    });
    QByteArray autre = fichiers::contenu("ofx1_windows1252.ofx");
    // Nothing but the amount changes, so the line is still recognised as one already imported
    // while its amount disagrees with it.
    autre.replace("<TRNAMT>-45.20", "<TRNAMT>-46.00");
    const QString path = ecrire("autre.ofx", autre);
    ouvrir([&]() {
        choisirFichier(path);
        QCOMPARE(colonne(0, ImportPlanModel::Etat), QStringLiteral("conflit"));
        // The amount is passed in cents: -4520 stands for -45.20, the value in the account and not
        // the -46.00 of the new file.
        QCOMPARE(colonne(0, ImportPlanModel::Operation),
                 QStringLiteral("en conflit avec : 04/03/2024 Électricité ") +
                     engine::BankText::texteMontant(-4520));
        QVERIFY2(ctl<QLabel>("LabelResume")->text().contains(QStringLiteral("1 conflit")),
                 qPrintable(ctl<QLabel>("LabelResume")->text()));
        // A conflict is left out unless the user takes it, and the other lines are already known,
        // so there is nothing to import at this point.
        QVERIFY(!ctl<QPushButton>("BtnImporter")->isEnabled());
        // Taken by the user.
        QAbstractItemModel* model = ctl<QTableView>("GrilleLignes")->model();
        QVERIFY(model->setData(model->index(0, ImportPlanModel::Importer), Qt::Checked,
                               Qt::CheckStateRole));
        QVERIFY(ctl<QPushButton>("BtnImporter")->isEnabled());
        m_dialogs.answers.push_back(Dialogs::Answer::Yes);
        ctl<QPushButton>("BtnImporter")->click();
    });
    // Once the user has checked the line it is added as an operation of its own, and exactly one
    // row has the new amount.
    QCOMPARE(dumpTable(courant(), "Prix").count(QStringLiteral("-46.0")), 1);
}

void TestImportWindow::deuxComptesBancaires() {
    ouvrir([&]() {
        choisirFichier(fichiers::releve("ofx1_windows1252.ofx"));
        m_dialogs.answers.push_back(Dialogs::Answer::Yes);
        ctl<QPushButton>("BtnImporter")->click();
    });
    QByteArray livret = fichiers::contenu("ofx1_windows1252.ofx");
    // Turns the same statement into that of another bank account. One date is moved as well, so
    // that a line differs from what "Courant" already holds.
    livret.replace("<ACCTID>12345678901", "<ACCTID>555");
    livret.replace("<ACCTTYPE>CHECKING", "<ACCTTYPE>SAVINGS");
    livret.replace("20240311", "20240314");
    const QString path = ecrire("livret.ofx", livret);
    const QString question =
        QStringLiteral("Le compte « Courant » reçoit déjà les relevés du compte bancaire "
                       "12345678901 (CHECKING), et ce relevé est celui du compte bancaire 555 "
                       "(SAVINGS) : les deux seraient mêlés dans le même compte.\n\nImporter "
                       "quand même ce relevé dans le compte « Courant » ?");
    m_dialogs.clear();
    ouvrir([&]() {
        choisirFichier(path);
        // The warning is there as soon as the file is read; the question comes later, when the
        // import is requested.
        QVERIFY(ctl<QLabel>("LabelAvertissement")->text().contains(QStringLiteral("mêlés")));
        m_dialogs.answers.push_back(Dialogs::Answer::No);
        ctl<QPushButton>("BtnImporter")->click();
        QCOMPARE(m_dialogs.texts("question"), QStringList{question});
        QCOMPARE(m_folder->rowCount("Courant"), 4);
        // Two answers are needed: one for mixing two bank accounts and one for importing a new
        // line without a category.
        m_dialogs.answers.push_back(Dialogs::Answer::Yes);
        m_dialogs.answers.push_back(Dialogs::Answer::Yes);
        ctl<QPushButton>("BtnImporter")->click();
    });
    // From 4 rows to 5: of the four lines of the second statement, a single one is added.
    QCOMPARE(m_folder->rowCount("Courant"), 5);
}

void TestImportWindow::mauvaisFichiers_data() {
    QTest::addColumn<QByteArray>("octets");
    QTest::addColumn<QString>("message");
    QByteArray usd = fichiers::contenu("ofx1_windows1252.ofx");
    usd.replace("<CURDEF>EUR", "<CURDEF>USD");
    QTest::newRow("devise") << usd << "« releve.ofx » est un relevé en USD";
    // Keeps the first 700 bytes, which cuts the statement before its end.
    QTest::newRow("tronqué") << fichiers::contenu("ofx1_windows1252.ofx").left(700)
                             << "(fichier tronqué ?)";
    QTest::newRow("vide") << QByteArray() << "« releve.ofx » est vide";
    QTest::newRow("31 février") << QByteArray("Date;Libellé;Montant\n31/02/2024;X;-1,00\n")
                                << "« releve.ofx », ligne 2 : la date « 31/02/2024 » n'existe pas";
}

void TestImportWindow::mauvaisFichiers() {
    QFETCH(QByteArray, octets);
    QFETCH(QString, message);
    const QString path = ecrire("releve.ofx", octets);
    ouvrir([&]() {
        choisirFichier(path);
        // Exactly one message for a file that cannot be used, with the button off and the grid
        // empty, so no part of the file is kept.
        QCOMPARE(m_dialogs.texts("error").size(), 1);
        QVERIFY2(m_dialogs.texts("error")[0].contains(message),
                 qPrintable(m_dialogs.texts("error")[0]));
        QVERIFY(!ctl<QPushButton>("BtnImporter")->isEnabled());
        QCOMPARE(ctl<QTableView>("GrilleLignes")->model()->rowCount(), 0);
    });
    QCOMPARE(m_folder->rowCount("Courant"), 0);
    // A refused file writes nothing, and so asks for no backup either.
    QVERIFY(m_sauvegardes.isEmpty());
}

void TestImportWindow::entreeLitLeFichierSansImporter() {
    ouvrir([&]() {
        // The scripted ShowModal does not put the window on the screen by itself, and both the
        // keyboard focus and the isVisible() checks need it there.
        m_window->show();
        auto* edit = ctl<QLineEdit>("EditFichier");
        edit->setFocus();
        edit->setText(fichiers::releve("ofx1_windows1252.ofx"));
        // In a dialog, Enter pressed in a field can also click the default button. The test
        // requires that it reads the file and goes no further.
        QTest::keyClick(edit, Qt::Key_Return);
        QCOMPARE(ctl<QTableView>("GrilleLignes")->model()->rowCount(), 4);
        QVERIFY(ctl<QPushButton>("BtnImporter")->isEnabled());
        // Enter again, the plan shown: the path is read again, nothing is imported.
        QTest::keyClick(edit, Qt::Key_Return);
        // An import would have closed the window, so its still being open is the first sign that
        // none took place.
        QVERIFY(m_window->isVisible());
    });
    // The four lines are shown in the grid but none has reached the account.
    QCOMPARE(m_folder->rowCount("Courant"), 0);
    // The Enter that reads the file never reaches the Importer button either.
    QVERIFY(m_dialogs.texts("question").isEmpty());
    QVERIFY(m_dialogs.texts("information").isEmpty());
}

// Enter confirms the cell being edited, or does nothing in the grid: only the import
// button, or Enter on it, imports.
void TestImportWindow::entreeDansLaGrilleNImportePas_data() {
    QTest::addColumn<int>("col");
    QTest::addColumn<QString>("valeur");
    QTest::newRow("description") << int(ImportPlanModel::Description) << "Eau de Paris";
    QTest::newRow("catégorie") << int(ImportPlanModel::Categorie) << "Logement";
    QTest::newRow("opération rapprochée")
        << int(ImportPlanModel::Operation) << "(aucune : nouvelle opération)";
    // A column of -1 means that no cell is edited: Enter is then pressed on the grid itself.
    QTest::newRow("grille, sans éditeur") << -1 << "";
}

void TestImportWindow::entreeDansLaGrilleNImportePas() {
    QFETCH(int, col);
    QFETCH(QString, valeur);
    m_folder->addRows("Courant", {Row{{}, QDate(2024, 3, 4), "Électricité", "Logement", -45.2}});
    ouvrir([&]() {
        m_window->show();
        choisirFichier(fichiers::releve("ofx1_windows1252.ofx"));
        auto* grid = ctl<QTableView>("GrilleLignes");
        const int row = col == int(ImportPlanModel::Operation) ? 0 : 1;
        if (col < 0) {
            grid->setCurrentIndex(grid->model()->index(row, ImportPlanModel::Libelle));
            QTest::keyClick(grid, Qt::Key_Return);
        } else {
            const QModelIndex cell = grid->model()->index(row, col);
            grid->setCurrentIndex(cell);
            grid->edit(cell);
            // Asks the view for the widget in the cell and, failing that, takes the direct child
            // of the viewport. The editor may be a text field or a list, so the value is set
            // according to its class.
            QWidget* editor = grid->indexWidget(cell);
            if (!editor)
                editor =
                    grid->viewport()->findChild<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
            QVERIFY(editor);
            if (auto* line = qobject_cast<QLineEdit*>(editor))
                line->setText(valeur);
            else if (auto* list = qobject_cast<QComboBox*>(editor))
                list->setCurrentIndex(list->findText(valeur));
            QTest::keyClick(editor, Qt::Key_Return);
            QCoreApplication::processEvents(); // the view closes its editor later
            // Checked before the final import, to show that Enter did confirm the cell and was not
            // merely ignored.
            QCOMPARE(colonne(row, col), valeur);
        }
        // Taken together, the open window, the absence of a question and the unchanged row count
        // show that Enter in the grid did not reach the import button.
        QVERIFY(m_window->isVisible());
        QVERIFY(m_dialogs.texts("question").isEmpty());
        QCOMPARE(m_folder->rowCount("Courant"), 1);
        // Enter on the button imports.
        m_dialogs.answers.push_back(Dialogs::Answer::Yes);
        // The counterpart of the checks above: with the focus on the button, the same key does
        // start the import.
        ctl<QPushButton>("BtnImporter")->setFocus();
        QTest::keyClick(ctl<QPushButton>("BtnImporter"), Qt::Key_Return);
    });
    QCOMPARE(m_dialogs.texts("information").size(), 1);
    QVERIFY(m_folder->rowCount("Courant") > 1);
}

// A category chosen by typing: the list opens with the first letter and stays open, the
// whole word finds its item, Enter takes it and Escape gives up.
void TestImportWindow::categorieAuClavier_data() {
    QTest::addColumn<bool>("f2");         // the editor opened by F2, not by the first letter
    QTest::addColumn<QString>("touches"); // typed in the open list: "<" Backspace, "v" Down
    QTest::addColumn<int>("fin");
    QTest::addColumn<QString>("categorie"); // null: the cell as it was
    const int entree = Qt::Key_Return;
    const int echap = Qt::Key_Escape;
    // Three letters are needed to reach "Loisirs", since "Lo" in the row below stops at
    // "Logement".
    QTest::newRow("Loi") << false << "Loi" << entree << "Loisirs";
    QTest::newRow("Lo") << false << "Lo" << entree << "Logement";
    // Typing ignores both case and accents: "sante" finds "Santé" and, in the next row, "epar"
    // finds "Épargne".
    QTest::newRow("sans accents ni majuscules") << false << "sante" << entree << "Santé";
    QTest::newRow("É tapé e") << false << "epar" << entree << "Épargne";
    // No entry matches the extra letter, and the one found before it stays selected.
    QTest::newRow("lettre de trop") << false << "Loiz" << entree << "Loisirs";
    // Three Backspaces take back the three letters, so that "Tr" is looked up from the beginning
    // and not as "LoiTr".
    QTest::newRow("retour arrière") << false << "Loi<<<Tr" << entree << "Transport";
    // Both "Santé" and "Salaire" begin this way and the first in the list wins, which shows that
    // the list is not in alphabetical order. In the next row, Down moves from "Santé" to the entry
    // after it.
    QTest::newRow("le premier de deux") << false << "Sa" << entree << "Santé";
    QTest::newRow("flèche après les lettres") << false << "Sanv" << entree << "Loisirs";
    QTest::newRow("ouverte par F2") << true << "Sal" << entree << "Salaire";
    // A null string, not just an empty one, marks the rows where the cell must keep its value; the
    // test tells them apart with isNull().
    QTest::newRow("Échap") << false << "Loi" << echap << QString();
    QTest::newRow("Échap, ouverte par F2") << true << "Vet" << echap << QString();
}

void TestImportWindow::categorieAuClavier() {
    QFETCH(bool, f2);
    QFETCH(QString, touches);
    QFETCH(int, fin);
    QFETCH(QString, categorie);
    ouvrir([&]() {
        m_window->show();
        choisirFichier(fichiers::releve("ofx1_windows1252.ofx"));
        auto* grid = ctl<QTableView>("GrilleLignes");
        const QModelIndex cell = grid->model()->index(1, ImportPlanModel::Categorie);
        // The value before the editor opens, needed both to see that typing alone changes nothing
        // and to check what Escape leaves.
        const QString avant = cell.data(Qt::EditRole).toString();
        grid->setFocus();
        grid->setCurrentIndex(cell);
        // Index of the next character to type. With F2 it stays at 0; otherwise the first letter
        // is used up to open the editor and the loop starts at 1.
        qsizetype next = 0;
        if (f2)
            QTest::keyClick(grid, Qt::Key_F2);
        else
            QTest::keyClicks(grid, touches.left(++next));
        QCoreApplication::processEvents(); // the list opens once its editor stands
        // The view deletes its editor after closing it, and a QPointer then becomes null, where a
        // plain pointer would be left hanging for the check at the end.
        QPointer<QComboBox> list = grid->viewport()->findChild<QComboBox*>();
        QVERIFY(list);
        QVERIFY(list->view()->isVisible());
        for (; next < touches.size(); ++next) {
            const QChar c = touches.at(next);
            // Lower-case v and the sign < are commands here and cannot be typed as text; the row
            // with "Vet" works because its V is a capital.
            if (c == u'<')
                QTest::keyClick(list->view(), Qt::Key_Backspace);
            else if (c == u'v')
                QTest::keyClick(list->view(), Qt::Key_Down);
            else
                QTest::keyClicks(list->view(), QString(c));
            QVERIFY2(list->view()->isVisible(), "la liste se ferme pendant la frappe");
            // The model must not change while letters are typed: the choice is stored when Enter
            // confirms it.
            QCOMPARE(cell.data(Qt::EditRole).toString(), avant);
        }
        QTest::keyClick(list->view(), Qt::Key(fin));
        QCoreApplication::processEvents();    // the view closes its editor later
        // Both outcomes count as closed, since the editor may be already deleted or merely hidden
        // when the events have been handled.
        QVERIFY(!list || !list->isVisible()); // the editor closed
        QCOMPARE(cell.data(Qt::EditRole).toString(), categorie.isNull() ? avant : categorie);
        QVERIFY(m_window->isVisible());
    });
    QCOMPARE(m_folder->rowCount("Courant"), 0);
}

// The account chosen before the file gives way to the one that receives this bank account's
// statements, and the window says why.
void TestImportWindow::compteChoisiPuisFichier() {
    m_folder->createAccount("Livret");
    engine::AccountListModel::reloadAll();
    const QString path = fichiers::releve("ofx1_windows1252.ofx");
    ouvrir([&]() {
        // Nothing has been imported from this bank account yet, so the choice made before the file
        // is respected and "Livret" receives the lines.
        ctl<QComboBox>("ComboCompte")->setCurrentText("Livret");
        choisirFichier(path);
        m_dialogs.answers.push_back(Dialogs::Answer::Yes);
        ctl<QPushButton>("BtnImporter")->click();
    });
    QCOMPARE(m_folder->rowCount("Livret"), 4);
    ouvrir([&]() {
        ctl<QComboBox>("ComboCompte")->setCurrentText("Courant");
        // The account alone raises no warning; it takes the file to reveal which bank account is
        // concerned.
        QCOMPARE(ctl<QLabel>("LabelAvertissement")->text(), QString());
        choisirFichier(path);
        QCOMPARE(ctl<QComboBox>("ComboCompte")->currentText(), QStringLiteral("Livret"));
        // Takes the first line of the label, as further warnings about the lines to import can
        // follow it.
        QCOMPARE(ctl<QLabel>("LabelAvertissement")->text().section(u'\n', 0, 0),
                 QStringLiteral("Le compte « Livret » a été choisi à la place de « Courant » : les "
                                "relevés du compte bancaire 12345678901 (CHECKING) ont déjà été "
                                "importés dans « Livret », et ne vont que dans ce compte."));
        // The user's own choice afterwards: the note goes.
        m_dialogs.clear();
        ctl<QComboBox>("ComboCompte")->setCurrentText("Courant");
        QVERIFY(!ctl<QLabel>("LabelAvertissement")->text().contains(QStringLiteral("à la place")));
    });
    QCOMPARE(m_folder->rowCount("Courant"), 0);
}

// Long bank labels: the grid's columns share its width, the category and the debit kind
// that the red line asks for stay in view.
void TestImportWindow::colonnesACompleterEnVue() {
    // Twelve lines dated from 10 to 21 March 2024. For the first, %1 gives 20240310 and %2 gives
    // the amount -1.50 and the identifier L1, so that no two lines are taken for the same
    // operation.
    QString lignes;
    for (int i = 0; i < 12; ++i)
        lignes += QStringLiteral("<STMTTRN><TRNTYPE>DEBIT<DTPOSTED>202403%1<TRNAMT>-%2.50"
                                 "<FITID>L%2<NAME>PRLV SEPA COMPAGNIE GENERALE DES EAUX ET DE "
                                 "L'ASSAINISSEMENT %2<MEMO>ECHEANCE MENSUELLE CONTRAT 00012345678 "
                                 "REFERENCE MANDAT FR12ZZZ123456</STMTTRN>\n")
                      .arg(10 + i)
                      .arg(i + 1);
    const QString path =
        ecrire("longs.ofx", ("OFXHEADER:100\n\n<OFX><BANKMSGSRSV1><STMTTRNRS><STMTRS><CURDEF>EUR"
                             "<BANKACCTFROM><ACCTID>777<ACCTTYPE>CHECKING</BANKACCTFROM>"
                             "<BANKTRANLIST>\n" +
                             lignes + "</BANKTRANLIST></STMTRS></STMTTRNRS></BANKMSGSRSV1></OFX>\n")
                                .toUtf8());
    ouvrir([&]() {
        // Positions and widths are measured below, which requires the grid to be laid out in a
        // window on the screen.
        m_window->show();
        choisirFichier(path);
        QVERIFY(ctl<QLabel>("LabelAvertissement")->text().contains(QStringLiteral("Catégorie")));
        auto* grid = ctl<QTableView>("GrilleLignes");
        for (const int column : {int(ImportPlanModel::Categorie), int(ImportPlanModel::Debit)}) {
            const int left = grid->columnViewportPosition(column);
            // The column must begin inside the visible area, and there must be room for its
            // preferred width before the right edge: it may not need scrolling. The message gives
            // the figures when it does.
            QVERIFY2(left >= 0 && left + grid->horizontalHeader()->sectionSizeHint(column) <=
                                      grid->viewport()->width(),
                     qPrintable(QStringLiteral("colonne %1 : %2 + %3 > %4")
                                    .arg(column)
                                    .arg(left)
                                    .arg(grid->horizontalHeader()->sectionSizeHint(column))
                                    .arg(grid->viewport()->width())));
        }
        // The text columns are still readable.
        QVERIFY(grid->columnWidth(ImportPlanModel::Libelle) >=
                grid->horizontalHeader()->sectionSizeHint(ImportPlanModel::Libelle) / 2);
    });
}

// A CSV of two bank accounts offers each as a statement; a file refused afterwards leaves
// nothing of them on show.
void TestImportWindow::plusieursComptesPuisFichierRefuse() {
    ouvrir([&]() {
        choisirFichier(fichiers::releve("deux_comptes.csv"));
        auto* releves = ctl<QComboBox>("ComboReleve");
        QVERIFY(releves->isVisibleTo(m_window.get()));
        QCOMPARE(releves->count(), 2);
        QCOMPARE(releves->itemText(0), QStringLiteral("compte FR76 0001 1111, 4 opérations"));
        // The grid shows the statement selected in the list: four lines for the first account and,
        // once the second is selected, two.
        QCOMPARE(ctl<QTableView>("GrilleLignes")->model()->rowCount(), 4);
        releves->setCurrentIndex(1);
        QCOMPARE(ctl<QTableView>("GrilleLignes")->model()->rowCount(), 2);
        QCOMPARE(colonne(0, ImportPlanModel::Libelle), QStringLiteral("VIR INTERNE DEPUIS COMPTE"));

        // An empty file is refused after a good one, to see whether something of the earlier file
        // remains.
        choisirFichier(ecrire("vide.csv", QByteArray()));
        QCOMPARE(m_dialogs.texts("error").size(), 1);
        // The list is emptied as well as hidden, so an old statement cannot be selected again
        // after the refusal.
        QCOMPARE(releves->count(), 0);
        QVERIFY(!releves->isVisibleTo(m_window.get()));
        QCOMPARE(ctl<QTableView>("GrilleLignes")->model()->rowCount(), 0);
        QVERIFY(!ctl<QPushButton>("BtnImporter")->isEnabled());
    });
}

void TestImportWindow::pointeeSurUnAutreMontant() {
    // 45.00 against the 45.20 of the bank's line on the same day: close enough to be offered as a
    // choice, with an amount that differs.
    m_folder->addRows("Courant", {Row{{}, QDate(2024, 3, 4), "Électricité", "Logement", -45.0}});
    ouvrir([&]() {
        choisirFichier(fichiers::releve("ofx1_windows1252.ofx"));
        QAbstractItemModel* model = ctl<QTableView>("GrilleLignes")->model();
        // At least two entries are required, the one for a new operation and one real operation,
        // because entry 1 is chosen just below.
        QVERIFY(model->index(0, ImportPlanModel::Operation)
                    .data(ImportPlanModel::ChoixRole)
                    .toStringList()
                    .size() >= 2);
        // The value set is the position in the list of choices, not a text. Position 0 returns to
        // a new operation.
        QVERIFY(model->setData(model->index(0, ImportPlanModel::Operation), 1, Qt::EditRole));
        QCOMPARE(colonne(0, ImportPlanModel::Etat), QStringLiteral("rapprochée"));
        const QString warning = ctl<QLabel>("LabelAvertissement")->text();
        // Both amounts are passed in cents, first the bank's and then that of the operation, so
        // that the user can see the two side by side.
        QVERIFY2(warning.contains(QStringLiteral("La ligne du 04/03/2024 (%1) est pointée sur "
                                                 "une opération de %2 :")
                                      .arg(engine::BankText::texteMontant(-4520),
                                           engine::BankText::texteMontant(-4500))),
                 qPrintable(warning));
        QVERIFY(model->index(0, ImportPlanModel::Operation)
                    .data(Qt::ToolTipRole)
                    .toString()
                    .contains(QStringLiteral("n'est pas celui de la banque")));
        // Back to a new operation: no warning left.
        QVERIFY(model->setData(model->index(0, ImportPlanModel::Operation), 0, Qt::EditRole));
        QVERIFY(!ctl<QLabel>("LabelAvertissement")->text().contains(QStringLiteral("pointée")));
    });
}

void TestImportWindow::parcourirOuvreLesTelechargements() {
    QTemporaryDir home;
    const QByteArray oldHome = qgetenv("HOME");
    const QByteArray oldConfig = qgetenv("XDG_CONFIG_HOME");
    // Restores the environment even when a QVERIFY leaves the test early. The folder "home" is
    // declared before the guards and so is deleted after they have run.
    const auto restore = qScopeGuard([&]() {
        qputenv("HOME", oldHome);
        // qgetenv gives a null array for a variable that was not set, so it is removed again
        // instead of being left behind with an empty value.
        if (oldConfig.isNull())
            qunsetenv("XDG_CONFIG_HOME");
        else
            qputenv("XDG_CONFIG_HOME", oldConfig);
    });
    QVERIFY(QDir(home.path()).mkpath(".config"));
    // On Linux, QStandardPaths reads the locations of the user's folders from this file.
    QFile dirs(home.filePath(".config/user-dirs.dirs"));
    QVERIFY(dirs.open(QIODevice::WriteOnly));
    dirs.write("XDG_DOWNLOAD_DIR=\"$HOME/Téléchargements\"\n"
               "XDG_DOCUMENTS_DIR=\"$HOME/Documents\"\n");
    // Closed here so that the contents are on disk before the folders are looked up.
    dirs.close();
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", home.filePath(".config").toUtf8());
    const bool testMode = QStandardPaths::isTestModeEnabled();
    // In its test mode QStandardPaths does not read user-dirs.dirs, and the folders set up above
    // would have no effect.
    QStandardPaths::setTestModeEnabled(false);
    const auto testModeBack = qScopeGuard([&]() { QStandardPaths::setTestModeEnabled(testMode); });
    // The download folder is not created yet, which leads the first click to fall back on the
    // documents.
    QVERIFY(QDir(home.path()).mkpath(QStringLiteral("Documents")));

    ouvrir([&]() {
        auto* parcourir = ctl<QPushButton>("BtnParcourir");
        parcourir->click(); // no download folder: the documents
        QVERIFY(QDir(home.path()).mkpath(QStringLiteral("Téléchargements")));
        parcourir->click();
        // This call clicks the button as well, so it opens the dialog a third time, still on the
        // downloads, before the chosen file changes the starting folder.
        choisirFichier(fichiers::releve("ofx1_windows1252.ofx"));
        parcourir->click(); // the folder of the file given
        ctl<QLineEdit>("EditFichier")->setText(home.filePath("Documents"));
        parcourir->click(); // a folder typed: that folder
    });
    // One entry per click, five in all. The clicks made without a queued file count too, since the
    // folder is recorded when the dialog opens.
    QCOMPARE(m_dialogs.openFolders,
             (QStringList{home.filePath("Documents"), home.filePath("Téléchargements"),
                          home.filePath("Téléchargements"),
                          QFileInfo(fichiers::releve("ofx1_windows1252.ofx")).absolutePath(),
                          home.filePath("Documents")}));
}

void TestImportWindow::annulerNEcritRien() {
    const int result = ouvrir([&]() {
        choisirFichier(fichiers::releve("ofx1_windows1252.ofx"));
        ctl<QPushButton>("BtnAnnuler")->click();
    });
    QCOMPARE(result, int(QDialog::Rejected));
    QCOMPARE(m_folder->rowCount("Courant"), 0);
    // No trace in the journal either, so the cancelled file cannot be offered later as an import
    // to undo.
    QVERIFY(!engine::ImportJournal::dernierImport({"Courant"}));
}

void TestImportWindow::annulerLeDernierImport() {
    annulerDernierImport(nullptr, m_main, m_dialogs, engine::Backups::beforeWrite());
    QCOMPARE(m_dialogs.texts("information"), QStringList{"Aucun import à annuler."});

    m_folder->addRows("Courant", {Row{{}, QDate(2024, 3, 4), "Électricité", "Logement", -45.2}});
    ouvrir([&]() {
        choisirFichier(fichiers::releve("ofx1_windows1252.ofx"));
        m_dialogs.answers.push_back(Dialogs::Answer::Yes);
        ctl<QPushButton>("BtnImporter")->click();
    });
    // The whole table is kept, to check that a refused undo changes no column of any row.
    const QStringList imported = dumpTable(courant(), "*");
    // The operation that was there and the three lines added; the fourth line of the file only
    // marked the existing one.
    QCOMPARE(imported.size(), 4);

    m_dialogs.clear();
    m_dialogs.answers.push_back(Dialogs::Answer::No);
    // The answer is No: the question must describe the import, with 3 operations to delete and 1
    // mark to give back, and the table must stay as it was.
    annulerDernierImport(nullptr, m_main, m_dialogs,
                         [this](const QString& raison) { m_sauvegardes << raison; });
    const QString question = m_dialogs.texts("question").value(0);
    QVERIFY2(question.startsWith(QStringLiteral("Annuler l'import du ")), qPrintable(question));
    QVERIFY2(question.contains(QStringLiteral("(fichier « ofx1_windows1252.ofx ») dans le compte "
                                              "« Courant » ?\n\nOpérations ajoutées par cet "
                                              "import, qui seront supprimées : 3.\nOpérations "
                                              "pointées par cet import, qui reprendront leur "
                                              "marque d'avant : 1.")),
             qPrintable(question));
    QCOMPARE(dumpTable(courant(), "*"), imported);

    // Made on another computer, brought by the exchange: undone only when asked by its name.
    execOnTable(courant(), "UPDATE Imports SET Ordinateur = 'PC-SALON'");
    m_dialogs.clear();
    m_dialogs.answers.push_back(Dialogs::Answer::No);
    // The backup callback can be empty here because the answer is No and nothing is to be written.
    annulerDernierImport(nullptr, m_main, m_dialogs, {});
    const QString named = m_dialogs.texts("question").value(0);
    QVERIFY2(named.startsWith(QStringLiteral("Aucun import n'a été fait sur cet ordinateur. Le "
                                             "dernier a été fait sur « PC-SALON »")),
             qPrintable(named));
    QCOMPARE(dumpTable(courant(), "*"), imported);
    // Takes the other computer's name out of the journal again, so that the last undo is asked in
    // the ordinary way.
    execOnTable(courant(), "UPDATE Imports SET Ordinateur = NULL");

    m_dialogs.clear();
    // Drops the reason recorded by the import, leaving the list to show the one backup requested
    // before the undo.
    m_sauvegardes.clear();
    m_dialogs.answers.push_back(Dialogs::Answer::Yes);
    annulerDernierImport(nullptr, m_main, m_dialogs,
                         [this](const QString& raison) { m_sauvegardes << raison; });
    QCOMPARE(m_sauvegardes, QStringList{"avant l'annulation d'un import sur Courant"});
    QCOMPARE(m_dialogs.texts("information"),
             QStringList{"L'import a été annulé.\nOpérations supprimées : 3.\nOpérations "
                         "dépointées : 1."});
    // The three added rows are gone and the first operation has lost the mark the import gave it.
    // The coalesce makes a NULL mark and an empty one read the same.
    QCOMPARE(dumpTable(courant(), "coalesce(Val, ''), Description"), QStringList{"|Électricité"});
}

void TestImportWindow::menuFichier() {
    // This test uses its own dialogs and a real main window, not the window built by init(); the
    // data folder is still the one init() made. The dialogs are declared first so that they
    // outlive the windows.
    ScriptedDialogs dialogs;
    MainWindow main(dialogs, MainWindow::Options{false});
    createWindows(main, dialogs);
    QCOMPARE(controlOf<QAction>(main, "ImporterReleve1")->text(),
             QStringLiteral("&Importer un relevé bancaire..."));
    QCOMPARE(controlOf<QAction>(main, "AnnulerDernierImport1")->text(),
             QStringLiteral("&Annuler le dernier import"));
    QVERIFY(controlOf<QAction>(main, "ImporterReleve1")->isEnabled());
    controlOf<QAction>(main, "ImporterReleve1")->trigger();
    // The recorded name shows which window the menu entry opened. No steps are set for it, so it
    // closes without importing, and the undo entry below then finds nothing to cancel.
    QCOMPARE(dialogs.texts("exec"), QStringList{"ImportReleve"});
    controlOf<QAction>(main, "AnnulerDernierImport1")->trigger();
    QCOMPARE(dialogs.texts("information"), QStringList{"Aucun import à annuler."});
}

QTEST_MAIN(TestImportWindow)
#include "tst_ImportWindow.moc"
