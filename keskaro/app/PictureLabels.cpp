/*
 * Fills a window with the program's picture and lays white texts over it at fixed pixel positions.
 * showPicture() sizes the label and the window to the pixmap, then hands the label to
 * addPictureLabels() as parent of the texts. Their coordinates therefore count from the picture's
 * corner.
 */
#include "PictureLabels.h"
#include "KeskaroVersion.h"
#include "Picture.h"

#include <QLabel>
#include <QPixmap>

namespace {
const QString AuthorLine = QStringLiteral("L'équipe Keskaro - 2001");
const QString AuthorMail = QStringLiteral("keskaro@example.org");

// Call it before the parent is shown: a child added to a visible widget stays hidden until show()
// is called on it, and nothing here does that.
QLabel* whiteLabel(QWidget* parent, const char* name, const QString& text, const QFont& font, int x,
                   int y) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setFont(font);
    label->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    label->setAttribute(Qt::WA_TranslucentBackground);
    label->move(x, y);
    // Comes after setFont(), since the size is computed from the text in the current font.
    label->adjustSize();
    return label;
}

QFont titleFont(int pixelSize) {
    QFont font(QStringLiteral("Arial Black"));
    font.setStyleHint(QFont::SansSerif);
    font.setWeight(QFont::Black);
    // A size in pixels, not points, keeps the text in step with the pixel positions on the
    // picture.
    font.setPixelSize(pixelSize);
    return font;
}

QFont smallBoldFont() {
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setStyleHint(QFont::SansSerif);
    font.setBold(true);
    font.setPixelSize(11);
    return font;
}
} // namespace

PictureLabels addPictureLabels(QWidget* picture) {
    PictureLabels labels;
    labels.Label1 =
        whiteLabel(picture, "Label1", QStringLiteral("Keskaro"), titleFont(19), 119, 16);
    labels.Label2 = whiteLabel(picture, "Label2", QStringLiteral(KESKARO_VERSION_SHORT),
                               titleFont(16), 172, 40);
    labels.Label4 = whiteLabel(picture, "Label4", AuthorMail, smallBoldFont(), 161, 194);
    labels.Label3 = whiteLabel(picture, "Label3", AuthorLine, smallBoldFont(), 142, 212);
    return labels;
}

PictureLabels showPicture(QWidget* window, QLabel* image) {
    const QPixmap picture = keskaroPicture();
    image->setObjectName(QStringLiteral("Image1"));
    image->setPixmap(picture);
    image->setGeometry(QRect(QPoint(0, 0), picture.size()));
    window->setFixedSize(picture.size());
    return addPictureLabels(image);
}
