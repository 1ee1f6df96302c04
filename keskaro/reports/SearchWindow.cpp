/*
 * Runs a modal search over operations and shows the rows as they are found, without holding up the
 * event loop. A change in a criterion restarts a timer whose timeout calls lancer; this reads the
 * controls through criteres, opens a new OperationSearch and hands over to continuer, which reads
 * in short slices and rearms itself until terminer sorts the rows and shows the total. m_recherche
 * is the state they share: null means that no search is running or finished. Code that sets the
 * controls itself blocks their signals, refreshes the dependent labels by hand and then calls
 * lancer once. Opening or modifying an operation goes out as a signal, after which the search runs
 * again and tries to stand on the same row.
 */
#include "SearchWindow.h"

#include "AmountField.h"
#include "AmountText.h"
#include "Conventions.h"
#include "DatePicker.h"
#include "Dialogs.h"
#include "EngineError.h"
#include "Guard.h"
#include "MainContext.h"
#include "Named.h"
#include "OperationTypes.h"
#include "SearchResultsModel.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSet>
#include <QSignalBlocker>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>

namespace {
// How long one turn of the event loop may read before the window is drawn again.
constexpr int TrancheMs = 15;

QLabel* label(QWidget* parent, const char* name, const QString& text) {
    return named(new QLabel(text, parent), name);
}

QListWidget* checkList(QWidget* parent, const char* name) {
    auto* list = named(new QListWidget(parent), name);
    // Clicking a row selects nothing: the ticks are the list's only state, and checked and cocher
    // work on them alone.
    list->setSelectionMode(QAbstractItemView::NoSelection);
    list->setMinimumHeight(90);
    list->setMaximumHeight(150);
    return list;
}

// An item's name as stored: the text shown, unless the item keeps another one (the
// empty category is shown by a label of its own).
QString nomDe(const QListWidgetItem* item) {
    // The test is isValid and not isEmpty: an empty name stored by cocher is a valid variant, so
    // it comes back as "" and not as the label "(sans catégorie)".
    const QVariant stored = item->data(Qt::UserRole);
    return stored.isValid() ? stored.toString() : item->text();
}

// Gives the stored names and not the texts shown, in the order of the list, so the result can go
// straight into the criteria or be compared with names from the main window.
QStringList checked(const QListWidget* list) {
    QStringList names;
    for (int i = 0; i < list->count(); ++i) {
        if (list->item(i)->checkState() == Qt::Checked)
            names << nomDe(list->item(i));
    }
    return names;
}

// Ticks exactly these names; those that the list does not have are added, ticked, when
// asked (categories that rows have but the list does not name).
void cocher(QListWidget* list, const QStringList& names, bool ajouter) {
    // Starts with all the names and strikes out those met in the list; what is left at the end is
    // what the list lacks. With names A and C over a list A, B: A is ticked, B is unticked and C
    // remains to be added.
    QStringList absents = names;
    for (int i = 0; i < list->count(); ++i) {
        QListWidgetItem* item = list->item(i);
        const bool coche = absents.removeAll(nomDe(item)) > 0;
        item->setCheckState(coche ? Qt::Checked : Qt::Unchecked);
    }
    if (!ajouter)
        return;
    for (const QString& nom : absents) {
        auto* item =
            new QListWidgetItem(nom.isEmpty() ? QStringLiteral("(sans catégorie)") : nom, list);
        // The name is stored even when it equals the text, so that nomDe also gives back the empty
        // category, whose text is a label.
        item->setData(Qt::UserRole, nom);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Checked);
    }
}

// Refills a list of check boxes, keeping the names ticked before.
void refill(QListWidget* list, const QStringList& names) {
    // The ticks must be read before clear, which deletes the items. A name no longer among the new
    // ones loses its tick and its line, including a category that cocher had added; a new name
    // comes unticked.
    const QStringList before = checked(list);
    // Without the blocker each setCheckState would emit itemChanged and schedule a search. The
    // caller therefore has to refresh the counts itself with majEtiquettesListes.
    const QSignalBlocker block(list);
    list->clear();
    for (const QString& name : names) {
        auto* item = new QListWidgetItem(name, list);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        item->setCheckState(before.contains(name) ? Qt::Checked : Qt::Unchecked);
    }
}

QString money(double euros) {
    return engine::formatFixed2(euros, engine::conventions().decimalSeparator);
}
} // namespace

