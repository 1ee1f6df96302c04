/*
 * Builds a small program folder on disk, leaves a recorded category change in it, then calls
 * resumeInterruptedWork and compares the list, the internal transfers and the accounts with the
 * expected names. The Data fixture fills the folder and can break or rebuild one account.
 * saveCategoryReplacement writes the record, and finishCategoryReplacement plays the earlier run
 * that stopped or was killed. The record file must be gone after a success and still there while a
 * table fails. ScriptedDialogs collects the messages, so that a success can be checked as silent
 * and a failure as one error.
 */
#include "Accounts.h"
#include "CategoryReplacement.h"
#include "EngineError.h"
#include "InterruptedWork.h"
#include "Paths.h"
#include "Reliability.h"
#include "ScriptedDialogs.h"
#include "Settings.h"
#include "TableDump.h"
#include "TempProgramFolder.h"

#include <QDir>
#include <QFile>
#include <QTest>
#include <SQLiteCpp/SQLiteCpp.h>

using namespace engine;

// A change of the category list that a save left recorded (killed part-way, or stopped
// by a damaged table) is finished when Keskaro starts: Categorie.ini, the internal
// transfers and every account end under the final names, and no step reaches a table twice.
class TestInterruptedWork : public QObject {
    Q_OBJECT
private slots:
    // Qt Test pairs this with the slot of the same name without _data and runs that slot once per
    // row.
    void startFinishesTheRecordedChange_data();
    void startFinishesTheRecordedChange();
    void aTableThatStillFailsKeepsTheChange();
    void unreadableRecordIsShownAndTouchesNothing();
};

namespace {
// How far the earlier run got before the start under test. TwoSaves goes through the same steps as
// DamagedAccount and adds a second save.
enum Stop { RecordOnly, ListWritten, DamagedAccount, TwoSaves, RecordLeft };

QString transfers(const TempProgramFolder& folder) {
    return folder.file("Data/Compte/Categorie/Categorie.DB");
}

QString account(const TempProgramFolder& folder, const QString& name) {
    return QDir(folder.compte()).filePath(name + ".DB");
}

// Courant and Epargne hold one operation of each of A, B and C, and so do the
// internal transfers; Categorie.ini lists A, B, C.
struct Data {
    TempProgramFolder folder;
    Data() {
        Settings::saveCategories({"A", "B", "C"});
        folder.createAccount("Epargne");
        for (const QString name : {"Courant", "Epargne"})
            addRows(name);
        SQLite::Database db(transfers(folder).toStdString(), SQLite::OPEN_READWRITE);
        for (const char* name : {"A", "B", "C"})
            db.exec(QStringLiteral("INSERT INTO Operations (Description, Prix, Type, Categorie, "
                                   "Date) VALUES ('Virement', 10, 'VirAuto1', '%1', '2001-09-15')")
                        .arg(QLatin1String(name))
                        .toStdString());
    }
    void addRows(const QString& name) const {
        folder.addRows(name, {{{}, QDate(2001, 9, 15), "a", "A", -1},
                              {{}, QDate(2001, 9, 15), "b", "B", -2},
                              {{}, QDate(2001, 9, 15), "c", "C", -3}});
    }
    // Writes bytes that are not a SQLite file, creating the account file if there was none.
    // QVERIFY returns only from this helper, so a failure here is reported but does not end the
    // calling test.
    void damage(const QString& name) const {
        QVERIFY(reliability::writeAll(account(folder, name), "not a table"));
    }
    // The rebuilt account holds the old names A, B, C again, so the recorded change still has to
    // be applied to it in full.
    void mend(const QString& name) const {
        QVERIFY(QFile::remove(account(folder, name)));
        folder.createAccount(name);
        addRows(name);
    }
};
} // namespace

void TestInterruptedWork::startFinishesTheRecordedChange_data() {
    QTest::addColumn<int>("stop");
    QTest::addColumn<QStringList>("list");
    QTest::addColumn<QStringList>("rows");
    // The change swaps A and B and renames C: applied twice, the swap would undo itself.
    const QStringList swapped{"B", "A", "Z"};
    QTest::newRow("killed after the record") << int(RecordOnly) << swapped << swapped;
    QTest::newRow("killed after Categorie.ini") << int(ListWritten) << swapped << swapped;
    QTest::newRow("stopped at a damaged account") << int(DamagedAccount) << swapped << swapped;
    // Courant went from A, B, C to B, A, Z before the stop, so only B to Y remains for it. The
    // mended Zeta still holds A, B, C and needs both changes: A to B to Y, B to A, C to Z. Both
    // must end as Y, A, Z.
    QTest::newRow("saved again after the stop")
        << int(TwoSaves) << QStringList{"Y", "A", "Z"} << QStringList{"Y", "A", "Z"};
    QTest::newRow("killed before removing the record") << int(RecordLeft) << swapped << swapped;
}

