/*
 * Builds a fixed-size modal dialog around the picture and closes it with accept() on a click or
 * double click. showPicture() supplies the pixmap, the texts and the window's size, so no layout
 * is needed here.
 */
#include "AboutBox.h"

#include "ClickableLabel.h"
#include "Dialogs.h"
#include "PictureLabels.h"

AboutBox::AboutBox(Dialogs& dialogs, QWidget* parent) : QDialog(parent), m_dialogs(dialogs) {
    setObjectName(QStringLiteral("Form18"));
    setWindowTitle(QStringLiteral("A propos de Keskaro"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);

    Image1 = new ClickableLabel(this);
    showPicture(this, Image1);

    // Esc closes it as any dialog; a click on the picture too.
    connect(Image1, &ClickableLabel::clicked, this, &QDialog::accept);
    connect(Image1, &ClickableLabel::doubleClicked, this, &QDialog::accept);
}

int AboutBox::ShowModal() {
    return m_dialogs.exec(*this);
}
