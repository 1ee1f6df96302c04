/*
 * Puts the program's message, input, print and file boxes on screen through Qt's modal dialogs and
 * gives their outcome back as plain values. The message boxes take their title from boxTitle(),
 * which looks up the parent chain for a property stored by setBoxTitle(), so a title has to be set
 * before the box opens. The base-class versions defined here are fallbacks that show nothing
 * themselves.
 */
#include "Dialogs.h"

#include "Application.h"
#include "ScreenFit.h"

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>

namespace {
const char* const BoxTitleProperty = "keskaroBoxTitle";
} // namespace

QString boxTitle(const QWidget* parent) {
    // The nearest title wins, starting with the widget itself. A null parent skips the loop and
    // gets the application title.
    for (const QWidget* w = parent; w; w = w->parentWidget()) {
        const QVariant own = w->property(BoxTitleProperty);
        // The test is for a property that was set, not for a filled one: an empty title also ends
        // the search.
        if (own.isValid())
            return own.toString();
    }
    // Otherwise the boxes carry the application title, as the desktop's message boxes do.
    return applicationTitle();
}

void setBoxTitle(QWidget* widget, const QString& title) {
    widget->setProperty(BoxTitleProperty, title);
}

void QtDialogs::information(QWidget* parent, const QString& text) {
    QMessageBox::information(parent, boxTitle(parent), text, QMessageBox::Ok);
}

void QtDialogs::warning(QWidget* parent, const QString& text) {
    QMessageBox::warning(parent, boxTitle(parent), text, QMessageBox::Ok);
}

void QtDialogs::error(QWidget* parent, const QString& text) {
    QMessageBox::critical(parent, boxTitle(parent), text, QMessageBox::Ok);
}

Dialogs::Answer QtDialogs::question(QWidget* parent, const QString& text) {
    // Any result other than Yes counts as No, and No is the default button, so a hasty Enter
    // agrees to nothing.
    return QMessageBox::question(parent, boxTitle(parent), text, QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::No) == QMessageBox::Yes
               ? Answer::Yes
               : Answer::No;
}

Dialogs::Answer QtDialogs::confirm(QWidget* parent, const QString& text) {
    return QMessageBox::question(parent, boxTitle(parent), text,
                                 QMessageBox::Ok | QMessageBox::Cancel,
                                 QMessageBox::Cancel) == QMessageBox::Ok
               ? Answer::Ok
               : Answer::Cancel;
}

Dialogs::Answer Dialogs::saveQuestion(QWidget* parent, const QString& text) {
    // The call is virtual, so the answer comes from whatever question() the derived class
    // supplies.
    return question(parent, text);
}

Dialogs::Answer QtDialogs::saveQuestion(QWidget* parent, const QString& text) {
    return QMessageBox::question(parent, boxTitle(parent), text, QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::Yes) == QMessageBox::Yes
               ? Answer::Yes
               : Answer::No;
}

QString QtDialogs::input(QWidget* parent, const QString& title, const QString& prompt,
                         const QString& initial, bool* ok) {
    // The title is the caller's, without boxTitle(). An empty text may be a real answer, so only
    // ok tells it from a cancel.
    return QInputDialog::getText(parent, title, prompt, QLineEdit::Normal, initial, ok);
}

int QtDialogs::exec(QDialog& dialog) {
    // Has to come before exec(), which returns only once the window is closed.
    fitToScreen(dialog);
    return dialog.exec();
}

bool QtDialogs::choosePrinter(QWidget* parent, QPrinter& printer) {
    QPrintDialog dialog(&printer, parent);
    return dialog.exec() == QDialog::Accepted;
}

QString Dialogs::saveFileName(QWidget*, const QString&, const QString&, const QStringList&,
                              QString*) {
    return {};
}

QString QtDialogs::saveFileName(QWidget* parent, const QString& title, const QString& proposed,
                                const QStringList& filters, QString* selectedFilter) {
    // A proposed "/home/a/b.pdf" opens the dialog in /home/a, and selectFile() below fills in
    // "b.pdf".
    QFileDialog dialog(parent, title, QFileInfo(proposed).absolutePath());
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    dialog.setNameFilters(filters);
    if (selectedFilter && filters.contains(*selectedFilter))
        dialog.selectNameFilter(*selectedFilter);
    dialog.selectFile(QFileInfo(proposed).fileName());
    // The extension of the name follows the type chosen in the list.
    const auto suffixOf = [](const QString& filter) {
        // For "Document PDF (*.pdf)" dot is 13, mid(16) gives "pdf)" and chopped(1) leaves "pdf".
        // A filter without "(*." gives an empty suffix.
        const qsizetype dot = filter.lastIndexOf(QStringLiteral("(*."));
        return dot < 0 ? QString() : filter.mid(dot + 3).chopped(1);
    };
    dialog.setDefaultSuffix(suffixOf(dialog.selectedNameFilter()));
    // The handler uses locals by reference; they are alive whenever it runs, since the user
    // changes the filter while exec() below is running.
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, [&](const QString& filter) {
        const QString suffix = suffixOf(filter);
        dialog.setDefaultSuffix(suffix);
        const QStringList typed = dialog.selectedFiles();
        // Only the last extension is replaced: "bilan.2022.csv" becomes "bilan.2022.pdf" when the
        // PDF filter is chosen.
        if (!typed.isEmpty() && !suffix.isEmpty())
            dialog.selectFile(QFileInfo(typed.first()).completeBaseName() + u'.' + suffix);
    });
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    // Written only after acceptance, so a cancel leaves the caller's filter as it was.
    if (selectedFilter)
        *selectedFilter = dialog.selectedNameFilter();
    return dialog.selectedFiles().first();
}

QString Dialogs::chooseFolder(QWidget*, const QString&, const QString&) {
    return {};
}

QString QtDialogs::chooseFolder(QWidget* parent, const QString& title, const QString& folder) {
    return QFileDialog::getExistingDirectory(parent, title, folder);
}

QString QtDialogs::openFile(QWidget* parent, const QString& title, const QString& filter,
                            const QString& folder) {
    // Qt takes the folder before the filter, the reverse of this method. Both are strings, so a
    // swap would still compile.
    return QFileDialog::getOpenFileName(parent, title, folder, filter);
}
