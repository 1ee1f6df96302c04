#pragma once

#include "Conventions.h"
#include "Dialogs.h"
#include "MainContext.h"
#include "ModelesListes.h"

#include <QDate>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <deque>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

// A control of a window by its object name, among the window's own descendants: the
// windows it parents may be found, but are not searched. Throws when there is none, so the test
// fails with the name instead of crashing.
QObject* findControl(const QObject& window, const QString& name);
template <typename T> T* controlOf(const QObject& window, const char* name) {
    T* control = dynamic_cast<T*>(findControl(window, QString::fromLatin1(name)));
    if (!control)
        throw std::runtime_error(std::string("control of another type: ") + name);
    return control;
}
template <typename T> T* controlOf(const QObject* window, const char* name) {
    return controlOf<T>(*window, name);
}
template <typename T, typename W> T* controlOf(const std::unique_ptr<W>& window, const char* name) {
    return controlOf<T>(*window, name);
}

// A temporary program folder with a fresh data tree, laid by the same code as the
// install step; the store's paths and the database "Compte" point at it while it lives.
class TempProgramFolder {
public:
    explicit TempProgramFolder(bool withData = true);
    ~TempProgramFolder();
    QString path() const { return m_dir.path(); }
    QString compte() const; // Data/Compte
    QString file(const QString& relative) const;

    // Adds a row to an account table by plain SQL (fixtures only).
    struct Row {
        QString val;
        QDate date;
        QString description;
        QString categorie;
        double prix = 0;
        QString type = QStringLiteral("immédiat");
    };
    void addRows(const QString& account, const QList<Row>& rows) const;
    void createAccount(const QString& account) const;
    int rowCount(const QString& account) const;

private:
    QTemporaryDir m_dir;
};

// Sets the desktop's decimal separator for the life of the object, then restores the
// previous conventions.
class ScopedConventions {
public:
    explicit ScopedConventions(QChar decimalSeparator);
    ~ScopedConventions();
    ScopedConventions(const ScopedConventions&) = delete;
    ScopedConventions& operator=(const ScopedConventions&) = delete;

private:
    store::Conventions m_saved;
};

// Sets the store's clock for the life of the object.
class FixedToday {
public:
    explicit FixedToday(const QDate& date);
    ~FixedToday();
};

// Answers message boxes, input boxes and modal windows in advance, and records them.
class ScriptedDialogs : public Dialogs {
public:
    struct Box {
        QString kind; // "information", "warning", "error", "question", "confirm", "input", "exec",
                      // "print", "save", "file"
        QString text;
        QString title; // of a message box: what the real one would carry (boxTitle)
    };
    QList<Box> boxes;
    std::deque<Answer> answers;                  // for question/confirm; default No/Cancel
    std::deque<std::pair<QString, bool>> inputs; // text, ok; default cancelled
    std::function<int(QDialog&)> onExec;         // runs instead of a modal loop; default 0
    std::function<bool(QPrinter&)> onPrint;      // default: cancelled
    std::deque<QString> saveNames;               // paths chosen to save to; default cancelled
    QString saveFilter;                          // the filter chosen; empty: the first
    QStringList saveFilters;                     // those the last save dialog offered
    std::deque<QString> files;                   // for openFile; default cancelled
    QStringList openFolders;                     // where each openFile started

    void information(QWidget* parent, const QString& text) override;
    void warning(QWidget* parent, const QString& text) override;
    void error(QWidget* parent, const QString& text) override;
    Answer question(QWidget* parent, const QString& text) override;
    Answer confirm(QWidget* parent, const QString& text) override;
    QString input(QWidget*, const QString& title, const QString& prompt, const QString& initial,
                  bool* ok) override;
    int exec(QDialog& dialog) override;
    bool choosePrinter(QWidget*, QPrinter& printer) override;
    // Records "save" with the proposed path and the filters offered.
    QString saveFileName(QWidget*, const QString& title, const QString& proposed,
                         const QStringList& filters, QString* selectedFilter) override;
    QString openFile(QWidget*, const QString& title, const QString& filter,
                     const QString& folder) override;

    QStringList texts(const QString& kind) const;
    void clear() { boxes.clear(); }
};

// The main window as a window tested alone sees it: the accounts as set, the folder's
// categories (read when asked), both debit kinds, no franc echo unless asked; commands do
// nothing.
class FakeMain : public MainContext {
public:
    FakeMain();
    ~FakeMain() override;
    bool francs = false;
    void setComptes(const QStringList& comptes); // "Courant" until then
    store::ModeleListe& modeleComptes() override { return *m_comptes; }
    store::ModeleListe& modeleCategories() override;
    QStringList accounts() const override;
    QStringList categories() const override;
    QStringList debitKinds() const override;
    bool francDisplay() const override { return francs; }
    bool alwaysOnTop() const override { return false; }
    void SauvDescPerso(const QString&) override {}
    void RefreshComboDes() override {}
    void reloadAccounts() override {}
    void setCategories(const QStringList&) override {}

private:
    std::unique_ptr<store::ModeleListe> m_comptes;
    std::unique_ptr<store::ModeleCategories> m_categories;
};
