// What shows the help page: the desktop's opener only when it knows a program for web pages,
// else the browser, else nothing (and the window says where the page is).

#include "PageViewer.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// The helper returns void because a failing QVERIFY leaves the function with a plain return.
void writeExecutable(const QString& path, const QByteArray& script) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(script);
    // Closed before any use: the content is then flushed, and Linux refuses to run a file still
    // open for writing.
    file.close();
    // A file created by QFile has no execute permission, and a script needs it to be run by name.
    QVERIFY(file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                QFileDevice::ExeOwner));
}
} // namespace

// QtTest calls init() and cleanup() around each data row, so every row starts from an empty tree
// and leaves the process environment as it was for the next.
class TestPageViewer : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void findPageViewer_data();
    void findPageViewer();

private:
    std::unique_ptr<QTemporaryDir> m_root;
    QByteArray m_path;
    QByteArray m_dataHome;
    QByteArray m_dataDirs;
};

void TestPageViewer::init() {
    m_root = std::make_unique<QTemporaryDir>();
    QVERIFY(m_root->isValid());
    // The three variables are read before they are replaced below, for cleanup() to put back.
    m_path = qgetenv("PATH");
    m_dataHome = qgetenv("XDG_DATA_HOME");
    m_dataDirs = qgetenv("XDG_DATA_DIRS");
    QVERIFY(QDir(m_root->path()).mkpath(QStringLiteral("bin")));
    QVERIFY(QDir(m_root->path()).mkpath(QStringLiteral("home/applications")));
    QVERIFY(QDir(m_root->path()).mkpath(QStringLiteral("system/applications")));
    // PATH holds this one folder, so an opener or browser installed on the machine cannot change a
    // result. The fake scripts still run, since they name /bin/sh in full and use only shell
    // builtins.
    qputenv("PATH", QFile::encodeName(m_root->filePath(QStringLiteral("bin"))));
    qputenv("XDG_DATA_HOME", QFile::encodeName(m_root->filePath(QStringLiteral("home"))));
    qputenv("XDG_DATA_DIRS", QFile::encodeName(m_root->filePath(QStringLiteral("system"))));
}

void TestPageViewer::cleanup() {
    // A variable that was unset comes back as an empty one, which the XDG specification treats
    // like unset for the two data paths.
    qputenv("PATH", m_path);
    qputenv("XDG_DATA_HOME", m_dataHome);
    qputenv("XDG_DATA_DIRS", m_dataDirs);
    m_root.reset();
}

void TestPageViewer::findPageViewer_data() {
    QTest::addColumn<bool>("xdgOpen");
    QTest::addColumn<QString>("xdgMime"); // its script's body; empty: no xdg-mime
    QTest::addColumn<QString>("entry");   // the desktop entry installed, under system/ or home/
    QTest::addColumn<bool>("browser");
    QTest::addColumn<int>("expected");

    const int desktop = int(engine::PageViewer::Kind::Desktop);
    const int browser = int(engine::PageViewer::Kind::Browser);
    const int none = int(engine::PageViewer::Kind::None);
    const QString firefox = QStringLiteral("echo firefox-esr.desktop");
    QTest::newRow("opener and browser")
        << true << firefox << "system/firefox-esr.desktop" << true << desktop;
    QTest::newRow("entry of the user's own")
        << true << firefox << "home/firefox-esr.desktop" << false << desktop;
    // The quotes keep the shell from reading the semicolon as the end of the command. The first id
    // has no entry installed, so the answer has to come from the second.
    QTest::newRow("second of two ids") << true << "echo 'absent.desktop;firefox-esr.desktop'"
                                       << "system/firefox-esr.desktop" << false << desktop;
    // With no xdg-mime to ask, the opener alone is enough.
    QTest::newRow("opener without xdg-mime") << true << QString() << QString() << false << desktop;
    // A bare echo prints an empty line: xdg-mime succeeds but names no program.
    QTest::newRow("no program for web pages") << true << "echo" << QString() << false << none;
    QTest::newRow("entry of a removed browser") << true << firefox << QString() << false << none;
    QTest::newRow("xdg-mime fails") << true << "exit 3"
                                    << "system/firefox-esr.desktop" << false << none;
    QTest::newRow("no program, a browser") << true << "echo" << QString() << true << browser;
    QTest::newRow("no opener, a browser") << false << QString() << QString() << true << browser;
    // The entry and xdg-mime are both there, but without xdg-open they count for nothing.
    QTest::newRow("nothing") << false << firefox << "system/firefox-esr.desktop" << false << none;
}

void TestPageViewer::findPageViewer() {
    QFETCH(bool, xdgOpen);
    QFETCH(QString, xdgMime);
    QFETCH(QString, entry);
    QFETCH(bool, browser);
    QFETCH(int, expected);
    const QDir root(m_root->path());
    if (xdgOpen)
        writeExecutable(root.filePath(QStringLiteral("bin/xdg-open")), "#!/bin/sh\nexit 0\n");
    // The script exits with 9 unless its arguments are exactly the query for text/html, so a
    // lookup asking anything else gets no id.
    if (!xdgMime.isEmpty())
        writeExecutable(root.filePath(QStringLiteral("bin/xdg-mime")),
                        "#!/bin/sh\n[ \"$*\" = 'query default text/html' ] || exit 9\n" +
                            xdgMime.toUtf8() + '\n');
    if (!entry.isEmpty()) {
        // "system/firefox-esr.desktop" becomes system/applications/firefox-esr.desktop under the
        // root. The file is closed at the end of this block, before the search starts.
        const QString folder = entry.section(u'/', 0, 0) + QStringLiteral("/applications/");
        QFile file(root.filePath(folder + entry.section(u'/', 1)));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("[Desktop Entry]\nType=Application\nName=Navigateur\nExec=navigateur %u\n");
    }
    if (browser)
        writeExecutable(root.filePath(QStringLiteral("bin/x-www-browser")), "#!/bin/sh\n");

    const engine::PageViewer viewer = engine::findPageViewer();
    QCOMPARE(int(viewer.kind), expected);
    // A path is expected only for the browser; for the desktop's opener and for none, program
    // stays empty.
    QCOMPARE(viewer.program, expected == int(engine::PageViewer::Kind::Browser)
                                 ? root.filePath(QStringLiteral("bin/x-www-browser"))
                                 : QString());
}

QTEST_GUILESS_MAIN(TestPageViewer)
#include "tst_PageViewer.moc"
