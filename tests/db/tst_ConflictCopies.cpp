/*
 * Checks how the duplicates left by sync services are recognised by their names, listed under a
 * data folder and moved out of it. The name rule is tried alone on a table of names, then on real
 * files in temporary folders. Moving a copy aside takes an entry that the search returned, and
 * searching the target folder must give it back, so the path relative to the data folder has to
 * survive the move. The list of accounts and the check of new account names must agree with the
 * same rule, or a copy could pass for an account.
 */
#include "AccountFiles.h"
#include "Accounts.h"
#include "ConflictCopies.h"
#include "EngineError.h"
#include "Reliability.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace engine;

// The copies that sync services leave beside a file changed on two computers at once.
class TestConflictCopies : public QObject {
    Q_OBJECT
private slots:
    void match_data();
    void match();
    void find();
    void copiesAreNoAccounts();
    void setAsideKeepsItsPathAndDate();
};

void TestConflictCopies::match_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("original"); // empty: not a conflict copy
    QTest::addColumn<QDate>("date");
    const QDate d(2026, 12, 15);
    QTest::newRow("Syncthing") << "Courant.sync-conflict-20261215-101500-ABCDEFG.DB"
                               << "Courant.DB" << d;
    QTest::newRow("Dropbox") << "Courant (conflicted copy 2026-12-15).DB"
                             << "Courant.DB" << d;
    QTest::newRow("Dropbox, in French") << "Courant (copie en conflit 2026-12-15).DB"
                                        << "Courant.DB" << d;
    QTest::newRow("Dropbox, with the computer")
        << "Courant (Ordinateur's conflicted copy 2026-12-15).DB"
        << "Courant.DB" << d;
    // The counter sits inside the outer parentheses, after the date, and must go with the rest of
    // the mark.
    QTest::newRow("Dropbox, a second one")
        << "Courant (Ordinateur's conflicted copy 2026-12-15 (1)).DB"
        << "Courant.DB" << d;
    QTest::newRow("Nextcloud") << "Courant_conflict-20261215-101500.DB"
                               << "Courant.DB" << d;
    // The extension is recognised in either case and handed back as written: ".db" stays ".db".
    QTest::newRow("lower case extension") << "Courant.sync-conflict-20261215-101500-ABCDEFG.db"
                                          << "Courant.db" << d;
    // Only the last group in parentheses is the mark; "(M. et Mme)" belongs to the account's name
    // and stays.
    QTest::newRow("name with spaces and dots")
        << "Compte joint (M. et Mme) (conflicted copy 2026-12-15).DB"
        << "Compte joint (M. et Mme).DB" << d;
    QTest::newRow("settings file") << "perso.sync-conflict-20261215-101500-ABCDEFG.ini"
                                   << "perso.ini" << d;
    QTest::newRow("an account") << "Courant.DB"
                                << "" << QDate();
    // Parentheses alone do not make a copy: "(copie)" has no date and no word of a conflict.
    QTest::newRow("an account named so") << "Courant (copie).DB"
                                         << "" << QDate();
    // The mark is the same as in the Syncthing row; the .txt extension alone rules the file out.
    QTest::newRow("another kind of file") << "Courant.sync-conflict-20261215-101500-ABCDEFG.txt"
                                          << "" << QDate();
    QTest::newRow("a journal") << "Courant.DB-journal"
                               << "" << QDate();
}

void TestConflictCopies::match() {
    QFETCH(QString, name);
    QFETCH(QString, original);
    QFETCH(QDate, date);
    const std::optional<ConflictCopy> copy = ConflictCopies::match(name);
    QCOMPARE(bool(copy), !original.isEmpty());
    // Both sides agree that this is no copy, so there is nothing to dereference below.
    if (!copy)
        return;
    QCOMPARE(copy->original, original);
    // The table is the original's name up to its last dot: "Compte joint (M. et Mme).DB" gives
    // "Compte joint (M. et Mme)", the dot after "M" being kept.
    QCOMPARE(copy->table, original.left(original.lastIndexOf(u'.')));
    QCOMPARE(copy->date, date);
}

