#include "Fixture.h"

#include "Conventions.h"
#include "DataTree.h"
#include "Database.h"
#include "Money.h"
#include "Paths.h"
#include "Settings.h"
#include "Table.h"

#include <QDialog>
#include <QDir>
#include <QMainWindow>
#include <SQLiteCpp/SQLiteCpp.h>
#include <stdexcept>

// With withData false the folder stays empty, but the store's paths still point at it.
TempProgramFolder::TempProgramFolder(bool withData) {
    if (!m_dir.isValid())
        throw std::runtime_error("no temporary folder");
    if (withData)
        store::layDataTree(m_dir.path());
    // The program folder is set before compteFolder() is asked for, so the database is registered
    // under the temporary folder.
    store::Paths::setProgramFolder(m_dir.path());
    store::Databases::registerDatabase(store::DatabaseCompte, store::Paths::compteFolder());
}

// The path is withdrawn first: m_dir is a member, so it removes the folder from disk only after
// this body has run.
TempProgramFolder::~TempProgramFolder() {
    store::Paths::setProgramFolder(QString());
}

QString TempProgramFolder::compte() const {
    return file(QStringLiteral("Data/Compte"));
}

// Only joins the path and does not check that the file exists.
QString TempProgramFolder::file(const QString& relative) const {
    return QDir(m_dir.path()).filePath(relative);
}

// The account's name is the file's name: "Courant" becomes Data/Compte/Courant.DB.
void TempProgramFolder::createAccount(const QString& account) const {
    store::createAccountTable(QDir(compte()).filePath(account + QStringLiteral(".DB")));
}

// The table must exist already, because opening with OPEN_READWRITE alone throws on a missing file
// instead of creating it.
void TempProgramFolder::addRows(const QString& account, const QList<Row>& rows) const {
    SQLite::Database db(QDir(compte()).filePath(account + QStringLiteral(".DB")).toStdString(),
                        SQLite::OPEN_READWRITE);
    // If a row fails, the exception leaves before commit and the transaction rolls back, so either
    // the whole list is added or none of it.
    SQLite::Transaction transaction(db);
    SQLite::Statement insert(db, "INSERT INTO Operations (Val, Date, Description, Categorie, Prix, "
                                 "Type) VALUES (?,?,?,?,?,?)");
    for (const Row& row : rows) {
        // A null val is stored as NULL, an empty one as empty text. NULL has to be bound
        // explicitly because reset() keeps the bindings: after a row with val "x", a null one
        // would otherwise store "x" again.
        if (row.val.isNull())
            insert.bind(1);
        else
            insert.bind(1, row.val.toStdString());
        insert.bind(2, store::isoDate(row.date).toStdString());
        insert.bind(3, row.description.toStdString());
        insert.bind(4, row.categorie.toStdString());
        insert.bind(5, row.prix);
        insert.bind(6, row.type.toStdString());
        insert.exec();
        // The statement must be reset before it can be bound and run for the next row.
        insert.reset();
    }
    transaction.commit();
}

// Opened read-only, so counting cannot create or alter the table; a missing file throws.
int TempProgramFolder::rowCount(const QString& account) const {
    SQLite::Database db(QDir(compte()).filePath(account + QStringLiteral(".DB")).toStdString(),
                        SQLite::OPEN_READONLY);
    return db.execAndGet("SELECT count(*) FROM Operations").getInt();
}

ScopedConventions::ScopedConventions(QChar decimalSeparator) : m_saved(store::conventions()) {
    // Working on a copy leaves the other conventions as they were. Nested objects unwind
    // correctly, each giving back what it found.
    store::Conventions changed = m_saved;
    changed.decimalSeparator = decimalSeparator;
    store::setConventions(changed);
}

ScopedConventions::~ScopedConventions() {
    store::setConventions(m_saved);
}

FixedToday::FixedToday(const QDate& date) {
    store::Clock::setToday([date]() { return date; });
}

FixedToday::~FixedToday() {
    store::Clock::setToday({});
}

