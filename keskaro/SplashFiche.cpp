/*
 * Shows the splash: a frameless window of the picture's size, with its labels over the picture, in
 * the middle of the primary screen. Escape asks the program to end.
 */
#include "SplashFiche.h"

#include "Picture.h"
#include "PictureLabels.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QScreen>

TSplashForm::TSplashForm(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("SplashForm"));
    setWindowFlags(Qt::SplashScreen | Qt::FramelessWindowHint);
    // Lets the window take the keyboard focus, which keyPressEvent needs to see Escape.
    setFocusPolicy(Qt::StrongFocus);

    const QPixmap picture = keskaroPicture();
    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setPixmap(picture);
    Image1->setGeometry(QRect(QPoint(0, 0), picture.size()));
    setFixedSize(picture.size());

    const PictureLabels labels = addPictureLabels(Image1);
    Label1 = labels.Label1;
    Label2 = labels.Label2;
    Label3 = labels.Label3;
    Label4 = labels.Label4;

    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void TSplashForm::keyPressEvent(QKeyEvent* event) {
    if (event->key() != Qt::Key_Escape) {
        QWidget::keyPressEvent(event);
        return;
    }
    // quit() has no effect before the event loop runs, so the flag records the request for that
    // case.
    m_endRequested = true;
    QCoreApplication::quit(); // in case the event loop already runs
}
