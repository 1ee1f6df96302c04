/*
 * Shows a modal list of explanations for a gap and lets the user keep one. The constructor builds
 * everything from ready-made texts and computes nothing about the gap itself. Afficher or the
 * activation of a row accepts the dialog, and Annuler rejects it. The caller then reads choix,
 * whose number is a position in the list of explanations it passed in.
 */
#include "GapExplanationWindow.h"
#include "Named.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

GapExplanationWindow::GapExplanationWindow(const QString& ecart, const QStringList& explications,
                                           const QString& limites, QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("ExplicationsEcart"));
    setWindowTitle(QStringLiteral("Trouver l'écart"));

    LabelEcartRecherche = named(new QLabel(QStringLiteral("Écart à expliquer: ") + ecart +
                                               QStringLiteral("\nExplications possibles, la plus "
                                                              "probable d'abord:"),
                                           this),
                                "LabelEcartRecherche");
    ListeExplications = named(new QListWidget(this), "ListeExplications");
    ListeExplications->addItems(explications);
    ListeExplications->setWordWrap(true);
    ListeExplications->setSpacing(2);
    // With the first row current and Afficher the default button, Enter accepts the first
    // explanation at once. An empty list has no row to select, and choix then gives -1.
    ListeExplications->setCurrentRow(0);
    LabelLimites = named(new QLabel(limites, this), "LabelLimites");
    LabelLimites->setWordWrap(true);
    // A hidden label takes no room in the layout, so the list gets its height when there is no
    // limit to report.
    LabelLimites->setVisible(!limites.isEmpty());

    BtnAfficher = named(new QPushButton(QStringLiteral("&Afficher"), this), "BtnAfficher");
    BtnAfficher->setDefault(true);
    BtnAnnuler = named(new QPushButton(QStringLiteral("Annuler"), this), "BtnAnnuler");
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BtnAfficher);
    buttons->addWidget(BtnAnnuler);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(LabelEcartRecherche);
    layout->addWidget(ListeExplications, 1);
    layout->addWidget(LabelLimites);
    layout->addLayout(buttons);
    // Wide enough for an explanation of a few operations on one or two lines.
    resize(fontMetrics().averageCharWidth() * 100, fontMetrics().height() * 20);

    connect(BtnAfficher, &QPushButton::clicked, this, &QDialog::accept);
    connect(BtnAnnuler, &QPushButton::clicked, this, &QDialog::reject);
    connect(ListeExplications, &QListWidget::itemActivated, this, &QDialog::accept);
}

int GapExplanationWindow::choix() const {
    // The rows are added in the order received and are not sorted, so row 2 is explications[2].
    // The current row also survives a cancel: the caller must test the dialog's result first.
    return ListeExplications->currentRow();
}