// The order counts: buildControls creates the widgets, and the dates, lists and labels set after
// it need them. The result model is made before that, as the grid is attached to it and takes its
// column titles from it.
SearchWindow::SearchWindow(MainContext& main, Dialogs& dialogs, QWidget* parent)
    : QDialog(parent), m_main(main), m_dialogs(dialogs),
      m_resultats(new engine::SearchResultsModel(this)) {
    setObjectName(QStringLiteral("FormRecherche"));
    setWindowTitle(QStringLiteral("Recherche d'opération"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint | Qt::WindowMaximizeButtonHint);
    buildControls();
    // The dates start on the current year up to today, but restrict nothing until CheckDates is
    // ticked.
    const QDate today = engine::Clock::today();
    DateTimeDebut->setDate(QDate(today.year(), 1, 1));
    DateTimeFin->setDate(today);
    remplirListes();
    afficherTotal(false);
}

// Creates the widgets, lays them out and connects them last, so that filling the combo boxes and
// setting the first values here does not start a search.
void SearchWindow::buildControls() {
    auto* criteria = new QGridLayout;
    criteria->setHorizontalSpacing(6);
    int row = 0;

    LabelTexte = label(this, "LabelTexte", QStringLiteral("Description :"));
    EditTexte = named(new QLineEdit(this), "EditTexte");
    EditTexte->setPlaceholderText(
        QStringLiteral("sans tenir compte des majuscules ni des accents"));
    EditTexte->setClearButtonEnabled(true);
    criteria->addWidget(LabelTexte, row, 0);
    criteria->addWidget(EditTexte, row, 1, 1, 4);
    ++row;

    LabelMontant = label(this, "LabelMontant", QStringLiteral("Montant (€) :"));
    EditMontantMin = named(new AmountField(this), "EditMontantMin");
    LabelMontantA = label(this, "LabelMontantA", QStringLiteral("à"));
    EditMontantMax = named(new AmountField(this), "EditMontantMax");
    EditMontantMax->setPlaceholderText(QStringLiteral("(facultatif)"));
    // The order of the entries is a contract: criteres casts the index to SearchCriteria::Sens and
    // ShowModalSur does the reverse. Moving or inserting an entry means changing the enum in step.
    ComboSens = named(new QComboBox(this), "ComboSens");
    ComboSens->addItems({QStringLiteral("Débits et crédits"), QStringLiteral("Débits seulement"),
                         QStringLiteral("Crédits seulement")});
    for (AmountField* field : {EditMontantMin, EditMontantMax}) {
        field->setMaximumWidth(110);
        field->setToolTip(QStringLiteral(
            "Le montant seul cherche ce montant au centime près ; avec le second, tous les "
            "montants entre les deux. Sans signe, débits et crédits sont trouvés ; avec un "
            "signe « - », le signe compte : de -50 à 50, tous les montants entre les deux."));
        // Every character reaches the field: what is no amount is then told in words
        // instead of disappearing.
        field->setKeyFilter([](QChar key) {
            const QChar passed = keskaroAmountKey(key);
            return passed.isNull() ? key : passed;
        });
    }
    LabelSigne = label(this, "LabelSigne", QString());
    auto* amounts = new QHBoxLayout;
    amounts->addWidget(EditMontantMin);
    amounts->addWidget(LabelMontantA);
    amounts->addWidget(EditMontantMax);
    amounts->addWidget(LabelSigne);
    amounts->addWidget(ComboSens);
    amounts->addStretch();
    criteria->addWidget(LabelMontant, row, 0);
    criteria->addLayout(amounts, row, 1, 1, 4);
    ++row;

    LabelValidation = label(this, "LabelValidation", QStringLiteral("Validation :"));
    // Bound by position to SearchCriteria::Validation, in the same way as ComboSens to its own
    // enum.
    ComboValidation = named(new QComboBox(this), "ComboValidation");
    ComboValidation->addItems({QStringLiteral("Validées ou non"), QStringLiteral("Validées"),
                               QStringLiteral("Non validées")});
    LabelDebit = label(this, "LabelDebit", QStringLiteral("Débit :"));
    ComboDebit = named(new QComboBox(this), "ComboDebit");
    CheckSerie = named(new QCheckBox(QStringLiteral("Virements automatiques seulement"), this),
                       "CheckSerie");
    auto* kinds = new QHBoxLayout;
    kinds->addWidget(ComboValidation);
    kinds->addSpacing(12);
    kinds->addWidget(LabelDebit);
    kinds->addWidget(ComboDebit);
    kinds->addSpacing(12);
    kinds->addWidget(CheckSerie);
    CheckVirementsInternes =
        named(new QCheckBox(QStringLiteral("Virements internes"), this), "CheckVirementsInternes");
    CheckVirementsInternes->setToolTip(
        QStringLiteral("Les virements entre catégories aussi, sur des lignes à part : ils ne "
                       "touchent aucun compte."));
    kinds->addSpacing(12);
    kinds->addWidget(CheckVirementsInternes);
    kinds->addStretch();
    criteria->addWidget(LabelValidation, row, 0);
    criteria->addLayout(kinds, row, 1, 1, 4);
    ++row;

    CheckDates = named(new QCheckBox(QStringLiteral("Entre le"), this), "CheckDates");
    DateTimeDebut = named(new DatePicker(this), "DateTimeDebut");
    LabelDateA = label(this, "LabelDateA", QStringLiteral("et le"));
    DateTimeFin = named(new DatePicker(this), "DateTimeFin");
    CheckMoisEffet =
        named(new QCheckBox(QStringLiteral("Mois où l'opération compte"), this), "CheckMoisEffet");
    CheckMoisEffet->setToolTip(
        QStringLiteral("Un débit différé compte à partir du premier jour du mois qui suit sa "
                       "date, comme dans les soldes et les graphiques."));
    auto* dates = new QHBoxLayout;
    dates->addWidget(DateTimeDebut);
    dates->addWidget(LabelDateA);
    dates->addWidget(DateTimeFin);
    dates->addSpacing(12);
    dates->addWidget(CheckMoisEffet);
    dates->addStretch();
    criteria->addWidget(CheckDates, row, 0);
    criteria->addLayout(dates, row, 1, 1, 4);
    ++row;

    // The criteria stay together at the top; the dates come last, so that the message of a
    // refused date has room under them.
    criteria->setRowStretch(row, 1);
    // Two lines of text are reserved even when no message is there; the stretch given to this
    // empty row keeps the rows above from spreading apart.
    criteria->setRowMinimumHeight(row, 2 * fontMetrics().height() + 8);

    LabelComptes = label(this, "LabelComptes", QString());
    accountNames = checkList(this, "ListeComptes");
    LabelCategories = label(this, "LabelCategories", QString());
    ListeCategories = checkList(this, "ListeCategories");
    auto* lists = new QGridLayout;
    lists->addWidget(LabelComptes, 0, 0);
    lists->addWidget(accountNames, 1, 0);
    lists->addWidget(LabelCategories, 0, 1);
    lists->addWidget(ListeCategories, 1, 1);

    auto* top = new QHBoxLayout;
    top->addLayout(criteria, 3);
    top->addLayout(lists, 2);

    GridResultats = named(new QTableView(this), "GridResultats");
    GridResultats->setModel(m_resultats);
    GridResultats->setSelectionBehavior(QAbstractItemView::SelectRows);
    GridResultats->setSelectionMode(QAbstractItemView::SingleSelection);
    GridResultats->setEditTriggers(QAbstractItemView::NoEditTriggers);
    GridResultats->setWordWrap(false);
    GridResultats->setContextMenuPolicy(Qt::CustomContextMenu);
    GridResultats->verticalHeader()->hide();
    GridResultats->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
    QHeaderView* titles = GridResultats->horizontalHeader();
    titles->setSectionResizeMode(QHeaderView::Interactive);
    titles->setSortIndicatorShown(true);
    titles->setSectionsClickable(true);
    titles->setHighlightSections(false);
    const QFontMetrics metrics(font());
    // One least width per model column, in the order of the model; 0 leaves the width to the
    // title. A column added to SearchResultsModel needs its entry here, as the loop runs up to
    // NombreColonnes.
    const int widths[] = {110, 0, 250, 110, 0, 110, 0};
    for (int column = 0; column < engine::SearchResultsModel::NombreColonnes; ++column) {
        const QString title = m_resultats->headerData(column, Qt::Horizontal).toString();
        int width = std::max(widths[column], metrics.horizontalAdvance(title) + 24);
        // Dates and amounts are measured on a wide sample in the current font, so that they stay
        // readable whole when the font is larger than the fixed widths allow for.
        if (column == engine::SearchResultsModel::Date)
            width = std::max(width, metrics.horizontalAdvance(QStringLiteral("00/00/0000")) + 16);
        if (column == engine::SearchResultsModel::Montant)
            width = std::max(width, metrics.horizontalAdvance(QStringLiteral("-000000,00")) + 16);
        GridResultats->setColumnWidth(column, width);
    }
    // Done after the loop, for this section then takes the room left by the others and its own
    // width no longer counts.
    titles->setSectionResizeMode(engine::SearchResultsModel::Description, QHeaderView::Stretch);
    GridResultats->setSortingEnabled(true);
    GridResultats->sortByColumn(engine::SearchResultsModel::Date, Qt::AscendingOrder);
    // Return pressed in the grid reaches eventFilter first, which opens the statement instead of
    // letting the dialog have the key.
    GridResultats->installEventFilter(this);

    PopupResultats = named(new QMenu(this), "PopupResultats");
    OuvrirReleve1 = named(PopupResultats->addAction(QStringLiteral("Ouvrir le &relevé du compte")),
                          "OuvrirReleve1");
    ModifierOperation1 =
        named(PopupResultats->addAction(QStringLiteral("&Modifier l'opération...")),
              "ModifierOperation1");
    PopupResultats->addSeparator();
    Exporter1 =
        named(PopupResultats->addAction(QStringLiteral("E&xporter la liste...")), "Exporter1");

    LabelTotal = label(this, "LabelTotal", QString());
    LabelMessage = label(this, "LabelMessage", QString());
    LabelMessage->setWordWrap(true);
    QPalette warning = LabelMessage->palette();
    warning.setColor(QPalette::WindowText, QColor(Qt::darkRed));
    LabelMessage->setPalette(warning);
    LabelMessage->hide();

    BtnEffacer =
        named(new QPushButton(QStringLiteral("&Effacer les critères"), this), "BtnEffacer");
    BtnExporter = named(new QPushButton(QStringLiteral("E&xporter..."), this), "BtnExporter");
    BtnExporter->setEnabled(false);
    Exporter1->setEnabled(false);
    BtnFermer = named(new QPushButton(style()->standardIcon(QStyle::SP_DialogCloseButton),
                                      QStringLiteral("&Fermer"), this),
                      "BtnFermer");
    // Push buttons in a dialog are auto-default, so Enter in a criterion could click one of them,
    // such as the one that clears everything. Enter is meant for returnPressed, which starts the
    // search.
    for (QPushButton* button : {BtnEffacer, BtnExporter, BtnFermer})
        button->setAutoDefault(false);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(LabelTotal, 1);
    bottom->addWidget(BtnEffacer);
    bottom->addWidget(BtnExporter);
    bottom->addWidget(BtnFermer);

    auto* page = new QVBoxLayout(this);
    page->addLayout(top);
    page->addWidget(GridResultats, 1);
    page->addWidget(LabelMessage);
    page->addLayout(bottom);
    resize(std::max(880, sizeHint().width()), 620);

    // Each call places its second widget just after its first, so the chain must be given from
    // start to end; a new control is inserted by splitting the pair around it.
    QWidget::setTabOrder(EditTexte, EditMontantMin);
    QWidget::setTabOrder(EditMontantMin, EditMontantMax);
    QWidget::setTabOrder(EditMontantMax, ComboSens);
    QWidget::setTabOrder(ComboSens, ComboValidation);
    QWidget::setTabOrder(ComboValidation, ComboDebit);
    QWidget::setTabOrder(ComboDebit, CheckSerie);
    QWidget::setTabOrder(CheckSerie, CheckVirementsInternes);
    QWidget::setTabOrder(CheckVirementsInternes, CheckDates);
    QWidget::setTabOrder(CheckDates, DateTimeDebut);
    QWidget::setTabOrder(DateTimeDebut, DateTimeFin);
    QWidget::setTabOrder(DateTimeFin, CheckMoisEffet);
    QWidget::setTabOrder(CheckMoisEffet, accountNames);
    QWidget::setTabOrder(accountNames, ListeCategories);
    QWidget::setTabOrder(ListeCategories, GridResultats);
    QWidget::setTabOrder(GridResultats, BtnEffacer);
    QWidget::setTabOrder(BtnEffacer, BtnExporter);
    QWidget::setTabOrder(BtnExporter, BtnFermer);

    // Each change of a criterion searches again once the burst of changes is over; Enter
    // searches at once.
    m_delai = new QTimer(this);
    m_delai->setSingleShot(true);
    // An interval of 0 fires once the pending events are handled: several changes made in one go
    // restart the timer and end in a single search.
    m_delai->setInterval(0);
    connect(m_delai, &QTimer::timeout, this, &SearchWindow::lancer);
    // Separate from m_delai: this one carries on the search under way, the other starts a new one.
    // lancer and done stop both.
    m_suite = new QTimer(this);
    m_suite->setSingleShot(true);
    m_suite->setInterval(0);
    connect(m_suite, &QTimer::timeout, this, &SearchWindow::continuer);

    for (QLineEdit* edit :
         {static_cast<QLineEdit*>(EditTexte), static_cast<QLineEdit*>(EditMontantMin),
          static_cast<QLineEdit*>(EditMontantMax)}) {
        // Typing goes through the timer, Enter straight to lancer, which stops the timer so that
        // the same search is not run a second time.
        connect(edit, &QLineEdit::textChanged, this, &SearchWindow::programmer);
        connect(edit, &QLineEdit::returnPressed, this, &SearchWindow::lancer);
    }
    for (QComboBox* combo : {ComboSens, ComboValidation, ComboDebit})
        connect(combo, &QComboBox::currentIndexChanged, this, &SearchWindow::programmer);
    for (DatePicker* picker : {DateTimeDebut, DateTimeFin})
        connect(picker, &DatePicker::dateChanged, this, &SearchWindow::programmer);
    // Date controls follow the box for the user's own clicks. ShowModalSur and effacerCriteres
    // block this signal and set the enabled state themselves.
    connect(CheckDates, &QCheckBox::toggled, this, [this](bool on) {
        for (QWidget* w : std::initializer_list<QWidget*>{DateTimeDebut, LabelDateA, DateTimeFin,
                                                          CheckMoisEffet})
            w->setEnabled(on);
        programmer();
    });
    // CheckDates starts unticked, so toggled has not been emitted and the first state has to be
    // set here.
    for (QWidget* w :
         std::initializer_list<QWidget*>{DateTimeDebut, LabelDateA, DateTimeFin, CheckMoisEffet})
        w->setEnabled(false);
    for (QCheckBox* check : {CheckSerie, CheckMoisEffet, CheckVirementsInternes})
        connect(check, &QCheckBox::toggled, this, &SearchWindow::programmer);
    // itemChanged also fires when code changes a tick, hence the blockers wherever the lists are
    // filled or ticked by program.
    for (QListWidget* list : {accountNames, ListeCategories})
        connect(list, &QListWidget::itemChanged, this, [this]() {
            majEtiquettesListes();
            programmer();
        });

    connect(GridResultats, &QTableView::doubleClicked, this, &SearchWindow::ouvrirReleve);
    connect(GridResultats, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        // The menu acts on the current row, not on the position clicked. An internal transfer
        // belongs to no account, so it has neither a statement to open nor an operation to modify;
        // an operation of a series type can be shown but not modified from here.
        const int row = ligneCourante();
        const bool compte = row >= 0 && !m_resultats->operation(row).virementInterne;
        OuvrirReleve1->setEnabled(compte);
        ModifierOperation1->setEnabled(compte &&
                                       !engine::isSeriesType(m_resultats->operation(row).type));
        PopupResultats->popup(GridResultats->viewport()->mapToGlobal(at));
    });
    connect(OuvrirReleve1, &QAction::triggered, this, &SearchWindow::ouvrirReleve);
    connect(ModifierOperation1, &QAction::triggered, this, &SearchWindow::modifierOperation);
    connect(BtnEffacer, &QPushButton::clicked, this, &SearchWindow::effacerCriteres);
    connect(BtnFermer, &QPushButton::clicked, this, &QDialog::reject);
    // m_exporter is looked at when the action is triggered, not now, so setExport may be called
    // after construction; until then the command does nothing.
    const auto exporter = [this]() {
        if (m_exporter)
            m_exporter();
    };
    connectGuarded(BtnExporter, &QPushButton::clicked, this, m_dialogs, exporter);
    connectGuarded(Exporter1, &QAction::triggered, this, m_dialogs, exporter);
}

