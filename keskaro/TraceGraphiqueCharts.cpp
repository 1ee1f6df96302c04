// The charts drawn with Qt Charts. Nothing outside this file includes the library.
#include "TraceGraphique.h"

#include <QCursor>
#include <QPainter>
#include <QToolTip>
#include <QtCharts>
#include <cmath>

// Gives series i of n its colour. Odd series are shifted by half a step and made darker: with n =
// 4 the hues are 0, 90 + 45 = 135, 180 and 270 + 45 = 315. A count of zero gives hue 0 without
// dividing.
QColor couleurSerie(int i, int n) {
    // Hues spread over the circle, alternating lightness so that neighbours differ even
    // when there are many series.
    const int hue = n > 0 ? (i * 360 / n + (i % 2) * 180 / std::max(n, 1)) % 360 : 0;
    return QColor::fromHsv(hue, 150, i % 2 ? 170 : 220);
}

namespace {

// The time axis counts milliseconds, so each day is placed at its local start.
qint64 millis(const QDate& day) {
    return day.startOfDay().toMSecsSinceEpoch();
}

// Draws each kind of chart in one reused view. A drawing method first calls reset, then builds new
// series and axes, which the chart owns once they are added. Hovering and clicking are passed on
// as a group and an index, through the callbacks texteSurvol, survol and clic; -1 stands for no
// index.
class TraceCharts : public TraceGraphique {
public:
    explicit TraceCharts(QWidget* parent) : m_view(new QChartView(parent)) {
        m_view->setObjectName(QStringLiteral("VueGraphique"));
        m_view->setRenderHint(QPainter::Antialiasing);
        // The view's own chart is used: a chart given with setChart would release the
        // view's first one, and nothing would delete it.
        chart()->setAnimationOptions(QChart::NoAnimation);
    }

    QWidget* widget() override { return m_view; }

    // Expects one value per day without gaps: valeurs[i] is the balance i days after debut.
    void traceSolde(const DessinSolde& dessin) override {
        reset(dessin.titre);
        if (dessin.valeurs.empty())
            return;
        QList<QPointF> passe, futur;
        for (size_t i = 0; i < dessin.valeurs.size(); ++i) {
            const QDate day = dessin.debut.addDays(qint64(i));
            const QPointF point(qreal(millis(day)), dessin.valeurs[i]);
            // Today goes into both lists, so that the solid line and the dashed one meet at that
            // point.
            if (day <= dessin.aujourdhui)
                passe << point;
            if (day >= dessin.aujourdhui)
                futur << point;
        }
        const QDate fin = dessin.debut.addDays(qint64(dessin.valeurs.size()) - 1);
        auto* x = new QDateTimeAxis;
        // Beyond 92 days between the first day and the last, the labels give the month instead of
        // the day.
        x->setFormat(dessin.debut.daysTo(fin) > 92 ? QStringLiteral("MM/yyyy")
                                                   : QStringLiteral("dd/MM/yyyy"));
        x->setTickCount(7);
        x->setRange(dessin.debut.startOfDay(), fin.startOfDay());
        auto* y = valueAxis();
        chart()->addAxis(x, Qt::AlignBottom);
        chart()->addAxis(y, Qt::AlignLeft);

        const QColor blue(QStringLiteral("#1f5fa8"));
        // The axes are already in the chart here, and each series is added before it is attached,
        // since attachAxis needs both to belong to the same chart.
        auto addLine = [&](const QList<QPointF>& points, const QString& name, Qt::PenStyle style) {
            if (points.isEmpty())
                return;
            auto* line = new QLineSeries;
            line->setName(name);
            line->replace(points);
            QPen pen(blue, 2, style);
            line->setPen(pen);
            chart()->addSeries(line);
            line->attachAxis(x);
            line->attachAxis(y);
            QObject::connect(line, &QLineSeries::hovered, m_view,
                             [this, debut = dessin.debut](const QPointF& point, bool state) {
                                 // The hovered point can lie anywhere on the line and is rounded
                                 // to the nearest day. Rounding also absorbs clock changes: 30
                                 // days with one hour less give 29.96, still 30. debut is captured
                                 // by value because the signal comes long after dessin may be
                                 // gone.
                                 const qint64 days =
                                     qRound64((point.x() - qreal(millis(debut))) / 86400000.0);
                                 hover(state, 0, int(days));
                             });
        };
        addLine(passe, QStringLiteral("Solde"), Qt::SolidLine);
        addLine(futur, QStringLiteral("Solde prévu"), Qt::DashLine);

        // valeurs is not empty here, thanks to the return at the top, so both iterators can be
        // read.
        double low = *std::min_element(dessin.valeurs.begin(), dessin.valeurs.end());
        double high = *std::max_element(dessin.valeurs.begin(), dessin.valeurs.end());
        if (dessin.seuil) {
            auto* seuil = new QLineSeries;
            seuil->setName(QStringLiteral("Seuil"));
            seuil->append(qreal(millis(dessin.debut)), *dessin.seuil);
            seuil->append(qreal(millis(fin)), *dessin.seuil);
            seuil->setPen(QPen(QColor(QStringLiteral("#c0392b")), 1.5));
            chart()->addSeries(seuil);
            seuil->attachAxis(x);
            seuil->attachAxis(y);
            // The threshold widens the range, so its line stays in view even when the balance
            // never comes near it.
            low = std::min(low, *dessin.seuil);
            high = std::max(high, *dessin.seuil);
        }
        if (dessin.sousSeuil) {
            // sousSeuil has to be a day of the drawn period, since its distance from debut is the
            // index into valeurs.
            const qint64 index = dessin.debut.daysTo(*dessin.sousSeuil);
            auto* marque = new QScatterSeries;
            marque->setName(QStringLiteral("Sous le seuil"));
            marque->setMarkerSize(11);
            marque->setColor(QColor(QStringLiteral("#c0392b")));
            marque->append(qreal(millis(*dessin.sousSeuil)), dessin.valeurs[size_t(index)]);
            chart()->addSeries(marque);
            marque->attachAxis(x);
            marque->attachAxis(y);
        }
        // Five percent of the span on each side, and at least 1, so a flat balance still gets a
        // range: a constant 500 gives 499 to 501 before the bounds are rounded.
        const double margin = std::max(1.0, (high - low) * 0.05);
        y->setRange(low - margin, high + margin);
        y->applyNiceNumbers();
    }

