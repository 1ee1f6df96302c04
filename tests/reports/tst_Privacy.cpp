/*
 * Checks the rights of files on disk: private inside the data folder, but as the umask leaves them
 * for files saved elsewhere. Each test sets its umask, builds a temporary program folder, writes
 * into it through the engine and compares modes. For the data folder, notPrivate() walks the tree
 * and an empty list means success. loosen() gives a tree the wide rights of an older installation,
 * so it must run after the writes and before the call under test.
 */
#include "AccountFiles.h"
#include "Accounts.h"
#include "AtomicFile.h"
#include "Backups.h"
#include "CsvExport.h"
#include "Operations.h"
#include "Paths.h"
#include "Privacy.h"
#include "Profile.h"
#include "TempProgramFolder.h"

#include <QDirIterator>
#include <QtTest>
#include <sys/stat.h>

using namespace engine;

class TestPrivacy : public QObject {
    Q_OBJECT
private slots:
    void everythingWrittenInDataIsPrivate();
    void restoreOfAnOlderBackupIsPrivate();
    void startTightensAnOlderFolder();
    void filesSavedElsewhereFollowTheUmask_data();
    void filesSavedElsewhereFollowTheUmask();
};

namespace {
// The umask belongs to the whole process. The destructor puts the old one back even when a failed
// comparison returns early, so one test cannot change the next.
class ScopedUmask {
public:
    explicit ScopedUmask(mode_t mask) : m_old(::umask(mask)) {}
    ~ScopedUmask() { ::umask(m_old); }

private:
    mode_t m_old;
};

// lstat reads a link itself, not its target. The mask drops the file type and keeps the rights,
// and a missing path gives 0, which matches no expected mode.
mode_t modeOf(const QString& path) {
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 07777 : 0;
}

// Every folder and file under root that is not 0700 or 0600, with its rights. Links are
// no files of their own.
QStringList notPrivate(const QString& root, const QString& skipped = {}) {
    QStringList found;
    const auto check = [&](const QString& path) {
        // Tested first because isDir() follows links.
        if (QFileInfo(path).isSymLink())
            return;
        const mode_t expected = QFileInfo(path).isDir() ? 0700 : 0600;
        if (modeOf(path) != expected)
            found << QStringLiteral("%1 %2").arg(path).arg(modeOf(path), 4, 8, QLatin1Char('0'));
    };
    // The walk returns only what lies below the root, so the root is checked by hand.
    check(root);
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // A prefix covers a folder with all it holds. The empty case is tested apart since every
        // path starts with an empty string.
        if (skipped.isEmpty() || !path.startsWith(skipped))
            check(path);
    }
    return found;
}

void loosen(const QString& root) {
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    QStringList all{root};
    while (it.hasNext())
        all << it.next();
    for (const QString& path : all)
        ::chmod(QFile::encodeName(path).constData(), QFileInfo(path).isDir() ? 0755 : 0644);
}

void writeSomething() {
    Profile(Paths::persoIni())
        .writeString(QStringLiteral("VerifAuto"), QStringLiteral("Seuil"), QStringLiteral("12"));
    copyAccountFile(Paths::modelFolder(), ModelTableBase,
                    QDir(Paths::compteFolder()).filePath(QStringLiteral("Livret")));
    addOperation(accountTable(QStringLiteral("Courant")),
                 {QStringLiteral("Loyer"), -650, QStringLiteral("immédiat"),
                  QStringLiteral("Logement"), QDate(2026, 12, 1)});
}
} // namespace