void SearchWindow::setExport(std::function<void()> exporter) {
    m_exporter = std::move(exporter);
}

// Opens on the criteria left from the last time. The lists are refreshed first because accounts
// and categories may have changed since, and the search is run anew because done let go of the
// previous one.
int SearchWindow::ShowModal() {
    // Changing a window flag hides a window that is shown, so this comes before exec.
    setWindowFlag(Qt::WindowStaysOnTopHint, m_main.alwaysOnTop());
    remplirListes();
    lancer();
    EditTexte->setFocus();
    EditTexte->selectAll();
    return m_dialogs.exec(*this);
}

// Opens on criteria given by the caller, the reverse of criteres. The lists are filled first so
// that there are names to tick, then everything is cleared so that nothing of an earlier search
// mixes with the new one.
int SearchWindow::ShowModalSur(const engine::SearchCriteria& c) {
    remplirListes();
    effacerCriteres();
    {
        // With the signals blocked, the controls can be set one after the other without a search
        // on half of the criteria. What the signals would have done is done by hand below:
        // enabling the dates, counting the ticks, starting the search.
        const QSignalBlocker b1(EditTexte), b2(EditMontantMin), b3(EditMontantMax), b4(ComboSens),
            b5(CheckDates), b6(DateTimeDebut), b7(DateTimeFin), b8(CheckMoisEffet),
            b9(ComboValidation), b10(ComboDebit), b11(CheckSerie), b12(CheckVirementsInternes),
            b13(accountNames), b14(ListeCategories);
        const QChar sep = engine::conventions().decimalSeparator;
        // No control holds montantsSignes: criteres works it out from the amounts typed. A signed
        // 50 is therefore written with a "+", while an unsigned -50 is written as 50. A missing
        // bound gives an empty field, which criteres reads back as no bound.
        const auto amount = [&](const std::optional<double>& euros) {
            if (!euros)
                return QString();
            const QString text =
                engine::formatFixed2(c.montantsSignes ? *euros : std::fabs(*euros), sep);
            return c.montantsSignes && *euros >= 0 ? u'+' + text : text;
        };
        EditTexte->setText(c.texte);
        EditMontantMin->setText(amount(c.montantMin));
        EditMontantMax->setText(amount(c.montantMax));
        ComboSens->setCurrentIndex(int(c.sens));
        // One bound is enough to turn the dates on, since the box governs both fields together.
        const bool dates = c.debut || c.fin;
        CheckDates->setChecked(dates);
        for (QWidget* w : std::initializer_list<QWidget*>{DateTimeDebut, LabelDateA, DateTimeFin,
                                                          CheckMoisEffet})
            w->setEnabled(dates);
        // A side left open takes the widest day the field allows.
        DateTimeDebut->setDate(c.debut.value_or(DateTimeDebut->minimumDate()));
        DateTimeFin->setDate(c.fin.value_or(DateTimeFin->maximumDate()));
        CheckMoisEffet->setChecked(c.jour == engine::SearchCriteria::Jour::Effet);
        ComboValidation->setCurrentIndex(int(c.validation));
        // findText gives -1 for a kind that is not in the list; the maximum brings that back to
        // entry 0, "Tous", instead of leaving the box blank.
        ComboDebit->setCurrentIndex(std::max(0, ComboDebit->findText(c.typeDebit)));
        CheckSerie->setChecked(c.seriesSeulement);
        CheckVirementsInternes->setChecked(c.virementsInternes);
        // An account missing from the list is left out, but a missing category is added and
        // ticked, as operations may carry a category that the list does not name.
        cocher(accountNames, c.comptes, false);
        cocher(ListeCategories, c.categories, true);
        majEtiquettesListes();
    }
    setWindowFlag(Qt::WindowStaysOnTopHint, m_main.alwaysOnTop());
    lancer();
    return m_dialogs.exec(*this);
}

