/*
 * Compares the bank's balance at a date with the balance of an account's ticked operations, and
 * helps the user explain the gap between them. The host calls actualiser, which loads the balance
 * remembered for the account, reads the ticked one and shows the difference. A changed balance or
 * date is saved per account and drops the explanation chosen before. The search button asks the
 * engine for explanations; choisir keeps the one picked, whose operations are announced by signal
 * and may be ticked or unticked together. The gap rests on m_soldeValide, so lireSoldeValide must
 * run before afficherEcart when the account, date or marks change.
 */
#include "BankReconciliation.h"

#include "AmountField.h"
#include "DatePicker.h"
#include "GapExplanationWindow.h"
#include "Guard.h"
#include "Named.h"

#include "AmountText.h"
#include "Conventions.h"
#include "EngineError.h"

#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalBlocker>

namespace {
QString dateTexte(const QDate& date) {
    return date.toString(QStringLiteral("dd/MM/yyyy"));
}

// Asked for at each use rather than kept, so that amounts are read and written with the separator
// in force at that moment.
QChar separateur() {
    return engine::conventions().decimalSeparator;
}
} // namespace

BankReconciliation::BankReconciliation(Dialogs& dialogs, QWidget* parent)
    : QWidget(parent), m_dialogs(dialogs) {
    setBoxTitle(this, QStringLiteral("Trouver l'écart"));
    LabelSoldeBanque =
        named(new QLabel(QStringLiteral("&Solde du relevé bancaire:"), this), "LabelSoldeBanque");
    EditSoldeBanque = named(new AmountField(this), "EditSoldeBanque");
    // Alt+S reaches the field from the grid, whose keys are its own.
    LabelSoldeBanque->setBuddy(EditSoldeBanque);
    EditSoldeBanque->setAlignment(Qt::AlignRight);
    LabelDateBanque = named(new QLabel(QStringLiteral("au"), this), "LabelDateBanque");
    DateSoldeBanque = named(new DatePicker(this), "DateSoldeBanque");
    BtnTrouverEcart =
        named(new QPushButton(QStringLiteral("&Trouver l'écart"), this), "BtnTrouverEcart");
    LabelEcart = named(new QLabel(this), "LabelEcart");
    LabelExplication = named(new QLabel(this), "LabelExplication");
    LabelExplication->setWordWrap(true);
    LabelExplication->setTextFormat(Qt::PlainText);
    BtnPointerExplication = named(new QPushButton(QStringLiteral("&Pointer ces opérations"), this),
                                  "BtnPointerExplication");
    for (QPushButton* button : {BtnTrouverEcart, BtnPointerExplication}) {
        // Inside a dialog a push button is auto-default, and Enter typed in the balance field
        // would press it. Both start disabled: afficherEcart enables the first once there is a
        // gap, choisir the second once there are operations to mark.
        button->setAutoDefault(false);
        button->setEnabled(false);
    }
    BtnPointerExplication->hide();

    // The field holds a balance of millions with its cents and sign.
    EditSoldeBanque->setMinimumWidth(
        EditSoldeBanque->fontMetrics().horizontalAdvance(QStringLiteral("-00000000,00")) + 12);
    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setVerticalSpacing(2);
    auto* ligne = new QHBoxLayout;
    ligne->setSpacing(6);
    ligne->addWidget(LabelSoldeBanque);
    ligne->addWidget(EditSoldeBanque);
    ligne->addWidget(LabelDateBanque);
    ligne->addWidget(DateSoldeBanque);
    ligne->addStretch(1);
    ligne->addWidget(BtnTrouverEcart);
    // Two columns: the input line and the gap span both, while the explanation shares its row with
    // the button that acts on it.
    layout->addLayout(ligne, 0, 0, 1, 2);
    layout->addWidget(LabelEcart, 1, 0, 1, 2);
    layout->addWidget(LabelExplication, 2, 0);
    layout->addWidget(BtnPointerExplication, 2, 1, Qt::AlignTop);
    layout->setColumnStretch(0, 1);
    // Room for an explanation on two lines, shown or not, so the window keeps its size.
    LabelExplication->setMinimumHeight(2 * LabelExplication->fontMetrics().lineSpacing());

    QWidget::setTabOrder(EditSoldeBanque, DateSoldeBanque);
    QWidget::setTabOrder(DateSoldeBanque, BtnTrouverEcart);
    QWidget::setTabOrder(BtnTrouverEcart, BtnPointerExplication);

    // textEdited reports the user's typing only, so the setText of montrerSolde does not come back
    // through here.
    connectGuarded(EditSoldeBanque, &QLineEdit::textEdited, this, m_dialogs,
                   [this] { afficherEcart(); });
    // Sent on Enter or when the focus leaves, which is when the balance is checked and saved.
    connectGuarded(EditSoldeBanque, &QLineEdit::editingFinished, this, m_dialogs,
                   [this] { SoldeBanqueChange(); });
    connectGuarded(DateSoldeBanque, &DatePicker::dateChanged, this, m_dialogs,
                   [this] { DateBanqueChange(); });
    connectGuarded(BtnTrouverEcart, &QPushButton::clicked, this, m_dialogs,
                   [this] { BtnTrouverEcartClick(); });
    connectGuarded(BtnPointerExplication, &QPushButton::clicked, this, m_dialogs,
                   [this] { BtnPointerExplicationClick(); });
}

