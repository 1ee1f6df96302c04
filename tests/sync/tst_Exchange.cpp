#include "Backups.h"
#include "CategoryReplacement.h"
#include "CategoryState.h"
#include "ConflictCopies.h"
#include "ConflictCopyMerge.h"
#include "ConflictText.h"
#include "Conventions.h"
#include "DataSetState.h"
#include "Database.h"
#include "EngineError.h"
#include "Exchange.h"
#include "ImportJournal.h"
#include "Paths.h"
#include "Profile.h"
#include "Reliability.h"
#include "ScopedConventions.h"
#include "SharedFolder.h"
#include "SnapshotChanged.h"
#include "SyncConfig.h"
#include "TempProgramFolder.h"

#include <QDir>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>
#include <SQLiteCpp/SQLiteCpp.h>
#include <csignal>
#include <memory>

using namespace engine;

// Two computers on one machine: two program folders and a shared folder, the test moving
// between them as a household does (one used, quit, the other started...).
class TestExchange : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void bothUsedOfflineKeepEveryOperation();
    void conflictWaitsForTheUser_data();
    void conflictWaitsForTheUser();
    void firstExchange_data();
    void firstExchange();
    void renameOnOneSideReachesTheOther();
    void renameWhileTheOtherAdds_data();
    void renameWhileTheOtherAdds();
    void chainedRenamesFollowedToTheEnd();
    void threeComputersKeepEveryOperation_data();
    void threeComputersKeepEveryOperation();
    void threeComputersRandomDeliveries_data();
    void threeComputersRandomDeliveries();
    void lateDeliveryTakesTheCompleteSnapshot();
    void snapshotChangedWhileReadGivesWayToTheNewer_data();
    void snapshotChangedWhileReadGivesWayToTheNewer();
    void conflictCopyIsMergedIntoItsTable();
    void undoIsThisComputersLastImport();
    void killedWhilePublishing();
    void killedWhileTakingIn_data();
    void killedWhileTakingIn();
    void randomEditsOnBothSides_data();
    void randomEditsOnBothSides();
};

namespace {

// The clock moves on a second at each reading: every publish and take-in has its own time.
void tickingClock() {
    auto moment = std::make_shared<QDateTime>(QDate(2026, 12, 15), QTime(9, 0));
    Clock::setNow([moment] {
        *moment = moment->addSecs(1);
        return *moment;
    });
}

struct Computer {
    explicit Computer(const QString& name, const QString& shared) {
        config.dossier = shared;
        config.ordinateur = name;
        use();
        config.save();
    }
    // The engine's paths point at this computer's program folder.
    void use() const {
        Paths::setProgramFolder(folder.path());
        Databases::registerDatabase(DatabaseCompte, Paths::compteFolder());
    }
    QString table(const QString& account) const {
        return folder.file(QStringLiteral("Data/Compte/%1.DB").arg(account));
    }
    void exec(const QString& account, const QString& sql) const {
        SQLite::Database db(table(account).toStdString(), SQLite::OPEN_READWRITE);
        db.exec(sql.toStdString());
    }
    // Every operation as "description|date|category|amount|ticked", sorted.
    QStringList rows(const QString& account) const {
        QStringList out;
        SQLite::Database db(table(account).toStdString(), SQLite::OPEN_READONLY);
        SQLite::Statement query(db, "SELECT Description, Date, Categorie, Prix, coalesce(Val,'') "
                                    "FROM Operations");
        while (query.executeStep())
            out << QStringLiteral("%1|%2|%3|%4|%5")
                       .arg(QString::fromStdString(query.getColumn(0).getString()),
                            QString::fromStdString(query.getColumn(1).getString()),
                            QString::fromStdString(query.getColumn(2).getString()))
                       .arg(query.getColumn(3).getDouble())
                       .arg(QString::fromStdString(query.getColumn(4).getString()));
        out.sort();
        return out;
    }
    void publish() const {
        use();
        Exchange::publish(config);
    }
    // Takes in what the others published, settling any conflict as `choice` says: the last
    // summary, and whether any take-in changed the data.
    Exchange::TakeResult receive(std::optional<Choice> choice = {}) const {
        use();
        Exchange::TakeResult last;
        for (Exchange::Incoming in : Exchange::prepare(config)) {
            if (in.plan && choice)
                settleAll(*in.plan, *choice);
            const Exchange::TakeResult done =
                Exchange::takeIn(config, in, [](const QString&) { return false; });
            const bool changed = last.dataChanged || done.dataChanged;
            if (done.dataChanged || !done.resume.isEmpty())
                last = done;
            last.dataChanged = changed;
        }
        return last;
    }

    TempProgramFolder folder;
    SyncConfig config;
};

void add(const Computer& pc, const QString& account, const QString& description, double prix,
         const QString& categorie = QStringLiteral("Alimentation")) {
    pc.exec(account, QStringLiteral("INSERT INTO Operations (Val, Date, Description, Categorie, "
                                    "Prix, Type) VALUES (NULL, '2026-12-10', '%1', '%2', %3, "
                                    "'immédiat')")
                         .arg(description, categorie)
                         .arg(prix));
}

// An import of one operation into Courant, recorded as the import journal records it.
void import(const Computer& pc, const QString& description, const QString& moment) {
    ImportJournal::ensureTables(pc.table("Courant"));
    add(pc, "Courant", description, -1);
    pc.exec("Courant", QStringLiteral("INSERT INTO Imports (Moment, Fichier, Format, Ajoutees, "
                                      "Pointees) VALUES ('%1', '%2.ofx', 'OFX', 1, 0)")
                           .arg(moment, description));
    pc.exec("Courant", QStringLiteral("INSERT INTO ImportLignes (Operation, Import, Role, Cle, "
                                      "Date, Centimes, Libelle) SELECT max(rowid), (SELECT "
                                      "max(Id) FROM Imports), 'ajout', '%1', '2026-12-10', -100, "
                                      "'%1' FROM Operations")
                           .arg(description));
}

} // namespace

static std::unique_ptr<QTemporaryDir> shared;

