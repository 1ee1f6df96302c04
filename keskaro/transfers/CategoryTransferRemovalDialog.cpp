/*
 * Lists transfers between categories in a grid and deletes the occurrences chosen in the combo
 * box. The model owns the table and TableVir refers to that same table, so the grid, the date
 * filter and the delete command share one open state and one current record. ShowModal reopens the
 * table, a change of date replaces its selection, and a change of grid row moves its current
 * record. BitBtn1Click then acts on that record and closes the table, whatever the answer; the
 * next press or the next ShowModal opens it again.
 */
#include "CategoryTransferRemovalDialog.h"
#include "DatePicker.h"
#include "Named.h"

#include "AutomaticBackup.h"
#include "Conventions.h"
#include "Dialogs.h"
#include "Guard.h"
#include "Operations.h"
#include "Paths.h"
#include "Periods.h"
#include "Selection.h"
#include "TableModel.h"
#include "Transfers.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTableView>
#include <algorithm>

namespace {
DatePicker* datePicker(QWidget* parent, const char* name) {
    return named(new DatePicker(parent), name);
}

// The values are the indexes of ComboBox1, so their order must stay that of the addItems call in
// the constructor.
enum Choix { TouteLaDuree, APartirDeCetteDate, JustePourCetteDate };
} // namespace

// The initialisers run in the order of the class declaration, where m_model stands before
// TableVir. Moving TableVir above it would bind the reference through a pointer not yet set.
CategoryTransferRemovalDialog::CategoryTransferRemovalDialog(MainContext& main, Dialogs& dialogs,
                                                             QWidget* parent)
    : QDialog(parent),
      m_model(new engine::TableModel(
          std::make_unique<engine::Table>(engine::DatabaseCompte, engine::TableVirementsInternes),
          {engine::Field::Date, engine::Field::Description, engine::Field::Prix},
          {QStringLiteral("Date ope."), QStringLiteral("Description/Référence"),
           QStringLiteral("Valeur (€)")},
          this)),
      TableVir(m_model->table()), m_dialogs(dialogs) {
    (void)main;
    // A damaged page leaves the grid short of rows: the user is told once, in the box of
    // every other failed read.
    connect(m_model, &engine::TableModel::readFailed, this,
            [this](const QString& message) { m_dialogs.error(this, message); });
    setObjectName(QStringLiteral("Form15"));
    setWindowTitle(QStringLiteral("Supprimer un virement interne"));

    Label1 = named(new QLabel(QStringLiteral("Du:"), this), "Label1");
    DateTimeDebut = datePicker(this, "DateTimeDebut");
    Label2 = named(new QLabel(QStringLiteral("au"), this), "Label2");
    DateTimeFin = datePicker(this, "DateTimeFin");
    DBGrid1 = named(new QTableView(this), "DBGrid1");
    DBGrid1->setModel(m_model);
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The row height follows the font: text 15 pixels high gives rows of 19.
    DBGrid1->verticalHeader()->setDefaultSectionSize(DBGrid1->fontMetrics().height() + 4);
    // Nominal widths, widened where this desktop's fonts need more for a title or a date.
    const QHeaderView* titles = DBGrid1->horizontalHeader();
    // Ten characters shaped like a date are measured in the grid's own font. If they take 70
    // pixels, dateWidth is 82 and wins over the nominal 67 below.
    const int dateWidth =
        DBGrid1->fontMetrics().horizontalAdvance(QStringLiteral("00/00/0000")) + 12;
    DBGrid1->setColumnWidth(0, std::max({67, dateWidth, titles->sectionSizeHint(0)}));
    DBGrid1->setColumnWidth(1, 339);
    DBGrid1->setColumnWidth(2, qMax(56, titles->sectionSizeHint(2)));
    DBGrid1->verticalHeader()->setFixedWidth(12);
    ComboBox1 = named(new QComboBox(this), "ComboBox1");
    ComboBox1->addItems({QStringLiteral("Supprimer le virement automatique sur toute sa durée"),
                         QStringLiteral("Supprimer le virement automatique à partir de cette date"),
                         QStringLiteral("Supprimer le virement juste pour cette date")});
    BitBtn1 = named(new QPushButton(style()->standardIcon(QStyle::SP_DialogApplyButton),
                                    QStringLiteral("&Valider"), this),
                    "BitBtn1");
    BitBtn1->setDefault(true);

    auto* grid = new QGridLayout(this);
    auto* dates = new QHBoxLayout;
    dates->addWidget(Label1);
    dates->addWidget(DateTimeDebut);
    dates->addSpacing(12);
    dates->addWidget(Label2);
    dates->addWidget(DateTimeFin);
    dates->addStretch();
    grid->addLayout(dates, 0, 0, 1, 2);
    grid->addWidget(DBGrid1, 1, 0, 1, 2);
    grid->addWidget(ComboBox1, 2, 0);
    grid->addWidget(BitBtn1, 2, 1);
    grid->setColumnStretch(0, 1);
    // Adds up what the grid needs to show its three columns without scrolling sideways, so it must
    // come after the column widths are set. With nominal columns (67 + 339 + 56 = 462), a row
    // header of 12, a frame of 1 and a scroll bar of 16, the sum is 492. Layout margins of 9 on
    // each side bring it to 510, which replaces the minimum of 505.
    int gridWidth = DBGrid1->verticalHeader()->width() + 2 * DBGrid1->frameWidth() +
                    DBGrid1->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    for (int column = 0; column < 3; ++column)
        gridWidth += DBGrid1->columnWidth(column);
    const QMargins margins = grid->contentsMargins();
    resize(qMax(505, gridWidth + margins.left() + margins.right()), 505);
    move(120, 80);

    // The dates above the grid come first; Tab leaves the grid, the arrows move in it.
    DBGrid1->setTabKeyNavigation(false);
    QWidget::setTabOrder(DateTimeDebut, DateTimeFin);
    QWidget::setTabOrder(DateTimeFin, DBGrid1);
    QWidget::setTabOrder(DBGrid1, ComboBox1);
    QWidget::setTabOrder(ComboBox1, BitBtn1);

    // Comes before the date signals are connected, so setting the two initial dates does not set
    // off DateTimeDebutChange on a table that is not open yet.
    FormCreate();
    connectGuarded(DateTimeDebut, &DatePicker::dateChanged, this, m_dialogs,
                   [this] { DateTimeDebutChange(); });
    connectGuarded(DateTimeFin, &DatePicker::dateChanged, this, m_dialogs,
                   [this] { DateTimeFinChange(); });
    // The grid gets its selection model from setModel, so this connection has to come after it.
    connectGuarded(DBGrid1->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
                   m_dialogs, [this](const QModelIndex& current) {
                       // Keeps the table's current record on the highlighted row, the one
                       // BitBtn1Click will read. The index is invalid when no row is current, and
                       // the table may be closed while the window is still shown; in both cases
                       // there is nothing to move to.
                       if (current.isValid() && TableVir.isOpen())
                           TableVir.moveTo(current.row());
                   });
    connectGuarded(BitBtn1, &QPushButton::clicked, this, m_dialogs, [this] { BitBtn1Click(); });
}

