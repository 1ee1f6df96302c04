/*
 * Shows one account's operations over a period, with the balances at both ends, and lets the user
 * tick, edit, delete, print or export them. The account list and the two dates feed the table
 * CompteAff, which the grid shows through StatementGridModel. The balances are computed apart by
 * RaffTotal, which also feeds the comparison with the bank. The grid's current row and the table's
 * current record are kept equal both ways, since each action on an operation works on the table's
 * record. FormActivate must run before the window is shown, and done closes the table.
 */
#include "StatementWindow.h"
#include "BankReconciliation.h"
#include "DatePicker.h"
#include "Geometry.h"
#include "Named.h"

#include "Accounts.h"
#include "AmountText.h"
#include "Balances.h"
#include "Conventions.h"
#include "Dialogs.h"
#include "ExportCommands.h"
#include "Guard.h"
#include "MainContext.h"
#include "OperationTypes.h"
#include "Operations.h"
#include "Paths.h"
#include "Periods.h"
#include "PrintedDocument.h"
#include "Search.h"
#include "Selection.h"
#include "SharedListCombo.h"
#include "TableModel.h"

#include <QAction>
#include <QComboBox>
#include <QFont>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPrinter>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStyle>
#include <QTableView>

// The grid's look over the table model: the validation mark centred, bold and green, the
// amounts to the right, and a marker on the current row in the row indicator.
class StatementGridModel : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    // Only the headers of the row that loses the marker and the row that gains it are announced
    // for repainting. Both are checked against the present row count because the list may have
    // shrunk: going from row 7 to row 1 in a list that now has 3 rows announces row 1 alone.
    void setCurrentRow(int row) {
        if (row == m_current)
            return;
        const int previous = m_current;
        m_current = row;
        const int count = rowCount();
        if (previous >= 0 && previous < count)
            emit headerDataChanged(Qt::Vertical, previous, previous);
        if (row >= 0 && row < count)
            emit headerDataChanged(Qt::Vertical, row, row);
    }

    // Only the look is answered here. The other roles of the mark and amount columns, their text
    // included, fall through to the source model.
    QVariant data(const QModelIndex& index, int role) const override {
        if (index.column() == ValColumn) {
            if (role == Qt::TextAlignmentRole)
                return int(Qt::AlignCenter);
            if (role == Qt::FontRole) {
                QFont bold;
                bold.setBold(true);
                return bold;
            }
            if (role == Qt::ForegroundRole)
                return QColor(Qt::darkGreen);
        }
        if (index.column() == PrixColumn && role == Qt::TextAlignmentRole)
            return int(Qt::AlignRight | Qt::AlignVCenter);
        return QIdentityProxyModel::data(index, role);
    }

    // Row headers give no text but the marker, so the source model's row numbers do not show. A
    // current row of -1 equals no section and leaves every header blank.
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (orientation == Qt::Vertical) {
            if (role == Qt::DisplayRole)
                return section == m_current ? QStringLiteral("▸") : QString();
            return {};
        }
        return QIdentityProxyModel::headerData(section, orientation, role);
    }

    // These positions must follow the order of GridFields. They serve the grid's look and the
    // printed columns alike.
    static constexpr int ValColumn = 0;
    static constexpr int DescriptionColumn = 2;
    static constexpr int CategorieColumn = 3;
    static constexpr int PrixColumn = 4;

private:
    int m_current = -1;
};

namespace {
using engine::Field;
// The position in this list is the grid's column number. GridTitles, GridWidths, the column
// constants of StatementGridModel and the sort on a title click all rely on it, so a column added
// or moved here must be changed there too.
const QList<Field> GridFields = {Field::Val,       Field::Date, Field::Description,
                                 Field::Categorie, Field::Prix, Field::Type};
const QStringList GridTitles = {QStringLiteral("Val."),
                                QStringLiteral("Date ope."),
                                QStringLiteral("Description/Référence"),
                                QStringLiteral("Categorie"),
                                QStringLiteral("Valeur (€)"),
                                QStringLiteral("Type")};
// There are five widths for six columns: the last column is measured from its texts in
// buildControls. These are minimums, passed through Geometry::px.
const int GridWidths[] = {23, 74, 268, 77, 75};

QString dateText(const QDate& date) {
    return date.toString(QStringLiteral("dd/MM/yyyy"));
}

// The amount of a balance label, and its franc equivalent when the display is on.
QString amountText(double amount, bool francs) {
    // The franc text is made from the amount already formatted, so both calls must be given the
    // same separator.
    const QChar sep = engine::conventions().decimalSeparator;
    const QString a = engine::formatFixed2(amount, sep);
    QString text = a + QStringLiteral(" €");
    if (francs)
        text += QStringLiteral("  ") + engine::francEcho(a, sep);
    return text;
}

QString soldeText(const QDate& date, double amount, bool francs) {
    return QStringLiteral("Solde du compte au ") + dateText(date) + QStringLiteral(": ") +
           amountText(amount, francs);
}

QString soldeValideText(double amount, bool francs) {
    return QStringLiteral("Solde du compte (case non validée non comptée): ") +
           amountText(amount, francs);
}
} // namespace

