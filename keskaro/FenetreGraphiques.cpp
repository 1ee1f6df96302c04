/*
 * Draws three charts over a chosen period, each on its own tab: daily balances, sums per category
 * and month, and the split of debits. A change of date, account or check box runs Actualiser(),
 * which recomputes all three and keeps the figures in members. Hover texts and clicks arrive later
 * with nothing but a place in the drawing, and are answered from those same members, so drawing
 * and members must be filled from the same calculation. Clicking a column or a ring part asks for
 * a search on the categories behind it. Export and print redraw the current tab's chart through
 * the same rendre() call.
 */
#include "FenetreGraphiques.h"

#include "Accounts.h"
#include "Conventions.h"
#include "DatePicker.h"
#include "Dialogs.h"
#include "Guard.h"
#include "MainContext.h"
#include "Money.h"
#include "Named.h"
#include "TraceGraphique.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLocale>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QPushButton>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// Both an entry of the account list and the value traceSolde() compares the chosen text with, so
// the two uses must share this one text.
const QString TousLesComptes = QStringLiteral("Tous les comptes");
// These are the tab indexes, so they must follow the order of the addTab() calls; buildControls()
// also counts from 0 through the charts in that order to give each its hover text.
constexpr int OngletSolde = 0, OngletColonnes = 1, OngletAnneau = 2;
// Categories drawn on their own in the columns; the others are added up in "Autres".
constexpr int PilesMax = 12;

// For display only: searches and comparisons keep the raw name, which is empty for operations
// without a category.
QString nomCategorie(const QString& nom) {
    return nom.isEmpty() ? QStringLiteral("(sans catégorie)") : nom;
}

// Month names are French whatever the system's language.
QString nomMois(const QDate& month, QLocale::FormatType form) {
    return QLocale(QLocale::French).standaloneMonthName(month.month(), form) + u' ' +
           QString::number(month.year());
}

// The label under the column of a month: the month's name up to eight columns, "03/26" up
// to three years (the drawing turns labels upright when there are many), then the year
// under each January alone. The axis wants every label different, so the unlabelled months get as
// many zero-width spaces as their place.
QString etiquetteMois(const QDate& month, int index, int months) {
    if (months <= 8)
        return nomMois(month, QLocale::LongFormat);
    if (months <= 36)
        return month.toString(QStringLiteral("MM/yy"));
    // Index 0 gets its year even when it isn't a January, so the axis never starts unlabelled:
    // from November 2022, index 0 reads "2022", index 1 is one zero-width space, index 2 reads
    // "2023". No year comes twice, since the next January belongs to the following year.
    if (month.month() == 1 || index == 0)
        return QString::number(month.year());
    return QString(index, QChar(0x200B));
}

} // namespace

// Nothing is computed here: the first drawing comes with FormActivate(), once the account list is
// filled.
TFormGraphiques::TFormGraphiques(MainContext& main, Dialogs& dialogs, QWidget* parent)
    : QDialog(parent), m_main(main), m_dialogs(dialogs) {
    setObjectName(QStringLiteral("FormGraphiques"));
    setWindowTitle(QStringLiteral("Graphiques"));
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    resize(980, 640);
    buildControls();
    const QDate today = store::Clock::today();
    // The pickers are already connected to Actualiser() by buildControls(); without the blockers
    // each setDate() would run a calculation while the account list is still empty.
    const QSignalBlocker b1(m_debut), b2(m_fin);
    m_debut->setDate(today.addYears(-1));
    m_fin->setDate(today.addMonths(6));
}

TFormGraphiques::~TFormGraphiques() = default;