void TestExchange::init() {
    tickingClock();
    shared = std::make_unique<QTemporaryDir>();
}

void TestExchange::cleanup() {
    Clock::setNow({});
    shared.reset();
}

// The household's week: the living-room PC used, quit; the laptop started, used offline,
// quit; the PC used offline meanwhile, restarted. Both end with every operation of both.
void TestExchange::bothUsedOfflineKeepEveryOperation() {
    Computer salon(QStringLiteral("PC-SALON"), shared->path());
    Computer portable(QStringLiteral("PORTABLE"), shared->path());

    add(salon, "Courant", "Boulangerie", -4.5);
    add(salon, "Courant", "Loyer", -600);
    add(salon, "Courant", "Salaire", 2100);
    salon.publish();

    // A fresh laptop takes the PC's data whole.
    QVERIFY(portable.receive().dataChanged);
    QCOMPARE(portable.rows("Courant"), salon.rows("Courant"));

    // Offline on both sides.
    add(portable, "Courant", "Librairie", -12);
    portable.exec("Courant", "UPDATE Operations SET Prix = -650 WHERE Description = 'Loyer'");
    portable.exec("Courant", "DELETE FROM Operations WHERE Description = 'Boulangerie'");
    portable.publish();
    add(salon, "Courant", "Pharmacie", -8);
    salon.exec("Courant", "UPDATE Operations SET Val = 'X' WHERE Description = 'Salaire'");

    const Exchange::TakeResult merged = salon.receive();
    QVERIFY(merged.dataChanged);
    QVERIFY2(merged.resume.contains(QStringLiteral("Courant : 1 ajoutée, 1 modifiée, 1 "
                                                   "supprimée")),
             qPrintable(merged.resume));
    const QStringList expected = {
        "Librairie|2026-12-10|Alimentation|-12|", "Loyer|2026-12-10|Alimentation|-650|",
        "Pharmacie|2026-12-10|Alimentation|-8|", "Salaire|2026-12-10|Alimentation|2100|X"};
    QCOMPARE(salon.rows("Courant"), expected);
    // The merge was backed up before and is itself a backup.
    QVERIFY(Backups::liste().size() >= 2);

    // The laptop, restarted, takes the merge whole: both hold the same operations, once.
    QVERIFY(portable.receive().dataChanged);
    QCOMPARE(portable.rows("Courant"), expected);
    // Nothing more to take on either side.
    QVERIFY(!salon.receive().dataChanged);
    QVERIFY(!portable.receive().dataChanged);
}

void TestExchange::conflictWaitsForTheUser_data() {
    QTest::addColumn<QString>("portableEdit");
    QTest::addColumn<int>("choice");
    QTest::addColumn<QStringList>("expected");
    // The conflict's line and the choice's, on a French desktop.
    QTest::addColumn<QString>("there");
    QTest::addColumn<QString>("chosen");
    const QString salonVersion = QStringLiteral("Loyer|2026-12-10|Alimentation|-700.5|");
    const QString here = QStringLiteral("10/12/2026 · Loyer · Alimentation · -700,50 · immédiat");
    QTest::newRow("changed on both, keep here")
        << "UPDATE Operations SET Prix = -650 WHERE Description = 'Loyer'" << int(Choice::Local)
        << QStringList{salonVersion} << "10/12/2026 · Loyer · Alimentation · -650,00 · immédiat"
        << "Choix, Courant : " + here + " (gardée la version de cet ordinateur).";
    QTest::newRow("changed on both, take there")
        << "UPDATE Operations SET Prix = -650 WHERE Description = 'Loyer'" << int(Choice::Remote)
        << QStringList{"Loyer|2026-12-10|Alimentation|-650|"}
        << "10/12/2026 · Loyer · Alimentation · -650,00 · immédiat"
        << "Choix, Courant : 10/12/2026 · Loyer · Alimentation · -650,00 · immédiat (gardée la "
           "version de « PORTABLE »).";
    QTest::newRow("removed there, keep here")
        << "DELETE FROM Operations WHERE Description = 'Loyer'" << int(Choice::Local)
        << QStringList{salonVersion} << "supprimée"
        << "Choix, Courant : " + here + " (gardée la version de cet ordinateur).";
    QTest::newRow("removed there, take there")
        << "DELETE FROM Operations WHERE Description = 'Loyer'" << int(Choice::Remote)
        << QStringList{} << "supprimée"
        << "Choix, Courant : « 10/12/2026 · Loyer · -700,50 » supprimée (gardée la version de « "
           "PORTABLE »).";
}

// The same operation changed on both sides, or changed on one and removed on the other, is
// never guessed: nothing is written until the user chose.
void TestExchange::conflictWaitsForTheUser() {
    QFETCH(QString, portableEdit);
    QFETCH(int, choice);
    QFETCH(QStringList, expected);
    QFETCH(QString, there);
    QFETCH(QString, chosen);
    Computer salon(QStringLiteral("PC-SALON"), shared->path());
    Computer portable(QStringLiteral("PORTABLE"), shared->path());
    add(salon, "Courant", "Loyer", -600);
    salon.publish();
    portable.receive();
    portable.exec("Courant", portableEdit);
    portable.publish();
    salon.exec("Courant", "UPDATE Operations SET Prix = -700.5 WHERE Description = 'Loyer'");

    salon.use();
    QList<Exchange::Incoming> incoming = Exchange::prepare(salon.config);
    QCOMPARE(incoming.size(), 1);
    QCOMPARE(incoming[0].kind, Exchange::Incoming::Kind::Merge);
    QCOMPARE(incoming[0].plan->conflictCount(), 1);
    {
        const ScopedConventions french(u',');
        const Conflict c = incoming[0].plan->allConflicts().first();
        const QStringList line = ConflictText::line(*incoming[0].plan, c).split(u'\t');
        QCOMPARE(line.value(2),
                 QStringLiteral("10/12/2026 · Loyer · Alimentation · -700,50 · immédiat"));
        QCOMPARE(line.value(3), there);
        QCOMPARE(ConflictText::choice(*incoming[0].plan, c, Choice(choice), "PORTABLE"), chosen);
    }
    try {
        Exchange::takeIn(salon.config, incoming[0], [](const QString&) { return false; });
        QFAIL("a merge with a choice left was written");
    } catch (const EngineError& e) {
        QCOMPARE(e.kind(), EngineError::Kind::RefusedInput);
    }
    QCOMPARE(salon.rows("Courant"), QStringList{"Loyer|2026-12-10|Alimentation|-700.5|"});

    salon.receive(Choice(choice));
    QCOMPARE(salon.rows("Courant"), expected);
    portable.receive();
    QCOMPARE(portable.rows("Courant"), expected);
}

