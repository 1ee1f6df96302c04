/*
 * Draws three charts over a period: the daily balance, the monthly sums by category and the shares
 * of the debits. Actualiser computes the figures, keeps them in members and hands a drawing to the
 * painter of each tab. The painters answer with indices for hovering and clicking, and these are
 * looked up in the same members, so figures and drawings have to be replaced together. A click
 * ends in the rechercheDemandee signal with search criteria, while export and print render the
 * chart of the current tab again on another device.
 */
#include "ChartWindow.h"

#include "Accounts.h"
#include "AmountText.h"
#include "ChartPainter.h"
#include "ChartSearch.h"
#include "Conventions.h"
#include "DatePicker.h"
#include "Dialogs.h"
#include "Guard.h"
#include "MainContext.h"
#include "Named.h"
#include "StartupCheckSettings.h"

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

// Serves both as the entry shown in the combo and as the mark that traceSolde compares with to
// take all accounts.
const QString TousLesComptes = QStringLiteral("Tous les comptes");
// These numbers are the order of the addTab calls, the order in which the painters receive their
// hover function, and the index into m_messages. They have to change together.
constexpr int OngletSolde = 0, OngletColonnes = 1, OngletAnneau = 2;
// "5,4 %"
QString pourcentage(double part) {
    // The argument is a fraction of one: 0.054 is multiplied by 100 and written with one decimal.
    return engine::amountLocale().toString(part * 100, 'f', 1) + QStringLiteral(" %");
}

// An empty name stands for the operations that have no category.
QString nomCategorie(const QString& nom) {
    return nom.isEmpty() ? QStringLiteral("(sans catégorie)") : nom;
}

QString nomMois(const QDate& month, QLocale::FormatType form) {
    return QLocale(QLocale::French).standaloneMonthName(month.month(), form) + u' ' +
           QString::number(month.year());
}

} // namespace

ChartWindow::ChartWindow(MainContext& main, Dialogs& dialogs, QWidget* parent)
    : QDialog(parent), m_main(main), m_dialogs(dialogs) {
    setObjectName(QStringLiteral("FormGraphiques"));
    setWindowTitle(QStringLiteral("Graphiques"));
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    resize(980, 640);
    buildControls();
    const QDate today = engine::Clock::today();
    // buildControls has already connected the pickers. Without the blockers, each date set here
    // would run Actualiser while the account list is still empty.
    const QSignalBlocker b1(m_debut), b2(m_fin);
    m_debut->setDate(today.addYears(-1));
    // The period runs past today, so the balance curve opens with a part still to come.
    m_fin->setDate(today.addMonths(6));
}

ChartWindow::~ChartWindow() = default;

