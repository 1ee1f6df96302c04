#include "Accounts.h"
#include "Backups.h"
#include "Conventions.h"
#include "EngineError.h"
#include "Paths.h"
#include "Profile.h"
#include "Reliability.h"
#include "RestoreChanges.h"
#include "Settings.h"
#include "StartupCheck.h"
#include "Table.h"
#include "TableDump.h"
#include "TempProgramFolder.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>
#include <sys/stat.h>

using namespace engine;
using namespace engine::Backups;

// The backups of the data folder, without windows: what a backup holds, how it is
// checked, which ones the retention rule removes, and restores.
class TestBackups : public QObject {
    Q_OBJECT
private slots:
    void backupIsAFaithfulCopy();
    void backupTakesOnlyCommittedRows();
    void damagedBackups_data();
    void damagedBackups();
    void retention_data();
    void retention();
    void pruningTouchesOnlyKeskarosFolders();
    void noBackupIdenticalToTheNewest();
    void changedBytesCountAsDamaged();
    void restoreBringsBackTheWholeFolder();
    void whatARestoreChanges();
    void damagedTableIsKeptAsBytes();
    void restoreWhenThePresentCannotBeBackedUp_data();
    void restoreWhenThePresentCannotBeBackedUp();
    void interruptedPreparationIsUndone();
    void journalLeadingOutOfTheDataIsRefused_data();
    void journalLeadingOutOfTheDataIsRefused();
    void whenBackupsAreMade();
    void unchangedTablesAreShared();
    void damageInASharedFileShowsInEveryBackup();
    void removingABackupLeavesTheOthersWhole();
    void restoringASharedBackupWritesNoBackup();
    void exchangeBackupsAreKeptForTheLastExchanges();
};

namespace {
const char* const AllColumns = "rowid, Val, Date, Description, Categorie, Prix, Type";

// The engine's clock, set for the life of the object and moved on by hand.
struct Horloge {
    QDateTime now;
    explicit Horloge(const QDateTime& start) : now(start) {
        Clock::setNow([this] { return now; });
        Clock::setToday([this] { return now.date(); });
    }
    ~Horloge() {
        Clock::setNow({});
        Clock::setToday({});
    }
    void advance(qint64 seconds) { now = now.addSecs(seconds); }
};

QString dataFile(const QString& relative) {
    return QDir(Paths::dataFolder()).filePath(relative);
}

// The rows of every table and the bytes of every settings file of the data folder:
// what a restore must bring back exactly, row ids included.
QMap<QString, QStringList> dataState() {
    QMap<QString, QStringList> state;
    const QDir data(Paths::dataFolder());
    for (const QString& account : accountFiles(Paths::compteFolder()))
        state.insert("Compte/" + account,
                     dumpTable(QDir(Paths::compteFolder()).filePath(account), AllColumns));
    state.insert("Compte/Categorie/Categorie.DB",
                 dumpTable(dataFile("Compte/Categorie/Categorie.DB"),
                           "rowid, Description, Prix, Type, Categorie, Date"));
    state.insert("Compte/Vide/CompteModel.DB",
                 dumpTable(dataFile("Compte/Vide/CompteModel.DB"), AllColumns));
    for (const char* settings : {"perso.ini", "Compte/Categorie.ini", "Compte/compte.ini"}) {
        if (QFileInfo::exists(dataFile(QString::fromLatin1(settings))))
            state.insert(QString::fromLatin1(settings),
                         {QString::fromLatin1(
                             reliability::readAll(dataFile(QString::fromLatin1(settings))))});
    }
    return state;
}

// A small but complete data folder: two accounts whose row ids have gaps, transfers
// between categories, and the three settings files.
void fillData(const TempProgramFolder& folder) {
    folder.addRows("Courant", {{"X", QDate(2003, 1, 2), "Boulangerie", "Alimentation", -4.5},
                               {{}, QDate(2003, 1, 3), "Loyer", "Logement", -600},
                               {{}, QDate(2003, 1, 4), "Salaire", "Salaire", 2100.25}});
    execOnTable(folder.file("Data/Compte/Courant.DB"), "DELETE FROM Operations WHERE rowid=2");
    folder.createAccount("Epargne");
    folder.addRows("Epargne", {{{}, QDate(2003, 2, 1), "Dépôt", "Épargne", 100}});
    execOnTable(folder.file("Data/Compte/Categorie/Categorie.DB"),
                "INSERT INTO Operations VALUES ('Vers loisirs', -7, 'VirAuto1', 'Logement', "
                "'2003-01-05')");
    Profile(Paths::persoIni()).writeString("Description", "Des1", "Café de la gare");
    Profile(Paths::compteIni()).writeInteger("VirAutomatique", "PNumero", 4);
}

Backup backupNamed(const QString& nom) {
    for (const Backup& s : liste()) {
        if (s.nom == nom)
            return s;
    }
    return {};
}

QStringList names(const QList<Backup>& list) {
    QStringList result;
    for (const Backup& s : list)
        result << s.nom;
    return result;
}

// Listed backups, made from compact dates: "2025-06-10 10:00" (sound) or "! ..." (damaged),
// "x ..." (made by the exchange), followed by "~ <reason>" when the reason matters.
QList<Backup> listed(const QStringList& dates) {
    QList<Backup> list;
    for (QString date : dates) {
        Backup s;
        if (date.startsWith(u'!')) {
            s.defaut = QStringLiteral("fichier manquant");
            date = date.mid(2);
        }
        if (date.startsWith(u'x')) {
            s.parEchange = true;
            date = date.mid(2);
        }
        if (const qsizetype tilde = date.indexOf(u'~'); tilde > 0) {
            s.raison = date.mid(tilde + 2);
            date = date.left(tilde - 1);
        }
        s.date = QDateTime::fromString(date, "yyyy-MM-dd HH:mm");
        s.nom = s.date.toString("yyyy-MM-dd_HHmmss");
        list << s;
    }
    return list;
}

QStringList hourly(const QString& day, int count) {
    QStringList dates;
    for (int i = 0; i < count; ++i)
        dates << QStringLiteral("%1 %2:00").arg(day).arg(8 + i, 2, 10, QChar(u'0'));
    return dates;
}

// The backups of `count` exchanges, one an hour from 08:00 on that day: the data taken in,
// then the data before it a minute later.
QStringList exchanges(const QString& day, int count) {
    QStringList dates;
    for (int i = 0; i < count; ++i) {
        const QString hour = QStringLiteral("%1").arg(8 + i, 2, 10, QChar(u'0'));
        dates << QStringLiteral("x %1 %2:00 ~ échange avec « PORTABLE »").arg(day, hour)
              << QStringLiteral("x %1 %2:01 ~ avant restauration").arg(day, hour);
    }
    return dates;
}

// The file's inode: two backups share a file when theirs are the same.
quint64 inodeOf(const QString& path) {
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? quint64(st.st_ino) : 0;
}

// Flips one byte of a file where it lies, as a failing disk or a program writing into it
// would: every name of the file sees it.
void damageInPlace(const QString& path) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.seek(file.size() - 100));
    char byte = 0;
    QVERIFY(file.getChar(&byte));
    QVERIFY(file.seek(file.size() - 100));
    QVERIFY(file.putChar(char(byte ^ 0x20)));
}
} // namespace