// Reloads the names from the main window while keeping the choices made. It starts no search: both
// callers that show the window call lancer afterwards.
void SearchWindow::remplirListes() {
    refill(accountNames, m_main.accounts());
    refill(ListeCategories, m_main.categories());
    // The choice is kept by its text, as its position may change with the new kinds; if the kind
    // is gone, the box falls back to "Tous".
    const QString before = ComboDebit->currentText();
    {
        const QSignalBlocker block(ComboDebit);
        ComboDebit->clear();
        ComboDebit->addItem(QStringLiteral("Tous"));
        ComboDebit->addItems(m_main.debitKinds());
        ComboDebit->setCurrentIndex(std::max(0, ComboDebit->findText(before)));
    }
    majEtiquettesListes();
}

// No tick and all ticked read the same, because criteres treats them the same. With 2 accounts
// ticked out of 5 the label says "Comptes : 2 sur 5"; with 0 or 5 it says "Comptes : tous".
void SearchWindow::majEtiquettesListes() {
    const auto text = [](const QString& what, const QString& all, int ticked, int count) {
        if (ticked == 0 || ticked == count)
            return what + QStringLiteral(" : ") + all;
        return what + QStringLiteral(" : %1 sur %2").arg(ticked).arg(count);
    };
    LabelComptes->setText(text(QStringLiteral("Comptes"), QStringLiteral("tous"),
                               static_cast<int>(checked(accountNames).size()),
                               accountNames->count()));
    LabelCategories->setText(text(QStringLiteral("Catégories"), QStringLiteral("toutes"),
                                  static_cast<int>(checked(ListeCategories).size()),
                                  ListeCategories->count()));
}

