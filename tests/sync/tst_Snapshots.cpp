/*
 * Exercises publishing, checking and reading back snapshots on real files, with a temporary
 * program folder for the data and a temporary directory as the shared folder. A typical test fills
 * the data, sets the clock, publishes, damages or adds files the way a sync service or an
 * interrupted run would, then asks SharedFolder what it sees. The clock is global and must be set
 * to a new minute before each publish of a test, as snapshot names are made from it; cleanup()
 * clears it afterwards. The last tests cover computer names and the saved exchange state.
 */
#include "Backups.h"
#include "Conventions.h"
#include "EngineError.h"
#include "ExchangeState.h"
#include "OperationIdentities.h"
#include "Paths.h"
#include "Profile.h"
#include "Reliability.h"
#include "SharedFolder.h"
#include "SyncConfig.h"
#include "TableDump.h"
#include "TempProgramFolder.h"

#include <QDirIterator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

using namespace engine;

// The snapshots that a computer publishes in the shared folder, what another one finds
// there while a sync service is still bringing them, and the exchange's local files.
class TestSnapshots : public QObject {
    Q_OBJECT
private slots:
    void publishedSnapshotIsABackup();
    void incompleteSnapshotIsPassedOver_data();
    void incompleteSnapshotIsPassedOver();
    void newerVersionIsRefused();
    void whatIsKept();
    void failedPublishShowsNothing();
    void computerNames_data();
    void computerNames();
    void exchangeState();
    // Qt Test calls this after each test and each data row, failed ones included, so a time set by
    // at() never reaches the next one.
    void cleanup() { Clock::setNow({}); }
};

namespace {

const QString Salon = QStringLiteral("PC-SALON");
const QString Portable = QStringLiteral("PORTABLE");
// Has the form of a snapshot identifier, 32 lowercase hexadecimal digits, but belongs to no
// snapshot published here.
const QString SomeId = QStringLiteral("0123456789abcdef0123456789abcdef");

// Two accounts and a description, with accented text in both, so that every test publishes more
// than one table.
void fillData(const TempProgramFolder& folder) {
    folder.addRows("Courant", {{"X", QDate(2026, 12, 1), "Boulangerie", "Alimentation", -4.5},
                               {{}, QDate(2026, 12, 2), "Loyer", "Logement", -600},
                               {{}, QDate(2026, 12, 3), "Salaire", "Salaire", 2100.25}});
    // Leaves two operations and a gap in the row numbers, so a copy or a restore that renumbered
    // the rows would show in the comparisons.
    execOnTable(folder.file("Data/Compte/Courant.DB"), "DELETE FROM Operations WHERE rowid=2");
    folder.createAccount("Epargne");
    folder.addRows("Epargne", {{{}, QDate(2026, 12, 4), "Dépôt", "Épargne", 100}});
    Profile(Paths::persoIni()).writeString("Description", "Des1", "Café de la gare");
}

// The clock at a given minute of 15/12/2026, so that each publish has a name of its own.
void at(int minute) {
    const QDateTime when(QDate(2026, 12, 15), QTime(10, minute));
    // Captured by value, since the clock keeps the function after this one has returned.
    Clock::setNow([when] { return when; });
}

// Maps each operation's number to its identity. The table is opened read-only, so that looking
// into a snapshot does not alter the files it is checked against.
QMap<qint64, QString> identities(const QString& file) {
    SQLite::Database db(file.toStdString(), SQLite::OPEN_READONLY);
    SQLite::Statement query(db, "SELECT Operation, Identite FROM IdentitesOperations");
    QMap<qint64, QString> result;
    while (query.executeStep())
        result.insert(query.getColumn(0).getInt64(),
                      QString::fromStdString(query.getColumn(1).getString()));
    return result;
}

// Copies files only, so an empty folder is not reproduced. QFile::copy does not overwrite, hence
// an existing target also gives false; what was copied before a failure stays.
bool copyTree(const QString& from, const QString& to) {
    QDirIterator it(from, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString target = QDir(to).filePath(QDir(from).relativeFilePath(path));
        if (!QDir().mkpath(QFileInfo(target).path()) || !QFile::copy(path, target))
            return false;
    }
    return true;
}

bool removeTree(const QString& folder) {
    return QDir(folder).removeRecursively();
}

} // namespace

