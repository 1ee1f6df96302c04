/*
 * Edits the shared folder and this computer's name, and shows how exchanges with the other
 * computers stand. ShowModal() fills the two fields from the stored setting, and what is typed
 * there counts only once save() has stored it. refresh() never looks at the fields: it reads the
 * stored setting, the exchange state, the presence entries and the copies set aside, then rebuilds
 * the display from them. The handlers that change something let the session or the configuration
 * do it first and call refresh() afterwards, adding their own words to the status line last.
 */
#include "SyncWindow.h"

#include "ConflictCopyMerge.h"
#include "Dialogs.h"
#include "EngineError.h"
#include "ExchangeState.h"
#include "Guard.h"
#include "Named.h"
#include "Presence.h"
#include "SharedFolder.h"
#include "SyncConfig.h"
#include "SyncSession.h"

#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// Numbers the table's columns from 0, so ColumnCount is 4. The header labels are given by position
// and must keep this order, and State must stay the last real column because the resize loop stops
// just before it.
enum Column { Computer, DataOf, TakenOn, State, ColumnCount };

// Shows a moment in this computer's time zone: 23:30 UTC on 31/12/2024 reads "01/01/2025 00:30" on
// a computer set to Paris time. An invalid moment gives an empty text, so its cell stays blank.
QString when(const QDateTime& moment) {
    return moment.isValid() ? moment.toLocalTime().toString(QStringLiteral("dd/MM/yyyy HH:mm"))
                            : QString();
}

} // namespace

SyncWindow::SyncWindow(SyncSession& session, Dialogs& dialogs, QWidget* parent)
    : QDialog(parent), m_session(session), m_dialogs(dialogs) {
    setObjectName(QStringLiteral("Synchronisation"));
    setWindowTitle(QStringLiteral("Synchronisation"));

    m_explanation = named(
        new QLabel(QStringLiteral("Pour tenir les mêmes comptes sur deux ordinateurs, choisissez "
                                  "sur chacun le dossier que votre service de synchronisation "
                                  "(Syncthing, Nextcloud, Dropbox…) partage entre eux, et donnez à "
                                  "chaque ordinateur un nom différent. Keskaro y dépose une copie "
                                  "complète de vos comptes en se fermant et reprend celle de "
                                  "l'autre ordinateur en démarrant ; si les deux ont servi, il "
                                  "réunit les changements des deux. Ne partagez pas le dossier "
                                  "Data lui-même."),
                   this),
        "LabelExplication");
    m_explanation->setWordWrap(true);

    m_folder = named(new QLineEdit(this), "EditDossier");
    m_choose = named(new QPushButton(QStringLiteral("C&hoisir..."), this), "BtnChoisir");
    m_name = named(new QLineEdit(this), "EditNom");
    // The 64 characters are counted before save() trims the spaces at both ends.
    m_name->setMaxLength(64);
    m_save = named(new QPushButton(QStringLiteral("&Enregistrer"), this), "BtnEnregistrer");
    // Enter in either field saves them.
    m_save->setDefault(true);

    m_exchanges = named(new QTableWidget(0, ColumnCount, this), "ListeEchanges");
    m_exchanges->setHorizontalHeaderLabels({QStringLiteral("Ordinateur"),
                                            QStringLiteral("Données du"),
                                            QStringLiteral("Prises le"), QStringLiteral("État")});
    m_exchanges->verticalHeader()->hide();
    // Nothing reads a cell back, and refresh() rebuilds every row, so text typed in the table
    // would be lost.
    m_exchanges->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_exchanges->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_exchanges->setSelectionMode(QAbstractItemView::SingleSelection);
    // The three short columns fit their contents; State takes the remaining width, as its text
    // grows when Keskaro is open on the other computer.
    for (int column = 0; column < State; ++column)
        m_exchanges->horizontalHeader()->setSectionResizeMode(column,
                                                              QHeaderView::ResizeToContents);
    m_exchanges->horizontalHeader()->setSectionResizeMode(State, QHeaderView::Stretch);

    m_summary = named(new QPlainTextEdit(this), "TexteResume");
    m_summary->setReadOnly(true);
    m_copies = named(new QLabel(this), "LabelCopies");
    m_copies->setWordWrap(true);
    m_mergeCopies =
        named(new QPushButton(QStringLiteral("Fusionner les &copies..."), this), "BtnCopies");
    m_state = named(new QLabel(this), "LabelEtat");
    m_state->setWordWrap(true);

    m_synchronize =
        named(new QPushButton(QStringLiteral("&Synchroniser maintenant"), this), "BtnSynchroniser");
    m_close = named(new QPushButton(QStringLiteral("&Fermer"), this), "BtnFermer");

    auto* column = new QVBoxLayout(this);
    column->addWidget(m_explanation);
    auto* form = new QFormLayout;
    auto* folderRow = new QHBoxLayout;
    folderRow->addWidget(m_folder, 1);
    folderRow->addWidget(m_choose);
    auto* folderLabel = new QLabel(QStringLiteral("&Dossier partagé :"), this);
    // QFormLayout sets no buddy when a row's field is a layout, so the label is built by hand.
    // Without the buddy, Alt+D would not lead to the folder field.
    folderLabel->setBuddy(m_folder);
    form->addRow(folderLabel, folderRow);
    auto* nameRow = new QHBoxLayout;
    nameRow->addWidget(m_name, 1);
    nameRow->addWidget(m_save);
    auto* nameLabel = new QLabel(QStringLiteral("&Nom de cet ordinateur :"), this);
    nameLabel->setBuddy(m_name);
    form->addRow(nameLabel, nameRow);
    column->addLayout(form);
    column->addWidget(new QLabel(QStringLiteral("Échanges avec les autres ordinateurs :"), this));
    // The table and the summary have the same stretch factor, so they share the spare height when
    // the window grows.
    column->addWidget(m_exchanges, 1);
    column->addWidget(new QLabel(QStringLiteral("Ce que le dernier échange a pris :"), this));
    column->addWidget(m_summary, 1);
    auto* copiesRow = new QHBoxLayout;
    copiesRow->addWidget(m_copies, 1);
    copiesRow->addWidget(m_mergeCopies);
    column->addLayout(copiesRow);
    column->addWidget(m_state);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_synchronize);
    buttons->addStretch();
    buttons->addWidget(m_close);
    column->addLayout(buttons);
    resize(720, 560);

    connectGuarded(m_choose, &QPushButton::clicked, this, m_dialogs, [this] { chooseFolder(); });
    connectGuarded(m_save, &QPushButton::clicked, this, m_dialogs, [this] { save(); });
    connectGuarded(m_synchronize, &QPushButton::clicked, this, m_dialogs,
                   [this] { synchronize(); });
    connectGuarded(m_mergeCopies, &QPushButton::clicked, this, m_dialogs,
                   [this] { mergeSetAside(); });
    connect(m_close, &QPushButton::clicked, this, &QDialog::accept);
}

