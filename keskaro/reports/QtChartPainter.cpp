// The charts drawn with Qt Charts. Nothing outside this file includes the library.
#include "ChartPainter.h"

#include <QCursor>
#include <QPainter>
#include <QToolTip>
#include <QtCharts>
#include <cmath>

QColor couleurCategorie(int position) {
    // Hues a golden angle apart: any run of neighbours in the list is spread over the
    // circle. The hues come close again 5, 8, 13, 21 or 34 places further on; six shades
    // in turn keep those apart.
    constexpr double GoldenAngle = 137.50776;
    const int p = std::max(0, position);
    const int hue = int(std::fmod(p * GoldenAngle + 200, 360.0));
    static constexpr int Saturation[] = {170, 225, 110, 200, 240, 130};
    static constexpr int Value[] = {220, 160, 240, 125, 205, 185};
    return QColor::fromHsv(hue, Saturation[p % 6], Value[p % 6]);
}

QColor couleurAutres() {
    return QColor(QStringLiteral("#a7a7a7"));
}

QColor couleurSansCategorie() {
    return QColor(QStringLiteral("#555555"));
}

namespace {

class TraceCharts : public ChartPainter {
public:
    explicit TraceCharts(QWidget* parent) : m_view(new QChartView(parent)) {
        m_view->setObjectName(QStringLiteral("VueGraphique"));
        m_view->setRenderHint(QPainter::Antialiasing);
        reset(QString());
    }

    QWidget* widget() override { return m_view; }

    void traceSolde(const BalanceDrawing& dessin) override {
        reset(dessin.titre);
        const qsizetype n = qsizetype(dessin.valeurs.size());
        if (n == 0)
            return;
        auto* x = axeGradue(dessin.graduations, n);
        chart()->addAxis(x, Qt::AlignBottom);
        const auto attacher = [&](QAbstractSeries* series, QAbstractAxis* y) {
            chart()->addSeries(series);
            series->attachAxis(x);
            series->attachAxis(y);
        };

        double low = *std::min_element(dessin.valeurs.begin(), dessin.valeurs.end());
        double high = *std::max_element(dessin.valeurs.begin(), dessin.valeurs.end());
        if (dessin.seuil) {
            low = std::min(low, *dessin.seuil);
            high = std::max(high, *dessin.seuil);
        }
        // Room above a single day's point for its value.
        if (n == 1)
            high += std::max(1.0, (high - low) * 0.1);
        auto* y = axeValeurs(low, high);
        chart()->addAxis(y, Qt::AlignLeft);

        const QColor blue(QStringLiteral("#1f5fa8"));
        const qsizetype today =
            qBound(qsizetype(-1), qsizetype(dessin.debut.daysTo(dessin.aujourdhui)), n);
        auto addLine = [&](qsizetype from, qsizetype to, const QString& name, Qt::PenStyle style) {
            if (to - from < 1)
                return;
            auto* line = new QLineSeries;
            line->setName(name);
            QList<QPointF> points;
            for (qsizetype i = from; i <= to; ++i)
                points << QPointF(qreal(i), dessin.valeurs[size_t(i)]);
            line->replace(points);
            line->setPen(QPen(blue, 2, style));
            attacher(line, y);
            QObject::connect(line, &QLineSeries::hovered, m_view,
                             [this](const QPointF& point, bool state) {
                                 hover(state, 0, int(qRound(point.x())));
                             });
        };
        addLine(0, std::min(today, n - 1), QStringLiteral("Solde"), Qt::SolidLine);
        addLine(std::max(today, qsizetype(0)), n - 1, QStringLiteral("Solde prévu"), Qt::DashLine);
        if (n == 1) {
            // A single day: its point and its value.
            auto* point = new QScatterSeries;
            point->setName(QStringLiteral("Solde"));
            point->setMarkerSize(10);
            point->setColor(blue);
            point->append(0, dessin.valeurs.front());
            point->setPointLabelsFormat(dessin.etiquetteJour);
            point->setPointLabelsVisible(true);
            point->setPointLabelsClipping(false);
            attacher(point, y);
            QObject::connect(point, &QScatterSeries::hovered, m_view,
                             [this](const QPointF&, bool state) { hover(state, 0, 0); });
        }
        if (dessin.seuil) {
            auto* seuil = new QLineSeries;
            seuil->setName(QStringLiteral("Seuil"));
            seuil->append(-0.5, *dessin.seuil);
            seuil->append(qreal(n) - 0.5, *dessin.seuil);
            seuil->setPen(QPen(QColor(QStringLiteral("#c0392b")), 1.5));
            attacher(seuil, y);
        }
        const qint64 sous = dessin.sousSeuil ? dessin.debut.daysTo(*dessin.sousSeuil) : -1;
        if (sous >= 0 && sous < n) {
            auto* marque = new QScatterSeries;
            marque->setName(QStringLiteral("Sous le seuil"));
            marque->setMarkerSize(11);
            marque->setColor(QColor(QStringLiteral("#c0392b")));
            marque->append(qreal(sous), dessin.valeurs[size_t(sous)]);
            attacher(marque, y);
        }
    }