// A snapshot has the layout of a backup: the backup code reads its manifest, and restoring
// it as a backup brings its data back. Its tables carry the identities of the data's.
void TestSnapshots::publishedSnapshotIsABackup() {
    TempProgramFolder folder;
    fillData(folder);
    QTemporaryDir shared;
    at(15);
    const SyncConfig config{shared.path(), Salon};
    // The two maps must come back unchanged, the first as incorpore and the second as etats.
    const Snapshot made =
        SharedFolder::publish(config, {{Portable, SomeId}}, {{Salon, 3}, {Portable, 5}});

    // The folder name is the clock's time to the millisecond: 10:15:00.000 gives
    // 2026-12-15_101500-000.
    QCOMPARE(made.dossier, QDir(shared.path()).filePath("Keskaro/PC-SALON/2026-12-15_101500-000"));
    QVERIFY(QRegularExpression("^[0-9a-f]{32}$").match(made.id).hasMatch());
    QCOMPARE(made.incorpore, (QMap<QString, QString>{{Portable, SomeId}}));
    // An empty answer means no fault; otherwise the text is the reason, as the next tests use it.
    QCOMPARE(SharedFolder::checkSnapshot(made), QString());
    // Read again from the disk, which proves that the manifest carries these values and not just
    // the object that publish returned.
    const QList<Snapshot> listed = SharedFolder::snapshotsOf(shared.path(), Salon);
    QCOMPARE(listed.size(), 1);
    QCOMPARE(listed.first().id, made.id);
    QCOMPARE(listed.first().incorpore, made.incorpore);
    QCOMPARE(listed.first().etats, (QMap<QString, qint64>{{Salon, 3}, {Portable, 5}}));
    QCOMPARE(listed.first().date, QDateTime(QDate(2026, 12, 15), QTime(10, 15)));

    const QString table = folder.file("Data/Compte/Courant.DB");
    QVERIFY(OperationIdentities::present(table));
    QCOMPARE(identities(QDir(made.dossier).filePath("Compte/Courant.DB")), identities(table));
    // Without this, two empty maps would also have compared equal above.
    QCOMPARE(identities(table).size(), 2);

    // The base of the next merges is kept in the data folder.
    const std::optional<Snapshot> base = SharedFolder::publishedCopy(made.id);
    QVERIFY(base);
    QCOMPARE(base->ordinateur, Salon);
    QCOMPARE(SharedFolder::checkSnapshot(*base), QString());

    const QStringList before = dumpTable(table, "rowid, Description, Prix");
    // Empties the live table, so that the rows compared at the end can only come from the restored
    // snapshot.
    execOnTable(table, "DELETE FROM Operations");
    QVERIFY(copyTree(made.dossier, QDir(Backups::dossier()).filePath(made.nom)));
    QCOMPARE(Backups::verifier(made.nom), QString());
    QVERIFY(Backups::restaurer(made.nom, {}));
    // Row numbers are part of the dump: the gap left by fillData must come back too.
    QCOMPARE(dumpTable(table, "rowid, Description, Prix"), before);
}