// Creates the controls first and connects them last, so that setting their initial state triggers
// no calculation.
void TFormGraphiques::buildControls() {
    auto* layout = new QVBoxLayout(this);
    auto* barre = new QHBoxLayout;
    layout->addLayout(barre);
    barre->addWidget(new QLabel(QStringLiteral("Du"), this));
    m_debut = named(new DatePicker(this), "DateDebut");
    barre->addWidget(m_debut);
    barre->addWidget(new QLabel(QStringLiteral("au"), this));
    m_fin = named(new DatePicker(this), "DateFin");
    barre->addWidget(m_fin);
    barre->addSpacing(12);
    barre->addWidget(new QLabel(QStringLiteral("Compte :"), this));
    m_compte = named(new QComboBox(this), "ComboCompte");
    m_compte->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    barre->addWidget(m_compte);
    barre->addSpacing(12);
    m_credits = named(new QCheckBox(QStringLiteral("Crédits"), this), "CheckCredits");
    barre->addWidget(m_credits);
    m_virements =
        named(new QCheckBox(QStringLiteral("Virements internes"), this), "CheckVirements");
    m_virements->setChecked(true);
    barre->addWidget(m_virements);
    barre->addStretch();

    m_onglets = named(new QTabWidget(this), "Onglets");
    layout->addWidget(m_onglets, 1);
    // Binds a tab number to texteSurvol(). The text is worked out at the time of the hover, so it
    // follows the latest figures without being set again after each calculation.
    const auto survol = [this](int onglet) {
        return [this, onglet](int groupe, int index) { return texteSurvol(onglet, groupe, index); };
    };
    m_traceSolde = creerTraceGraphique(m_onglets);
    m_traceColonnes = creerTraceGraphique(m_onglets);
    m_traceAnneau = creerTraceGraphique(m_onglets);
    m_onglets->addTab(m_traceSolde->widget(), QStringLiteral("Solde"));
    m_onglets->addTab(m_traceColonnes->widget(), QStringLiteral("Catégories par mois"));
    m_onglets->addTab(m_traceAnneau->widget(), QStringLiteral("Répartition"));

    auto* bas = new QHBoxLayout;
    layout->addLayout(bas);
    auto* textes = new QVBoxLayout;
    bas->addLayout(textes, 1);
    m_message = named(new QLabel(this), "LabelMessage");
    m_seuil = named(new QLabel(this), "LabelSeuil");
    m_seuil->setStyleSheet(QStringLiteral("color: #c0392b; font-weight: bold"));
    m_survol = named(new QLabel(this), "LabelSurvol");
    for (QLabel* label : {m_message, m_seuil, m_survol})
        textes->addWidget(label);
    m_exporter = named(new QPushButton(QStringLiteral("Exporter..."), this), "BtnExporter");
    m_imprimer = named(new QPushButton(QStringLiteral("Imprimer..."), this), "BtnImprimer");
    auto* fermer = named(new QPushButton(QStringLiteral("Fermer"), this), "BtnFermer");
    for (QPushButton* button : {m_exporter, m_imprimer, fermer}) {
        // In a QDialog, push buttons are auto-default, and Enter typed in a date or list would
        // press one of them; this turns that off.
        button->setAutoDefault(false);
        bas->addWidget(button, 0, Qt::AlignBottom);
    }

    int onglet = 0;
    for (TraceGraphique* trace : {m_traceSolde.get(), m_traceColonnes.get(), m_traceAnneau.get()}) {
        trace->texteSurvol = survol(onglet++);
        trace->survol = [this](const QString& text) { m_survol->setText(text); };
    }
    // Only the columns and the ring react to clicks; the balance chart gets no handler. The guard
    // covers the search opened from the click too, as the signal is emitted inside it.
    m_traceColonnes->clic = [this](int groupe, int index) {
        guarded(m_dialogs, this, [&] { cliquer(OngletColonnes, groupe, index); });
    };
    m_traceAnneau->clic = [this](int groupe, int index) {
        guarded(m_dialogs, this, [&] { cliquer(OngletAnneau, groupe, index); });
    };

    // One handler for every input. It always recomputes the three charts, not only the visible
    // one, so changing tab needs no calculation.
    const auto actualiser = [this]() { guarded(m_dialogs, this, [this]() { Actualiser(); }); };
    connect(m_debut, &DatePicker::dateChanged, this, actualiser);
    connect(m_fin, &DatePicker::dateChanged, this, actualiser);
    connect(m_compte, &QComboBox::currentIndexChanged, this, actualiser);
    connect(m_credits, &QCheckBox::toggled, this, actualiser);
    connect(m_virements, &QCheckBox::toggled, this, actualiser);
    // Each control is enabled only on the tab it acts on: credits change the columns alone, and
    // the account changes the balance alone, the category charts covering all accounts. The hover
    // text is cleared because it described the tab just left.
    connect(m_onglets, &QTabWidget::currentChanged, this, [this]() {
        m_credits->setEnabled(m_onglets->currentIndex() == OngletColonnes);
        m_compte->setEnabled(m_onglets->currentIndex() == OngletSolde);
        m_survol->clear();
    });
    // The tabs were added before the connection above, so its handler has not run for the first
    // tab; this sets the state it would have given to the credits box.
    m_credits->setEnabled(false);
    connect(m_exporter, &QPushButton::clicked, this,
            [this]() { guarded(m_dialogs, this, [this]() { BtnExporterClick(); }); });
    connect(m_imprimer, &QPushButton::clicked, this,
            [this]() { guarded(m_dialogs, this, [this]() { BtnImprimerClick(); }); });
    connect(fermer, &QPushButton::clicked, this, &QDialog::accept);
}

