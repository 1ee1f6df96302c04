/*
 * Checks how operations are added, changed, moved, ticked and removed in account tables, by row
 * identity, by selection or through a cursor. Each case builds a Folder, a temporary program
 * folder with known rows, calls the engine on an account name, then compares the table dumped as
 * text with what should be stored. Refusals are caught and compared as messages, and the dump is
 * often read again to show that a refused call wrote nothing. The cases rely on the identities 1,
 * 2 and 3 of the rows in Courant.
 */
#include "TableDump.h"
#include "TempProgramFolder.h"

#include "AmountText.h"
#include "EngineError.h"
#include "OperationTypes.h"
#include "Operations.h"
#include "Paths.h"
#include "Selection.h"
#include "Settings.h"
#include "Table.h"
#include "Transfers.h"

#include <QtTest>
#include <cmath>

using namespace engine;

namespace {
// The tests cut dumped rows by position in this order: "X|" or "NULL|" at the start is the tick,
// and section 2 is the description. Moving a column breaks them.
const char* const Columns = "Val, Date, Description, Categorie, Prix, Type";

// The fields go in the order description, amount, type, category, date, which is not the order of
// the dumped columns.
OperationValues values(const QString& description, double prix = -12.5) {
    return {description, prix, TypeDiffere, QStringLiteral("Alimentation"), QDate(2003, 2, 15)};
}

// Courant starts with three rows, one for each state of the tick: "X", no mark and a lower-case
// "x". Their dates and amounts matter too, since the selection and cursor tests pick rows by them.
// Epargne starts empty, so whatever is found there was written by the test.
struct Folder {
    TempProgramFolder folder;
    Folder() {
        folder.createAccount(QStringLiteral("Epargne"));
        folder.addRows(QStringLiteral("Courant"),
                       {{QStringLiteral("X"), QDate(2003, 1, 5), QStringLiteral("Loyer"),
                         QStringLiteral("Logement"), -500, TypeImmediat},
                        {QString(), QDate(2003, 1, 6), QStringLiteral("Salaire"),
                         QStringLiteral("Salaire"), 1500, TypeImmediat},
                        {QStringLiteral("x"), QDate(2003, 1, 7), QStringLiteral("Carte"),
                         QStringLiteral("Divers"), -20, TypeImmediat}});
    }
    // Gives one string per row, fields joined by "|" and a NULL shown as "NULL".
    QStringList rows(const char* account) const {
        return dumpTable(folder.file(QStringLiteral("Data/Compte/%1.DB").arg(account)), Columns);
    }
    // Val is absent from this list: the tests expect the internal transfers to have no tick.
    QStringList internes() const {
        return dumpTable(folder.file(QStringLiteral("Data/Compte/Categorie/Categorie.DB")),
                         "Description, Prix, Type, Categorie, Date");
    }
};

// Turns a refusal into its message so that it can be compared in one expression. Only EngineError
// is caught; any other exception goes on to the test runner.
template <typename F> QString refusal(F&& work) {
    try {
        work();
    } catch (const EngineError& e) {
        return e.message();
    }
    // An empty text means the work was accepted, which is why callers test for a message that is
    // not empty.
    return {};
}

// Expected when a change, a single tick or a toggle names a row that is gone. A move has its own
// ending, since there the row was not moved.
const QString Gone = QStringLiteral(
    "L'enregistrement a été supprimé par un autre programme : la modification n'a pas été "
    "enregistrée.");
} // namespace

class TestOperations : public QObject {
    Q_OBJECT
private slots:
    // Added by account name, texts cut to their fields, an empty text stored as NULL.
    void addWritesTheFieldsAsStored() {
        Folder f;
        const QString longText = QString(60, u'd');
        const qint64 id =
            addOperation(QStringLiteral("Epargne"),
                         {longText, 3.25, QString(30, u't'), QString(), QDate(2003, 2, 15)});
        // 60 letters are cut to 50 in the description and 30 to 20 in the type. The leading NULL
        // is the tick, the second one the empty category.
        QCOMPARE(f.rows("Epargne"), QStringList{"NULL|2003-02-15|" + QString(50, u'd') +
                                                "|NULL|3.25|" + QString(20, u't')});
        // The account is named with its .DB extension here and without it elsewhere; both must
        // reach the same table.
        const std::optional<Operation> read = readOperation(QStringLiteral("Epargne.DB"), id);
        QVERIFY(read);
        QCOMPARE(read->rowId, id);
        QVERIFY(!read->ticked);
        QCOMPARE(read->values.description, QString(50, u'd'));
        QCOMPARE(read->values.date, QDate(2003, 2, 15));
        QCOMPARE(read->values.prix, 3.25);
        // An unknown identity gives an empty optional when reading, not a refusal.
        QVERIFY(!readOperation(QStringLiteral("Epargne"), id + 1));
    }