void TestBackups::backupIsAFaithfulCopy() {
    TempProgramFolder folder;
    Horloge horloge(QDateTime(QDate(2024, 3, 9), QTime(14, 5, 7)));
    fillData(folder);
    const QMap<QString, QStringList> before = dataState();

    const Backup made = sauvegarder(RaisonDemande);
    QCOMPARE(made.nom, QStringLiteral("2024-03-09_140507"));
    QCOMPARE(made.dossier, QDir(dossier()).filePath(made.nom));
    QVERIFY2(made.saine(), qPrintable(made.defaut));
    QCOMPARE(made.raison, RaisonDemande);
    QVERIFY(!made.version.isEmpty());
    QCOMPARE(made.comptes(), 2);
    QCOMPARE(made.operations(), 3);
    QCOMPARE(verifier(made.nom), QString());
    QCOMPARE(names(liste()), QStringList{made.nom});

    // The folder mirrors the data folder: each table has its rows with their ids, each
    // settings file its bytes; nothing else is there.
    for (auto it = before.cbegin(); it != before.cend(); ++it) {
        const QString copy = QDir(made.dossier).filePath(it.key());
        if (it.key().endsWith(".ini")) {
            QCOMPARE(reliability::readAll(copy), reliability::readAll(dataFile(it.key())));
            continue;
        }
        QCOMPARE(dumpTable(copy, it.key().contains("Categorie/")
                                     ? "rowid, Description, Prix, Type, Categorie, Date"
                                     : AllColumns),
                 it.value());
        QCOMPARE(reliability::integrity(copy), QStringLiteral("ok"));
    }
    QStringList files = reliability::snapshot(made.dossier).keys();
    files.removeOne("manifeste.json");
    QStringList expected = before.keys();
    files.sort();
    expected.sort();
    QCOMPARE(files, expected);
    QCOMPARE(dataState(), before); // the data is only read

    // A second backup in the same second gets a name of its own and comes first.
    const Backup second = sauvegarder(RaisonDemande);
    QCOMPARE(second.nom, QStringLiteral("2024-03-09_140507_2"));
    QCOMPARE(names(liste()), QStringList({second.nom, made.nom}));
}

// The copy is one committed state, even while another program holds a write under way
// and a third one reads.
void TestBackups::backupTakesOnlyCommittedRows() {
    TempProgramFolder folder;
    Horloge horloge(QDateTime(QDate(2024, 3, 9), QTime(9, 0)));
    fillData(folder);
    SQLite::Database writer(folder.file("Data/Compte/Courant.DB").toStdString(),
                            SQLite::OPEN_READWRITE);
    writer.exec("BEGIN IMMEDIATE");
    writer.exec("INSERT INTO Operations (Description, Prix) VALUES ('pas encore écrite', 1)");
    SQLite::Database reader(folder.file("Data/Compte/Epargne.DB").toStdString(),
                            SQLite::OPEN_READONLY);
    reader.exec("BEGIN");
    QCOMPARE(reader.execAndGet("SELECT count(*) FROM Operations").getInt(), 1);

    const Backup made = sauvegarder(RaisonDemande);
    writer.exec("COMMIT");
    reader.exec("COMMIT");
    QCOMPARE(made.operations(), 3);
    QCOMPARE(verifier(made.nom), QString());
    QCOMPARE(dumpTable(QDir(made.dossier).filePath("Compte/Courant.DB"), "Description").size(), 2);
    QCOMPARE(folder.rowCount("Courant"), 3);
}

void TestBackups::damagedBackups_data() {
    QTest::addColumn<QString>("damage");
    QTest::addColumn<bool>("listedDamaged"); // else only the full check sees it
    QTest::addColumn<QString>("reason");
    QTest::newRow("missing file") << "missing" << true << "fichier manquant";
    QTest::newRow("truncated copy") << "truncated" << true << "fichier tronqué";
    QTest::newRow("foreign file") << "foreign" << true << "fichier étranger";
    QTest::newRow("journal beside a copy") << "journal" << true << "fichier étranger";
    QTest::newRow("manifest that does not parse") << "garbage" << true << "manifeste illisible";
    QTest::newRow("manifest of another program") << "other" << true << "manifeste illisible";
    QTest::newRow("manifest naming a file outside") << "outside" << true << "manifeste illisible";
    QTest::newRow("no manifest") << "nomanifest" << true << "pas de manifeste";
    QTest::newRow("exchange object without its id") << "exchange" << true << "manifeste illisible";
    QTest::newRow("a byte changed") << "flipped" << false << "contenu modifié";
    QTest::newRow("settings file changed") << "settings" << false << "contenu modifié";
}

