/*
 * Lists the backups of the data folder in a modal box and runs the commands on them. ShowModal(),
 * a backup and a restore go through actualiser(), which reads the listing again, fills the table
 * row by row and then starts a thread for the checksums. That thread works on its own copy and
 * hands each result back as a queued call, so m_sauvegardes, m_verifiees and the widgets are
 * touched by the window's thread alone. A generation number ties a result to the listing it was
 * computed for.
 */
#include "BackupWindow.h"
#include "Named.h"

#include "AutomaticBackup.h"
#include "Dialogs.h"
#include "EngineError.h"
#include "Guard.h"
#include "RestoreChanges.h"

#include <QDesktopServices>
#include <QDir>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QTableWidget>
#include <QUrl>
#include <QVBoxLayout>

namespace {
using engine::Backups::Backup;

// The values are the table's column numbers, in the order of the header labels, and NombreColonnes
// comes out as their count, 5. Etat has to stay the last real column: the resize loop in the
// constructor covers 0 to 3 and leaves it the remaining width.
enum Colonne { Date, Raison, Comptes, Operations, Etat, NombreColonnes };

// An invalid date gives an empty text, which designation() and afficherLigne() test to fall back
// on the backup's name.
QString dateTexte(const QDateTime& date) {
    return date.isValid() ? date.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")) : QString();
}

// The order of the tests matters: a known fault is shown at once, without waiting for the
// checksums, and "intacte" is said only after they were read.
QString etatTexte(const Backup& s, bool verifiee) {
    if (!s.saine())
        return QStringLiteral("abîmée : ") + s.defaut;
    if (!verifiee)
        return QStringLiteral("vérification en cours…");
    // The separator used below closes one pair of quotes and opens the next: a.dat and b.dat read
    // « a.dat », « b.dat ».
    const QStringList illisibles = s.illisibles();
    if (illisibles.isEmpty())
        return QStringLiteral("intacte");
    // A table that was already damaged when the backup was made is in it as it was.
    return QStringLiteral("intacte, table déjà illisible copiée telle quelle : « %1 »")
        .arg(QDir::toNativeSeparators(illisibles.join(QStringLiteral(" », « "))));
}

// How a backup is named to the user: its date, and its reason when it has one.
QString designation(const Backup& s) {
    const QString date = dateTexte(s.date).isEmpty() ? s.nom : dateTexte(s.date);
    // Both places are filled by one call of arg, so a reason that itself contains "%1" is left as
    // it is.
    return s.raison.isEmpty() ? date : QStringLiteral("%1 (%2)").arg(date, s.raison);
}
} // namespace