    // Every row or none: a row the file refuses takes the others with it.
    void addSeveralIsAllOrNothing() {
        Folder f;
        // Rows not written yet carry -1 as identity; the real ones are returned by addOperations.
        const std::vector<Operation> rows = {{-1, true, values(QStringLiteral("un"))},
                                             {-1, false, values(QStringLiteral("deux"))}};
        const std::vector<qint64> ids = addOperations(QStringLiteral("Epargne"), rows);
        QCOMPARE(ids.size(), size_t(2));
        QCOMPARE(f.rows("Epargne").value(0).left(2), QStringLiteral("X|"));
        QCOMPARE(f.rows("Epargne").value(1).left(5), QStringLiteral("NULL|"));

        // The trigger refuses only "deux", the second row, so the failure comes after "un" was
        // accepted. In SQLite, ABORT undoes just the failing statement, so the count still at 2
        // shows that the engine took "un" back as well.
        execOnTable(f.folder.file("Data/Compte/Epargne.DB"),
                    "CREATE TRIGGER refuse BEFORE INSERT ON Operations "
                    "WHEN NEW.Description = 'deux' BEGIN SELECT RAISE(ABORT, 'non'); END");
        QVERIFY(!refusal([&] { addOperations(QStringLiteral("Epargne"), rows); }).isEmpty());
        QCOMPARE(f.rows("Epargne").size(), 2);
    }

    void refusedBeforeAnythingIsWritten_data() {
        QTest::addColumn<QString>("table");
        QTest::addColumn<bool>("ticked");
        QTest::addColumn<double>("prix");
        // NaN and infinity (HUGE_VAL) are valid doubles, so the type alone does not keep them out.
        QTest::newRow("amount not a number") << "Epargne" << false << std::nan("");
        QTest::newRow("infinite amount") << "Epargne" << false << HUGE_VAL;
        QTest::newRow("ticked where there is no tick") << TableVirementsInternes << true << 1.0;
        QTest::newRow("unknown account") << "Absent" << false << 1.0;
    }
    void refusedBeforeAnythingIsWritten() {
        QFETCH(QString, table);
        QFETCH(bool, ticked);
        QFETCH(double, prix);
        Folder f;
        // The good row comes first: if rows were written as they were checked, "bon" would be left
        // in the table.
        const std::vector<Operation> rows = {{-1, false, values(QStringLiteral("bon"))},
                                             {-1, ticked, values(QStringLiteral("mauvais"), prix)}};
        QVERIFY(!refusal([&] { addOperations(table, rows); }).isEmpty());
        QVERIFY(f.rows("Epargne").isEmpty());
        QVERIFY(f.internes().isEmpty());
    }

    void updateKeepsTheTickAndFindsTheRowByIdentity() {
        Folder f;
        updateOperation(QStringLiteral("Courant"), 1, values(QStringLiteral("Loyer de mars")));
        // Every field is replaced, -500 becoming -12.5, but "X" stays because OperationValues
        // holds no tick. The count still at 3 shows that the row was changed in place.
        QCOMPARE(f.rows("Courant").value(0),
                 QStringLiteral("X|2003-02-15|Loyer de mars|Alimentation|-12.5|différé fin mois"));
        QCOMPARE(f.rows("Courant").size(), 3);
        QCOMPARE(refusal([&] { updateOperation(QStringLiteral("Courant"), 99, values("x")); }),
                 Gone);
    }