// A damaged backup is listed as damaged (or fails the full check) and is never restored.
void TestBackups::damagedBackups() {
    QFETCH(QString, damage);
    QFETCH(bool, listedDamaged);
    QFETCH(QString, reason);
    TempProgramFolder folder;
    Horloge horloge(QDateTime(QDate(2024, 3, 9), QTime(9, 0)));
    fillData(folder);
    const Backup victim = sauvegarder(RaisonDemande);
    const QDir dir(victim.dossier);
    const QString table = dir.filePath("Compte/Courant.DB");
    const QString manifest = dir.filePath("manifeste.json");
    if (damage == "missing") {
        QVERIFY(QFile::remove(table));
    } else if (damage == "truncated") {
        QVERIFY(QFile(table).resize(QFileInfo(table).size() / 2));
    } else if (damage == "foreign") {
        QVERIFY(reliability::writeAll(dir.filePath("Compte/notes.txt"), "à moi"));
    } else if (damage == "journal") {
        QVERIFY(reliability::writeAll(table + "-journal", QByteArray(512, 'j')));
    } else if (damage == "garbage") {
        QVERIFY(reliability::writeAll(manifest, "{ pas du json"));
    } else if (damage == "other") {
        QVERIFY(reliability::writeAll(manifest, R"({"format": "autre chose", "fichiers": []})"));
    } else if (damage == "outside") {
        QByteArray bytes = reliability::readAll(manifest);
        bytes.replace("\"Compte/Epargne.DB\"", "\"../../Epargne.DB\"");
        QVERIFY(reliability::writeAll(manifest, bytes));
    } else if (damage == "exchange") {
        QByteArray bytes = reliability::readAll(manifest);
        bytes.replace("\"fichiers\"", R"("echange": {"ordinateur": "PC", "id": "x"}, "fichiers")");
        QVERIFY(reliability::writeAll(manifest, bytes));
    } else if (damage == "nomanifest") {
        QVERIFY(QFile::remove(manifest));
    } else if (damage == "flipped") {
        QByteArray bytes = reliability::readAll(table);
        bytes[bytes.size() - 100] = char(bytes[bytes.size() - 100] ^ 0x20);
        QVERIFY(reliability::writeAll(table, bytes));
    } else if (damage == "settings") {
        QByteArray bytes = reliability::readAll(dir.filePath("perso.ini"));
        bytes.replace("gare", "gard");
        QVERIFY(reliability::writeAll(dir.filePath("perso.ini"), bytes));
    }

    const Backup found = backupNamed(victim.nom);
    QCOMPARE(found.nom, victim.nom);
    QCOMPARE(!found.saine(), listedDamaged);
    QVERIFY2(found.defaut.startsWith(listedDamaged ? reason : QString()), qPrintable(found.defaut));
    QVERIFY2(verifier(victim.nom).startsWith(reason), qPrintable(verifier(victim.nom)));

    // Refused, the data untouched, nothing left beside it; not even its own backup made.
    execOnTable(folder.file("Data/Compte/Courant.DB"), "DELETE FROM Operations");
    const QMap<QString, QStringList> before = dataState();
    const QMap<QString, QByteArray> backups = reliability::snapshot(dossier());
    try {
        restaurer(victim.nom, [](const QString&) { return true; });
        QFAIL("a damaged backup was restored");
    } catch (const EngineError& e) {
        QVERIFY2(e.message().contains("ne peut pas être restaurée"), qPrintable(e.message()));
        QVERIFY2(e.message().contains(reason), qPrintable(e.message()));
    }
    QCOMPARE(dataState(), before);
    QCOMPARE(reliability::snapshot(dossier()), backups);
    QCOMPARE(QDir(Paths::dataFolder()).entryList(QDir::Dirs | QDir::NoDotAndDotDot),
             QStringList({"Compte", "Sauvegardes"}));
}

void TestBackups::retention_data() {
    QTest::addColumn<QStringList>("dates");
    QTest::addColumn<QString>("now");
    QTest::addColumn<QStringList>("spared");
    QTest::addColumn<QStringList>("removed"); // names: yyyy-MM-dd_HHmmss

    QTest::newRow("twelve on one day: the last ten")
        << hourly("2025-06-10", 12) << "2025-06-10 20:00" << QStringList()
        << QStringList{"2025-06-10_080000", "2025-06-10_090000"};
    QTest::newRow("ten or fewer: all kept")
        << hourly("2025-06-10", 10) << "2025-06-10 20:00" << QStringList() << QStringList();
    QTest::newRow("the newest of each of the last twelve months")
        << (hourly("2025-06-10", 10) + QStringList{"2025-05-31 23:00", "2025-05-01 08:00",
                                                   "2025-03-15 08:00", "2025-03-14 08:00",
                                                   "2024-07-01 00:00", "2024-06-30 23:59",
                                                   "2023-01-01 08:00"})
        << "2025-06-20 12:00" << QStringList()
        << QStringList{"2025-05-01_080000", "2025-03-14_080000", "2024-06-30_235900",
                       "2023-01-01_080000"};
    QTest::newRow("damaged ones are never removed, nor counted")
        << (QStringList{"! 2025-06-10 07:00", "! 2024-01-01 08:00"} + hourly("2025-06-10", 11))
        << "2025-06-10 20:00" << QStringList() << QStringList{"2025-06-10_080000"};
    QTest::newRow("before a restore or an import, in the last 30 days: out of the count")
        << (QStringList{"2025-06-10 07:00 ~ avant restauration",
                        "2025-05-12 08:00 ~ avant l'import d'un relevé sur Courant",
                        "2025-05-12 09:00 ~ avant l'annulation d'un import sur Courant",
                        "2025-05-11 08:00 ~ avant restauration", "2025-05-11 07:00"} +
            hourly("2025-06-10", 10))
        << "2025-06-10 20:00" << QStringList()
        << QStringList{"2025-05-11_070000", "2025-05-11_080000"}; // 08:00 is 30 days and 12 h old
    QTest::newRow("older than 30 days: counted as any other")
        << (QStringList{"2025-05-01 07:00 ~ avant restauration"} + hourly("2025-06-10", 11))
        << "2025-06-10 20:00" << QStringList() << QStringList{"2025-06-10_080000"};
    QTest::newRow("the exchanges' backups: the last five exchanges, out of the count")
        << (exchanges("2025-06-09", 7) + hourly("2025-06-10", 10)) << "2025-06-10 20:00"
        << QStringList()
        << QStringList{"2025-06-09_080000", "2025-06-09_080100", "2025-06-09_090000",
                       "2025-06-09_090100"};
    QTest::newRow("an exchange's backup may be the newest of its month")
        << (exchanges("2025-05-20", 7) + exchanges("2025-06-09", 5) + hourly("2025-06-10", 10))
        << "2025-06-10 20:00" << QStringList()
        << QStringList{"2025-05-20_080000", "2025-05-20_080100", "2025-05-20_090000",
                       "2025-05-20_090100", "2025-05-20_100000", "2025-05-20_100100",
                       "2025-05-20_110000", "2025-05-20_110100", "2025-05-20_120000",
                       "2025-05-20_120100", "2025-05-20_130000", "2025-05-20_130100",
                       "2025-05-20_140000"}; // 14:01, the newest of May
    QTest::newRow("a spared one stays")
        << hourly("2025-06-10", 12) << "2025-06-10 20:00" << QStringList{"2025-06-10_080000"}
        << QStringList{"2025-06-10_090000"};
}

void TestBackups::retention() {
    QFETCH(QStringList, dates);
    QFETCH(QString, now);
    QFETCH(QStringList, spared);
    QFETCH(QStringList, removed);
    QStringList result =
        aSupprimer(listed(dates), QDateTime::fromString(now, "yyyy-MM-dd HH:mm"), spared);
    result.sort();
    removed.sort();
    QCOMPARE(result, removed);
}