// Turns the controls into criteria and puts in refus the first reason not to search, or an empty
// text. The criteria are returned even when refused, for the sign label still needs them; the
// caller must look at refus before searching. A null refus is accepted.
engine::SearchCriteria SearchWindow::criteres(QString* refus) const {
    engine::SearchCriteria c;
    c.texte = EditTexte->text();
    QString problem;
    // Reads one bound and, through its captures, also updates c.montantsSignes and problem. An
    // empty field and a refused one both give nullopt; problem is what tells them apart. The first
    // refusal is kept, so the minimum's message comes before the maximum's.
    const auto amount = [&](const AmountField* field) -> std::optional<double> {
        const QString text = field->text().trimmed();
        if (text.isEmpty())
            return std::nullopt;
        engine::TypedAmount montant;
        const QString refus = engine::readTypedAmount(text, &montant);
        if (!refus.isEmpty()) {
            if (problem.isEmpty())
                problem = refus;
            return std::nullopt;
        }
        // A sign in either field makes both bounds signed: "-50" and "50" are searched as the
        // range from -50 to 50, not as two sizes of amount.
        c.montantsSignes = c.montantsSignes || montant.signe;
        return montant.euros;
    };
    c.montantMin = amount(EditMontantMin);
    c.montantMax = amount(EditMontantMax);
    c.sens = static_cast<engine::SearchCriteria::Sens>(ComboSens->currentIndex());
    if (CheckDates->isChecked()) {
        c.debut = DateTimeDebut->date();
        c.fin = DateTimeFin->date();
        if (CheckMoisEffet->isChecked())
            c.jour = engine::SearchCriteria::Jour::Effet;
    }
    // Every box ticked is the same as none: every account, every category.
    c.comptes = checked(accountNames);
    // Compared by count, which is enough since checked takes its names from this very list. An
    // empty list passes through here too and stays unrestricted.
    if (c.comptes.size() == accountNames->count())
        c.comptes.clear();
    c.categories = checked(ListeCategories);
    if (c.categories.size() == ListeCategories->count())
        c.categories.clear();
    c.validation = static_cast<engine::SearchCriteria::Validation>(ComboValidation->currentIndex());
    // Entry 0 is "Tous": typeDebit is then left at its default.
    if (ComboDebit->currentIndex() > 0)
        c.typeDebit = ComboDebit->currentText();
    c.seriesSeulement = CheckSerie->isChecked();
    c.virementsInternes = CheckVirementsInternes->isChecked();
    // The criteria as a whole are checked only when both amounts could be read; otherwise the
    // message about the amount would give way to one about bounds that are not what was typed.
    if (problem.isEmpty())
        problem = engine::criteriaRefusal(c);
    if (refus)
        *refus = problem;
    return c;
}

