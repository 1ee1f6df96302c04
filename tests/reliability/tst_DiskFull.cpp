/*
 * Checks how the engine, the settings, the backups and the main window behave when the disk runs
 * out of room. Before each test a 300 KB tmpfs is mounted and made the program folder, and it is
 * unmounted afterwards, so the tests need root and are skipped elsewhere. A test takes a snapshot
 * of the data folder, provokes a failing write, checks the error it reports, then compares a
 * second snapshot with the first. One test reaches the full disk through its own writes; the
 * others call fillUp to take the remaining room first.
 */
#include "AccountFiles.h"
#include "AmountField.h"
#include "Backups.h"
#include "Categories.h"
#include "Controls.h"
#include "Conventions.h"
#include "DataTree.h"
#include "Database.h"
#include "MainWindow.h"
#include "Paths.h"
#include "Profile.h"
#include "Reliability.h"
#include "ScopedConventions.h"
#include "ScriptedDialogs.h"
#include "Settings.h"
#include "Table.h"
#include "Transfers.h"

#include <QComboBox>
#include <QProcess>
#include <QPushButton>
#include <QtTest>
#include <fcntl.h>
#include <unistd.h>

using namespace engine;

// The writes run on a small file system that fills up: each failure is told in French,
// and the files keep what was committed before it, nothing of the failed write.
class TestDiskFull : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    // Qt Test runs the slot once per row of its _data function, with init and cleanup around each
    // row, so every kind of write starts on a fresh mount.
    void writesUntilFull_data();
    void writesUntilFull();
    void rewritesOnAFullDisk();
    void mainWindowOnAFullDisk();
    void backupOnAFullDisk();

private:
    QTemporaryDir m_base;
    QString m_mount;
    bool m_mounted = false;
};

namespace {
// Fills what is left of the file system with one file.
void fillUp(const QString& folder) {
    const int fd = ::open(QDir(folder).filePath("remplissage").toLocal8Bit().constData(),
                          O_WRONLY | O_CREAT | O_TRUNC, 0600);
    QVERIFY(fd >= 0);
    const QByteArray block(4096, 'x');
    // A count other than the one asked for, short or -1, means the room is gone and ends the loop.
    while (::write(fd, block.constData(), block.size()) == block.size()) {
    }
    // Smaller and smaller writes, from 2048 bytes down to 1, take what a whole block could not, so
    // that not even a short line written later finds room.
    for (int size = 2048; size > 0; size /= 2) {
        while (::write(fd, block.constData(), size) == size) {
        }
    }
    ::close(fd);
}

// Either beginning is accepted; the tests that catch the exception check its kind separately.
bool isFullDiskMessage(const QString& text) {
    return text.startsWith(QStringLiteral("Le disque est plein")) ||
           text.startsWith(QStringLiteral("Impossible d'écrire le fichier"));
}

QMap<QString, QByteArray> dataSnapshot() {
    return reliability::snapshot(Paths::dataFolder());
}
} // namespace

void TestDiskFull::init() {
    m_mount = m_base.filePath(QStringLiteral("petit"));
    QDir().mkpath(m_mount);
    // The user id is tested first, so mount is never run without root. execute returns 0 only when
    // the command ran and succeeded, so a missing mount program leads to the skip as well.
    m_mounted = ::geteuid() == 0 && QProcess::execute("mount", {"-t", "tmpfs", "-o", "size=300k",
                                                                "tmpfs", m_mount}) == 0;
    if (!m_mounted)
        QSKIP("Cannot mount a 300 KB tmpfs here (needs root and mount rights): full-disk tests "
              "skipped");
    QVERIFY(layDataTree(m_mount));
    // The order matters: the folders given by Paths follow the program folder, so it is set before
    // the database is registered on compteFolder and before the settings file is written.
    Paths::setProgramFolder(m_mount);
    Databases::registerDatabase(DatabaseCompte, Paths::compteFolder());
    // A known date written while there is room; writesUntilFull reads it back after the failure to
    // show that this settings file survived.
    Profile(Paths::persoIni()).writeString("DateDerUtilisation", "Date", "01/01/2002");
}

// Runs after the test's own tables and databases have gone out of scope; a file still open on the
// mount would make umount fail.
void TestDiskFull::cleanup() {
    Paths::setProgramFolder(QString());
    if (m_mounted)
        QProcess::execute("umount", {m_mount});
    m_mounted = false;
}

void TestDiskFull::writesUntilFull_data() {
    QTest::addColumn<QString>("kind");
    QTest::newRow("operations") << "operations";
    QTest::newRow("series on an account") << "compte";
    QTest::newRow("series between categories") << "interne";
    QTest::newRow("settings") << "settings";
}