void TestExchange::firstExchange_data() {
    QTest::addColumn<int>("first");
    QTest::newRow("keep this computer's") << int(Exchange::FirstChoice::KeepLocal);
    QTest::newRow("take the other's") << int(Exchange::FirstChoice::TakeRemote);
}

// Two computers that each kept accounts of their own before: one data set is chosen, and
// the other computer then takes it whole (its own being backed up).
void TestExchange::firstExchange() {
    QFETCH(int, first);
    Computer salon(QStringLiteral("PC-SALON"), shared->path());
    Computer portable(QStringLiteral("PORTABLE"), shared->path());
    add(salon, "Courant", "Salon", -1);
    add(portable, "Courant", "Portable", -2);
    portable.publish();

    salon.use();
    const QList<Exchange::Incoming> incoming = Exchange::prepare(salon.config);
    QCOMPARE(incoming.size(), 1);
    QCOMPARE(incoming[0].kind, Exchange::Incoming::Kind::FirstExchange);
    Exchange::takeIn(
        salon.config, incoming[0], [](const QString&) { return false; },
        Exchange::FirstChoice(first));
    const QStringList kept = salon.rows("Courant");
    QCOMPARE(kept, first == int(Exchange::FirstChoice::KeepLocal)
                       ? QStringList{"Salon|2026-12-10|Alimentation|-1|"}
                       : QStringList{"Portable|2026-12-10|Alimentation|-2|"});
    portable.receive();
    QCOMPARE(portable.rows("Courant"), kept);
}

// A category renamed on one computer: the rows the other one added meanwhile under the old
// name get the new one, and the list holds the new name only.
void TestExchange::renameOnOneSideReachesTheOther() {
    Computer salon(QStringLiteral("PC-SALON"), shared->path());
    Computer portable(QStringLiteral("PORTABLE"), shared->path());
    add(salon, "Courant", "Cinéma", -9, QStringLiteral("Loisirs"));
    salon.publish();
    portable.receive();

    add(portable, "Courant", "Concert", -30, QStringLiteral("Loisirs"));
    portable.publish();

    salon.use();
    QStringList categories = savedCategories();
    const qsizetype at = categories.indexOf(QStringLiteral("Loisirs"));
    QVERIFY(at >= 0);
    categories[at] = QStringLiteral("Sorties");
    saveCategoryReplacement(categories, {{QStringLiteral("Loisirs"), QStringLiteral("Sorties")}});
    finishCategoryReplacement();

    salon.receive();
    QCOMPARE(salon.rows("Courant"),
             (QStringList{"Cinéma|2026-12-10|Sorties|-9|", "Concert|2026-12-10|Sorties|-30|"}));
    salon.use();
    QVERIFY(savedCategories().contains(QStringLiteral("Sorties")));
    QVERIFY(!savedCategories().contains(QStringLiteral("Loisirs")));
}

// A sync service brings the files of a snapshot one by one: until the newest one is whole,
// the one before it is taken.
void TestExchange::lateDeliveryTakesTheCompleteSnapshot() {
    Computer salon(QStringLiteral("PC-SALON"), shared->path());
    Computer portable(QStringLiteral("PORTABLE"), shared->path());
    add(salon, "Courant", "Premier", -1);
    salon.publish();
    add(salon, "Courant", "Second", -2);
    salon.publish();
    // The newest snapshot's table has not arrived yet: only its manifest is there.
    const QList<Snapshot> published =
        SharedFolder::snapshotsOf(shared->path(), QStringLiteral("PC-SALON"));
    QCOMPARE(published.size(), 2);
    const QString table = QDir(published[0].dossier).filePath(QStringLiteral("Compte/Courant.DB"));
    const QString aside = table + QStringLiteral(".ailleurs");
    QVERIFY(QFile::rename(table, aside));

    portable.receive();
    QCOMPARE(portable.rows("Courant"), QStringList{"Premier|2026-12-10|Alimentation|-1|"});
    // Then it arrives.
    QVERIFY(QFile::rename(aside, table));
    portable.receive();
    QCOMPARE(portable.rows("Courant"), (QStringList{"Premier|2026-12-10|Alimentation|-1|",
                                                    "Second|2026-12-10|Alimentation|-2|"}));
}

void TestExchange::snapshotChangedWhileReadGivesWayToTheNewer_data() {
    QTest::addColumn<bool>("removed"); // else one of its files replaced
    QTest::newRow("removed") << true;
    QTest::newRow("a table replaced") << false;
}

