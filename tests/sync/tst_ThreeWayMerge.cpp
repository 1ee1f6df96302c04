/*
 * Checks the three-way merge of account tables on states built in memory, with no database file
 * behind them. A test makes a base state, derives a local and a remote state from copies of it,
 * and hands the three to planMerge. The plan, with its conflicts left open or settled for one
 * side, then goes through appliedPlan together with the local and remote states. The result is
 * turned into one sorted line of text and compared with the expected line. The last test makes
 * random edits on both sides instead, and works out from the base which version of a row must have
 * won.
 */
#include "AppliedPlan.h"
#include "ThreeWayMerge.h"

#include <QRandomGenerator>
#include <QTest>

using namespace engine;

namespace {

const QString Courant = QStringLiteral("Compte/Courant.DB");
const QString Livret = QStringLiteral("Compte/Livret.DB");
const QString Interne = QStringLiteral("Compte/Categorie/Categorie.DB");
// The values of a row are found by position, so this list, the Column enum below and the value
// list in operation() must keep the same order. A column added to one of them has to be added to
// the others.
const QStringList AccountColumns = {QStringLiteral("Val"),         QStringLiteral("Date"),
                                    QStringLiteral("Description"), QStringLiteral("Categorie"),
                                    QStringLiteral("Prix"),        QStringLiteral("Type")};
enum Column { Val, Date, Description, Categorie, Prix, Type };

// Val starts as a null QVariant, which is how an unticked row looks: described() prints the tick
// only when this value is not null. The description is built from the identity, so two rows with
// different identities also differ in their values.
OperationRow operation(qint64 rowid, const QString& identite, const QString& categorie, double prix,
                       const QString& type = QStringLiteral("immédiat")) {
    return {rowid, identite,
            QVariantList{QVariant(), QStringLiteral("2026-12-01"), QStringLiteral("op ") + identite,
                         categorie, prix, type}};
}

// Creates the table on first use. Each call also writes the path, the columns and the identity
// flag again, so a test that wants other values sets them after its call: another call would put
// AccountColumns and true back.
TableState& table(DataSetState& state, const QString& chemin) {
    TableState& table = state.tables[chemin];
    table.chemin = chemin;
    table.columns = AccountColumns;
    table.hasIdentities = true;
    return table;
}

// A row whose identity is already in the table is replaced, not doubled. A table that does not
// exist yet is created on the way.
void put(DataSetState& state, const QString& chemin, const OperationRow& row) {
    table(state, chemin).rows.insert(row.identite, row);
}

// One above the highest rowid in use, and 1 for an empty table. With rows 1, 2 and 3 it gives 4.
// Two copies of one base therefore hand out the same rowid to their first new rows, which is the
// clash the merge has to deal with.
qint64 nextRowid(const TableState& table) {
    qint64 top = 0;
    for (const OperationRow& row : table.rows)
        top = std::max(top, row.rowid);
    return top + 1;
}

// Courant: a, b, c.
DataSetState smallBase() {
    // The position in this list matters: Loisirs is at index 2, and some tests rename it by
    // replacing that index. The rowids 1 to 3 make 4 the first free one.
    DataSetState base;
    base.categories = {QStringLiteral("Alimentation"), QStringLiteral("Logement"),
                       QStringLiteral("Loisirs"), QStringLiteral("Santé"),
                       QStringLiteral("Divers")};
    put(base, Courant, operation(1, QStringLiteral("a"), QStringLiteral("Alimentation"), -10));
    put(base, Courant, operation(2, QStringLiteral("b"), QStringLiteral("Logement"), -20));
    put(base, Courant, operation(3, QStringLiteral("c"), QStringLiteral("Loisirs"), -30));
    return base;
}

// Edits of Courant written as words: "+d:Cat:5" adds d, "-a" removes a, "~a:Cat:5" changes
// a's category and amount, "xa" ticks a.
DataSetState edited(DataSetState state, const QString& edits) {
    // The state came in by value, so the base passed by a test stays as it was and can serve for
    // both sides.
    TableState& courant = table(state, Courant);
    // Words are applied from left to right, and an empty string gives no words, hence an unchanged
    // copy.
    for (const QString& word : edits.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        // The first character is the kind of edit and the rest is cut at the colons: "+d:Santé:-5"
        // gives "d", "Santé" and "-5". A colon cannot be part of a name here.
        const QStringList parts = word.mid(1).split(QLatin1Char(':'));
        switch (word.at(0).toLatin1()) {
        case '+':
            courant.rows.insert(
                parts[0], operation(nextRowid(courant), parts[0], parts[1], parts[2].toDouble()));
            break;
        case '-':
            courant.rows.remove(parts[0]);
            break;
        case '~':
            // "~" and "x" need an identity that is already in the table, because they write into a
            // position of its existing values.
            courant.rows[parts[0]].values[Categorie] = parts[1];
            courant.rows[parts[0]].values[Prix] = parts[2].toDouble();
            break;
        case 'x':
            courant.rows[parts[0]].values[Val] = QStringLiteral("X");
            break;
        }
    }
    return state;
}

// "a:Alimentation:-10 b:Logement:-20:X", by identity.
QString described(const DataSetState& state, const QString& chemin = Courant) {
    // A missing table gives "(none)" and a table without rows gives an empty string, so a test can
    // tell a removed account from an emptied one.
    const auto it = state.tables.find(chemin);
    if (it == state.tables.end())
        return QStringLiteral("(none)");
    QStringList words;
    for (const OperationRow& row : it->second.rows) {
        QString word = QStringLiteral("%1:%2:%3")
                           .arg(row.identite, row.values[Categorie].toString())
                           .arg(row.values[Prix].toDouble());
        // The tick and the type are added only when they differ from a plain row, which keeps the
        // expected strings short: a ticked row of series 2 ends in ":X:VirAuto2".
        if (!row.values[Val].isNull())
            word += QLatin1Char(':') + row.values[Val].toString();
        if (row.values[Type].toString() != QStringLiteral("immédiat"))
            word += QLatin1Char(':') + row.values[Type].toString();
        words << word;
    }
    // Sorting makes the text independent of the order in which the rows are stored. Expected
    // strings must therefore list their rows in sorted order too.
    words.sort();
    return words.join(QLatin1Char(' '));
}

// Keys come in the order of allConflicts(). A conflict over one row shows as the row's identity, a
// conflict over a whole table as the table's path.
QString conflictKeys(const MergePlan& plan) {
    QStringList keys;
    for (const Conflict& conflict : plan.allConflicts())
        keys << conflict.key();
    return keys.join(QLatin1Char(' '));
}

// Faults met while applying the plan are logged and an empty state is returned, so a comparison
// with expected rows fails instead of passing on a half-applied result.
DataSetState merged(const DataSetState& local, const MergePlan& plan, const DataSetState& remote) {
    QStringList faults;
    DataSetState result = appliedPlan(local, plan, remote, faults);
    if (!faults.isEmpty())
        qWarning() << faults;
    return faults.isEmpty() ? result : DataSetState{};
}

} // namespace

