/*
 * Builds the main window, where an operation is typed and added to an account, and ties its menu
 * entries to commands. The controls and menus are created first because the later steps use their
 * pointers; FormCreate() then fills them from the engine and the settings. An entry goes from
 * BitBtn1Click() through the field checks to AjouterOperation(), and its description is remembered
 * last. The account and category combos are tied to m_comptes and m_categories, while the
 * description list is rebuilt by RefreshComboDes().
 */
#include "MainWindow.h"
#include "Named.h"

#include "AboutBox.h"
#include "Accounts.h"
#include "AmountField.h"
#include "AmountText.h"
#include "ClickableLabel.h"
#include "Conventions.h"
#include "DataFolder.h"
#include "DatePicker.h"
#include "Dialogs.h"
#include "EntryChecks.h"
#include "Geometry.h"
#include "Guard.h"
#include "OperationTypes.h"
#include "Operations.h"
#include "PageViewer.h"
#include "Paths.h"
#include "Settings.h"
#include "SharedListCombo.h"

#include <QCollator>
#include <QComboBox>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QMenuBar>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QShortcut>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QUrl>

MainWindow::MainWindow(Dialogs& dialogs, Options options, QWidget* parent)
    : QMainWindow(parent), m_dialogs(dialogs), m_options(options) {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Keskaro"));
    // Single fixed border with the close box only.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    buildControls();
    buildMenus();
    // The border is fixed: the window takes the size of its menu bar, group and status
    // bar, and the desktop cannot resize it.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    setTabOrder();
    connectOptions();
    // Last, because it fills the controls made above and may show boxes or run an event loop of
    // its own.
    FormCreate();
}

MainWindow::~MainWindow() = default;

void MainWindow::buildControls() {
    auto* central = new QWidget(this);
    setCentralWidget(central);
    GroupBox1 = named(new QGroupBox(QStringLiteral("Ajouter une operation"), central), "GroupBox1");
    GroupBox1->setGeometry(Geometry::rect(0, 0, 484, 107));

    Label1 = Geometry::label<ClickableLabel>(
        GroupBox1, "Label1", QStringLiteral("Description/Référence:"), Geometry::point(8, 16));
    ComboDescription = named(new QComboBox(GroupBox1), "ComboDescription");
    ComboDescription->setEditable(true);
    // Typed text does not enter the list by itself: the entries come from RefreshComboDes(), which
    // reads the settings.
    ComboDescription->setInsertPolicy(QComboBox::NoInsert);
    ComboDescription->setGeometry(Geometry::rect(8, 32, 201, 21));

    Label5 = Geometry::label(GroupBox1, "Label5", QStringLiteral("Débit (ou credit):"),
                             Geometry::point(213, 16));
    ComboDebit = named(new QComboBox(GroupBox1), "ComboDebit");
    // The order counts: FormCreate() selects index 1, TypeDiffere, and debitKinds() hands the
    // texts out as they stand here.
    ComboDebit->addItems({engine::TypeImmediat, engine::TypeDiffere});
    ComboDebit->setGeometry(Geometry::rect(213, 32, 94, 21));

    LabelMontantE = Geometry::label(GroupBox1, "LabelMontantE", QStringLiteral("Montant (€):"),
                                    Geometry::point(314, 16));
    EditMontant = named(new AmountField(GroupBox1), "EditMontant");
    EditMontant->setGeometry(Geometry::rect(314, 32, 72, 21));

    Label3 = Geometry::label(GroupBox1, "Label3", QStringLiteral("Date opération:"),
                             Geometry::point(392, 16));
    DateTime1 = named(new DatePicker(GroupBox1), "DateTime1");
    DateTime1->setMinimumDate(QDate(2001, 1, 1));
    DateTime1->setGeometry(Geometry::rect(392, 32, 82, 21));

    Label4 = Geometry::label<ClickableLabel>(GroupBox1, "Label4",
                                             QStringLiteral("Compte à debiter (ou créditer):"),
                                             Geometry::point(8, 58));
    ComboCompte = named(new QComboBox(GroupBox1), "ComboCompte");
    // The combo is tied to m_comptes, so FileListBox1Change() reloads the model and then only has
    // to select a row.
    montrerListe(ComboCompte, m_comptes);
    ComboCompte->setGeometry(Geometry::rect(8, 74, 161, 21));

    Label6 = Geometry::label<ClickableLabel>(GroupBox1, "Label6", QStringLiteral("Catégorie:"),
                                             Geometry::point(176, 58));
    ComboCategorie = named(new QComboBox(GroupBox1), "ComboCategorie");
    montrerListe(ComboCategorie, m_categories);
    ComboCategorie->setGeometry(Geometry::rect(176, 74, 136, 21));

    LabelMontant = Geometry::label(GroupBox1, "LabelMontant", QStringLiteral("       "),
                                   Geometry::point(312, 56));
    // The label starts with nothing but spaces, so it is given room for the franc text that
    // EditMontantKeyUp() writes later.
    LabelMontant->setMinimumWidth(Geometry::px(160));

    BitBtn1 = named(new QPushButton(style()->standardIcon(QStyle::SP_DialogApplyButton),
                                    QStringLiteral("Ajouter cette opération"), GroupBox1),
                    "BitBtn1");
    BitBtn1->setGeometry(Geometry::rect(328, 72, 137, 25));
    BitBtn1->setDefault(true);

    StatusBar1 = named(new QStatusBar(this), "StatusBar1");
    StatusBar1->setSizeGripEnabled(false);
    setStatusBar(StatusBar1);
    StatusBar1->setFixedHeight(Geometry::px(19));
    central->setFixedSize(Geometry::size(484, 107));

    // The widths follow the desktop's fonts: a control grows when its text needs it.

    connectGuarded(BitBtn1, &QPushButton::clicked, this, m_dialogs, [this] { BitBtn1Click(); });
    // Enter presses the default button wherever the focus is.
    for (const auto key : {Qt::Key_Return, Qt::Key_Enter}) {
        // Qt tells the main Return key from the keypad's Enter, so each needs a shortcut.
        auto* enter = new QShortcut(QKeySequence(key), this);
        connect(enter, &QShortcut::activated, BitBtn1, &QPushButton::click);
    }
    EditMontant->setEcho(m_dialogs, this, [this] { EditMontantKeyUp(); });
}