// The other computer published twice more while its snapshot was being taken in: the sync
// service removed it (or brought another file under its name). Nothing is taken from it,
// the message says why, and the newest snapshot is the one taken.
void TestExchange::snapshotChangedWhileReadGivesWayToTheNewer() {
    QFETCH(bool, removed);
    Computer salon(QStringLiteral("PC-SALON"), shared->path());
    Computer portable(QStringLiteral("PORTABLE"), shared->path());
    add(salon, "Courant", "Premier", -1);
    salon.publish();
    portable.use();
    const QList<Exchange::Incoming> incoming = Exchange::prepare(portable.config);
    QCOMPARE(incoming.size(), 1);
    const QString read = incoming[0].snapshot->dossier;
    if (removed) {
        add(salon, "Courant", "Second", -2);
        salon.publish();
        salon.publish();
        QVERIFY(!QFileInfo::exists(read));
    } else {
        QVERIFY(reliability::writeAll(QDir(read).filePath("Compte/Courant.DB"), "autre chose"));
    }
    portable.use();
    const QStringList before = portable.rows("Courant");
    try {
        Exchange::takeIn(portable.config, incoming[0], [](const QString&) { return false; });
        QFAIL("a snapshot that changed was taken");
    } catch (const SnapshotChanged& e) {
        QCOMPARE(e.message(), QStringLiteral("L'instantané de « PC-SALON » a changé pendant sa "
                                             "lecture : le service de synchronisation l'a "
                                             "remplacé par un plus récent."));
    }
    QCOMPARE(portable.rows("Courant"), before);
    if (!removed)
        return;
    const Exchange::Incoming newer = Exchange::prepareFrom(portable.config, "PC-SALON");
    QVERIFY(newer.snapshot->id != incoming[0].snapshot->id);
    QVERIFY(
        Exchange::takeIn(portable.config, newer, [](const QString&) { return false; }).dataChanged);
    QCOMPARE(portable.rows("Courant"), salon.rows("Courant"));
}

// A household that synced Data/ itself: the sync service left a conflict copy of an account
// beside it. Merged against the last backup older than both, with no identities in the
// files: the rows added on both sides (with the same rowid) are both kept, a deletion and a
// change on either side are taken, and the table comes back without identities.
void TestExchange::conflictCopyIsMergedIntoItsTable() {
    Computer salon(QStringLiteral("PC-SALON"), shared->path());
    add(salon, "Courant", "Boulangerie", -4.5);
    add(salon, "Courant", "Loyer", -600);
    add(salon, "Courant", "Cinéma", -9);
    const QDateTime past = QDateTime::currentDateTime().addDays(-1);
    Clock::setNow([past] { return past; });
    QCOMPARE(Backups::liste().size(), 0);
    Backups::sauvegarder(QStringLiteral("à la demande"));
    tickingClock();

    const QString copyName = QStringLiteral("Courant (conflicted copy 2026-12-15).DB");
    const QString copyFile = QDir(salon.folder.compte()).filePath(copyName);
    QVERIFY(QFile::copy(salon.table("Courant"), copyFile));
    add(salon, "Courant", "Ici", -1);
    salon.exec("Courant", "UPDATE Operations SET Prix = -650 WHERE Description = 'Loyer'");
    {
        SQLite::Database copy(copyFile.toStdString(), SQLite::OPEN_READWRITE);
        copy.exec("INSERT INTO Operations (Date, Description, Categorie, Prix, Type) VALUES "
                  "('2026-12-11', 'Copie', 'Alimentation', -2, 'immédiat')");
        copy.exec("DELETE FROM Operations WHERE Description = 'Cinéma'");
    }

    const QList<ConflictCopy> found = ConflictCopies::find(Paths::dataFolder());
    QCOMPARE(found.size(), 1);
    const std::optional<ConflictCopyMerge::Prepared> prepared =
        ConflictCopyMerge::prepare(found[0]);
    QVERIFY(prepared);
    QCOMPARE(prepared->plan->conflictCount(), 0);
    ConflictCopyMerge::apply(*prepared, [](const QString&) { return false; });

    QCOMPARE(salon.rows("Courant"),
             (QStringList{"Boulangerie|2026-12-10|Alimentation|-4.5|",
                          "Copie|2026-12-11|Alimentation|-2|", "Ici|2026-12-10|Alimentation|-1|",
                          "Loyer|2026-12-10|Alimentation|-650|"}));
    SQLite::Database db(salon.table("Courant").toStdString(), SQLite::OPEN_READONLY);
    QCOMPARE(
        db.execAndGet("SELECT count(*) FROM sqlite_master WHERE name LIKE 'Identites%'").getInt(),
        0);
    // The copy is the user's to remove.
    QVERIFY(QFileInfo::exists(copyFile));
    // Never an account meanwhile: not in a backup, a snapshot or the data set the exchange reads.
    const Backups::Backup backup = Backups::sauvegarder(QStringLiteral("à la demande"));
    for (const Backups::BackupFile& f : backup.fichiers)
        QVERIFY2(!f.chemin.contains(QStringLiteral("conflicted")), qPrintable(f.chemin));
    salon.publish();
    const Snapshot published =
        SharedFolder::snapshotsOf(shared->path(), QStringLiteral("PC-SALON")).first();
    QVERIFY(!QFileInfo::exists(QDir(published.dossier).filePath("Compte/" + copyName)));
    QCOMPARE(readDataSet(Paths::dataFolder()).tables.count("Compte/" + copyName), 0u);
}

// The imports that the exchange brings know the computer they were made on: the last
// import of a computer is its own, whatever came after from the other one, and the other's
// is undone only when named. Taken whole, then merged.
void TestExchange::undoIsThisComputersLastImport() {
    Computer salon(QStringLiteral("PC-SALON"), shared->path());
    Computer portable(QStringLiteral("PORTABLE"), shared->path());
    import(salon, "Salon", "2026-12-10T08:00:00.000");
    salon.publish();
    QVERIFY(portable.receive().dataChanged);
    QVERIFY(!ImportJournal::dernierImport({"Courant"}));
    QCOMPARE(ImportJournal::lastImportElsewhere({"Courant"})->ordinateur, "PC-SALON");

    import(portable, "Portable", "2026-12-10T09:00:00.000");
    portable.publish();
    salon.use();
    add(salon, "Courant", "Ici", -2);
    QVERIFY(salon.receive().dataChanged);
    const std::optional<PastImport> own = ImportJournal::dernierImport({"Courant"});
    QVERIFY(own);
    QCOMPARE(own->fichier, "Salon.ofx");
    QCOMPARE(own->ordinateur, QString());
    const std::optional<PastImport> other =
        ImportJournal::dernierImport({"Courant"}, QStringLiteral("portable"));
    QVERIFY(other);
    QCOMPARE(other->fichier, "Portable.ofx");
    QCOMPARE(other->ordinateur, "PORTABLE");
    // This computer's own, though the other's came after it.
    QCOMPARE(ImportJournal::annuler(*own, {}).supprimees, 1);
    QCOMPARE(salon.rows("Courant"), (QStringList{"Ici|2026-12-10|Alimentation|-2|",
                                                 "Portable|2026-12-10|Alimentation|-1|"}));
    QVERIFY(!ImportJournal::dernierImport({"Courant"}));
    QCOMPARE(ImportJournal::annuler(*other, {}).supprimees, 1);
    QCOMPARE(salon.rows("Courant"), QStringList{"Ici|2026-12-10|Alimentation|-2|"});
}