// Qt Test runs the private slots as tests, and a slot whose name ends in _data supplies the rows
// for the slot of the same name without that ending. A new test must be declared here to be run.
class tst_ThreeWayMerge : public QObject {
    Q_OBJECT
private slots:
    void rows_data();
    void rows();
    void settling_data();
    void settling();
    void sameNewRowidOnBothSides();
    void accounts_data();
    void accounts();
    void accountRemovedWhileItsCategoryWasRenamed();
    void tableWithoutIdentities();
    void remoteColumnsInAnotherOrder();
    void seriesNumbers();
    void categoryRenames();
    void categoryRenamedDifferentlyOnBothSides();
    void categoryEmptiedWithoutRename();
    void randomEditsOnBothSides_data();
    void randomEditsOnBothSides();
};

// local and remote are edit words for edited(), conflicts holds the expected keys. The counts tell
// what the plan does to the local table, so an edit made only on the local side counts as 0/0/0:
// it is already there.
void tst_ThreeWayMerge::rows_data() {
    QTest::addColumn<QString>("local");
    QTest::addColumn<QString>("remote");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QString>("conflicts");
    QTest::addColumn<QString>("expectedCounts"); // added/changed/removed, for Courant

    // The untouched rows as described() prints them. The lists below are joined in the order
    // given, without sorting, so they have to be written by identity.
    const QString a = QStringLiteral("a:Alimentation:-10");
    const QString b = QStringLiteral("b:Logement:-20");
    const QString c = QStringLiteral("c:Loisirs:-30");
    const auto rows = [](const QStringList& words) { return words.join(QLatin1Char(' ')); };
    QTest::newRow("nothing") << ""
                             << "" << rows({a, b, c}) << ""
                             << "0/0/0";
    QTest::newRow("added locally") << "+d:Santé:-5"
                                   << "" << rows({a, b, c, "d:Santé:-5"}) << ""
                                   << "0/0/0";
    QTest::newRow("added remotely") << ""
                                    << "+e:Santé:-5" << rows({a, b, c, "e:Santé:-5"}) << ""
                                    << "1/0/0";
    // Both new rows get rowid 4 on their own side. They are still two different rows because their
    // identities differ, and only e is new to the local side.
    QTest::newRow("added on both")
        << "+d:Santé:-5"
        << "+e:Divers:-7" << rows({a, b, c, "d:Santé:-5", "e:Divers:-7"}) << ""
        << "1/0/0";
    QTest::newRow("removed locally") << "-a"
                                     << "" << rows({b, c}) << ""
                                     << "0/0/0";
    QTest::newRow("removed remotely") << ""
                                      << "-a" << rows({b, c}) << ""
                                      << "0/0/1";
    // Both sides agree, so there is neither a conflict nor anything left to do locally.
    QTest::newRow("removed on both") << "-a"
                                     << "-a" << rows({b, c}) << ""
                                     << "0/0/0";
    QTest::newRow("changed locally") << "~a:Santé:-11"
                                     << "" << rows({"a:Santé:-11", b, c}) << ""
                                     << "0/0/0";
    QTest::newRow("changed remotely") << ""
                                      << "~a:Santé:-11" << rows({"a:Santé:-11", b, c}) << ""
                                      << "0/1/0";
    QTest::newRow("ticked remotely") << ""
                                     << "xb" << rows({a, b + ":X", c}) << ""
                                     << "0/1/0";
    // The same edits in another order end in the same values. The final states are what is
    // compared, so nothing is left to apply.
    QTest::newRow("changed alike") << "~a:Santé:-11 xb"
                                   << "xb ~a:Santé:-11" << rows({"a:Santé:-11", b + ":X", c}) << ""
                                   << "0/0/0";
    // While a conflict is open the local version stays in the result, and the row is not counted
    // as a change.
    QTest::newRow("changed differently") << "~a:Santé:-11"
                                         << "~a:Divers:-12" << rows({"a:Santé:-11", b, c}) << "a"
                                         << "0/0/0";
    // Rows conflict as a whole, not column by column: a tick on one side and a new category and
    // amount on the other touch different columns and still give a conflict.
    QTest::newRow("ticked here, changed there") << "xa"
                                                << "~a:Divers:-12" << rows({a + ":X", b, c}) << "a"
                                                << "0/0/0";
    QTest::newRow("changed here, removed there") << "~a:Santé:-11"
                                                 << "-a" << rows({"a:Santé:-11", b, c}) << "a"
                                                 << "0/0/0";
    // Keeping the local version here means that the row stays away until the conflict is settled.
    QTest::newRow("removed here, changed there") << "-a"
                                                 << "~a:Santé:-11" << rows({b, c}) << "a"
                                                 << "0/0/0";
    // Independent edits go through beside a conflict. The result lacks b, removed locally, and has
    // c changed and e added by the remote side, hence 1/1/0. Only a was changed by both sides, so
    // it keeps its local version, without the remote tick.
    QTest::newRow("apart") << "~a:Santé:-11 -b +d:Divers:-1"
                           << "~c:Divers:-31 +e:Santé:-2 xa"
                           << rows({"a:Santé:-11", "c:Divers:-31", "d:Divers:-1", "e:Santé:-2"})
                           << "a"
                           << "1/1/0";
}

