#pragma once

#include "Named.h"

#include <QLabel>
#include <QPoint>
#include <QRect>
#include <QSize>

// The windows are laid out in the pixel places of a small 8-point desktop font. This
// desktop's fonts are larger, so every place and size is scaled by the ratio of the
// application font's text widths to that font's, never below 1: texts are never cut.
namespace Geometry {
double scale();
int px(int value);
QRect rect(int x, int y, int width, int height);
QSize size(int width, int height);
QPoint point(int x, int y);

// A label (or a kind of QLabel) named for the tests, its top-left corner at `at` in the
// parent's pixels, fitted to its text. A design place is given through point() or px();
// a place that follows another control, as it is.
template <typename Label = QLabel>
Label* label(QWidget* parent, const char* name, const QString& text, QPoint at) {
    auto* l = named(new Label(text, parent), name);
    l->move(at);
    l->adjustSize();
    return l;
}
} // namespace Geometry