namespace {

// A category renamed in the categories window: Loisirs → Sorties; a name already in the
// list takes the other's rows in (the two are merged).
void renameCategory(const Computer& pc, const QString& from, const QString& to) {
    pc.use();
    QStringList categories = savedCategories();
    const qsizetype at = categories.indexOf(from);
    QVERIFY(at >= 0);
    if (categories.contains(to))
        categories.removeAt(at);
    else
        categories[at] = to;
    saveCategoryReplacement(categories, {{from, to}});
    finishCategoryReplacement();
}

// The account state's lines add up to its total: every row is on a line of the list.
void checkStateAddsUp(const Computer& pc) {
    pc.use();
    double total = 0;
    SQLite::Database db(pc.table("Courant").toStdString(), SQLite::OPEN_READONLY);
    SQLite::Statement query(db, "SELECT Prix FROM Operations");
    while (query.executeStep())
        total += query.getColumn(0).getDouble();
    std::optional<CategoryTotal> none;
    const QStringList categories = savedCategories();
    const std::vector<CategoryTotal> lines = categoryTotals(
        categories, QDate(2026, 12, 31), QDate(2026, 12, 1), {QStringLiteral("Courant")}, &none);
    double sum = 0;
    for (const CategoryTotal& line : lines)
        sum += line.solde;
    QVERIFY2(!none, qPrintable(pc.config.ordinateur + QStringLiteral(": rows off the list")));
    QCOMPARE(qRound64(sum * 100), qRound64(total * 100));
}

} // namespace

void TestExchange::renameWhileTheOtherAdds_data() {
    QTest::addColumn<bool>("renamerFirst");
    QTest::addColumn<bool>("baseRows");
    QTest::newRow("renamer takes in first") << true << true;
    QTest::newRow("adder takes in first") << false << true;
    QTest::newRow("empty category, renamer first") << true << false;
    QTest::newRow("empty category, adder first") << false << false;
}

// Loisirs renamed Sorties on the PC while the laptop enters operations in Loisirs: whichever
// computer takes the other's snapshot in first, both end with every row in Sorties, the list
// without Loisirs, and the account state adding up.
void TestExchange::renameWhileTheOtherAdds() {
    QFETCH(bool, renamerFirst);
    QFETCH(bool, baseRows);
    Computer salon(QStringLiteral("PC-SALON"), shared->path());
    Computer portable(QStringLiteral("PORTABLE"), shared->path());
    add(salon, "Courant", "Boulangerie", -4.5);
    if (baseRows)
        add(salon, "Courant", "Cinéma", -9, QStringLiteral("Loisirs"));
    salon.publish();
    portable.receive();

    add(portable, "Courant", "Concert", -30, QStringLiteral("Loisirs"));
    add(portable, "Courant", "Bowling", -15, QStringLiteral("Loisirs"));
    portable.publish();
    renameCategory(salon, QStringLiteral("Loisirs"), QStringLiteral("Sorties"));
    if (renamerFirst) {
        salon.receive();
        portable.receive();
    } else {
        salon.publish();
        portable.receive();
        salon.receive();
        portable.receive();
    }

    QStringList expected{"Boulangerie|2026-12-10|Alimentation|-4.5|",
                         "Bowling|2026-12-10|Sorties|-15|", "Concert|2026-12-10|Sorties|-30|"};
    if (baseRows)
        expected << "Cinéma|2026-12-10|Sorties|-9|";
    expected.sort();
    for (const Computer* pc : {&salon, &portable}) {
        QCOMPARE(pc->rows("Courant"), expected);
        pc->use();
        QVERIFY(savedCategories().contains(QStringLiteral("Sorties")));
        QVERIFY(!savedCategories().contains(QStringLiteral("Loisirs")));
        checkStateAddsUp(*pc);
    }
}

// Loisirs merged into Sorties on the PC; on the laptop an entry in Loisirs, and Sorties
// renamed Spectacles: every row, the laptop's new one too, ends in Spectacles.
void TestExchange::chainedRenamesFollowedToTheEnd() {
    Computer salon(QStringLiteral("PC-SALON"), shared->path());
    Computer portable(QStringLiteral("PORTABLE"), shared->path());
    add(salon, "Courant", "Cinéma", -9, QStringLiteral("Loisirs"));
    add(salon, "Courant", "Théâtre", -20, QStringLiteral("Sorties"));
    salon.use();
    if (!savedCategories().contains(QStringLiteral("Sorties"))) {
        saveCategoryReplacement(savedCategories() << QStringLiteral("Sorties"), {});
        finishCategoryReplacement();
    }
    salon.publish();
    portable.receive();

    renameCategory(salon, QStringLiteral("Loisirs"), QStringLiteral("Sorties"));
    salon.publish();
    add(portable, "Courant", "Concert", -30, QStringLiteral("Loisirs"));
    renameCategory(portable, QStringLiteral("Sorties"), QStringLiteral("Spectacles"));
    portable.receive();
    salon.receive();

    const QStringList expected{"Cinéma|2026-12-10|Spectacles|-9|",
                               "Concert|2026-12-10|Spectacles|-30|",
                               "Théâtre|2026-12-10|Spectacles|-20|"};
    for (const Computer* pc : {&salon, &portable}) {
        QCOMPARE(pc->rows("Courant"), expected);
        pc->use();
        const QStringList categories = savedCategories();
        QVERIFY(categories.contains(QStringLiteral("Spectacles")));
        QVERIFY(!categories.contains(QStringLiteral("Sorties")));
        QVERIFY(!categories.contains(QStringLiteral("Loisirs")));
        checkStateAddsUp(*pc);
    }
}

