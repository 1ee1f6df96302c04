#pragma once

#include <QMargins>
#include <QRect>

class QWidget;

// Keeps a window inside the area of its screen that windows may take (the desktop less its
// panels), its frame included: a window larger than that area is brought down to it, its
// minimum size with it, and moved inside it. A window that fits is left as it is. Called
// before a window is shown.
void fitToScreen(QWidget& window);
// The same within a given area, for a frame of the given margins.
void fitToArea(QWidget& window, const QRect& available, const QMargins& frame);