void ChartWindow::buildControls() {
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
    // Checked before the signal is connected, so it starts no refresh.
    m_virements->setChecked(true);
    barre->addWidget(m_virements);
    barre->addStretch();

    m_onglets = named(new QTabWidget(this), "Onglets");
    layout->addWidget(m_onglets, 1);
    // Makes one hover function per tab: the painter knows only a group and an index, and the tab
    // number is bound here.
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
        // In a dialog, Enter can press an auto-default button; without this, Enter in a date field
        // could start an export or close the window.
        button->setAutoDefault(false);
        bas->addWidget(button, 0, Qt::AlignBottom);
    }

    int onglet = 0;
    // The list must follow the tab constants, since the counter gives each painter its number.
    for (ChartPainter* trace : {m_traceSolde.get(), m_traceColonnes.get(), m_traceAnneau.get()}) {
        trace->texteSurvol = survol(onglet++);
        trace->survol = [this](const QString& text) { m_survol->setText(text); };
    }
    // Only the columns and the ring react to clicks; the balance painter gets no function. These
    // calls come from the painter and not through connectGuarded, so they are guarded by hand.
    m_traceColonnes->clic = [this](int groupe, int index) {
        guarded(m_dialogs, this, [&] { cliquer(OngletColonnes, groupe, index); });
    };
    m_traceAnneau->clic = [this](int groupe, int index) {
        guarded(m_dialogs, this, [&] { cliquer(OngletAnneau, groupe, index); });
    };

    const auto actualiser = [this] { Actualiser(); };
    connectGuarded(m_debut, &DatePicker::dateChanged, this, m_dialogs, actualiser);
    connectGuarded(m_fin, &DatePicker::dateChanged, this, m_dialogs, actualiser);
    connectGuarded(m_compte, &QComboBox::currentIndexChanged, this, m_dialogs, actualiser);
    connectGuarded(m_credits, &QCheckBox::toggled, this, m_dialogs, actualiser);
    connectGuarded(m_virements, &QCheckBox::toggled, this, m_dialogs, actualiser);
    // Nothing is computed on a change of tab, because Actualiser draws all three each time. Only
    // the controls that concern the tab are enabled: the credits for the columns, the account for
    // the balance.
    connect(m_onglets, &QTabWidget::currentChanged, this, [this]() {
        m_credits->setEnabled(m_onglets->currentIndex() == OngletColonnes);
        m_compte->setEnabled(m_onglets->currentIndex() == OngletSolde);
        m_survol->clear();
        montrerMessage();
    });
    // The first tab was selected before the connection above, so its state is set by hand.
    m_credits->setEnabled(false);
    connectGuarded(m_exporter, &QPushButton::clicked, this, m_dialogs,
                   [this] { BtnExporterClick(); });
    connectGuarded(m_imprimer, &QPushButton::clicked, this, m_dialogs,
                   [this] { BtnImprimerClick(); });
    connect(fermer, &QPushButton::clicked, this, &QDialog::accept);
}

int ChartWindow::ShowModal() {
    // When the figures cannot be prepared the window does not open, and 0 is returned, the value
    // of a rejected dialog.
    if (!guarded(m_dialogs, this, [this]() { FormActivate(); }))
        return 0;
    return m_dialogs.exec(*this);
}

void ChartWindow::FormActivate() {
    // The list is rebuilt at each opening, and the choice is found again by its text, since its
    // position may have changed.
    const QString current = m_compte->currentText();
    {
        // Clearing and filling change the current index several times; each change would run
        // Actualiser on a list half filled. One call after the block replaces them.
        const QSignalBlocker block(m_compte);
        m_compte->clear();
        const QStringList accounts = m_main.accounts();
        if (!accounts.isEmpty())
            m_compte->addItem(TousLesComptes);
        m_compte->addItems(accounts);
        const int index = m_compte->findText(current);
        // When the former choice is gone, index 1 is the first account, just after the entry for
        // all of them. With no account the count is 0, and min(1, -1) gives -1, no selection.
        m_compte->setCurrentIndex(index >= 0 ? index : std::min(1, m_compte->count() - 1));
    }
    Actualiser();
}

QString ChartWindow::montant(double value) const {
    return engine::texteMontant(value);
}

// Each tab's own message; the threshold belongs to the balance alone.
void ChartWindow::montrerMessage() {
    // The index is -1 when no tab is current; the clamp keeps the access to m_messages in range.
    const int onglet = std::clamp(m_onglets->currentIndex(), 0, 2);
    m_message->setText(m_messages[onglet]);
    m_seuil->setVisible(onglet == OngletSolde);
}

void ChartWindow::Actualiser() {
    // Everything is emptied before the checks. If the period is refused or a calculation fails,
    // hovering and clicking find no figures and do nothing, instead of answering with those of the
    // former period.
    for (QString& message : m_messages)
        message.clear();
    m_seuil->clear();
    m_survol->clear();
    m_soldes = {};
    m_piles.clear();
    m_parts.clear();
    m_autresParts.clear();
    QString empty;
    // Only a strictly earlier end is refused: the same day twice is a period of one day. The dates
    // are checked before the accounts, so their message wins when both are wrong.
    if (m_fin->date() < m_debut->date())
        empty = QStringLiteral("La date de fin est avant la date de début.");
    else if (m_main.accounts().isEmpty())
        empty = QStringLiteral("Aucun compte : créez d'abord un compte.");
    if (!empty.isEmpty()) {
        for (QString& message : m_messages)
            message = empty;
        for (ChartPainter* trace : {m_traceSolde.get(), m_traceColonnes.get(), m_traceAnneau.get()})
            trace->vide(empty);
    } else {
        traceSolde();
        traceCategories();
    }
    montrerMessage();
}