void tst_ThreeWayMerge::rows() {
    QFETCH(QString, expected);
    QFETCH(QString, conflicts);
    QFETCH(QString, expectedCounts);

    QFETCH(QString, local);
    QFETCH(QString, remote);
    const DataSetState base = smallBase();
    const DataSetState localState = edited(base, local);
    const DataSetState remoteState = edited(base, remote);
    const MergePlan plan = planMerge(base, localState, remoteState);
    QCOMPARE(described(merged(localState, plan, remoteState)), expected);
    QCOMPARE(conflictKeys(plan), conflicts);
    // The plan need not hold an entry for a table, so a missing one is read as zero counts.
    const AccountCounts counts =
        plan.tables.count(Courant) ? plan.tables.at(Courant).counts() : AccountCounts{};
    QCOMPARE(QStringLiteral("%1/%2/%3").arg(counts.added).arg(counts.changed).arg(counts.removed),
             expectedCounts);
    // These flags compare each side with the base and not with the other side. In "removed on
    // both" the two are true although the plan changes nothing.
    QCOMPARE(plan.localChanged, !local.isEmpty());
    QCOMPARE(plan.remoteChanged, !remote.isEmpty());
}

// All three cases give exactly one conflict, on a. localKept and remoteTaken are the tables
// expected once it is settled for one side or the other.
void tst_ThreeWayMerge::settling_data() {
    QTest::addColumn<QString>("local");
    QTest::addColumn<QString>("remote");
    QTest::addColumn<QString>("localKept");
    QTest::addColumn<QString>("remoteTaken");

    const QString rest = QStringLiteral("b:Logement:-20 c:Loisirs:-30");
    QTest::newRow("changed differently") << "~a:Santé:-11"
                                         << "~a:Divers:-12"
                                         << "a:Santé:-11 " + rest << "a:Divers:-12 " + rest;
    QTest::newRow("changed here, removed there") << "~a:Santé:-11"
                                                 << "-a"
                                                 << "a:Santé:-11 " + rest << rest;
    QTest::newRow("removed here, changed there") << "-a"
                                                 << "~a:Santé:-11" << rest << "a:Santé:-11 " + rest;
}

void tst_ThreeWayMerge::settling() {
    QFETCH(QString, localKept);
    QFETCH(QString, remoteTaken);

    QFETCH(QString, local);
    QFETCH(QString, remote);
    const DataSetState base = smallBase();
    const DataSetState localState = edited(base, local);
    const DataSetState remoteState = edited(base, remote);
    const MergePlan plan = planMerge(base, localState, remoteState);
    // The rest of the test relies on a being the one conflict: after a single settle() the count
    // has to be zero.
    QCOMPARE(plan.conflictCount(), 1);

    // settle() changes the plan it is given, so each way of settling starts from its own copy of
    // the unsettled plan.
    MergePlan keepingLocal = plan;
    QVERIFY(settle(keepingLocal, QStringLiteral("a"), Choice::Local));
    QCOMPARE(keepingLocal.conflictCount(), 0);
    QCOMPARE(described(merged(localState, keepingLocal, remoteState)), localKept);

    MergePlan takingRemote = plan;
    // b has no conflict, so settle() reports false. The call after it shows that the conflict on a
    // can still be settled.
    QVERIFY(!settle(takingRemote, QStringLiteral("b"), Choice::Remote));
    QVERIFY(settle(takingRemote, QStringLiteral("a"), Choice::Remote));
    QCOMPARE(described(merged(localState, takingRemote, remoteState)), remoteTaken);

    // With a single conflict, settling all of them must lead to the same table as settling it by
    // name.
    MergePlan all = plan;
    settleAll(all, Choice::Remote);
    QCOMPARE(all.conflictCount(), 0);
    QCOMPARE(described(merged(localState, all, remoteState)), remoteTaken);
}

void tst_ThreeWayMerge::sameNewRowidOnBothSides() {
    const DataSetState base = smallBase();
    // Both sides give rowid 4 to their new row; the remote side's next one, 5, is free.
    const DataSetState local = edited(base, QStringLiteral("+d:Santé:-5"));
    // The base uses rowids 1 to 3, so d gets 4 locally while e gets 4 and f gets 5 remotely.
    const DataSetState remote = edited(base, QStringLiteral("+e:Divers:-7 +f:Divers:-8"));
    const MergePlan plan = planMerge(base, local, remote);
    const TablePlan& courant = plan.tables.at(Courant);
    QCOMPARE(courant.add.size(), 2);
    QCOMPARE(courant.add[0].identite, QStringLiteral("e"));
    // 4 belongs to d in the local table, so the plan gives e rowid 0 in place of its own number. f
    // keeps 5, which no local row uses.
    QCOMPARE(courant.add[0].rowid, 0);
    QCOMPARE(courant.add[1].identite, QStringLiteral("f"));
    QCOMPARE(courant.add[1].rowid, 5);
    QCOMPARE(described(merged(local, plan, remote)),
             QStringLiteral("a:Alimentation:-10 b:Logement:-20 c:Loisirs:-30 d:Santé:-5 "
                            "e:Divers:-7 f:Divers:-8"));
}

// Covers accounts that appear or disappear as a whole. whole is the step planned at first,
// settledRemote the step after all conflicts are settled for the remote side. The two differ only
// in the last two rows, which are the ones in conflict.
void tst_ThreeWayMerge::accounts_data() {
    QTest::addColumn<QString>("local");  // what happens to Livret locally
    QTest::addColumn<QString>("remote"); // and remotely
    QTest::addColumn<int>("whole");      // TablePlan::Whole for Livret, -1: no plan
    QTest::addColumn<int>("settledRemote");
    QTest::addColumn<QString>("expected"); // Livret once merged, conflicts settled Local
    QTest::addColumn<QString>("expectedCounts");

    // Stands for a plan without any step for Livret. That is expected when the local side alone
    // added or removed the account, or when both removed it, since nothing has to be done locally.
    const int none = -1;
    const int keep = int(TablePlan::Whole::Keep);
    const int take = int(TablePlan::Whole::TakeRemote);
    const int remove = int(TablePlan::Whole::Remove);
    QTest::newRow("added locally") << "add"
                                   << "" << none << none << "l:Santé:-1"
                                   << "";
    QTest::newRow("added remotely") << ""
                                    << "add" << take << take << "r:Santé:-1"
                                    << "1/0/0";
    QTest::newRow("removed remotely") << ""
                                      << "remove" << remove << remove << "(none)"
                                      << "0/0/1";
    QTest::newRow("removed locally") << "remove"
                                     << "" << none << none << "(none)"
                                     << "";
    QTest::newRow("removed on both") << "remove"
                                     << "remove" << none << none << "(none)"
                                     << "";
    // A removal against a change is a conflict over the account. The step is Keep until it is
    // settled, which leaves the local state as it is, and the counts have no entry for the
    // account.
    QTest::newRow("removed remotely, changed locally")
        << "change"
        << "remove" << keep << remove << "s:Divers:-2"
        << "";
    QTest::newRow("removed locally, changed remotely") << "remove"
                                                       << "change" << keep << take << "(none)"
                                                       << "";
}