// CompteAff is initialised from m_model's table, so m_model has to be built first.
StatementWindow::StatementWindow(MainContext& main, Dialogs& dialogs, QWidget* parent)
    : QDialog(parent), m_model(new engine::TableModel(
                           std::make_unique<engine::Table>(QStringLiteral("compte"), QString()),
                           GridFields, GridTitles, this)),
      CompteAff(m_model->table()), m_main(main), m_dialogs(dialogs) {
    setObjectName(QStringLiteral("Form6"));
    setWindowTitle(QStringLiteral("Relevé d'operation"));
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    CompteAff.setSortKey(Field::Date);
    // A damaged page leaves the grid short of rows: the user is told once, in the box of
    // every other failed read.
    connect(m_model, &engine::TableModel::readFailed, this,
            [this](const QString& message) { m_dialogs.error(this, message); });
    // FormCreate sets the dates and the account on controls that buildControls creates, so the
    // order cannot be swapped.
    buildControls();
    FormCreate();
}

// Used where code runs outside a connectGuarded slot: key events, opening and closing the window,
// and plain connections.
template <typename Handler> void StatementWindow::run(Handler&& handler) {
    guarded(m_dialogs, this, std::forward<Handler>(handler));
}

void StatementWindow::buildControls() {
    // Each control starts after its label, whatever the width of the label's text.
    const auto after = [](QWidget* previous) { return previous->geometry().right() + 5; };
    // The first row is laid out from left to right, each control placed from the right edge of the
    // one before it. A control's geometry must therefore be set before the next one is placed.
    Label3 = Geometry::label(this, "Label3", QStringLiteral("Compte:"),
                             {Geometry::px(8), Geometry::px(12)});
    ComboCompte = named(new QComboBox(this), "ComboCompte");
    montrerListe(ComboCompte, m_main.modeleComptes(), Tracking::Position);
    ComboCompte->setGeometry(after(Label3), Geometry::px(8), Geometry::px(161), Geometry::px(21));
    Label1 = Geometry::label(this, "Label1", QStringLiteral("Du:"),
                             {after(ComboCompte) + 12, Geometry::px(12)});
    DateTimeDebut = named(new DatePicker(this), "DateTimeDebut");
    DateTimeDebut->setGeometry(after(Label1), Geometry::px(8), Geometry::px(100), Geometry::px(21));
    Label2 = Geometry::label(this, "Label2", QStringLiteral("au"),
                             {after(DateTimeDebut) + 6, Geometry::px(12)});
    DateTimeFin = named(new DatePicker(this), "DateTimeFin");
    DateTimeFin->setGeometry(after(Label2), Geometry::px(8), Geometry::px(100), Geometry::px(21));

    // These two labels get their geometry only further down, once the grid's width is known.
    LabelSolde = named(new QLabel(this), "LabelSolde");
    LabelSolde1 = named(new QLabel(this), "LabelSolde1");

    m_view = new StatementGridModel(this);
    m_view->setSourceModel(m_model);
    DBGrid1 = named(new QTableView(this), "DBGrid1");
    DBGrid1->setModel(m_view);
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    // No cell is edited in place. The mark is changed with Space, and the rest of an operation
    // through the editor.
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Tab and Shift+Tab go on to the other controls; the arrows move between the cells.
    DBGrid1->setTabKeyNavigation(false);
    DBGrid1->setShowGrid(true);
    DBGrid1->setWordWrap(false);
    DBGrid1->setContextMenuPolicy(Qt::CustomContextMenu);
    QHeaderView* titles = DBGrid1->horizontalHeader();
    titles->setSectionResizeMode(QHeaderView::Interactive);
    titles->setSectionsClickable(true);
    titles->setHighlightSections(false);
    titles->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // A wider window widens the last column.
    titles->setStretchLastSection(true);
    titles->setMinimumSectionSize(12); // the mark column is narrower than the style's minimum
    // A column is widened when its title, or a date, does not fit with this desktop's font.
    const QFontMetrics titleFont(titles->font());
    const QFontMetrics cellFont(DBGrid1->font());
    // The loop stops at five because GridWidths has five entries. For example, a title measuring
    // 20 pixels needs 20 + 10 = 30, which wins over a given width of 23.
    for (int column = 0; column < 5; ++column) {
        int width = qMax(Geometry::px(GridWidths[column]),
                         titleFont.horizontalAdvance(GridTitles[column]) + 10);
        if (GridFields[column] == Field::Date)
            width = qMax(width, cellFont.horizontalAdvance(QStringLiteral("00/00/0000")) + 10);
        DBGrid1->setColumnWidth(column, width);
    }
    // The last column fits its title and the longest kind of operation it shows.
    int typeWidth = titleFont.horizontalAdvance(GridTitles[5]);
    // The four zeros stand in for the digits that follow the prefix, so that the measured text is
    // as long as a real one.
    for (const QString& kind : {engine::TypeImmediat, engine::TypeDiffere,
                                engine::VirAutoPrefix + QStringLiteral("0000")})
        typeWidth = qMax(typeWidth, cellFont.horizontalAdvance(kind));
    DBGrid1->setColumnWidth(5, typeWidth + 10);
    QHeaderView* indicator = DBGrid1->verticalHeader();
    indicator->setSectionResizeMode(QHeaderView::Fixed);
    indicator->setDefaultSectionSize(Geometry::px(18));
    indicator->setFixedWidth(14);
    indicator->setDefaultAlignment(Qt::AlignCenter);
    // The filter sees the keys before the grid does, which lets eventFilter take Space, Backspace
    // and typed text away from the view's own handling.
    DBGrid1->installEventFilter(this);

    // The grid shows every column without a horizontal scroll bar, room kept for the
    // vertical one of a long list; the window grows with it, never below its given size.
    // This is the window's full size; a smaller screen takes from the grid's height.
    const QStyle* gridStyle = DBGrid1->style();
    // The sum starts with what surrounds the columns: the row indicator, the frame on both sides
    // and the vertical scroll bar. The column widths must be final before they are added below.
    int gridWidth = indicator->width() + 2 * DBGrid1->frameWidth() +
                    gridStyle->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, DBGrid1);
    // Some styles draw the frame around the contents only and leave a space before the scroll bar.
    // Without it the columns would be a few pixels too wide for the view.
    if (gridStyle->styleHint(QStyle::SH_ScrollView_FrameOnlyAroundContents, nullptr, DBGrid1))
        gridWidth +=
            gridStyle->pixelMetric(QStyle::PM_ScrollView_ScrollBarSpacing, nullptr, DBGrid1);
    for (int column = 0; column < GridFields.size(); ++column)
        gridWidth += DBGrid1->columnWidth(column);
    // The window's width, the four balance labels and the buttons all derive from this value, so
    // it has to be settled before any of them is placed.
    gridWidth = qMax(gridWidth, Geometry::px(543));
    const int margin = Geometry::px(8);
    resize(gridWidth + 2 * margin, Geometry::px(552));
    DBGrid1->setGeometry(margin, Geometry::px(78), gridWidth, Geometry::px(384));
    LabelSolde->setGeometry(margin, Geometry::px(38), gridWidth, Geometry::px(17));
    LabelSolde1->setGeometry(margin, Geometry::px(56), gridWidth, Geometry::px(17));

    PopupMenu1 = named(new QMenu(this), "PopupMenu1");
    Editer1 = named(PopupMenu1->addAction(QStringLiteral("&Editer")), "Editer1");
    Supprimer1 = named(PopupMenu1->addAction(QStringLiteral("&Supprimer")), "Supprimer1");

    LabelSoldeF = named(new QLabel(this), "LabelSoldeF");
    LabelSoldeF->setGeometry(margin, Geometry::px(468), gridWidth, Geometry::px(17));
    LabelSoldeF1 = named(new QLabel(this), "LabelSoldeF1");
    LabelSoldeF1->setGeometry(margin, Geometry::px(486), gridWidth, Geometry::px(17));

    BtnImprimer = named(new QPushButton(style()->standardIcon(QStyle::SP_FileIcon),
                                        QStringLiteral("&Imprimer"), this),
                        "BtnImprimer");
    BtnExporter = named(new QPushButton(QStringLiteral("E&xporter..."), this), "BtnExporter");
    BitBtn1 = named(new QPushButton(style()->standardIcon(QStyle::SP_DialogCloseButton),
                                    QStringLiteral("&Fermer"), this),
                    "BitBtn1");
    // The buttons keep to the grid's right edge.
    const QSize buttonSize = Geometry::size(85, 27);
    // The buttons are placed from right to left: Fermer ends at the grid's right edge, then
    // Imprimer and Exporter are each shifted by one button width and a gap.
    BitBtn1->setGeometry(
        QRect(QPoint(margin + gridWidth - buttonSize.width(), Geometry::px(515)), buttonSize));
    BtnImprimer->setGeometry(
        BitBtn1->geometry().translated(-buttonSize.width() - Geometry::px(9), 0));
    BtnExporter->setGeometry(
        BtnImprimer->geometry().translated(-buttonSize.width() - Geometry::px(9), 0));
    for (QPushButton* button : {BtnExporter, BtnImprimer, BitBtn1}) {
        // In a dialog, push buttons are auto-default unless told otherwise, and Enter pressed in
        // the grid or a date would then trigger one of them.
        button->setAutoDefault(false);
        button->setFocusPolicy(Qt::StrongFocus);
    }

    // The chain stops at the grid here. insererRapprochement continues it once the comparison with
    // the bank exists.
    QWidget::setTabOrder(ComboCompte, DateTimeDebut);
    QWidget::setTabOrder(DateTimeDebut, DateTimeFin);
    QWidget::setTabOrder(DateTimeFin, DBGrid1);

    // The handlers that change the period or the account end in RaffTotal, which uses
    // m_rapprochement. That widget is created at the end of this method, so no control may emit a
    // change between these connections and that point.
    connectGuarded(DateTimeDebut, &DatePicker::dateChanged, this, m_dialogs,
                   [this] { DateTimeDebutChange(); });
    connectGuarded(DateTimeFin, &DatePicker::dateChanged, this, m_dialogs,
                   [this] { DateTimeFinChange(); });
    connectGuarded(ComboCompte, &QComboBox::currentIndexChanged, this, m_dialogs,
                   [this] { ComboCompteChange(); });
    connectGuarded(titles, &QHeaderView::sectionClicked, this, m_dialogs,
                   [this](int column) { DBGrid1TitleClick(column); });
    connectGuarded(DBGrid1, &QTableView::doubleClicked, this, m_dialogs,
                   [this] { DBGrid1DblClick(); });
    // The menu's entries are brought up to date before it opens. The position comes in the
    // coordinates of the grid's viewport, hence the mapping from the viewport and not from the
    // grid.
    connect(DBGrid1, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        run([this]() { PopupMenu1Popup(); });
        PopupMenu1->popup(DBGrid1->viewport()->mapToGlobal(at));
    });
    connectGuarded(Editer1, &QAction::triggered, this, m_dialogs, [this] { Editer1Click(); });
    connectGuarded(Supprimer1, &QAction::triggered, this, m_dialogs, [this] { Supprimer1Click(); });
    connectGuarded(BitBtn1, &QPushButton::clicked, this, m_dialogs, [this] { BitBtn1Click(); });
    connectGuarded(BtnImprimer, &QPushButton::clicked, this, m_dialogs,
                   [this] { BtnImprimerClick(); });
    connectGuarded(BtnExporter, &QPushButton::clicked, this, m_dialogs,
                   [this] { exporterReleve(*this, m_dialogs); });

    // The grid's current row is the table's current row, both ways.
    connect(DBGrid1->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                // The table follows the grid only while it is browsing, and only if the rows
                // differ. That last test ends the exchange when syncGridToTable is the one that
                // moved the grid.
                if (current.isValid() && CompteAff.state() == engine::Table::State::Browse &&
                    current.row() != CompteAff.recNo())
                    run([this, row = current.row()]() { CompteAff.moveTo(row); });
                // The marker is read back from the table and not from the grid's index, so it
                // shows the record that the actions will work on even if the move did not take
                // place.
                m_view->setCurrentRow(CompteAff.recNo());
            });
    // A model reset makes the view lose its current index, so the grid is put back on the table's
    // record after each one.
    connect(m_view, &QAbstractItemModel::modelReset, this, &StatementWindow::syncGridToTable);
    insererRapprochement();
}

