/*
 * Tests the synchronisation window and its session on temporary folders: a program folder plays
 * one computer, and a shared folder lies between two of them when a test needs an exchange.
 * ScriptedDialogs stands in for the user, keeping the texts shown, giving the answers set
 * beforehand and handing modal dialogs to a callback. The engine works on one program folder at a
 * time, so a test that plays two computers must switch with use() before acting as the other.
 * Results are read back from the account file, the saved configuration or the shared folder as
 * well as from the widgets.
 */
#include "Accounts.h"
#include "Backups.h"
#include "ConflictCopyMerge.h"
#include "ConflictDialog.h"
#include "Controls.h"
#include "Conventions.h"
#include "Database.h"
#include "Exchange.h"
#include "Paths.h"
#include "Presence.h"
#include "ScriptedDialogs.h"
#include "SharedFolder.h"
#include "SyncConfig.h"
#include "SyncSession.h"
#include "SyncWindow.h"
#include "TempProgramFolder.h"

#include <QComboBox>
#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>
#include <SQLiteCpp/SQLiteCpp.h>

// The "Synchronisation" window, the choices it asks, and the session at Keskaro's start.
class TestSyncWindow : public QObject {
    Q_OBJECT
private slots:
    // QtTest pairs these two by name: the _data slot fills the rows, and the test runs once for
    // each row.
    void settingIsSaved_data();
    void settingIsSaved();
    void conflictsAreChosenThenTakenIn();
    void presenceOfTheOtherComputerIsSaid();
    void declinedCopyIsSetAsideThenOffered();
};

namespace {

// Makes one computer the current one for the engine. The program folder is set first, then the
// account folder is asked for and registered, so that both belong to the same computer.
void use(const TempProgramFolder& folder) {
    engine::Paths::setProgramFolder(folder.path());
    engine::Databases::registerDatabase(engine::DatabaseCompte, engine::Paths::compteFolder());
}

// Opens its own connection by path, so it reaches the given computer whichever one the engine is
// working on. Without OPEN_CREATE, a missing account file throws instead of becoming an empty
// database. The connection closes on return.
void exec(const TempProgramFolder& folder, const char* sql) {
    SQLite::Database db(folder.file(QStringLiteral("Data/Compte/Courant.DB")).toStdString(),
                        SQLite::OPEN_READWRITE);
    db.exec(sql);
}

// Gives the rent as text: -650.0 becomes "-650", which the tests compare directly. execAndGet
// throws when there is no such row, so a lost rent fails the test too.
QString loyer(const TempProgramFolder& folder) {
    SQLite::Database db(folder.file(QStringLiteral("Data/Compte/Courant.DB")).toStdString(),
                        SQLite::OPEN_READONLY);
    return QString::number(
        db.execAndGet("SELECT Prix FROM Operations WHERE Description = 'Loyer'").getDouble());
}

// Saves the configuration for code that loads it by itself, and also returns it for the engine
// calls that take one as an argument.
engine::SyncConfig configOf(const QString& shared, const QString& name) {
    engine::SyncConfig config;
    config.dossier = shared;
    config.ordinateur = name;
    config.save();
    return config;
}

} // namespace

void TestSyncWindow::settingIsSaved_data() {
    QTest::addColumn<bool>("folderExists");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("error");
    // The null QString marks the row that must succeed; the other rows give a text to look for in
    // the error.
    QTest::newRow("saved") << true << "PORTABLE" << QString();
    QTest::newRow("no such folder") << false << "PORTABLE"
                                    << "n'existe pas";
    // Joined to the shared folder, this name would lead out of it. The error must quote the name,
    // hence the text looked for.
    QTest::newRow("a name that would be a path") << true << "../PORTABLE"
                                                 << "PORTABLE";
    QTest::newRow("no name") << true << ""
                             << "";
}