// Writes again and again until the disk is full; the first failure ends the loop.
void TestDiskFull::writesUntilFull() {
    QFETCH(QString, kind);
    Table courant(DatabaseCompte, "Courant");
    if (kind == "operations")
        courant.open();
    int committed = 0;
    QString message;
    EngineError::Kind errorKind = EngineError::Kind::Other;
    QMap<QString, QByteArray> before;
    for (;;) {
        // Taken anew before each attempt, so when the loop breaks it holds the state just before
        // the write that failed.
        before = dataSnapshot();
        try {
            if (kind == "operations") {
                courant.append();
                courant.setFieldText("Description", QStringLiteral("Opération %1").arg(committed));
                courant.setFieldText("Prix", "-1");
                courant.setFieldValue("Date", QDate(2003, 1, 1));
                courant.post();
            } else if (kind == "compte") {
                addAccountSeries("Courant", "Loyer", -500, "Logement", QDate(2001, 1, 5),
                                 QDate(2010, 12, 31), 1);
            } else if (kind == "interne") {
                addCategorySeries("Logement", "Loisirs", 7, QDate(2001, 1, 5), QDate(2010, 12, 31),
                                  1);
            } else {
                // The list grows by one 400-character name each pass: the first pass saves 1 name,
                // the third 3. After the failure the file must therefore hold exactly as many
                // names as there were committed passes.
                Settings::saveCategories(QStringList(committed + 1, QString(400, u'é')));
            }
            ++committed;
        } catch (const EngineError& e) {
            message = e.message();
            errorKind = e.kind();
            break;
        }
        QVERIFY2(committed < 100000, "the file system never filled up");
    }
    // Gives up the row that could not be posted, so that recordCount below counts the posted rows
    // alone.
    if (kind == "operations")
        courant.cancel();
    QVERIFY2(isFullDiskMessage(message), qPrintable(message));
    QCOMPARE(errorKind, EngineError::Kind::DiskFull);
    QVERIFY(committed > 0);

    // Everything committed is there, the failed write left nothing. A series takes its
    // number before writing its rows: that number stays used up.
    if (kind != "settings") {
        auto after = dataSnapshot();
        if (kind != "operations") {
            after.remove("Compte/compte.ini");
            before.remove("Compte/compte.ini");
        }
        QCOMPARE(after, before);
        for (const QString& file : reliability::tableFiles(Paths::compteFolder()))
            QCOMPARE(reliability::integrity(file), QStringLiteral("ok"));
    }
    if (kind == "operations") {
        QCOMPARE(courant.recordCount(), committed);
    } else if (kind == "compte" || kind == "interne") {
        const bool compte = kind == "compte";
        SQLite::Database db(QDir(Paths::compteFolder())
                                .filePath(compte ? "Courant.DB" : "Categorie/Categorie.DB")
                                .toStdString());
        const int rows = db.execAndGet("SELECT count(*) FROM Operations").getInt();
        const int series = db.execAndGet("SELECT count(DISTINCT Type) FROM Operations").getInt();
        // Each series has its own Type, and 5 January 2001 to 31 December 2010 by single months
        // gives 10 × 12 = 120 dates: one row each on an account, two each between categories. On
        // an account, seven rows left by a failed third series would give 247 rows against 3 × 120
        // = 360.
        QCOMPARE(rows, series * (compte ? 120 : 240));
        QVERIFY(series > 0);
    } else {
        QCOMPARE(Settings::categories().size(), committed);
        QCOMPARE(Profile(Paths::persoIni()).readString("DateDerUtilisation", "Date"),
                 QStringLiteral("01/01/2002"));
    }
    // The settings files still parse with what they held.
    QCOMPARE(Profile(Paths::persoIni()).readString("DateDerUtilisation", "Date"),
             QStringLiteral("01/01/2002"));
}

// Rewrites of data already on disk: the category swap over several accounts and the
// settings writes fail whole on a disk with no room left.
void TestDiskFull::rewritesOnAFullDisk() {
    const QString compte = Paths::compteFolder();
    for (const QString account : {"C1", "C2"}) {
        createAccountTable(QDir(compte).filePath(account + ".DB"));
        SQLite::Database db(QDir(compte).filePath(account + ".DB").toStdString(),
                            SQLite::OPEN_READWRITE);
        // Odd i gives A and even i gives B, so each account holds 20 rows of either category for
        // the swap to rewrite.
        for (int i = 0; i < 40; ++i)
            db.exec(QStringLiteral("INSERT INTO Operations (Date, Description, Categorie, Prix, "
                                   "Type) VALUES ('2002-01-01', 'x', '%1', -1, 'immédiat')")
                        .arg(i % 2 ? "A" : "B")
                        .toStdString());
    }
    Settings::saveCategories({"A", "B"});
    // Everything above needs room, so the disk is filled only now; the snapshot then holds the
    // state that each refused rewrite must leave.
    fillUp(Paths::programFolder());
    const auto before = dataSnapshot();

    for (const QString account : {"C1", "C2"}) {
        try {
            replaceCategories(account, {{"A", "Alimentation"}, {"B", "Banque"}});
            QFAIL("a rewrite succeeded on a full disk");
        } catch (const EngineError& e) {
            QVERIFY2(isFullDiskMessage(e.message()), qPrintable(e.message()));
            QCOMPARE(e.kind(), EngineError::Kind::DiskFull);
        }
    }
    try {
        Settings::saveCategories({"Alimentation", "Banque"});
        QFAIL("the category list was written on a full disk");
    } catch (const EngineError& e) {
        QVERIFY2(isFullDiskMessage(e.message()), qPrintable(e.message()));
        QCOMPARE(e.kind(), EngineError::Kind::DiskFull);
    }
    QVERIFY_THROWS_EXCEPTION(EngineError, Settings::takeSeriesNumber(SectionVirementsCompte));
    QVERIFY_THROWS_EXCEPTION(EngineError, copyAccountFile(Paths::modelFolder(), ModelTableBase,
                                                          QDir(compte).filePath("Nouveau")));
    QCOMPARE(dataSnapshot(), before);
    QCOMPARE(Settings::categories(), QStringList({"A", "B"}));
}