// The object names are more than labels: connectCommand() with a name looks the action up by it,
// so renaming one here breaks the callers that use the old name.
void MainWindow::buildMenus() {
    QMenuBar* bar = menuBar();
    auto action = [this](QMenu* menu, const char* name, const QString& text) {
        QAction* a = menu->addAction(text);
        a->setObjectName(QString::fromLatin1(name));
        a->setEnabled(false); // until the window it opens is connected
        return a;
    };

    QMenu* fichier = bar->addMenu(QStringLiteral("&Fichier"));
    fichier->setObjectName(QStringLiteral("Fichier1"));
    ImporterReleve1 =
        action(fichier, "ImporterReleve1", QStringLiteral("&Importer un relevé bancaire..."));
    AnnulerDernierImport1 =
        action(fichier, "AnnulerDernierImport1", QStringLiteral("&Annuler le dernier import"));
    fichier->addSeparator();
    Sauvegardes1 = action(fichier, "Sauvegardes1", QStringLiteral("&Sauvegardes"));
    Synchronisation1 = action(fichier, "Synchronisation1", QStringLiteral("S&ynchronisation..."));
    fichier->addSeparator();
    Quitter1 = action(fichier, "Quitter1", QStringLiteral("&Quitter"));
    Quitter1->setShortcut(QKeySequence(QStringLiteral("Alt+F4")));
    // This command is connected right here, so the entry need not wait for connectCommand() to
    // enable it.
    Quitter1->setEnabled(true);
    connect(Quitter1, &QAction::triggered, this, &MainWindow::Quitter1Click);

    QMenu* outils = bar->addMenu(QStringLiteral("&Outils"));
    outils->setObjectName(QStringLiteral("Outils1"));
    Viremententrecatgorie1 =
        action(outils, "Viremententrecatgorie1", QStringLiteral("Vi&rement entre catégorie"));
    Virementautomatiqueentrecatgorie1 =
        action(outils, "Virementautomatiqueentrecatgorie1",
               QStringLiteral("Vir&ement automatique entre catégorie"));
    Virementautomatiquesuruncompte1 = action(outils, "Virementautomatiquesuruncompte1",
                                             QStringLiteral("Vire&ment automatique sur un compte"));
    outils->addSeparator();
    Suprimermofieruncompte1 =
        action(outils, "Suprimermofieruncompte1", QStringLiteral("&Suprimer, mofier un compte"));
    Suprimermodifierunecategorie1 = action(outils, "Suprimermodifierunecategorie1",
                                           QStringLiteral("S&uprimer, modifier une categorie"));
    outils->addSeparator();
    ConvertiseurFrancs1 =
        action(outils, "ConvertiseurFrancs1", QStringLiteral("&Convertiseur €/Francs"));
    outils->addSeparator();
    VerifierauDemarrage1 =
        action(outils, "VerifierauDemarrage1",
               QStringLiteral("&Verifier au demarrage du PC l'etat des comptes"));

    QMenu* affichage = bar->addMenu(QStringLiteral("&Affichage"));
    affichage->setObjectName(QStringLiteral("Affichage1"));
    Etatcompte1 = action(affichage, "Etatcompte1", QStringLiteral("&Etat compte"));
    Relevdopration1 = action(affichage, "Relevdopration1", QStringLiteral("&Relevé d'opération"));
    Recherchedopration1 =
        action(affichage, "Recherchedopration1", QStringLiteral("Re&cherche d'opération"));
    Graphiques1 = action(affichage, "Graphiques1", QStringLiteral("&Graphiques"));
    affichage->addSeparator();
    AfficherdescorrespondancesenFrancs1 = action(affichage, "AfficherdescorrespondancesenFrancs1",
                                                 QStringLiteral("Afficher correspondances en FF"));
    AfficherdescorrespondancesenFrancs1->setCheckable(true);
    AfficherdescorrespondancesenFrancs1->setChecked(true);
    affichage->addSeparator();
    Toujoursaupremierplan1 =
        action(affichage, "Toujoursaupremierplan1", QStringLiteral("Toujours au premier plan"));
    // It starts unchecked, in step with a window that does not have the on-top flag yet;
    // registerTopWindow() takes its state from this mark.
    Toujoursaupremierplan1->setCheckable(true);

    QMenu* aide = bar->addMenu(QStringLiteral("A&ide"));
    aide->setObjectName(QStringLiteral("Aide1"));
    AideKeskaro1 = action(aide, "AideKeskaro1", QStringLiteral("&Aide Keskaro"));
    aide->addSeparator();
    Aproposde1 = action(aide, "Aproposde1", QStringLiteral("A &propos de..."));
}

