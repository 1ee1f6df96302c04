/*
 * Compares the balance on a bank statement with the validated balance of an account at the same
 * date, and helps to explain the gap. actualiser loads the account's remembered balance, and a
 * change of balance or date saves the new value and drops the explanation chosen for the old gap.
 * The gap m_ecart is derived in afficherEcart from the field and m_soldeValide, so lireSoldeValide
 * has to run first when the account, the date or the marks change. A search offers explanations;
 * the one chosen is kept in m_explication, announced by a signal, and may be marked or unmarked
 * with the button.
 */
#include "RapprochementBancaire.h"

#include "AmountField.h"
#include "DatePicker.h"
#include "ExplicationsEcart.h"
#include "Guard.h"
#include "Named.h"

#include "Conventions.h"
#include "EngineError.h"
#include "Money.h"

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

QChar separateur() {
    return store::conventions().decimalSeparator;
}
} // namespace

RapprochementBancaire::RapprochementBancaire(Dialogs& dialogs, QWidget* parent)
    : QWidget(parent), m_dialogs(dialogs) {
    setBoxTitle(this, QStringLiteral("Trouver l'écart"));
    LabelSoldeBanque =
        named(new QLabel(QStringLiteral("Solde du relevé bancaire:"), this), "LabelSoldeBanque");
    EditSoldeBanque = named(new AmountField(this), "EditSoldeBanque");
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
        // Inside a dialog, an auto-default button would be clicked by the Return key that only
        // ends the typing of a balance.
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

    // textEdited comes from the user's typing only, not from setText, so montrerSolde can rewrite
    // the field without coming back here.
    connectGuarded(EditSoldeBanque, &QLineEdit::textEdited, this, m_dialogs,
                   [this] { afficherEcart(); });
    connectGuarded(EditSoldeBanque, &QLineEdit::editingFinished, this, m_dialogs,
                   [this] { SoldeBanqueChange(); });
    connectGuarded(DateSoldeBanque, &DatePicker::dateChanged, this, m_dialogs,
                   [this] { DateBanqueChange(); });
    connectGuarded(BtnTrouverEcart, &QPushButton::clicked, this, m_dialogs,
                   [this] { BtnTrouverEcartClick(); });
    connectGuarded(BtnPointerExplication, &QPushButton::clicked, this, m_dialogs,
                   [this] { BtnPointerExplicationClick(); });
}

template <typename Handler> void RapprochementBancaire::run(Handler&& handler) {
    guarded(m_dialogs, this, std::forward<Handler>(handler));
}

// This and dernierControle give the two ends of the tab order set in the constructor.
QWidget* RapprochementBancaire::premierControle() const {
    return EditSoldeBanque;
}

QWidget* RapprochementBancaire::dernierControle() const {
    return BtnPointerExplication;
}

// May be called again for the same account: the remembered balance and the explanation then stay,
// and only the validated balance and the gap are worked out anew. Another account reloads the
// balance and forgets the explanation. An empty account disables the whole panel.
void RapprochementBancaire::actualiser(const QString& compte, const QDate& finReleve, bool francs) {
    m_francs = francs;
    if (compte != m_compte) {
        m_compte = compte;
        m_solde = compte.isEmpty() ? std::nullopt : store::Settings::soldeBancaire(compte);
        m_dateChoisie = false;
        oublierExplication();
        montrerSolde();
    }
    setEnabled(!m_compte.isEmpty());
    // The statement's end date is only a proposal: it gives way to the date saved with a balance
    // and to a date the user has picked. Without the blocker, setting it would run
    // DateBanqueChange, which would count it as the user's choice and drop the explanation.
    if (!m_solde && !m_dateChoisie) {
        const QSignalBlocker block(DateSoldeBanque);
        DateSoldeBanque->setDate(finReleve);
    }
    lireSoldeValide();
    afficherEcart();
}

void RapprochementBancaire::lireSoldeValide() {
    // Cleared first, so that without an account, or after a failed read, no figure of the previous
    // account or date is left to compare with.
    m_soldeValide.reset();
    if (!m_compte.isEmpty())
        m_soldeValide = store::soldeValideCentimes(m_compte, DateSoldeBanque->date());
}

// The remembered balance and its date in the controls, without telling their handlers.
void RapprochementBancaire::montrerSolde() {
    const QSignalBlocker blockDate(DateSoldeBanque);
    EditSoldeBanque->setText(m_solde ? store::texteCentimes(m_solde->solde, separateur())
                                     : QString());
    // Without a remembered balance the date stays as it is; actualiser may then propose one.
    if (m_solde)
        DateSoldeBanque->setDate(m_solde->date);
}