QString StatementWindow::compte() const {
    return ComboCompte->currentText();
}

QDate StatementWindow::debut() const {
    return DateTimeDebut->date();
}

QDate StatementWindow::fin() const {
    return DateTimeFin->date();
}

// Until an editor is given, Editer1Click does nothing.
void StatementWindow::setEditor(OuvertureSurLigne openEditor) {
    m_openEditor = std::move(openEditor);
}

// Until a removal is given, deleteCurrent only tells the user that an operation of a series cannot
// be deleted.
void StatementWindow::setSeriesRemoval(OuvertureSurLigne openRemoval) {
    m_openRemoval = std::move(openRemoval);
}

// The balances are computed again even when no table is open, because RaffTotal does not read the
// grid's rows.
void StatementWindow::rafraichir() {
    if (CompteAff.isOpen())
        CompteAff.refresh();
    RaffTotal();
}

// The account name is derived from the open table and not from the list, so it belongs to the row
// being passed. Without a current operation nothing is opened. Callers must check that the
// function is set.
void StatementWindow::openOnCurrent(const OuvertureSurLigne& open) {
    if (const std::optional<engine::Operation> operation = engine::currentOperation(CompteAff))
        open(engine::nomCompte(CompteAff.tableName()), operation->rowId);
}

// The flag is set while the window is still hidden, since changing window flags hides a visible
// widget.
int StatementWindow::ShowModal() {
    setWindowFlag(Qt::WindowStaysOnTopHint, m_main.alwaysOnTop());
    run([this]() { FormActivate(); });
    return m_dialogs.exec(*this);
}