// Only sound folders whose manifest Keskaro wrote are ever removed, and what a backup or
// a removal cut short leaves behind is cleared by the next backup.
void TestBackups::pruningTouchesOnlyKeskarosFolders() {
    TempProgramFolder folder;
    Horloge horloge(QDateTime(QDate(2024, 3, 9), QTime(9, 0)));
    fillData(folder);
    QVERIFY(QDir().mkpath(QDir(dossier()).filePath("2020-01-01_000000")));
    QVERIFY(reliability::writeAll(QDir(dossier()).filePath("2020-01-01_000000/a.txt"), "a"));
    QVERIFY(QDir().mkpath(QDir(dossier()).filePath("Photos/2019")));
    QVERIFY(QDir().mkpath(QDir(dossier()).filePath(".en-cours-étranger")));
    QVERIFY(reliability::writeAll(QDir(dossier()).filePath(".en-cours-étranger/b.txt"), "b"));
    // Left by a backup cut short: its first file is Keskaro's manifest.
    const Backup model = sauvegarder(RaisonDemande);
    horloge.advance(60);
    const Backup damaged = sauvegarder(RaisonDemande);
    QVERIFY(QFile::remove(damaged.dossier + "/Compte/Epargne.DB"));
    const QString cutShort = QDir(dossier()).filePath(".en-cours-2024-03-08_120000");
    QVERIFY(QDir().mkpath(cutShort + "/Compte"));
    QVERIFY(
        reliability::writeAll(cutShort + "/manifeste.json", R"({"format": "Keskaro sauvegarde"})"));
    QVERIFY(QFile::copy(model.dossier + "/Compte/Courant.DB", cutShort + "/Compte/Courant.DB"));

    for (int i = 0; i < 12; ++i) {
        horloge.advance(60);
        sauvegarder(RaisonDemande);
    }
    QVERIFY(!QFileInfo::exists(cutShort));
    QVERIFY(!QFileInfo::exists(model.dossier));
    QVERIFY(QFileInfo::exists(damaged.dossier)); // older than the ten kept, but damaged
    QVERIFY(QFileInfo::exists(QDir(dossier()).filePath("2020-01-01_000000/a.txt")));
    QVERIFY(QFileInfo::exists(QDir(dossier()).filePath("Photos/2019")));
    QVERIFY(QFileInfo::exists(QDir(dossier()).filePath(".en-cours-étranger/b.txt")));
    int sound = 0;
    for (const Backup& s : liste())
        sound += s.saine();
    QCOMPARE(sound, GardeesDernieres);
    QCOMPARE(liste().size(), GardeesDernieres + 3);
    QCOMPARE(backupNamed("2020-01-01_000000").defaut, QStringLiteral("pas de manifeste"));
    QVERIFY(backupNamed(damaged.nom).defaut.startsWith("fichier manquant"));
    QCOMPARE(liste().last().nom, QStringLiteral("Photos")); // no date: listed last
}

// After a restore, backups asked for again and again without a change make one backup,
// not ten that would push out the one made before the restore.
void TestBackups::noBackupIdenticalToTheNewest() {
    TempProgramFolder folder;
    Horloge horloge(QDateTime(QDate(2024, 3, 9), QTime(9, 0)));
    fillData(folder);
    const Backup a = sauvegarder(RaisonDemande);
    horloge.advance(60);
    BackupResult again = backUpIfChanged(RaisonDemande);
    QVERIFY(!again.faite);
    QCOMPARE(again.sauvegarde.nom, a.nom);

    folder.addRows("Courant", {{{}, QDate(2003, 3, 1), "Essence", "Transport", -50}});
    horloge.advance(60);
    QVERIFY(restaurer(a.nom, {}));
    const QString beforeRestore = liste().first().nom;
    QCOMPARE(liste().first().raison, RaisonAvantRestauration);
    for (int i = 0; i < 11; ++i) {
        horloge.advance(60);
        again = backUpIfChanged(RaisonDemande);
        QCOMPARE(again.faite, i == 0); // the restored state differs from "avant restauration"
    }
    QCOMPARE(liste().size(), 3);

    // Ten real changes later, the backup made before the restore is still there.
    for (int i = 0; i < 11; ++i) {
        horloge.advance(60);
        folder.addRows("Epargne", {{{}, QDate(2003, 4, 1), "Dépôt", "Épargne", 10}});
        QVERIFY(backUpIfChanged(RaisonDemande).faite);
    }
    QVERIFY(!backupNamed(beforeRestore).nom.isEmpty());
    QVERIFY(backupNamed(a.nom).nom.isEmpty());
    // Thirty days on, it counts as any other.
    horloge.advance(31 * 24 * 3600);
    folder.addRows("Epargne", {{{}, QDate(2003, 4, 1), "Dépôt", "Épargne", 10}});
    QVERIFY(backUpIfChanged(RaisonDemande).faite);
    QVERIFY(backupNamed(beforeRestore).nom.isEmpty());

    // A backup before an import is made even when the newest, of another reason, holds the
    // same data: the retention rule keeps it for its reason. Not twice.
    const QString avantImport = QStringLiteral("avant l'import d'un relevé sur Courant");
    horloge.advance(60);
    QVERIFY(backUpIfChanged(avantImport).faite);
    horloge.advance(60);
    QVERIFY(!backUpIfChanged(avantImport).faite);
    QVERIFY(!backUpIfChanged(RaisonDemande).faite);
}

// A byte changed inside a backup, its size the same: the listing cannot see it, the check
// of the checksums does; the backup is then no sound one for the retention rule (never
// removed, not counted) nor one that a new backup may be left out for.
void TestBackups::changedBytesCountAsDamaged() {
    TempProgramFolder folder;
    Horloge horloge(QDateTime(QDate(2024, 3, 9), QTime(9, 0)));
    fillData(folder);
    const Backup changed = sauvegarder(RaisonDemande);
    QCOMPARE(checkChecksums(changed), QString());
    const QString table = changed.dossier + "/Compte/Courant.DB";
    QByteArray bytes = reliability::readAll(table);
    bytes[bytes.size() - 100] = char(bytes[bytes.size() - 100] ^ 0x20);
    QVERIFY(reliability::writeAll(table, bytes));
    QVERIFY(backupNamed(changed.nom).saine());
    QCOMPARE(checkChecksums(backupNamed(changed.nom)),
             QStringLiteral("contenu modifié « Compte/Courant.DB »"));

    horloge.advance(60);
    const BackupResult made = backUpIfChanged(RaisonDemande);
    QVERIFY(made.faite); // the newest was no sound copy of the data
    for (int i = 0; i < GardeesDernieres; ++i) {
        horloge.advance(60);
        sauvegarder(RaisonDemande);
    }
    QVERIFY(QFileInfo::exists(changed.dossier));
    QVERIFY(!QFileInfo::exists(made.sauvegarde.dossier)); // the 11th sound one
    int sound = 0;
    for (const Backup& s : liste())
        sound += checkChecksums(s).isEmpty();
    QCOMPARE(sound, GardeesDernieres);
}

