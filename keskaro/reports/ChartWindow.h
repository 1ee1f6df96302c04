#pragma once

#include "ChartFigures.h"
#include "Search.h"

#include <QDialog>
#include <memory>

class Dialogs;
class MainContext;
class QCheckBox;
class QComboBox;
class DatePicker;
class QLabel;
class QPushButton;
class QTabWidget;
class ChartPainter;

// "Graphiques": the balance of an account day by day, into the rows already written
// ahead; the debits and credits of each category per month; the share of each category
// in the debits of a period. The charts can be exported as PNG or PDF and printed.
class ChartWindow : public QDialog {
    Q_OBJECT
public:
    ChartWindow(MainContext& main, Dialogs& dialogs, QWidget* parent = nullptr);
    ~ChartWindow() override;

    int ShowModal();

    // Fills the account list and draws the three charts again.
    void FormActivate();
    void Actualiser();
    void BtnExporterClick();
    void BtnImprimerClick();

    // The colour of a stack or a share, the same in every chart; categories are the names it
    // stands for ("Autres" gathers several).
    QColor couleur(const QString& categorie, const QStringList& categories) const;
    // The text shown when the pointer is over a point, a column or a slice of a chart.
    QString texteSurvol(int onglet, int groupe, int index) const;
    // A click on a column (a category and a month) or a slice (a category over the period):
    // asks for the search of those operations. Other clicks do nothing.
    void cliquer(int onglet, int groupe, int index);

signals:
    // The search that lists the rows behind the figure clicked.
    void rechercheDemandee(const engine::SearchCriteria& criteres);

private:
    void buildControls();
    void traceSolde();
    void traceCategories();
    ChartPainter& traceCourant() const;
    QString montant(double value) const;
    // The name shown for a stack or a share, the same in every chart.
    QString nomAffiche(const QString& categorie, const QStringList& categories) const;
    void montrerMessage();

    MainContext& m_main;
    Dialogs& m_dialogs;

    QTabWidget* m_onglets = nullptr;
    DatePicker* m_debut = nullptr;
    DatePicker* m_fin = nullptr;
    QComboBox* m_compte = nullptr;
    QCheckBox* m_credits = nullptr;
    QCheckBox* m_virements = nullptr;
    QLabel* m_message = nullptr;
    QLabel* m_seuil = nullptr;
    QLabel* m_survol = nullptr;
    QPushButton* m_exporter = nullptr;
    QPushButton* m_imprimer = nullptr;
    std::unique_ptr<ChartPainter> m_traceSolde, m_traceColonnes, m_traceAnneau;

    // The figures last drawn, for the texts shown on hovering.
    engine::DailyBalances m_soldes;
    QDate m_premierMois;
    std::vector<engine::MonthStack> m_piles;
    std::vector<engine::CategoryShare> m_parts;
    QStringList m_autresParts; // the categories that the ring's "Autres" gathers
    QString m_messages[3];     // what each tab has to say under its chart
};
