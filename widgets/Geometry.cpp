#include "Geometry.h"

#include <QApplication>
#include <QFontMetrics>
#include <algorithm>
#include <cmath>

namespace Geometry {

double scale() {
    // Width of a reference text in the 8-point font the places were designed for.
    constexpr double designWidth = 66.0;
    const QFontMetrics metrics(QApplication::font());
    const double width = metrics.horizontalAdvance(QStringLiteral("différé fin mois"));
    return std::max(1.0, width / designWidth);
}

int px(int value) {
    return static_cast<int>(std::lround(value * scale()));
}

QRect rect(int x, int y, int width, int height) {
    return QRect(px(x), px(y), px(width), px(height));
}

QSize size(int width, int height) {
    return QSize(px(width), px(height));
}

QPoint point(int x, int y) {
    return QPoint(px(x), px(y));
}

} // namespace Geometry
