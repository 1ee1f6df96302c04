/*
 * Takes the user through the import of a bank statement, and undoes the last import.
 * EditFichierChange reads the file into m_fichier and proposes an account and the card box;
 * preparePlan then builds the plan that m_model holds, the grid edits and showTotals sums up.
 * Another statement, account, card setting or set of columns replaces or clears the plan, and
 * edits made in the old one are not carried over. m_filling is set while code fills the controls,
 * so that their signals do not start this chain. The plan is applied only in BtnImporterClick.
 */
#include "ImportWindow.h"

#include "AmountText.h"
#include "BankText.h"
#include "ChoiceDelegate.h"
#include "Conventions.h"
#include "CsvProfiles.h"
#include "Dialogs.h"
#include "Geometry.h"
#include "Guard.h"
#include "ImportPlan.h"
#include "ImportPlanModel.h"
#include "MainContext.h"
#include "Named.h"
#include "SharedListCombo.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStandardPaths>
#include <QStyle>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace {

// Qt's filter format: the entries are parted by ";;", and the second one lets the user pick a file
// whose extension is not listed.
const QString Filtre = QStringLiteral(
    "Relevés bancaires (*.ofx *.qfx *.ofc *.xml *.qif *.csv *.tsv *.txt);;Tous les fichiers (*)");

// "1 opération", "3 opérations".
QString count(int n, const QString& singular, const QString& plural) {
    // Zero takes the singular, as French does: "0 opération".
    return QStringLiteral("%1 %2").arg(n).arg(n > 1 ? plural : singular);
}

// Takes euros, not the cents that the bank lines carry: a caller that holds cents divides by 100
// first, as showTotals does with the bank's balance.
QString euros(double value) {
    return engine::formatFixed2(value, engine::conventions().decimalSeparator) +
           QStringLiteral(" €");
}

QLabel* label(QWidget* parent, const char* name, const QString& text) {
    return named(new QLabel(text, parent), name);
}

// The new operations that the plan adds without a category.
int sansCategorie(const engine::ImportPlan& plan) {
    // preparePlan scrolls to the first line that meets this same condition, so the two must change
    // together: otherwise the warning would count lines that the grid does not bring into view.
    return static_cast<int>(
        std::count_if(plan.lignes.cbegin(), plan.lignes.cend(), [](const engine::PlanLine& l) {
            return l.ajoute() && l.categorie.isEmpty();
        }));
}

// The lines ticked off against an operation of another amount: the operation keeps its
// own, which the user should know before importing.
QStringList ecartsDeMontant(const engine::ImportPlan& plan) {
    QStringList out;
    for (const engine::PlanLine& l : plan.lignes) {
        // choix is used as an index into propositions only past this test, for a line that is
        // ticked off against an operation.
        if (!l.pointe())
            continue;
        // Both amounts are whole cents, so the comparison is exact: 1250 against 1200 gives a
        // message, with no rounding to allow for.
        const qint64 operation = l.propositions[l.choix].centimes();
        if (operation != l.banque.centimes)
            out << QStringLiteral("La ligne du %1 (%2) est pointée sur une opération de %3 : "
                                  "l'opération garde son montant, corrigez-le si la banque a "
                                  "raison.")
                       .arg(l.banque.date.toString(QStringLiteral("dd/MM/yyyy")),
                            engine::BankText::texteMontant(l.banque.centimes),
                            engine::BankText::texteMontant(operation));
    }
    return out;
}

} // namespace

