#pragma once

#include <QString>
#include <QStringList>

class QDialog;
class QPrinter;
class QWidget;

// Every message box, input box and modal window goes through this seam, so that
// tests can answer them in advance instead of blocking on a modal loop.
class Dialogs {
public:
    enum class Answer { Ok, Cancel, Yes, No };

    virtual ~Dialogs() = default;
    virtual void information(QWidget* parent, const QString& text) = 0;
    virtual void warning(QWidget* parent, const QString& text) = 0;
    virtual void error(QWidget* parent, const QString& text) = 0;
    // A question with the buttons Yes and No.
    virtual Answer question(QWidget* parent, const QString& text) = 0;
    // A confirmation with the buttons OK and Cancel.
    virtual Answer confirm(QWidget* parent, const QString& text) = 0;
    // Whether to save changes before a window closes: Yes and No, Yes the default, so that
    // Enter keeps the work. A seam without such a box asks its plain question.
    virtual Answer saveQuestion(QWidget* parent, const QString& text);
    // An input box; ok is false when the user cancelled.
    virtual QString input(QWidget* parent, const QString& title, const QString& prompt,
                          const QString& initial, bool* ok) = 0;
    // Shows a window modally and gives its result.
    virtual int exec(QDialog& dialog) = 0;
    // The print dialog; false when the user cancelled.
    virtual bool choosePrinter(QWidget* parent, QPrinter& printer) = 0;
    // The dialog that asks where to save a file, starting on the proposed path; filters such
    // as "Document PDF (*.pdf)", the one chosen in selectedFilter. Empty when cancelled,
    // which is all that a seam without such a dialog does. It never asks about replacing
    // a file: the caller does.
    virtual QString saveFileName(QWidget* parent, const QString& title, const QString& proposed,
                                 const QStringList& filters, QString* selectedFilter);
    // A file to open, the dialog starting in folder; empty when the user cancelled.
    // filter: "Relevés (*.ofx *.qif)".
    virtual QString openFile(QWidget* parent, const QString& title, const QString& filter,
                             const QString& folder) = 0;
    // A folder, the dialog starting in folder; empty when the user cancelled, which is all
    // that a seam without such a dialog does.
    virtual QString chooseFolder(QWidget* parent, const QString& title, const QString& folder);
};

// The title of the boxes shown over a widget: the application title, or the title that
// the widget or one of its parents set for its own boxes. The windows added to the
// program's first ones title their boxes with their own name.
QString boxTitle(const QWidget* parent);
void setBoxTitle(QWidget* widget, const QString& title);

// The real boxes: QMessageBox, QInputDialog, QPrintDialog and QDialog::exec().
class QtDialogs : public Dialogs {
public:
    void information(QWidget* parent, const QString& text) override;
    void warning(QWidget* parent, const QString& text) override;
    void error(QWidget* parent, const QString& text) override;
    Answer question(QWidget* parent, const QString& text) override;
    Answer confirm(QWidget* parent, const QString& text) override;
    Answer saveQuestion(QWidget* parent, const QString& text) override;
    QString input(QWidget* parent, const QString& title, const QString& prompt,
                  const QString& initial, bool* ok) override;
    int exec(QDialog& dialog) override;
    bool choosePrinter(QWidget* parent, QPrinter& printer) override;
    QString saveFileName(QWidget* parent, const QString& title, const QString& proposed,
                         const QStringList& filters, QString* selectedFilter) override;
    QString openFile(QWidget* parent, const QString& title, const QString& filter,
                     const QString& folder) override;
    QString chooseFolder(QWidget* parent, const QString& title, const QString& folder) override;
};