void ChartWindow::traceSolde() {
    const QString compte = m_compte->currentText();
    QStringList tables;
    // One account or all of them, the rest is the same: dailyBalances receives the list of tables
    // to add up.
    for (const QString& account :
         compte == TousLesComptes ? m_main.accounts() : QStringList{compte})
        tables << engine::accountTable(account);
    const QDate debut = m_debut->date(), fin = m_fin->date();
    m_soldes = engine::dailyBalances(tables, debut, fin);

    BalanceDrawing dessin;
    dessin.debut = m_soldes.debut;
    dessin.valeurs = m_soldes.soldes;
    dessin.aujourdhui = engine::Clock::today();
    dessin.seuil = engine::checkThreshold();
    dessin.graduations = engine::dayAxisMarks(debut, fin);
    // A single day gives a point and no curve to read, so the amount is written beside it.
    if (m_soldes.soldes.size() == 1)
        dessin.etiquetteJour = montant(m_soldes.soldes.front());
    dessin.titre = compte == TousLesComptes ? QStringLiteral("Solde de tous les comptes")
                                            : QStringLiteral("Solde du compte %1").arg(compte);
    if (dessin.seuil) {
        // With today on 10 March and a period from 1 June, the balances are computed again from 10
        // March for this test alone; the curve still starts on 1 June.
        const QDate today = dessin.aujourdhui;
        // Today's balance tells whether the account is below already, also when the
        // period starts later.
        const engine::ThresholdState etat = engine::thresholdState(
            today < debut ? engine::dailyBalances(tables, today, fin) : m_soldes, *dessin.seuil,
            today);
        // The day found may lie outside the period. It is then left off the curve, but the text
        // below still gives it.
        if (etat.jour && *etat.jour >= debut && *etat.jour <= fin)
            dessin.sousSeuil = etat.jour;
        // A balance already below may come without a day, and the text then omits it. The other
        // case reads the day directly, so thresholdState has to supply one there.
        if (etat.cas == engine::ThresholdState::Cas::Deja)
            m_seuil->setText(etat.jour ? QStringLiteral("Déjà sous le seuil depuis le ") +
                                             engine::shortDateText(*etat.jour)
                                       : QStringLiteral("Déjà sous le seuil"));
        else if (etat.cas == engine::ThresholdState::Cas::AVenir)
            m_seuil->setText(QStringLiteral("Sous le seuil le ") +
                             engine::shortDateText(*etat.jour));
    }
    // An empty list counts as flat too, since all_of is true on nothing. The chart is drawn all
    // the same, with the message added under it.
    const bool flat = std::all_of(m_soldes.soldes.begin(), m_soldes.soldes.end(),
                                  [](double v) { return v == 0; });
    if (flat)
        m_messages[OngletSolde] =
            QStringLiteral("Aucune opération ne compte dans ce solde sur la période.");
    m_traceSolde->traceSolde(dessin);
}

QString ChartWindow::nomAffiche(const QString& categorie, const QStringList& categories) const {
    // A category of the user may bear the same name as the group. The list tells them apart: the
    // real category lists only itself, while a group lists what it gathers, and its size is shown,
    // as in "Autres (4 catégories)".
    if (categorie == engine::NomAutres && categories != QStringList{engine::NomAutres})
        return QStringLiteral("Autres (%1 catégories)").arg(categories.size());
    return nomCategorie(categorie);
}