// The model is created in the initialiser list because buildControls hands it to the grid. The
// main context and the dialogs are held by reference and must outlive the window; the backup
// function is moved in and kept until the import is applied.
ImportWindow::ImportWindow(MainContext& main, Dialogs& dialogs,
                           engine::BackupBeforeWrite sauvegarde, QWidget* parent)
    : QDialog(parent), m_main(main), m_dialogs(dialogs), m_sauvegarde(std::move(sauvegarde)),
      m_model(new ImportPlanModel(this)) {
    setObjectName(QStringLiteral("ImportReleve"));
    setWindowTitle(QStringLiteral("Importer un relevé bancaire"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint | Qt::WindowMaximizeButtonHint);
    buildControls();
    // Connected once the controls exist, since showTotals writes into the labels and the import
    // button. An edit in the grid thus reaches the totals through the model, without the grid
    // being watched here.
    connect(m_model, &ImportPlanModel::planModifie, this, [this]() { showTotals(); });
}

void ImportWindow::buildControls() {
    auto* top = new QGridLayout;
    top->addWidget(label(this, "LabelFichier", QStringLiteral("Fichier de la banque :")), 0, 0);
    EditFichier = named(new QLineEdit(this), "EditFichier");
    EditFichier->setPlaceholderText(
        QStringLiteral("le relevé OFX, QIF ou CSV téléchargé sur le site de votre banque"));
    top->addWidget(EditFichier, 0, 1, 1, 3);
    BtnParcourir = named(new QPushButton(QStringLiteral("&Parcourir..."), this), "BtnParcourir");
    // Push buttons in a QDialog are auto-default: without this, Enter could press this one and
    // open the file dialog.
    BtnParcourir->setAutoDefault(false);
    top->addWidget(BtnParcourir, 0, 4);

    LabelReleve = label(this, "LabelReleve", QStringLiteral("Relevé :"));
    top->addWidget(LabelReleve, 1, 0);
    ComboReleve = named(new QComboBox(this), "ComboReleve");
    ComboReleve->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    top->addWidget(ComboReleve, 1, 1);
    top->addWidget(label(this, "LabelCompte", QStringLiteral("Dans le compte :")), 1, 2,
                   Qt::AlignRight);
    ComboCompte = named(new QComboBox(this), "ComboCompte");
    // Filled before currentIndexChanged is connected further down, so the account selected here
    // does not start preparePlan while half the controls are still missing. Later changes of the
    // shared list reach the box with its signals held, which is why FormActivate looks at the
    // selection again.
    montrerListe(ComboCompte, m_main.modeleComptes());
    ComboCompte->setMinimumWidth(Geometry::px(160));
    top->addWidget(ComboCompte, 1, 3);
    CaseCarteDifferee =
        named(new QCheckBox(QStringLiteral("Relevé d'une carte à débit &différé"), this),
              "CaseCarteDifferee");
    CaseCarteDifferee->setToolTip(
        QStringLiteral("Les achats que la banque écrit en positif deviennent des débits « différé "
                       "fin mois », rapprochés de ceux que vous avez saisis."));
    CaseCarteDifferee->hide();
    top->addWidget(CaseCarteDifferee, 2, 1, 1, 3);
    top->setColumnStretch(1, 1);

    GroupeColonnes =
        named(new QGroupBox(QStringLiteral("Colonnes du fichier CSV"), this), "GroupeColonnes");
    auto* columns = new QGridLayout(GroupeColonnes);
    // The position in this table is the key to a column's role: showColumns fills the lists and
    // ColonnesChange reads them back in the same order (date, label, detail, amount, debit,
    // credit). A role added or moved here must be added or moved in both, or a list would set the
    // wrong column.
    const std::array<std::pair<const char*, QString>, 6> names = {{
        {"ComboColonneDate", QStringLiteral("Date")},
        {"ComboColonneLibelle", QStringLiteral("Libellé")},
        {"ComboColonneDetail", QStringLiteral("Détail")},
        {"ComboColonneMontant", QStringLiteral("Montant")},
        {"ComboColonneDebit", QStringLiteral("Débit")},
        {"ComboColonneCredit", QStringLiteral("Crédit")},
    }};
    for (int i = 0; i < 6; ++i) {
        columns->addWidget(new QLabel(names[i].second, GroupeColonnes), 0, i);
        ComboColonnes[i] = named(new QComboBox(GroupeColonnes), names[i].first);
        columns->addWidget(ComboColonnes[i], 1, i);
        connectGuarded(ComboColonnes[i], &QComboBox::currentIndexChanged, this, m_dialogs, [this] {
            // showColumns clears and refills all six lists; without this test each step would read
            // the file again with a half-filled mapping.
            if (!m_filling)
                ColonnesChange();
        });
    }
    GroupeColonnes->hide();

    LabelResume = label(this, "LabelResume", QString());
    LabelResume->setWordWrap(true);
    QFont bold = LabelResume->font();
    bold.setBold(true);
    LabelResume->setFont(bold);
    LabelSolde = label(this, "LabelSolde", QString());
    LabelSolde->setWordWrap(true);
    LabelAvertissement = label(this, "LabelAvertissement", QString());
    LabelAvertissement->setWordWrap(true);
    LabelAvertissement->setStyleSheet(QStringLiteral("color: #b00000"));

    GrilleLignes = named(new QTableView(this), "GrilleLignes");
    GrilleLignes->setModel(m_model);
    // The grid owns the delegate as its parent, because setItemDelegate does not take ownership.
    // The pointer is kept so that eventFilter can ask whether an editor is open and pass on the
    // key typed.
    m_choices = new ChoiceDelegate(GrilleLignes);
    GrilleLignes->setItemDelegate(m_choices);
    GrilleLignes->installEventFilter(this);
    GrilleLignes->setSelectionBehavior(QAbstractItemView::SelectRows);
    GrilleLignes->setSelectionMode(QAbstractItemView::SingleSelection);
    GrilleLignes->setAlternatingRowColors(true);
    // Typing a letter is not among the triggers: eventFilter opens the editor itself in that case,
    // so that the letter also reaches the list.
    GrilleLignes->setEditTriggers(QAbstractItemView::DoubleClicked |
                                  QAbstractItemView::SelectedClicked |
                                  QAbstractItemView::EditKeyPressed);
    GrilleLignes->verticalHeader()->hide();
    GrilleLignes->horizontalHeader()->setStretchLastSection(true);
    // Widths from the first lines: a statement of thousands of lines opens at once.
    GrilleLignes->horizontalHeader()->setResizeContentsPrecision(100);

    BtnImporter = named(new QPushButton(style()->standardIcon(QStyle::SP_DialogApplyButton),
                                        QStringLiteral("&Importer"), this),
                        "BtnImporter");
    // showTotals enables it when the plan has something to add or tick off, and clearPlan disables
    // it again.
    BtnImporter->setEnabled(false);
    BtnAnnuler = named(new QPushButton(style()->standardIcon(QStyle::SP_DialogCancelButton),
                                       QStringLiteral("&Annuler"), this),
                       "BtnAnnuler");
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BtnImporter);
    buttons->addWidget(BtnAnnuler);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(GroupeColonnes);
    layout->addWidget(LabelResume);
    layout->addWidget(LabelSolde);
    layout->addWidget(LabelAvertissement);
    layout->addWidget(GrilleLignes, 1);
    layout->addLayout(buttons);
    resize(Geometry::size(860, 480));

    connectGuarded(BtnParcourir, &QPushButton::clicked, this, m_dialogs,
                   [this] { BtnParcourirClick(); });
    // Emitted on Enter and also when the field loses the focus, so the same path can arrive twice;
    // EditFichierChange reads it once.
    connectGuarded(EditFichier, &QLineEdit::editingFinished, this, m_dialogs,
                   [this] { EditFichierChange(); });
    EditFichier->installEventFilter(this);
    // The connections come last, when the widgets that their handlers touch have been created. The
    // m_filling test is needed because currentIndexChanged is also emitted when code, not the
    // user, moves the selection.
    connectGuarded(ComboReleve, &QComboBox::currentIndexChanged, this, m_dialogs, [this] {
        if (!m_filling)
            ComboReleveChange();
    });
    connectGuarded(ComboCompte, &QComboBox::currentIndexChanged, this, m_dialogs, [this] {
        if (!m_filling)
            ComboCompteChange();
    });
    connectGuarded(CaseCarteDifferee, &QCheckBox::toggled, this, m_dialogs, [this] {
        if (!m_filling)
            CaseCarteDiffereeClick();
    });
    connectGuarded(BtnImporter, &QPushButton::clicked, this, m_dialogs,
                   [this] { BtnImporterClick(); });
    connect(BtnAnnuler, &QPushButton::clicked, this, &QDialog::reject);
}