// What the user types is saved only when it can be used: a folder that exists, a name
// that can be a folder's name in it.
void TestSyncWindow::settingIsSaved() {
    QFETCH(bool, folderExists);
    QFETCH(QString, name);
    QFETCH(QString, error);
    TempProgramFolder folder;
    QTemporaryDir shared;
    ScriptedDialogs dialogs;
    SyncSession session(dialogs);
    SyncWindow window(session, dialogs, nullptr);
    window.ShowModal();
    // As the modal loop would: Enter reaches the default button of a window shown.
    window.show();
    // The absent folder is a child of a new, empty temporary folder, so it cannot exist by chance.
    const QString path = folderExists ? shared.path() : shared.filePath(QStringLiteral("absent"));
    // Typed with the system's separators, as a user would; the saved path is later compared with
    // shared.path(), which uses forward slashes.
    controlOf<QLineEdit>(window, "EditDossier")->setText(QDir::toNativeSeparators(path));
    controlOf<QLineEdit>(window, "EditNom")->setText(name);
    QTest::keyClick(controlOf<QLineEdit>(window, "EditNom"), Qt::Key_Return);

    // Loaded anew, so the checks bear on what was stored and not on what the fields still show.
    const engine::SyncConfig saved = engine::SyncConfig::load();
    // isNull() and not isEmpty(): an expected text that is empty but not null still belongs to a
    // refused setting.
    if (error.isNull()) {
        QVERIFY2(dialogs.texts(QStringLiteral("error")).isEmpty(),
                 qPrintable(dialogs.texts(QStringLiteral("error")).join(u'\n')));
        QCOMPARE(saved.dossier, shared.path());
        QCOMPARE(saved.ordinateur, name);
        QVERIFY(controlOf<QPushButton>(window, "BtnSynchroniser")->isEnabled());
        // Keskaro is open here from now on, as the other computer will read.
        QFile presence(engine::Presence(saved).file());
        QVERIFY(presence.open(QIODevice::ReadOnly));
        // Unreadable JSON, a missing key and a value that is not a string all end as an empty
        // string here, so this one check covers them.
        QVERIFY(!QJsonDocument::fromJson(presence.readAll())
                     .object()
                     .value(QStringLiteral("programme"))
                     .toString()
                     .isEmpty());
    } else {
        QCOMPARE(dialogs.texts(QStringLiteral("error")).size(), 1);
        QVERIFY2(dialogs.texts(QStringLiteral("error")).first().contains(error),
                 qPrintable(dialogs.texts(QStringLiteral("error")).first()));
        // A refused setting must leave nothing usable behind, not even its valid half.
        QVERIFY(!saved.isSet());
    }
}

// Both computers changed the rent: the window shows both versions, "Appliquer" waits for a
// choice, and the choice made is what the data gets and what the summary says.
void TestSyncWindow::conflictsAreChosenThenTakenIn() {
    QTemporaryDir shared;
    TempProgramFolder portable;
    const engine::SyncConfig portableConfig = configOf(shared.path(), QStringLiteral("PORTABLE"));
    TempProgramFolder salon;
    const engine::SyncConfig salonConfig = configOf(shared.path(), QStringLiteral("PC-SALON"));
    exec(salon, "INSERT INTO Operations (Date, Description, Categorie, Prix, Type) VALUES "
                "('2026-12-01', 'Loyer', 'Logement', -600, 'immédiat')");
    // The rent of -600 is the common starting point. PORTABLE must take it in before changing it,
    // otherwise the two computers would not be changing the same operation.
    engine::Exchange::publish(salonConfig);
    use(portable);
    for (const engine::Exchange::Incoming& in : engine::Exchange::prepare(portableConfig))
        engine::Exchange::takeIn(portableConfig, in, [](const QString&) { return false; });
    exec(portable, "UPDATE Operations SET Prix = -650");
    engine::Exchange::publish(portableConfig);
    // Back to PC-SALON before its own change. The -700 is not published: it stays local and meets
    // the -650 waiting in the shared folder.
    use(salon);
    exec(salon, "UPDATE Operations SET Prix = -700");

    ScriptedDialogs dialogs;
    // Starts false, so the test also fails if the conflict dialog never opens.
    bool applyWaited = false;
    dialogs.onExec = [&](QDialog& dialog) {
        auto* choices = dynamic_cast<ConflictDialog*>(&dialog);
        if (!choices)
            return 0;
        auto* apply = controlOf<QPushButton>(dialog, "BtnAppliquer");
        applyWaited = !apply->isEnabled();
        auto* list = controlOf<QTableWidget>(dialog, "ListeChoix");
        // Column 1 holds this computer's version and column 2 the incoming one. On any mismatch
        // the dialog ends with nothing chosen, and the checks after receive() report it.
        if (list->rowCount() != 1 || !list->item(0, 1)->text().contains(QStringLiteral("-700")) ||
            !list->item(0, 2)->text().contains(QStringLiteral("-650")))
            return 0;
        // Index 2 takes PORTABLE's version, hence the -650 expected below. Setting the index from
        // code still emits the change signal, so the dialog reacts as it would to a user.
        controlOf<QComboBox>(dialog, "ChoixLigne0")->setCurrentIndex(2);
        // click() does nothing on a disabled button, so it works only once the choice above has
        // enabled it.
        apply->click();
        return dialog.result();
    };
    SyncSession session(dialogs);
    // Must exist before receive(), since a spy counts only the signals emitted after it is made.
    QSignalSpy replaced(&session, &SyncSession::dataReplaced);
    QVERIFY(session.receive(nullptr));
    QVERIFY(applyWaited);
    QCOMPARE(replaced.size(), 1);
    QCOMPARE(loyer(salon), QStringLiteral("-650"));
    QVERIFY2(session.lastSummary().contains(QStringLiteral("gardée la version de « PORTABLE »")),
             qPrintable(session.lastSummary()));

    // The window shows the exchange and its summary.
    SyncWindow window(session, dialogs, nullptr);
    window.ShowModal();
    auto* exchanges = controlOf<QTableWidget>(window, "ListeEchanges");
    QCOMPARE(exchanges->rowCount(), 1);
    QCOMPARE(exchanges->item(0, 0)->text(), QStringLiteral("PORTABLE"));
    QCOMPARE(exchanges->item(0, 3)->text(), QStringLiteral("fusionnées"));
    QVERIFY(controlOf<QPlainTextEdit>(window, "TexteResume")
                ->toPlainText()
                .contains(QStringLiteral("Choix, Courant")));
}