void TestBackups::restoreBringsBackTheWholeFolder() {
    TempProgramFolder folder;
    Horloge horloge(QDateTime(QDate(2024, 3, 9), QTime(9, 0)));
    fillData(folder);
    // The exchange's own folder belongs to this computer: never backed up, never restored.
    const QString exchange = folder.file("Data/Synchronisation/etat.json");
    QVERIFY(QDir().mkpath(QFileInfo(exchange).path()));
    QVERIFY(reliability::writeAll(exchange, "{}"));
    const QMap<QString, QStringList> stateA = dataState();
    const Backup a = sauvegarder(RaisonDemande);
    for (const BackupFile& f : a.fichiers)
        QVERIFY2(!f.chemin.startsWith("Synchronisation"), qPrintable(f.chemin));

    // Another state: rows added and removed, one account gone, another new, other settings.
    horloge.advance(3600);
    folder.addRows("Courant", {{{}, QDate(2003, 3, 1), "Essence", "Transport", -50}});
    execOnTable(folder.file("Data/Compte/Courant.DB"), "DELETE FROM Operations WHERE rowid=1");
    QVERIFY(QFile::remove(folder.file("Data/Compte/Epargne.DB")));
    folder.createAccount("Livret");
    QVERIFY(QFile::remove(Paths::compteIni()));
    Profile(Paths::persoIni()).writeString("Description", "Des1", "Pâtisserie");
    execOnTable(folder.file("Data/Compte/Categorie/Categorie.DB"), "DELETE FROM Operations");
    const QMap<QString, QStringList> stateB = dataState();
    QVERIFY(stateA != stateB);

    // A table held open across the restore does not keep the old file for later opens.
    Table held(DatabaseCompte, "Courant");
    held.open();
    QCOMPARE(held.recordCount(), 2);

    bool asked = false;
    QVERIFY(restaurer(a.nom, [&](const QString&) { return asked = true; }));
    QVERIFY(!asked);
    QCOMPARE(dataState(), stateA);
    QCOMPARE(accountNames(Paths::compteFolder()), QStringList({"Courant", "Epargne"}));
    QCOMPARE(QDir(Paths::dataFolder())
                 .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name),
             QStringList({"Compte", "Sauvegardes", "Synchronisation", "perso.ini"}));
    QCOMPARE(reliability::readAll(exchange), QByteArray("{}"));
    Table reopened(DatabaseCompte, "Courant");
    reopened.open();
    QCOMPARE(reopened.recordCount(), 2);
    reopened.last();
    QCOMPARE(reopened.fieldText("Description"), QStringLiteral("Salaire"));
    QVERIFY(!restoreUnfinished());

    // The state replaced was backed up first, and restoring that backup brings it back.
    const QList<Backup> all = liste();
    QCOMPARE(all.size(), 2);
    QCOMPARE(all.first().raison, RaisonAvantRestauration);
    QCOMPARE(all.first().comptes(), 2); // Courant and Livret
    QCOMPARE(verifier(all.first().nom), QString());
    QVERIFY(restaurer(all.first().nom, {}));
    QCOMPARE(dataState(), stateB);
    QCOMPARE(accountNames(Paths::compteFolder()), QStringList({"Courant", "Livret"}));
    QVERIFY(QFileInfo::exists(a.dossier)); // a restored backup is never pruned by its restore
}

// What the restore box tells before a restore: per account the operations lost, brought
// back or put back as they were, accounts gone or back, categories, transfers between
// categories and the log-on check; nothing when the data is that of the backup.
void TestBackups::whatARestoreChanges() {
    TempProgramFolder folder;
    Horloge horloge(QDateTime(QDate(2024, 3, 9), QTime(9, 0)));
    fillData(folder);
    Settings::saveCategories({"Alimentation", "Logement", "Salaire"});
    Settings::rememberDescription("Journal");
    const Backup a = sauvegarder(RaisonDemande);
    QCOMPARE(RestoreChanges::of(a).lignes(), QStringList());

    horloge.advance(60);
    folder.addRows("Courant", {{{}, QDate(2003, 3, 1), "Essence", "Transport", -50},
                               {{}, QDate(2003, 3, 2), "Péage", "Transport", -8}});
    execOnTable(folder.file("Data/Compte/Courant.DB"), "DELETE FROM Operations WHERE rowid=1");
    execOnTable(folder.file("Data/Compte/Courant.DB"),
                "UPDATE Operations SET Val='X' WHERE rowid=3");
    QVERIFY(QFile::remove(folder.file("Data/Compte/Epargne.DB")));
    folder.createAccount("Livret");
    folder.addRows("Livret", {{{}, QDate(2003, 3, 1), "Dépôt", "Épargne", 10}});
    folder.createAccount("Projets");
    execOnTable(folder.file("Data/Compte/Categorie/Categorie.DB"), "DELETE FROM Operations");
    // One transfer between categories: its two rows are one transfer.
    execOnTable(folder.file("Data/Compte/Categorie/Categorie.DB"),
                "INSERT INTO Operations (rowid, Description, Prix, Type, Categorie, Date) VALUES "
                "(10, 'Virement automatique du 05/03/2003 Logement->Loisirs', -20, 'interne', "
                "'Logement', '2003-03-05'), "
                "(11, 'Virement automatique du 05/03/2003 Logement<-Loisirs', 20, 'interne', "
                "'Loisirs', '2003-03-05')");
    Profile(Paths::persoIni()).writeString("DescPerso", "Desc0", "Boulangerie");
    Settings::addUserDescription("Pharmacie");
    Settings::saveCategories({"Alimentation", "Transport"});
    Profile(Paths::persoIni()).writeString(StartupCheckKeys::Section, StartupCheckKeys::Verif, "1");
    QCOMPARE(RestoreChanges::of(a).lignes(),
             QStringList({"Courant : 2 opérations en moins, 1 en plus, 1 modifiée",
                          "Epargne : compte rétabli, avec 1 opération",
                          "Livret : compte supprimé, avec 1 opération",
                          "Projets : compte supprimé, sans opération",
                          "Catégorie en moins : « Transport »",
                          "Catégories en plus : « Logement », « Salaire »",
                          "Virements entre catégories : 1 virement en moins, 1 en plus",
                          "Descriptions mémorisées : 2 descriptions en moins, 1 en plus",
                          "Vérification des comptes au démarrage : désactivée"}));

    // Both with the check on, its settings told apart.
    Profile(Paths::persoIni())
        .writeString(StartupCheckKeys::Section, StartupCheckKeys::Seuil, "100");
    const Backup b = sauvegarder(RaisonDemande);
    StartupCheckSettings settings = StartupCheckSettings::read();
    settings.seuil = "250,5";
    settings.date = 0;
    settings.ecran = false;
    settings.write();
    QCOMPARE(RestoreChanges::of(b).lignes(),
             QStringList{"Vérification des comptes au démarrage : seuil « 100 » au lieu de "
                         "« 250,5 », date « de la semaine suivante » au lieu de « du jour », "
                         "fenêtre au démarrage : oui"});
}

