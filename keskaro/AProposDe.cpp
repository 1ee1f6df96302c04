/*
 * Builds a fixed-size window filled by one picture with labels laid over it, which closes on a
 * click; ShowModal hands the dialog to Dialogs to run it.
 */
#include "AProposDe.h"

#include "ClickableLabel.h"
#include "Dialogs.h"
#include "Picture.h"
#include "PictureLabels.h"

TForm18::TForm18(Dialogs& dialogs, QWidget* parent) : QDialog(parent), m_dialogs(dialogs) {
    setObjectName(QStringLiteral("Form18"));
    setWindowTitle(QStringLiteral("A propos de Keskaro"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);

    const QPixmap picture = keskaroPicture();
    // Created with the dialog as parent, so Qt deletes it along with the window.
    Image1 = new ClickableLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setPixmap(picture);
    Image1->setGeometry(QRect(QPoint(0, 0), picture.size()));
    // Label and window both take the picture's size, so another picture resizes the box without
    // further change.
    setFixedSize(picture.size());

    const PictureLabels labels = addPictureLabels(Image1);
    Label1 = labels.Label1;
    Label2 = labels.Label2;
    Label3 = labels.Label3;
    Label4 = labels.Label4;

    // Esc closes it as any dialog; a click on the picture too.
    connect(Image1, &ClickableLabel::clicked, this, &QDialog::accept);
    connect(Image1, &ClickableLabel::doubleClicked, this, &QDialog::accept);
}

int TForm18::ShowModal() {
    return m_dialogs.exec(*this);
}
