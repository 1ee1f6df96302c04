/*
 * Stands in for the user: each call appends a Box to one list, then takes its reply from a queue
 * or a callback instead of showing anything. Queues are used front first, so a test fills them in
 * the order the code will ask. Once a queue is empty the reply is a refusal or a cancellation, so
 * an unexpected dialog does not block the test.
 */
#include "ScriptedDialogs.h"

#include <QDialog>

void ScriptedDialogs::information(QWidget* parent, const QString& text) {
    boxes.append({QStringLiteral("information"), text, boxTitle(parent)});
}
void ScriptedDialogs::warning(QWidget* parent, const QString& text) {
    boxes.append({QStringLiteral("warning"), text, boxTitle(parent)});
}
void ScriptedDialogs::error(QWidget* parent, const QString& text) {
    boxes.append({QStringLiteral("error"), text, boxTitle(parent)});
}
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
QString ScriptedDialogs::input(QWidget*, const QString& title, const QString& prompt,
                               const QString& initial, bool* ok) {
    boxes.append({QStringLiteral("input"), title + u'|' + prompt + u'|' + initial, QString()});
    if (inputs.empty()) {
        if (ok)
            *ok = false;
        return {};
    }
    // The text is returned even when accepted is false, so the caller has to look at ok.
    const auto [text, accepted] = inputs.front();
    inputs.pop_front();
    if (ok)
        *ok = accepted;
    return text;
}
// The dialog is known by its object name in the record. Without a callback the result is 0, which
// is QDialog::Rejected.
int ScriptedDialogs::exec(QDialog& dialog) {
    boxes.append({QStringLiteral("exec"), dialog.objectName(), QString()});
    return onExec ? onExec(dialog) : 0;
}
bool ScriptedDialogs::choosePrinter(QWidget*, QPrinter& printer) {
    boxes.append({QStringLiteral("print"), QString(), QString()});
    return onPrint ? onPrint(printer) : false;
}
QString ScriptedDialogs::saveFileName(QWidget*, const QString&, const QString& proposed,
                                      const QStringList& filters, QString* selectedFilter) {
    boxes.append({QStringLiteral("save"), proposed, QString()});
    saveFilters = filters;
    // An empty filter list gives an empty string here, since value(0) does not fail out of range.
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
// Keeps the order of the calls, and returns an empty list for a kind that was not recorded.
QStringList ScriptedDialogs::texts(const QString& kind) const {
    QStringList found;
    for (const Box& box : boxes) {
        if (box.kind == kind)
            found << box.text;
    }
    return found;
}