    // Each pile becomes one bar set and each month one category, so the hover and click indices
    // are the pile and the month. A pile may not have more values than there are months, as the
    // sums are sized by mois.
    void traceColonnes(const DessinColonnes& dessin) override {
        reset(dessin.titre);
        if (dessin.piles.empty() || dessin.mois.isEmpty())
            return;
        auto* series = new QStackedBarSeries;
        double low = 0, high = 0;
        // Stacked bars pile positive values upwards and negative ones downwards, so each month
        // needs two sums. Values of 100, -30 and 50 reach 150 above zero and 30 below it.
        std::vector<double> below(size_t(dessin.mois.size())), above(below.size());
        for (size_t p = 0; p < dessin.piles.size(); ++p) {
            auto* set = new QBarSet(dessin.piles[p].nom);
            set->setColor(couleurSerie(int(p), int(dessin.piles.size())));
            set->setBorderColor(set->color().darker(115));
            for (size_t m = 0; m < dessin.piles[p].valeurs.size(); ++m) {
                const double v = dessin.piles[p].valeurs[m];
                set->append(v);
                (v < 0 ? below : above)[m] += v;
            }
            series->append(set);
            QObject::connect(set, &QBarSet::hovered, m_view,
                             [this, p](bool state, int index) { hover(state, int(p), index); });
            // clic is tested at the time of the click, so it can be set after the drawing is made.
            QObject::connect(set, &QBarSet::clicked, m_view, [this, p](int index) {
                if (clic)
                    clic(int(p), index);
            });
        }
        for (size_t m = 0; m < below.size(); ++m) {
            low = std::min(low, below[m]);
            high = std::max(high, above[m]);
        }
        chart()->addSeries(series);
        auto* x = new QBarCategoryAxis;
        x->append(dessin.mois);
        // Upright labels get the chart's height instead of a narrow column's width.
        if (dessin.mois.size() > 8)
            x->setLabelsAngle(-90);
        auto* y = valueAxis();
        chart()->addAxis(x, Qt::AlignBottom);
        chart()->addAxis(y, Qt::AlignLeft);
        series->attachAxis(x);
        series->attachAxis(y);
        // low is at most 0 and high at least 0. The upper bound stays at least 1 above low, so a
        // chart of zeros gets 0 to 1 instead of an empty range.
        y->setRange(low, std::max(high, low + 1));
        y->applyNiceNumbers();
        chart()->legend()->setAlignment(Qt::AlignRight);
    }