// For handlers called from an event function rather than by a connected signal: an exception must
// not travel up through Qt's event dispatch, so the call goes through the same kind of guard as
// the connections. The definition may stay in the source file as long as the calls do.
template <typename Handler> void ImportWindow::run(Handler&& handler) {
    guarded(m_dialogs, this, std::forward<Handler>(handler));
}

// The file field may still hold the focus while the window goes: losing it then would
// read the file for a window already half destroyed.
ImportWindow::~ImportWindow() {
    EditFichier->disconnect(this);
}

// Each showing starts from an empty window, whatever file the last one ended with. The result is
// that of the dialog: accepted after an import, rejected on cancel.
int ImportWindow::ShowModal() {
    FormActivate();
    return m_dialogs.exec(*this);
}

// Brings the window back to its state before a file is given. Runs at each opening, and from
// EditFichierChange when the user empties the path.
void ImportWindow::FormActivate() {
    // The list kept the chosen account, or went to the first when it was deleted.
    if (ComboCompte->currentIndex() < 0) {
        m_filling = true;
        selectFirst(ComboCompte);
        m_filling = false;
    }
    EditFichier->clear();
    // Dropped before the statement list is cleared: that clearing can set off ComboReleveChange,
    // which then finds no file and builds no plan. The hint shown at the end comes after it for
    // the same reason, or the empty text of preparePlan would replace it.
    m_fichier.reset();
    m_fichierLu.clear();
    ComboReleve->clear();
    LabelReleve->hide();
    ComboReleve->hide();
    CaseCarteDifferee->hide();
    GroupeColonnes->hide();
    clearPlan(QStringLiteral("Choisissez le fichier que votre banque vous a donné à télécharger "
                             "(OFX, QIF ou CSV)."));
    EditFichier->setFocus();
}

// Where the browser opens: the folder of the file already given, else the one where the
// web browser put the download, else the user's documents.
QString ImportWindow::dossierDesReleves() const {
    // A folder opens as it is, a file opens its folder, and the file itself need not exist:
    // "/home/x/gone.csv" still gives "/home/x" when that folder is there. An empty text is tested
    // apart, because it would otherwise stand for a path too.
    const QString typed = EditFichier->text().trimmed();
    const QFileInfo given(QDir::fromNativeSeparators(typed));
    if (!typed.isEmpty() && given.isDir())
        return given.absoluteFilePath();
    if (!typed.isEmpty() && given.absoluteDir().exists())
        return given.absolutePath();
    for (const auto location :
         {QStandardPaths::DownloadLocation, QStandardPaths::DocumentsLocation}) {
        const QString folder = QStandardPaths::writableLocation(location);
        if (!folder.isEmpty() && QFileInfo(folder).isDir())
            return folder;
    }
    // Last resort, so that the dialog gets a starting folder even when neither standard place
    // exists.
    return QDir::homePath();
}