void MainWindow::setTabOrder() {
    // Each call places the second widget after the first, so the pairs must form one chain, in
    // order, from the first field to the button.
    QWidget::setTabOrder(ComboDescription, ComboDebit);
    QWidget::setTabOrder(ComboDebit, EditMontant);
    QWidget::setTabOrder(EditMontant, DateTime1);
    QWidget::setTabOrder(DateTime1, ComboCompte);
    QWidget::setTabOrder(ComboCompte, ComboCategorie);
    QWidget::setTabOrder(ComboCategorie, BitBtn1);
    BitBtn1->setFocusPolicy(Qt::StrongFocus);
    ComboDescription->setFocus();
}

// Enabling and connecting go together, so an entry cannot be chosen before it has a command. A
// second call for the same action adds a command and does not replace the first.
void MainWindow::connectCommand(QAction* action, std::function<void()> command) {
    action->setEnabled(true);
    connectGuarded(action, &QAction::triggered, this, m_dialogs, std::move(command));
}

namespace {
// A control of the main window by its object name; a wrong name is a programming error
// that the first start shows.
template <typename Control> Control* byName(QObject* window, const char* name) {
    // Both the type and the object name must match, and the control must already exist; the search
    // goes through all levels of children. qFatal ends the program, so the result is not null for
    // the callers.
    auto* control = window->findChild<Control*>(QLatin1String(name));
    if (!control)
        qFatal("The main window has no control named %s", name);
    return control;
}
} // namespace

void MainWindow::connectCommand(const char* actionName, std::function<void()> command) {
    connectCommand(byName<QAction>(this, actionName), std::move(command));
}

void MainWindow::connectLabel(const char* labelName, bool onClick, std::function<void()> command) {
    connectLabel(byName<ClickableLabel>(this, labelName), onClick, std::move(command));
}

// The double click is connected in both cases, the single click only on request. The command is
// copied for the first connection and moved into the second, so the two must stay in this order.
void MainWindow::connectLabel(ClickableLabel* target, bool onClick, std::function<void()> command) {
    if (onClick)
        connectGuarded(target, &ClickableLabel::clicked, this, m_dialogs, command);
    connectGuarded(target, &ClickableLabel::doubleClicked, this, m_dialogs, std::move(command));
    target->setCursor(Qt::PointingHandCursor);
}

