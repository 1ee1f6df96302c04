/*
 * Checks how a Profile reads and writes an INI file, and how Settings keeps its lists and counters
 * in such files. The first tests put exact bytes on disk in a temporary folder, go through a
 * Profile, then compare either the values read or the whole file byte for byte. The last two work
 * on the program's own files under a TempProgramFolder: Settings writes, and a Profile on the same
 * path shows what was stored. Each test builds its own folder, so none depends on another having
 * run.
 */
#include "EngineError.h"
#include "Fixture.h"
#include "Paths.h"
#include "Profile.h"
#include "Settings.h"

#include <QtTest>

using namespace store;

class TestProfile : public QObject {
    Q_OBJECT
private slots:
    void readsWithoutRegardToCaseAndKeepsOtherLines();
    // Qt Test pairs a slot ending in _data with the slot of the same name without it, and runs
    // that one once per row. Renaming one means renaming the other.
    void typedReadsFallBackToDefaults_data();
    void typedReadsFallBackToDefaults();
    void encodingRoundTrips();
    void missingFileAndFolder();
    void numberedListKeepsKeysAboveCount();
    void descriptionRing();
    void seriesCounter();
};

// Opened without the Text flag, so the CRLF line ends reach the comparison untranslated.
static QByteArray readAll(const QString& path) {
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

// Returns void because QVERIFY leaves by a bare return. That return ends only this helper, not the
// calling test. The bytes are flushed when f is destroyed, before the caller opens a Profile on
// the path.
static void writeAll(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

void TestProfile::readsWithoutRegardToCaseAndKeepsOtherLines() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("perso.ini"));
    writeAll(path, "; un commentaire\r\n[AfficherLesEuros]\r\nAfficher = 0\r\nInconnu=garde\r\n\r\n"
                   "[Autre]\r\nX=1\r\n");
    Profile ini(path);
    QCOMPARE(ini.readString(QStringLiteral("afficherleseuros"), QStringLiteral("AFFICHER")),
             QStringLiteral("0"));
    // The key line is rewritten in the caller's spelling and without the blanks: "Afficher = 0"
    // becomes "afficher=1". The section header keeps the spelling it had.
    ini.writeBool(QStringLiteral("AFFICHERLESEUROS"), QStringLiteral("afficher"), true);
    ini.writeString(QStringLiteral("AfficherLesEuros"), QStringLiteral("Nouveau"),
                    QStringLiteral("n"));
    ini.writeString(QStringLiteral("Neuve"), QStringLiteral("K"), QStringLiteral("v"));
    // The new key goes after the last filled line of its section, ahead of the blank line, while a
    // new section goes to the end after a blank line of its own. The comment and the key nobody
    // asked for stay where they were.
    QCOMPARE(readAll(path), QByteArray("; un commentaire\r\n[AfficherLesEuros]\r\nafficher=1\r\n"
                                       "Inconnu=garde\r\nNouveau=n\r\n\r\n[Autre]\r\nX=1\r\n\r\n"
                                       "[Neuve]\r\nK=v\r\n"));
    // A value cannot break into a line of its own.
    ini.writeString(QStringLiteral("Autre"), QStringLiteral("X"),
                    QStringLiteral("a\r\n[Piège]\nY=2"));
    QVERIFY(!ini.hasKey(QStringLiteral("Piège"), QStringLiteral("Y")));
}