// When the caller gives no autostart, the engine's default one is taken for restaurer() to pass
// on. The table stays empty until ShowModal() fills it.
BackupWindow::BackupWindow(Dialogs& dialogs, QWidget* parent,
                           std::unique_ptr<engine::Autostart> autostart)
    : QDialog(parent), m_dialogs(dialogs),
      m_autostart(autostart ? std::move(autostart) : engine::defaultAutostart()) {
    setObjectName(QStringLiteral("Sauvegardes"));
    setWindowTitle(QStringLiteral("Sauvegardes"));

    // These figures are only words: nothing in this window applies them, so a change to how long
    // backups are kept must be carried over here by hand.
    m_explication = named(
        new QLabel(QStringLiteral("Keskaro sauvegarde vos comptes et vos réglages au démarrage "
                                  "(une fois par jour), à la fermeture et avant chaque "
                                  "modification importante. Chaque sauvegarde est vérifiée avant "
                                  "d'être gardée ; les 10 dernières, la plus récente de chacun des "
                                  "12 derniers mois, celles faites avant une restauration ou un "
                                  "import depuis moins de 30 jours et celles des 5 derniers "
                                  "échanges entre ordinateurs sont conservées."),
                   this),
        "LabelExplication");
    m_explication->setWordWrap(true);

    m_liste = named(new QTableWidget(0, NombreColonnes, this), "ListeSauvegardes");
    m_liste->setHorizontalHeaderLabels({QStringLiteral("Date"), QStringLiteral("Raison"),
                                        QStringLiteral("Comptes"), QStringLiteral("Opérations"),
                                        QStringLiteral("État")});
    // One whole row at a time, because selection() maps the current row to a single entry of
    // m_sauvegardes.
    m_liste->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_liste->setSelectionMode(QAbstractItemView::SingleSelection);
    m_liste->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_liste->verticalHeader()->hide();
    // The figures as wide as they need; the state, which may name a file, takes the rest.
    for (int column = 0; column < Etat; ++column)
        m_liste->horizontalHeader()->setSectionResizeMode(column, QHeaderView::ResizeToContents);
    m_liste->horizontalHeader()->setSectionResizeMode(Etat, QHeaderView::Stretch);
    m_liste->setWordWrap(false);

    m_dossier = named(new QLabel(this), "LabelDossier");
    m_dossier->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_etat = named(new QLabel(this), "LabelEtat");

    m_sauvegarder =
        named(new QPushButton(QStringLiteral("&Sauvegarder maintenant"), this), "BtnSauvegarder");
    m_restaurer = named(new QPushButton(QStringLiteral("&Restaurer"), this), "BtnRestaurer");
    m_ouvrirDossier =
        named(new QPushButton(QStringLiteral("&Ouvrir le dossier"), this), "BtnOuvrirDossier");
    m_fermer = named(new QPushButton(QStringLiteral("&Fermer"), this), "BtnFermer");

    auto* column = new QVBoxLayout(this);
    column->addWidget(m_explication);
    column->addWidget(m_liste, 1);
    column->addWidget(m_dossier);
    column->addWidget(m_etat);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_sauvegarder);
    buttons->addWidget(m_restaurer);
    buttons->addWidget(m_ouvrirDossier);
    buttons->addStretch();
    buttons->addWidget(m_fermer);
    column->addLayout(buttons);
    resize(760, 420);

    connect(m_liste, &QTableWidget::itemSelectionChanged, this, &BackupWindow::selectionChangee);
    // The commands that call the engine are connected through connectGuarded because they can
    // raise EngineError; restaurer() even rethrows it and counts on this.
    connectGuarded(m_sauvegarder, &QPushButton::clicked, this, m_dialogs,
                   [this] { sauvegarderMaintenant(); });
    connectGuarded(m_restaurer, &QPushButton::clicked, this, m_dialogs, [this] { restaurer(); });
    connectGuarded(m_ouvrirDossier, &QPushButton::clicked, this, m_dialogs,
                   [this] { ouvrirDossier(); });
    connect(m_fermer, &QPushButton::clicked, this, &QDialog::accept);
}

// The thread's function holds this window's pointer, so it must have ended before the members go.
// Calls still queued for the window are dropped by Qt with it.
BackupWindow::~BackupWindow() {
    arreterVerification();
}

int BackupWindow::ShowModal() {
    m_etat->clear();
    guarded(m_dialogs, this, [this] { actualiser(); });
    m_liste->setFocus();
    return m_dialogs.exec(*this);
}

void BackupWindow::actualiser(const QString& aSelectionner) {
    // The old thread is stopped before the list is replaced. Results it had already queued still
    // arrive, but carry an old generation number and are ignored.
    arreterVerification();
    m_dossier->setText(QStringLiteral("Dossier des sauvegardes : ") +
                       QDir::toNativeSeparators(engine::Backups::dossier()));
    m_sauvegardes = engine::Backups::liste();
    m_verifiees.clear();
    // Filling the table would send itemSelectionChanged in the middle of the work; the signals are
    // held back and selectionChangee() is called once by hand at the end.
    const QSignalBlocker block(m_liste);
    m_liste->clearContents();
    m_liste->setRowCount(int(m_sauvegardes.size()));
    // The first row is the default and a matching name overrides it: with three backups and the
    // second one named, selected goes from 0 to 1. An empty list gives -1 and no selection.
    int selected = m_sauvegardes.isEmpty() ? -1 : 0;
    for (int row = 0; row < m_sauvegardes.size(); ++row) {
        afficherLigne(row);
        if (m_sauvegardes[row].nom == aSelectionner)
            selected = row;
    }
    if (selected >= 0)
        m_liste->selectRow(selected);
    selectionChangee();
    checkChecksums();
}