// Fills the window at start. The settings are read in separate guarded steps, which keeps an error
// in the categories apart from the reading of the descriptions.
void MainWindow::FormCreate() {
    const engine::DataFolder data = engine::openDataFolder();
    // A missing folder is reported, but the start goes on.
    if (!data.found)
        m_dialogs.error(this, engine::missingAccountsMessage(data.accounts) +
                                  QStringLiteral("\nAucun compte ne peut être ouvert."));
    FileListBox1Change();

    guarded(m_dialogs, this, [this]() { setCategories(engine::Settings::categories()); });
    // Index 1 is TypeDiffere, the second entry added in buildControls().
    ComboDebit->setCurrentIndex(1);
    DateTime1->setDate(engine::Clock::today());
    guarded(m_dialogs, this, [this]() { RefreshComboDes(); });
    // RefreshComboDes() leaves the first description selected; both the selection and the text are
    // removed so that the entry starts empty.
    ComboDescription->setCurrentIndex(-1);
    ComboDescription->clearEditText();

    const QDate today = engine::Clock::today();
    // Read before today's date is stored below: in the other order the two would be equal and the
    // comparison would have nothing to find. An invalid date skips it.
    const QDate lastUse = engine::Settings::lastUseDate();
    if (lastUse.isValid() && today < lastUse)
        m_dialogs.warning(
            this, QStringLiteral("La derniére fois que vous avez utilisé l'ordinateur\n\ril "
                                 "avait une date plus ancienne que celle d'aujourd'hui.\n\r"
                                 "Verifiez si la date est correct."));
    // The date is stored only when the data folder exists.
    if (QDir(engine::Paths::dataFolder()).exists())
        guarded(m_dialogs, this, [&]() { engine::Settings::setLastUseDate(today); });
    // setChecked() does not send triggered, so the stored choice is put in without running the
    // handler, which would switch it and save it again.
    AfficherdescorrespondancesenFrancs1->setChecked(engine::Settings::francDisplay());

    if (m_options.pauseAtStart) {
        // The splash stays up and keeps its keys (Esc ends the program); this window
        // is not shown yet, so no input can reach it.
        QEventLoop pause;
        // The loop is left after 1000 ms, and the constructor does not return before that. The
        // timer is bound to the loop object, so it can only end this one.
        QTimer::singleShot(1000, &pause, &QEventLoop::quit);
        pause.exec();
    }
}

// Every account list of the program is read again; this one goes back to the first account.
void MainWindow::FileListBox1Change() {
    // The lists are reloaded before the selection, otherwise the first row would be chosen among
    // the old accounts.
    engine::AccountListModel::reloadAll();
    selectFirst(ComboCompte);
}

QStringList MainWindow::accounts() const {
    return m_comptes.noms();
}

QStringList MainWindow::categories() const {
    return m_categories.noms();
}

// Read from the combo itself, so a caller gets the same kinds in the same order as the entry field
// offers.
QStringList MainWindow::debitKinds() const {
    QStringList items;
    for (int i = 0; i < ComboDebit->count(); ++i)
        items << ComboDebit->itemText(i);
    return items;
}

bool MainWindow::francDisplay() const {
    return AfficherdescorrespondancesenFrancs1->isChecked();
}

bool MainWindow::alwaysOnTop() const {
    return Toujoursaupremierplan1->isChecked();
}

void MainWindow::reloadAccounts() {
    FileListBox1Change();
}

// The former selection may not exist in the new list, so the combo goes back to its first entry.
void MainWindow::setCategories(const QStringList& names) {
    m_categories.setNames(names);
    selectFirst(ComboCategorie);
}

// Reads again everything this window shows from the data. The account and category go back to the
// first entry, but a description being typed is kept. There is no guard here, so an error from the
// settings reaches the caller.
void MainWindow::donneesRemplacees() {
    reloadAccounts();
    setCategories(engine::Settings::categories());
    reloadDescriptionsKeepingText();
}

void MainWindow::reloadDescriptionsKeepingText() {
    const QString typed = ComboDescription->currentText();
    // Rebuilding the list selects its first entry and so overwrites the typed text. The scope
    // guard puts that text back on every way out, including an exception from the settings. The
    // index is cleared first because changing it changes the text too.
    const auto keepTyped = qScopeGuard([this, typed] {
        ComboDescription->setCurrentIndex(-1);
        ComboDescription->setEditText(typed);
    });
    RefreshComboDes();
}