// Opens the statement on a given operation. The account and dates are set silently, FormActivate
// then reads the table once, and only after that can the row be searched for by its identifier.
int StatementWindow::ShowModalOn(const QString& compte, const QDate& date, qint64 rowId) {
    {
        // FormActivate keeps the account chosen here and the dates.
        const QSignalBlocker b1(ComboCompte), b2(DateTimeDebut), b3(DateTimeFin);
        // findText gives -1 for an unknown account, and the maximum with 0 falls back to the first
        // account of the list.
        ComboCompte->setCurrentIndex(
            std::max(0, ComboCompte->findText(compte, Qt::MatchExactly | Qt::MatchCaseSensitive)));
        // A date outside the period replaces it with that date's whole month: with 10/03 to 10/04
        // shown, an operation of 25/05 gives 01/05 to 31/05. An invalid date leaves the period
        // alone.
        if (date.isValid() && (date < DateTimeDebut->date() || date > DateTimeFin->date())) {
            DateTimeDebut->setDate(QDate(date.year(), date.month(), 1));
            DateTimeFin->setDate(QDate(date.year(), date.month(), date.daysInMonth()));
        }
    }
    setWindowFlag(Qt::WindowStaysOnTopHint, m_main.alwaysOnTop());
    run([this, rowId]() {
        FormActivate();
        const int row = engine::operationLine(CompteAff, rowId);
        // A negative row means that the operation is not among those listed. The current row then
        // stays as FormActivate left it.
        if (row >= 0) {
            CompteAff.moveTo(row);
            syncGridToTable();
            DBGrid1->scrollTo(DBGrid1->currentIndex());
        }
        // Opened on a row, the keys go to the grid: Space ticks that row.
        DBGrid1->setFocus();
    });
    return m_dialogs.exec(*this);
}

