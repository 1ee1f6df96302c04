/*
 * Checks that the list models report a changed list of names as row changes and not as a model
 * reset, so that persistent indexes and a combo box's choice stay on the same name. One
 * data-driven test calls setNames directly on a small subclass. The two others work in a temporary
 * program folder and reach the models through Settings::saveCategories, which refreshes the living
 * category lists by itself, and AccountListModel::reloadAll, which has to be called.
 */
#include "TempProgramFolder.h"

#include "ListModels.h"
#include "Settings.h"

#include <QAbstractItemModelTester>
#include <QComboBox>
#include <QPersistentModelIndex>
#include <QtTest>

using namespace engine;

namespace {
// A list whose names the test gives.
class Noms : public ListModel {
public:
    QStringList source;
    void reload() override { setNames(source); }
};
} // namespace

class TestListModels : public QObject {
    Q_OBJECT
private slots:
    void changesOnlyWhatDiffers_data() {
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<QStringList>("after");
        QTest::addColumn<QString>("kept"); // a name whose row must follow it
        QTest::newRow("one added before")
            << QStringList{"B", "C"} << QStringList{"A", "B", "C"} << "C";
        QTest::newRow("one removed before")
            << QStringList{"A", "B", "C"} << QStringList{"B", "C"} << "C";
        QTest::newRow("renamed") << QStringList{"A", "B", "C"} << QStringList{"A", "X", "C"} << "C";
        QTest::newRow("emptied") << QStringList{"A", "B"} << QStringList{} << "";
        QTest::newRow("filled") << QStringList{} << QStringList{"A", "B"} << "";
        QTest::newRow("swapped") << QStringList{"A", "B", "C"} << QStringList{"B", "A", "C"} << "C";
        // With "A" present twice, no single row can be said to be the one that follows, so kept is
        // empty and only names and signals are checked.
        QTest::newRow("twice the same name")
            << QStringList{"A", "A", "B"} << QStringList{"A", "B", "A", "B"} << "";
        QTest::newRow("unchanged") << QStringList{"A", "B"} << QStringList{"A", "B"} << "B";
    }
    void changesOnlyWhatDiffers() {
        QFETCH(QStringList, before);
        QFETCH(QStringList, after);
        QFETCH(QString, kept);
        Noms model;
        QAbstractItemModelTester tester(&model,
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.setNames(before);
        // Created after the first setNames, so the count covers only the change from before to
        // after.
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        // Must be taken before the second setNames. When kept is empty, indexOf gives -1 and the
        // index is invalid, which is why the last check is skipped.
        const QPersistentModelIndex follow = model.index(int(before.indexOf(kept)));
        model.setNames(after);
        QCOMPARE(model.noms(), after);
        QCOMPARE(model.rowCount(), int(after.size()));
        for (int row = 0; row < after.size(); ++row)
            QCOMPARE(model.index(row).data().toString(), after[row]);
        QCOMPARE(resets.count(), 0);
        if (!kept.isEmpty())
            QCOMPARE(follow.data().toString(), kept);
    }

    // Saving the category list refreshes every category list; a combo box keeps its choice.
    void categoriesFollowTheSave() {
        TempProgramFolder folder;
        Settings::saveCategories({"Loyer", "Salaire"});
        CategoryListModel model;
        QAbstractItemModelTester tester(&model,
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        QComboBox combo;
        combo.setModel(&model);
        combo.setCurrentIndex(1);
        // "Salaire" moves from row 1 to row 2; a combo box that kept the row number would now show
        // "Loyer".
        Settings::saveCategories({"Alimentation", "Loyer", "Salaire"});
        QCOMPARE(model.noms(), QStringList({"Alimentation", "Loyer", "Salaire"}));
        QCOMPARE(combo.currentText(), QStringLiteral("Salaire"));
        {
            CategoryListModel second;
            // Both models are alive here, so one save has to reach both.
            Settings::saveCategories({"Salaire"});
            QCOMPARE(second.noms(), QStringList{"Salaire"});
        }
        Settings::saveCategories({"Salaire", "Divers"}); // the second one is gone
        QCOMPARE(model.noms(), QStringList({"Salaire", "Divers"}));
        QCOMPARE(combo.currentText(), QStringLiteral("Salaire"));
    }

    void accountsAreTheAccountFiles() {
        TempProgramFolder folder;
        AccountListModel model;
        QCOMPARE(model.noms(), QStringList{"Courant"});
        folder.createAccount(QStringLiteral("Épargne"));
        folder.createAccount(QStringLiteral("Assurance"));
        QCOMPARE(model.rowCount(), 1); // read when asked
        AccountListModel::reloadAll();
        QCOMPARE(model.noms(), QStringList({"Assurance", "Courant", "Épargne"}));
        QVERIFY(!model.index(0).flags().testFlag(Qt::ItemIsEditable));
    }
};

// QComboBox needs a QApplication, which QTEST_MAIN creates when Qt Widgets is linked.
QTEST_MAIN(TestListModels)
#include "tst_ListModels.moc"