void TestPrivacy::everythingWrittenInDataIsPrivate() {
    // Declared before the folder, so that the folder is created under this umask, which would
    // leave new files at 0644.
    const ScopedUmask scoped(022);
    TempProgramFolder folder; // laid as the install step lays it
    const QString data = folder.file(QStringLiteral("Data"));
    // Pins the starting state, so that a later failure comes from the writes.
    QCOMPARE(notPrivate(data), QStringList());
    writeSomething();
    const auto made = Backups::sauvegarder(Backups::RaisonDemande);
    // Added after the backup, so the restore has a change to undo.
    addOperation(accountTable(QStringLiteral("Livret")),
                 {QStringLiteral("Virement"), 100, QStringLiteral("immédiat"),
                  QStringLiteral("Épargne"), QDate(2026, 12, 2)});
    QVERIFY(Backups::restaurer(made.nom, [](const QString&) { return true; }));
    QCOMPARE(notPrivate(data), QStringList());
}

void TestPrivacy::restoreOfAnOlderBackupIsPrivate() {
    const ScopedUmask scoped(022);
    TempProgramFolder folder;
    const QString data = folder.file(QStringLiteral("Data"));
    writeSomething();
    const auto made = Backups::sauvegarder(Backups::RaisonDemande);
    // A backup made before the files were private, restored over a private folder.
    const QString old = QDir(Backups::dossier()).filePath(made.nom);
    // A restore that copied the rights along with the content would bring 0644 back into the
    // accounts.
    loosen(old);
    QVERIFY(Backups::restaurer(made.nom, [](const QString&) { return true; }));
    // The loosened backup is left out, as the test itself opened it up.
    QCOMPARE(notPrivate(data, old), QStringList());
    // Also proves that the file exists, which the walk cannot tell.
    QCOMPARE(modeOf(QDir(Paths::compteFolder()).filePath(QStringLiteral("Livret.DB"))),
             mode_t(0600));
}

void TestPrivacy::startTightensAnOlderFolder() {
    const ScopedUmask scoped(022);
    TempProgramFolder folder;
    const QString data = folder.file(QStringLiteral("Data"));
    writeSomething();
    Backups::sauvegarder(Backups::RaisonDemande);
    loosen(data);
    // What the user put there, and what a link points at, are his.
    const QString notes = QDir(data).filePath(QStringLiteral("notes.txt"));
    // Written after loosen(); its 0644 comes from the umask, and must survive.
    writeUserFile(notes, "à moi");
    QTemporaryDir outside;
    const QString target = QDir(outside.path()).filePath(QStringLiteral("Autre.DB"));
    writeUserFile(target, "table");
    const QString link = QDir(Paths::compteFolder()).filePath(QStringLiteral("Autre.DB"));
    // The link is named like an account table, so tightening that followed it would change the
    // file outside.
    QVERIFY(QFile::link(target, link));

    Privacy::tightenDataFolder();
    QCOMPARE(notPrivate(data, notes), QStringList());
    QCOMPARE(modeOf(notes), mode_t(0644));
    QCOMPARE(modeOf(target), mode_t(0644));
}

// New files start from 0666: without the bits of 027 that leaves 0640.
void TestPrivacy::filesSavedElsewhereFollowTheUmask_data() {
    QTest::addColumn<int>("mask");
    QTest::addColumn<int>("expected");
    QTest::newRow("022") << 022 << 0644;
    QTest::newRow("027") << 027 << 0640;
}

void TestPrivacy::filesSavedElsewhereFollowTheUmask() {
    QFETCH(int, mask);
    QFETCH(int, expected);
    const ScopedUmask scoped{mode_t(mask)};
    TempProgramFolder folder;
    QTemporaryDir elsewhere;
    const QString exported = QDir(elsewhere.path()).filePath(QStringLiteral("Relevé.csv"));
    writeUserFile(exported, "a;b\n");
    QCOMPARE(int(modeOf(exported)), expected);
    // The second way of writing must follow the umask as well.
    const QString other = QDir(elsewhere.path()).filePath(QStringLiteral("keskaro.desktop"));
    writeFileAtomically(other, "[Desktop Entry]\n");
    QCOMPARE(int(modeOf(other)), expected);
}

QTEST_MAIN(TestPrivacy)
#include "tst_Privacy.moc"