void TestInterruptedWork::startFinishesTheRecordedChange() {
    QFETCH(int, stop);
    QFETCH(QStringList, list);
    QFETCH(QStringList, rows);
    Data data;
    const QString record = Paths::changementCategories();
    saveCategoryReplacement({"B", "A", "Z"}, {{"A", "B"}, {"B", "A"}, {"C", "Z"}});
    QVERIFY(QFile::exists(record));
    switch (stop) {
    case ListWritten:
        Settings::saveCategories({"B", "A", "Z"});
        break;
    case DamagedAccount:
    case TwoSaves:
        data.damage("Zeta");
        // Zeta is not a readable table, so the run throws; the next check shows that Courant had
        // already been renamed by then.
        QVERIFY_THROWS_EXCEPTION(EngineError, finishCategoryReplacement());
        QCOMPARE(categoriesIn(account(data.folder, "Courant")), QStringList({"B", "A", "Z"}));
        if (stop == TwoSaves)
            saveCategoryReplacement({"Y", "A", "Z"}, {{"B", "Y"}});
        data.mend("Zeta");
        break;
    // The finished change gets its record back, as if the kill came just before the removal.
    // Applying the swap again would turn B, A, Z into A, B, Z. The braces keep the initialised
    // local out of the default case's scope.
    case RecordLeft: {
        const QByteArray bytes = reliability::readAll(record);
        QVERIFY(finishCategoryReplacement());
        QVERIFY(reliability::writeAll(record, bytes));
        break;
    }
    default:
        break;
    }

    ScriptedDialogs dialogs;
    QVERIFY(resumeInterruptedWork(dialogs, nullptr));
    QCOMPARE(dialogs.boxes.size(), 0);
    QVERIFY(!QFile::exists(record));
    QCOMPARE(Settings::categories(), list);
    // Names come from the folder, so Zeta is checked too in the cases that create it.
    for (const QString& name : accountNames(data.folder.compte()))
        QCOMPARE(categoriesIn(account(data.folder, name)), rows);
    QCOMPARE(categoriesIn(transfers(data.folder)), rows);
}

// A damaged account, listed before the others, keeps the change for a later start and
// holds back none of the other tables.
void TestInterruptedWork::aTableThatStillFailsKeepsTheChange() {
    Data data;
    data.damage("Beta");
    saveCategoryReplacement({"X", "B", "C"}, {{"A", "X"}});
    ScriptedDialogs dialogs;
    QVERIFY(!resumeInterruptedWork(dialogs, nullptr));
    const QStringList errors = dialogs.texts("error");
    QCOMPARE(errors.size(), 1);
    QVERIFY2(errors[0].startsWith("La modification des catégories commencée lors d'une séance "
                                  "précédente n'a pas pu être terminée :\n\r") &&
                 errors[0].contains("Beta.DB") &&
                 errors[0].endsWith("Elle sera reprise au prochain démarrage."),
             qPrintable(errors[0]));
    // The new list is in place even though Beta failed.
    QCOMPARE(Settings::categories(), QStringList({"X", "B", "C"}));
    for (const QString name : {"Courant", "Epargne"})
        QCOMPARE(categoriesIn(account(data.folder, name)), QStringList({"X", "B", "C"}));
    QCOMPARE(categoriesIn(transfers(data.folder)), QStringList({"X", "B", "C"}));
    QVERIFY(QFile::exists(Paths::changementCategories()));

    data.mend("Beta");
    // Forgets the first start's error, so that the count below concerns the second start alone.
    dialogs.clear();
    QVERIFY(resumeInterruptedWork(dialogs, nullptr));
    QCOMPARE(dialogs.boxes.size(), 0);
    for (const QString name : {"Beta", "Courant", "Epargne"})
        QCOMPARE(categoriesIn(account(data.folder, name)), QStringList({"X", "B", "C"}));
    QVERIFY(!QFile::exists(Paths::changementCategories()));
}

void TestInterruptedWork::unreadableRecordIsShownAndTouchesNothing() {
    Data data;
    // JSON cut off after a key, as a half-written record would be.
    QVERIFY(reliability::writeAll(Paths::changementCategories(), "{\"changement\": "));
    // Taken after the bad record is written, so that only what the start itself changes can make a
    // difference.
    const auto before = reliability::snapshot(data.folder.path());
    ScriptedDialogs dialogs;
    QVERIFY(!resumeInterruptedWork(dialogs, nullptr));
    QCOMPARE(dialogs.texts("error").size(), 1);
    QVERIFY2(dialogs.texts("error")[0].contains("est illisible"),
             qPrintable(dialogs.texts("error")[0]));
    QCOMPARE(reliability::snapshot(data.folder.path()), before);
}

// The class is declared in a .cpp file, so its moc output has to be included here, after the
// declaration.
QTEST_MAIN(TestInterruptedWork)
#include "tst_InterruptedWork.moc"