// Found in the account folder and the data folder, reported, never deleted.
void TestConflictCopies::find() {
    QTemporaryDir data;
    const QDir dir(data.path());
    QVERIFY(dir.mkpath("Compte/Categorie"));
    for (const char* name :
         {"perso.ini", "perso (conflicted copy 2026-12-15).ini", "Compte/Courant.DB",
          "Compte/Courant_conflict-20261215-101500.DB", "Compte/compte.ini",
          "Compte/Categorie/Categorie.sync-conflict-20261215-101500-ABCDEFG.DB",
          "Compte/Vide (conflicted copy 2026-12-15).txt"})
        QVERIFY(reliability::writeAll(dir.filePath(name), "x"));
    // Taken before the search, so that the last check shows any file it changed, added or removed.
    const QMap<QString, QByteArray> before = reliability::snapshot(data.path());

    QStringList found;
    // fichier is the copy's full path, made relative here for the comparison; chemin is already
    // relative to the data folder and names the original.
    for (const ConflictCopy& copy : ConflictCopies::find(data.path()))
        found << dir.relativeFilePath(copy.fichier) + " → " + copy.chemin;
    // The order counts too: the data folder first, then Compte, then its subfolder. Categorie.DB
    // was not written above, so a copy is reported even when its original is absent.
    QCOMPARE(found, (QStringList{"perso (conflicted copy 2026-12-15).ini → perso.ini",
                                 "Compte/Courant_conflict-20261215-101500.DB → Compte/Courant.DB",
                                 "Compte/Categorie/Categorie.sync-conflict-20261215-101500-"
                                 "ABCDEFG.DB → Compte/Categorie/Categorie.DB"}));
    QCOMPARE(reliability::snapshot(data.path()), before);
}

// A copy beside an account is never listed as one, and no account can be named so that its
// file would read as a copy.
void TestConflictCopies::copiesAreNoAccounts() {
    QTemporaryDir compte;
    for (const char* name :
         {"Courant.DB", "Courant.sync-conflict-20261215-101500-ABCDEFG.DB",
          "Courant (copie en conflit 2026-12-15).db", "Livret_conflict-20261215-101500.DB",
          "Livret.DB", "Courant (copie).DB"})
        QVERIFY(reliability::writeAll(QDir(compte.path()).filePath(name), "x"));
    QStringList names = accountNames(compte.path());
    // Sorted here, so the test does not depend on the order in which the names come.
    names.sort();
    QCOMPARE(names, (QStringList{"Courant", "Courant (copie)", "Livret"}));
    // The refusal is a text, and an empty one means that the name is accepted.
    QVERIFY(!accountNameRefusal(QStringLiteral("Courant.sync-conflict-20261215-101500-ABCDEFG"), {})
                 .isEmpty());
    QVERIFY(accountNameRefusal(QStringLiteral("Courant (copie)"), {}).isEmpty());
}

// Set aside under the same path in another folder, its date kept (a merge's base is chosen
// by it), and found there knowing its table; never over another copy.
void TestConflictCopies::setAsideKeepsItsPathAndDate() {
    QTemporaryDir data;
    QTemporaryDir aside;
    const QDir dir(data.path());
    QVERIFY(dir.mkpath("Compte"));
    const QString name = QStringLiteral("Courant.sync-conflict-20261215-101500-ABCDEFG.DB");
    QVERIFY(reliability::writeAll(dir.filePath("Compte/" + name), "copie"));
    // Read before the move, as the file is no longer at this path afterwards.
    const QDateTime date = QFileInfo(dir.filePath("Compte/" + name)).lastModified();

    const ConflictCopy moved =
        ConflictCopies::setAside(ConflictCopies::find(data.path()).first(), aside.path());
    QCOMPARE(moved.fichier, QDir(aside.path()).filePath("Compte/" + name));
    QVERIFY(!QFileInfo::exists(dir.filePath("Compte/" + name)));
    QCOMPARE(QFileInfo(moved.fichier).lastModified(), date);
    const QList<ConflictCopy> found = ConflictCopies::find(aside.path());
    QCOMPARE(found.size(), 1);
    QCOMPARE(found[0].chemin, QStringLiteral("Compte/Courant.DB"));
    QCOMPARE(found[0].fichier, moved.fichier);

    // A second copy under the same name now meets the one already set aside. The call must throw
    // before touching anything, so the new copy stays where it was.
    QVERIFY(reliability::writeAll(dir.filePath("Compte/" + name), "autre"));
    QVERIFY_THROWS_EXCEPTION(
        EngineError,
        ConflictCopies::setAside(ConflictCopies::find(data.path()).first(), aside.path()));
    QVERIFY(QFileInfo::exists(dir.filePath("Compte/" + name)));
}

QTEST_GUILESS_MAIN(TestConflictCopies)
#include "tst_ConflictCopies.moc"
