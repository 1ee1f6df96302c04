#pragma once

#include "Dialogs.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <deque>
#include <functional>
#include <utility>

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