void ImportWindow::BtnParcourirClick() {
    const QString path = m_dialogs.openFile(this, QStringLiteral("Choisir un relevé bancaire"),
                                            Filtre, dossierDesReleves());
    // An empty path leaves the field, the file and the plan as they are.
    if (path.isEmpty())
        return;
    EditFichier->setText(QDir::toNativeSeparators(path));
    // setText does not emit editingFinished, so the reading is started by hand. When the field
    // later loses the focus, the path is already in m_fichierLu and nothing is read again.
    EditFichierChange();
}

// Enter in the path reads the file and stops there: passed on, it would also press the
// dialog's default button and import what the user has not seen yet.
bool ImportWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == EditFichier && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // Goes through run because an event filter is called by Qt directly, outside the
            // guarded connections.
            run([this]() { EditFichierChange(); });
            return true;
        }
    }
    // A letter typed on a cell that offers a list opens the list with it.
    if (watched == GrilleLignes && event->type() == QEvent::KeyPress &&
        !m_choices->editing()) { // not a key that an editor passed on
        const auto* key = static_cast<QKeyEvent*>(event);
        const QModelIndex cell = GrilleLignes->currentIndex();
        const QString text = key->text();
        // The cell must be editable and offer a list, and the key must be a visible character
        // without Ctrl, Alt or Meta. Blanks, arrows and shortcuts go on to the grid and keep their
        // usual effect there.
        if (cell.isValid() && (cell.flags() & Qt::ItemIsEditable) && ChoiceDelegate::offers(cell) &&
            !text.trimmed().isEmpty() && text.at(0).isPrint() &&
            !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
            // The text is set before edit, which creates the editor within the call and lets
            // createEditor take it. It is emptied afterwards in case no list editor took it: a
            // later double click would otherwise open a list that starts with an old letter.
            m_choices->typeInNextEditor(text);
            GrilleLignes->edit(cell);
            m_choices->typeInNextEditor(QString());
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Enter that no control took (a cell editor of the grid closing, a list, the grid itself)
// never presses the default button: only the import button, or Enter on it, imports.
void ImportWindow::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void ImportWindow::EditFichierChange() {
    const QString path = QDir::fromNativeSeparators(EditFichier->text().trimmed());
    // Compared after trimming and with the separators turned to "/", so spaces around the path or
    // a change of separators do not count as another file. An empty field with nothing read also
    // ends here.
    if (path == m_fichierLu)
        return;
    m_fichier.reset();
    // Set before the reading, because readFile takes the path from here.
    m_fichierLu = path;
    if (path.isEmpty()) {
        FormActivate();
        return;
    }
    try {
        readFile(std::nullopt);
    } catch (...) {
        // Nothing of the file read before stays on show.
        m_filling = true;
        ComboReleve->clear();
        m_filling = false;
        LabelReleve->hide();
        ComboReleve->hide();
        GroupeColonnes->hide();
        clearPlan(QStringLiteral("Le fichier n'a pas pu être lu."));
        // The window is already in order; the exception goes on so that the user still learns the
        // real cause, which the short text above does not give.
        throw;
    }
    m_filling = true;
    ComboReleve->clear();
    // The first statement that has lines is chosen: with two empty ones followed by a full one,
    // row 2 is shown. When all are empty, first stays at -1 and row 0 is taken.
    int first = -1;
    for (std::size_t i = 0; i < m_fichier->releves.size(); ++i) {
        const engine::AccountStatement& releve = m_fichier->releves[i];
        ComboReleve->addItem(releve.description());
        if (first < 0 && !releve.lignes.empty())
            first = static_cast<int>(i);
    }
    ComboReleve->setCurrentIndex(std::max(first, 0));
    m_filling = false;
    const bool several = m_fichier->releves.size() > 1;
    LabelReleve->setVisible(several);
    ComboReleve->setVisible(several);
    // The order matters: preparePlan reads the account list and the card box, so both proposals
    // must stand before it. As they are made with m_filling set, the plan is built once here and
    // not at each of them.
    proposeAccount();
    proposeCard();
    preparePlan();
}

// Without columns the reader finds the mapping by itself; with them it uses the user's. m_fichier
// is replaced only when the reading succeeds, so after a failure the caller decides what becomes
// of the file it held.
void ImportWindow::readFile(const std::optional<engine::CsvColumns>& colonnes) {
    engine::ReadOptions options;
    options.colonnes = colonnes;
    m_fichier = engine::readStatement(m_fichierLu, options);
    showColumns();
}

// The CSV mapping: what the saved profile or the header gave, for the user to change.
void ImportWindow::showColumns() {
    const bool csv = m_fichier && m_fichier->format == engine::StatementFormat::Csv;
    GroupeColonnes->setVisible(csv);
    if (!csv)
        return;
    const engine::CsvInfo& info = m_fichier->csv;
    // Row 0 means that the role has no column, so column c of the file stands in row c + 1.
    // ColonnesChange takes the 1 off again.
    QStringList items{QStringLiteral("(aucune)")};
    for (int c = 0; c < info.colonnes; ++c) {
        const QString name = info.entete.value(c).trimmed();
        // Columns are numbered from 1 for the user: the third one reads "3 : Montant", or "3 :
        // colonne 3" when its heading is blank or the file has none.
        items << QStringLiteral("%1 : %2").arg(c + 1).arg(
            name.isEmpty() ? QStringLiteral("colonne %1").arg(c + 1) : name);
    }
    const std::array<int, 6> chosen = {info.choix.date,    info.choix.libelle, info.choix.detail,
                                       info.choix.montant, info.choix.debit,   info.choix.credit};
    m_filling = true;
    for (int i = 0; i < 6; ++i) {
        ComboColonnes[i]->clear();
        ComboColonnes[i]->addItems(items);
        // A role without a column is -1 and falls on row 0; column 2 falls on row 3. A mapping
        // that names a column beyond the file's also falls back to row 0: with 4 columns there are
        // 5 rows, so column 6 would ask for row 7.
        ComboColonnes[i]->setCurrentIndex(chosen[i] + 1 < items.size() ? chosen[i] + 1 : 0);
    }
    m_filling = false;
}

// The account into which this bank account was imported before, if any: it alone may
// receive the statement. When it replaces the account on show, the window says why.
void ImportWindow::proposeAccount() {
    // The note belongs to one statement: it goes before any early return, so that it cannot stay
    // on show for the next one.
    m_accountNote.clear();
    const int index = ComboReleve->currentIndex();
    if (!m_fichier || index < 0)
        return;
    const QString id = m_fichier->releves[index].identifiant();
    const QString known = engine::ImportJournal::accountOfStatement(id, m_main.accounts());
    const int found = ComboCompte->findText(known);
    // Nothing to change when the bank account is not known yet, when its account is no longer in
    // the list, or when that account is already chosen.
    if (known.isEmpty() || found < 0 || found == ComboCompte->currentIndex())
        return;
    // Written before the selection moves, since currentText must still be the account that is
    // being replaced. showTotals puts the note at the head of the warnings.
    m_accountNote = QStringLiteral("Le compte « %1 » a été choisi à la place de « %2 » : les "
                                   "relevés du compte bancaire %3 ont déjà été importés dans "
                                   "« %1 », et ne vont que dans ce compte.")
                        .arg(known, ComboCompte->currentText(), id);
    m_filling = true;
    ComboCompte->setCurrentIndex(found);
    m_filling = false;
}

// Checked when nearly every line is a card purchase of a positive amount; the user may
// say otherwise.
void ImportWindow::proposeCard() {
    const int index = ComboReleve->currentIndex();
    const bool any = m_fichier && index >= 0 && index < int(m_fichier->releves.size());
    m_filling = true;
    // The box is set afresh for each statement, so an answer given for one does not carry over to
    // another. m_filling keeps the change from building a plan that the caller is about to build
    // anyway.
    CaseCarteDifferee->setChecked(any && engine::looksLikeDeferredCard(m_fichier->releves[index]));
    m_filling = false;
    CaseCarteDifferee->setVisible(any);
}

// The one place where a plan is made. It takes everything from the file and the controls, so it
// can be called again after any change; each case that allows no plan ends in clearPlan with its
// reason, so an older plan never stays importable.
void ImportWindow::preparePlan() {
    if (!m_fichier) {
        clearPlan(QString());
        return;
    }
    if (!m_fichier->csv.erreurColonnes.isEmpty()) {
        QString why = m_fichier->csv.erreurColonnes;
        // The text is not empty here, so its first character exists; it is raised because the
        // message now starts a sentence in the label.
        why[0] = why[0].toUpper();
        clearPlan(why);
        return;
    }
    if (ComboCompte->currentIndex() < 0) {
        clearPlan(QStringLiteral("Il n'y a aucun compte où importer."));
        return;
    }
    try {
        engine::ImportOptions options;
        options.carteDifferee = CaseCarteDifferee->isChecked();
        auto plan = std::make_unique<engine::ImportPlan>(engine::prepareImport(
            *m_fichier, static_cast<std::size_t>(std::max(0, ComboReleve->currentIndex())),
            ComboCompte->currentText(), options));
        // The model takes the plan over, along with the categories and debit kinds; from here on
        // it is reached through m_model->plan().
        m_model->setPlan(std::move(plan), m_main.categories(), m_main.debitKinds());
    } catch (const engine::EngineError& e) {
        // The reason replaces the old plan in the window, then the error goes on to the caller's
        // guard.
        clearPlan(e.message());
        throw;
    }
    // After the model has its lines, since the widths are measured on their texts.
    sizeColumns();
    showTotals();
    // The first new line that waits for its category, in view with its cell.
    const engine::ImportPlan& plan = *m_model->plan();
    const auto waiting =
        std::find_if(plan.lignes.cbegin(), plan.lignes.cend(),
                     [](const engine::PlanLine& l) { return l.ajoute() && l.categorie.isEmpty(); });
    if (waiting != plan.lignes.cend())
        GrilleLignes->scrollTo(
            m_model->index(int(waiting - plan.lignes.cbegin()), ImportPlanModel::Categorie));
}

// Widths from the contents, the long texts held to a few words; then, when the grid is
// too narrow for all, the long texts give way so that the fields the user completes
// (category, debit kind) stay in view.
void ImportWindow::sizeColumns() {
    // Starts again from the contents each time, so long texts that gave way in a narrow window get
    // their width back when it grows.
    GrilleLignes->resizeColumnsToContents();
    const std::array<std::pair<int, int>, 3> longTexts = {{{ImportPlanModel::Libelle, 250},
                                                           {ImportPlanModel::Operation, 190},
                                                           {ImportPlanModel::Description, 170}}};
    for (const auto& [column, most] : longTexts)
        GrilleLignes->setColumnWidth(
            column, std::min(GrilleLignes->columnWidth(column), Geometry::px(most)));
    QHeaderView* header = GrilleLignes->horizontalHeader();
    const int last = header->count() - 1;
    // The last column is stretched: its own width is the room left, its need its texts'.
    int lastNeeds = header->sectionSizeHint(last);
    const QFontMetrics metrics(GrilleLignes->font());
    for (int row = 0; row < std::min(m_model->rowCount(), 100); ++row)
        lastNeeds = std::max(
            lastNeeds, metrics.horizontalAdvance(m_model->index(row, last).data().toString()) +
                           Geometry::px(12));
    int needed = lastNeeds;
    for (int c = 0; c < last; ++c)
        needed += header->sectionSize(c);
    // The room of the grid less its vertical scroll bar, there or soon to come.
    const int available = GrilleLignes->maximumViewportSize().width() -
                          GrilleLignes->verticalScrollBar()->sizeHint().width();
    // Example, if Geometry::px leaves the numbers as they are: long texts of 250, 190 and 170 can
    // give 160 + 100 + 80 = 340 down to the least width of 90. If 170 are lacking, share is 0.5
    // and they become 170, 140 and 130, which frees exactly 170.
    const int excess = needed - available;
    const int least = Geometry::px(90);
    int room = 0;
    for (const auto& [column, most] : longTexts)
        room += std::max(0, GrilleLignes->columnWidth(column) - least);
    if (excess <= 0 || room <= 0)
        return;
    // Held to 1, so that no column goes below the least width; when even that is not enough, the
    // grid scrolls sideways. Rounding each cut up makes the sum cover the excess instead of
    // falling a pixel or two short.
    const double share = std::min(1.0, double(excess) / double(room));
    for (const auto& [column, most] : longTexts) {
        const int width = GrilleLignes->columnWidth(column);
        if (width > least)
            GrilleLignes->setColumnWidth(column,
                                         width - int(std::ceil(double(width - least) * share)));
    }
}

void ImportWindow::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    // Without a plan the columns keep the widths that clearPlan gave them to show their titles.
    if (m_model->plan())
        sizeColumns();
}

void ImportWindow::clearPlan(const QString& why) {
    // First of all, because showTotals does nothing without a plan: a change announced by the
    // model cannot write over the reason set below.
    m_model->setPlan(nullptr, {}, {});
    GrilleLignes->resizeColumnsToContents(); // the titles, whole
    LabelResume->setText(why);
    LabelSolde->clear();
    LabelAvertissement->clear();
    BtnImporter->setEnabled(false);
}

// Rewrites every text from the plan rather than adjusting the last one, so it can run after any
// edit. Without a plan it leaves the message of clearPlan in place.
void ImportWindow::showTotals() {
    engine::ImportPlan* const plan = m_model->plan();
    if (!plan)
        return;
    const engine::PlanTotals t = plan->totaux();
    if (plan->lignes.empty()) {
        LabelResume->setText(QStringLiteral("Ce relevé ne contient aucune opération : rien à "
                                            "importer."));
    } else {
        // Reads for example "À ajouter : 3 opérations.  À pointer : 1 opération.  Ignorées : 2
        // lignes (2 déjà importées)."; the part in brackets is left out when all its counts are
        // zero.
        QString text =
            QStringLiteral("À ajouter : %1.  À pointer : %2.  Ignorées : %3")
                .arg(count(t.ajouts, QStringLiteral("opération"), QStringLiteral("opérations")),
                     count(t.pointages, QStringLiteral("opération"), QStringLiteral("opérations")),
                     count(t.ignorees, QStringLiteral("ligne"), QStringLiteral("lignes")));
        QStringList details;
        if (t.dejaImportees > 0)
            details << count(t.dejaImportees, QStringLiteral("déjà importée"),
                             QStringLiteral("déjà importées"));
        if (t.conflits > 0)
            details << count(t.conflits, QStringLiteral("conflit"), QStringLiteral("conflits"));
        if (t.aVerifier > 0)
            details << QStringLiteral("%1 à vérifier").arg(t.aVerifier);
        if (!details.isEmpty())
            text += QStringLiteral(" (") + details.join(QStringLiteral(", ")) + u')';
        LabelResume->setText(text + u'.');
    }
    // The comparison needs both a balance and its date from the bank; without one of them the line
    // is emptied, so that the figures of an earlier statement do not remain.
    if (plan->soldeBanque && plan->dateSolde.isValid()) {
        // The bank's balance is in cents and the ticked balances are in euros: 123456 becomes
        // 1234.56. The gap is the bank less the balance after import, so 1000 against 950 shows
        // 50.
        const double banque = double(*plan->soldeBanque) / 100.0;
        const double apres = plan->soldePointeApres();
        LabelSolde->setText(
            QStringLiteral("Solde de la banque au %1 : %2.  Solde pointé dans Keskaro à cette "
                           "date : %3, après l'import : %4.  Écart : %5.")
                .arg(plan->dateSolde.toString(QStringLiteral("dd/MM/yyyy")), euros(banque),
                     euros(plan->soldePointeAvant), euros(apres), euros(banque - apres)));
    } else {
        LabelSolde->clear();
    }
    QStringList warnings = plan->avertissements;
    // The warnings are a copy of the plan's list, so the lines added here do not pile up in the
    // plan at each call. The account note comes first, as it tells where the import will go.
    if (!m_accountNote.isEmpty())
        warnings.prepend(m_accountNote);
    if (plan->carteDifferee)
        warnings << QStringLiteral("Relevé d'une carte à débit différé : ses achats sont importés "
                                   "comme des débits « différé fin mois ». Décochez la case si ce "
                                   "n'est pas le relevé d'une carte.");
    if (plan->melangeComptesBanque())
        warnings << plan->mixText();
    if (const int n = sansCategorie(*plan); n > 0)
        warnings << (n == 1 ? QStringLiteral("1 opération nouvelle entrera sans catégorie : "
                                             "choisissez-la dans la colonne « Catégorie ».")
                            : QStringLiteral("%1 opérations nouvelles entreront sans catégorie : "
                                             "choisissez leur catégorie dans la colonne "
                                             "« Catégorie ».")
                                  .arg(n));
    const QStringList ecarts = ecartsDeMontant(*plan);
    // Three lines are written out and the rest only counted: with 5 differing amounts, three
    // sentences are followed by one that speaks of 2 others.
    warnings << ecarts.mid(0, 3);
    if (ecarts.size() > 3)
        warnings << QStringLiteral("%1 autres lignes sont pointées sur une opération d'un autre "
                                   "montant (en orange dans la grille).")
                        .arg(ecarts.size() - 3);
    if (t.conflits > 0)
        warnings << QStringLiteral("La banque a donné à des lignes le numéro d'une autre déjà "
                                   "importée : elles restent décochées. Cochez celles qui sont "
                                   "bien d'autres opérations.");
    if (t.aVerifier > 0)
        warnings << QStringLiteral("Les lignes « à vérifier » ressemblent à une opération du "
                                   "compte sans certitude : cochez-les pour les pointer, ou "
                                   "choisissez une autre opération.");
    LabelAvertissement->setText(warnings.join(u'\n'));
    // Lines that are ignored do not count: a statement imported before in full leaves the button
    // disabled until the user ticks something.
    BtnImporter->setEnabled(t.ajouts + t.pointages > 0);
}

// Another statement of the same file may belong to another account or be of another kind, so both
// proposals are made again before the plan.
void ImportWindow::ComboReleveChange() {
    proposeAccount();
    proposeCard();
    preparePlan();
}

void ImportWindow::CaseCarteDiffereeClick() {
    // proposeCard is not called here: it would put back the guess that the user has just
    // corrected.
    preparePlan();
}

void ImportWindow::ComboCompteChange() {
    // The user has chosen, so the note about a replaced account no longer holds. proposeAccount is
    // not called either, since it could undo this choice.
    m_accountNote.clear();
    preparePlan();
}

void ImportWindow::ColonnesChange() {
    if (!m_fichier)
        return;
    engine::CsvColumns colonnes;
    // Pointers to members in the order of ComboColonnes, so that one loop fills the whole mapping.
    const std::array<int engine::CsvColumns::*, 6> members = {
        &engine::CsvColumns::date,    &engine::CsvColumns::libelle, &engine::CsvColumns::detail,
        &engine::CsvColumns::montant, &engine::CsvColumns::debit,   &engine::CsvColumns::credit};
    for (int i = 0; i < 6; ++i)
        colonnes.*members[i] = ComboColonnes[i]->currentIndex() - 1;
    // These two have no list in the window; they are carried over from the mapping in use, or the
    // new one would lose them.
    colonnes.devise = m_fichier->csv.choix.devise;
    colonnes.compte = m_fichier->csv.choix.compte;
    if (!colonnes.valides()) {
        m_fichier->csv.choix = colonnes;
        clearPlan(QStringLiteral("Choisissez au moins les colonnes de la date, du libellé et du "
                                 "montant (ou du débit et du crédit)."));
        return;
    }
    try {
        // The mapping decides how each line is read, so the file itself is read again, not just
        // the plan rebuilt. showColumns then refills the lists under m_filling, which keeps this
        // handler from calling itself.
        readFile(colonnes);
    } catch (...) {
        clearPlan(QStringLiteral("Le fichier ne se lit pas avec ces colonnes."));
        throw;
    }
    preparePlan();
}

void ImportWindow::BtnImporterClick() {
    engine::ImportPlan* const plan = m_model->plan();
    if (!plan)
        return;
    // Asked once for a plan: the answer is noted in it, so if the user says no to the next
    // question and comes back, this one is not put again.
    if (plan->melangeComptesBanque() && !plan->melangeAccepte) {
        if (m_dialogs.question(this, plan->mixText() +
                                         QStringLiteral("\n\nImporter quand même ce relevé dans "
                                                        "le compte « %1 » ?")
                                             .arg(plan->compte)) != Dialogs::Answer::Yes)
            return;
        plan->melangeAccepte = true;
    }
    // Counted at the moment of the click, so categories filled in since the plan was made are
    // taken into account.
    const int nSansCategorie = sansCategorie(*plan);
    if (nSansCategorie > 0 &&
        m_dialogs.question(
            this,
            QStringLiteral("%1 sans catégorie. Importer quand même ?")
                .arg(nSansCategorie == 1
                         ? QStringLiteral("Une opération nouvelle est")
                         : QStringLiteral("%1 opérations nouvelles sont").arg(nSansCategorie))) !=
            Dialogs::Answer::Yes)
        return;
    // If this throws, the lines below do not run: the mapping is not saved, no success is
    // announced, and the window stays open with its plan.
    const engine::ImportResult done = engine::ImportJournal::appliquer(*plan, m_sauvegarde);
    // The mapping that worked is proposed again for this bank's files.
    if (m_fichier->format == engine::StatementFormat::Csv)
        engine::CsvProfiles::enregistrer(m_fichier->csv.signature, m_fichier->csv.choix);
    // The counts are those that the journal returns for what it did, not the totals shown before
    // the import.
    m_dialogs.information(this, QStringLiteral("Import terminé dans le compte « %1 ».\n"
                                               "Opérations ajoutées : %2.\n"
                                               "Opérations pointées : %3.")
                                    .arg(plan->compte)
                                    .arg(done.ajoutees)
                                    .arg(done.pointees));
    accept();
}

// Finds the import to undo, asks, and undoes it only on a plain yes; it needs no import window and
// works on the parent's behalf.
void annulerDernierImport(QWidget* parent, const MainContext& main, Dialogs& dialogs,
                          const engine::BackupBeforeWrite& sauvegarde) {
    // This computer's own last import; another computer's, brought by the exchange, only
    // when this one has none, and named with its computer.
    std::optional<engine::PastImport> last = engine::ImportJournal::dernierImport(main.accounts());
    if (!last)
        last = engine::ImportJournal::lastImportElsewhere(main.accounts());
    if (!last) {
        dialogs.information(parent, QStringLiteral("Aucun import à annuler."));
        return;
    }
    // Turned to local time for the question only; the import handed to the journal below keeps its
    // own moment.
    const QDateTime moment = last->moment.toLocalTime();
    QString question =
        QStringLiteral("Annuler l'import du %1 à %2 (fichier « %3 ») dans le compte « %4 » ?\n\n"
                       "Opérations ajoutées par cet import, qui seront supprimées : %5.\n"
                       "Opérations pointées par cet import, qui reprendront leur marque "
                       "d'avant : %6.")
            .arg(moment.toString(QStringLiteral("dd/MM/yyyy")),
                 moment.toString(QStringLiteral("HH:mm")), last->fichier, last->compte)
            .arg(last->ajoutees)
            .arg(last->pointees);
    // The computer's name is filled in before the two texts are joined, so the placeholder belongs
    // to the first sentence alone.
    if (!last->ordinateur.isEmpty())
        question = QStringLiteral("Aucun import n'a été fait sur cet ordinateur. Le dernier a été "
                                  "fait sur « %1 » et reçu par l'échange entre ordinateurs.\n\n")
                       .arg(last->ordinateur) +
                   question;
    if (dialogs.question(parent, question) != Dialogs::Answer::Yes)
        return;
    // The very import described in the question is passed on, rather than looked up again, so what
    // is undone is what the user agreed to.
    const engine::UndoResult done = engine::ImportJournal::annuler(*last, sauvegarde);
    dialogs.information(parent, QStringLiteral("L'import a été annulé.\n"
                                               "Opérations supprimées : %1.\n"
                                               "Opérations dépointées : %2.")
                                    .arg(done.supprimees)
                                    .arg(done.depointees));
}