void TestProfile::typedReadsFallBackToDefaults_data() {
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<int>("integer");
    QTest::addColumn<bool>("boolean");
    QTest::addColumn<QDate>("date");
    // Must equal the default date passed to readDate in the test. The 7 and true in the rows
    // likewise repeat the defaults given there.
    const QDate fallback(2020, 1, 1);
    QTest::newRow("entier") << QByteArray("5") << 5 << true << fallback;
    // The only row expecting false. As the default is true, it is the one that proves readBool
    // looks at the value; it also shows that 0 counts as a number, not as a missing value.
    QTest::newRow("zéro") << QByteArray("0") << 0 << false << fallback;
    QTest::newRow("texte") << QByteArray("abc") << 7 << true << fallback;
    QTest::newRow("vide") << QByteArray("") << 7 << true << fallback;
    QTest::newRow("date") << QByteArray("15/09/2001") << 7 << true << QDate(2001, 9, 15);
    // Dates are day/month/year. A well-formed date that is not in the calendar gives the default
    // instead of rolling over into March.
    QTest::newRow("date impossible") << QByteArray("31/02/2001") << 7 << true << fallback;
}

void TestProfile::typedReadsFallBackToDefaults() {
    QFETCH(QByteArray, value);
    QFETCH(int, integer);
    QFETCH(bool, boolean);
    QFETCH(QDate, date);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.ini"));
    writeAll(path, "[S]\r\nK=" + value + "\r\n");
    const Profile ini(path);
    QCOMPARE(ini.readInteger(QStringLiteral("S"), QStringLiteral("K"), 7), integer);
    QCOMPARE(ini.readBool(QStringLiteral("S"), QStringLiteral("K"), true), boolean);
    QCOMPARE(ini.readDate(QStringLiteral("S"), QStringLiteral("K"), QDate(2020, 1, 1)), date);
    QCOMPARE(ini.readInteger(QStringLiteral("S"), QStringLiteral("Absente"), 3), 3);
}

void TestProfile::encodingRoundTrips() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("c.ini"));
    Profile ini(path);
    const QString ansi = QStringLiteral("Épargne œuvre € « été »");
    ini.writeString(QStringLiteral("Categorie"), QStringLiteral("Cat1"), ansi);
    // In UTF-8 the euro sign would be E2 82 AC, and no other character of this text yields a byte
    // 0x80, so finding one shows that Windows-1252 was written.
    QVERIFY(readAll(path).contains("\x80")); // the euro sign is byte 0x80
    QCOMPARE(ini.readString(QStringLiteral("Categorie"), QStringLiteral("Cat1")), ansi);
    // A character outside Windows-1252 switches the file to UTF-8, losing nothing.
    const QString beyond = QStringLiteral("Ελλάδα ☕");
    ini.writeString(QStringLiteral("Categorie"), QStringLiteral("Cat2"), beyond);
    QVERIFY(readAll(path).startsWith("\xEF\xBB\xBF"));
    // Cat1 was stored as Windows-1252, so the switch has to convert the values already in the
    // file, not just the new one.
    QCOMPARE(ini.readString(QStringLiteral("Categorie"), QStringLiteral("Cat1")), ansi);
    QCOMPARE(ini.readString(QStringLiteral("Categorie"), QStringLiteral("Cat2")), beyond);
    // Binary garbage reads without harm.
    writeAll(path, QByteArray("\x00\xff\x81[\x90]\r\n=\r\n[S]\r\nK=\x9d", 19));
    // Windows-1252 assigns no character to byte 0x9D; it comes back as the code point of the same
    // number, and the section after the garbage is still found.
    QCOMPARE(Profile(path).readString(QStringLiteral("S"), QStringLiteral("K")),
             QString(QChar(0x9d)));
}

void TestProfile::missingFileAndFolder() {
    QTemporaryDir dir;
    Profile missing(dir.filePath(QStringLiteral("absent.ini")));
    QCOMPARE(missing.readBool(QStringLiteral("AfficherLesEuros"), QStringLiteral("Afficher"), true),
             true);
    Profile noFolder(dir.filePath(QStringLiteral("pas/de/dossier.ini")));
    // Reading a missing file gives defaults, but writing where the folder is missing throws, and
    // the folder is not created along the way.
    QVERIFY_THROWS_EXCEPTION(EngineError,
                             noFolder.writeInteger(QStringLiteral("S"), QStringLiteral("K"), 1));
    QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("pas"))));
}