// The bank balance field may still hold the focus while the statement goes: losing it
// then would check the balance for an object already half destroyed.
BankReconciliation::~BankReconciliation() {
    EditSoldeBanque->disconnect(this);
}

template <typename Handler> void BankReconciliation::run(Handler&& handler) {
    guarded(m_dialogs, this, std::forward<Handler>(handler));
}

QWidget* BankReconciliation::premierControle() const {
    return EditSoldeBanque;
}

// Ends the tab order set in the constructor, though the button is hidden and disabled while no
// explanation with operations to mark is kept.
QWidget* BankReconciliation::dernierControle() const {
    return BtnPointerExplication;
}

// Can be called again for the same account, after its rows have changed: the balance and date
// entered are then kept, and only the ticked balance, the gap and the validity of the explanation
// are worked out anew. An empty account disables the whole box.
void BankReconciliation::actualiser(const QString& compte, const QDate& finReleve, bool francs) {
    m_francs = francs;
    if (compte != m_compte) {
        m_compte = compte;
        m_solde = compte.isEmpty() ? std::nullopt : engine::Settings::savedBankBalance(compte);
        // A date picked for the previous account must not hold for this one, which takes its saved
        // date or else the end of the statement.
        m_dateChoisie = false;
        oublierExplication();
        montrerSolde();
    }
    setEnabled(!m_compte.isEmpty());
    // Without a saved balance the date follows the end of the statement, until the user picks one.
    if (!m_solde && !m_dateChoisie) {
        // Unblocked, setDate would run DateBanqueChange, which marks the date as the user's choice
        // and stops it from following the statement.
        const QSignalBlocker block(DateSoldeBanque);
        DateSoldeBanque->setDate(finReleve);
    }
    // The rows changed since the explanation was chosen (an operation corrected, ticked,
    // removed, here or in another window): it would name what is no longer so.
    if (m_explication && !engine::explanationStillHolds(m_compte, DateSoldeBanque->date(),
                                                        *m_explication, m_soldeExplique))
        oublierExplication();
    // Read last, since the date it depends on may just have been moved above.
    lireSoldeValide();
    afficherEcart();
}

void BankReconciliation::lireSoldeValide() {
    // Left empty when there is no account, which leaves afficherEcart without a gap to show.
    m_soldeValide.reset();
    if (!m_compte.isEmpty())
        m_soldeValide = engine::tickedBalanceCents(m_compte, DateSoldeBanque->date());
}

// The remembered balance and its date in the controls, without telling their handlers.
void BankReconciliation::montrerSolde() {
    const QSignalBlocker blockDate(DateSoldeBanque);
    EditSoldeBanque->setText(m_solde ? engine::centsText(m_solde->solde, separateur()) : QString());
    if (m_solde)
        DateSoldeBanque->setDate(m_solde->date);
}

QString BankReconciliation::texteMontant(engine::Cents montant) const {
    const QString a = engine::centsText(montant, separateur());
    QString texte = a + QStringLiteral(" €");
    if (m_francs)
        texte += QStringLiteral("  ") + engine::francEcho(a, separateur());
    return texte;
}