void tst_ThreeWayMerge::accounts() {
    QFETCH(QString, expected);
    QFETCH(QString, expectedCounts);
    QFETCH(int, settledRemote);

    QFETCH(QString, local);
    QFETCH(QString, remote);
    QFETCH(int, whole);
    DataSetState base = smallBase();
    // The lambda holds base by reference, so it sees the row of Livret that is put into base
    // further down, before the first call.
    const auto edit = [&](const QString& what, const QString& identite) {
        DataSetState state = base;
        if (what == QStringLiteral("add"))
            put(state, Livret, operation(1, identite, QStringLiteral("Santé"), -1));
        else if (what == QStringLiteral("remove"))
            state.tables.erase(Livret);
        else if (what == QStringLiteral("change"))
            table(state, Livret).rows.begin()->values[Categorie] = QStringLiteral("Divers");
        return state;
    };
    // Livret belongs to the base only when neither side adds it. An "add" must start from a base
    // without the account, while "remove" and "change" need its row s to be there.
    if (local != QStringLiteral("add") && remote != QStringLiteral("add"))
        put(base, Livret, operation(1, QStringLiteral("s"), QStringLiteral("Santé"), -2));
    const DataSetState localState = edit(local, QStringLiteral("l"));
    const DataSetState remoteState = edit(remote, QStringLiteral("r"));

    const MergePlan plan = planMerge(base, localState, remoteState);
    const auto step = plan.tables.find(Livret);
    QCOMPARE(step == plan.tables.end() ? -1 : int(step->second.whole), whole);
    const bool conflict = step != plan.tables.end() && !step->second.conflicts.isEmpty();
    // currentDataTag() returns a plain C string. Comparing it with a QByteArray compares the text,
    // where two C strings would be compared by address.
    QCOMPARE(conflict,
             QTest::currentDataTag() == QByteArray("removed remotely, changed locally") ||
                 QTest::currentDataTag() == QByteArray("removed locally, changed remotely"));
    if (conflict)
        QCOMPARE(step->second.conflicts[0].key(), Livret);
    QCOMPARE(described(merged(localState, plan, remoteState), Livret), expected);
    // An account can have a step in the plan and still no entry in the counts, as with Keep, so
    // the two are looked up separately.
    const auto counts = plan.counts();
    const auto count = counts.find(Livret);
    QCOMPARE(count == counts.end() ? QString()
                                   : QStringLiteral("%1/%2/%3")
                                         .arg(count->second.added)
                                         .arg(count->second.changed)
                                         .arg(count->second.removed),
             expectedCounts);

    MergePlan takingRemote = plan;
    settleAll(takingRemote, Choice::Remote);
    const auto settled = takingRemote.tables.find(Livret);
    QCOMPARE(settled == takingRemote.tables.end() ? -1 : int(settled->second.whole), settledRemote);
    // Only conflicts react to settling. With one, Livret must now look as it does on the remote
    // side, "(none)" included; without one, the result stays as before.
    QCOMPARE(described(merged(localState, takingRemote, remoteState), Livret),
             conflict ? described(remoteState, Livret) : expected);
}

void tst_ThreeWayMerge::accountRemovedWhileItsCategoryWasRenamed() {
    // A rename touches the rows of the account that the other side removed: that alone is no
    // change of the account, which goes without a conflict.
    DataSetState base = smallBase();
    put(base, Livret, operation(1, QStringLiteral("s"), QStringLiteral("Loisirs"), -2));
    DataSetState local = base;
    // Index 2 is Loisirs in smallBase(). The new name goes into the same place of the list and
    // into all rows, as a real rename does. A change of the list alone would leave rows with a
    // name that is no longer in it.
    local.categories.replace(2, QStringLiteral("Sorties"));
    for (auto& [chemin, table] : local.tables)
        for (OperationRow& row : table.rows)
            if (row.values[Categorie] == QStringLiteral("Loisirs"))
                row.values[Categorie] = QStringLiteral("Sorties");
    DataSetState remote = base;
    remote.tables.erase(Livret);

    // Livret's only row differs from the base by nothing but the renamed category, so the removal
    // on the remote side is planned as if the row were untouched.
    MergePlan plan = planMerge(base, local, remote);
    QCOMPARE(conflictKeys(plan), QString());
    QCOMPARE(plan.tables.at(Livret).whole, TablePlan::Whole::Remove);
    // The same the other way round: the account stays away.
    plan = planMerge(base, remote, local);
    QCOMPARE(conflictKeys(plan), QString());
    QVERIFY(!plan.tables.count(Livret));
    // A real change is still one.
    table(local, Livret).rows.begin()->values[Val] = QStringLiteral("X");
    QCOMPARE(conflictKeys(planMerge(base, local, remote)), Livret);
}

void tst_ThreeWayMerge::tableWithoutIdentities() {
    DataSetState base = smallBase();
    // The identity is just the rowid as text, so equal identities on two sides do not prove that
    // it is the same row.
    put(base, Livret, operation(1, QStringLiteral("1"), QStringLiteral("Santé"), -2));
    // Cleared after put(), because table() sets the flag to true on each call.
    table(base, Livret).hasIdentities = false;
    DataSetState local = base;
    DataSetState remote = base;
    put(remote, Livret, operation(2, QStringLiteral("2"), QStringLiteral("Divers"), -3));

    MergePlan plan = planMerge(base, local, remote);
    QCOMPARE(plan.tables.at(Livret).whole, TablePlan::Whole::TakeRemote);
    // The table is replaced, not merged row by row: the remote side's two rows count as added and
    // the local side's one as removed, although row 1 is the same in both.
    QCOMPARE(plan.tables.at(Livret).counts(), (AccountCounts{2, 0, 1}));
    QCOMPARE(described(merged(local, plan, remote), Livret), described(remote, Livret));

    // Rows added on both sides cannot be told apart by their rowids: the table is one conflict.
    put(local, Livret, operation(2, QStringLiteral("2"), QStringLiteral("Loisirs"), -4));
    plan = planMerge(base, local, remote);
    QCOMPARE(conflictKeys(plan), Livret);
    QCOMPARE(described(merged(local, plan, remote), Livret), described(local, Livret));
}