// Brings the grid to the table's record and keeps the column the user was on, or the first column
// if there was none. With no record only the marker is cleared. When the row is already right the
// selection is left untouched.
void StatementWindow::syncGridToTable() {
    const int row = CompteAff.recNo();
    m_view->setCurrentRow(row);
    if (row < 0)
        return;
    const QModelIndex current = DBGrid1->currentIndex();
    if (current.isValid() && current.row() == row)
        return;
    const QModelIndex target = m_view->index(row, current.isValid() ? current.column() : 0);
    DBGrid1->selectionModel()->setCurrentIndex(target, QItemSelectionModel::ClearAndSelect |
                                                           QItemSelectionModel::Rows);
}

void StatementWindow::FormCreate() {
    const QDate today = engine::Clock::today();
    const QDate start = engine::sameDayPreviousMonth(today);
    {
        // The signals are blocked because no table is open yet: FormActivate does the first
        // reading, with both dates in place.
        const QSignalBlocker blockStart(DateTimeDebut);
        const QSignalBlocker blockEnd(DateTimeFin);
        DateTimeDebut->setDate(start);
        DateTimeFin->setDate(today);
    }
    const QSignalBlocker blockCombo(ComboCompte);
    selectFirst(ComboCompte);
}

// Prepares the window before each display: the table is closed, given the period, opened on the
// chosen account, and then the balances are computed. done closes the table, so it has to be
// opened again here every time.
void StatementWindow::FormActivate() {
    {
        // The list keeps the position it had when the accounts changed.
        const QSignalBlocker block(ComboCompte);
        // An account that is still selected is kept. The first one is taken only when the list has
        // no current entry.
        if (ComboCompte->currentIndex() < 0)
            selectFirst(ComboCompte);
    }
    CompteAff.close();
    setGridFilter();
    openSelectedAccount();
    DateTimeFinChange();
}

// The selection always takes both dates, so a change of either one must pass through here before
// the rows can match the period shown.
void StatementWindow::setGridFilter() {
    CompteAff.setSelection(
        engine::Selection::periodeHorsInternes(DateTimeDebut->date(), DateTimeFin->date()));
}

// With no account at all the list stays empty: there is no table to open.
void StatementWindow::openSelectedAccount() {
    CompteAff.close();
    // The table stays closed in this case, which is why the row actions go through hasCurrentRow
    // and the others test isOpen.
    if (ComboCompte->currentText().isEmpty())
        return;
    CompteAff.setTableName(engine::accountTable(ComboCompte->currentText()));
    CompteAff.open();
}

// Both ends of the period are handled alike, since the filter and the balances each depend on the
// two dates.
void StatementWindow::DateTimeDebutChange() {
    DateTimeFinChange();
}

void StatementWindow::DateTimeFinChange() {
    setGridFilter();
    RaffTotal();
}

// Only the table changes here. The period is the one last given by setGridFilter, so the dates
// need no new reading.
void StatementWindow::ComboCompteChange() {
    openSelectedAccount();
    RaffTotal();
}

// The section number is used directly as an index into GridFields, hence the check of its range.
void StatementWindow::DBGrid1TitleClick(int column) {
    if (column >= 0 && column < GridFields.size())
        CompteAff.setSortKey(GridFields[column]);
}

// Computes the four balance lines from the account's table, from DebutSoldes up to each date, and
// not from the rows listed. The grid's filter and sort therefore have no effect on them. Any
// change of account, date or mark has to be followed by this call for the labels to be current.
void StatementWindow::RaffTotal() {
    const QString account = ComboCompte->currentText();
    const QDate origin = engine::DebutSoldes;
    const QDate debut = DateTimeDebut->date();
    const QDate fin = DateTimeFin->date();
    const bool francs = m_main.francDisplay();
    std::array<engine::Balances, 2> soldes;
    // One call serves both dates, and the results come in the order of the dates given: soldes[0]
    // is for the start and soldes[1] for the end. With no account there is no table to total.
    if (!account.isEmpty())
        soldes = engine::totalsUpTo(engine::accountTable(account), origin, {debut, fin});
    const engine::Balances& start = soldes[0];
    const engine::Balances& end = soldes[1];
    LabelSolde->setText(soldeText(debut, start.solde, francs));
    LabelSolde1->setText(soldeValideText(start.soldeValide, francs));
    LabelSoldeF->setText(soldeText(fin, end.solde, francs));
    LabelSoldeF1->setText(soldeValideText(end.soldeValide, francs));
    // The comparison receives the same account, end date and franc setting as the labels above, so
    // both always speak of the same state.
    m_rapprochement->actualiser(account, fin, francs);
}

