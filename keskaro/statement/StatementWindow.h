#pragma once

#include "PrintedDocument.h"
#include "Table.h"

#include <QDate>
#include <QDialog>
#include <functional>
#include <memory>
#include <vector>

class Dialogs;
class MainContext;
class QAction;
class QComboBox;
class DatePicker;
class QLabel;
class QMenu;
class QPrinter;
class QPushButton;
class QTableView;
class BankReconciliation;
class StatementGridModel;

namespace engine {
class TableModel;
}

// The statement of one account between two dates, with its balances: ticking operations
// off, sorting, editing, deleting and printing.
class StatementWindow : public QDialog {
    Q_OBJECT
public:
    StatementWindow(MainContext& main, Dialogs& dialogs, QWidget* parent = nullptr);

    int ShowModal();
    // Shown on an account over a range that holds the date (the range in force if it does,
    // else the date's month), current on the row of that identity.
    int ShowModalOn(const QString& compte, const QDate& date, qint64 rowId);

    // The operation editor, and the removal window of automatic-transfer rows, each opened
    // on the account and identity of the current row. They call rafraichir once they wrote.
    using OuvertureSurLigne = std::function<void(const QString& compte, qint64 rowId)>;
    void setEditor(OuvertureSurLigne openEditor);
    void setSeriesRemoval(OuvertureSurLigne openRemoval);
    // Reads the listed rows and the balances again, staying on the current row if it is
    // still listed.
    void rafraichir();

    // Handlers and operations.
    void FormCreate();
    void FormActivate();
    void DateTimeDebutChange();
    void DateTimeFinChange();
    void ComboCompteChange();
    void DBGrid1TitleClick(int column);
    void DBGrid1KeyPress(QChar key);
    void DBGrid1DblClick();
    void PopupMenu1Popup();
    void Editer1Click();
    void Supprimer1Click();
    void BitBtn1Click();
    void BtnImprimerClick();
    void FormCloseQuery();
    void RaffTotal();
    // The grid's own deletion (Ctrl+Delete).
    void DBGrid1DeleteRecord();

    // The printed statement: account, dates, listed rows in the grid's order, balances.
    PrintedDocument statementDocument() const;
    // The account and the days shown.
    QString compte() const;
    QDate debut() const;
    QDate fin() const;
    // The listed rows, for the exports and the tests.
    const engine::Table& compteAff() const { return CompteAff; }

protected:
    void done(int result) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // The grid's model, a child of the window (see TableModel.h), owns the listed rows of
    // the account shown.
    engine::TableModel* m_model;
    engine::Table& CompteAff;

    // Controls, by their names.
    QLabel* Label3 = nullptr;
    QComboBox* ComboCompte = nullptr;
    QLabel* Label1 = nullptr;
    DatePicker* DateTimeDebut = nullptr;
    QLabel* Label2 = nullptr;
    DatePicker* DateTimeFin = nullptr;
    QLabel* LabelSolde = nullptr;
    QLabel* LabelSolde1 = nullptr;
    QTableView* DBGrid1 = nullptr;
    QLabel* LabelSoldeF = nullptr;
    QLabel* LabelSoldeF1 = nullptr;
    QPushButton* BitBtn1 = nullptr;
    QPushButton* BtnImprimer = nullptr;
    QPushButton* BtnExporter = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QAction* Editer1 = nullptr;
    QAction* Supprimer1 = nullptr;

    void buildControls();
    void setGridFilter();
    void openSelectedAccount();
    bool hasCurrentRow() const;
    bool currentIsSeries() const;
    // Opens that window on the current row, if there is one.
    void openOnCurrent(const OuvertureSurLigne& open);
    void deleteCurrent();
    void removeCurrent();
    void syncGridToTable();
    template <typename Handler> void run(Handler&& handler);
    // The comparison with the bank's statement, below the end balances.
    void insererRapprochement();
    void montrerOperations(const QList<qint64>& rowIds, const QDate& premier, const QDate& dernier);

    void retenirMiseEnPage();
    // The fewest pixels of the grid, in design units, when the screen is small.
    static constexpr int MinGridHeight = 120;
    struct SousGrille {
        QWidget* widget;
        int sousGrille;   // from the grid's bottom edge
        int depuisDroite; // from the window's right edge to the left of the widget; -1:
                          // the grid's width
    };
    std::vector<SousGrille> m_sousGrille;
    int m_hauteurSousGrille = 0;

    MainContext& m_main;
    Dialogs& m_dialogs;
    StatementGridModel* m_view = nullptr;
    OuvertureSurLigne m_openEditor;
    OuvertureSurLigne m_openRemoval;
    BankReconciliation* m_rapprochement = nullptr;
};