void tst_ThreeWayMerge::remoteColumnsInAnotherOrder() {
    const DataSetState base = smallBase();
    DataSetState remote = edited(base, QStringLiteral("+e:Santé:-5 xa"));
    // The remote file declares its columns the other way round, and one more.
    TableState& courant = table(remote, Courant);
    QStringList columns = AccountColumns;
    // The column names and the values of the rows must be turned round together. Row a becomes
    // immédiat, -10, Alimentation, the description, the date and X, followed by the value for
    // Note. The Column enum no longer fits the remote rows after this.
    std::reverse(columns.begin(), columns.end());
    courant.columns = columns + QStringList{QStringLiteral("Note")};
    for (OperationRow& row : courant.rows) {
        std::reverse(row.values.begin(), row.values.end());
        row.values << QStringLiteral("en plus");
    }
    const MergePlan plan = planMerge(base, base, remote);
    // The plan uses the local order of columns and leaves out Note, which the local table lacks.
    // Were the values not put back in that order, described() would read them from the wrong
    // positions.
    QCOMPARE(plan.tables.at(Courant).columns, AccountColumns);
    QCOMPARE(described(merged(base, plan, remote)),
             QStringLiteral("a:Alimentation:-10:X b:Logement:-20 c:Loisirs:-30 e:Santé:-5"));
}

void tst_ThreeWayMerge::seriesNumbers() {
    DataSetState base = smallBase();
    // A series is recognised by the number at the end of its type, and rows in different accounts
    // that share the number belong together. Renumbering a series therefore has to reach its rows
    // in all accounts alike.
    const auto series = [](qint64 rowid, const QString& identite, int number) {
        return operation(rowid, identite, QStringLiteral("Divers"), -50,
                         QStringLiteral("VirAuto%1").arg(number));
    };
    put(base, Courant, series(4, QStringLiteral("s1"), 1));
    put(base, Livret, series(1, QStringLiteral("s1'"), 1));
    put(base, Interne, series(1, QStringLiteral("i1"), 1));
    DataSetState local = base;
    DataSetState remote = base;
    // Both sides start a series 2 between the two accounts; the remote side also a series 3,
    // one more month of series 1, and a series 2 of internal transfers.
    put(local, Courant, series(5, QStringLiteral("l2"), 2));
    put(local, Livret, series(2, QStringLiteral("l2'"), 2));
    put(remote, Courant, series(5, QStringLiteral("r2"), 2));
    put(remote, Livret, series(2, QStringLiteral("r2'"), 2));
    put(remote, Livret, series(3, QStringLiteral("r3"), 3));
    put(remote, Courant, series(6, QStringLiteral("r1"), 1));
    put(remote, Interne, series(2, QStringLiteral("i2"), 2));

    // The remote series 2 clashes with the local one. 3 is in use by the remote side itself, so r2
    // and r2' both become 4. r1 keeps 1 because series 1 comes from the base, and i2 keeps 2
    // because Interne numbers its series apart from the accounts.
    const MergePlan plan = planMerge(base, local, remote);
    QCOMPARE(plan.conflictCount(), 0);
    const DataSetState result = merged(local, plan, remote);
    QCOMPARE(described(result, Courant),
             QStringLiteral("a:Alimentation:-10 b:Logement:-20 c:Loisirs:-30 "
                            "l2:Divers:-50:VirAuto2 r1:Divers:-50:VirAuto1 "
                            "r2:Divers:-50:VirAuto4 s1:Divers:-50:VirAuto1"));
    QCOMPARE(described(result, Livret),
             QStringLiteral("l2':Divers:-50:VirAuto2 r2':Divers:-50:VirAuto4 "
                            "r3:Divers:-50:VirAuto3 s1':Divers:-50:VirAuto1"));
    QCOMPARE(described(result, Interne),
             QStringLiteral("i1:Divers:-50:VirAuto1 i2:Divers:-50:VirAuto2"));
    // A counter holds the next free number. The highest series is 4 in the accounts and 2 in
    // Interne, which gives 5 and 3.
    QCOMPARE(plan.seriesCounters.value(QStringLiteral("VirAutomatique")), 5);
    QCOMPARE(plan.seriesCounters.value(QStringLiteral("VirAutomatiqueCat")), 3);

    // A new account of the remote side is taken whole, its series renumbered after the copy.
    DataSetState remoteWithAccount = remote;
    table(remoteWithAccount, Livret).rows.clear();
    const QString epargne = QStringLiteral("Compte/Epargne.DB");
    // The rows are read from remote, since the table of the same name in remoteWithAccount has
    // just been emptied.
    for (const OperationRow& row : remote.tables.at(Livret).rows)
        put(remoteWithAccount, epargne, row);
    remoteWithAccount.tables.erase(Livret);
    DataSetState baseWithout = base;
    baseWithout.tables.erase(Livret);
    DataSetState localWithout = local;
    put(localWithout, Livret, series(2, QStringLiteral("l2'"), 2));
    // r2' now arrives with a whole account while its other half, r2, is merged into Courant as a
    // single row. Both must still end up as series 4, so the renumbering has to cover copied
    // tables as well as added rows.
    const MergePlan takePlan = planMerge(baseWithout, localWithout, remoteWithAccount);
    QCOMPARE(takePlan.tables.at(epargne).whole, TablePlan::Whole::TakeRemote);
    QCOMPARE(described(merged(localWithout, takePlan, remoteWithAccount), epargne),
             QStringLiteral("r2':Divers:-50:VirAuto4 r3:Divers:-50:VirAuto3 "
                            "s1':Divers:-50:VirAuto1"));
}