// The gap with the balance in the field, as it is typed: the field is saved only when the
// user leaves it, but the gap and the button follow each key.
void BankReconciliation::afficherEcart() {
    // The gap is the bank's balance less the ticked one, in cents: 1250,00 typed against 1200,00
    // ticked gives 125000 - 120000 = 5000, shown as 50,00 €. Text that cannot be read as an
    // amount, or no ticked balance, leaves it empty, which is not the same as a gap of zero.
    m_ecart.reset();
    const std::optional<engine::Cents> saisi =
        engine::readCents(EditSoldeBanque->text(), separateur());
    if (saisi && m_soldeValide)
        m_ecart = *saisi - *m_soldeValide;
    BtnTrouverEcart->setEnabled(m_ecart && *m_ecart != 0);
    // An explained gap leaves no explanation to read; the button stays only to undo the
    // marks it has just put.
    const bool explique = m_ecart && *m_ecart == 0;
    LabelExplication->setText(explique ? QString() : m_texteExplication);
    if (m_explication && m_explication->estEnsemble())
        BtnPointerExplication->setVisible(!explique || !m_pointer);
    if (!m_ecart) {
        LabelEcart->clear();
        return;
    }
    LabelEcart->setText(QStringLiteral("Écart avec le solde validé: ") + texteMontant(*m_ecart));
    QPalette palette = LabelEcart->palette();
    palette.setColor(QPalette::WindowText, *m_ecart == 0 ? QColor(Qt::darkGreen) : QColor(Qt::red));
    LabelEcart->setPalette(palette);
}

// Takes the field's text as the new balance. Empty text forgets the saved balance, unreadable text
// is refused by an exception, and a readable amount is saved with the date shown.
void BankReconciliation::SoldeBanqueChange() {
    const QString texte = EditSoldeBanque->text().trimmed();
    if (texte.isEmpty()) {
        if (!m_solde)
            return;
        engine::Settings::setSavedBankBalance(m_compte, std::nullopt);
        m_solde.reset();
        oublierExplication();
        afficherEcart();
        return;
    }
    const std::optional<engine::Cents> solde = engine::readCents(texte, separateur());
    if (!solde) {
        // The field shows the balance in force again before the box takes the focus.
        montrerSolde();
        // Follows montrerSolde because the gap is computed from the field's text, which has just
        // been put back. The message below still quotes what was typed, copied into texte
        // beforehand.
        afficherEcart();
        throw engine::EngineError(engine::bankBalanceRefusal(texte, separateur()),
                                  engine::EngineError::Kind::RefusedInput);
    }
    const engine::Settings::BankBalance nouveau{*solde, DateSoldeBanque->date()};
    // Leaving the field without a real change only rewrites the amount in its usual form; the
    // chosen explanation survives.
    if (m_solde && m_solde->solde == nouveau.solde && m_solde->date == nouveau.date) {
        montrerSolde();
        return;
    }
    // Saved before m_solde is changed, so if saving throws, the box still holds the former
    // balance.
    engine::Settings::setSavedBankBalance(m_compte, nouveau);
    m_solde = nouveau;
    montrerSolde();
    oublierExplication();
    afficherEcart();
}

void BankReconciliation::DateBanqueChange() {
    m_dateChoisie = true;
    // With no balance yet there is nothing to save; the date chosen will be stored along with the
    // first balance entered.
    if (m_solde) {
        const engine::Settings::BankBalance nouveau{m_solde->solde, DateSoldeBanque->date()};
        engine::Settings::setSavedBankBalance(m_compte, nouveau);
        m_solde = nouveau;
    }
    oublierExplication();
    lireSoldeValide();
    afficherEcart();
}

void BankReconciliation::BtnTrouverEcartClick() {
    // An unreadable balance throws here, so no search starts on it.
    SoldeBanqueChange(); // a balance still being typed is read (and kept) first
    if (!m_solde || !m_ecart || *m_ecart == 0)
        return;
    const QDate date = DateSoldeBanque->date();
    engine::GapSearch recherche;
    {
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        // Restores the cursor even if the search throws, and the block ends before a message or
        // list opens.
        const auto restore = qScopeGuard([] { QGuiApplication::restoreOverrideCursor(); });
        recherche = engine::explainGap(m_compte, date, m_solde->solde);
    }
    if (recherche.explications.empty()) {
        QString texte = QStringLiteral("Aucune explication trouvée");
        // No operation, ticked or not, counts towards the balance at this date, so the date is the
        // thing to check rather than the amount.
        if (recherche.nonValidees + recherche.validees == 0) {
            texte += QStringLiteral("\n\nAucune opération du compte n'entre dans le solde au ") +
                     dateTexte(date) + QStringLiteral(" : vérifiez la date du relevé.");
        } else {
            texte += QStringLiteral("\n\nVérifiez la date et le montant du relevé bancaire, ou "
                                    "cherchez une opération qui manque dans vos comptes.");
            if (const QString limites = engine::limitsText(recherche); !limites.isEmpty())
                texte += QStringLiteral("\n\n") + limites;
        }
        m_dialogs.information(this, texte);
        return;
    }
    QStringList textes;
    for (const engine::Explanation& e : recherche.explications)
        textes << engine::explanationText(e, separateur());
    GapExplanationWindow liste(texteMontant(recherche.ecart), textes, engine::limitsText(recherche),
                               window());
    if (m_dialogs.exec(liste) != QDialog::Accepted)
        return;
    const int choix = liste.choix();
    // The bank's balance less the gap gives back the ticked balance the search started from:
    // 125000 - 5000 = 120000. actualiser later checks the explanation against it.
    if (choix >= 0 && choix < static_cast<int>(recherche.explications.size()))
        choisir(recherche.explications[choix], m_solde->solde - recherche.ecart);
}

