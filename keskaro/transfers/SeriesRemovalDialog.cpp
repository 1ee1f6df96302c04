/*
 * Asks how much of an automatic series to remove from an account, then removes it. ShowModalOn
 * records the account and the row identity, and BitBtn1Click uses them to read the row again when
 * the user validates. The row's Type is the mark that links the occurrences of the series. The
 * window closes after one press of the button, whatever came of it; operationsSupprimees is what
 * tells listeners that a removal went through.
 */
#include "SeriesRemovalDialog.h"
#include "Named.h"

#include "Accounts.h"
#include "AmountText.h"
#include "AutomaticBackup.h"
#include "Dialogs.h"
#include "EngineError.h"
#include "Guard.h"
#include "OperationTypes.h"
#include "Operations.h"
#include "Transfers.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace {
// These are the indexes of ComboBox1, in the order of its addItems call. Annuler takes 0, so
// TouteLaDuree is 1 here but 0 in the enum of CategoryTransferRemovalDialog.cpp: the two cannot be
// exchanged.
enum Choix { Annuler, TouteLaDuree, APartirDeCetteDate, JustePourCetteDate };
} // namespace

SeriesRemovalDialog::SeriesRemovalDialog(MainContext& main, Dialogs& dialogs, QWidget* parent)
    : QDialog(parent), m_dialogs(dialogs) {
    (void)main;
    setObjectName(QStringLiteral("Form14"));
    setWindowTitle(QStringLiteral("Supprimer un virement automatique"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);

    Label1 = named(new QLabel(QStringLiteral("Voulez vous:"), this), "Label1");
    ComboBox1 = named(new QComboBox(this), "ComboBox1");
    ComboBox1->addItems({QStringLiteral("Annuler la suppression du virement automatique"),
                         QStringLiteral("Supprimer le virement automatique sur toute sa durée"),
                         QStringLiteral("Supprimer le virement automatique à partir de cette date"),
                         QStringLiteral("Supprimer le virement juste pour cette date")});
    BitBtn1 = named(new QPushButton(style()->standardIcon(QStyle::SP_DialogOkButton),
                                    QStringLiteral("&Valider"), this),
                    "BitBtn1");
    BitBtn1->setDefault(true);

    auto* column = new QVBoxLayout(this);
    column->addWidget(Label1);
    column->addWidget(ComboBox1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BitBtn1);
    buttons->addStretch();
    column->addLayout(buttons);
    column->setSizeConstraint(QLayout::SetFixedSize);

    // accept() stands outside the guarded call, so the window also closes after a cancel or a
    // refused confirmation. The modal result therefore does not say whether rows were removed.
    connect(BitBtn1, &QPushButton::clicked, this, [this]() {
        guarded(m_dialogs, this, [this]() { BitBtn1Click(); });
        accept();
    });
}

// The account and row must be stored before exec, because the button handler reads them while exec
// is running.
int SeriesRemovalDialog::ShowModalOn(const QString& compte, qint64 rowId) {
    m_compte = compte;
    m_rowId = rowId;
    FormActivate();
    return m_dialogs.exec(*this);
}

// Each opening starts on the choice that removes nothing, so pressing Enter at once is harmless.
void SeriesRemovalDialog::FormActivate() {
    ComboBox1->setCurrentIndex(Annuler);
    ComboBox1->setFocus();
}

// Every step that can stop the command comes before the first removal: the cancel entry, the
// confirmation, the check of the row and the backup.
void SeriesRemovalDialog::BitBtn1Click() {
    const int choix = ComboBox1->currentIndex();
    if (choix == Annuler)
        return;
    if (m_dialogs.question(this, ComboBox1->currentText()) != Dialogs::Answer::Yes)
        return;
    // The row is read again by its identity rather than passed in by the caller. An empty account
    // name skips the lookup and ends in the same error as a row that is not found.
    const std::optional<engine::Operation> operation =
        m_compte.isEmpty() ? std::nullopt
                           : engine::readOperation(engine::accountTable(m_compte), m_rowId);
    // Only a series mark may select rows: any other Type would take ordinary operations.
    if (!operation || !engine::isSeriesType(operation->values.type))
        throw engine::EngineError(
            QStringLiteral("Cette opération ne fait pas partie d'un virement automatique."));
    const QString& compte = m_compte;
    const QString& marque = operation->values.type;
    // Removing a series, or its end, takes many rows: the data is backed up first.
    if (choix != JustePourCetteDate &&
        !AutomaticBackup::avantCommande(
            m_dialogs, this,
            QStringLiteral("avant la suppression du virement automatique %1").arg(marque)))
        return;
    // For a monthly series from January to June opened on its March row, the whole duration takes
    // six rows, this date onwards four, and this date one.
    switch (choix) {
    case TouteLaDuree:
        engine::removeSeries(compte, marque, std::nullopt);
        break;
    case APartirDeCetteDate:
        engine::removeSeries(compte, marque, operation->values.date);
        break;
    case JustePourCetteDate:
        // A single occurrence is removed by its row identity, not by the mark, which the other
        // occurrences share.
        engine::removeOperation(engine::accountTable(compte), operation->rowId);
        break;
    }
    // Reached only when the removal has returned normally; a cancel, a stopped backup or an
    // exception leaves without the signal.
    emit operationsSupprimees();
}
