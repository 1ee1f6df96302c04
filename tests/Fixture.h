#pragma once

#include "Dialogs.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <deque>
#include <functional>
#include <memory>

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
                      // "print", "save"
        QString text;
    };
    QList<Box> boxes;
    std::deque<Answer> answers;                  // for question/confirm; default No/Cancel
    std::deque<std::pair<QString, bool>> inputs; // text, ok; default cancelled
    std::function<int(QDialog&)> onExec;         // runs instead of a modal loop; default 0
    std::function<bool(QPrinter&)> onPrint;      // default: cancelled
    std::deque<QString> fileNames;               // for saveFileName; default cancelled

    void information(QWidget*, const QString& text) override;
    void warning(QWidget*, const QString& text) override;
    void error(QWidget*, const QString& text) override;
    Answer question(QWidget*, const QString& text) override;
    Answer confirm(QWidget*, const QString& text) override;
    QString input(QWidget*, const QString& title, const QString& prompt, const QString& initial,
                  bool* ok) override;
    int exec(QDialog& dialog) override;
    bool choosePrinter(QWidget*, QPrinter& printer) override;
    QString saveFileName(QWidget*, const QString& title, const QString& kinds) override;

    QStringList texts(const QString& kind) const;
    void clear() { boxes.clear(); }
};
