#pragma once

#include "Sauvegardes.h"

#include <QDialog>
#include <QList>

class Dialogs;
class QLabel;
class QPushButton;
class QTableWidget;

// "Sauvegardes" (menu Fichier): the backups of the data folder, newest first, with
// their date, reason, accounts, operations and state; a backup made now, a sound one
// restored, the folder opened. Everything it shows or does is a store::Sauvegardes
// operation; after a restore it says so with donneesRestaurees(), for the windows that
// show the data to read it again.
class FenetreSauvegardes : public QDialog {
    Q_OBJECT
public:
    FenetreSauvegardes(Dialogs& dialogs, QWidget* parent);

    int ShowModal();

signals:
    void donneesRestaurees();

private:
    void actualiser(const QString& aSelectionner = {});
    void selectionChangee();
    const store::Sauvegardes::Sauvegarde* selection() const;
    void sauvegarderMaintenant();
    void restaurer();
    void ouvrirDossier();

    Dialogs& m_dialogs;
    QList<store::Sauvegardes::Sauvegarde> m_sauvegardes;

    QLabel* m_explication = nullptr;
    QTableWidget* m_liste = nullptr;
    QLabel* m_dossier = nullptr;
    QLabel* m_etat = nullptr;
    QPushButton* m_sauvegarder = nullptr;
    QPushButton* m_restaurer = nullptr;
    QPushButton* m_ouvrirDossier = nullptr;
    QPushButton* m_fermer = nullptr;
};