    // Whatever the window it was typed or pasted in, a description is stored on one line,
    // in the operations and in the description lists alike.
    void descriptionsAreStoredOnOneLine_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored");
        QTest::newRow("tab") << "Loyer\tmars"
                             << "Loyer mars";
        QTest::newRow("line feed") << "Loyer\nmars"
                                   << "Loyer mars";
        // CR LF gives one space, while two line feeds in a row give two: each break is replaced,
        // and runs of spaces are not merged.
        QTest::newRow("CR LF as one") << "Loyer\r\nmars"
                                      << "Loyer mars";
        QTest::newRow("lone CR") << "Loyer\rmars"
                                 << "Loyer mars";
        QTest::newRow("several") << "A\n\nB\tC"
                                 << "A  B C";
        QTest::newRow("line separator") << QString("Loyer") + QChar(0x2028) + "mars"
                                        << "Loyer mars";
        QTest::newRow("plain text kept") << "Café  « été »"
                                         << "Café  « été »";
    }
    void descriptionsAreStoredOnOneLine() {
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        Folder f;
        // The same typed text goes through each way of writing an operation: add, update, move and
        // series.
        const qint64 added = addOperation(QStringLiteral("Epargne"), values(typed));
        QCOMPARE(readOperation(QStringLiteral("Epargne"), added)->values.description, stored);
        updateOperation(QStringLiteral("Courant"), 1, values(typed));
        QCOMPARE(readOperation(QStringLiteral("Courant"), 1)->values.description, stored);
        const qint64 moved =
            moveOperation(QStringLiteral("Courant"), 2, QStringLiteral("Epargne"), values(typed));
        QCOMPARE(readOperation(QStringLiteral("Epargne"), moved)->values.description, stored);
        addAccountSeries(QStringLiteral("Courant"), typed, 10, QStringLiteral("Divers"),
                         QDate(2003, 3, 1), QDate(2003, 3, 1), 1);
        // The operation made by the series is the last row of the table.
        QCOMPARE(f.rows("Courant").last().section(u'|', 2, 2), stored);

        QVERIFY(Settings::rememberDescription(typed));
        // The comparison is made on the one-line form, so the stored spelling is recognised as
        // already remembered.
        QVERIFY(!Settings::rememberDescription(stored)); // the same description
        Settings::addUserDescription(typed);
        // The text appears twice, once as remembered and once as added by the user: the two lists
        // are joined without removing duplicates. Both must be empty when the case starts.
        QCOMPARE(Settings::allDescriptions(), QStringList({stored, stored}));
        Settings::renameUserDescription(0, QStringLiteral("x\ty"));
        QCOMPARE(Settings::userDescriptions(), QStringList{QStringLiteral("x y")});
    }

    void moveByIdentity_data() {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QStringList>("left");
        // The account was created as "Epargne"; the move and the reading that follows must both
        // accept "epargne".
        QTest::newRow("another account") << "epargne" << QStringList{"Loyer", "Carte"};
        // Within one account the row leaves its place and comes back at the end, after "Carte".
        QTest::newRow("the same account") << "Courant" << QStringList{"Loyer", "Carte", "Virement"};
    }
    void moveByIdentity() {
        QFETCH(QString, target);
        QFETCH(QStringList, left);
        Folder f;
        OperationValues moved = values(QStringLiteral("Virement"));
        const qint64 id = moveOperation(QStringLiteral("Courant"), 2, target, moved);
        QStringList descriptions;
        for (const QString& row : f.rows("Courant"))
            descriptions << row.section(u'|', 2, 2);
        QCOMPARE(descriptions, left);
        const std::optional<Operation> written = readOperation(target, id);
        QVERIFY(written);
        QVERIFY(!written->ticked);
        QCOMPARE(written->values.description, QStringLiteral("Virement"));
        QCOMPARE(written->values.type, TypeDiffere);
    }

    // Neither side may change: Courant keeps its rows, and Epargne must not receive a copy of a
    // row that was never found.
    void moveOfARowThatIsGoneChangesNothing() {
        Folder f;
        const QStringList before = f.rows("Courant");
        QCOMPARE(refusal([&] {
                     moveOperation(QStringLiteral("Courant"), 42, QStringLiteral("Epargne"),
                                   values("x"));
                 }),
                 QStringLiteral("L'enregistrement a été supprimé par un autre programme : il n'a "
                                "pas été déplacé."));
        QCOMPARE(f.rows("Courant"), before);
        QVERIFY(f.rows("Epargne").isEmpty());
    }

    // "X" unticks; no mark, or any other text found in an old file, ticks.
    void toggleTicked_data() {
        QTest::addColumn<qint64>("row");
        QTest::addColumn<bool>("ticked");
        QTest::addColumn<QString>("stored");
        // The qint64 casts are needed because Qt Test requires the exact type of the column, and a
        // plain 1 is an int.
        QTest::newRow("X") << qint64(1) << false << "NULL";
        QTest::newRow("none") << qint64(2) << true << "X";
        QTest::newRow("lower-case x") << qint64(3) << true << "X";
    }
    void toggleTicked() {
        QFETCH(qint64, row);
        Folder f;
        QTEST(engine::toggleTicked(QStringLiteral("Courant"), row), "ticked");
        // Identities start at 1 and the dumped list at 0.
        QTEST(f.rows("Courant").value(int(row) - 1).section(u'|', 0, 0), "stored");
    }

    void tickSeveralInOneGo() {
        Folder f;
        // Rows 1 and 3 change (3 holds "x"), row 1 is "X" already, 99 is gone.
        QCOMPARE(setTicked(QStringLiteral("Courant"), {1, 2, 3, 99}, true), 2);
        // The result counts the rows really changed. The first call wrote "X" in rows 2 and 3,
        // hence 2; the second finds nothing to change. A missing row in a list is passed over
        // without a refusal.
        QCOMPARE(setTicked(QStringLiteral("Courant"), {1, 2, 3, 99}, true), 0);
        for (const QString& row : f.rows("Courant"))
            QCOMPARE(row.left(2), QStringLiteral("X|"));
        // Spelling out the list type selects the overload for several rows, even with one
        // identity.
        QCOMPARE(setTicked(QStringLiteral("Courant"), QList<qint64>{2}, false), 1);
        QCOMPARE(f.rows("Courant").value(1).left(5), QStringLiteral("NULL|"));

        setTicked(QStringLiteral("Courant"), 2, true);
        setTicked(QStringLiteral("Courant"), 2, true); // already so: no error
        QCOMPARE(f.rows("Courant").value(1).left(2), QStringLiteral("X|"));
        // Given alone, a missing row is refused with a message, unlike in a list.
        QCOMPARE(refusal([&] { setTicked(QStringLiteral("Courant"), 99, true); }), Gone);
        QCOMPARE(refusal([&] { engine::toggleTicked(QStringLiteral("Courant"), 99); }), Gone);
        // The list form passes over missing rows, so this refusal can only come from the table,
        // which takes no ticks.
        QVERIFY(
            !refusal([&] { setTicked(TableVirementsInternes, QList<qint64>{1}, true); }).isEmpty());
    }

    void removeByIdentityAndBySelection() {
        Folder f;
        // Removing a row twice is no error: the second call just answers false.
        QVERIFY(removeOperation(QStringLiteral("Courant"), 2));
        QVERIFY(!removeOperation(QStringLiteral("Courant"), 2));
        QCOMPARE(f.rows("Courant").size(), 2);

        // An empty selection is refused rather than taken to mean every row, so it cannot clear
        // the account.
        QVERIFY(
            !refusal([&] { removeOperations(QStringLiteral("Courant"), Selection()); }).isEmpty());
        QCOMPARE(f.rows("Courant").size(), 2);
        // The period includes its first day: "Carte", dated 7 January, goes, and "Loyer", dated
        // the 5th, stays.
        QCOMPARE(removeOperations(QStringLiteral("Courant"),
                                  Selection::periode(QDate(2003, 1, 7), QDate(2003, 1, 31))),
                 1);
        QCOMPARE(f.rows("Courant").size(), 1);
    }

    // A cursor names its current row; it sees a change made by identity once refreshed.
    void cursorAndIdentity() {
        Folder f;
        Table table(DatabaseCompte, QStringLiteral("Courant"));
        table.setSortKey(Field::Prix);
        table.open();
        // Positions count from 0 in the sorted order -500, -20, 1500, so position and identity
        // differ: position 1 holds row 3.
        table.moveTo(1); // -20, the third row
        const std::optional<Operation> current = currentOperation(table);
        QVERIFY(current);
        QCOMPARE(current->rowId, qint64(3));
        QCOMPARE(current->values.description, QStringLiteral("Carte"));
        QVERIFY(!current->ticked); // "x" is no tick

        updateOperation(QStringLiteral("Courant"), current->rowId,
                        {QStringLiteral("Carte bleue"), -20, TypeImmediat, QStringLiteral("Divers"),
                         QDate(2003, 1, 7)});
        table.refresh();
        // The amount, which is the sort key, is still -20, so the row keeps its position after the
        // refresh.
        QCOMPARE(table.recNo(), 1);
        QCOMPARE(table.fieldText(QStringLiteral("Description")), QStringLiteral("Carte bleue"));

        table.close();
        // A closed table has no current row, and the answer is an empty optional.
        QVERIFY(!currentOperation(table));
    }
};

// Creates a Qt application object before running the slots, unlike the APPLESS form.
QTEST_MAIN(TestOperations)
#include "tst_Operations.moc"