void TestExchange::threeComputersKeepEveryOperation_data() {
    QTest::addColumn<QString>("first");
    QTest::newRow("PC-SALON listed first") << QStringLiteral("PC-SALON");
    QTest::newRow("PC-SALON listed last") << QStringLiteral("SALON");
}

// The laptop enters an operation and publishes; the PC takes it in, enters one and
// publishes; the office computer takes both in and publishes; the PC takes the office's
// in. Both operations are then on all three.
void TestExchange::threeComputersKeepEveryOperation() {
    QFETCH(QString, first);
    Computer r1(first, shared->path());
    Computer r2(QStringLiteral("PORTABLE"), shared->path());
    Computer r3(QStringLiteral("BUREAU"), shared->path());
    add(r2, "Courant", "R2-op", -2);
    r2.publish();
    r1.receive();
    add(r1, "Courant", "R1-op", -1);
    r1.publish();
    r3.receive();
    r3.publish();
    r1.receive();
    r2.receive();
    const QStringList expected{"R1-op|2026-12-10|Alimentation|-1|",
                               "R2-op|2026-12-10|Alimentation|-2|"};
    for (const Computer* pc : {&r1, &r2, &r3})
        QCOMPARE(pc->rows("Courant"), expected);
    // Nothing more to take anywhere.
    for (const Computer* pc : {&r1, &r2, &r3})
        QVERIFY(!pc->receive().dataChanged);
}

namespace {

// A sync service between computers that each see the shared folder on their own disk: it
// brings a computer's snapshot folders to another one's copy when told, file by file, whole
// or in part, the newest or only an older one, and removes what the publisher removed.
class Service {
public:
    explicit Service(QRandomGenerator& random) : m_random(random) {}

    // Copies what `from` published into `to`'s view. Partial: some files only; older: the
    // oldest snapshot missing only.
    void deliver(const Computer& from, const Computer& to, bool partial, bool olderOnly) {
        const QDir source(
            SharedFolder::computerFolder(from.config.dossier, from.config.ordinateur));
        const QDir target(SharedFolder::computerFolder(to.config.dossier, from.config.ordinateur));
        QDir().mkpath(target.path());
        const QStringList there = source.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
        for (const QString& name : target.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            if (!there.contains(name))
                QDir(target.filePath(name)).removeRecursively();
        }
        for (const QString& name : there) {
            if (name.startsWith(u'.'))
                continue;
            copyTree(source.filePath(name), target.filePath(name), partial);
            if (olderOnly)
                break;
        }
    }

private:
    void copyTree(const QString& from, const QString& to, bool partial) {
        QDir().mkpath(to);
        const QDir dir(from);
        for (const QString& sub : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
            copyTree(dir.filePath(sub), QDir(to).filePath(sub), partial);
        for (const QString& file : dir.entryList(QDir::Files)) {
            const QString into = QDir(to).filePath(file);
            if (QFileInfo::exists(into) || (partial && m_random.bounded(2)))
                continue;
            QFile::copy(dir.filePath(file), into);
        }
    }

    QRandomGenerator& m_random;
};

} // namespace

void TestExchange::threeComputersRandomDeliveries_data() {
    QTest::addColumn<quint32>("seed");
    for (const quint32 seed : {3u, 11u, 36u, 2027u, 55u, 89u, 144u})
        QTest::newRow(qPrintable(QString::number(seed))) << seed;
}

// Three computers, each seeing the shared folder through its own copy that a service fills
// late, in part and out of order; random entries, changes and deletions on each, take-ins
// at random moments, conflicts settled either way. In the end every computer holds the same
// operations, and every operation entered anywhere and never deleted is there once.
void TestExchange::threeComputersRandomDeliveries() {
    QFETCH(quint32, seed);
    QRandomGenerator random(seed);
    Service service(random);
    std::vector<std::unique_ptr<QTemporaryDir>> views;
    std::vector<std::unique_ptr<Computer>> pcs;
    for (const char* name : {"PC-SALON", "PORTABLE", "BUREAU"}) {
        views.push_back(std::make_unique<QTemporaryDir>());
        pcs.push_back(std::make_unique<Computer>(QString::fromLatin1(name), views.back()->path()));
    }
    const auto deliverAll = [&] {
        for (const auto& from : pcs)
            for (const auto& to : pcs)
                if (from != to)
                    service.deliver(*from, *to, false, false);
    };
    for (int i = 0; i < 6; ++i)
        add(*pcs[0], "Courant", QStringLiteral("base%1").arg(i), -i);
    pcs[0]->publish();
    deliverAll();
    pcs[1]->receive();
    pcs[2]->receive();

    QSet<QString> entered;
    QSet<QString> deleted;
    int serial = 0;
    for (int round = 0; round < 8; ++round) {
        const Computer& pc = *pcs[random.bounded(3)];
        for (int n = 0; n < 3; ++n) {
            switch (random.bounded(4)) {
            case 0:
            case 1: {
                const QString description =
                    QStringLiteral("%1-%2").arg(pc.config.ordinateur).arg(++serial);
                add(pc, "Courant", description, -serial);
                entered.insert(description);
                break;
            }
            case 2:
                pc.exec("Courant", QStringLiteral("UPDATE Operations SET Prix = Prix - 1 WHERE "
                                                  "rowid = (SELECT rowid FROM Operations ORDER "
                                                  "BY rowid LIMIT 1 OFFSET %1 % (SELECT "
                                                  "max(1, count(*)) FROM Operations))")
                                       .arg(random.bounded(1000)));
                break;
            default: {
                SQLite::Database db(pc.table("Courant").toStdString(), SQLite::OPEN_READWRITE);
                SQLite::Statement row(db,
                                      QStringLiteral("SELECT rowid, Description FROM "
                                                     "Operations ORDER BY rowid LIMIT 1 "
                                                     "OFFSET %1 % (SELECT max(1, count(*)) FROM "
                                                     "Operations)")
                                          .arg(random.bounded(1000))
                                          .toStdString());
                if (!row.executeStep())
                    break;
                const qint64 rowid = row.getColumn(0).getInt64();
                deleted.insert(QString::fromStdString(row.getColumn(1).getString()));
                row.reset();
                db.exec("DELETE FROM Operations WHERE rowid = " + std::to_string(rowid));
            }
            }
        }
        if (random.bounded(3))
            pc.publish();
        // The service brings some of what was published, some of it late or in part.
        for (int d = 0; d < 3; ++d) {
            const Computer& from = *pcs[random.bounded(3)];
            const Computer& to = *pcs[random.bounded(3)];
            if (&from != &to && random.bounded(3))
                service.deliver(from, to, random.bounded(3) == 0, random.bounded(3) == 0);
        }
        const Computer& taker = *pcs[random.bounded(3)];
        taker.receive(random.bounded(2) ? Choice::Local : Choice::Remote);
    }

    // Everything delivered, and every computer taking in and publishing until none changes.
    for (const auto& pc : pcs)
        pc->publish();
    for (int pass = 0; pass < 8; ++pass) {
        bool changed = false;
        for (const auto& pc : pcs) {
            deliverAll();
            changed = pc->receive(Choice::Remote).dataChanged || changed;
        }
        if (!changed)
            break;
    }
    const QStringList first = pcs[0]->rows("Courant");
    QCOMPARE(pcs[1]->rows("Courant"), first);
    QCOMPARE(pcs[2]->rows("Courant"), first);
    QHash<QString, int> held;
    for (const QString& row : first)
        ++held[row.section(u'|', 0, 0)];
    for (const QString& description : std::as_const(entered)) {
        if (deleted.contains(description))
            QVERIFY2(held.value(description) <= 1, qPrintable(description));
        else
            QVERIFY2(held.value(description) == 1, qPrintable(description));
    }
    for (auto it = held.cbegin(); it != held.cend(); ++it)
        QVERIFY2(it.value() == 1, qPrintable(it.key()));
}

namespace {

// Starts the crash helper on a computer's folder and waits until it is ready.
bool startCrasher(QProcess& process, const Computer& pc, const char* kind, int first,
                  int switchStep = 0) {
    if (switchStep > 0) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("KESKARO_KILL_AT_SWITCH_STEP", QString::number(switchStep));
        process.setProcessEnvironment(environment);
    }
    process.start(reliability::helper("keskaro_crasher"),
                  {pc.folder.path(), QString::fromLatin1(kind), QString::number(first), "0"});
    if (!process.waitForStarted())
        return false;
    QByteArray output;
    QDeadlineTimer ready(10000);
    while (!output.contains("ready\n") && !ready.hasExpired()) {
        process.waitForReadyRead(int(ready.remainingTime()));
        output += process.readAllStandardOutput();
    }
    return output.contains("ready\n");
}

} // namespace