// The list is read again before the window is shown, and the call returns once it is closed.
int CategoryTransferRemovalDialog::ShowModal() {
    FormActivate();
    return m_dialogs.exec(*this);
}

void CategoryTransferRemovalDialog::FormCreate() {
    // Read once, so both dates are worked out from the same day even around midnight.
    const QDate today = engine::Clock::today();
    DateTimeDebut->setDate(engine::sameDayPreviousMonth(today));
    DateTimeFin->setDate(today);
}

// Puts the choice back on the whole duration at each opening, so the choice made last time is not
// carried over to another transfer.
void CategoryTransferRemovalDialog::FormActivate() {
    ComboBox1->setCurrentIndex(TouteLaDuree);
    // Read again: transfers may have been written since the list was last shown.
    TableVir.close();
    TableVir.open();
    showFirstRow();
}

// Highlights the row of the table's current record. Row numbers and record numbers are the same
// here, as in the moveTo of the row handler, so the signal this sets off moves the table to where
// it already stands. An empty list is left without a current row.
void CategoryTransferRemovalDialog::showFirstRow() {
    if (TableVir.recordCount() > 0)
        DBGrid1->setCurrentIndex(m_model->index(TableVir.recNo(), 0));
}

// Builds the selection from both pickers, so it serves whichever date has changed, then brings the
// highlight back to the table's record.
void CategoryTransferRemovalDialog::DateTimeDebutChange() {
    TableVir.setSelection(
        engine::Selection::periodeHorsInternes(DateTimeDebut->date(), DateTimeFin->date()));
    showFirstRow();
}

void CategoryTransferRemovalDialog::DateTimeFinChange() {
    DateTimeDebutChange();
}

// The confirmation repeats the text of the chosen entry. The record is read after the answer, and
// a No changes no data but still closes the table at the end.
void CategoryTransferRemovalDialog::BitBtn1Click() {
    // An earlier press closes the table without closing the window, so a new press has to open it
    // before a record can be read.
    if (!TableVir.isOpen()) {
        TableVir.open();
        showFirstRow();
    }
    if (m_dialogs.question(this, ComboBox1->currentText()) == Dialogs::Answer::Yes) {
        // With no current record, as in an empty list, nothing is removed and no backup is asked
        // for.
        if (const std::optional<engine::Operation> operation = engine::currentOperation(TableVir)) {
            // The Type value is the mark by which the removals below find the rows of the series.
            // The reference points into operation, which lives until the end of this block, so
            // closing the table does not affect it.
            const QString& marque = operation->values.type;
            // Removing a series, or its end, takes many rows: the data is backed up first.
            if (ComboBox1->currentIndex() != JustePourCetteDate &&
                !AutomaticBackup::avantCommande(
                    m_dialogs, this,
                    QStringLiteral("avant la suppression du virement interne %1").arg(marque))) {
                // The backup step did not give its agreement: the command stops with no row
                // removed, and the table is left closed as at the normal end.
                TableVir.close();
                return;
            }
            // Take a monthly series from 5 January to 5 June with the row of 5 March current. The
            // first choice removes all six occurrences, the second the four from March to June,
            // and the third March alone. An absent date means no lower limit.
            switch (ComboBox1->currentIndex()) {
            case TouteLaDuree:
                engine::removeCategoryTransfer(marque, std::nullopt);
                break;
            case APartirDeCetteDate:
                engine::removeCategoryTransfer(marque, operation->values.date);
                break;
            case JustePourCetteDate:
                // Both rows of the occurrence are found by their values, wherever they stand.
                engine::removeCategoryTransferOccurrence(marque, operation->values.date);
                break;
            }
            // Drops the period filter set by the date pickers before the table is closed.
            TableVir.setSelection({});
        }
    }
    TableVir.close();
}
