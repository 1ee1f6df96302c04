/*
 * Checks how ini settings are read and written on disk, from the raw key store up to the typed
 * settings built on it. Tests of the lower layer write exact bytes into a temporary directory,
 * drive Profile on that path and compare the resulting bytes. Tests of Settings and
 * StartupCheckSettings first create a TempProgramFolder, then look at the same files through
 * Profile or as raw bytes. The comparisons are byte for byte, so key order, spelling, blank lines
 * and CRLF endings all belong to the expected result. The last test goes below Profile and
 * exercises the atomic file replacement directly.
 */
#include "AtomicFile.h"
#include "EngineError.h"
#include "Paths.h"
#include "Profile.h"
#include "Settings.h"
#include "StartupCheck.h"
#include "TempProgramFolder.h"

#include <QtTest>

using namespace engine;

// QTest columns and QFETCH carry values as QVariant, so both function types must be known to the
// meta-type system before the data table of typed settings can hold lambdas.
Q_DECLARE_METATYPE(std::function<void()>)
Q_DECLARE_METATYPE(std::function<bool()>)

class TestProfile : public QObject {
    Q_OBJECT
private slots:
    void readsWithoutRegardToCaseAndKeepsOtherLines();
    // Qt Test pairs a slot with the one of the same name ending in _data: the table is built
    // first, then the test runs once per row. Renaming one of the two without the other breaks the
    // pair.
    void typedReadsFallBackToDefaults_data();
    void typedReadsFallBackToDefaults();
    void encodingRoundTrips();
    void missingFileAndFolder();
    void numberedListKeepsKeysAboveCount();
    void descriptionRing();
    void seriesCounter();
    void typedSettingsKeepTheirKeys_data();
    void typedSettingsKeepTheirKeys();
    void typedSettingsDefaults();
    void userDescriptions();
    void severalKeysInOneWrite();
    void replacementKeepsModeAndClearsLeftovers();
};

// Opens without the Text flag, so CRLF pairs arrive untranslated and can be compared. A file that
// cannot be opened gives an empty array, which then fails the caller's comparison.
static QByteArray readAll(const QString& path) {
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

// The bytes go out untranslated, and the QFile destructor flushes and closes them before the
// caller reads the path. QVERIFY leaves just this helper when the open fails: the failure is
// recorded, but the calling test runs on.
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
    // Section and key are both asked for in another case than the file has, and the blanks around
    // the equals sign must not end up in the value.
    QCOMPARE(ini.readString(QStringLiteral("afficherleseuros"), QStringLiteral("AFFICHER")),
             QStringLiteral("0"));
    // An existing line is rewritten in place with the caller's spelling of the key: "Afficher = 0"
    // becomes "afficher=1". The section header keeps the spelling it had in the file.
    ini.writeBool(QStringLiteral("AFFICHERLESEUROS"), QStringLiteral("afficher"), true);
    ini.writeString(QStringLiteral("AfficherLesEuros"), QStringLiteral("Nouveau"),
                    QStringLiteral("n"));
    // A section not yet in the file goes to its end, set off by a blank line. A new key in a known
    // section goes after that section's last key instead, ahead of the blank line that closes it,
    // as Nouveau does.
    ini.writeString(QStringLiteral("Neuve"), QStringLiteral("K"), QStringLiteral("v"));
    QCOMPARE(readAll(path), QByteArray("; un commentaire\r\n[AfficherLesEuros]\r\nafficher=1\r\n"
                                       "Inconnu=garde\r\nNouveau=n\r\n\r\n[Autre]\r\nX=1\r\n\r\n"
                                       "[Neuve]\r\nK=v\r\n"));
    // A value cannot break into a line of its own.
    ini.writeString(QStringLiteral("Autre"), QStringLiteral("X"),
                    QStringLiteral("a\r\n[Piège]\nY=2"));
    // Were the line breaks written as they are, "[Piège]" would open a section on the next read
    // and Y would become a key in it.
    QVERIFY(!ini.hasKey(QStringLiteral("Piège"), QStringLiteral("Y")));
}