// Tells how the amounts typed were understood, since a single sign in one field changes the
// meaning of both.
void SearchWindow::majEtiquetteSigne(const engine::SearchCriteria& c) {
    if (!c.montantMin && !c.montantMax)
        LabelSigne->clear();
    else if (c.montantsSignes)
        LabelSigne->setText(QStringLiteral("avec le signe"));
    else
        LabelSigne->setText(QStringLiteral("sans signe : débits et crédits"));
}

// Starting a running timer restarts it, so any number of calls before it fires leads to one
// search.
void SearchWindow::programmer() {
    m_delai->start();
}

// Replaces the current search with one on the present criteria, or with none. Both timers are
// stopped first, so that neither a pending start nor a slice of the old search comes after it.
void SearchWindow::lancer() {
    m_delai->stop();
    m_suite->stop();
    QString refus;
    const engine::SearchCriteria c = criteres(&refus);
    majEtiquetteSigne(c);
    // Emptying the model also makes continuer see a first slice, in which it stops at the first
    // rows found.
    m_resultats->vider();
    // The files of the search before stay open until this one has taken them.
    std::unique_ptr<engine::OperationSearch> previous = std::move(m_recherche);
    // The move above left m_recherche null. It stays null when the criteria are refused, when they
    // restrict nothing and when the search cannot be opened, and the test below relies on that.
    if (refus.isEmpty() && c.restreint()) {
        try {
            m_recherche = std::make_unique<engine::OperationSearch>(c);
        } catch (const engine::EngineError& e) {
            refus = e.message();
        }
    }
    previous.reset();
    // Must precede afficherTotal, which reads m_refus to choose between the hint to enter a
    // criterion and an empty label.
    afficherMessages(refus);
    if (!m_recherche) {
        afficherTotal(false);
        // Emitted here as well as in terminer, so a listener also hears of the end when there was
        // nothing to search.
        emit rechercheTerminee();
        return;
    }
    // The first slice is read at once and not by the timer, so a short search can be complete when
    // lancer returns.
    continuer();
}

