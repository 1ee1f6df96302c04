/*
 * Shows the picture in a frameless window centred on the primary screen and records an Esc press.
 * The flag is read through endRequested() once start-up is over.
 */
#include "SplashScreen.h"

#include "PictureLabels.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QScreen>

SplashScreen::SplashScreen(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("SplashForm"));
    setWindowFlags(Qt::SplashScreen | Qt::FramelessWindowHint);
    // Lets the window take keyboard focus, without which keyPressEvent() would get nothing.
    setFocusPolicy(Qt::StrongFocus);

    Image1 = new QLabel(this);
    showPicture(this, Image1);

    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void SplashScreen::keyPressEvent(QKeyEvent* event) {
    if (event->key() != Qt::Key_Escape) {
        QWidget::keyPressEvent(event);
        return;
    }
    // quit() has no effect before the event loop runs, so the flag carries the request until then.
    m_endRequested = true;
    QCoreApplication::quit(); // in case the event loop already runs
}