void tst_ThreeWayMerge::categoryRenames() {
    const DataSetState base = smallBase();
    // Renames in the category list and in all rows at once. The old name must be in the list,
    // because its index is used without a check.
    const auto renamed = [](DataSetState state, const QString& from, const QString& to) {
        state.categories.replace(state.categories.indexOf(from), to);
        for (auto& [chemin, table] : state.tables)
            for (OperationRow& row : table.rows)
                if (row.values[Categorie] == from)
                    row.values[Categorie] = to;
        return state;
    };
    // The remote side renames Loisirs; the local side ticks a row of it and adds one.
    DataSetState local = edited(base, QStringLiteral("xc +d:Loisirs:-5"));
    DataSetState remote = renamed(edited(base, QStringLiteral("+e:Loisirs:-6")),
                                  QStringLiteral("Loisirs"), QStringLiteral("Sorties"));
    // The rename is replayed on the local rows. c carries the local tick and the remote name
    // without a conflict, and d, added locally under the old name, moves to the new one too.
    MergePlan plan = planMerge(base, local, remote);
    QCOMPARE(plan.categoryRenames,
             (QMap<QString, QString>{{QStringLiteral("Loisirs"), QStringLiteral("Sorties")}}));
    QCOMPARE(conflictKeys(plan), QString());
    QCOMPARE(described(merged(local, plan, remote)),
             QStringLiteral("a:Alimentation:-10 b:Logement:-20 c:Sorties:-30:X d:Sorties:-5 "
                            "e:Sorties:-6"));

    // The other way round: the remote side's rows are given the local name.
    local = renamed(edited(base, QStringLiteral("+d:Loisirs:-5")), QStringLiteral("Loisirs"),
                    QStringLiteral("Sorties"));
    // Here the local side already has the new name, so it is the incoming remote row e that must
    // be translated from Loisirs to Sorties.
    remote = edited(base, QStringLiteral("xc +e:Loisirs:-6"));
    plan = planMerge(base, local, remote);
    QCOMPARE(conflictKeys(plan), QString());
    QCOMPARE(described(merged(local, plan, remote)),
             QStringLiteral("a:Alimentation:-10 b:Logement:-20 c:Sorties:-30:X d:Sorties:-5 "
                            "e:Sorties:-6"));
}

void tst_ThreeWayMerge::categoryRenamedDifferentlyOnBothSides() {
    const DataSetState base = smallBase();
    DataSetState local = edited(base, QStringLiteral("~c:Sorties:-30"));
    local.categories.replace(2, QStringLiteral("Sorties"));
    DataSetState remote = edited(base, QStringLiteral("~c:Vacances:-30 +e:Loisirs:-1"));
    remote.categories.replace(2, QStringLiteral("Vacances"));
    // Neither name can be replayed on the other side, so the plan holds no rename. c then has a
    // different category on each side, which makes it an ordinary conflict of that row, and e
    // arrives with the old name Loisirs.
    const MergePlan plan = planMerge(base, local, remote);
    QVERIFY(plan.categoryRenames.isEmpty());
    QCOMPARE(conflictKeys(plan), QStringLiteral("c"));
    QCOMPARE(described(merged(local, plan, remote)),
             QStringLiteral("a:Alimentation:-10 b:Logement:-20 c:Sorties:-30 e:Loisirs:-1"));
}

void tst_ThreeWayMerge::categoryEmptiedWithoutRename() {
    // Loisirs leaves the remote list, its rows going to two other categories: no rename.
    DataSetState base = smallBase();
    put(base, Courant, operation(4, QStringLiteral("d"), QStringLiteral("Loisirs"), -40));
    DataSetState remote = edited(base, QStringLiteral("~c:Santé:-30 ~d:Divers:-40"));
    remote.categories.removeAll(QStringLiteral("Loisirs"));
    const DataSetState local = edited(base, QStringLiteral("+e:Loisirs:-1"));
    // c goes to Santé and d to Divers, so no single new name stands for Loisirs. If one were taken
    // for a rename, the local row e would wrongly be moved along; it has to keep Loisirs.
    const MergePlan plan = planMerge(base, local, remote);
    QVERIFY(plan.categoryRenames.isEmpty());
    QCOMPARE(described(merged(local, plan, remote)),
             QStringLiteral("a:Alimentation:-10 b:Logement:-20 c:Santé:-30 d:Divers:-40 "
                            "e:Loisirs:-1"));
}

// Random edits on both sides of one base, merged: every row of either side is in the result
// once (under its identity, in one table), in the version the three-way rule gives, unless
// it is in a conflict.
namespace {

// Plays one side of the merge: edit() draws random changes and applies them to a state, and the
// helpers choose the rows, accounts and categories. Each side has its own Editor, so its
// generator, its counters and its record of renames are not shared with the other.
struct Editor {
    QRandomGenerator random;
    QString side;
    // Shared by new identities and new account files, so a number is used once per side.
    int made = 0;
    // The last series number handed out; it is raised before use. The test starts both sides at
    // 10, so each side's first new series is 11 and the two must clash.
    int nextSeries = 0;
    // Holds one entry at most, because edit() does not rename again once it is filled. The test
    // reads it afterwards to know which names to replay.
    QHash<QString, QString> renames; // this side's, old → new

    // The side's letter comes first, for example L1 or R1. Rows made by the two sides can
    // therefore never share an identity, nor can they match the base's b1, b2 and so on.
    QString newIdentity() { return QStringLiteral("%1%2").arg(side).arg(++made); }
    // bounded() leaves out its upper limit, so the index is always inside the list. The list must
    // not be empty.
    QString pickCategory(const DataSetState& state) {
        return state.categories[random.bounded(int(state.categories.size()))];
    }
    // Draws from all rows of all tables, so a large account is hit more often than a small one.
    // The pointer leads into the state and is good only until the row is removed; without any rows
    // the result is null.
    OperationRow* pickRow(DataSetState& state, QString* chemin) {
        std::vector<std::pair<QString, QString>> all;
        for (auto& [name, table] : state.tables)
            for (const OperationRow& row : table.rows)
                all.emplace_back(name, row.identite);
        if (all.empty())
            return nullptr;
        const auto& [name, identite] = all[random.bounded(int(all.size()))];
        *chemin = name;
        return &state.tables[name].rows[identite];
    }
    QString pickAccount(const DataSetState& state) {
        auto it = state.tables.begin();
        // The iterator is moved step by step to a random table, so the state must hold at least
        // one.
        std::advance(it, random.bounded(int(state.tables.size())));
        return it->first;
    }