// Keskaro open on the other computer is said at start, and the start goes on.
void TestSyncWindow::presenceOfTheOtherComputerIsSaid() {
    QTemporaryDir shared;
    TempProgramFolder salon;
    const engine::SyncConfig salonConfig = configOf(shared.path(), QStringLiteral("PC-SALON"));
    engine::Presence(salonConfig).announce();
    TempProgramFolder portable;
    configOf(shared.path(), QStringLiteral("PORTABLE"));

    ScriptedDialogs dialogs;
    SyncSession session(dialogs);
    session.atStart(nullptr);
    const QStringList said = dialogs.texts(QStringLiteral("information"));
    QCOMPARE(said.size(), 1);
    // Only the start is compared, because the moment that follows changes from one run to the
    // next.
    QVERIFY2(said.first().startsWith(QStringLiteral("Keskaro est ouvert sur « PC-SALON » depuis ")),
             qPrintable(said.first()));
    // This computer announced itself in turn, and withdraws at quit.
    QVERIFY(QFileInfo::exists(engine::Presence(engine::SyncConfig::load()).file()));
    session.atQuit(nullptr);
    QVERIFY(!QFileInfo::exists(engine::Presence(engine::SyncConfig::load()).file()));
}

// A conflict copy of an account that the user does not want merged at start goes out of
// the account folder, named; the window offers it again and merges it.
void TestSyncWindow::declinedCopyIsSetAsideThenOffered() {
    TempProgramFolder folder;
    use(folder);
    exec(folder, "INSERT INTO Operations (Date, Description, Categorie, Prix, Type) VALUES "
                 "('2026-12-01', 'Loyer', 'Logement', -600, 'immédiat')");
    // The backup is dated one day back and holds the rent alone, before the copy gets its extra
    // row. The clock stays fixed at that moment until the empty function removes it.
    const QDateTime past = QDateTime::currentDateTime().addDays(-1);
    engine::Clock::setNow([past] { return past; });
    engine::Backups::sauvegarder(QStringLiteral("à la demande"));
    engine::Clock::setNow({});
    // The name begins with the account's and keeps its extension, so listing the accounts has to
    // tell the two apart.
    const QString name = QStringLiteral("Courant.sync-conflict-20261215-101500-ABCDEFG.DB");
    const QString copy = QDir(folder.compte()).filePath(name);
    QVERIFY(QFile::copy(folder.file(QStringLiteral("Data/Compte/Courant.DB")), copy));
    {
        // The block closes this connection before the session moves the file, which Windows can
        // refuse while it is open.
        SQLite::Database db(copy.toStdString(), SQLite::OPEN_READWRITE);
        db.exec("INSERT INTO Operations (Date, Description, Categorie, Prix, Type) VALUES "
                "('2026-12-02', 'Copie', 'Logement', -80.5, 'immédiat')");
    }
    // Never an account, before any answer.
    QCOMPARE(engine::accountNames(folder.compte()), QStringList{"Courant"});

    ScriptedDialogs dialogs;
    SyncSession session(dialogs);
    dialogs.answers = {Dialogs::Answer::No};
    // False, since nothing was merged; yet the copy has left the account folder.
    QVERIFY(!session.mergeConflictCopies(nullptr));
    QVERIFY(!QFileInfo::exists(copy));
    QCOMPARE(engine::accountNames(folder.compte()), QStringList{"Courant"});
    const QStringList said = dialogs.texts(QStringLiteral("information"));
    QCOMPARE(said.size(), 1);
    QVERIFY2(said.first().contains(name) && said.first().contains(QStringLiteral("mise de côté")),
             qPrintable(said.first()));
    QCOMPARE(engine::ConflictCopyMerge::setAsideCopies().size(), 1);

    SyncWindow window(session, dialogs, nullptr);
    window.ShowModal();
    auto* label = controlOf<QLabel>(window, "LabelCopies");
    // isHidden() looks at the label's own state. isVisible() would be false here in any case, as
    // the window itself is not shown.
    QVERIFY(!label->isHidden());
    QVERIFY2(label->text().contains(name), qPrintable(label->text()));
    // Offered again: merged, then removed.
    dialogs.answers = {Dialogs::Answer::Yes, Dialogs::Answer::Yes};
    QSignalSpy replaced(&session, &SyncSession::dataReplaced);
    controlOf<QPushButton>(window, "BtnCopies")->click();
    QCOMPARE(replaced.size(), 1);
    SQLite::Database db(folder.file(QStringLiteral("Data/Compte/Courant.DB")).toStdString(),
                        SQLite::OPEN_READONLY);
    // Exactly one: the row of the copy is neither lost nor added twice.
    QCOMPARE(db.execAndGet("SELECT count(*) FROM Operations WHERE Description = 'Copie'").getInt(),
             1);
    QVERIFY(engine::ConflictCopyMerge::setAsideCopies().isEmpty());
    QVERIFY(label->isHidden());
}

QTEST_MAIN(TestSyncWindow)
#include "tst_SyncWindow.moc"
