/*
 * Paints an evening landscape with a balance curve, coins and a euro mark, and builds the fonts
 * that go with it. paintPicture() lays everything down from back to front with one painter, so the
 * order of its steps decides what covers what. smoothCurve() makes the open lines, and areaBelow()
 * closes them into shapes that can be filled. The image is painted on first use and then kept.
 */
#include "Picture.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <array>
#include <vector>

namespace {

// A smooth curve through the points, with its area down to the bottom edge.
QPainterPath smoothCurve(const std::vector<QPointF>& points) {
    // Needs at least one point, as front() of an empty vector is undefined.
    QPainterPath path(points.front());
    for (size_t i = 1; i < points.size(); ++i) {
        const QPointF a = points[i - 1];
        const QPointF b = points[i];
        // Both control points lie halfway across, each at the height of its own end: from (0, 100)
        // to (40, 60) they are (20, 100) and (20, 60). The curve is therefore level at every
        // point, joins without a kink and never overshoots the two heights.
        const qreal mid = (a.x() + b.x()) / 2;
        path.cubicTo(QPointF(mid, a.y()), QPointF(mid, b.y()), b);
    }
    return path;
}

QPainterPath areaBelow(QPainterPath curve, qreal bottom) {
    // Both ends are read before the first lineTo() moves the current position. The path is a copy,
    // so the caller can still stroke its open curve.
    const QPointF end = curve.currentPosition();
    const QPointF start = curve.elementAt(0);
    curve.lineTo(end.x(), bottom);
    curve.lineTo(start.x(), bottom);
    curve.closeSubpath();
    return curve;
}

void paintCoin(QPainter& p, const QPointF& centre, qreal rx, qreal ry, qreal thickness) {
    const QColor edge(176, 138, 58);
    const QColor face(224, 189, 104);
    const QRectF top(centre.x() - rx, centre.y() - ry, 2 * rx, 2 * ry);
    // The edge of the coin: the lower half of the ellipse pulled down by its thickness.
    QPainterPath side;
    side.moveTo(top.left(), centre.y());
    // Angles run counter-clockwise from the right: this arc goes from the left through the bottom
    // to the right, and the second one returns along the lower rim of the face. With centre y 236,
    // ry 7 and thickness 5, the face ends at 243 and the edge at 248.
    side.arcTo(top.translated(0, thickness), 180, 180);
    side.lineTo(top.right(), centre.y());
    side.arcTo(top, 0, -180);
    side.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(edge);
    p.drawPath(side);

    QLinearGradient shine(top.topLeft(), top.bottomRight());
    shine.setColorAt(0, face.lighter(118));
    shine.setColorAt(1, face.darker(108));
    p.setBrush(shine);
    p.setPen(QPen(edge.darker(110), 0.8));
    p.drawEllipse(top);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(255, 240, 200, 150), 0.8));
    p.drawEllipse(top.adjusted(rx * 0.22, ry * 0.22, -rx * 0.22, -ry * 0.22));
}