QColor ChartWindow::couleur(const QString& categorie, const QStringList& categories) const {
    // The same test as in nomAffiche; if one changed alone, a group could get its name but the
    // colour of a category.
    if (categorie == engine::NomAutres && categories != QStringList{engine::NomAutres})
        return couleurAutres();
    // Hashed like a removed category, it could take the hue of one in the list.
    if (categorie.isEmpty())
        return couleurSansCategorie();
    const QStringList liste = m_main.categories();
    qsizetype position = liste.indexOf(categorie);
    if (position < 0) {
        // A name out of the list (a category since removed): a place of its own
        // after the list, from the name alone.
        quint32 hash = 2166136261u;
        // Computed by hand because Qt's own string hash may be seeded differently at each run, and
        // the colour would then change from one run to the next.
        for (const QChar c : categorie)
            hash = (hash ^ c.unicode()) * 16777619u;
        // Adding the size of the list keeps the position clear of every listed category: with 12
        // categories and a remainder of 30, the position is 42.
        position = liste.size() + qsizetype(hash % 1009);
    }
    return couleurCategorie(int(position));
}

void ChartWindow::traceCategories() {
    QStringList comptes;
    // All accounts, whatever the combo says: the account chosen there concerns only the balance,
    // which is why the combo is disabled on the other tabs.
    for (const QString& account : m_main.accounts())
        comptes << engine::accountTable(account);
    const engine::MonthlyCategorySums sommes = engine::monthlyCategorySums(
        comptes, m_virements->isChecked(), m_debut->date(), m_fin->date());
    // Kept as the origin of the month indices: hovering and clicking turn a column number into a
    // month by counting from here.
    m_premierMois = sommes.premierMois;
    const bool credits = m_credits->isChecked();
    m_piles = engine::monthStacks(sommes, credits);

    const QString periode =
        QStringLiteral(" du %1 au %2")
            .arg(engine::shortDateText(m_debut->date()), engine::shortDateText(m_fin->date()));
    ColumnsDrawing colonnes;
    colonnes.titre = (credits ? QStringLiteral("Débits et crédits par catégorie")
                              : QStringLiteral("Débits par catégorie")) +
                     periode;
    colonnes.mois = sommes.mois();
    colonnes.etiquettes = engine::monthAxisMarks(m_premierMois, sommes.mois());
    // Labels stand upright from 9 to 36 months; with 8 or fewer, or 37 or more, they lie flat.
    colonnes.etiquettesDebout = sommes.mois() > 8 && sommes.mois() <= 36;
    // The stacks are handed over in the order of m_piles, so the group number that the painter
    // sends back is an index into m_piles.
    for (size_t p = 0; p < m_piles.size(); ++p) {
        const engine::MonthStack& pile = m_piles[p];
        // A category's credits follow its debits under the same name and colour.
        const bool nommee = p > 0 && m_piles[p - 1].categorie == pile.categorie &&
                            m_piles[p - 1].categories == pile.categories;
        // Only the stack just before is compared, so the debits and credits of a category must be
        // neighbours. The gathered names are compared as well, so that a real category named like
        // the group keeps its own legend entry.
        colonnes.piles.push_back({nomAffiche(pile.categorie, pile.categories), pile.valeurs,
                                  couleur(pile.categorie, pile.categories), !nommee});
    }
    if (m_piles.empty())
        m_traceColonnes->vide(QStringLiteral("Aucune opération sur la période."));
    else
        m_traceColonnes->traceColonnes(colonnes);

    // Taken from the same sums as the columns, so both tabs agree. The credits box does not change
    // these shares.
    m_parts = engine::debitShares(sommes);
    // What the ring's "Autres" gathers.
    if (!m_parts.empty() && m_parts.back().categorie == engine::NomAutres &&
        m_parts.back().categories != QStringList{engine::NomAutres})
        m_autresParts = m_parts.back().categories;
    // Filled in the order of m_parts, which hover and click use to find a slice again. The group,
    // if there is one, is looked for at the end of that list only.
    RingDrawing anneau;
    anneau.titre = QStringLiteral("Répartition des débits") + periode;
    for (const engine::CategoryShare& part : m_parts)
        anneau.parts.push_back({nomAffiche(part.categorie, part.categories), part.montant,
                                pourcentage(part.part), couleur(part.categorie, part.categories)});
    if (m_parts.empty())
        m_traceAnneau->vide(QStringLiteral("Aucun débit sur la période."));
    else
        m_traceAnneau->traceAnneau(anneau);
}