// The state names a branch of the test below and the reason is the start of the expected message.
// A new state needs its branch there, or the snapshot stays whole and the row fails.
void TestSnapshots::incompleteSnapshotIsPassedOver_data() {
    QTest::addColumn<QString>("state");
    QTest::addColumn<QString>("reason");
    QTest::newRow("manifest before a table") << "missing"
                                             << "fichier manquant";
    QTest::newRow("table cut short") << "truncated"
                                     << "fichier tronqué";
    // The size is right and the manifest is there, so only a check of the content can find this
    // one.
    QTest::newRow("table of the right size, bytes still to come") << "zeros"
                                                                  << "contenu modifié";
    QTest::newRow("tables before the manifest") << "nomanifest"
                                                << "pas encore de manifeste";
    QTest::newRow("manifest cut short") << "halfmanifest"
                                        << "manifeste illisible";
    QTest::newRow("sync service's file being written") << "servicetemp"
                                                       << "fichier étranger";
}

// A sync service brings a snapshot's files late and in any order: until all are there the
// snapshot is not complete, and the receiver takes the newest complete one.
void TestSnapshots::incompleteSnapshotIsPassedOver() {
    QFETCH(QString, state);
    QFETCH(QString, reason);
    TempProgramFolder folder;
    fillData(folder);
    QTemporaryDir shared;
    const SyncConfig config{shared.path(), Portable};
    at(1);
    const Snapshot older = SharedFolder::publish(config, {});
    // Makes the newer snapshot's table differ from the older one's.
    folder.addRows("Courant", {{{}, QDate(2026, 12, 14), "Essence", "Transport", -50}});
    at(2);
    const Snapshot newer = SharedFolder::publish(config, {});

    const QDir dir(newer.dossier);
    const QString table = dir.filePath("Compte/Courant.DB");
    const QString manifest = dir.filePath("manifeste.json");
    if (state == "missing") {
        QVERIFY(QFile::remove(table));
    } else if (state == "truncated") {
        QVERIFY(QFile(table).resize(QFileInfo(table).size() / 2));
    } else if (state == "zeros") {
        QVERIFY(reliability::writeAll(table, QByteArray(QFileInfo(table).size(), '\0')));
    } else if (state == "nomanifest") {
        QVERIFY(QFile::remove(manifest));
    } else if (state == "halfmanifest") {
        const QByteArray bytes = reliability::readAll(manifest);
        QVERIFY(reliability::writeAll(manifest, bytes.left(bytes.size() / 2)));
    } else if (state == "servicetemp") {
        // Nothing is missing or altered here: one file that the manifest does not know is enough
        // to make the snapshot incomplete.
        QVERIFY(reliability::writeAll(dir.filePath("Compte/.syncthing.Epargne.DB.tmp"), "…"));
    }

    const QList<Snapshot> listed = SharedFolder::snapshotsOf(shared.path(), Portable);
    // The damaged snapshot is still listed, and first, even without a manifest. Listing does not
    // judge; checkSnapshot does.
    QCOMPARE(listed.size(), 2);
    QCOMPARE(listed.first().nom, newer.nom);
    const QString defaut = SharedFolder::checkSnapshot(listed.first());
    QVERIFY2(defaut.startsWith(reason), qPrintable(defaut));
    QString refus;
    const std::optional<Snapshot> taken =
        SharedFolder::newestComplete(shared.path(), Portable, &refus);
    QVERIFY(taken);
    QCOMPARE(taken->id, older.id);
    // An incomplete snapshot is simply passed over and leaves no refusal, unlike one from a newer
    // version.
    QCOMPARE(refus, QString());
}