// The precondition of the actions on a row: the table is open, it is browsing, and it stands on a
// record. The open test comes first so that the others are asked of an open table only.
bool StatementWindow::hasCurrentRow() const {
    return CompteAff.isOpen() && CompteAff.state() == engine::Table::State::Browse &&
           CompteAff.recNo() >= 0;
}

// Gives false without a current row, so a caller that needs a row must also check hasCurrentRow.
bool StatementWindow::currentIsSeries() const {
    if (!hasCurrentRow())
        return false;
    const std::optional<engine::Operation> operation = engine::currentOperation(CompteAff);
    return operation && engine::isSeriesType(operation->values.type);
}

// Asks, then deletes the current operation, which the caller has checked to exist. An operation of
// a series is never deleted on this path: it goes to the function set by setSeriesRemoval. The
// question's three texts are filled in by a single arg call, so a description that contains %3 is
// shown as typed and not replaced.
void StatementWindow::deleteCurrent() {
    if (currentIsSeries()) {
        if (m_openRemoval)
            openOnCurrent(m_openRemoval);
        else
            m_dialogs.information(
                this, QStringLiteral("Cette opération fait partie d'un virement automatique.\n"
                                     "La suppression des virements automatiques n'est pas "
                                     "encore disponible : rien n'a été supprimé."));
        return;
    }
    // The operation is named under the question: the grid's current row may not be the one the
    // user looks at.
    QString question = QStringLiteral("Voulez vous supprimer cet enregistrement?");
    // The amount keeps its € on its line when the box wraps a long description.
    if (const std::optional<engine::Operation> operation = engine::currentOperation(CompteAff))
        question += QStringLiteral("\nLe %1 : « %2 », %3")
                        .arg(dateText(operation->values.date), operation->values.description,
                             amountText(operation->values.prix, false).replace(u' ', QChar::Nbsp));
    // Any answer other than Yes leaves the operation in place.
    if (m_dialogs.question(this, question) == Dialogs::Answer::Yes)
        removeCurrent();
}

// The row goes through the engine; the grid then lists what is left, on the row that
// followed.
void StatementWindow::removeCurrent() {
    // Asks nothing: the question belongs to the callers. The row is deleted by its identifier and
    // not by its position, and the refresh then takes it out of the grid.
    if (const std::optional<engine::Operation> operation = engine::currentOperation(CompteAff)) {
        engine::removeOperation(CompteAff.tableName(), operation->rowId);
        CompteAff.refresh();
    }
}

// Receives from eventFilter one of two characters, backspace to delete or space to tick, and
// ignores both when there is no current row.
void StatementWindow::DBGrid1KeyPress(QChar key) {
    if (!hasCurrentRow())
        return;
    if (key == u'\b') {
        deleteCurrent();
    } else if (key == u' ') {
        if (const std::optional<engine::Operation> operation =
                engine::currentOperation(CompteAff)) {
            // The tick is written by the engine, so the grid shows it only after the refresh.
            // RaffTotal follows because the validated balance depends on the marks.
            engine::toggleTicked(CompteAff.tableName(), operation->rowId);
            CompteAff.refresh();
        }
        RaffTotal();
    }
}

void StatementWindow::DBGrid1DeleteRecord() {
    if (!hasCurrentRow())
        return;
    if (m_dialogs.confirm(this, QStringLiteral("Supprimer l'enregistrement ?")) ==
        Dialogs::Answer::Ok)
        removeCurrent();
}

// A double click on an operation of a series does nothing, in line with the disabled menu entry.
void StatementWindow::DBGrid1DblClick() {
    if (!currentIsSeries())
        Editer1Click();
}

void StatementWindow::PopupMenu1Popup() {
    // Without a current row the entry stays enabled, because currentIsSeries is then false.
    // Editer1Click makes its own check and returns.
    Editer1->setEnabled(!currentIsSeries());
    Supprimer1->setEnabled(true);
}

void StatementWindow::Editer1Click() {
    if (!hasCurrentRow() || !m_openEditor)
        return;
    openOnCurrent(m_openEditor);
    // The editor may have changed the amount, the date or the mark, so the balances are computed
    // again once it returns.
    RaffTotal();
}

void StatementWindow::Supprimer1Click() {
    if (!hasCurrentRow())
        return;
    deleteCurrent();
    RaffTotal();
}

void StatementWindow::BitBtn1Click() {
    // reject ends in done, which closes the table.
    reject();
}

void StatementWindow::FormCloseQuery() {
    CompteAff.close();
}

// In a QDialog, accept, reject and the title bar's close button all lead here, so the table is
// closed whichever way the window ends.
void StatementWindow::done(int result) {
    run([this]() { FormCloseQuery(); });
    QDialog::done(result);
}