void ChartWindow::cliquer(int onglet, int groupe, int index) {
    // The search lists the rows that make the figure: by the month they count in, the
    // internal transfers too when the figures add them.
    const bool virements = m_virements->isChecked();
    // The painter's indices are checked against the current figures; a click that matches no
    // column or slice opens nothing.
    if (onglet == OngletColonnes && groupe >= 0 && size_t(groupe) < m_piles.size() && index >= 0 &&
        size_t(index) < m_piles[size_t(groupe)].valeurs.size()) {
        // The month index is given as both first and last, so the search covers one month only, on
        // the side that the stack shows.
        emit rechercheDemandee(engine::monthSearch(
            m_piles[size_t(groupe)].categories, m_premierMois, index, index,
            m_piles[size_t(groupe)].credits ? engine::SearchCriteria::Sens::Credits
                                            : engine::SearchCriteria::Sens::Debits,
            virements));
    } else if (onglet == OngletAnneau && groupe >= 0 && size_t(groupe) < m_parts.size()) {
        const QString& categorie = m_parts[size_t(groupe)].categorie;
        // m_autresParts is filled only for a real group. A category of the user with that name is
        // searched under its own name.
        const bool autres = categorie == engine::NomAutres && !m_autresParts.isEmpty();
        const QDate fin = m_fin->date();
        // Index of the last month counted from the first: from November 2024 to March 2025 it is
        // 12 + 3 - 11 = 4. A slice covers the whole period, so its search runs from 0 to this
        // month.
        const int dernier =
            (fin.year() - m_premierMois.year()) * 12 + fin.month() - m_premierMois.month();
        emit rechercheDemandee(
            engine::monthSearch(autres ? m_autresParts : QStringList{categorie}, m_premierMois, 0,
                                dernier, engine::SearchCriteria::Sens::Debits, virements));
    }
}

// Gives the text for a point, a column or a slice, or an empty one when the indices match no
// figure kept by the last refresh.
QString ChartWindow::texteSurvol(int onglet, int groupe, int index) const {
    switch (onglet) {
    case OngletSolde:
        if (index < 0 || size_t(index) >= m_soldes.soldes.size())
            return {};
        return engine::shortDateText(m_soldes.jour(size_t(index))) + QStringLiteral(" : ") +
               montant(m_soldes.soldes[size_t(index)]);
    case OngletColonnes: {
        if (groupe < 0 || size_t(groupe) >= m_piles.size() || index < 0 ||
            size_t(index) >= m_piles[size_t(groupe)].valeurs.size())
            return {};
        const engine::MonthStack& pile = m_piles[size_t(groupe)];
        QString sens;
        // Without the credits every column is a debit, and the word would add nothing.
        if (m_credits->isChecked())
            sens = pile.credits ? QStringLiteral(", crédits") : QStringLiteral(", débits");
        return nomAffiche(pile.categorie, pile.categories) + QStringLiteral(", ") +
               nomMois(m_premierMois.addMonths(index), QLocale::LongFormat) + sens +
               QStringLiteral(" : ") + montant(pile.valeurs[size_t(index)]);
    }
    case OngletAnneau: {
        if (groupe < 0 || size_t(groupe) >= m_parts.size())
            return {};
        // An amount kept as 120 or as -120 is written as -120 in both cases.
        const engine::CategoryShare& part = m_parts[size_t(groupe)];
        // A share is made of debits: its amount has their sign, as in the columns and in the
        // search that a click opens; only its share of the whole is counted positive.
        return nomAffiche(part.categorie, part.categories) + QStringLiteral(" : ") +
               montant(part.montant > 0 ? -part.montant : part.montant) + QStringLiteral(" (") +
               pourcentage(part.part) + QStringLiteral(")");
    }
    default:
        return {};
    }
}

// Also answers with the balance chart when no tab is current, so callers get a painter in every
// case.
ChartPainter& ChartWindow::traceCourant() const {
    switch (m_onglets->currentIndex()) {
    case OngletColonnes:
        return *m_traceColonnes;
    case OngletAnneau:
        return *m_traceAnneau;
    default:
        return *m_traceSolde;
    }
}