void MainWindow::RefreshComboDes() {
    // The list is read and sorted before the combo is cleared, so an exception while reading
    // leaves the old entries in place.
    QStringList items = engine::Settings::allDescriptions();
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // The collator sorts by the rules of the user's language rather than by character code. Being
    // stable, the sort leaves descriptions that compare equal, such as two that differ only in
    // case, in the order the settings gave.
    std::stable_sort(items.begin(), items.end(), [&](const QString& a, const QString& b) {
        return collator.compare(a, b) < 0;
    });
    ComboDescription->clear();
    ComboDescription->addItems(items);
    // The first entry is left selected, so callers that want an empty field or the typed text must
    // set it afterwards.
    if (ComboDescription->count() > 0)
        ComboDescription->setCurrentIndex(0);
}

// The operation editor remembers its description here too: the entry field offers it from
// now on, but keeps what the user left in it.
void MainWindow::SauvDescPerso(const QString& text) {
    // The list is rebuilt only when rememberDescription() returns true; otherwise the combo is not
    // touched.
    if (engine::Settings::rememberDescription(text))
        reloadDescriptionsKeepingText();
}

// Checks the date, then the texts, then writes the row and empties the fields. After a refusal, or
// an exception while the row is added, the fields keep what was typed, because the scope guard is
// created only once AjouterOperation() has returned.
void MainWindow::BitBtn1Click() {
    // A refused date says why under its field; the operation waits for a real one.
    if (!DateTime1->interpretText()) {
        DateTime1->setFocus();
        return;
    }
    const QString description = ComboDescription->currentText();
    if (!champsOperationRemplis(m_dialogs, this, description, EditMontant->text(),
                                ComboCategorie->currentText()))
        return;
    AjouterOperation(ComboCompte->currentText(), description, EditMontant->text(),
                     ComboDebit->currentText(), ComboCategorie->currentText(), DateTime1->date());
    // The row is in: the fields are emptied even when remembering the description fails,
    // so that pressing Enter again cannot add the same operation twice.
    const auto emptyFields = qScopeGuard([this]() {
        ComboDescription->setCurrentIndex(-1);
        ComboDescription->clearEditText();
        EditMontant->clear();
        LabelMontant->clear();
        ComboDescription->setFocus();
    });
    // This may rebuild the combo and put the typed text back in it. The scope guard runs later, at
    // the end of the method, so the field still ends up empty.
    SauvDescPerso(description);
}

// The amount is read with the same decimal separator as the echo under the field, so both take the
// typed text by one convention.
void MainWindow::AjouterOperation(const QString& compte, const QString& description,
                                  const QString& montant, const QString& debit,
                                  const QString& categorie, const QDate& date) {
    engine::addOperation(engine::accountTable(compte),
                         {description,
                          engine::parseMoney(montant, engine::conventions().decimalSeparator),
                          debit, categorie, date});
}

// Marks the amount's label and echoes the amount in francs. A typed 12 turns the label blue, while
// 0 or a negative amount brings the normal colour back.
void MainWindow::EditMontantKeyUp() {
    const QChar sep = engine::conventions().decimalSeparator;
    const double amount = engine::amountForEcho(EditMontant->text(), sep);
    QPalette palette = LabelMontantE->palette();
    // The normal colour is taken from the window and not from the label, whose own palette may
    // already be blue. The this-> is needed because the local palette hides the method of that
    // name.
    palette.setColor(QPalette::WindowText,
                     amount > 0 ? QColor(Qt::blue) : this->palette().color(QPalette::WindowText));
    LabelMontantE->setPalette(palette);
    if (francDisplay())
        LabelMontant->setText(texteFrancs(QStringLiteral("Montant (FF):"), EditMontant->text()));
}

void MainWindow::Quitter1Click() {
    // Takes the same way as the window's close box, so what is tied to closing runs for both.
    close();
}

// Needs the actions made by buildMenus(), and comes before FormCreate(), so the commands are in
// place when the lists are filled.
void MainWindow::connectOptions() {
    Form18 = new AboutBox(m_dialogs, this);
    // The main window enters its own list, or the on-top switch would pass it over.
    registerTopWindow(this);

    // The menu turns a check item's mark itself; these handlers set the mark from the
    // state they switch.
    Toujoursaupremierplan1->setEnabled(true);
    connectGuarded(Toujoursaupremierplan1, &QAction::triggered, this, m_dialogs,
                   [this] { Toujoursaupremierplan1Click(); });
    AfficherdescorrespondancesenFrancs1->setEnabled(true);
    connectGuarded(AfficherdescorrespondancesenFrancs1, &QAction::triggered, this, m_dialogs,
                   [this](bool checked) {
                       // The mark is turned back first because the handler derives the new state
                       // from it. With francs shown, a click arrives with checked false; the mark
                       // is set to true again, and the handler then computes and sets false.
                       AfficherdescorrespondancesenFrancs1->setChecked(!checked);
                       AfficherdescorrespondancesenFrancs1Click();
                   });
    connectCommand(AideKeskaro1, [this]() { AideKeskaro1Click(); });
    connectCommand(ConvertiseurFrancs1, [this]() { ConvertiseurFrancs1Click(); });
    connectCommand(Aproposde1, [this]() { Aproposde1Click(); });
}

