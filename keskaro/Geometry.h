#pragma once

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
} // namespace Geometry