    void traceAnneau(const DessinAnneau& dessin) override {
        reset(dessin.titre);
        if (dessin.parts.empty())
            return;
        auto* series = new QPieSeries;
        series->setHoleSize(0.42);
        series->setPieSize(0.75);
        double total = 0;
        for (const DessinAnneau::Part& part : dessin.parts)
            total += part.montant;
        for (size_t i = 0; i < dessin.parts.size(); ++i) {
            const DessinAnneau::Part& part = dessin.parts[i];
            auto* slice = series->append(part.nom, part.montant);
            slice->setColor(couleurSerie(int(i), int(dessin.parts.size())));
            slice->setLabel(part.etiquette);
            // Labels of thin slices would overlap, so a part needs 3 percent of the total: of
            // 1000, 30 is labelled and 29 is not. The test on total comes first to avoid dividing
            // by zero.
            slice->setLabelVisible(total > 0 && part.montant / total >= 0.03);
            QObject::connect(slice, &QPieSlice::hovered, m_view, [this, slice, i](bool state) {
                slice->setExploded(state);
                hover(state, int(i), -1);
            });
            QObject::connect(slice, &QPieSlice::clicked, m_view, [this, i] {
                if (clic)
                    clic(int(i), -1);
            });
        }
        chart()->addSeries(series);
        chart()->legend()->setAlignment(Qt::AlignRight);
        // The legend names the categories; the slices carry the figures.
        const auto markers = chart()->legend()->markers(series);
        // Markers come in the order of the slices, one for each. They are renamed after the series
        // is added, because they take the slices' labels by default.
        for (qsizetype i = 0; i < markers.size(); ++i)
            markers[i]->setLabel(dessin.parts[size_t(i)].nom);
    }

    void vide(const QString& titre) override { reset(titre); }

    void rendre(QPainter& painter, const QRectF& cible) override {
        // The scene is painted again on the painter's device, at its resolution. A chart
        // never shown has no layout yet: it is laid out at a usual window size.
        if (!m_view->isVisible())
            chart()->setGeometry(QRectF(0, 0, 1000, 620));
        // Applies a pending layout now instead of waiting for the event loop, so the geometry used
        // below is up to date.
        if (QGraphicsLayout* layout = chart()->layout())
            layout->activate();
        m_view->scene()->render(&painter, cible, chart()->geometry(), Qt::KeepAspectRatio);
    }

private:
    QChart* chart() const { return m_view->chart(); }

    static QValueAxis* valueAxis() {
        auto* y = new QValueAxis;
        // Whole euros: no decimal separator to get wrong on an axis. The label format is
        // read as Latin-1, so the euro sign goes in the axis title.
        y->setLabelFormat(QStringLiteral("%.0f"));
        y->setTitleText(QStringLiteral("€"));
        return y;
    }

    // Empties the chart before each drawing. The tooltip goes too, since its text belongs to the
    // old one. removeAllSeries deletes the series, but removeAxis hands the axis back to the
    // caller, hence the delete. The legend returns to the bottom because columns and rings move it
    // to the right.
    void reset(const QString& titre) {
        QToolTip::hideText();
        chart()->removeAllSeries();
        for (QAbstractAxis* axis : chart()->axes()) {
            chart()->removeAxis(axis);
            delete axis;
        }
        chart()->setTitle(titre);
        chart()->legend()->setAlignment(Qt::AlignBottom);
    }

    // Leaving an item, or having no text for it, gives an empty string: the tooltip is hidden, and
    // survol still receives the empty text so that a listener can clear its display.
    void hover(bool state, int groupe, int index) {
        const QString text = state && texteSurvol ? texteSurvol(groupe, index) : QString();
        if (text.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(QCursor::pos(), text, m_view);
        if (survol)
            survol(text);
    }

    // The parent widget given to the constructor owns the view; this class only points to it.
    QChartView* m_view;
};

} // namespace

std::unique_ptr<TraceGraphique> creerTraceGraphique(QWidget* parent) {
    return std::make_unique<TraceCharts>(parent);
}