    // count is the number of draws, not of changes: a move to the same account, a second rename
    // and most draws of a new account do nothing. Later draws can hit rows that earlier ones made,
    // so edits pile up on a row.
    void edit(DataSetState& state, int count) {
        for (int i = 0; i < count; ++i) {
            QString chemin;
            switch (random.bounded(8)) {
            case 0: { // entry
                const QString account = pickAccount(state);
                // Both sides take the next free rowid of the account, so their new rows often
                // carry the same one. In a base account of 100 rows the first is 101, as long as
                // row 100 is still there.
                put(state, account,
                    operation(nextRowid(state.tables[account]), newIdentity(), pickCategory(state),
                              -random.bounded(1000)));
                break;
            }
            case 1: // edit
                if (OperationRow* row = pickRow(state, &chemin))
                    row->values[Prix] = row->values[Prix].toDouble() - 1;
                break;
            case 2: // deletion
                // The identity is copied first, because the original is part of the row that
                // remove() destroys.
                if (OperationRow* row = pickRow(state, &chemin))
                    state.tables[chemin].rows.remove(QString(row->identite));
                break;
            case 3: // tick
                if (OperationRow* row = pickRow(state, &chemin))
                    row->values[Val] = QStringLiteral("X");
                break;
            case 4: // move to another account
                if (OperationRow* row = pickRow(state, &chemin)) {
                    const QString to = pickAccount(state);
                    if (to == chemin)
                        break;
                    // The row is copied before it is removed, since the pointer is of no use
                    // afterwards.
                    OperationRow moved = *row;
                    state.tables[chemin].rows.remove(QString(row->identite));
                    // A moved row gets a new identity, so to the merge it is a removal in one
                    // account and an addition in another. No identity ever changes its table,
                    // which the checks of the test rely on.
                    moved.identite = newIdentity();
                    moved.rowid = nextRowid(state.tables[to]);
                    put(state, to, moved);
                }
                break;
            case 5: { // category rename, once per side
                const QString old = pickCategory(state);
                if (!renames.isEmpty() || old.contains(QLatin1Char('-')))
                    break;
                // The side's letter is part of the new name: Cat3 becomes Cat3-L on one side and
                // Cat3-R on the other. Two renames of the same category therefore always differ.
                const QString now = QStringLiteral("%1-%2").arg(old, side);
                renames.insert(old, now);
                state.categories.replace(state.categories.indexOf(old), now);
                // The rows are renamed with the list. Rows made later get the new name too, since
                // pickCategory() draws from the list.
                for (auto& [name, table] : state.tables)
                    for (OperationRow& row : table.rows)
                        if (row.values[Categorie] == old)
                            row.values[Categorie] = now;
                break;
            }
            case 6: { // a new series across two accounts
                const QString type = QStringLiteral("VirAuto%1").arg(++nextSeries);
                // The first row is -100 and the second 100, like the two ends of a transfer. The
                // accounts are drawn separately, so both rows can land in the same one.
                for (int k = 0; k < 2; ++k) {
                    const QString account = pickAccount(state);
                    put(state, account,
                        operation(nextRowid(state.tables[account]), newIdentity(),
                                  pickCategory(state), k ? 100 : -100, type));
                }
                break;
            }
            case 7: // a new account, now and then
                // Happens in one draw out of six. The side's letter in the path keeps the two
                // sides from creating the same account.
                if (random.bounded(6) == 0)
                    put(state, QStringLiteral("Compte/%1%2.DB").arg(side).arg(++made),
                        operation(1, newIdentity(), pickCategory(state), -1));
                break;
            }
        }
    }
};

// Where each identity is, and how often.
QHash<QString, QList<std::pair<QString, const OperationRow*>>> located(const DataSetState& state) {
    // Each list normally has one entry; a longer one means that an identity occurs in several
    // places. The pointers lead into the state, which must outlive the map and stay unchanged.
    QHash<QString, QList<std::pair<QString, const OperationRow*>>> where;
    for (const auto& [chemin, table] : state.tables)
        for (const OperationRow& row : table.rows)
            where[row.identite] << std::make_pair(chemin, &row);
    return where;
}

} // namespace

void tst_ThreeWayMerge::randomEditsOnBothSides_data() {
    QTest::addColumn<quint32>("seed");
    // Each seed is a data row of its own, named after its number, so a failure tells which seed to
    // run again.
    for (quint32 seed : {1u, 2u, 3u, 7u, 42u, 1234u, 20261218u, 99991u})
        QTest::newRow(qPrintable(QString::number(seed))) << seed;
}

