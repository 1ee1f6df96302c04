#include "Picture.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

namespace {
constexpr int Width = 400;
constexpr int Height = 271;
const QColor Gold(236, 190, 80);

void drawCoin(QPainter& p, QPointF centre, double rx, double ry, bool withSign) {
    // The edge, then the face.
    p.setPen(QPen(QColor(150, 105, 25), 1));
    p.setBrush(QColor(196, 146, 45));
    p.drawEllipse(centre + QPointF(0, 4), rx, ry);
    QLinearGradient face(centre - QPointF(rx, ry), centre + QPointF(rx, ry));
    face.setColorAt(0, QColor(255, 226, 130));
    face.setColorAt(1, QColor(214, 160, 50));
    p.setBrush(face);
    p.drawEllipse(centre, rx, ry);
    if (!withSign)
        return;
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setBold(true);
    font.setPixelSize(int(ry * 1.5));
    p.setFont(font);
    p.setPen(QColor(150, 105, 25));
    p.drawText(QRectF(centre.x() - rx, centre.y() - ry, 2 * rx, 2 * ry), Qt::AlignCenter,
               QStringLiteral("€"));
}
} // namespace

QPixmap keskaroPicture() {
    QPixmap pixmap(Width, Height);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);

    // Night blue turning to a deep teal.
    QLinearGradient sky(0, 0, Width, Height);
    sky.setColorAt(0, QColor(10, 30, 70));
    sky.setColorAt(0.6, QColor(18, 70, 110));
    sky.setColorAt(1, QColor(14, 92, 112));
    p.fillRect(pixmap.rect(), sky);

    // The ruled lines of an account book.
    p.setPen(QPen(QColor(255, 255, 255, 18), 1));
    for (int y = 70; y < 190; y += 12)
        p.drawLine(20, y, Width - 20, y);
    p.setPen(QPen(QColor(220, 90, 90, 40), 1));
    p.drawLine(60, 64, 60, 190);

    // A faint large euro sign on the right.
    QFont big(QStringLiteral("DejaVu Sans"));
    big.setBold(true);
    big.setPixelSize(150);
    p.setFont(big);
    p.setPen(QColor(255, 255, 255, 22));
    p.drawText(QRectF(250, 40, 150, 170), Qt::AlignCenter, QStringLiteral("€"));

    // Monthly balances as bars, with the curve of the account over them.
    const double heights[] = {38, 52, 44, 66, 78, 96};
    QPainterPath curve;
    for (int i = 0; i < 6; ++i) {
        const QRectF bar(150 + i * 30, 182 - heights[i], 20, heights[i]);
        QLinearGradient fill(bar.topLeft(), bar.bottomLeft());
        fill.setColorAt(0, QColor(120, 200, 240, 190));
        fill.setColorAt(1, QColor(60, 130, 200, 120));
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        p.drawRoundedRect(bar, 3, 3);
        const QPointF top(bar.center().x(), bar.top() - 10);
        if (i == 0)
            curve.moveTo(top);
        else
            curve.lineTo(top);
    }
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(Gold, 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(curve);
    p.setBrush(Gold);
    for (int i = 0; i < curve.elementCount(); ++i)
        p.drawEllipse(QPointF(curve.elementAt(i).x, curve.elementAt(i).y), 3.5, 3.5);

    // A pile of coins on the left.
    for (int i = 0; i < 5; ++i)
        drawCoin(p, QPointF(95, 176 - i * 9), 30, 10, i == 4);
    drawCoin(p, QPointF(48, 182), 18, 6, false);

    // A soft light behind the name at the top, and a band for the author below.
    p.save();
    p.translate(165, 34);
    p.scale(3, 1); // an elliptic glow, wide and low
    QRadialGradient glow(QPointF(0, 0), 40);
    glow.setColorAt(0, QColor(255, 255, 255, 45));
    glow.setColorAt(1, QColor(255, 255, 255, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(glow);
    p.drawEllipse(QPointF(0, 0), 40, 40);
    p.restore();
    p.fillRect(QRectF(0, 188, Width, 48), QColor(0, 10, 30, 90));
    p.setPen(QPen(QColor(Gold.red(), Gold.green(), Gold.blue(), 160), 1));
    p.drawLine(QPointF(20, 188.5), QPointF(Width - 20, 188.5));
    p.drawLine(QPointF(20, 235.5), QPointF(Width - 20, 235.5));

    // A thin golden frame.
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(Gold.red(), Gold.green(), Gold.blue(), 200), 1.5));
    p.drawRoundedRect(QRectF(4.5, 4.5, Width - 9, Height - 9), 8, 8);
    return pixmap;
}
