#pragma once

#include "Search.h"

#include <QDialog>
#include <functional>
#include <memory>

class AmountField;
class Dialogs;
class MainContext;
class QAction;
class QCheckBox;
class QComboBox;
class DatePicker;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPushButton;
class QTableView;
class QTimer;

namespace engine {
class SearchResultsModel;
}

// "Recherche d'opération": finds operations over every account as the criteria are typed,
// lists them with their count and sum, and opens the statement or the operation editor on
// the one chosen. The criteria stay as the user left them from one showing to the next.
class SearchWindow : public QDialog {
    Q_OBJECT
public:
    SearchWindow(MainContext& main, Dialogs& dialogs, QWidget* parent = nullptr);

    int ShowModal();
    // Shown on these criteria, those typed before cleared.
    int ShowModalSur(const engine::SearchCriteria& criteres);

    // The criteria that the controls give; refus gets why they cannot be searched.
    engine::SearchCriteria criteres(QString* refus) const;
    // The rows listed, in the order shown.
    const engine::SearchResultsModel& resultats() const { return *m_resultats; }

    // The export of the rows listed, set by whoever offers it.
    void setExport(std::function<void()> exporter);

signals:
    // The statement of an account, over a range that shows the date, current on the row.
    void releveDemande(const QString& compte, const QDate& date, qint64 rowId);
    // The operation editor on a row.
    void modificationDemandee(const QString& compte, qint64 rowId);
    // The rows of the search are all listed, with their count and sum.
    void rechercheTerminee();

protected:
    void done(int result) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildControls();
    void remplirListes();
    void programmer();
    void lancer();
    void continuer();
    void terminer();
    void afficherTotal(bool enCours);
    void afficherMessages(const QString& refus);
    void effacerCriteres();
    void majEtiquettesListes();
    void majEtiquetteSigne(const engine::SearchCriteria& c);
    int ligneCourante() const;
    void ouvrirReleve();
    void modifierOperation();
    void apresUneFenetre(const engine::FoundOperation& op);

    MainContext& m_main;
    Dialogs& m_dialogs;
    engine::SearchResultsModel* m_resultats; // the grid's model, a child (see TableModel.h)
    std::unique_ptr<engine::OperationSearch> m_recherche;
    std::function<void()> m_exporter;
    QTimer* m_delai = nullptr; // gathers the changes of one burst of typing
    QTimer* m_suite = nullptr; // reads the next slices once the window has been drawn
    QString m_refus;
    // The row to make current again once the search that follows a change has ended.
    QString m_reprendreCompte;
    qint64 m_reprendreRowId = -1;

    QLabel* LabelTexte = nullptr;
    QLineEdit* EditTexte = nullptr;
    QLabel* LabelMontant = nullptr;
    AmountField* EditMontantMin = nullptr;
    QLabel* LabelMontantA = nullptr;
    AmountField* EditMontantMax = nullptr;
    QLabel* LabelSigne = nullptr;
    QComboBox* ComboSens = nullptr;
    QCheckBox* CheckDates = nullptr;
    DatePicker* DateTimeDebut = nullptr;
    QLabel* LabelDateA = nullptr;
    DatePicker* DateTimeFin = nullptr;
    QCheckBox* CheckMoisEffet = nullptr;
    QLabel* LabelValidation = nullptr;
    QComboBox* ComboValidation = nullptr;
    QLabel* LabelDebit = nullptr;
    QComboBox* ComboDebit = nullptr;
    QCheckBox* CheckSerie = nullptr;
    QCheckBox* CheckVirementsInternes = nullptr;
    QLabel* LabelComptes = nullptr;
    QListWidget* accountNames = nullptr;
    QLabel* LabelCategories = nullptr;
    QListWidget* ListeCategories = nullptr;
    QTableView* GridResultats = nullptr;
    QLabel* LabelTotal = nullptr;
    QLabel* LabelMessage = nullptr;
    QPushButton* BtnEffacer = nullptr;
    QPushButton* BtnExporter = nullptr;
    QPushButton* BtnFermer = nullptr;
    QMenu* PopupResultats = nullptr;
    QAction* OuvrirReleve1 = nullptr;
    QAction* ModifierOperation1 = nullptr;
    QAction* Exporter1 = nullptr;
};