// One slice of the search: reads, hands the rows to the model, then either finishes or leaves the
// event loop a turn before the next slice.
void SearchWindow::continuer() {
    if (!m_recherche)
        return;
    QElapsedTimer clock;
    clock.start();
    std::vector<engine::FoundOperation> batch;
    // The first rows are drawn as soon as they are found; then a turn reads for a while.
    const bool first = m_resultats->nombre() == 0;
    // The clock is looked at between two calls of suite, not during one, so a slice may last
    // longer than TrancheMs by the length of its last call.
    while (!m_recherche->terminee() && clock.elapsed() < TrancheMs) {
        std::vector<engine::FoundOperation> part = m_recherche->suite();
        batch.insert(batch.end(), std::make_move_iterator(part.begin()),
                     std::make_move_iterator(part.end()));
        if (first && !batch.empty())
            break;
    }
    // Added before asking whether the search is over, so that the rows of the last slice are in
    // the model when terminer sorts and totals them.
    m_resultats->ajouter(std::move(batch));
    // Accounts that could not be read may come to light at any slice, so the messages are rebuilt
    // each time. m_refus is empty here, as a refusal leaves no search to continue.
    afficherMessages(m_refus);
    if (m_recherche->terminee()) {
        terminer();
        return;
    }
    afficherTotal(true);
    // With an interval of 0 the pending keys, clicks and repaints are handled first; a new
    // criterion can thus replace the search midway.
    m_suite->start();
}

void SearchWindow::terminer() {
    // Sorting comes before the search for the row to select, because row numbers taken earlier
    // would no longer point to the same operations.
    m_resultats->trier();
    afficherTotal(false);
    const bool any = m_resultats->nombre() > 0;
    // Has to follow afficherTotal, which disables both export commands on every call. Export is
    // thus open only for a finished list that is not empty.
    BtnExporter->setEnabled(any);
    Exporter1->setEnabled(any);
    if (!m_reprendreCompte.isEmpty()) {
        for (int row = 0; row < m_resultats->nombre(); ++row) {
            const engine::FoundOperation& op = m_resultats->operation(row);
            // Both parts are compared: the row id is taken together with its account, not as a key
            // of its own across accounts.
            if (op.compte == m_reprendreCompte && op.rowId == m_reprendreRowId) {
                GridResultats->selectRow(row);
                GridResultats->scrollTo(m_resultats->index(row, 0));
                break;
            }
        }
        // Forgotten whether or not the row was found; otherwise a later search on other criteria
        // would jump to it.
        m_reprendreCompte.clear();
    }
    emit rechercheTerminee();
}

// Writes the line under the grid for the four states: no search, in progress, nothing found, and
// found with a total. Export is turned off in all of them, and terminer turns it on again.
void SearchWindow::afficherTotal(bool enCours) {
    BtnExporter->setEnabled(false);
    Exporter1->setEnabled(false);
    const int count = m_resultats->nombre();
    if (!m_recherche) {
        // The hint appears when nothing restricts the search. After a refusal the line stays
        // empty, as LabelMessage already gives the reason.
        LabelTotal->setText(m_refus.isEmpty()
                                ? QStringLiteral("Indiquez au moins un critère de recherche.")
                                : QString());
        return;
    }
    if (enCours) {
        LabelTotal->setText(engine::searchInProgressText(m_recherche->comptesLus(),
                                                         m_recherche->comptesTotal(), count));
        return;
    }
    if (count == 0) {
        LabelTotal->setText(QStringLiteral("Aucune opération trouvée."));
        return;
    }
    // The formatted text is kept because francEcho works from it: the francs then match the euros
    // shown, not a figure with more decimals.
    const QString total = money(m_resultats->total());
    QString text = count == 1 ? QStringLiteral("1 opération trouvée, total : ")
                              : QStringLiteral("%1 opérations trouvées, total : ").arg(count);
    text += total + QStringLiteral(" €");
    if (m_main.francDisplay())
        text +=
            QStringLiteral("  ") + engine::francEcho(total, engine::conventions().decimalSeparator);
    LabelTotal->setText(text);
}