void ChartWindow::BtnExporterClick() {
    const QString filtrePng = QStringLiteral("Image PNG (*.png)");
    const QString filtrePdf = QStringLiteral("Document PDF (*.pdf)");
    // Starts on PNG and is passed by address to the file dialog; it is read again only when the
    // name has no suffix.
    QString filtre = filtrePng;
    const QString propose =
        QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation))
            .filePath(QStringLiteral("graphique.png"));
    QString name = m_dialogs.saveFileName(this, QStringLiteral("Exporter le graphique"), propose,
                                          {filtrePng, filtrePdf}, &filtre);
    if (name.isEmpty())
        return;
    // A typed suffix wins over the filter, in either case of letters: "bilan.PDF" is written as a
    // PDF. "bilan" alone with the PDF filter becomes "bilan.pdf".
    QString suffix = QFileInfo(name).suffix().toLower();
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
    // Tested after the suffix is added, because the name typed without it may designate another
    // file than the one to be written.
    if (QFileInfo::exists(name) &&
        m_dialogs.question(this, QStringLiteral("Le fichier « %1 » existe déjà.\nVoulez-vous le "
                                                "remplacer ?")
                                     .arg(QDir::toNativeSeparators(name))) != Dialogs::Answer::Yes)
        return;
    // Written aside and put in place at the end: a failure leaves any older file whole.
    QSaveFile file(name);
    // A failed opening skips both branches and reaches the error message at the end.
    bool written = file.open(QIODevice::WriteOnly);
    if (written && suffix == QStringLiteral("pdf")) {
        QPdfWriter pdf(&file);
        // Set before the width and height are read below, since both are counted in dots of this
        // resolution.
        pdf.setResolution(300);
        pdf.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Landscape,
                                      QMarginsF(10, 10, 10, 10), QPageLayout::Millimeter));
        pdf.setTitle(windowTitle());
        QPainter painter(&pdf);
        traceCourant().rendre(painter, QRectF(QPointF(0, 0), QSizeF(pdf.width(), pdf.height())));
        // Ended explicitly so that the PDF is complete before the commit and a failure is noticed.
        written = painter.end();
    } else if (written) {
        // Twice the size on screen, so that the picture stays sharp when printed or zoomed.
        const QSize size = (traceCourant().widget()->size() * 2).expandedTo(QSize(1200, 750));
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        // A new QImage holds undefined pixels, so the background has to be filled before drawing.
        image.fill(Qt::white);
        {
            // The inner block ends the painter before the image is saved.
            QPainter painter(&image);
            traceCourant().rendre(painter, QRectF(QPointF(0, 0), QSizeF(size)));
        }
        written = image.save(&file, "PNG");
    }
    // commit is reached only when the writing succeeded. Otherwise QSaveFile drops its temporary
    // file when it is destroyed.
    if (!written || !file.commit())
        m_dialogs.error(this, QStringLiteral("Le fichier « %1 » n'a pas pu être écrit.")
                                  .arg(QDir::toNativeSeparators(name)));
}

void ChartWindow::BtnImprimerClick() {
    QPrinter printer(QPrinter::HighResolution);
    // Set before the printer is chosen, so that the dialog receives a printer already in
    // landscape.
    printer.setPageOrientation(QPageLayout::Landscape);
    if (!m_dialogs.choosePrinter(this, printer))
        return;
    printer.setDocName(windowTitle());
    QPainter painter;
    // begin is called apart from the constructor so that a printer that cannot start is reported
    // instead of drawn on.
    bool printed = painter.begin(&printer);
    if (printed) {
        // Drawn at the printer's own resolution over the printable area.
        traceCourant().rendre(
            painter, QRectF(QPointF(0, 0), printer.pageRect(QPrinter::DevicePixel).size()));
        printed = painter.end();
    }
    if (!printed || printer.printerState() == QPrinter::Error)
        m_dialogs.error(this,
                        QStringLiteral("L'impression sur « %1 » n'a pas pu se faire.")
                            .arg(printer.outputFileName().isEmpty() ? printer.printerName()
                                                                    : printer.outputFileName()));
}