void tst_ThreeWayMerge::randomEditsOnBothSides() {
    QFETCH(quint32, seed);
    QRandomGenerator random(seed);
    DataSetState base;
    for (int i = 1; i <= 6; ++i)
        base.categories << QStringLiteral("Cat%1").arg(i);
    // Runs on across the accounts, which gives b1 to b300 without a repeat.
    int made = 0;
    for (const QString& account : {Courant, Livret, QStringLiteral("Compte/Joint.DB")}) {
        table(base, account);
        // Each tenth row belongs to a series: rows 10, 20 up to 100 get VirAuto1 to VirAuto10. The
        // three accounts use the same ten numbers, so a base series spans all of them.
        for (int i = 1; i <= 100; ++i)
            put(base, account,
                operation(i, QStringLiteral("b%1").arg(++made), base.categories[random.bounded(6)],
                          -random.bounded(500),
                          i % 10 == 0 ? QStringLiteral("VirAuto%1").arg(i / 10)
                                      : QStringLiteral("immédiat")));
    }
    // The two generators are seeded differently, 3 and 8 for seed 1, so the sides do not make the
    // same edits. Both begin with series 10 as the last one in use, which is the highest in the
    // base.
    Editor localEditor{QRandomGenerator(seed * 2 + 1), QStringLiteral("L"), 0, 10, {}};
    Editor remoteEditor{QRandomGenerator(seed * 3 + 5), QStringLiteral("R"), 0, 10, {}};
    DataSetState local = base;
    DataSetState remote = base;
    localEditor.edit(local, 60);
    remoteEditor.edit(remote, 60);

    const MergePlan plan = planMerge(base, local, remote);
    QStringList faults;
    // Called directly rather than through merged(), so that the faults themselves appear in the
    // failure message.
    const DataSetState result = appliedPlan(local, plan, remote, faults);
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));

    QSet<QString> inConflict;
    QSet<QString> tablesInConflict;
    // Split by kind, because the keys mean different things: a path for a whole table, an identity
    // for a row.
    for (const Conflict& conflict : plan.allConflicts())
        (conflict.wholeTable() ? tablesInConflict : inConflict).insert(conflict.key());

    const auto inBase = located(base);
    const auto inLocal = located(local);
    const auto inRemote = located(remote);
    const auto inResult = located(result);
    // A rename is no change of a row: the sides are compared with every rename replayed,
    // but for a category that the two sides renamed differently.
    QHash<QString, QString> renames = localEditor.renames;
    // A category renamed by both sides under different names is taken out, so that neither name is
    // replayed. The other renames of both sides are gathered in one map.
    for (auto it = remoteEditor.renames.constBegin(); it != remoteEditor.renames.constEnd(); ++it)
        if (renames.contains(it.key()) && renames[it.key()] != *it)
            renames.remove(it.key());
        else
            renames.insert(it.key(), *it);
    // A missing row gives no value, so that "absent" can be compared like any other version.
    // Otherwise the values are copied and the category goes through the renames, staying as it is
    // when it has none.
    const auto replayed = [&](const OperationRow* row) -> std::optional<QVariantList> {
        if (!row)
            return std::nullopt;
        QVariantList values = row->values;
        values[Categorie] =
            renames.value(values[Categorie].toString(), values[Categorie].toString());
        return values;
    };
    QSet<QString> identities;
    // Only rows that still exist on one side at least are gathered. This also means that for each
    // identity one of the lists l and r below is not empty.
    for (const auto* where : {&inLocal, &inRemote})
        for (auto it = where->constBegin(); it != where->constEnd(); ++it)
            identities.insert(it.key());
    int checked = 0;
    for (const QString& identite : identities) {
        const auto* b = inBase.contains(identite) ? inBase[identite].first().second : nullptr;
        const auto l = inLocal.value(identite);
        const auto r = inRemote.value(identite);
        const auto got = inResult.value(identite);
        QVERIFY2(got.size() <= 1, qPrintable(identite + QStringLiteral(" more than once")));
        // An identity stays in one table, so either side names the right account; the remote one
        // is asked when the local side has no such row.
        const QString chemin = !l.isEmpty() ? l.first().first : r.first().first;
        // What a conflict leaves behind is checked further down, once it has been settled.
        if (inConflict.contains(identite) || tablesInConflict.contains(chemin))
            continue;
        const OperationRow* lr = l.isEmpty() ? nullptr : l.first().second;
        const OperationRow* rr = r.isEmpty() ? nullptr : r.first().second;
        const auto sameRow = [&](const OperationRow* x, const OperationRow* y) {
            const auto rx = replayed(x);
            const auto ry = replayed(y);
            return (!rx && !ry) || (rx && ry && sameStoredValues(*rx, *ry));
        };
        // The side whose version must win.
        const OperationRow* expected = sameRow(lr, b) ? rr : lr;
        if (!expected) {
            QVERIFY2(got.isEmpty(), qPrintable(identite + QStringLiteral(" not removed")));
            continue;
        }
        QVERIFY2(got.size() == 1, qPrintable(identite + QStringLiteral(" lost")));
        const OperationRow& row = *got.first().second;
        // Type is left out because a remote series may have been renumbered; that is checked
        // below. Categorie is compared on its own, against the expected row with the renames
        // replayed.
        for (int column : {Val, Date, Description, Prix})
            QVERIFY2(sameStoredValue(row.values[column], expected->values[column]),
                     qPrintable(identite));
        QCOMPARE(row.values[Categorie], replayed(expected)->at(Categorie));
        ++checked;
    }
    // Guards against a test that passes because nearly everything was skipped as a conflict or as
    // removed. The base alone has 300 rows.
    QVERIFY2(
        checked > 100,
        qPrintable(
            QStringLiteral("%1 checked, %2 conflicts").arg(checked).arg(plan.conflictCount())));

    // No new series of one side shares its number with a new series of the other.
    QHash<QString, QSet<QString>> seriesSides; // type → sides that added rows of it
    for (auto it = inResult.constBegin(); it != inResult.constEnd(); ++it) {
        // "VirAuto" has seven letters, so mid(7) is the number: "VirAuto12" gives 12.
        const QString type = it->first().second->values[Type].toString();
        // Numbers up to 10 are the base's series, which a moved row keeps.
        if (!type.startsWith(QStringLiteral("VirAuto")) || type.mid(7).toInt() <= 10)
            continue;
        // The first letter of the identity is the side that made the row. A series above 10 with
        // both L and R in its set would mean that two unrelated series were merged under one
        // number.
        seriesSides[type].insert(it.key().left(1));
    }
    for (auto it = seriesSides.constBegin(); it != seriesSides.constEnd(); ++it)
        QVERIFY2(it->size() == 1, qPrintable(it.key()));
    // No row of the result carries a name that a rename took away.
    for (const auto& renames : {localEditor.renames, remoteEditor.renames})
        for (auto it = inResult.constBegin(); it != inResult.constEnd(); ++it)
            if (!inConflict.contains(it.key()))
                QVERIFY2(!renames.contains(it->first().second->values[Categorie].toString()),
                         qPrintable(it.key()));

    // Every conflict settled one way, then the other: the chosen side's version of each row
    // is there, once, or the row is gone when that side had removed it.
    for (const Choice choice : {Choice::Local, Choice::Remote}) {
        MergePlan settled = plan;
        settleAll(settled, choice);
        QCOMPARE(settled.conflictCount(), 0);
        // faults is still empty at this point, as checked after the first merge, so what it holds
        // afterwards comes from the settled plans.
        const DataSetState settledResult = appliedPlan(local, settled, remote, faults);
        const auto inSettled = located(settledResult);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
        const auto& chosen = choice == Choice::Local ? inLocal : inRemote;
        for (const Conflict& conflict : plan.allConflicts()) {
            if (conflict.wholeTable())
                continue;
            const auto got = inSettled.value(conflict.identite);
            const auto side = chosen.value(conflict.identite);
            // No identity was found twice on a side, so both sizes are 0 or 1: the row is gone
            // exactly when the chosen side had removed it.
            QCOMPARE(got.size(), side.size());
            if (!got.isEmpty())
                QCOMPARE(got.first().second->values[Prix], side.first().second->values[Prix]);
        }
    }
}

// Starts the tests with a QCoreApplication, so no display is needed. The moc file is included
// after it because the class with Q_OBJECT is declared in this source file and not in a header.
QTEST_GUILESS_MAIN(tst_ThreeWayMerge)
#include "tst_ThreeWayMerge.moc"
