// Where the data folder lies in a program folder of the user's own and in a system install,
// and how a system install's user gets his first data folder.

#include "EngineError.h"
#include "Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {
void writeFile(const QString& path, const QByteArray& bytes) {
    QVERIFY(QDir().mkpath(QFileInfo(path).path()));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}
// A file that cannot be opened reads as empty, so comparing the result with non-empty text also
// fails when the file is missing.
QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
// Gives the permission, setuid, setgid and sticky bits without the file type. lstat looks at a
// symbolic link itself, not at its target. The -1 of a failed call equals no real mode, so a
// missing path fails a comparison with 0700 or 0600.
int modeOf(const QString& path) {
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 07777)
                                                                    : -1;
}
} // namespace

// Each test, and each row of a data-driven one, runs between its own init() and cleanup(): a fresh
// temporary root, with the program folder, HOME and XDG_DATA_HOME all pointing into it. The
// program folder and the environment are state of the whole process, so a test may change them
// freely as long as cleanup() puts them back.
class TestPaths : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void chooseDataFolder_data();
    void chooseDataFolder();
    void readOnlyProgramFolder();
    void firstStartLaysStarterData();
    void secondStartKeepsUserData();
    void copyCutShortLeavesNoDataFolder();
    void firstStartWithoutHome();
    void firstStartOnAFullDisk_data();
    void firstStartOnAFullDisk();
    void helpPage_data();
    void helpPage();

private:
    // A system install under a temporary root: usr/lib/keskaro, usr/share/keskaro.
    QString programFolder() const { return m_root->filePath(QStringLiteral("usr/lib/keskaro")); }
    // Once this tree exists, the program folder counts as a system install; without it, as the
    // user's own folder.
    QString starter() const { return m_root->filePath(QStringLiteral("usr/share/keskaro/Data")); }
    // Holds only while XDG_DATA_HOME has the value that init() gives it.
    QString userData() const { return m_root->filePath(QStringLiteral("xdg/Keskaro/Data")); }
    void layStarter();

    // Owns the whole tree on disk, which goes when the pointer is reset. The path helpers above
    // dereference it, so they need init() to have run.
    std::unique_ptr<QTemporaryDir> m_root;
    QByteArray m_home;
    QByteArray m_xdg;
    // qgetenv gives an empty array both for an unset variable and for an empty one; this flag
    // tells them apart, so that cleanup() restores the right one.
    bool m_xdgWasSet = false;
};

void TestPaths::init() {
    m_root = std::make_unique<QTemporaryDir>();
    QVERIFY(m_root->isValid());
    // The folder is made before setProgramFolder() below is told of it. No starter tree is laid
    // here: a test that wants a system install calls layStarter() itself.
    QVERIFY(QDir().mkpath(programFolder()));
    m_home = qgetenv("HOME");
    m_xdgWasSet = qEnvironmentVariableIsSet("XDG_DATA_HOME");
    m_xdg = qgetenv("XDG_DATA_HOME");
    qputenv("HOME", m_root->filePath(QStringLiteral("home")).toLocal8Bit());
    qputenv("XDG_DATA_HOME", m_root->filePath(QStringLiteral("xdg")).toLocal8Bit());
    engine::Paths::setProgramFolder(programFolder());
}