// A snapshot written by a newer Keskaro is not read: the user is told to update, and no
// older snapshot is taken in its place.
void TestSnapshots::newerVersionIsRefused() {
    TempProgramFolder folder;
    fillData(folder);
    QTemporaryDir shared;
    const SyncConfig config{shared.path(), Portable};
    at(1);
    SharedFolder::publish(config, {});
    at(2);
    const Snapshot newer = SharedFolder::publish(config, {});
    const QString manifest = QDir(newer.dossier).filePath("manifeste.json");
    QByteArray bytes = reliability::readAll(manifest);
    // Makes sure of the exact spelling first: if the manifest were written otherwise, replace
    // would change nothing and the test would go on with a normal snapshot.
    QVERIFY(bytes.contains("\"versionFormat\": 1"));
    bytes.replace("\"versionFormat\": 1", "\"versionFormat\": 2");
    QVERIFY(reliability::writeAll(manifest, bytes));

    const QList<Snapshot> listed = SharedFolder::snapshotsOf(shared.path(), Portable);
    QVERIFY(listed.first().newerVersion);
    const QString defaut = SharedFolder::checkSnapshot(listed.first());
    QVERIFY2(defaut.contains("« PORTABLE »") &&
                 defaut.contains("a été publié par une version plus récente de Keskaro"),
             qPrintable(defaut));
    QString refus;
    // The snapshot of minute 1 is complete and readable, yet nothing is returned; the caller gets
    // the reason through refus instead.
    QVERIFY(!SharedFolder::newestComplete(shared.path(), Portable, &refus));
    QCOMPARE(refus, defaut);
}

// The shared folder keeps this computer's last two snapshots and nothing else; the data
// folder keeps copies of the last three published.
void TestSnapshots::whatIsKept() {
    TempProgramFolder folder;
    fillData(folder);
    QTemporaryDir shared;
    const SyncConfig config{shared.path(), Salon};
    const QString mine = SharedFolder::computerFolder(shared.path(), Salon);
    QStringList published;
    for (int minute = 1; minute <= 3; ++minute) {
        at(minute);
        published << SharedFolder::publish(config, {}).id;
    }
    QList<Snapshot> listed = SharedFolder::snapshotsOf(shared.path(), Salon);
    QCOMPARE(listed.size(), 2);
    // Newest first: the third and second published. The first has left the shared folder, but its
    // local copy is still among the three.
    QCOMPARE(listed[0].id, published[2]);
    QCOMPARE(listed[1].id, published[1]);
    QCOMPARE(SharedFolder::publishedCopies().size(), 3);

    // Nothing hidden is ever written in the shared folder, where a sync service would meet it.
    QDirIterator files(shared.path(), QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                       QDirIterator::Subdirectories);
    while (files.hasNext())
        QVERIFY2(!QFileInfo(files.next()).fileName().startsWith(u'.'),
                 qPrintable(files.filePath()));

    // What a publish cut short left: a snapshot without its manifest (never complete, never
    // taken), or a hidden folder of an earlier version; both removed by the next publish.
    const QString unfinished = QDir(mine).filePath("2026-12-15_100400-000");
    QVERIFY(QDir().mkpath(unfinished + "/Compte"));
    QVERIFY(reliability::writeAll(unfinished + "/Compte/Courant.DB", "à moitié"));
    // The unfinished folder is dated 10:04, later than the three snapshots, and must still not be
    // taken.
    QCOMPARE(SharedFolder::newestComplete(shared.path(), Salon)->id, published[2]);
    const QString building = QDir(mine).filePath(".en-cours-2026-12-15_100400-000");
    QVERIFY(QDir().mkpath(building));
    QVERIFY(
        reliability::writeAll(building + "/manifeste.json", R"({"format": "Keskaro sauvegarde"})"));
    // The two published ones and the unfinished one; the hidden folder is not listed.
    QCOMPARE(SharedFolder::snapshotsOf(shared.path(), Salon).size(), 3);

    at(5);
    published << SharedFolder::publish(config, {}).id;
    QVERIFY(!QFileInfo::exists(building));
    QVERIFY(!QFileInfo::exists(unfinished));
    listed = SharedFolder::snapshotsOf(shared.path(), Salon);
    QCOMPARE(listed.size(), 2);
    QCOMPARE(listed[0].id, published[3]);
    QStringList copies;
    for (const Snapshot& s : SharedFolder::publishedCopies())
        copies << s.id;
    // The fourth publish pushes out the oldest copy, so published[0] can no longer be found by its
    // identifier.
    QCOMPARE(copies, (QStringList{published[3], published[2], published[1]}));
    QVERIFY(!SharedFolder::publishedCopy(published[0]));
    // Counts hidden entries as well, so neither leftover can remain unseen.
    QCOMPARE(QDir(mine).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).size(),
             2);

    // The other computers: neither this one (whatever the case), nor the presence folder,
    // nor a sync service's hidden folder.
    for (const char* name : {"PORTABLE", "pc-salon", "presence", ".stfolder"})
        QVERIFY(QDir().mkpath(QDir(SharedFolder::root(shared.path())).filePath(name)));
    QCOMPARE(SharedFolder::otherComputers(config), QStringList{Portable});
}