// Can be called again on the same window: the fields are loaded anew each time, which drops
// anything typed earlier but not saved.
int SyncWindow::ShowModal() {
    // Removes the message of the previous opening, which refresh() leaves in place when no setting
    // is stored.
    m_state->clear();
    guarded(m_dialogs, this, [this] {
        const engine::SyncConfig config = engine::SyncConfig::load();
        m_folder->setText(QDir::toNativeSeparators(config.dossier));
        m_name->setText(config.ordinateur);
        refresh();
    });
    // With no folder, the first thing to do is to give one. Otherwise the exchange button has the
    // focus, and Enter then starts an exchange instead of saving, because a focused push button
    // takes over from the dialog's default one.
    if (m_folder->text().isEmpty())
        m_folder->setFocus();
    else
        m_synchronize->setFocus();
    return m_dialogs.exec(*this);
}

// The copies come first because they are shown even without a shared folder; the rest needs a
// stored setting.
void SyncWindow::refresh() {
    QStringList copies;
    for (const engine::ConflictCopy& copy : engine::ConflictCopyMerge::setAsideCopies())
        copies << QStringLiteral("« %1 »").arg(QFileInfo(copy.fichier).fileName());
    // With no copy the plural sentence is built around an empty list, but the label and its button
    // are then hidden.
    m_copies->setText(
        copies.size() == 1
            ? QStringLiteral("Copie en conflit mise de côté : %1.").arg(copies.first())
            : QStringLiteral("Copies en conflit mises de côté : %1.")
                  .arg(copies.join(QStringLiteral(", "))));
    m_copies->setToolTip(copies.join(u'\n'));
    m_copies->setVisible(!copies.isEmpty());
    m_mergeCopies->setVisible(!copies.isEmpty());
    const engine::SyncConfig config = engine::SyncConfig::load();
    m_synchronize->setEnabled(config.isSet());
    // Dropping the rows before the test below keeps exchanges made under an earlier setting from
    // staying on screen when there is none now.
    m_exchanges->setRowCount(0);
    if (!config.isSet()) {
        m_summary->setPlainText(QString());
        return;
    }
    const engine::ExchangeState state = engine::ExchangeState::load();
    const QDateTime now = QDateTime::currentDateTime();
    QStringList open;
    for (const engine::Presence::Entry& other : engine::Presence(config).othersOpen(now))
        open << other.ordinateur;
    const QStringList others = engine::SharedFolder::otherComputers(config);
    // The rows must exist before setItem() fills them; the table then owns the items and deletes
    // them at the next refresh.
    m_exchanges->setRowCount(int(others.size()));
    QString lastSummary;
    QDateTime lastTaken;
    for (int row = 0; row < others.size(); ++row) {
        const QString& other = others[row];
        // Received data is looked up by the other computer's name. One with no entry still gets
        // its row, with blank dates and "jamais prises".
        const auto received = state.recus.constFind(other);
        const bool known = received != state.recus.constEnd();
        QString status =
            known ? (received->fusion ? QStringLiteral("fusionnées") : QStringLiteral("prises"))
                  : QStringLiteral("jamais prises");
        if (open.contains(other))
            status += QStringLiteral(" ; Keskaro y est ouvert");
        const auto cell = [](const QString& text) { return new QTableWidgetItem(text); };
        m_exchanges->setItem(row, Computer, cell(other));
        m_exchanges->setItem(row, DataOf, cell(known ? when(received->date) : QString()));
        m_exchanges->setItem(row, TakenOn, cell(known ? when(received->incorpore) : QString()));
        m_exchanges->setItem(row, State, cell(status));
        // Keeps the summary of the latest take-in, whatever the row order. With take-ins at 10:00,
        // 09:00 and 11:00, the first is kept because lastTaken is still invalid, the second is
        // passed over and the third replaces it.
        if (known && (!lastTaken.isValid() || received->incorpore > lastTaken)) {
            lastTaken = received->incorpore;
            lastSummary = received->resume;
        }
    }
    // What this session took in goes before the stored summary.
    if (!m_session.lastSummary().isEmpty())
        lastSummary = m_session.lastSummary();
    m_summary->setPlainText(lastSummary);
    m_state->setText(state.publie
                         ? QStringLiteral("Dernière publication de cet ordinateur : le %1.")
                               .arg(when(state.publie->date))
                         : QStringLiteral("Cet ordinateur n'a encore rien publié."));
}