// Called again for the same row when its checksums are known: setItem() hands the new cell to the
// table, which deletes the one it replaces.
void BackupWindow::afficherLigne(int row) {
    const Backup& s = m_sauvegardes[row];
    const QLocale locale = QLocale::system();
    // Without a reason and without files the counts are unknown, so the cells stay blank rather
    // than show a misleading 0.
    const bool manifest = !s.raison.isEmpty() || !s.fichiers.isEmpty();
    const auto cell = [&](Colonne column, const QString& text, bool number = false) {
        auto* item = new QTableWidgetItem(text);
        item->setToolTip(s.saine() ? QDir::toNativeSeparators(s.dossier)
                                   : QStringLiteral("Une sauvegarde abîmée ne peut pas être "
                                                    "restaurée."));
        if (number)
            item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        if (!s.saine())
            item->setForeground(QColor(Qt::darkRed));
        m_liste->setItem(row, column, item);
    };
    cell(Date, dateTexte(s.date).isEmpty() ? s.nom : dateTexte(s.date));
    cell(Raison, s.raison);
    cell(Comptes, manifest ? locale.toString(s.comptes()) : QString(), true);
    cell(Operations, manifest ? locale.toString(s.operations()) : QString(), true);
    cell(Etat, etatTexte(s, m_verifiees.contains(s.nom)));
}

// The checksums are read by a thread of their own: a large data folder backed up many
// times takes a while to read, and the window stays usable meanwhile. Each result comes
// back to this thread; those of an earlier listing are dropped.
void BackupWindow::checkChecksums() {
    // The thread gets its own list, since this window's thread changes m_sauvegardes while the
    // checking goes on. Backups already known to be damaged are not read.
    QList<Backup> aVerifier;
    for (const Backup& s : std::as_const(m_sauvegardes)) {
        if (s.saine())
            aVerifier << s;
    }
    const int generation = ++m_generation;
    // reset() would destroy a thread that is still running, which Qt does not allow; actualiser()
    // has therefore called arreterVerification() before.
    m_verification.reset(QThread::create([this, aVerifier, generation] {
        for (const Backup& s : aVerifier) {
            // The request is looked at between two backups only, so a stop waits for the backup
            // being read to be finished.
            if (QThread::currentThread()->isInterruptionRequested())
                return;
            const QString defaut = engine::Backups::checkChecksums(s);
            // Widgets may be used only from the window's thread, hence the queued call;
            // generation, name and result travel by value.
            QMetaObject::invokeMethod(
                this,
                [this, generation, nom = s.nom, defaut] {
                    empreintesVerifiees(generation, nom, defaut);
                },
                Qt::QueuedConnection);
        }
        // Posted after the results by the same thread, so it is handled after them. An interrupted
        // run returns earlier and does not announce an end.
        QMetaObject::invokeMethod(
            this,
            [this, generation] {
                if (generation == m_generation)
                    emit verificationTerminee();
            },
            Qt::QueuedConnection);
    }));
    m_verification->start();
}

// Does nothing when no thread exists. Otherwise it blocks the caller until the thread has ended.
void BackupWindow::arreterVerification() {
    if (!m_verification)
        return;
    m_verification->requestInterruption();
    m_verification->wait();
    m_verification.reset();
}

void BackupWindow::empreintesVerifiees(int generation, const QString& nom, const QString& defaut) {
    if (generation != m_generation)
        return;
    // The row is looked up by name, so the thread needs to know nothing of the table's order.
    for (int row = 0; row < m_sauvegardes.size(); ++row) {
        if (m_sauvegardes[row].nom != nom)
            continue;
        m_sauvegardes[row].defaut = defaut;
        // The name is recorded before the row is drawn again, or the state cell would still say
        // that the check is under way.
        m_verifiees.insert(nom);
        afficherLigne(row);
        // The backup just checked may be the selected one, and Restaurer must go grey if it proved
        // damaged.
        selectionChangee();
        return;
    }
}

// The pointer leads into m_sauvegardes and is good only until the next actualiser(). It is null
// when nothing is selected.
const Backup* BackupWindow::selection() const {
    const int row = m_liste->currentRow();
    // A table can keep a current row with nothing selected, so both are tested.
    const QList<QTableWidgetItem*> selected = m_liste->selectedItems();
    if (row < 0 || row >= m_sauvegardes.size() || selected.isEmpty())
        return nullptr;
    return &m_sauvegardes[row];
}

void BackupWindow::selectionChangee() {
    const Backup* s = selection();
    m_restaurer->setEnabled(s && s->saine());
}

