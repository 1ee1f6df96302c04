#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>

class QLabel;
class QListWidget;
class QPushButton;

// The short list of explanations of a gap, best first; the user picks one to see its
// operations in the statement.
class GapExplanationWindow : public QDialog {
    Q_OBJECT
public:
    // `ecart`: the gap as the statement shows it; `limites`: what the search left out.
    GapExplanationWindow(const QString& ecart, const QStringList& explications,
                         const QString& limites, QWidget* parent = nullptr);

    // The row of the chosen explanation, or -1.
    int choix() const;

private:
    QLabel* LabelEcartRecherche = nullptr;
    QListWidget* ListeExplications = nullptr;
    QLabel* LabelLimites = nullptr;
    QPushButton* BtnAfficher = nullptr;
    QPushButton* BtnAnnuler = nullptr;
};