void ScriptedDialogs::information(QWidget* parent, const QString& text) {
    boxes.append({QStringLiteral("information"), text, boxTitle(parent)});
}
void ScriptedDialogs::warning(QWidget* parent, const QString& text) {
    boxes.append({QStringLiteral("warning"), text, boxTitle(parent)});
}
void ScriptedDialogs::error(QWidget* parent, const QString& text) {
    boxes.append({QStringLiteral("error"), text, boxTitle(parent)});
}
// The box is recorded even when no answer is left. question and confirm draw on the same queue in
// call order: with one answer queued, a question takes it and a following confirm gets Cancel.
Dialogs::Answer ScriptedDialogs::question(QWidget* parent, const QString& text) {
    boxes.append({QStringLiteral("question"), text, boxTitle(parent)});
    if (answers.empty())
        return Answer::No;
    const Answer a = answers.front();
    answers.pop_front();
    return a;
}
Dialogs::Answer ScriptedDialogs::confirm(QWidget* parent, const QString& text) {
    boxes.append({QStringLiteral("confirm"), text, boxTitle(parent)});
    if (answers.empty())
        return Answer::Cancel;
    const Answer a = answers.front();
    answers.pop_front();
    return a;
}
// Title, prompt and initial text are recorded as one string, "title|prompt|initial", which is what
// a test must compare with.
QString ScriptedDialogs::input(QWidget*, const QString& title, const QString& prompt,
                               const QString& initial, bool* ok) {
    boxes.append({QStringLiteral("input"), title + u'|' + prompt + u'|' + initial, QString()});
    if (inputs.empty()) {
        if (ok)
            *ok = false;
        return {};
    }
    const auto [text, accepted] = inputs.front();
    inputs.pop_front();
    if (ok)
        *ok = accepted;
    return text;
}
int ScriptedDialogs::exec(QDialog& dialog) {
    boxes.append({QStringLiteral("exec"), dialog.objectName(), QString()});
    return onExec ? onExec(dialog) : 0;
}
bool ScriptedDialogs::choosePrinter(QWidget*, QPrinter& printer) {
    boxes.append({QStringLiteral("print"), QString(), QString()});
    return onPrint ? onPrint(printer) : false;
}
// The filter is reported before the name is chosen, so the caller receives one even when the
// dialog counts as cancelled.
QString ScriptedDialogs::saveFileName(QWidget*, const QString&, const QString& proposed,
                                      const QStringList& filters, QString* selectedFilter) {
    boxes.append({QStringLiteral("save"), proposed, QString()});
    saveFilters = filters;
    if (selectedFilter)
        *selectedFilter = saveFilter.isEmpty() ? filters.value(0) : saveFilter;
    if (saveNames.empty())
        return {};
    const QString name = saveNames.front();
    saveNames.pop_front();
    return name;
}
QString ScriptedDialogs::openFile(QWidget*, const QString& title, const QString&,
                                  const QString& folder) {
    boxes.append({QStringLiteral("file"), title, QString()});
    openFolders << folder;
    if (files.empty())
        return {};
    const QString file = files.front();
    files.pop_front();
    return file;
}
QStringList ScriptedDialogs::texts(const QString& kind) const {
    QStringList found;
    for (const Box& box : boxes) {
        if (box.kind == kind)
            found << box.text;
    }
    return found;
}

namespace {
// Names that only the test changes.
class ListeDonnee : public store::ModeleListe {
public:
    // Reloading does nothing, so the names given to setNoms stay when a window asks for a refresh.
    void recharger() override {}
};
} // namespace

FakeMain::FakeMain() : m_comptes(std::make_unique<ListeDonnee>()) {
    m_comptes->setNoms({QStringLiteral("Courant")});
}

FakeMain::~FakeMain() = default;

void FakeMain::setComptes(const QStringList& comptes) {
    m_comptes->setNoms(comptes);
}

QStringList FakeMain::accounts() const {
    return m_comptes->noms();
}

store::ModeleListe& FakeMain::modeleCategories() {
    // Made when a window first asks, in the program folder of the test.
    if (!m_categories)
        m_categories = std::make_unique<store::ModeleCategories>();
    else
        m_categories->recharger();
    // Later calls reload the same object rather than replace it, so a reference handed out earlier
    // stays valid as long as this FakeMain lives.
    return *m_categories;
}

// Asks the settings at each call and does not go through the model above.
QStringList FakeMain::categories() const {
    return store::Settings::categories();
}

QStringList FakeMain::debitKinds() const {
    return {store::TypeImmediat, store::TypeDiffere};
}

// Searches level by level and returns the first match in child order. The window itself is never
// compared with the name.
QObject* findControl(const QObject& window, const QString& name) {
    // Breadth first, so the window's own control wins over a deeper one of the same name.
    QList<const QObject*> level{&window};
    while (!level.isEmpty()) {
        QList<const QObject*> next;
        for (const QObject* parent : level) {
            for (QObject* child : parent->children()) {
                if (child->objectName() == name)
                    return child;
                // A child dialog or main window can be found by its own name, but its children are
                // not queued: a button inside a child dialog is not found from the parent. The
                // starting window is searched even if it is a dialog, since this test applies to
                // children only.
                if (!qobject_cast<QDialog*>(child) && !qobject_cast<QMainWindow*>(child))
                    next << child;
            }
        }
        level = next;
    }
    throw std::runtime_error("no control named " + name.toStdString());
}