// Publishing killed at random moments: the other computer only ever sees whole snapshots,
// the last one reported is among them, and the next publish clears what the kills left.
void TestExchange::killedWhilePublishing() {
    if (!QFileInfo::exists(reliability::helper("keskaro_crasher")))
        QSKIP("keskaro_crasher not built");
    Computer salon(QStringLiteral("PC-SALON"), shared->path());
    for (int i = 0; i < 200; ++i)
        add(salon, "Courant", QStringLiteral("op%1").arg(i), -i);
    QRandomGenerator random(20261218u);
    int next = 0;
    QString lastId;
    for (int kill = 0; kill < 12; ++kill) {
        QProcess process;
        QVERIFY(startCrasher(process, salon, "publication", next));
        process.waitForFinished(int(random.bounded(600)));
        ::kill(pid_t(process.processId()), SIGKILL);
        QVERIFY(process.waitForFinished(10000));
        const QString output = QString::fromUtf8(process.readAllStandardOutput());
        for (const QString& line : output.split(u'\n', Qt::SkipEmptyParts)) {
            if (line.startsWith(QStringLiteral("publication "))) {
                lastId = line.section(u' ', 2, 2);
                ++next;
            }
        }
        QVERIFY2(process.readAllStandardError().isEmpty(), "the publisher reported an error");
        // A snapshot cut short has no sound manifest yet: never taken. One with its manifest
        // is whole. Nothing hidden is left in the shared folder.
        QStringList listed;
        for (const Snapshot& snapshot :
             SharedFolder::snapshotsOf(shared->path(), QStringLiteral("PC-SALON"))) {
            if (snapshot.id.isEmpty())
                continue;
            QVERIFY2(SharedFolder::checkSnapshot(snapshot).isEmpty(),
                     qPrintable(SharedFolder::checkSnapshot(snapshot)));
            listed << snapshot.id;
        }
        // What was reported published is there, or what was published after it: a publish
        // killed once its manifest was laid is whole, and the two newest are kept.
        const std::optional<Snapshot> taken =
            SharedFolder::newestComplete(shared->path(), QStringLiteral("PC-SALON"));
        if (!lastId.isEmpty()) {
            // The crasher's clock for its n-th reported publish.
            const QDateTime reported(QDate(2026, 12, 1), QTime(8, 0).addMSecs(10 * (next - 1)));
            QVERIFY2(taken && (taken->id == lastId || taken->date > reported) &&
                         (listed.contains(lastId) || listed.size() == SharedFolder::SnapshotsKept),
                     qPrintable(lastId));
        }
        const QDir computer(SharedFolder::computerFolder(shared->path(), "PC-SALON"));
        QCOMPARE(computer.entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot),
                 computer.entryList(QDir::Dirs | QDir::NoDotAndDotDot));
    }
    qInfo("%d publishes reported over 12 kills", next);
    salon.publish();
    const QDir computer(SharedFolder::computerFolder(shared->path(), QStringLiteral("PC-SALON")));
    QCOMPARE(computer.entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot).size(), 2);
}