// The three expected columns are what one and the same text gives when read as integer, as boolean
// and as date. An expected 7, true or 1 January 2020 can be the fallback, so these must match the
// defaults passed in the test.
void TestProfile::typedReadsFallBackToDefaults_data() {
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<int>("integer");
    QTest::addColumn<bool>("boolean");
    QTest::addColumn<QDate>("date");
    const QDate fallback(2020, 1, 1);
    QTest::newRow("entier") << QByteArray("5") << 5 << true << fallback;
    // The one row whose boolean differs from the fallback true, so it is what shows that the value
    // is really read.
    QTest::newRow("zéro") << QByteArray("0") << 0 << false << fallback;
    QTest::newRow("texte") << QByteArray("abc") << 7 << true << fallback;
    QTest::newRow("vide") << QByteArray("") << 7 << true << fallback;
    // A date is no integer: the leading 15 is not picked out, and the integer read falls back to
    // 7.
    QTest::newRow("date") << QByteArray("15/09/2001") << 7 << true << QDate(2001, 9, 15);
    // The text has the right shape, but February has no 31st, so the read falls back and does not
    // roll over into March.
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
    // The default here is 3 and not 7, so a missing key is seen to use the default of its own
    // call.
    QCOMPARE(ini.readInteger(QStringLiteral("S"), QStringLiteral("Absente"), 3), 3);
}

void TestProfile::encodingRoundTrips() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("c.ini"));
    Profile ini(path);
    const QString ansi = QStringLiteral("Épargne œuvre € « été »");
    // Every character here exists in Windows-1252, so the file stays in that encoding and the euro
    // sign takes a single byte.
    ini.writeString(QStringLiteral("Categorie"), QStringLiteral("Cat1"), ansi);
    QVERIFY(readAll(path).contains("\x80")); // the euro sign is byte 0x80
    QCOMPARE(ini.readString(QStringLiteral("Categorie"), QStringLiteral("Cat1")), ansi);
    // A character outside Windows-1252 switches the file to UTF-8, losing nothing.
    const QString beyond = QStringLiteral("Ελλάδα ☕");
    ini.writeString(QStringLiteral("Categorie"), QStringLiteral("Cat2"), beyond);
    // These three bytes are the UTF-8 byte order mark, which tells a later read which of the two
    // encodings the file is in.
    QVERIFY(readAll(path).startsWith("\xEF\xBB\xBF"));
    // Cat1 was stored in the old encoding. Reading it again proves that the switch converted the
    // whole file and not just the new line.
    QCOMPARE(ini.readString(QStringLiteral("Categorie"), QStringLiteral("Cat1")), ansi);
    QCOMPARE(ini.readString(QStringLiteral("Categorie"), QStringLiteral("Cat2")), beyond);
    // Binary garbage reads without harm.
    writeAll(path, QByteArray("\x00\xff\x81[\x90]\r\n=\r\n[S]\r\nK=\x9d", 19));
    // The length of 19 is given because the data begins with a zero byte, where a plain C string
    // would end. The broken header and the line with no key before [S] must not keep K from being
    // found.
    QCOMPARE(Profile(path).readString(QStringLiteral("S"), QStringLiteral("K")),
             QString(QChar(0x9d)));
}

// Reading a missing file is normal and gives the default. Writing into a missing folder throws,
// and must not create the folder on the way.
void TestProfile::missingFileAndFolder() {
    QTemporaryDir dir;
    Profile missing(dir.filePath(QStringLiteral("absent.ini")));
    QCOMPARE(missing.readBool(QStringLiteral("AfficherLesEuros"), QStringLiteral("Afficher"), true),
             true);
    Profile noFolder(dir.filePath(QStringLiteral("pas/de/dossier.ini")));
    QVERIFY_THROWS_EXCEPTION(EngineError,
                             noFolder.writeInteger(QStringLiteral("S"), QStringLiteral("K"), 1));
    QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("pas"))));
}