// An account file that is no table any more does not stop backups: it is kept as its
// bytes, and restoring an older backup brings the sound file back, the damaged one
// staying in the backup made before.
void TestBackups::damagedTableIsKeptAsBytes() {
    TempProgramFolder folder;
    Horloge horloge(QDateTime(QDate(2024, 3, 9), QTime(9, 0)));
    fillData(folder);
    const QMap<QString, QStringList> sound = dataState();
    const Backup before = sauvegarder(RaisonDemande);
    horloge.advance(60);
    QVERIFY(reliability::writeAll(folder.file("Data/Compte/Epargne.DB"), "plus une table"));

    const Backup damaged = sauvegarder(RaisonDemande);
    QVERIFY2(damaged.saine(), qPrintable(damaged.defaut));
    QCOMPARE(damaged.illisibles(), QStringList{"Compte/Epargne.DB"});
    QCOMPARE(damaged.comptes(), 2);
    QCOMPARE(damaged.operations(), 2); // Courant's
    QCOMPARE(reliability::readAll(damaged.dossier + "/Compte/Epargne.DB"),
             QByteArray("plus une table"));
    QCOMPARE(verifier(damaged.nom), QString());
    QVERIFY(!changedSinceLast());

    horloge.advance(60);
    QVERIFY(restaurer(before.nom, {}));
    QCOMPARE(dataState(), sound);
    QCOMPARE(liste().first().illisibles(), QStringList{"Compte/Epargne.DB"}); // avant restauration
    QVERIFY(restaurer(damaged.nom, {}));
    QCOMPARE(reliability::readAll(folder.file("Data/Compte/Epargne.DB")),
             QByteArray("plus une table"));
}

void TestBackups::restoreWhenThePresentCannotBeBackedUp_data() {
    QTest::addColumn<bool>("goOn");
    QTest::newRow("the user goes on without a backup") << true;
    QTest::newRow("the user stops") << false;
}

// Another program holds a write under way on an account (with its journal) past the busy
// timeout: the present state cannot be backed up. The user is asked; going on replaces
// the file and its journal together, stopping changes nothing.
void TestBackups::restoreWhenThePresentCannotBeBackedUp() {
    QFETCH(bool, goOn);
    TempProgramFolder folder;
    Horloge horloge(QDateTime(QDate(2024, 3, 9), QTime(9, 0)));
    fillData(folder);
    const QMap<QString, QStringList> stateA = dataState();
    const Backup a = sauvegarder(RaisonDemande);
    horloge.advance(60);
    folder.addRows("Courant", {{{}, QDate(2003, 3, 1), "Essence", "Transport", -50}});
    const QMap<QString, QStringList> stateB = dataState();
    SQLite::Database writer(folder.file("Data/Compte/Courant.DB").toStdString(),
                            SQLite::OPEN_READWRITE);
    writer.exec("BEGIN EXCLUSIVE");
    writer.exec("DELETE FROM Operations");
    QVERIFY(QFileInfo::exists(folder.file("Data/Compte/Courant.DB-journal")));
    const QMap<QString, QByteArray> busy = reliability::snapshot(Paths::dataFolder());

    QStringList asked;
    const bool restored = restaurer(a.nom, [&](const QString& message) {
        asked << message;
        return goOn;
    });
    QCOMPARE(restored, goOn);
    QCOMPARE(asked.size(), 1);
    QVERIFY2(asked.first().startsWith("La table") && asked.first().contains("Courant.DB") &&
                 asked.first().contains("occupée"),
             qPrintable(asked.first()));
    QVERIFY(asked.first().endsWith("Les sauvegardes précédentes sont conservées."));
    QCOMPARE(names(liste()), QStringList{a.nom}); // the failed backup left nothing
    if (goOn) {
        QVERIFY(!QFileInfo::exists(folder.file("Data/Compte/Courant.DB-journal")));
        QCOMPARE(dataState(), stateA);
    } else {
        QCOMPARE(reliability::snapshot(Paths::dataFolder()), busy);
        writer.exec("ROLLBACK");
        QCOMPARE(dataState(), stateB);
    }
}

// Files still being copied beside the data when Keskaro ended: the data was never
// touched, Veglinor reads it as it is, and the next start drops the copies.
void TestBackups::interruptedPreparationIsUndone() {
    TempProgramFolder folder;
    Horloge horloge(QDateTime(QDate(2024, 3, 9), QTime(9, 0)));
    fillData(folder);
    Profile(Paths::persoIni()).writeInteger(StartupCheckKeys::Section, StartupCheckKeys::Date, 0);
    const QMap<QString, QStringList> before = dataState();
    const QString staging = folder.file("Data/Restauration.en-cours/fichiers/Compte");
    QVERIFY(QDir().mkpath(staging));
    QVERIFY(reliability::writeAll(staging + "/Courant.DB", "à moitié copié"));

    QVERIFY(!restoreUnfinished());
    QCOMPARE(runStartupCheck().outcome, StartupCheckResult::Outcome::Picture);
    const RestoreRecovery reprise = resumeRestore();
    QCOMPARE(reprise.etat, RestoreRecovery::Etat::Annulee);
    QVERIFY(!QFileInfo::exists(folder.file("Data/Restauration.en-cours")));
    QCOMPARE(dataState(), before);
    QCOMPARE(resumeRestore().etat, RestoreRecovery::Etat::Aucune);
}

// A restore journal edited by hand, or by another program, whose paths lead out of the data
// folder: the restore is not resumed, and nothing outside the data folder is moved.
void TestBackups::journalLeadingOutOfTheDataIsRefused_data() {
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("cible");
    QTest::addColumn<QString>("retirer");
    QTest::newRow("cible au-dessus") << "perso.ini"
                                     << "../dehors.txt"
                                     << "";
    QTest::newRow("source au-dessus") << "../dehors.txt"
                                      << "perso.ini"
                                      << "";
    QTest::newRow("retrait au-dessus") << "perso.ini"
                                       << "perso.ini"
                                       << "Compte/../../dehors.txt";
    QTest::newRow("chemin absolu") << "perso.ini"
                                   << "perso.ini"
                                   << "%1";
}