// Only fills the field; the folder is not used until save(). An empty answer leaves the field as
// it was.
void SyncWindow::chooseFolder() {
    const QString folder =
        m_dialogs.chooseFolder(this, QStringLiteral("Dossier partagé"),
                               m_folder->text().isEmpty() ? QDir::homePath() : m_folder->text());
    if (!folder.isEmpty())
        m_folder->setText(QDir::toNativeSeparators(folder));
}

// Refuses an empty or nonexistent folder before anything is stored, so the former setting then
// stays in force.
void SyncWindow::save() {
    const QString folder = QDir::fromNativeSeparators(m_folder->text().trimmed());
    if (folder.isEmpty() || !QDir(folder).exists()) {
        m_dialogs.error(this, folder.isEmpty() ? QStringLiteral("Choisissez le dossier partagé.")
                                               : QStringLiteral("Le dossier « %1 » n'existe pas.")
                                                     .arg(QDir::toNativeSeparators(folder)));
        m_folder->setFocus();
        return;
    }
    engine::SyncConfig config;
    // A relative path is resolved now, so that the stored folder does not depend on the directory
    // Keskaro is next started from.
    config.dossier = QDir(folder).absolutePath();
    config.ordinateur = m_name->text().trimmed();
    config.save();
    // The session receives no setting through this call, so the new one has to be stored before
    // it.
    m_session.settingChanged(this);
    refresh();
    // Added after refresh(), whose publication line would otherwise overwrite it.
    m_state->setText(QStringLiteral("Réglage enregistré. ") + m_state->text());
}

// The result is not needed here: the session announces replaced data by dataReplaced(), and the
// copies are listed again in either case.
void SyncWindow::mergeSetAside() {
    m_session.mergeSetAsideCopies(this);
    refresh();
}

// When both calls return false the window stays as it was, without the closing message.
void SyncWindow::synchronize() {
    // Data taken in is published at once; otherwise this computer's is published now.
    if (m_session.receive(this) || m_session.publish(this)) {
        refresh();
        m_state->setText(m_state->text() + QStringLiteral(" Synchronisation terminée."));
    }
}
