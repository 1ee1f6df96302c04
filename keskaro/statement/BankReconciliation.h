#pragma once

#include "GapFinder.h"
#include "Settings.h"

#include <QDate>
#include <QList>
#include <QWidget>
#include <optional>

class AmountField;
class Dialogs;
class DatePicker;
class QLabel;
class QPushButton;

// The comparison of a statement with the bank's: the closing balance printed on the
// bank's statement and its date (remembered per account), the gap with the validated
// balance at that date, and the search for the operations that explain it.
class BankReconciliation : public QWidget {
    Q_OBJECT
public:
    explicit BankReconciliation(Dialogs& dialogs, QWidget* parent = nullptr);
    ~BankReconciliation() override;

    // At each refresh of the statement's balances: its account, its end date (the bank's
    // date unless one is remembered or chosen) and the franc display.
    void actualiser(const QString& compte, const QDate& finReleve, bool francs);

    // The first and the last control, for the window's tab order.
    QWidget* premierControle() const;
    QWidget* dernierControle() const;

signals:
    // The operations of the chosen explanation, dated from `premier` to `dernier`.
    void operationsChoisies(const QList<qint64>& rowIds, const QDate& premier,
                            const QDate& dernier);
    // Their marks were changed: the statement reads its rows and balances again.
    void marquesChangees();

private:
    void SoldeBanqueChange();
    void DateBanqueChange();
    void BtnTrouverEcartClick();
    void BtnPointerExplicationClick();

    void lireSoldeValide();
    void afficherEcart();
    void choisir(const engine::Explanation& explication, engine::Cents soldeValide);
    void oublierExplication();
    void nommerBouton();
    void montrerExplication();
    void montrerSolde();
    QString texteMontant(engine::Cents montant) const;
    template <typename Handler> void run(Handler&& handler);

    Dialogs& m_dialogs;
    QLabel* LabelSoldeBanque = nullptr;
    AmountField* EditSoldeBanque = nullptr;
    QLabel* LabelDateBanque = nullptr;
    DatePicker* DateSoldeBanque = nullptr;
    QPushButton* BtnTrouverEcart = nullptr;
    QLabel* LabelEcart = nullptr;
    QLabel* LabelExplication = nullptr;
    QPushButton* BtnPointerExplication = nullptr;

    QString m_compte;
    bool m_francs = false;
    bool m_dateChoisie = false; // the user set the bank's date without a balance yet
    std::optional<engine::Settings::BankBalance> m_solde;
    std::optional<engine::Cents> m_soldeValide; // at the bank's date
    std::optional<engine::Cents> m_ecart;
    std::optional<engine::Explanation> m_explication;
    engine::Cents m_soldeExplique = 0; // the validated balance the explanation explains
    QString m_texteExplication;        // shown while the gap is not explained
    bool m_pointer = true;             // what the button does next to the explanation's operations
};