void TestProfile::numberedListKeepsKeysAboveCount() {
    QTemporaryDir dir;
    Profile ini(dir.filePath(QStringLiteral("perso.ini")));
    const QString s = QStringLiteral("Description");
    // Items are numbered from 1, so this leaves Des1 to Des3. The shorter list written next
    // replaces Des1 and Des2 and sets NbDes to 2.
    ini.writeList(s, QStringLiteral("NbDes"), QStringLiteral("Des"),
                  {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
    ini.writeList(s, QStringLiteral("NbDes"), QStringLiteral("Des"),
                  {QStringLiteral("a"), QStringLiteral("c")});
    QCOMPARE(ini.readInteger(s, QStringLiteral("NbDes"), 0), 2);
    QCOMPARE(ini.readList(s, QStringLiteral("NbDes"), QStringLiteral("Des")),
             QStringList({QStringLiteral("a"), QStringLiteral("c")}));
    // Des3 still holds "c" from the first list. The count alone decides where the list ends, so a
    // key above it stays in the file but is not part of the list.
    QCOMPARE(ini.readString(s, QStringLiteral("Des3")), QStringLiteral("c"));
    // A damaged count does not run away.
    ini.writeString(s, QStringLiteral("NbDes"), QStringLiteral("2000000000"));
    // The stored count is two thousand million. The reader has to bound it, or it would build a
    // list of that length; the test fixes an upper limit rather than an exact size.
    QVERIFY(ini.readList(s, QStringLiteral("NbDes"), QStringLiteral("Des")).size() < 2000);
}

// Remembered descriptions fill ten slots, Desc0 to Desc9, and then start over. D1 to D10 fill
// them, D11 replaces D1 in Desc0, and d5 replaces D2 in Desc1. The call returns false for a text
// already known, be it in the user's own list (Loyer) or in a slot (D5).
void TestProfile::descriptionRing() {
    TempProgramFolder folder;
    Profile perso(Paths::persoIni());
    perso.writeList(QStringLiteral("Description"), QStringLiteral("NbDes"), QStringLiteral("Des"),
                    {QStringLiteral("Loyer")});
    QVERIFY(!Settings::rememberDescription(QStringLiteral("Loyer")));
    for (int i = 1; i <= 11; ++i)
        QVERIFY(Settings::rememberDescription(QStringLiteral("D%1").arg(i)));
    QVERIFY(!Settings::rememberDescription(QStringLiteral("D5")));
    QVERIFY(Settings::rememberDescription(QStringLiteral("d5"))); // case counts
    // perso was constructed before Settings wrote these keys, so its reads must reflect the file
    // as it is now and not as it was at construction.
    QCOMPARE(perso.readString(QStringLiteral("DescPerso"), QStringLiteral("Desc0")),
             QStringLiteral("D11"));
    QCOMPARE(perso.readString(QStringLiteral("DescPerso"), QStringLiteral("Desc1")),
             QStringLiteral("d5"));
    // SuiDesc is the slot the next description will take. After Desc0 and Desc1 were reused it is
    // 2; the default -1 can be no slot, so a missing key would show.
    QCOMPARE(perso.readInteger(QStringLiteral("DescPerso"), QStringLiteral("SuiDesc"), -1), 2);
    const QStringList all = Settings::allDescriptions();
    QCOMPARE(all.first(), QStringLiteral("Loyer"));
    QVERIFY(!all.contains(QStringLiteral("D1")));
    // Loyer from the user's list comes first, followed by the ten slots, which makes 11.
    QCOMPARE(all.size(), 11);
}

// Taking a number returns the current one and stores its successor, starting from 0 when the key
// is missing. The sections count separately even though one name begins with the other.
void TestProfile::seriesCounter() {
    TempProgramFolder folder;
    QCOMPARE(Settings::takeSeriesNumber(QStringLiteral("VirAutomatique")), 0);
    QCOMPARE(Settings::takeSeriesNumber(QStringLiteral("VirAutomatique")), 1);
    QCOMPARE(Settings::takeSeriesNumber(QStringLiteral("VirAutomatiqueCat")), 0);
    QCOMPARE(Profile(Paths::compteIni())
                 .readInteger(QStringLiteral("VirAutomatique"), QStringLiteral("PNumero"), 0),
             2);
}

// Each row holds a write, a read that must confirm it, the file's path below the program folder
// and the full content expected there. Changing a section, a key or the order of keys fails the
// row.
void TestProfile::typedSettingsKeepTheirKeys_data() {
    QTest::addColumn<std::function<void()>>("write");
    QTest::addColumn<std::function<bool()>>("readBack");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("franc display")
        << std::function<void()>([] { Settings::setFrancDisplay(false); })
        << std::function<bool()>([] { return !Settings::francDisplay(); }) << "Data/perso.ini"
        << QByteArray("[AfficherLesEuros]\r\nAfficher=0\r\n");
    QTest::newRow("last use") << std::function<void()>([] {
        Settings::setLastUseDate({2003, 2, 15});
    }) << std::function<bool()>([] { return Settings::lastUseDate() == QDate(2003, 2, 15); })
                              << "Data/perso.ini"
                              << QByteArray("[DateDerUtilisation]\r\nDate=15/02/2003\r\n");
    QTest::newRow("category formula")
        << std::function<void()>([] { Settings::setCategoryFormula(QStringLiteral("A + B")); })
        << std::function<bool()>([] { return Settings::categoryFormula() == "A + B"; })
        << "Data/perso.ini" << QByteArray("[CalculCateg]\r\nCalcul=A + B\r\n");
    // The write stores 7 but the file is expected to hold 8: reading back takes number 7, which
    // advances the counter before the content is compared.
    QTest::newRow("series counter")
        << std::function<void()>([] { Settings::setNextSeriesNumber("VirAutomatique", 7); })
        << std::function<bool()>([] { return Settings::takeSeriesNumber("VirAutomatique") == 7; })
        << "Data/Compte/compte.ini" << QByteArray("[VirAutomatique]\r\nPNumero=8\r\n");
    // Ecran is left at its default and still appears in the file, so all four keys are written at
    // once. The threshold is kept as text, comma included.
    QTest::newRow("log-on check") << std::function<void()>([] {
        StartupCheckSettings settings;
        settings.verif = false;
        settings.seuil = QStringLiteral("-10,5");
        settings.date = 1;
        settings.write();
    }) << std::function<bool()>([] {
        const StartupCheckSettings read = StartupCheckSettings::read();
        return !read.verif && read.ecran && read.seuil == "-10,5" && read.date == 1;
    }) << "Data/perso.ini"
                                  << QByteArray(
                                         "[VerifAuto]\r\nSeuil=-10,5\r\nVerif=0\r\nDate=1\r\n"
                                         "Ecran=1\r\n");
}

// The typed settings read and write the sections and keys the files have always had.
void TestProfile::typedSettingsKeepTheirKeys() {
    QFETCH(std::function<void()>, write);
    QFETCH(std::function<bool()>, readBack);
    QFETCH(QString, file);
    QFETCH(QByteArray, content);
    TempProgramFolder folder;
    // Whatever the temporary program folder put into this file is removed, so the content compared
    // below comes from this row alone.
    QFile::remove(folder.file(file));
    write();
    // This has to stay ahead of the content check, because the series counter row changes the file
    // while reading it back.
    QVERIFY(readBack());
    QCOMPARE(readAll(folder.file(file)), content);
}

void TestProfile::typedSettingsDefaults() {
    TempProgramFolder folder;
    QVERIFY(Settings::francDisplay());
    QVERIFY(!Settings::lastUseDate().isValid());
    QVERIFY(Settings::categoryFormula().isEmpty());
    // Compared with each other and not with a fixed number, so the test does not depend on which
    // categories the temporary folder starts with.
    QCOMPARE(Settings::categoryCount(), Settings::categories().size());
    const StartupCheckSettings verif = StartupCheckSettings::read();
    QVERIFY(verif.verif && verif.ecran);
    QCOMPARE(verif.date, 2);
    QCOMPARE(verif.seuil, QStringLiteral("0"));
    // A date that cannot be read is no date.
    Profile(Paths::persoIni())
        .writeString(QStringLiteral("DateDerUtilisation"), QStringLiteral("Date"),
                     QStringLiteral("hier"));
    QVERIFY(!Settings::lastUseDate().isValid());
}

void TestProfile::userDescriptions() {
    TempProgramFolder folder;
    Settings::addUserDescription(QStringLiteral("Loyer"));
    Settings::addUserDescription(QStringLiteral("EDF"));
    // The index counts from 0, so 1 is the second entry, EDF, although the keys in the file are
    // numbered from 1.
    Settings::renameUserDescription(1, QStringLiteral("Électricité"));
    QCOMPARE(Settings::userDescriptions(), QStringList({"Loyer", "Électricité"}));
    Settings::saveUserDescriptions({QStringLiteral("Électricité")});
    QCOMPARE(Settings::userDescriptions(), QStringList{"Électricité"});
    // A count that is no number starts the list again.
    Profile(Paths::persoIni())
        .writeString(QStringLiteral("Description"), QStringLiteral("NbDes"), QStringLiteral("?"));
    // The unreadable count is taken as an empty list, so Eau becomes the first entry and the
    // earlier Électricité no longer shows.
    Settings::addUserDescription(QStringLiteral("Eau"));
    QCOMPARE(Settings::userDescriptions(), QStringList{"Eau"});
}

// The keys are written together: a reader sees all of them or none.
void TestProfile::severalKeysInOneWrite() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("perso.ini"));
    writeAll(path, "[S]\r\nb=ancien\r\n[T]\r\nx=1\r\n");
    Profile ini(path);
    // Section "s" finds [S]. B takes the place of the line b=ancien, while the unknown key a is
    // added after it, although a comes first in the call.
    ini.writeStrings(QStringLiteral("s"), {{QStringLiteral("a"), QStringLiteral("1")},
                                           {QStringLiteral("B"), QStringLiteral("2")}});
    QCOMPARE(readAll(path), QByteArray("[S]\r\nB=2\r\na=1\r\n[T]\r\nx=1\r\n"));
    QVERIFY(!QDir(dir.path()).exists(QStringLiteral("sous")));
    QVERIFY_THROWS_EXCEPTION(
        EngineError, Profile(dir.filePath(QStringLiteral("sous/perso.ini")))
                         .writeStrings(QStringLiteral("S"), {{QStringLiteral("a"), QString()}}));
}