// Keeps the refusal for afficherTotal and shows it above the accounts that could not be read.
// Those do not stop the search, so their lines may stand beside rows found elsewhere.
void SearchWindow::afficherMessages(const QString& refus) {
    m_refus = refus;
    QStringList lines;
    if (!refus.isEmpty())
        lines << refus;
    if (m_recherche) {
        // Both texts are given to a single arg call, which fills the places in one pass: a "%2"
        // inside an account's name is left as it is.
        for (const engine::UnreadableAccount& compte : m_recherche->unreadableAccounts())
            lines << QStringLiteral("Le compte « %1 » n'a pas pu être lu : %2")
                         .arg(compte.compte, compte.message);
    }
    LabelMessage->setText(lines.join(u'\n'));
    LabelMessage->setVisible(!lines.isEmpty());
}

// Puts the criteria back to their neutral values and searches at once, which empties the grid if
// nothing is restricted any more. The two dates keep their days and are merely disabled, so they
// come back when the box is ticked again.
void SearchWindow::effacerCriteres() {
    // Without these, each control reset would schedule another search after the one started below.
    const QSignalBlocker b1(EditTexte), b2(EditMontantMin), b3(EditMontantMax), b4(ComboSens),
        b5(CheckDates), b6(ComboValidation), b7(ComboDebit), b8(CheckSerie), b9(accountNames),
        b10(ListeCategories), b11(CheckMoisEffet), b12(CheckVirementsInternes);
    EditTexte->clear();
    EditMontantMin->clear();
    EditMontantMax->clear();
    ComboSens->setCurrentIndex(0);
    CheckDates->setChecked(false);
    CheckMoisEffet->setChecked(false);
    for (QWidget* w :
         std::initializer_list<QWidget*>{DateTimeDebut, LabelDateA, DateTimeFin, CheckMoisEffet})
        w->setEnabled(false);
    ComboValidation->setCurrentIndex(0);
    ComboDebit->setCurrentIndex(0);
    CheckSerie->setChecked(false);
    CheckVirementsInternes->setChecked(false);
    for (QListWidget* list : {accountNames, ListeCategories}) {
        for (int i = 0; i < list->count(); ++i)
            list->item(i)->setCheckState(Qt::Unchecked);
    }
    majEtiquettesListes();
    lancer();
    EditTexte->setFocus();
}

// The row of the grid's current cell, or -1 when there is none; callers must test it before asking
// the model for an operation.
int SearchWindow::ligneCourante() const {
    const QModelIndex current = GridResultats->currentIndex();
    return current.isValid() ? current.row() : -1;
}

void SearchWindow::apresUneFenetre(const engine::FoundOperation& op) {
    // The operation may have changed or gone: search again and stand on it if it is there.
    m_reprendreCompte = op.compte;
    // Account and row id are set before lancer, which may run through to terminer before it
    // returns.
    m_reprendreRowId = op.rowId;
    lancer();
}

void SearchWindow::ouvrirReleve() {
    const int row = ligneCourante();
    // The same test as for the menu, repeated because a double click or Return gets here without
    // passing through it.
    if (row < 0 || m_resultats->operation(row).virementInterne)
        return;
    // A copy, not a reference: apresUneFenetre starts a search that empties the model while the
    // operation is still in use.
    const engine::FoundOperation op = m_resultats->operation(row);
    emit releveDemande(op.compte, op.date, op.rowId);
    // Comes after the signal, so that slots called directly have done their work before the
    // operations are read again.
    apresUneFenetre(op);
}

void SearchWindow::modifierOperation() {
    const int row = ligneCourante();
    // ouvrirReleve's conditions plus the series types, which cannot be modified from this window.
    // Here too the operation is copied before the model is emptied.
    if (row < 0 || m_resultats->operation(row).virementInterne ||
        engine::isSeriesType(m_resultats->operation(row).type))
        return;
    const engine::FoundOperation op = m_resultats->operation(row);
    emit modificationDemandee(op.compte, op.rowId);
    apresUneFenetre(op);
}

// Closing by button, Escape or title bar ends up here. The timers are stopped before the search is
// dropped; the criteria and the rows stay in the window until it is opened again.
void SearchWindow::done(int result) {
    m_delai->stop();
    m_suite->stop();
    // The files are let go while the window is not shown.
    m_recherche.reset();
    QDialog::done(result);
}

// Return without a modifier on the grid acts like a double click. Giving back true keeps the key
// from the table and the dialog; other events take their normal way.
bool SearchWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == GridResultats && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
            key->modifiers() == Qt::NoModifier) {
            ouvrirReleve();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