void TestProfile::numberedListKeepsKeysAboveCount() {
    QTemporaryDir dir;
    Profile ini(dir.filePath(QStringLiteral("perso.ini")));
    const QString s = QStringLiteral("Description");
    ini.writeList(s, QStringLiteral("NbDes"), QStringLiteral("Des"),
                  {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
    ini.writeList(s, QStringLiteral("NbDes"), QStringLiteral("Des"),
                  {QStringLiteral("a"), QStringLiteral("c")});
    QCOMPARE(ini.readInteger(s, QStringLiteral("NbDes"), 0), 2);
    QCOMPARE(ini.readList(s, QStringLiteral("NbDes"), QStringLiteral("Des")),
             QStringList({QStringLiteral("a"), QStringLiteral("c")}));
    // The shorter list rewrites Des1, Des2 and the count but leaves Des3 from the first list. Only
    // the count hides it from readList.
    QCOMPARE(ini.readString(s, QStringLiteral("Des3")), QStringLiteral("c"));
    // A damaged count does not run away.
    ini.writeString(s, QStringLiteral("NbDes"), QStringLiteral("2000000000"));
    QVERIFY(ini.readList(s, QStringLiteral("NbDes"), QStringLiteral("Des")).size() < 2000);
}

void TestProfile::descriptionRing() {
    TempProgramFolder folder;
    Profile perso(Paths::persoIni());
    perso.writeList(QStringLiteral("Description"), QStringLiteral("NbDes"), QStringLiteral("Des"),
                    {QStringLiteral("Loyer")});
    QVERIFY(!Settings::rememberDescription(QStringLiteral("Loyer")));
    // The ring has ten slots, Desc0 to Desc9. D1 to D10 fill them, and D11 wraps round to Desc0 in
    // place of D1.
    for (int i = 1; i <= 11; ++i)
        QVERIFY(Settings::rememberDescription(QStringLiteral("D%1").arg(i)));
    // A description already in the fixed list or in the ring returns false and does not move the
    // ring on. Hence d5 lands in Desc1, replacing D2, and SuiDesc names slot 2 as the next.
    QVERIFY(!Settings::rememberDescription(QStringLiteral("D5")));
    QVERIFY(Settings::rememberDescription(QStringLiteral("d5"))); // case counts
    QCOMPARE(perso.readString(QStringLiteral("DescPerso"), QStringLiteral("Desc0")),
             QStringLiteral("D11"));
    QCOMPARE(perso.readString(QStringLiteral("DescPerso"), QStringLiteral("Desc1")),
             QStringLiteral("d5"));
    QCOMPARE(perso.readInteger(QStringLiteral("DescPerso"), QStringLiteral("SuiDesc"), -1), 2);
    const QStringList all = Settings::allDescriptions();
    QCOMPARE(all.first(), QStringLiteral("Loyer"));
    QVERIFY(!all.contains(QStringLiteral("D1")));
    // Loyer from the fixed list plus the ten slots.
    QCOMPARE(all.size(), 11);
}

void TestProfile::seriesCounter() {
    TempProgramFolder folder;
    QCOMPARE(Settings::takeSeriesNumber(QStringLiteral("VirAutomatique")), 0);
    QCOMPARE(Settings::takeSeriesNumber(QStringLiteral("VirAutomatique")), 1);
    QCOMPARE(Settings::takeSeriesNumber(QStringLiteral("VirAutomatiqueCat")), 0);
    // The file holds the next number to hand out: after 0 and 1 were taken it is 2. Each name has
    // its own counter.
    QCOMPARE(Profile(Paths::compteIni())
                 .readInteger(QStringLiteral("VirAutomatique"), QStringLiteral("PNumero"), 0),
             2);
}

// A core application is enough here, as no test needs a GUI. The .moc include must follow because
// the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestProfile)
#include "tst_Profile.moc"