// Escape goes through the Fermer button, so the key and the button share one path. With a modifier
// the event is left to the dialog.
void StatementWindow::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        BitBtn1->click();
        return;
    }
    QDialog::keyPressEvent(event);
}

// Handles the grid's keys before the view gets them; returning true stops the event there.
// Ctrl+Delete is tested first, then Space and Backspace, then any other printable text. Arrows
// carry no text and go on to the view.
bool StatementWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == DBGrid1 && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Delete && key->modifiers() == Qt::ControlModifier) {
            run([this]() { DBGrid1DeleteRecord(); });
            return true;
        }
        // Modifiers are not looked at here, so Shift+Space ticks the row just as Space does.
        if (key->key() == Qt::Key_Backspace || key->key() == Qt::Key_Space) {
            const QChar typed = key->key() == Qt::Key_Backspace ? QChar(u'\b') : QChar(u' ');
            run([this, typed]() { DBGrid1KeyPress(typed); });
            return true;
        }
        // Text typed in the grid does nothing: the view's search as you type would move
        // the current row, and the next Space or Backspace would act on another operation.
        const bool command =
            key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
        // The letter a is printable and stops here. Enter gives a control character, which is not
        // printable, and passes on, as do shortcuts with Ctrl, Alt or Meta.
        if (!command && !key->text().isEmpty() && key->text().front().isPrint())
            return true;
    }
    return QDialog::eventFilter(watched, event);
}

// Takes the balance lines from the labels and the rows from the grid's model, so the paper shows
// the period, the sort order and the amounts as they stand on the screen.
PrintedDocument StatementWindow::statementDocument() const {
    PrintedDocument document(QStringLiteral("Relevé d'opération"));
    document.addLine(QStringLiteral("Relevé d'opération"), PrintedDocument::Style::Title);
    document.addLine(QStringLiteral("Compte: ") + ComboCompte->currentText(),
                     PrintedDocument::Style::Bold);
    document.addLine(QStringLiteral("Du: ") + dateText(DateTimeDebut->date()) +
                     QStringLiteral(" au ") + dateText(DateTimeFin->date()));
    document.addLine(LabelSolde->text());
    document.addLine(LabelSolde1->text());

    // Called for a column to set its layout: long texts may wrap, the mark is bold and centred as
    // in the grid, and amounts go to the right. The other columns keep their default alignment.
    document.addTable(*m_view, [](int column, PrintedDocument::Column& c) {
        c.wraps = column == StatementGridModel::DescriptionColumn ||
                  column == StatementGridModel::CategorieColumn;
        c.bold = column == StatementGridModel::ValColumn;
        if (column == StatementGridModel::PrixColumn)
            c.alignment = Qt::AlignRight;
        else if (column == StatementGridModel::ValColumn)
            c.alignment = Qt::AlignHCenter;
    });
    document.addLine(LabelSoldeF->text());
    document.addLine(LabelSoldeF1->text());
    return document;
}

void StatementWindow::BtnImprimerClick() {
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(QStringLiteral("Relevé d'opération"));
    // Giving up the choice of a printer is not an error, so nothing is said.
    if (!m_dialogs.choosePrinter(this, printer))
        return;
    // Both are tested: the document may report a failure itself, or the printer may be left in an
    // error state after the pages were sent.
    if (!statementDocument().print(printer) || printer.printerState() == QPrinter::Error)
        m_dialogs.error(this, QStringLiteral("L'impression du relevé a échoué."));
}

// The comparison with the bank's statement goes between the end balances and the
// buttons; the window grows by its height.
void StatementWindow::insererRapprochement() {
    // Runs last in buildControls because it measures the labels and moves the buttons already
    // placed.
    m_rapprochement = named(new BankReconciliation(m_dialogs, this), "RapprochementBancaire");
    const int gap = Geometry::px(6);
    const int height = m_rapprochement->sizeHint().height();
    m_rapprochement->setGeometry(LabelSoldeF1->x(), LabelSoldeF1->geometry().bottom() + gap,
                                 LabelSoldeF1->width(), height);
    // The buttons go down by exactly what the window gains: with a height of 90 and a gap of 6,
    // both change by 96, and the margin under the buttons stays the same.
    for (QPushButton* button : {BtnExporter, BtnImprimer, BitBtn1})
        button->move(button->x(), button->y() + height + gap);
    resize(width(), this->height() + height + gap);
    // From the grid to the comparison with the bank, then to the buttons.
    QWidget::setTabOrder(DBGrid1, m_rapprochement->premierControle());
    QWidget::setTabOrder(m_rapprochement->dernierControle(), BtnExporter);
    QWidget::setTabOrder(BtnExporter, BtnImprimer);
    QWidget::setTabOrder(BtnImprimer, BitBtn1);
    // The distances are recorded after the move and the resize. Taken earlier, they would put the
    // buttons back over the comparison at the next resize.
    retenirMiseEnPage();

    connectGuarded(m_rapprochement, &BankReconciliation::operationsChoisies, this, m_dialogs,
                   [this](const QList<qint64>& rowIds, const QDate& premier, const QDate& dernier) {
                       montrerOperations(rowIds, premier, dernier);
                   });
    // The marks were changed in the table behind the grid, so the rows are read again, and then
    // the balances that depend on them.
    connectGuarded(m_rapprochement, &BankReconciliation::marquesChangees, this, m_dialogs, [this] {
        CompteAff.refresh();
        RaffTotal();
    });
}

