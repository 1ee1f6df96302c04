#pragma once

#include "Autostart.h"
#include "Backups.h"

#include <QDialog>
#include <QList>
#include <QSet>
#include <QThread>
#include <memory>

class Dialogs;
class QLabel;
class QPushButton;
class QTableWidget;

// "Sauvegardes" (menu Fichier): the backups of the data folder, newest first, with
// their date, reason, accounts, operations and state; a backup made now, a sound one
// restored (after a box that says what the restore changes; the log-on entry then follows
// the restored settings), the folder opened. Everything it shows or does is a engine::Sauvegardes
// operation; after a restore it says so with donneesRestaurees(), for the windows that
// show the data to read it again.
//
// The list shows at once what the listing sees (files and sizes); the checksums, which read
// every backup, are checked by a thread of the window's own while it stays usable.
class BackupWindow : public QDialog {
    Q_OBJECT
public:
    BackupWindow(Dialogs& dialogs, QWidget* parent,
                 std::unique_ptr<engine::Autostart> autostart = {});
    ~BackupWindow() override;

    int ShowModal();

signals:
    void donneesRestaurees();
    // The checksums of the backups listed have all been checked.
    void verificationTerminee();

private:
    void actualiser(const QString& aSelectionner = {});
    void afficherLigne(int row);
    void checkChecksums();
    void arreterVerification();
    void empreintesVerifiees(int generation, const QString& nom, const QString& defaut);
    void selectionChangee();
    const engine::Backups::Backup* selection() const;
    void sauvegarderMaintenant();
    void restaurer();
    void ouvrirDossier();

    Dialogs& m_dialogs;
    std::unique_ptr<engine::Autostart> m_autostart;
    QList<engine::Backups::Backup> m_sauvegardes;
    QSet<QString> m_verifiees; // the names whose checksums were checked
    std::unique_ptr<QThread> m_verification;
    int m_generation = 0;

    QLabel* m_explication = nullptr;
    QTableWidget* m_liste = nullptr;
    QLabel* m_dossier = nullptr;
    QLabel* m_etat = nullptr;
    QPushButton* m_sauvegarder = nullptr;
    QPushButton* m_restaurer = nullptr;
    QPushButton* m_ouvrirDossier = nullptr;
    QPushButton* m_fermer = nullptr;
};