void TestBackups::journalLeadingOutOfTheDataIsRefused() {
    QFETCH(QString, source);
    QFETCH(QString, cible);
    QFETCH(QString, retirer);
    TempProgramFolder folder;
    fillData(folder);
    const QString outside = folder.file("dehors.txt");
    QVERIFY(reliability::writeAll(outside, "à garder"));
    const QMap<QString, QStringList> before = dataState();
    QVERIFY(QDir().mkpath(Paths::restoreFolder() + "/fichiers"));
    QVERIFY(reliability::writeAll(Paths::restoreFolder() + "/fichiers/perso.ini", "[Calcul]"));
    QJsonObject journal{
        {"format", "Keskaro restauration"},
        {"sauvegarde", "2024-03-09_090000"},
        {"installer",
         QJsonArray{QJsonObject{{"source", source}, {"cible", cible}, {"existait", true}}}}};
    if (!retirer.isEmpty())
        journal.insert("retirer",
                       QJsonArray{retirer.contains("%1") ? retirer.arg(outside) : retirer});
    QVERIFY(reliability::writeAll(Paths::restoreJournal(), QJsonDocument(journal).toJson()));

    try {
        resumeRestore();
        QFAIL("the journal was followed");
    } catch (const EngineError& e) {
        QVERIFY2(e.message().startsWith("Le journal de restauration « ") &&
                     e.message().endsWith("» est illisible : la restauration interrompue ne "
                                          "peut pas être reprise."),
                 qPrintable(e.message()));
    }
    QCOMPARE(reliability::readAll(outside), QByteArray("à garder"));
    QCOMPARE(dataState(), before);
}

// At start at most once a day and only after a change; at quit after a change. A
// settings file written again with the same bytes is no change.
void TestBackups::whenBackupsAreMade() {
    TempProgramFolder folder;
    Horloge horloge(QDateTime(QDate(2024, 3, 9), QTime(9, 0)));
    fillData(folder);

    const std::optional<Backup> first = startupBackup();
    QVERIFY(first);
    QCOMPARE(first->raison, RaisonDemarrage);
    QVERIFY(!closingBackup()); // nothing written since
    Profile(Paths::persoIni()).writeString("Description", "Des1", "Café de la gare");
    QVERIFY(!changedSinceLast());

    horloge.advance(3600);
    folder.addRows("Courant", {{{}, QDate(2003, 3, 1), "Essence", "Transport", -50}});
    QVERIFY(changedSinceLast());
    QVERIFY(!startupBackup()); // one already today
    const std::optional<Backup> atQuit = closingBackup();
    QVERIFY(atQuit);
    QCOMPARE(atQuit->raison, RaisonFermeture);
    QCOMPARE(atQuit->operations(), 4);
    QVERIFY(!closingBackup());

    horloge.advance(24 * 3600);
    QVERIFY(!startupBackup()); // a new day, but nothing changed
    Profile(Paths::persoIni()).writeString("Description", "Des1", "Salon de thé");
    QVERIFY(changedSinceLast());
    QVERIFY(startupBackup());
    folder.createAccount("Livret"); // a new file is a change
    QVERIFY(changedSinceLast());
    QCOMPARE(liste().size(), 3);
}

// Two backups with one table changed between them: the tables that did not change are one
// file on the disk, the changed one is a file of its own, and each backup is whole and
// checked on its own, its manifest as the previous version reads it.
void TestBackups::unchangedTablesAreShared() {
    TempProgramFolder folder;
    Horloge horloge(QDateTime(QDate(2024, 3, 9), QTime(9, 0)));
    fillData(folder);
    const Backup a = sauvegarder(RaisonDemande);
    horloge.advance(60);
    folder.addRows("Courant", {{{}, QDate(2003, 3, 1), "Essence", "Transport", -50}});
    const Backup b = sauvegarder(RaisonDemande);

    const auto shared = [&](const char* chemin) {
        return inodeOf(a.dossier + u'/' + QLatin1String(chemin)) ==
               inodeOf(b.dossier + u'/' + QLatin1String(chemin));
    };
    QVERIFY(shared("Compte/Epargne.DB"));
    QVERIFY(shared("Compte/Categorie/Categorie.DB"));
    QVERIFY(shared("Compte/Vide/CompteModel.DB"));
    QVERIFY(!shared("Compte/Courant.DB"));
    QVERIFY(!shared("perso.ini")); // settings files are small: always copied
    QCOMPARE(verifier(a.nom), QString());
    QCOMPARE(verifier(b.nom), QString());
    QCOMPARE(checkChecksums(backupNamed(b.nom)), QString());
    // The manifest is that of a backup of its own: every file, no new key but for the exchange.
    const QJsonObject manifest =
        QJsonDocument::fromJson(reliability::readAll(b.dossier + "/manifeste.json")).object();
    QCOMPARE(manifest.value("versionFormat").toInt(), 1);
    QCOMPARE(manifest.value("fichiers").toArray().size(), a.fichiers.size());
    QVERIFY(!manifest.contains("parEchange"));
    QCOMPARE(b.operations(), a.operations() + 1);

    // A restore of the older one brings back its data, and the backup then made of the
    // present shares what it can with both.
    horloge.advance(60);
    QVERIFY(restaurer(a.nom, {}));
    const Backup before = liste().first();
    QCOMPARE(before.raison, RaisonAvantRestauration);
    QCOMPARE(inodeOf(before.dossier + "/Compte/Courant.DB"),
             inodeOf(b.dossier + "/Compte/Courant.DB"));
    QCOMPARE(verifier(before.nom), QString());
}

// A byte changed in a file that three backups share is seen by the check of each, and a
// backup made afterwards of the same data does not take the damaged file on.
void TestBackups::damageInASharedFileShowsInEveryBackup() {
    TempProgramFolder folder;
    Horloge horloge(QDateTime(QDate(2024, 3, 9), QTime(9, 0)));
    fillData(folder);
    QStringList made;
    for (int i = 0; i < 3; ++i) {
        horloge.advance(60);
        folder.addRows("Courant", {{{}, QDate(2003, 3, 1), "Essence", "Transport", -50}});
        made << sauvegarder(RaisonDemande).nom;
    }
    const QString epargne = QDir(dossier()).filePath(made[0] + "/Compte/Epargne.DB");
    QCOMPARE(inodeOf(QDir(dossier()).filePath(made[2] + "/Compte/Epargne.DB")), inodeOf(epargne));
    for (const QString& nom : std::as_const(made))
        QCOMPARE(checkChecksums(backupNamed(nom)), QString()); // remembered as sound
    damageInPlace(epargne);
    const QString damaged = QStringLiteral("contenu modifié « Compte/Epargne.DB »");
    for (const QString& nom : std::as_const(made)) {
        QCOMPARE(verifier(nom), damaged);
        QCOMPARE(checkChecksums(backupNamed(nom)), damaged);
    }

    horloge.advance(60);
    const BackupResult after = backUpIfChanged(RaisonDemande);
    QVERIFY(after.faite); // the newest is damaged: no reason to leave a backup out
    QVERIFY(inodeOf(after.sauvegarde.dossier + "/Compte/Epargne.DB") != inodeOf(epargne));
    QCOMPARE(inodeOf(after.sauvegarde.dossier + "/Compte/Courant.DB"),
             inodeOf(QDir(dossier()).filePath(made[2] + "/Compte/Courant.DB")));
    QCOMPARE(verifier(after.sauvegarde.nom), QString());
    // Restoring a damaged one is refused, the data untouched.
    const QMap<QString, QStringList> state = dataState();
    QVERIFY_THROWS_EXCEPTION(EngineError, restaurer(made[1], {}));
    QCOMPARE(dataState(), state);
}

