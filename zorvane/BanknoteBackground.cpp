/*
 * Paints a 230 by 100 pixel banknote into a transparent pixmap. The layers go from back to front:
 * paper, wavy lines, glow with its ornaments, words, scattered signs and frame. Most colours are
 * translucent, so each layer tints what lies under it and the order of the calls shapes the
 * result. The helpers share one painter; some restore its state, others leave their pen or brush
 * set.
 */
#include "BanknoteBackground.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <cmath>
#include <numbers>

namespace {
constexpr int Width = 230;
constexpr int Height = 100;

// Fine wavy lines across the note, as on the print of a banknote.
void drawGuilloche(QPainter& p) {
    p.setPen(QPen(QColor(120, 150, 200, 55), 0.7));
    for (int line = 0; line < 9; ++line) {
        QPainterPath path;
        // Baselines run from 8 to 96 in steps of 11. The two sines add at most 4 + 2 = 6 pixels
        // either way, and the line number shifts their phases so that neighbouring lines differ.
        const double base = 8 + line * 11.0;
        for (int x = 0; x <= Width; x += 2) {
            const double y =
                base + 4 * std::sin(x / 13.0 + line * 0.7) + 2 * std::sin(x / 5.0 - line);
            if (x == 0)
                path.moveTo(x, y);
            else
                path.lineTo(x, y);
        }
        p.drawPath(path);
    }
}

// A rosette of turned ellipses around a centre.
void drawRosette(QPainter& p, QPointF centre, double radius) {
    p.save();
    p.translate(centre);
    p.setPen(QPen(QColor(90, 120, 190, 60), 0.8));
    p.setBrush(Qt::NoBrush);
    for (int i = 0; i < 12; ++i) {
        // The turns add up: 12 steps of 15 degrees make 180, which closes the rosette because an
        // ellipse looks the same after half a turn. The restore below undoes them.
        p.rotate(15);
        p.drawEllipse(QPointF(0, 0), radius, radius * 0.45);
    }
    p.restore();
}

// The twelve stars in a ring.
void drawStars(QPainter& p, QPointF centre, double radius) {
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(225, 185, 60, 120));
    for (int i = 0; i < 12; ++i) {
        const double a = i * std::numbers::pi / 6;
        const QPointF c = centre + QPointF(radius * std::cos(a), radius * std::sin(a));
        QPolygonF star;
        // Ten corners, 36 degrees apart, alternate between the outer radius 3.2 and the inner 1.3.
        // The first is at -90 degrees, which points up because y grows downwards; drawPolygon
        // closes the outline.
        for (int k = 0; k < 10; ++k) {
            const double r = (k % 2 == 0) ? 3.2 : 1.3;
            const double b = -std::numbers::pi / 2 + k * std::numbers::pi / 5;
            star << c + QPointF(r * std::cos(b), r * std::sin(b));
        }
        p.drawPolygon(star);
    }
}

void drawText(QPainter& p, const QString& text, QPointF at, int pixelSize, QColor colour,
              double angle = 0) {
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setBold(true);
    font.setPixelSize(pixelSize);
    p.save();
    // Moving the origin before rotating makes the text turn about the left end of its baseline,
    // which is what the position means.
    p.translate(at);
    p.rotate(angle);
    p.setFont(font);
    p.setPen(colour);
    p.drawText(QPointF(0, 0), text);
    p.restore();
}
} // namespace

QPixmap fondBillet() {
    QPixmap pixmap(Width, Height);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);

    // The paper: cream turning to a pale blue.
    QLinearGradient paper(0, 0, Width, Height);
    paper.setColorAt(0, QColor(250, 247, 232));
    paper.setColorAt(0.55, QColor(236, 242, 250));
    paper.setColorAt(1, QColor(224, 233, 248));
    p.setPen(Qt::NoPen);
    p.setBrush(paper);
    // The half-pixel inset keeps the rounded sheet inside the pixmap; outside its corners the
    // pixmap stays transparent.
    p.drawRoundedRect(QRectF(0.5, 0.5, Width - 1, Height - 1), 6, 6);

    drawGuilloche(p);

    // A watermark-like glow on the right, with the rosette and the stars.
    const QPointF right(178, 52);
    // White fades to fully transparent at radius 44, so the glow softens the wavy lines beneath
    // without a hard edge. It must come before the rosette (30) and the ring of stars (36), which
    // lie within it.
    QRadialGradient glow(right, 44);
    glow.setColorAt(0, QColor(255, 255, 255, 200));
    glow.setColorAt(1, QColor(255, 255, 255, 0));
    p.setBrush(glow);
    p.drawEllipse(right, 44, 44);
    drawRosette(p, right, 30);
    drawStars(p, right, 36);
    // The offset is to the baseline's left end, here (163, 69), so that the large sign sits around
    // the centre.
    drawText(p, QStringLiteral("€"), right + QPointF(-15, 17), 46, QColor(70, 100, 170, 70));

    // The word of the note, large and pale, across it.
    drawText(p, QStringLiteral("EURO"), QPointF(14, 72), 42, QColor(80, 110, 180, 38));
    drawText(p, QStringLiteral("EYPΩ"), QPointF(28, 93), 15, QColor(80, 110, 180, 45));

    // Smaller euro signs scattered over the paper.
    const struct {
        QPointF at;
        int size;
        double angle;
    } signs[] = {{{6, 30}, 14, -12},  {{96, 24}, 11, 10}, {{122, 94}, 13, -8},
                 {{212, 94}, 12, 14}, {{66, 50}, 10, 20}, {{212, 18}, 11, -16}};
    for (const auto& sign : signs)
        drawText(p, QStringLiteral("€"), sign.at, sign.size, QColor(90, 120, 185, 60), sign.angle);

    // The printed frame of the note.
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(110, 140, 200, 110), 1.2));
    p.drawRoundedRect(QRectF(3.5, 3.5, Width - 7, Height - 7), 5, 5);
    p.setPen(QPen(QColor(110, 140, 200, 60), 0.6, Qt::DashLine));
    p.drawRoundedRect(QRectF(6.5, 6.5, Width - 13, Height - 13), 4, 4);
    return pixmap;
}