    void traceColonnes(const ColumnsDrawing& dessin) override {
        reset(dessin.titre);
        if (dessin.piles.empty() || dessin.mois <= 0)
            return;
        auto* series = new QStackedBarSeries;
        series->setBarWidth(0.8);
        // Credits and debits are stacked apart, above and below zero.
        std::vector<double> below(size_t(dessin.mois)), above(below.size());
        for (size_t p = 0; p < dessin.piles.size(); ++p) {
            auto* set = new QBarSet(dessin.piles[p].nom);
            set->setColor(dessin.piles[p].couleur);
            set->setBorderColor(set->color().darker(115));
            for (size_t m = 0; m < below.size(); ++m) {
                const double v =
                    m < dessin.piles[p].valeurs.size() ? dessin.piles[p].valeurs[m] : 0;
                set->append(v);
                (v < 0 ? below : above)[m] += v;
            }
            series->append(set);
            QObject::connect(set, &QBarSet::hovered, m_view,
                             [this, p](bool state, int index) { hover(state, int(p), index); });
            QObject::connect(set, &QBarSet::clicked, m_view, [this, p](int index) {
                if (clic)
                    clic(int(p), index);
            });
        }
        const double low = *std::min_element(below.begin(), below.end());
        const double high = *std::max_element(above.begin(), above.end());
        chart()->addSeries(series);
        auto* x = axeGradue(dessin.etiquettes, dessin.mois);
        x->setGridLineVisible(false);
        if (dessin.etiquettesDebout)
            x->setLabelsAngle(-90);
        auto* y = axeValeurs(low, high);
        chart()->addAxis(x, Qt::AlignBottom);
        chart()->addAxis(y, Qt::AlignLeft);
        series->attachAxis(x);
        series->attachAxis(y);
        chart()->legend()->setAlignment(Qt::AlignRight);
        const auto markers = chart()->legend()->markers(series);
        for (qsizetype i = 0; i < markers.size() && size_t(i) < dessin.piles.size(); ++i)
            markers[i]->setVisible(dessin.piles[size_t(i)].legende);
    }

    void traceAnneau(const RingDrawing& dessin) override {
        reset(dessin.titre);
        if (dessin.parts.empty())
            return;
        auto* series = new QPieSeries;
        series->setHoleSize(0.42);
        series->setPieSize(0.75);
        double total = 0;
        for (const RingDrawing::Part& part : dessin.parts)
            total += part.montant;
        for (size_t i = 0; i < dessin.parts.size(); ++i) {
            const RingDrawing::Part& part = dessin.parts[i];
            auto* slice = series->append(part.nom, part.montant);
            slice->setColor(part.couleur);
            slice->setLabel(part.etiquette);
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
        for (qsizetype i = 0; i < markers.size(); ++i)
            markers[i]->setLabel(dessin.parts[size_t(i)].nom);
    }

    void vide(const QString& titre) override { reset(titre); }

    void rendre(QPainter& painter, const QRectF& cible) override {
        // The scene is painted again on the painter's device, at its resolution. A chart
        // never shown has no layout yet: it is laid out at a usual window size.
        if (!m_view->isVisible())
            chart()->setGeometry(QRectF(0, 0, 1000, 620));
        if (QGraphicsLayout* layout = chart()->layout())
            layout->activate();
        m_view->scene()->render(&painter, cible, chart()->geometry(), Qt::KeepAspectRatio);
    }

private:
    QChart* chart() const { return m_view->chart(); }

    // A value axis on round steps. Whole euros when the steps allow: no decimal
    // separator to get wrong. The label format is read as Latin-1, so the euro sign goes
    // in the axis title; the chart's locale groups the thousands.
    static QValueAxis* axeValeurs(double low, double high) {
        const engine::ValueScale echelle = engine::valueScaleFor(low, high);
        auto* y = new QValueAxis;
        y->setRange(echelle.min, echelle.max);
        y->setTickCount(echelle.intervalles + 1);
        y->setLabelFormat(QStringLiteral("%.") + QString::number(echelle.decimales) +
                          QStringLiteral("f"));
        y->setTitleText(QStringLiteral("€"));
        return y;
    }

    // A horizontal axis over n places (days or months, one unit each) whose marks fall on
    // the places given and say what they are.
    static QCategoryAxis* axeGradue(const std::vector<engine::AxisMark>& marques, qsizetype n) {
        auto* x = new QCategoryAxis;
        x->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
        x->setStartValue(-0.5);
        x->setRange(-0.5, qreal(n) - 0.5);
        for (const engine::AxisMark& marque : marques)
            x->append(marque.texte, qreal(marque.position));
        return x;
    }

    // Every drawing starts on a new chart: nothing of the one before (axes, their labels,
    // series, legend) can stay behind.
    void reset(const QString& titre) {
        QToolTip::hideText();
        auto* chart = new QChart;
        chart->setAnimationOptions(QChart::NoAnimation);
        chart->setLocalizeNumbers(true);
        chart->setLocale(engine::amountLocale());
        chart->setTitle(titre);
        chart->legend()->setAlignment(Qt::AlignBottom);
        QChart* old = m_view->chart();
        m_view->setChart(chart);
        // The view gives the old chart back to its caller; it may be the sender of the
        // hover or click being handled.
        if (old)
            old->deleteLater();
    }

    void hover(bool state, int groupe, int index) {
        const QString text = state && texteSurvol ? texteSurvol(groupe, index) : QString();
        if (text.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(QCursor::pos(), text, m_view);
        if (survol)
            survol(text);
    }

    QChartView* m_view;
};

} // namespace

std::unique_ptr<ChartPainter> creerTraceGraphique(QWidget* parent) {
    return std::make_unique<TraceCharts>(parent);
}