// Refreshes the accounts and charts before showing the window; if that fails, the window does not
// open and the result is 0, the same as a rejected dialog.
int TFormGraphiques::ShowModal() {
    if (!guarded(m_dialogs, this, [this]() { FormActivate(); }))
        return 0;
    return m_dialogs.exec(*this);
}

// Reads the account list again at each opening, as accounts may have changed since, and keeps the
// previous choice when an account of that name is still there.
void TFormGraphiques::FormActivate() {
    const QString current = m_compte->currentText();
    {
        // Clearing and filling the list moves its current index several times; blocked, these
        // moves cost no calculation, and the single Actualiser() below does the work.
        const QSignalBlocker block(m_compte);
        m_compte->clear();
        const QStringList accounts = m_main.accounts();
        if (!accounts.isEmpty())
            m_compte->addItem(TousLesComptes);
        m_compte->addItems(accounts);
        const int index = m_compte->findText(current);
        // Falls back to place 1, the first real account after "Tous les comptes". With no account
        // the list is empty and min(1, 0 - 1) gives -1, which means no selection.
        m_compte->setCurrentIndex(index >= 0 ? index : std::min(1, m_compte->count() - 1));
    }
    Actualiser();
}

QString TFormGraphiques::montant(double value) const {
    return store::formatFixed2(value, store::conventions().decimalSeparator) + QStringLiteral(" €");
}

// Empties the kept figures before anything else, so that hovers and clicks find nothing if the
// period is refused or a calculation fails halfway. A period of a single day, with equal dates, is
// accepted.
void TFormGraphiques::Actualiser() {
    m_message->clear();
    m_seuil->clear();
    m_survol->clear();
    m_soldes = {};
    m_piles.clear();
    m_parts.clear();
    QString empty;
    if (m_fin->date() < m_debut->date())
        empty = QStringLiteral("La date de fin est avant la date de début.");
    else if (m_main.accounts().isEmpty())
        empty = QStringLiteral("Aucun compte : créez d'abord un compte.");
    if (!empty.isEmpty()) {
        m_message->setText(empty);
        // All three charts are emptied, otherwise the hidden tabs would still show the former
        // period.
        for (TraceGraphique* trace :
             {m_traceSolde.get(), m_traceColonnes.get(), m_traceAnneau.get()})
            trace->vide(empty);
        return;
    }
    traceSolde();
    traceCategories();
}

void TFormGraphiques::traceSolde() {
    const QString compte = m_compte->currentText();
    QStringList tables;
    for (const QString& account :
         compte == TousLesComptes ? m_main.accounts() : QStringList{compte})
        tables << store::tableCompte(account);
    // Kept in the member before the drawing, since texteSurvol() reads the day and amount of a
    // hovered point from it.
    m_soldes = store::CalculSoldesJournaliers(tables, m_debut->date(), m_fin->date());

    DessinSolde dessin;
    dessin.debut = m_soldes.debut;
    dessin.valeurs = m_soldes.soldes;
    dessin.aujourdhui = store::Clock::today();
    dessin.seuil = store::seuilVerification();
    dessin.titre = compte == TousLesComptes ? QStringLiteral("Solde de tous les comptes")
                                            : QStringLiteral("Solde du compte %1").arg(compte);
    // The threshold is optional. The red warning needs both a threshold and a day found under it,
    // the search being given today's date as well as the balances.
    if (dessin.seuil) {
        dessin.sousSeuil = store::premierJourSousSeuil(m_soldes, *dessin.seuil, dessin.aujourdhui);
        if (dessin.sousSeuil)
            m_seuil->setText(QStringLiteral("Sous le seuil le ") +
                             store::shortDateText(*dessin.sousSeuil));
    }
    // Also true when there are no balances at all. The chart is still drawn: the message explains
    // a line at zero, it does not replace it.
    const bool flat = std::all_of(m_soldes.soldes.begin(), m_soldes.soldes.end(),
                                  [](double v) { return v == 0; });
    if (flat)
        m_message->setText(
            QStringLiteral("Aucune opération ne compte dans ce solde sur la période."));
    m_traceSolde->traceSolde(dessin);
}