void BackupWindow::sauvegarderMaintenant() {
    engine::Backups::BackupResult result;
    {
        const AutomaticBackup::WaitCursor attente;
        result = engine::Backups::backUpIfChanged(engine::Backups::RaisonDemande);
    }
    const Backup& s = result.sauvegarde;
    // Whether a backup was made or nothing had changed, result.sauvegarde names the one to select.
    actualiser(s.nom);
    if (result.faite)
        m_etat->setText(
            QStringLiteral("Sauvegarde du %1 faite et vérifiée.").arg(dateTexte(s.date)));
    else
        m_etat->setText(QStringLiteral("Aucun changement depuis la sauvegarde du %1 à %2.")
                            .arg(s.date.toString(QStringLiteral("dd/MM/yyyy")),
                                 s.date.toString(QStringLiteral("HH:mm:ss"))));
}

void BackupWindow::restaurer() {
    const Backup* chosen = selection();
    if (!chosen)
        return;
    // A copy, because the boxes below let queued checksum results in and actualiser() replaces the
    // list that chosen points into.
    const Backup s = *chosen;
    if (!s.saine()) {
        m_dialogs.error(this, QStringLiteral("Cette sauvegarde est abîmée (%1) : elle ne peut pas "
                                             "être restaurée.")
                                  .arg(s.defaut));
        return;
    }
    QString changes;
    // The comparison only informs: when it cannot be read, the question is still asked, with the
    // reason in place of the differences.
    try {
        const AutomaticBackup::WaitCursor attente;
        const QStringList lines = engine::RestoreChanges::of(s).lignes();
        changes = lines.isEmpty()
                      ? QStringLiteral("Les comptes, leurs opérations, les catégories et la "
                                       "vérification au démarrage sont les mêmes que dans cette "
                                       "sauvegarde.")
                      : QStringLiteral("Après la restauration, par rapport à maintenant :\n- ") +
                            lines.join(QStringLiteral("\n- "));
    } catch (const engine::EngineError& e) {
        changes = QStringLiteral("Les différences avec l'état actuel n'ont pas pu être lues : ") +
                  e.message();
    }
    if (m_dialogs.confirm(this,
                          QStringLiteral("Restaurer la sauvegarde du %1 ?\n\nVos comptes, vos "
                                         "catégories et vos réglages seront remplacés par ceux de "
                                         "cette sauvegarde.\n\n%2\n\nL'état actuel sera "
                                         "d'abord sauvegardé (« avant restauration »).")
                              .arg(designation(s), changes)) != Dialogs::Answer::Ok)
        return;
    bool restored = false;
    try {
        const AutomaticBackup::WaitCursor attente;
        // The engine calls this function with the error text when the present state could not be
        // backed up; only a Yes lets the restore go on. Pause gives the normal pointer back while
        // the question is shown.
        restored = engine::Backups::restaurer(s.nom, [this](const QString& message) {
            const AutomaticBackup::WaitCursor::Pause pause;
            return m_dialogs.question(this,
                                      QStringLiteral("La sauvegarde de l'état actuel a "
                                                     "échoué :\n%1\n\nVoulez-vous restaurer "
                                                     "quand même, sans garder l'état actuel ?")
                                          .arg(message)) == Dialogs::Answer::Yes;
        });
    } catch (const engine::EngineError&) {
        actualiser(s.nom); // the backup "avant restauration" may be there
        throw;
    }
    // Done even when nothing was restored, since the attempt may have added a backup to the list.
    actualiser(s.nom);
    if (!restored)
        return;
    // Sent before the box below, which waits for the user, so that other windows need not show the
    // old data meanwhile.
    emit donneesRestaurees();
    m_etat->setText(QStringLiteral("La sauvegarde du %1 a été restaurée.").arg(designation(s)));
    m_dialogs.information(
        this, QStringLiteral("La sauvegarde du %1 a été restaurée.").arg(designation(s)));
    // The log-on entry goes with the restored settings of the check.
    AutomaticBackup::accorderLienDemarrage(m_dialogs, this, *m_autostart);
}

void BackupWindow::ouvrirDossier() {
    const QString folder = engine::Backups::dossier();
    // Made here when no backup has been made yet, so that there is a folder to show.
    if (!QDir().mkpath(folder) || !QDesktopServices::openUrl(QUrl::fromLocalFile(folder)))
        m_dialogs.error(this, QStringLiteral("Impossible d'ouvrir le dossier « %1 ».")
                                  .arg(QDir::toNativeSeparators(folder)));
}
