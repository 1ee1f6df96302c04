#include "ScreenFit.h"

#include <QScreen>
#include <QStyle>
#include <QWidget>

namespace {
QMargins frameMargins(const QWidget& window) {
    // A window shown before knows its frame; one never shown takes its parent's, which the
    // same desktop draws the same way.
    for (const QWidget* w = &window; w;
         w = w->parentWidget() ? w->parentWidget()->window() : nullptr) {
        const QRect frame = w->frameGeometry();
        const QRect inner = w->geometry();
        if (frame != inner)
            return {inner.left() - frame.left(), inner.top() - frame.top(),
                    frame.right() - inner.right(), frame.bottom() - inner.bottom()};
    }
    const int title = window.style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &window);
    return {4, title + 4, 4, 4};
}
} // namespace

void fitToScreen(QWidget& window) {
    const QScreen* screen = window.screen();
    if (!screen)
        return;
    fitToArea(window, screen->availableGeometry(), frameMargins(window));
}

void fitToArea(QWidget& window, const QRect& available, const QMargins& frame) {
    const QSize room = available.marginsRemoved(frame).size();
    if (room.isEmpty())
        return;
    const QSize minimum = window.minimumSize();
    if (minimum.width() > room.width() || minimum.height() > room.height())
        window.setMinimumSize(minimum.boundedTo(room));
    // A window never resized by the program takes its size hint when it shows.
    const QSize natural = window.testAttribute(Qt::WA_Resized)
                              ? window.size()
                              : window.sizeHint().expandedTo(window.minimumSize());
    if (natural.width() > room.width() || natural.height() > room.height())
        window.resize(natural.boundedTo(room));
    // A window already placed is moved back inside the area; one shown for the first time
    // is centred by Qt within it.
    if (window.testAttribute(Qt::WA_Moved)) {
        // A window's position is that of its frame.
        QRect outer(window.pos(), window.size().grownBy(frame));
        outer.moveLeft(
            qBound(available.left(), outer.left(), available.right() - outer.width() + 1));
        outer.moveTop(
            qBound(available.top(), outer.top(), available.bottom() - outer.height() + 1));
        window.move(outer.topLeft());
    }
}