// Fills the columns and the ring from one calculation over all accounts, whatever account is
// chosen in the list. The credits box only affects the columns; leaving out internal transfers
// affects both.
void TFormGraphiques::traceCategories() {
    QStringList comptes;
    for (const QString& account : m_main.accounts())
        comptes << store::tableCompte(account);
    const store::SommesCategoriesParMois sommes = store::CalculSommesCategoriesParMois(
        comptes, m_virements->isChecked(), m_debut->date(), m_fin->date());
    m_premierMois = sommes.premierMois;
    const bool credits = m_credits->isChecked();

    // The largest categories drawn on their own, largest first; the rest as "Autres".
    std::vector<std::pair<double, size_t>> rang;
    for (size_t c = 0; c < sommes.sommes.size(); ++c) {
        double poids = 0;
        // Debits are negative sums, so the sign is turned to rank by size, and credits add to the
        // weight instead of cancelling it. A month with -120 of debits and 20 of credits weighs
        // 140 with credits shown, 120 without.
        for (const store::SommesMois& m : sommes.sommes[c])
            poids += -m.debit + (credits ? m.credit : 0);
        // Drops categories with nothing to draw, such as one that only has credits while the
        // credits box is off.
        if (poids > 0)
            rang.emplace_back(poids, c);
    }
    // A stable sort keeps categories of equal weight in the order of the calculation, so they do
    // not swap places between two drawings.
    std::stable_sort(rang.begin(), rang.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    // "Autres" takes one of the 12 places. With 12 categories all are drawn on their own; with 13,
    // the 11 largest are, and the last 2 go together, which again makes 12. So "Autres" never
    // stands for a single category.
    const size_t seuls = rang.size() <= size_t(PilesMax) ? rang.size() : size_t(PilesMax - 1);
    // Starts with a zero for each month of the period, as the additions below write by index and
    // rely on every category having no more months than that.
    Pile autres{store::NomAutres, std::vector<double>(size_t(sommes.mois()), 0.0), {}};
    for (size_t r = 0; r < rang.size(); ++r) {
        const auto& mois = sommes.sommes[rang[r].second];
        const QString& categorie = sommes.categories[qsizetype(rang[r].second)];
        // Holds the shown name and, apart, the raw category names, which are what a click searches
        // for.
        Pile pile{nomCategorie(categorie), {}, {categorie}};
        // The value drawn is the net of the month, unlike the weight: -120 of debits and 20 of
        // credits give -100 with credits shown, -120 without.
        for (size_t m = 0; m < mois.size(); ++m)
            pile.valeurs.push_back(mois[m].debit + (credits ? mois[m].credit : 0));
        if (r < seuls) {
            m_piles.push_back(std::move(pile));
        } else {
            for (size_t m = 0; m < pile.valeurs.size(); ++m)
                autres.valeurs[m] += pile.valeurs[m];
            autres.categories << categorie;
        }
    }
    if (rang.size() > seuls)
        m_piles.push_back(std::move(autres));

    const QString periode =
        QStringLiteral(" du %1 au %2")
            .arg(store::shortDateText(m_debut->date()), store::shortDateText(m_fin->date()));
    DessinColonnes colonnes;
    colonnes.titre = (credits ? QStringLiteral("Débits et crédits par catégorie")
                              : QStringLiteral("Débits par catégorie")) +
                     periode;
    for (int m = 0; m < sommes.mois(); ++m)
        colonnes.mois << etiquetteMois(m_premierMois.addMonths(m), m, sommes.mois());
    for (const Pile& pile : m_piles)
        colonnes.piles.push_back({pile.nom, pile.valeurs});
    if (m_piles.empty())
        m_traceColonnes->vide(QStringLiteral("Aucune opération sur la période."));
    else
        m_traceColonnes->traceColonnes(colonnes);

    // Must be set before the ring is described below, because texteSurvol() finds its parts here
    // by their place.
    m_parts = store::partsDesDebits(sommes);
    // What the ring's "Autres" gathers: every category with debits that has no part of its own.
    m_autresParts.clear();
    for (qsizetype c = 0; c < sommes.categories.size(); ++c) {
        double debit = 0;
        for (const store::SommesMois& m : sommes.sommes[size_t(c)])
            debit += m.debit;
        const QString& categorie = sommes.categories[c];
        // Categories without debits are left out, so a click on the gathered part does not search
        // for categories that add nothing to it.
        if (debit < 0 &&
            std::none_of(m_parts.begin(), m_parts.end(), [&](const store::PartCategorie& part) {
                return part.categorie == categorie;
            }))
            m_autresParts << categorie;
    }
    DessinAnneau anneau;
    anneau.titre = QStringLiteral("Répartition des débits") + periode;
    // The label of a part is its hover text, so ring and hover cannot disagree. The place of the
    // part is found from its address in m_parts, which is why the loop goes by reference; index is
    // not used for the ring, hence -1.
    for (const store::PartCategorie& part : m_parts)
        anneau.parts.push_back({nomCategorie(part.categorie), part.montant,
                                texteSurvol(OngletAnneau, int(&part - m_parts.data()), -1)});
    if (m_parts.empty())
        m_traceAnneau->vide(QStringLiteral("Aucun débit sur la période."));
    else
        m_traceAnneau->traceAnneau(anneau);
}

// Turns a clicked place into categories and dates. Places outside the kept figures are ignored,
// the sign being tested before the conversion to size_t, which would turn -1 into a huge number.
void TFormGraphiques::cliquer(int onglet, int groupe, int index) {
    if (onglet == OngletColonnes && groupe >= 0 && size_t(groupe) < m_piles.size() && index >= 0 &&
        size_t(index) < m_piles[size_t(groupe)].valeurs.size()) {
        // The month clicked, within the period drawn.
        const QDate mois = m_premierMois.addMonths(index);
        // The first and last months may be partial. For 15 March to 10 May, a click on March gives
        // 15 to 31 March, on April the whole month, and on May 1 to 10 May.
        const QDate debut = std::max(mois, m_debut->date());
        const QDate fin = std::min(mois.addMonths(1).addDays(-1), m_fin->date());
        emit rechercheDemandee(m_piles[size_t(groupe)].categories, debut, fin,
                               !m_credits->isChecked());
    } else if (onglet == OngletAnneau && groupe >= 0 && size_t(groupe) < m_parts.size()) {
        const QString& categorie = m_parts[size_t(groupe)].categorie;
        // The name alone is not enough: when nothing was gathered, a part with this name is a
        // category of its own and is searched under its own name.
        const bool autres = categorie == store::NomAutres && !m_autresParts.isEmpty();
        emit rechercheDemandee(autres ? m_autresParts : QStringList{categorie}, m_debut->date(),
                               m_fin->date(), true);
    }
}

// Gives an empty text for a place that matches nothing in the kept figures, for example after they
// were emptied. The balance uses only index, the ring only groupe, and the columns both, as
// category and month.
QString TFormGraphiques::texteSurvol(int onglet, int groupe, int index) const {
    const QChar sep = store::conventions().decimalSeparator;
    switch (onglet) {
    case OngletSolde:
        if (index < 0 || size_t(index) >= m_soldes.soldes.size())
            return {};
        return store::shortDateText(m_soldes.jour(size_t(index))) + QStringLiteral(" : ") +
               montant(m_soldes.soldes[size_t(index)]);
    case OngletColonnes:
        if (groupe < 0 || size_t(groupe) >= m_piles.size() || index < 0 ||
            size_t(index) >= m_piles[size_t(groupe)].valeurs.size())
            return {};
        return m_piles[size_t(groupe)].nom + QStringLiteral(", ") +
               nomMois(m_premierMois.addMonths(index), QLocale::LongFormat) +
               QStringLiteral(" : ") + montant(m_piles[size_t(groupe)].valeurs[size_t(index)]);
    case OngletAnneau: {
        if (groupe < 0 || size_t(groupe) >= m_parts.size())
            return {};
        const store::PartCategorie& part = m_parts[size_t(groupe)];
        // The share is a fraction: 0.125 becomes "12.5", then the point is replaced by the
        // configured separator, since QString::number() always writes a point.
        return nomCategorie(part.categorie) + QStringLiteral(" : ") + montant(part.montant) +
               QStringLiteral(" (") + QString::number(part.part * 100, 'f', 1).replace(u'.', sep) +
               QStringLiteral(" %)");
    }
    default:
        return {};
    }
}

// Any index other than the columns and the ring, including -1 for no tab, gives the balance chart,
// so there is always a chart to return.
TraceGraphique& TFormGraphiques::traceCourant() const {
    switch (m_onglets->currentIndex()) {
    case OngletColonnes:
        return *m_traceColonnes;
    case OngletAnneau:
        return *m_traceAnneau;
    default:
        return *m_traceSolde;
    }
}

// Writes the current chart as PNG or PDF. The extension typed decides the format; the chosen
// filter counts only when there is none.
void TFormGraphiques::BtnExporterClick() {
    const QString filtrePng = QStringLiteral("Image PNG (*.png)");
    const QString filtrePdf = QStringLiteral("Document PDF (*.pdf)");
    QString filtre = filtrePng;
    const QString propose =
        QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation))
            .filePath(QStringLiteral("graphique.png"));
    QString name = m_dialogs.saveFileName(this, QStringLiteral("Exporter le graphique"), propose,
                                          {filtrePng, filtrePdf}, &filtre);
    if (name.isEmpty())
        return;
    QString suffix = QFileInfo(name).suffix().toLower();
    // "courbe" with the PDF filter becomes "courbe.pdf". A name such as "solde.2024" already has a
    // suffix, "2024", and is refused below.
    if (suffix.isEmpty()) {
        suffix = filtre == filtrePdf ? QStringLiteral("pdf") : QStringLiteral("png");
        name += u'.' + suffix;
    }
    if (suffix != QStringLiteral("png") && suffix != QStringLiteral("pdf")) {
        m_dialogs.error(this, QStringLiteral("Le format « .%1 » n'est pas pris en charge : "
                                             "choisissez un nom de fichier en .png ou .pdf.")
                                  .arg(suffix));
        return;
    }
    // Asked after the extension is added, so that the question is about the file really written.
    if (QFileInfo::exists(name) &&
        m_dialogs.question(this, QStringLiteral("Le fichier « %1 » existe déjà.\nVoulez-vous le "
                                                "remplacer ?")
                                     .arg(QDir::toNativeSeparators(name))) != Dialogs::Answer::Yes)
        return;
    // Written aside and put in place at the end: a failure leaves any older file whole.
    QSaveFile file(name);
    bool written = file.open(QIODevice::WriteOnly);
    if (written && suffix == QStringLiteral("pdf")) {
        QPdfWriter pdf(&file);
        // Resolution and page layout come before the painter and before width() and height(),
        // which depend on them: A4 landscape less 10 mm on each side is 277 by 190 mm, about 3272
        // by 2244 dots at 300 per inch.
        pdf.setResolution(300);
        pdf.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Landscape,
                                      QMarginsF(10, 10, 10, 10), QPageLayout::Millimeter));
        pdf.setTitle(windowTitle());
        QPainter painter(&pdf);
        traceCourant().rendre(painter, QRectF(QPointF(0, 0), QSizeF(pdf.width(), pdf.height())));
        // end() finishes the PDF, so it has to come before commit() puts the file in place.
        written = painter.end();
    } else if (written) {
        // Twice the size on screen, so that the picture stays sharp when printed or zoomed.
        const QSize size = (traceCourant().widget()->size() * 2).expandedTo(QSize(1200, 750));
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        {
            // The inner block ends the painter before the image is saved.
            QPainter painter(&image);
            traceCourant().rendre(painter, QRectF(QPointF(0, 0), QSizeF(size)));
        }
        written = image.save(&file, "PNG");
    }
    // After a failed step commit() is not called, and QSaveFile drops what it wrote when it is
    // destroyed.
    if (!written || !file.commit())
        m_dialogs.error(this, QStringLiteral("Le fichier « %1 » n'a pas pu être écrit.")
                                  .arg(QDir::toNativeSeparators(name)));
}

// Prints the current chart on one landscape page. The orientation is set before the dialog, so the
// user can still change it there.
void TFormGraphiques::BtnImprimerClick() {
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageOrientation(QPageLayout::Landscape);
    if (!m_dialogs.choosePrinter(this, printer))
        return;
    printer.setDocName(windowTitle());
    QPainter painter;
    bool printed = painter.begin(&printer);
    if (printed) {
        // Drawn at the printer's own resolution over the printable area.
        traceCourant().rendre(
            painter, QRectF(QPointF(0, 0), printer.pageRect(QPrinter::DevicePixel).size()));
        printed = painter.end();
    }
    // The printer's state is checked as well, since it can report an error although the painter
    // ended normally. The message names the output file when printing goes to one, otherwise the
    // printer.
    if (!printed || printer.printerState() == QPrinter::Error)
        m_dialogs.error(this,
                        QStringLiteral("L'impression sur « %1 » n'a pas pu se faire.")
                            .arg(printer.outputFileName().isEmpty() ? printer.printerName()
                                                                    : printer.outputFileName()));
}