// A publish that fails shows nothing new in the shared folder: the snapshots there stay as
// they were, and what it began is gone or hidden.
void TestSnapshots::failedPublishShowsNothing() {
    TempProgramFolder folder;
    fillData(folder);
    QTemporaryDir shared;
    const SyncConfig config{shared.path(), Salon};
    at(1);
    const Snapshot kept = SharedFolder::publish(config, {});
    const QString mine = SharedFolder::computerFolder(shared.path(), Salon);
    // The content of each file by name, so that any added, missing or altered file shows in the
    // comparison after the failure.
    const QMap<QString, QByteArray> before = reliability::snapshot(mine);

    // The local copy of what is published cannot be made: the snapshot must not show.
    QVERIFY(removeTree(SyncConfig::publishedFolder()));
    // A plain file now stands where the folder of local copies should be, so the copy cannot be
    // made.
    QVERIFY(reliability::writeAll(SyncConfig::publishedFolder(), "un fichier"));
    at(2);
    QVERIFY_THROWS_EXCEPTION(EngineError, SharedFolder::publish(config, {}));
    QCOMPARE(reliability::snapshot(mine), before);
    const QList<Snapshot> listed = SharedFolder::snapshotsOf(shared.path(), Salon);
    QCOMPARE(listed.size(), 1);
    QCOMPARE(listed.first().id, kept.id);

    // Nor without the shared folder, which is never made here.
    const SyncConfig gone{QDir(shared.path()).filePath("absent"), Salon};
    // Caught by hand because the kind of the error matters here. QFAIL returns from the test, so
    // it cannot end up in the catch.
    try {
        SharedFolder::publish(gone, {});
        QFAIL("published into a missing shared folder");
    } catch (const EngineError& e) {
        QCOMPARE(e.kind(), EngineError::Kind::Missing);
    }
    QVERIFY(!QFileInfo::exists(gone.dossier));
}

void TestSnapshots::computerNames_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("refusal"); // the start of the reason, empty when accepted
    QTest::newRow("plain") << "PC-SALON"
                           << "";
    QTest::newRow("accents and spaces") << "Portable de Léa"
                                        << "";
    // The longest name allowed; the row with 65 characters is the first one refused.
    QTest::newRow("64 characters") << QString(64, u'x') << "";
    QTest::newRow("empty") << ""
                           << "il est vide";
    QTest::newRow("blank") << "   "
                           << "il est vide";
    QTest::newRow("slash") << "PC/SALON"
                           << "il contient le caractère « / »";
    QTest::newRow("backslash") << "PC\\SALON"
                               << "il contient le caractère « \\ »";
    QTest::newRow("colon") << "PC:1"
                           << "il contient le caractère « : »";
    QTest::newRow("leading dot") << ".salon"
                                 << "il commence par un point";
    QTest::newRow("dot dot") << ".."
                             << "il commence par un point";
    QTest::newRow("trailing dot") << "salon."
                                  << "il finit par un point";
    QTest::newRow("tab") << "PC\tSALON"
                         << "il contient un caractère de contrôle";
    QTest::newRow("newline") << "PC\nSALON"
                             << "il contient un caractère de contrôle";
    QTest::newRow("65 characters") << QString(65, u'x') << "il dépasse 64 caractères";
    // Refused with a capital too: it would be the same folder as "presence" on a system that
    // ignores case.
    QTest::newRow("the presence folder") << "Presence"
                                         << "ce nom est réservé";
}