// The main window starts on a full disk, tells why it cannot save, and an operation
// typed then gets the French message and is not half written.
void TestDiskFull::mainWindowOnAFullDisk() {
    // The comma makes "-12,5" a valid amount, so the disk is the only reason left for a refusal.
    ScopedConventions sep(u',');
    fillUp(Paths::programFolder());
    const auto before = dataSnapshot();
    ScriptedDialogs dialogs;
    MainWindow main(dialogs, MainWindow::Options{false});
    QCOMPARE(dialogs.texts("error").size(), 1); // the date of this use could not be saved
    QVERIFY(isFullDiskMessage(dialogs.texts("error").first()));
    // Without this the start-up error would be counted with the one from the command.
    dialogs.clear();

    controlOf<QComboBox>(main, "ComboDescription")->setEditText("Courses");
    controlOf<AmountField>(main, "EditMontant")->setText("-12,5");
    controlOf<QPushButton>(main, "BitBtn1")->click();
    QCOMPARE(dialogs.boxes.size(), 1);
    QCOMPARE(dialogs.boxes.first().kind, QStringLiteral("error"));
    QVERIFY2(isFullDiskMessage(dialogs.boxes.first().text), qPrintable(dialogs.boxes.first().text));
    QCOMPARE(controlOf<AmountField>(main, "EditMontant")->text(),
             QStringLiteral("-12,5")); // kept for another try
    QCOMPARE(dataSnapshot(), before);
}

// A backup that finds no room fails with a French message, removes what it had written,
// and leaves the data and the older backups as they were; a restore that cannot copy
// its files beside the data changes nothing either.
void TestDiskFull::backupOnAFullDisk() {
    Table courant(DatabaseCompte, "Courant");
    courant.open();
    for (int i = 0; i < 20; ++i) {
        courant.append();
        courant.setFieldText("Description", QStringLiteral("Opération %1").arg(i));
        courant.setFieldValue("Prix", -1.5);
        courant.setFieldValue("Date", QDate(2003, 1, 1).addDays(i));
        courant.post();
    }
    courant.close();
    // Made while there is room; its name is what the folder listing is compared with after the
    // failed backup.
    const QString older = Backups::sauvegarder(Backups::RaisonDemande).nom;
    fillUp(Paths::programFolder());
    const auto before = dataSnapshot();

    try {
        Backups::sauvegarder(Backups::RaisonDemande);
        QFAIL("a backup was made on a full disk");
    } catch (const EngineError& e) {
        QVERIFY2(isFullDiskMessage(e.message()), qPrintable(e.message()));
        QCOMPARE(e.kind(), EngineError::Kind::DiskFull);
        QVERIFY(e.message().endsWith("Les sauvegardes précédentes sont conservées."));
    }
    QCOMPARE(dataSnapshot(), before);
    // Hidden folders are listed too, so a half-made backup left under a dotted name would also
    // break the comparison.
    QCOMPARE(QDir(Backups::dossier()).entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{older});
    QCOMPARE(Backups::verifier(older), QString());

    try {
        // The callback answers true to any text, so its answer cannot be what stops the restore;
        // the lack of room has to be.
        Backups::restaurer(older, [](const QString&) { return true; });
        QFAIL("a backup was restored on a full disk");
    } catch (const EngineError& e) {
        QVERIFY2(isFullDiskMessage(e.message()), qPrintable(e.message()));
        QCOMPARE(e.kind(), EngineError::Kind::DiskFull);
        QVERIFY(e.message().endsWith("Les données n'ont pas été modifiées."));
    }
    QCOMPARE(dataSnapshot(), before);
}

QTEST_MAIN(TestDiskFull)
#include "tst_DiskFull.moc"