// A settings file is replaced whole and keeps its permissions; the hidden file that a write
// killed at its rename leaves is taken away by the next write of that file, and only that;
// a file that may not be written is refused before anything changes.
void TestProfile::replacementKeepsModeAndClearsLeftovers() {
    QTemporaryDir dir;
    const QString path = dir.filePath("perso.ini");
    writeFileAtomically(path, "[A]\r\nB=1\r\n");
    // An owner-only mode is set on purpose: a replacement created with default permissions could
    // be readable by others, and the check below would notice.
    QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    const QString leftover = dir.filePath(".perso.ini.k3x9.ecriture-keskaro");
    const QString other = dir.filePath(".compte.ini.k3x9.ecriture-keskaro");
    const QString userFile = dir.filePath("perso.ini.backup");
    // Three files that must be told apart: a leftover of this very file, one belonging to another
    // settings file, and a user's file that merely starts with the same name.
    for (const QString& file : {leftover, other, userFile}) {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    writeFileAtomically(path, "[A]\r\nB=2\r\n");
    QFile written(path);
    QVERIFY(written.open(QIODevice::ReadOnly));
    QCOMPARE(written.readAll(), QByteArray("[A]\r\nB=2\r\n"));
    // Qt reports the rights of the current user beside those of the owner. The test owns the file,
    // so the two flags set above come back as four.
    QCOMPARE(QFile::permissions(path), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                           QFileDevice::ReadUser | QFileDevice::WriteUser);
    QVERIFY(!QFileInfo::exists(leftover));
    QVERIFY(QFileInfo::exists(other));
    QVERIFY(QFileInfo::exists(userFile));

    const QString folder = dir.filePath("un dossier");
    QVERIFY(QDir().mkpath(folder));
    // A try block is used because the text of the error is checked as well as its type. QFAIL
    // covers the case where nothing is thrown.
    try {
        writeFileAtomically(folder, "x");
        QFAIL("a folder must be refused");
    } catch (const EngineError& e) {
        QVERIFY2(e.message().startsWith(QStringLiteral("Impossible d'écrire le fichier")),
                 qPrintable(e.message()));
    }
    // The refusal must come before any replacement, so the folder is still a folder.
    QVERIFY(QFileInfo(folder).isDir());
}

// These tests need no window system, so this main creates a QCoreApplication. The moc file is
// included below because the Q_OBJECT class is declared in this source file.
QTEST_GUILESS_MAIN(TestProfile)
#include "tst_Profile.moc"