// The name is a folder of the shared folder, on every system a sync service reaches.
void TestSnapshots::computerNames() {
    QFETCH(QString, name);
    QFETCH(QString, refusal);
    TempProgramFolder folder;
    QTemporaryDir shared;
    const SyncConfig config{shared.path(), name};
    // Empty when the name is accepted, otherwise the reason, of which the row gives the start.
    const QString why = SyncConfig::checkComputerName(name);
    QVERIFY2(refusal.isEmpty() ? why.isEmpty() : why.startsWith(refusal), qPrintable(why));
    if (refusal.isEmpty()) {
        // An accepted name must survive the trip through the file, accents and spaces included.
        config.save();
        const SyncConfig loaded = SyncConfig::load();
        QCOMPARE(loaded.dossier, config.dossier);
        QCOMPARE(loaded.ordinateur, name);
        return;
    }
    // Saving and publishing must each refuse the name by themselves, since publish takes a
    // configuration that was never saved. std::function lets the two different lambdas stand in
    // one list.
    for (const auto& attempt :
         {std::function<void()>([&] { config.save(); }),
          std::function<void()>([&] { SharedFolder::publish(config, {}); })}) {
        try {
            attempt();
            QFAIL("an unsafe name was taken");
        } catch (const EngineError& e) {
            QCOMPARE(e.kind(), EngineError::Kind::RefusedInput);
        }
    }
    // The refusal has to come before anything is written: no configuration file, and no entry in
    // the shared folder, not even a hidden one.
    QVERIFY(!QFileInfo::exists(SyncConfig::file()));
    QCOMPARE(QDir(shared.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList());
}

void TestSnapshots::exchangeState() {
    TempProgramFolder folder;
    // With nothing saved yet, load gives the default state and does not throw.
    QCOMPARE(ExchangeState::load(), ExchangeState());
    ExchangeState state;
    state.publie = ExchangeState::Published{SomeId, QDateTime(QDate(2026, 12, 15), QTime(10, 0))};
    state.recus.insert(Portable, {QString(32, u'a'), QDateTime(QDate(2026, 12, 14), QTime(18, 30)),
                                  QDateTime(QDate(2026, 12, 15), QTime(9, 59)), true,
                                  "Courant : 2 ajoutées, 1 modifiée."});
    state.etats = {{Salon, 4}, {Portable, 7}};
    state.save();
    QCOMPARE(ExchangeState::load(), state);
    // Gives, for each computer, the identifier of the snapshot received from it: the same shape of
    // map that publish takes as its second argument.
    QCOMPARE(state.incorporated(), (QMap<QString, QString>{{Portable, QString(32, u'a')}}));

    // Valid JSON of the wrong content is refused whole: a list in place of an object, an empty
    // identifier, a date that cannot be read, a state of 0 or one that is not an integer.
    for (const char* bytes : {R"({"recus": []})", R"({"publie": {"id": ""}})",
                              R"({"recus": {"PORTABLE": {"id": "a", "date": "hier"}}})",
                              R"({"etats": {"PORTABLE": 0}})", R"({"etats": {"PORTABLE": 1.5}})",
                              R"({"etats": []})", "[]"})
        QVERIFY2(!ExchangeState::fromJson(bytes), bytes);
    QVERIFY(reliability::writeAll(SyncConfig::stateFile(), "{ pas du json"));
    // A missing file counts as an empty state, but an unreadable one throws, so a damaged state is
    // not mistaken for a first run.
    QVERIFY_THROWS_EXCEPTION(EngineError, ExchangeState::load());
}

QTEST_GUILESS_MAIN(TestSnapshots)
#include "tst_Snapshots.moc"