void BankReconciliation::choisir(const engine::Explanation& explication,
                                 engine::Cents soldeValide) {
    // Kept as a copy, since the search results go away when the click handler returns.
    m_explication = explication;
    m_soldeExplique = soldeValide;
    QString texte = engine::explanationText(explication, separateur());
    if (explication.estEnsemble()) {
        // Forgotten operations are to be ticked, and those of the other kinds that form a set
        // unticked. Must be set before nommerBouton, which words the button from it.
        m_pointer = explication.nature == engine::ExplanationKind::Oubli;
        nommerBouton();
        BtnPointerExplication->setEnabled(true);
        BtnPointerExplication->show();
    } else {
        texte += QStringLiteral(" — double-cliquez l'opération pour corriger son montant.");
        BtnPointerExplication->hide();
    }
    m_texteExplication = texte;
    LabelExplication->setText(texte);
    montrerExplication();
}

// Asks the statement to show the chosen explanation's operations.
void BankReconciliation::montrerExplication() {
    // Needed after a click on the marking button: a listener to marquesChangees may call
    // actualiser, which can drop the explanation before this runs.
    if (!m_explication)
        return;
    const engine::Explanation& explication = *m_explication;
    QList<qint64> rowIds;
    QDate premier, dernier;
    for (const engine::GapCandidate& op : explication.operations) {
        rowIds << op.rowId;
        // Finds the earliest and latest dates whatever the order of the operations: 12/03, 05/03
        // and 20/03 give 05/03 to 20/03. An invalid date stands for none seen yet.
        if (!premier.isValid() || op.date < premier)
            premier = op.date;
        if (!dernier.isValid() || op.date > dernier)
            dernier = op.date;
    }
    emit operationsChoisies(rowIds, premier, dernier);
}

// m_pointer and m_soldeExplique keep their old values, which does no harm as they are read only
// while an explanation is kept, and choisir sets them again.
void BankReconciliation::oublierExplication() {
    m_explication.reset();
    m_texteExplication.clear();
    LabelExplication->clear();
    BtnPointerExplication->setEnabled(false);
    BtnPointerExplication->hide();
}

void BankReconciliation::BtnPointerExplicationClick() {
    if (!m_explication || !m_explication->estEnsemble())
        return;
    std::vector<qint64> rowIds;
    for (const engine::GapCandidate& op : m_explication->operations)
        rowIds.push_back(op.rowId);
    // Written to the account first: if this throws, the kept explanation and the button's
    // direction stay as they were.
    engine::marquerOperations(m_compte, rowIds, m_pointer);
    // The explanation goes on holding for the marks it has just put.
    for (engine::GapCandidate& op : m_explication->operations)
        op.validee = m_pointer;
    // The marks have moved the ticked balance. Left at its old value, it would have the next
    // actualiser test the explanation against a balance that no longer applies.
    m_soldeExplique = engine::tickedBalanceCents(m_compte, DateSoldeBanque->date());
    // The same button puts the marks back as they were.
    m_pointer = !m_pointer;
    nommerBouton();
    // The gap on display is not recomputed here; that happens when actualiser is next called.
    emit marquesChangees();
    montrerExplication();
}

// Words the button for what its next click will do, in the singular for one operation. Reads
// m_explication and m_pointer, so both must be up to date before the call.
void BankReconciliation::nommerBouton() {
    const bool une = m_explication && m_explication->operations.size() == 1;
    BtnPointerExplication->setText(m_pointer ? (une ? QStringLiteral("&Pointer l'opération")
                                                    : QStringLiteral("&Pointer ces opérations"))
                                             : (une ? QStringLiteral("&Dépointer l'opération")
                                                    : QStringLiteral("&Dépointer ces opérations")));
}