// What lies under the grid keeps its distance to the grid's bottom edge, the buttons
// their distance to the right edge; the grid takes the height that the window has
// beyond what is laid out around it, down to a few rows.
void StatementWindow::retenirMiseEnPage() {
    // Records the layout as distances for resizeEvent. If Geometry::px keeps sizes unchanged, the
    // grid ends at 78 + 384 = 462 and LabelSoldeF, placed at 468, is kept 6 below it.
    const int gridBottom = DBGrid1->y() + DBGrid1->height();
    m_hauteurSousGrille = height() - gridBottom;
    m_sousGrille.clear();
    // The value -1 marks a widget that spans the grid's width. A button's distance to the right
    // edge is positive, so the sign is enough to tell the two kinds apart.
    for (QWidget* w : std::initializer_list<QWidget*>{LabelSoldeF, LabelSoldeF1, m_rapprochement})
        m_sousGrille.push_back({w, w->y() - gridBottom, -1});
    for (QWidget* w : std::initializer_list<QWidget*>{BtnExporter, BtnImprimer, BitBtn1})
        m_sousGrille.push_back({w, w->y() - gridBottom, width() - w->x()});
    // The present width is the minimum, so the columns always have the room computed for them. In
    // height only the grid may shrink, down to MinGridHeight.
    setMinimumSize(width(), height() - DBGrid1->height() + Geometry::px(MinGridHeight));
}

void StatementWindow::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    // Until retenirMiseEnPage has recorded the distances there is nothing to apply.
    if (m_sousGrille.empty())
        return;
    const int margin = DBGrid1->x();
    const int largeur = width() - 2 * margin;
    // The grid absorbs the whole change of height: with its top at 78 and 186 kept below it, a
    // window going from 648 to 748 takes the grid from 384 to 484.
    DBGrid1->resize(largeur, height() - DBGrid1->y() - m_hauteurSousGrille);
    for (QLabel* label : {LabelSolde, LabelSolde1})
        label->resize(largeur, label->height());
    const int gridBottom = DBGrid1->y() + DBGrid1->height();
    // The grid is resized first because these positions are counted from its new bottom edge.
    for (const SousGrille& place : m_sousGrille) {
        if (place.depuisDroite < 0)
            place.widget->setGeometry(margin, gridBottom + place.sousGrille, largeur,
                                      place.widget->height());
        else
            place.widget->move(width() - place.depuisDroite, gridBottom + place.sousGrille);
    }
}

// Lists the operations of an explanation (the dates widened if they fall outside),
// selects them, and makes the first of them in the grid's order the current row.
void StatementWindow::montrerOperations(const QList<qint64>& rowIds, const QDate& premier,
                                        const QDate& dernier) {
    if (!CompteAff.isOpen())
        return;
    // The period is only ever widened: with 01/03 to 31/03 shown and operations from 25/02 to
    // 10/03, it becomes 25/02 to 31/03.
    if (premier < DateTimeDebut->date() || dernier > DateTimeFin->date()) {
        {
            // Both dates change silently so that the table is not read with one new end and one
            // old one. The single call after the block applies them together, and must come before
            // the rows are searched.
            const QSignalBlocker blockStart(DateTimeDebut);
            const QSignalBlocker blockEnd(DateTimeFin);
            DateTimeDebut->setDate(qMin(premier, DateTimeDebut->date()));
            DateTimeFin->setDate(qMax(dernier, DateTimeFin->date()));
        }
        DateTimeFinChange();
    }
    QItemSelection rows;
    int first = -1;
    const int lastColumn = m_view->columnCount() - 1;
    for (int row = 0; row < CompteAff.recordCount(); ++row) {
        // The search runs over the listed rows and not over rowIds, so the first match is the
        // highest in the present sort order. An identifier that is not listed is simply skipped.
        if (!rowIds.contains(CompteAff.rowIdAt(row)))
            continue;
        rows.select(m_view->index(row, 0), m_view->index(row, lastColumn));
        if (first < 0)
            first = row;
    }
    // When none of the operations is listed, the current row and the selection stay as they were.
    if (first < 0)
        return;
    // The current index is set first because in this single-selection grid it also selects its own
    // row alone. The whole set is then selected through the selection model, which the view's mode
    // does not limit. In the reverse order only one row would stay selected.
    DBGrid1->setCurrentIndex(m_view->index(first, 0));
    DBGrid1->selectionModel()->select(rows, QItemSelectionModel::ClearAndSelect);
    DBGrid1->scrollTo(m_view->index(first, 0));
    DBGrid1->setFocus();
}