namespace {
void setStaysOnTop(QWidget& window, bool on) {
    // A window already in the wanted state is left alone, which spares it being hidden and shown
    // again.
    if (window.windowFlags().testFlag(Qt::WindowStaysOnTopHint) == on)
        return;
    // Changing a window's flags hides it: show it again where it was.
    const bool visible = window.isVisible();
    // The visibility was read before this call, since afterwards the window is hidden in any case.
    // One that was hidden before stays hidden.
    window.setWindowFlag(Qt::WindowStaysOnTopHint, on);
    if (visible)
        window.show();
}
} // namespace

// Null and windows already listed are ignored. A new one takes the present state at once, so a
// window created after the switch was turned matches the others.
void MainWindow::registerTopWindow(QWidget* window) {
    if (!window || m_topWindows.contains(window))
        return;
    m_topWindows.append(window);
    setStaysOnTop(*window, alwaysOnTop());
}

void MainWindow::Toujoursaupremierplan1Click() {
    // The new state comes from the window's flag and not from the check mark, which the click has
    // already turned. With the flag off, the result is on, and the mark is set to agree at the
    // end.
    const bool on = !windowFlags().testFlag(Qt::WindowStaysOnTopHint);
    for (const QPointer<QWidget>& window : std::as_const(m_topWindows)) {
        // The list holds QPointers, which become null when their window is deleted; such entries
        // are skipped.
        if (window)
            setStaysOnTop(*window, on);
    }
    Toujoursaupremierplan1->setChecked(on);
}

void MainWindow::AfficherdescorrespondancesenFrancs1Click() {
    const bool on = !francDisplay();
    AfficherdescorrespondancesenFrancs1->setChecked(on);
    // Switching off empties the label here, because EditMontantKeyUp() does not touch it while the
    // display is off.
    if (!on)
        LabelMontant->clear();
    // Saved before the echo, so that an amount that is no number yet cannot keep the
    // choice from being remembered.
    engine::Settings::setFrancDisplay(on);
    // The amount already typed gets its equivalent at once, without waiting for the next key.
    if (on)
        EditMontantKeyUp();
}

void MainWindow::AideKeskaro1Click() {
    // Without the page there is nothing to open, and nothing to say.
    const QString page = engine::Paths::helpPage();
    if (!QFileInfo(page).isFile())
        return;
    const QUrl url = QUrl::fromLocalFile(page);
    const engine::PageViewer viewer = engine::findPageViewer();
    // Stays false when the viewer is of neither kind below as well as when opening fails, so both
    // cases end in the box that gives the page's path.
    bool shown = false;
    if (viewer.kind == engine::PageViewer::Kind::Desktop)
        shown = QDesktopServices::openUrl(url);
    else if (viewer.kind == engine::PageViewer::Kind::Browser)
        shown = QProcess::startDetached(viewer.program, {url.toString()});
    if (!shown)
        m_dialogs.information(
            this, QStringLiteral("Aucun navigateur internet ne peut afficher l'aide sur cet "
                                 "ordinateur.\nLa page d'aide se trouve ici :\n%1\nOuvrez-la "
                                 "avec un navigateur internet.")
                      .arg(QDir::toNativeSeparators(page)));
}

void MainWindow::ConvertiseurFrancs1Click() {
    // Only the copy beside Keskaro, by its full path: a program of that name found
    // elsewhere on the search path is never started.
    const QString program = engine::Paths::program(QStringLiteral("Zorvane"));
    const QFileInfo info(program);
    // A copy that is absent or cannot be run is passed over without a box. Once started detached,
    // the converter is independent of Keskaro and goes on after it closes.
    if (info.isFile() && info.isExecutable())
        QProcess::startDetached(info.absoluteFilePath(), {});
}

void MainWindow::Aproposde1Click() {
    // The box is created once in connectOptions() and shown again at each call.
    Form18->ShowModal();
}