void TestExchange::killedWhileTakingIn_data() {
    QTest::addColumn<int>("switchStep");
    for (const int step : {1, 2, 4, 7})
        QTest::newRow(qPrintable(QStringLiteral("step %1").arg(step))) << step;
}

// Taking in killed in the middle of its switch: the next start finishes it, the data is the
// other computer's whole, and the exchange that was not recorded is not asked again.
void TestExchange::killedWhileTakingIn() {
    QFETCH(int, switchStep);
    if (!QFileInfo::exists(reliability::helper("keskaro_crasher")))
        QSKIP("keskaro_crasher not built");
    Computer salon(QStringLiteral("PC-SALON"), shared->path());
    Computer portable(QStringLiteral("PORTABLE"), shared->path());
    portable.folder.createAccount(QStringLiteral("Livret"));
    add(portable, "Courant", "Loyer", -600);
    add(portable, "Livret", "Dépôt", 100);
    portable.publish();

    QProcess process;
    QVERIFY(startCrasher(process, salon, "reception", 0, switchStep));
    QVERIFY(process.waitForFinished(30000));
    QVERIFY2(process.exitStatus() == QProcess::CrashExit, process.readAllStandardError());

    salon.use();
    QVERIFY(Backups::restoreUnfinished());
    QCOMPARE(Backups::resumeRestore().etat, Backups::RestoreRecovery::Etat::Terminee);
    QCOMPARE(salon.rows("Courant"), portable.rows("Courant"));
    QCOMPARE(salon.rows("Livret"), portable.rows("Livret"));
    const QList<Exchange::Incoming> again = Exchange::prepare(salon.config);
    QCOMPARE(again.size(), 1);
    QCOMPARE(again[0].kind, Exchange::Incoming::Kind::NothingToTake);
}

void TestExchange::randomEditsOnBothSides_data() {
    QTest::addColumn<quint32>("seed");
    for (const quint32 seed : {1u, 7u, 42u, 2026u})
        QTest::newRow(qPrintable(QString::number(seed))) << seed;
}

// Random entries, edits, ticks, deletions and moves between accounts on both computers,
// several rounds: after each exchange, every operation that either computer still holds is
// there exactly once on both (the conflicts settled one way or the other).
void TestExchange::randomEditsOnBothSides() {
    QFETCH(quint32, seed);
    QRandomGenerator random(seed);
    Computer salon(QStringLiteral("PC-SALON"), shared->path());
    Computer portable(QStringLiteral("PORTABLE"), shared->path());
    salon.use();
    salon.folder.createAccount(QStringLiteral("Livret"));
    for (int i = 0; i < 20; ++i)
        add(salon, "Courant", QStringLiteral("base%1").arg(i), -i);
    salon.publish();
    portable.receive();

    int serial = 0;
    const auto edit = [&](const Computer& pc, const QString& tag) {
        for (int n = 0; n < 8; ++n) {
            const QString account =
                random.bounded(2) ? QStringLiteral("Courant") : QStringLiteral("Livret");
            const QString pick = QStringLiteral("(SELECT rowid FROM Operations ORDER BY "
                                                "random() LIMIT 1)");
            switch (random.bounded(5)) {
            case 0:
                ++serial;
                add(pc, account, QStringLiteral("%1-%2").arg(tag).arg(serial), -serial);
                break;
            case 1:
                pc.exec(account, QStringLiteral("UPDATE Operations SET Prix = Prix - 1 WHERE "
                                                "rowid = %1")
                                     .arg(pick));
                break;
            case 2:
                pc.exec(
                    account,
                    QStringLiteral("UPDATE Operations SET Val = 'X' WHERE rowid = %1").arg(pick));
                break;
            case 3:
                pc.exec(account,
                        QStringLiteral("DELETE FROM Operations WHERE rowid = %1").arg(pick));
                break;
            default: {
                // A move: removed from one account, entered in the other.
                const QString other = account == QStringLiteral("Courant")
                                          ? QStringLiteral("Livret")
                                          : QStringLiteral("Courant");
                SQLite::Database from(pc.table(account).toStdString(), SQLite::OPEN_READWRITE);
                SQLite::Statement row(from, "SELECT rowid, Description, Prix FROM Operations "
                                            "ORDER BY random() LIMIT 1");
                if (!row.executeStep())
                    break;
                const qint64 rowid = row.getColumn(0).getInt64();
                const QString description = QString::fromStdString(row.getColumn(1).getString());
                const double prix = row.getColumn(2).getDouble();
                row.reset();
                from.exec("DELETE FROM Operations WHERE rowid = " + std::to_string(rowid));
                add(pc, other, description, prix);
            }
            }
        }
    };
    for (int round = 0; round < 3; ++round) {
        edit(portable, QStringLiteral("p%1").arg(round));
        portable.publish();
        edit(salon, QStringLiteral("s%1").arg(round));
        salon.receive(random.bounded(2) ? Choice::Local : Choice::Remote);
        portable.receive(Choice::Remote);
        for (const QString& account : {QStringLiteral("Courant"), QStringLiteral("Livret")}) {
            const QStringList here = salon.rows(account);
            QCOMPARE(portable.rows(account), here);
        }
    }
    // No operation doubled: each identity is held once over both accounts.
    QStringList identities;
    for (const QString& account : {QStringLiteral("Courant"), QStringLiteral("Livret")}) {
        SQLite::Database db(salon.table(account).toStdString(), SQLite::OPEN_READONLY);
        SQLite::Statement query(db, "SELECT i.Identite FROM Operations o JOIN "
                                    "IdentitesOperations i ON i.Operation = o.rowid");
        while (query.executeStep())
            identities << QString::fromStdString(query.getColumn(0).getString());
        QCOMPARE(db.execAndGet("SELECT count(*) FROM Operations").getInt(),
                 db.execAndGet("SELECT count(*) FROM IdentitesOperations").getInt());
    }
    QCOMPARE(QSet<QString>(identities.begin(), identities.end()).size(), identities.size());
}

QTEST_GUILESS_MAIN(TestExchange)
#include "tst_Exchange.moc"
