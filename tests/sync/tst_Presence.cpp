#include "Presence.h"
#include "Reliability.h"
#include "SharedFolder.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace engine;

// Who has Keskaro open on the other computers, and how it is said.
class TestPresence : public QObject {
    Q_OBJECT
private slots:
    void othersOpen();
    void text_data();
    void text();
};

namespace {
QDateTime at(int hour, int minute, int day = 15) {
    return QDateTime(QDate(2026, 12, day), QTime(hour, minute));
}
} // namespace

// A computer is open from its announce to its withdraw, as long as it refreshes; one that
// stopped refreshing (a crash) is no longer counted after five minutes.
void TestPresence::othersOpen() {
    QTemporaryDir shared;
    QDateTime now = at(14, 2);
    const auto clock = [&now] { return now; };
    Presence salon({shared.path(), "PC-SALON"}, "1.0.0.0", clock);
    // Without a version given: the program's own.
    Presence portable({shared.path(), "PORTABLE"}, {}, clock);

    QCOMPARE(portable.othersOpen(now).size(), 0);
    salon.announce();
    portable.announce();
    // Never listed: the computer itself, a file that is not a presence.
    QVERIFY(reliability::writeAll(SharedFolder::presenceFolder(shared.path()) + "/ABIME.json",
                                  "{ pas du json"));
    QList<Presence::Entry> open = portable.othersOpen(at(14, 3));
    QCOMPARE(open.size(), 1);
    QCOMPARE(open.first().ordinateur, QStringLiteral("PC-SALON"));
    QCOMPARE(open.first().depuis, at(14, 2));
    QCOMPARE(open.first().programme, QStringLiteral("1.0.0.0"));

    now = at(14, 6);
    salon.refresh();
    open = portable.othersOpen(at(14, 10));
    QCOMPARE(open.size(), 1);
    QCOMPARE(open.first().depuis, at(14, 2));
    QCOMPARE(open.first().vu, at(14, 6));
    QCOMPARE(portable.othersOpen(at(14, 11)).size(), 0); // five minutes without a sign

    now = at(14, 12);
    salon.refresh();
    portable.refresh();
    QCOMPARE(portable.othersOpen(at(14, 12)).size(), 1);
    salon.withdraw();
    QVERIFY(!QFileInfo::exists(salon.file()));
    QCOMPARE(portable.othersOpen(at(14, 12)).size(), 0);
    QCOMPARE(salon.othersOpen(at(14, 12)).size(), 1); // the portable is still there
    QVERIFY2(salon.othersOpen(at(14, 12))
                 .first()
                 .programme.startsWith(QStringLiteral("Keskaro "
                                                      "1.")),
             qPrintable(salon.othersOpen(at(14, 12)).first().programme));
    // Written in place: nothing else in the shared folder for the sync service to meet.
    QCOMPARE(QDir(SharedFolder::presenceFolder(shared.path()))
                 .entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot),
             (QStringList{"ABIME.json", "PORTABLE.json"}));
    salon.withdraw(); // already gone: nothing to say
}

void TestPresence::text_data() {
    QTest::addColumn<QDateTime>("depuis");
    QTest::addColumn<QString>("expected");
    QTest::newRow("today") << at(14, 2) << "Keskaro est ouvert sur « PC-SALON » depuis 14 h 02";
    QTest::newRow("morning") << at(9, 5) << "Keskaro est ouvert sur « PC-SALON » depuis 9 h 05";
    QTest::newRow("another day")
        << at(14, 2, 14) << "Keskaro est ouvert sur « PC-SALON » depuis le 14/12/2026 à 14 h 02";
    QTest::newRow("given in UTC") << at(14, 2).toUTC()
                                  << "Keskaro est ouvert sur « PC-SALON » depuis 14 h 02";
}

void TestPresence::text() {
    QFETCH(QDateTime, depuis);
    QFETCH(QString, expected);
    const Presence::Entry entry{"PC-SALON", depuis, depuis, {}};
    QCOMPARE(Presence::text(entry, at(16, 30)), expected);
}

QTEST_GUILESS_MAIN(TestPresence)
#include "tst_Presence.moc"