QString RapprochementBancaire::texteMontant(store::Centimes montant) const {
    const QString a = store::texteCentimes(montant, separateur());
    QString texte = a + QStringLiteral(" €");
    if (m_francs)
        texte += QStringLiteral("  ") + store::francEcho(a, separateur());
    return texte;
}

// The gap with the balance in the field, as it is typed: the field is saved only when the
// user leaves it, but the gap and the button follow each key.
void RapprochementBancaire::afficherEcart() {
    m_ecart.reset();
    const std::optional<store::Centimes> saisi =
        store::lireCentimes(EditSoldeBanque->text(), separateur());
    // Both figures are needed; an empty or unreadable field leaves the gap unset, which is not the
    // same as zero. With 1250,00 typed and 1200,00 validated, the gap is 125000 - 120000 = 5000
    // centimes, shown as 50,00. It is negative when the bank has less.
    if (saisi && m_soldeValide)
        m_ecart = *saisi - *m_soldeValide;
    BtnTrouverEcart->setEnabled(m_ecart && *m_ecart != 0);
    // An explained gap leaves no explanation to read; the button stays only to undo the
    // marks it has just put.
    const bool explique = m_ecart && *m_ecart == 0;
    LabelExplication->setText(explique ? QString() : m_texteExplication);
    // With a gap of zero the button shows only while m_pointer is false. For forgotten operations
    // m_pointer starts true and turns false once they are marked, so the button stays, now
    // offering to unmark them.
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

// Reads the field once the user has finished with it. Empty text forgets the remembered balance,
// unreadable text is refused with an exception, and a new balance is saved together with the date
// shown. BtnTrouverEcartClick also calls it, and a refusal ends the search there too.
void RapprochementBancaire::SoldeBanqueChange() {
    const QString texte = EditSoldeBanque->text().trimmed();
    if (texte.isEmpty()) {
        if (!m_solde)
            return;
        store::Settings::setSoldeBancaire(m_compte, std::nullopt);
        m_solde.reset();
        oublierExplication();
        afficherEcart();
        return;
    }
    const std::optional<store::Centimes> solde = store::lireCentimes(texte, separateur());
    if (!solde) {
        // The field shows the balance in force again before the box takes the focus.
        montrerSolde();
        afficherEcart();
        throw store::EngineError(store::refusSoldeBanque(texte, separateur()),
                                 store::EngineError::Kind::RefusedInput);
    }
    const store::Settings::SoldeBancaire nouveau{*solde, DateSoldeBanque->date()};
    // An unchanged balance only has its text put back in the usual form. It must not go further,
    // because BtnTrouverEcartClick comes through here on each search and the explanation already
    // chosen would be lost.
    if (m_solde && m_solde->solde == nouveau.solde && m_solde->date == nouveau.date) {
        montrerSolde();
        return;
    }
    // Saved before m_solde changes, so that a failed write leaves the member at the previous
    // balance.
    store::Settings::setSoldeBancaire(m_compte, nouveau);
    m_solde = nouveau;
    montrerSolde();
    oublierExplication();
    afficherEcart();
}

void RapprochementBancaire::DateBanqueChange() {
    // From now on actualiser leaves the date alone, until another account is shown.
    m_dateChoisie = true;
    // The balance and its date are remembered as a pair, so a new date is saved with the old
    // balance. Without a balance there is nothing to save yet.
    if (m_solde) {
        const store::Settings::SoldeBancaire nouveau{m_solde->solde, DateSoldeBanque->date()};
        store::Settings::setSoldeBancaire(m_compte, nouveau);
        m_solde = nouveau;
    }
    oublierExplication();
    // The validated balance depends on the date, so it is read again before the gap is shown.
    lireSoldeValide();
    afficherEcart();
}

void RapprochementBancaire::BtnTrouverEcartClick() {
    SoldeBanqueChange(); // a balance still being typed is read (and kept) first
    // Tested after the call above, which may have emptied m_solde or brought the gap to zero.
    if (!m_solde || !m_ecart || *m_ecart == 0)
        return;
    const QDate date = DateSoldeBanque->date();
    store::RechercheEcart recherche;
    {
        // The inner block ends the wait cursor before a box opens, and the scope guard restores it
        // as well when the search throws.
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        const auto restore = qScopeGuard([] { QGuiApplication::restoreOverrideCursor(); });
        recherche = store::expliquerEcart(m_compte, date, m_solde->solde);
    }
    if (recherche.explications.empty()) {
        QString texte = QStringLiteral("Aucune explication trouvée");
        // When neither validated nor unvalidated operations were counted, the date is the likely
        // culprit, so the advice is about the date alone and the limits of the search are not
        // mentioned.
        if (recherche.nonValidees + recherche.validees == 0) {
            texte += QStringLiteral("\n\nAucune opération du compte n'entre dans le solde au ") +
                     dateTexte(date) + QStringLiteral(" : vérifiez la date du relevé.");
        } else {
            texte += QStringLiteral("\n\nVérifiez la date et le montant du relevé bancaire, ou "
                                    "cherchez une opération qui manque dans vos comptes.");
            if (const QString limites = store::texteLimites(recherche); !limites.isEmpty())
                texte += QStringLiteral("\n\n") + limites;
        }
        m_dialogs.information(this, texte);
        return;
    }
    QStringList textes;
    for (const store::Explication& e : recherche.explications)
        textes << store::texteExplication(e, separateur());
    ExplicationsEcart liste(texteMontant(recherche.ecart), textes, store::texteLimites(recherche),
                            window());
    if (m_dialogs.exec(liste) != QDialog::Accepted)
        return;
    const int choix = liste.choix();
    // The choice is an index into the texts, which were built in the same order as the
    // explanations. An index outside the list chooses nothing.
    if (choix >= 0 && choix < static_cast<int>(recherche.explications.size()))
        choisir(recherche.explications[choix]);
}

// Keeps a copy of the explanation, as the search result ends with the click that made it. A set of
// operations gets the button: it marks them when they were forgotten (Oubli) and unmarks them for
// another nature. An explanation that is not a set gets advice on correcting the amount instead.
void RapprochementBancaire::choisir(const store::Explication& explication) {
    m_explication = explication;
    QString texte = store::texteExplication(explication, separateur());
    if (explication.estEnsemble()) {
        m_pointer = explication.nature == store::NatureExplication::Oubli;
        nommerBouton();
        BtnPointerExplication->setEnabled(true);
        BtnPointerExplication->show();
    } else {
        texte += QStringLiteral(" — double-cliquez l'opération pour corriger son montant.");
        BtnPointerExplication->hide();
    }
    // Kept apart from the label, because afficherEcart blanks the label when the gap is zero and
    // needs the text again if the gap comes back.
    m_texteExplication = texte;
    LabelExplication->setText(texte);
    montrerExplication();
}

// Asks the statement to show the chosen explanation's operations.
void RapprochementBancaire::montrerExplication() {
    if (!m_explication)
        return;
    const store::Explication& explication = *m_explication;
    QList<qint64> rowIds;
    QDate premier, dernier;
    for (const store::OperationPointage& op : explication.operations) {
        rowIds << op.rowId;
        // An invalid date means none was seen yet, so the first operation sets both ends.
        // Operations of the 12th, the 5th and the 20th give the 5th and the 20th, whatever their
        // order.
        if (!premier.isValid() || op.date < premier)
            premier = op.date;
        if (!dernier.isValid() || op.date > dernier)
            dernier = op.date;
    }
    emit operationsChoisies(rowIds, premier, dernier);
}

// An explanation holds for one account, balance and date only, so it goes as soon as one of them
// changes.
void RapprochementBancaire::oublierExplication() {
    m_explication.reset();
    m_texteExplication.clear();
    LabelExplication->clear();
    BtnPointerExplication->setEnabled(false);
    BtnPointerExplication->hide();
}

void RapprochementBancaire::BtnPointerExplicationClick() {
    if (!m_explication || !m_explication->estEnsemble())
        return;
    std::vector<qint64> rowIds;
    for (const store::OperationPointage& op : m_explication->operations)
        rowIds.push_back(op.rowId);
    // m_pointer is flipped only after the marks are written; if this throws, the button still
    // offers the same action.
    store::marquerOperations(m_compte, rowIds, m_pointer);
    // The same button puts the marks back as they were.
    m_pointer = !m_pointer;
    nommerBouton();
    // The gap is not worked out again here. m_soldeValide is read only by actualiser and
    // DateBanqueChange, so a receiver of this signal has to call actualiser for the gap to follow
    // the new marks.
    emit marquesChangees();
    montrerExplication();
}

// Called after each change of m_pointer, so that the label names what the next click will do.
void RapprochementBancaire::nommerBouton() {
    const bool une = m_explication && m_explication->operations.size() == 1;
    BtnPointerExplication->setText(m_pointer ? (une ? QStringLiteral("&Pointer l'opération")
                                                    : QStringLiteral("&Pointer ces opérations"))
                                             : (une ? QStringLiteral("&Dépointer l'opération")
                                                    : QStringLiteral("&Dépointer ces opérations")));
}