QImage paintPicture() {
    // The pixels start uninitialised, so the opaque sky has to be painted first, over the whole
    // rectangle.
    QImage image(KeskaroPictureWidth, KeskaroPictureHeight, QImage::Format_ARGB32_Premultiplied);
    // The landscape is placed by fractions of the size, but the coins and the mark by fixed
    // pixels, so a new size moves only the landscape.
    const qreal w = image.width();
    const qreal h = image.height();
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);

    // A calm evening sky, deep blue above and sea green below.
    QLinearGradient sky(0, 0, w * 0.35, h);
    sky.setColorAt(0, QColor(20, 42, 74));
    sky.setColorAt(0.6, QColor(29, 78, 103));
    sky.setColorAt(1, QColor(34, 104, 112));
    p.fillRect(image.rect(), sky);

    // A soft light in the upper right corner.
    QRadialGradient glow(QPointF(w * 0.85, h * 0.17), h * 0.42);
    glow.setColorAt(0, QColor(255, 214, 150, 46));
    glow.setColorAt(0.5, QColor(255, 214, 150, 12));
    // Beyond its radius the gradient keeps its last colour, here fully transparent, so filling the
    // whole image leaves the rest of the sky unchanged.
    glow.setColorAt(1, QColor(255, 214, 150, 0));
    p.fillRect(image.rect(), glow);

    // Far hills, then the rising line of the balance with its light area.
    const QPainterPath hills = smoothCurve({{0, h * 0.62},
                                            {w * 0.2, h * 0.55},
                                            {w * 0.45, h * 0.63},
                                            {w * 0.72, h * 0.52},
                                            {w, h * 0.58}});
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 16));
    p.drawPath(areaBelow(hills, h));

    const std::vector<QPointF> balance = {
        {0, h * 0.7},        {w * 0.14, h * 0.64}, {w * 0.28, h * 0.67}, {w * 0.44, h * 0.55},
        {w * 0.6, h * 0.58}, {w * 0.78, h * 0.42}, {w, h * 0.34}};
    const QPainterPath line = smoothCurve(balance);
    QLinearGradient under(0, h * 0.46, 0, h);
    under.setColorAt(0, QColor(140, 214, 205, 70));
    under.setColorAt(1, QColor(140, 214, 205, 0));
    p.setBrush(under);
    p.drawPath(areaBelow(line, h));
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(190, 240, 232, 190), 2.0, Qt::SolidLine, Qt::RoundCap));
    // The open line is stroked, not the closed area, which would also be outlined down the sides
    // and along the bottom.
    p.drawPath(line);
    p.setPen(Qt::NoPen);
    // The first and last points lie on the picture's edges and get no dot, which leaves five of
    // the seven. The dark disc goes first, so that a rim of 1.4 pixels sets the light one off from
    // the line.
    for (size_t i = 1; i + 1 < balance.size(); ++i) {
        p.setBrush(QColor(20, 42, 74));
        p.drawEllipse(balance[i], 3.6, 3.6);
        p.setBrush(QColor(214, 248, 240));
        p.drawEllipse(balance[i], 2.2, 2.2);
    }

    // The ground: a darker band that carries the white lines of text.
    const QPainterPath ground =
        smoothCurve({{0, h * 0.76}, {w * 0.3, h * 0.7}, {w * 0.62, h * 0.75}, {w, h * 0.69}});
    QLinearGradient groundShade(0, h * 0.69, 0, h);
    groundShade.setColorAt(0, QColor(14, 36, 58, 190));
    groundShade.setColorAt(1, QColor(10, 26, 44, 235));
    p.setBrush(groundShade);
    p.drawPath(areaBelow(ground, h));
    p.setPen(QPen(QColor(255, 255, 255, 40), 1.0));
    p.setBrush(Qt::NoBrush);
    p.drawPath(ground);

    // A small pile of coins, bottom left.
    const std::array<QPointF, 4> coins = {QPointF(58, 236), QPointF(58, 227), QPointF(58, 218),
                                          QPointF(88, 240)};
    // The pile is painted from the bottom up, 9 pixels a step, so each coin covers part of the one
    // beneath. The single coin comes last and stands in front.
    for (const QPointF& c : coins)
        paintCoin(p, c, 19, 7, 5);

    // A mark beside the name: a ring with the euro sign.
    const QRectF mark(74, 14, 38, 38);
    p.setPen(QPen(QColor(255, 255, 255, 200), 2.0));
    p.setBrush(QColor(255, 255, 255, 28));
    p.drawEllipse(mark);
    QFont euro = pictureTitleFont(22);
    p.setFont(euro);
    p.setPen(QColor(255, 255, 255, 230));
    p.drawText(mark, Qt::AlignCenter, QStringLiteral("€"));

    // Ends the painting before the image is handed out, so that no painter is still active on it.
    p.end();
    return image;
}

} // namespace

QImage keskaroPictureImage() {
    // The first call paints and later ones share the result. It draws text, so the QGuiApplication
    // must exist by then.
    static const QImage image = paintPicture();
    return image;
}

QPixmap keskaroPicture() {
    return QPixmap::fromImage(keskaroPictureImage());
}

QFont pictureTitleFont(int pixelSize) {
    QFont font;
    font.setFamilies({QStringLiteral("Arial Black"), QStringLiteral("Liberation Sans"),
                      QStringLiteral("DejaVu Sans")});
    // Sizes are in pixels, not points, so the text keeps its proportion to the picture whatever
    // the screen's resolution.
    font.setPixelSize(pixelSize);
    font.setWeight(QFont::Black);
    return font;
}

QFont pictureSmallFont() {
    QFont font;
    font.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Liberation Sans"),
                      QStringLiteral("DejaVu Sans")});
    font.setPixelSize(11);
    font.setBold(true);
    return font;
}