// Removing backups, by the retention rule or by hand, takes nothing from those that shared
// their files.
void TestBackups::removingABackupLeavesTheOthersWhole() {
    TempProgramFolder folder;
    Horloge horloge(QDateTime(QDate(2024, 3, 9), QTime(9, 0)));
    fillData(folder);
    const Backup first = sauvegarder(RaisonDemande);
    for (int i = 0; i < GardeesDernieres; ++i) {
        horloge.advance(60);
        folder.addRows("Courant", {{{}, QDate(2003, 3, 1), "Essence", "Transport", -50}});
        sauvegarder(RaisonDemande);
    }
    QVERIFY(!QFileInfo::exists(first.dossier)); // the eleventh: removed
    const QList<Backup> kept = liste();
    QCOMPARE(kept.size(), GardeesDernieres);
    QVERIFY(QDir(kept.last().dossier).removeRecursively());  // the oldest, by hand
    QVERIFY(QDir(kept.first().dossier).removeRecursively()); // the newest, by hand
    for (const Backup& s : liste())
        QCOMPARE(verifier(s.nom), QString());
    QCOMPARE(liste().size(), GardeesDernieres - 2);
}

// A restore from a backup whose files others share copies them: what is written in the data
// afterwards, or in a work folder of the exchange, never reaches a backup.
void TestBackups::restoringASharedBackupWritesNoBackup() {
    TempProgramFolder folder;
    Horloge horloge(QDateTime(QDate(2024, 3, 9), QTime(9, 0)));
    fillData(folder);
    const QMap<QString, QStringList> stateA = dataState();
    const Backup a = sauvegarder(RaisonDemande);
    horloge.advance(60);
    folder.addRows("Courant", {{{}, QDate(2003, 3, 1), "Essence", "Transport", -50}});
    const Backup b = sauvegarder(RaisonDemande);
    QCOMPARE(inodeOf(b.dossier + "/Compte/Epargne.DB"), inodeOf(a.dossier + "/Compte/Epargne.DB"));

    horloge.advance(60);
    QVERIFY(restaurer(b.nom, {}));
    QVERIFY(inodeOf(dataFile("Compte/Epargne.DB")) != inodeOf(b.dossier + "/Compte/Epargne.DB"));
    folder.addRows("Epargne", {{{}, QDate(2003, 4, 1), "Dépôt", "Épargne", 10}});
    execOnTable(folder.file("Data/Compte/Categorie/Categorie.DB"), "DELETE FROM Operations");
    // A work folder of the exchange, written in place by a merge.
    const QString work = newWorkFolder(true);
    execOnTable(work + "/Compte/Epargne.DB", "DELETE FROM Operations");
    execOnTable(work + "/Compte/Vide/CompteModel.DB",
                "INSERT INTO Operations (Description) VALUES ('x')");
    QVERIFY(QDir(work).removeRecursively());
    for (const Backup& s : liste())
        QCOMPARE(verifier(s.nom), QString());

    horloge.advance(60);
    QVERIFY(restaurer(a.nom, {}));
    QCOMPARE(dataState(), stateA);
    for (const Backup& s : liste())
        QCOMPARE(verifier(s.nom), QString());
}

// Exchange after exchange, each with one change: the two backups of each share the tables
// that did not change, and only those of the last exchanges are kept, the others' backups
// and the count of the last ones untouched.
void TestBackups::exchangeBackupsAreKeptForTheLastExchanges() {
    TempProgramFolder folder;
    Horloge horloge(QDateTime(QDate(2024, 3, 9), QTime(9, 0)));
    fillData(folder);
    const Backup ordinary = sauvegarder(RaisonDemande);
    const int exchangesMade = GardeesEchanges + 3;
    for (int i = 0; i < exchangesMade; ++i) {
        horloge.advance(600);
        const QString work = newWorkFolder(true);
        execOnTable(work + "/Compte/Courant.DB",
                    "INSERT INTO Operations (Date, Description, Prix) VALUES "
                    "('2003-05-01', 'Reçu de l''autre ordinateur', -1)");
        const Backup taken =
            adopt(work, QStringLiteral("échange avec « PORTABLE »"), Origin::Exchange);
        QVERIFY(taken.parEchange);
        QVERIFY(restaurer(taken.nom, {}, Origin::Exchange));
        const Backup before = liste().first();
        QCOMPARE(before.raison, RaisonAvantRestauration);
        QVERIFY(before.parEchange);
        // What the exchange did not change is one file for both, and for the one before.
        QCOMPARE(inodeOf(taken.dossier + "/Compte/Epargne.DB"),
                 inodeOf(before.dossier + "/Compte/Epargne.DB"));
        QCOMPARE(inodeOf(before.dossier + "/Compte/Epargne.DB"),
                 inodeOf(ordinary.dossier + "/Compte/Epargne.DB"));
        QVERIFY(inodeOf(taken.dossier + "/Compte/Courant.DB") !=
                inodeOf(before.dossier + "/Compte/Courant.DB"));
        QCOMPARE(verifier(taken.nom), QString());
    }
    horloge.advance(600);
    folder.addRows("Epargne", {{{}, QDate(2003, 4, 1), "Dépôt", "Épargne", 10}});
    QVERIFY(backUpIfChanged(RaisonFermeture).faite);

    int ofExchanges = 0;
    for (const Backup& s : liste()) {
        ofExchanges += s.parEchange;
        QCOMPARE(verifier(s.nom), QString());
    }
    QCOMPARE(ofExchanges, 2 * GardeesEchanges);
    QVERIFY(QFileInfo::exists(ordinary.dossier));
    QCOMPARE(liste().size(), 2 * GardeesEchanges + 2);
    QCOMPARE(liste().first().operations(), ordinary.operations() + exchangesMade + 1);
}

QTEST_GUILESS_MAIN(TestBackups)
#include "tst_Backups.moc"
