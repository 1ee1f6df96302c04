#pragma once

#include "BankStatement.h"
#include "ImportJournal.h"

#include <QDialog>
#include <array>
#include <memory>
#include <optional>

class ChoiceDelegate;
class Dialogs;
class MainContext;
class ImportPlanModel;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;

namespace engine {
class ImportPlan;
}

// "Importer un relevé bancaire": reads a file downloaded from the bank, shows what it
// adds, ticks off and skips in the chosen account, lets the user switch lines, match them
// again and complete the new operations, then applies everything in one transaction
// after the automatic backup.
class ImportWindow : public QDialog {
    Q_OBJECT
public:
    ImportWindow(MainContext& main, Dialogs& dialogs, engine::BackupBeforeWrite sauvegarde,
                 QWidget* parent = nullptr);
    ~ImportWindow() override;

    int ShowModal();

    // Handlers.
    void FormActivate();
    void BtnParcourirClick();
    void EditFichierChange();
    void ComboReleveChange();
    void ComboCompteChange();
    void CaseCarteDiffereeClick();
    void ColonnesChange();
    void BtnImporterClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void buildControls();
    template <typename Handler> void run(Handler&& handler);
    void readFile(const std::optional<engine::CsvColumns>& colonnes);
    void showColumns();
    void proposeAccount();
    void proposeCard();
    void preparePlan();
    void sizeColumns();
    void clearPlan(const QString& why);
    void showTotals();
    QString dossierDesReleves() const;

    MainContext& m_main;
    Dialogs& m_dialogs;
    engine::BackupBeforeWrite m_sauvegarde;
    std::optional<engine::StatementFile> m_fichier;
    QString m_fichierLu;      // the path m_fichier was read from
    ImportPlanModel* m_model; // the grid's model, a child (see TableModel.h), keeps the plan
    ChoiceDelegate* m_choices = nullptr; // the grid's editor of the cells with a list
    bool m_filling = false; // combo boxes being filled: their signals are not the user's
    QString m_accountNote;  // why the account on show is not the one the user left there

    QLineEdit* EditFichier = nullptr;
    QPushButton* BtnParcourir = nullptr;
    QLabel* LabelReleve = nullptr;
    QComboBox* ComboReleve = nullptr;
    QComboBox* ComboCompte = nullptr;
    QCheckBox* CaseCarteDifferee = nullptr;
    QGroupBox* GroupeColonnes = nullptr;
    // Date, label, detail, amount, debit, credit.
    std::array<QComboBox*, 6> ComboColonnes{};
    QLabel* LabelResume = nullptr;
    QLabel* LabelSolde = nullptr;
    QLabel* LabelAvertissement = nullptr;
    QTableView* GrilleLignes = nullptr;
    QPushButton* BtnImporter = nullptr;
    QPushButton* BtnAnnuler = nullptr;
};

// "Annuler le dernier import": names the latest import over the accounts, asks, and undoes
// it in one transaction after the automatic backup.
void annulerDernierImport(QWidget* parent, const MainContext& main, Dialogs& dialogs,
                          const engine::BackupBeforeWrite& sauvegarde);
