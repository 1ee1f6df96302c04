#pragma once

#include <QDialog>

class AmountField;
class Dialogs;
class MainContext;
class QComboBox;
class DatePicker;
class QGroupBox;
class QLabel;
class QPushButton;

namespace engine {
struct Operation;
}

// Changes one operation of an account, found by its identity: description, debit kind,
// amount, date, category and account. Whoever lists that account refreshes on
// operationModifiee.
class OperationEditor : public QDialog {
    Q_OBJECT
public:
    OperationEditor(MainContext& main, Dialogs& dialogs, QWidget* parent = nullptr);
    ~OperationEditor() override;

    // Opens modally on the operation of that identity in the account.
    int ShowModalOn(const QString& compte, qint64 rowId);

    // Handlers.
    void FormActivate();
    void EditMontantKeyUp();
    void BitBtn1Click();

    // The operation's account while the editor is open.
    const QString& compte() const { return m_compte; }

signals:
    // The operation was written, in its account or moved to another one.
    void operationModifiee();

private:
    // Controls, by their names.
    QGroupBox* GroupBox1 = nullptr;
    QLabel* Label1 = nullptr;
    QComboBox* ComboDescription = nullptr;
    QLabel* Label5 = nullptr;
    QComboBox* ComboDebit = nullptr;
    QLabel* Label2 = nullptr;
    AmountField* EditMontant = nullptr;
    QLabel* Label3 = nullptr;
    DatePicker* DateTime1 = nullptr;
    QLabel* Label4 = nullptr;
    QComboBox* ComboCompte = nullptr;
    QLabel* Label6 = nullptr;
    QComboBox* ComboCategorie = nullptr;
    QLabel* LabelMontant = nullptr;
    QPushButton* BitBtn1 = nullptr;

    void buildControls();
    // The operation as it is stored now; raises EngineError when it is gone.
    engine::Operation operationActuelle() const;

    MainContext& m_main;
    Dialogs& m_dialogs;
    QString m_compte;
    qint64 m_rowId = -1;
};
