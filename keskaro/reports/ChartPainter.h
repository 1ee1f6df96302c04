#pragma once

#include "ChartFigures.h"

#include <QColor>
#include <QDate>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QPainter;
class QRectF;
class QWidget;

// What the charts window asks of a drawing library, in plain terms: the window never
// sees the library, so that it can be replaced without touching the window or the engine.

struct BalanceDrawing {
    QDate debut;                               // the day of valeurs[0]
    std::vector<double> valeurs;               // one balance per day
    QDate aujourdhui;                          // drawn plain up to this day, dashed after it
    std::optional<double> seuil;               // a horizontal line
    std::optional<QDate> sousSeuil;            // marked on the curve
    std::vector<engine::AxisMark> graduations; // under the days, by their index
    QString etiquetteJour;                     // written beside the point of a single day
    QString titre;
};

struct ColumnsDrawing {
    int mois = 0;                             // one column per month
    std::vector<engine::AxisMark> etiquettes; // under the columns, by their index
    bool etiquettesDebout = false;            // turned upright to fit
    struct Pile {
        QString nom;
        std::vector<double> valeurs; // one per month; debits below zero, credits above
        QColor couleur;
        bool legende = true; // false for the second stack of a category already named
    };
    std::vector<Pile> piles;
    QString titre;
};

struct RingDrawing {
    struct Part {
        QString nom;
        double montant = 0;
        QString etiquette; // written beside the slice: its share
        QColor couleur;
    };
    std::vector<Part> parts;
    QString titre;
};

class ChartPainter {
public:
    virtual ~ChartPainter() = default;
    virtual QWidget* widget() = 0;
    virtual void traceSolde(const BalanceDrawing& dessin) = 0;
    virtual void traceColonnes(const ColumnsDrawing& dessin) = 0;
    virtual void traceAnneau(const RingDrawing& dessin) = 0;
    // An empty chart with a title that says why.
    virtual void vide(const QString& titre) = 0;
    // Draws the chart into a rectangle of any paint device, at that device's resolution.
    virtual void rendre(QPainter& painter, const QRectF& cible) = 0;

    // Hovering: the text for a day index (balance), a pile and month index (columns) or a
    // part index (ring); the window writes them in French number form.
    std::function<QString(int groupe, int index)> texteSurvol;
    // Called with the text shown, or an empty text when the pointer leaves.
    std::function<void(const QString&)> survol;
    // Clicking: a pile and month index (columns) or a part index and -1 (ring).
    std::function<void(int groupe, int index)> clic;
};

// The drawing made with the library in use.
std::unique_ptr<ChartPainter> creerTraceGraphique(QWidget* parent);

// The colour of the category at `position` in the category list: neighbours in the list
// differ clearly, and a category keeps its colour in every chart and from one opening to
// the next.
QColor couleurCategorie(int position);
// The colour of "Autres", apart from every category's.
QColor couleurAutres();
// The colour of the operations without a category: a dark grey, apart from every category's
// and from that of "Autres".
QColor couleurSansCategorie();