void TestPaths::cleanup() {
    engine::Paths::setProgramFolder(QString());
    qputenv("HOME", m_home);
    if (m_xdgWasSet)
        qputenv("XDG_DATA_HOME", m_xdg);
    else
        qunsetenv("XDG_DATA_HOME");
    // readOnlyProgramFolder() takes the owner's write right away, and a folder's entries can be
    // deleted only with that right. It is given back before the root is removed, also when the
    // test stopped at a failed check.
    if (m_root)
        QFile::setPermissions(programFolder(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                   QFileDevice::ExeOwner);
    m_root.reset();
}

// Files at two depths, so that a copy has to go down into subfolders. The "è" makes one content
// more than plain ASCII. writeFile() makes the parent folders.
void TestPaths::layStarter() {
    writeFile(starter() + QStringLiteral("/Compte/Courant.DB"), "table Courant");
    writeFile(starter() + QStringLiteral("/Compte/Vide/CompteModel.DB"), "table modèle");
    writeFile(starter() + QStringLiteral("/Compte/Categorie.ini"), "[Categorie]\nNbCat=0\n");
}

// The last column is a word rather than a path, because the temporary root differs at each run;
// chooseDataFolder() turns it into the full path.
void TestPaths::chooseDataFolder_data() {
    QTest::addColumn<bool>("writable");
    QTest::addColumn<bool>("starterInstalled");
    QTest::addColumn<bool>("dataBeside");
    QTest::addColumn<QString>("xdgDataHome");
    QTest::addColumn<QString>("expected"); // "beside", "xdg" or "home"

    QTest::newRow("own folder") << true << false << false << QString() << "beside";
    QTest::newRow("own folder, XDG_DATA_HOME set") << true << false << true << "/x/share"
                                                   << "beside";
    QTest::newRow("read-only folder") << false << false << false << QString() << "home";
    QTest::newRow("read-only folder, XDG_DATA_HOME set") << false << false << false << "/x/share"
                                                         << "xdg";
    // "x/share" does not start with a slash, so it is passed over as if unset and the answer comes
    // from the home folder.
    QTest::newRow("read-only folder, relative XDG_DATA_HOME")
        << false << false << false << "x/share"
        << "home";
    // A Data folder beside the program does not count when the program folder is read-only.
    QTest::newRow("read-only folder with a Data folder") << false << false << true << "/x/share"
                                                         << "xdg";
    // Being able to write is not enough: with a starter tree and no Data folder beside the
    // program, the user's own folder is chosen even for root.
    QTest::newRow("system install written by root") << true << true << false << QString() << "home";
    QTest::newRow("system install, XDG_DATA_HOME set") << false << true << false << "/x/share"
                                                       << "xdg";
    // Differs from "system install written by root" only by the Data folder beside the program,
    // and that alone turns "home" into "beside".
    QTest::newRow("own folder with its Data below a system install")
        << true << true << true << QString() << "beside";
}

// The write right, XDG_DATA_HOME and the home folder are handed over as arguments, so "/x/share"
// and "/home/u" need not exist. The starter tree and the Data folder are not arguments: they are
// really laid on disk, before the call.
void TestPaths::chooseDataFolder() {
    QFETCH(bool, writable);
    QFETCH(bool, starterInstalled);
    QFETCH(bool, dataBeside);
    QFETCH(QString, xdgDataHome);
    QFETCH(QString, expected);
    if (starterInstalled)
        layStarter();
    if (dataBeside)
        QVERIFY(QDir(programFolder()).mkdir(QStringLiteral("Data")));
    const QString expectedFolder = expected == u"beside" ? programFolder() + QStringLiteral("/Data")
                                   : expected == u"xdg"
                                       ? QStringLiteral("/x/share/Keskaro/Data")
                                       : QStringLiteral("/home/u/.local/share/Keskaro/Data");
    QCOMPARE(engine::Paths::chooseDataFolder(programFolder(), writable, xdgDataHome,
                                             QStringLiteral("/home/u")),
             expectedFolder);
}

void TestPaths::readOnlyProgramFolder() {
    // Permission bits do not stop root, so the folder would still count as writable and the check
    // after the change could not hold.
    if (::geteuid() == 0)
        QSKIP("root writes in a read-only folder");
    QCOMPARE(engine::Paths::dataFolder(), programFolder() + QStringLiteral("/Data"));
    // Read and execute rights still let the folder be listed and entered, but nothing can be
    // created in it.
    QVERIFY(QFile::setPermissions(programFolder(), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    engine::Paths::setProgramFolder(programFolder()); // as a program started there sees it
    QCOMPARE(engine::Paths::dataFolder(), userData());
    // setProgramFolder() is not called again: the changed environment alone must move the answer
    // from the xdg folder to the one under HOME.
    qunsetenv("XDG_DATA_HOME");
    QCOMPARE(engine::Paths::dataFolder(),
             m_root->filePath(QStringLiteral("home/.local/share/Keskaro/Data")));
}

void TestPaths::firstStartLaysStarterData() {
    layStarter();
    // The path is already the user's folder before anything has been laid there.
    QCOMPARE(engine::Paths::dataFolder(), userData());
    QCOMPARE(engine::Paths::compteFolder(), userData() + QStringLiteral("/Compte"));
    QVERIFY(engine::Paths::layUserDataFolder());

    QCOMPARE(readFile(userData() + QStringLiteral("/Compte/Courant.DB")), "table Courant");
    QCOMPARE(readFile(userData() + QStringLiteral("/Compte/Vide/CompteModel.DB")), "table modèle");
    QCOMPARE(readFile(engine::Paths::categorieIni()), "[Categorie]\nNbCat=0\n");
    // The user's alone, whatever the starter tree's rights.
    for (const QString& folder : {QStringLiteral("xdg/Keskaro"), QStringLiteral("xdg/Keskaro/Data"),
                                  QStringLiteral("xdg/Keskaro/Data/Compte/Vide")})
        QCOMPARE(modeOf(m_root->filePath(folder)), 0700);
    QCOMPARE(modeOf(userData() + QStringLiteral("/Compte/Courant.DB")), 0600);
    // Nothing is left beside it.
    QCOMPARE(QDir(m_root->filePath(QStringLiteral("xdg/Keskaro")))
                 .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral("Data")});
    // The starter tree is only read.
    QVERIFY(QFileInfo::exists(starter() + QStringLiteral("/Compte/Courant.DB")));
}

// The first call returns true because it laid the folder, the second false because one was there.
// In between, one file is rewritten, one removed and one added to the starter tree; an existing
// data folder is taken as a whole, so none of the three is undone or merged in.
void TestPaths::secondStartKeepsUserData() {
    layStarter();
    QVERIFY(engine::Paths::layUserDataFolder());
    writeFile(userData() + QStringLiteral("/Compte/Courant.DB"), "opérations de l'utilisateur");
    QVERIFY(QFile::remove(userData() + QStringLiteral("/Compte/Categorie.ini")));
    writeFile(starter() + QStringLiteral("/Compte/Livret.DB"), "un compte de plus");

    QVERIFY(!engine::Paths::layUserDataFolder());
    QCOMPARE(readFile(userData() + QStringLiteral("/Compte/Courant.DB")),
             "opérations de l'utilisateur");
    QVERIFY(!QFileInfo::exists(userData() + QStringLiteral("/Compte/Categorie.ini")));
    QVERIFY(!QFileInfo::exists(userData() + QStringLiteral("/Compte/Livret.DB")));

    // An own program folder never gets one.
    QVERIFY(QDir(starter()).removeRecursively());
    engine::Paths::setProgramFolder(m_root->filePath(QStringLiteral("own")));
    QVERIFY(QDir().mkpath(engine::Paths::programFolder()));
    // False again, though this time no data folder exists: without a starter tree there is nothing
    // to copy, and the call must not create an empty folder either.
    QVERIFY(!engine::Paths::layUserDataFolder());
    QVERIFY(!QFileInfo::exists(engine::Paths::dataFolder()));
}

void TestPaths::copyCutShortLeavesNoDataFolder() {
    layStarter();
    // What a crash in the middle of an earlier copy left: never read as the data folder.
    writeFile(m_root->filePath(QStringLiteral("xdg/Keskaro/.Data.en-cours-a1b2c3/Compte/x.DB")),
              "moitié");
    // A socket cannot be copied, even by root: the copy stops part-way.
    const QString socketPath = starter() + QStringLiteral("/Compte/zz");
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    QVERIFY(fd >= 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray name = QFile::encodeName(socketPath);
    // Strictly smaller, so that at least one zero byte of the zero-initialised address stays
    // behind the copied name and ends it.
    QVERIFY(size_t(name.size()) < sizeof(address.sun_path));
    std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
    // bind() is what creates the socket's entry in the starter tree; closing the descriptor
    // afterwards leaves that entry in place.
    QCOMPARE(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
    ::close(fd);

    QVERIFY_THROWS_EXCEPTION(engine::EngineError, engine::Paths::layUserDataFolder());
    QVERIFY(!QFileInfo::exists(userData()));
    // The failed copy has removed its own partial folder, while the leftover of the earlier one is
    // still there untouched.
    QCOMPARE(QDir(m_root->filePath(QStringLiteral("xdg/Keskaro")))
                 .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral(".Data.en-cours-a1b2c3")});

    // With the obstacle gone the same call succeeds. The missing x.DB then shows that the new
    // folder was copied from the starter tree and not made out of the old leftover.
    QVERIFY(QFile::remove(socketPath));
    QVERIFY(engine::Paths::layUserDataFolder());
    QCOMPARE(readFile(userData() + QStringLiteral("/Compte/Courant.DB")), "table Courant");
    QVERIFY(!QFileInfo::exists(userData() + QStringLiteral("/Compte/x.DB")));
}

void TestPaths::firstStartWithoutHome() {
    layStarter();
    qunsetenv("XDG_DATA_HOME");
    qunsetenv("HOME");
    // Stays empty if nothing is thrown, so the comparison after the catch block also fails when
    // the error does not come.
    QString message;
    try {
        engine::Paths::layUserDataFolder();
    } catch (const engine::EngineError& e) {
        message = e.message();
        QCOMPARE(e.kind(), engine::EngineError::Kind::Missing);
    }
    QCOMPARE(message, QStringLiteral("Le dossier personnel de l'utilisateur est inconnu (la "
                                     "variable HOME n'est pas définie) : les comptes ne peuvent "
                                     "pas y être créés."));
    // An empty home put in front of "/.local/share" would give a path at the root of the file
    // system; nothing may have been created there.
    QVERIFY(!QFileInfo::exists(QStringLiteral("/.local/share/Keskaro")));

    // XDG_DATA_HOME is enough.
    qputenv("XDG_DATA_HOME", m_root->filePath(QStringLiteral("xdg")).toLocal8Bit());
    QVERIFY(engine::Paths::layUserDataFolder());
    QCOMPARE(readFile(userData() + QStringLiteral("/Compte/Courant.DB")), "table Courant");
}

void TestPaths::firstStartOnAFullDisk_data() {
    QTest::addColumn<QString>("options");
    // No room for the starter's files; no room for one more folder.
    QTest::newRow("no room left") << "size=64k";
    // The root folder of the tmpfs uses the single inode itself, so the very first folder to be
    // made inside fails.
    QTest::newRow("no inode left") << "nr_inodes=1";
}

void TestPaths::firstStartOnAFullDisk() {
    QFETCH(QString, options);
    layStarter();
    // 256 × 1024 = 262,144 bytes, four times the 65,536 of "size=64k", so the copy runs out of
    // room whatever the order of the files.
    writeFile(starter() + QStringLiteral("/Compte/Gros.DB"), QByteArray(256 * 1024, 'x'));
    const QString xdg = m_root->filePath(QStringLiteral("xdg"));
    // The mount point has to exist first. The starter tree lies outside it, so only the copy meets
    // the limit.
    QVERIFY(QDir().mkpath(xdg));
    // The user is checked first, so mount is not even tried without root. A mount that fails,
    // crashes or does not start gives a non-zero result, and the test is skipped rather than
    // failed.
    if (::geteuid() != 0 ||
        QProcess::execute(QStringLiteral("mount"),
                          {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                           options, QStringLiteral("tmpfs"), xdg}) != 0)
        QSKIP("Cannot mount a small tmpfs here (needs root and mount rights)");
    // Runs on every way out of the function, a failed check included, and so before cleanup()
    // deletes the root that holds the mount point.
    const auto unmount = qScopeGuard([&] { QProcess::execute(QStringLiteral("umount"), {xdg}); });

    QString message;
    try {
        engine::Paths::layUserDataFolder();
    } catch (const engine::EngineError& e) {
        message = e.message();
        QCOMPARE(e.kind(), engine::EngineError::Kind::DiskFull);
    }
    QCOMPARE(message, QStringLiteral("Le disque est plein : le dossier « %1 » n'a pas été créé.")
                          .arg(userData()));
    QVERIFY(!QFileInfo::exists(userData()));
    // The copy cut short is gone.
    const QDir keskaro(xdg + QStringLiteral("/Keskaro"));
    // A Keskaro folder that could not be created at all lists as empty too, which is what the row
    // without a free inode needs.
    QVERIFY(keskaro.entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
}

void TestPaths::helpPage_data() {
    QTest::addColumn<bool>("system");
    QTest::addColumn<QString>("expected");
    QTest::newRow("own folder") << false << "usr/lib/keskaro/Aide/Aide.htm";
    QTest::newRow("system install") << true << "usr/share/keskaro/Aide/Aide.htm";
}

// No help file is created in either row: the path is worked out from the kind of install, without
// the page having to exist.
void TestPaths::helpPage() {
    QFETCH(bool, system);
    QFETCH(QString, expected);
    if (system)
        layStarter();
    QCOMPARE(engine::Paths::helpPage(), m_root->filePath(expected));
}

QTEST_GUILESS_MAIN(TestPaths)
#include "tst_Paths.moc"
