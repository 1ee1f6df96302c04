/*
 * Shows the conflicts of a merge plan as table rows, each with a list that picks the version to
 * keep. The constructor copies the conflicts out of the plan, and from then on a row number is
 * also the index into that copy. A change in a row's list leads to a fresh check of all the rows,
 * which enables or disables the apply button. The plan itself is written only on applying, so
 * cancelling leaves it as it was given. The choices stay readable from the lists after the dialog
 * has closed, as long as the dialog object exists.
 */
#include "ConflictDialog.h"

#include "ConflictText.h"
#include "Exchange.h"
#include "Named.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// The order here is the order of the header labels set in the constructor. ColumnCount must stay
// last, since it gives the table its width.
enum Column { Account, Here, There, Differs, Keep, ColumnCount };

// The index of each choice in a row's list; the first item is "to choose".
constexpr int ItemLocal = 1;
// These two must match the order of the items added to each row's list. The readers test for
// ItemLocal and take every other index above 0 as the remote side, so a fourth item would count as
// remote.
constexpr int ItemRemote = 2;

// Text of one version for the Here or There cell. A conflict over a whole table has no row to
// show, so it gives the number of operations kept, or says that the account was removed on that
// side.
QString sideText(const engine::MergePlan& plan, const engine::Conflict& c, bool local) {
    if (c.wholeTable()) {
        const bool has = local ? c.localHasTable : c.remoteHasTable;
        const int rows = local ? c.localRows : c.remoteRows;
        return has ? QStringLiteral("compte gardé (%1 opérations)").arg(rows)
                   : QStringLiteral("compte supprimé");
    }
    // Both sides go through the same column list and the same differences, so the two cells of a
    // row put the same columns first and can be compared by eye.
    const QStringList columns = engine::ConflictText::columnsOf(plan, c);
    return engine::ConflictText::versionDifferencesFirst(
        columns, local ? c.local : c.remote,
        engine::ConflictText::differences(columns, c.local, c.remote));
}

// What tells the two versions apart, in a few words.
QString differsText(const engine::MergePlan& plan, const engine::Conflict& c) {
    if (c.wholeTable())
        return QStringLiteral("le compte");
    // A side without a value is one where the operation was removed, so there are no columns to
    // compare and the removal itself is the difference.
    if (!c.local || !c.remote)
        return QStringLiteral("supprimée d'un côté");
    return engine::ConflictText::differences(engine::ConflictText::columnsOf(plan, c), c.local,
                                             c.remote)
        .join(QStringLiteral(", "));
}

} // namespace

// The plan is held by reference and must outlive the dialog.
ConflictDialog::ConflictDialog(engine::MergePlan& plan, const QString& other, QWidget* parent)
    : QDialog(parent), m_plan(plan), m_other(other), m_conflicts(plan.allConflicts()) {
    setObjectName(QStringLiteral("ChoixSynchronisation"));
    setWindowTitle(QStringLiteral("Choix à faire"));

    m_explanation =
        named(new QLabel(QStringLiteral("Cet ordinateur et « %1 » ont changé les mêmes opérations, "
                                        "chacun à sa façon. Choisissez pour chacune la version à "
                                        "garder ; l'autre ne sera pas gardée (elle reste dans les "
                                        "sauvegardes).")
                             .arg(other),
                         this),
              "LabelExplication");
    m_explanation->setWordWrap(true);

    // Sorting is left off in this table: moving rows would break the match between row number and
    // index in m_conflicts.
    m_table = named(new QTableWidget(int(m_conflicts.size()), ColumnCount, this), "ListeChoix");
    m_table->setHorizontalHeaderLabels({QStringLiteral("Compte"),
                                        QStringLiteral("Sur cet ordinateur"),
                                        QStringLiteral("Sur « %1 »").arg(other),
                                        QStringLiteral("Diffère par"), QStringLiteral("Garder")});
    m_table->verticalHeader()->hide();
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Without wrapping each row stays one line high, and a version too long for its column is cut.
    // The tooltip set on each cell below gives the full text.
    m_table->setWordWrap(false);
    auto* header = m_table->horizontalHeader();
    header->setSectionResizeMode(Account, QHeaderView::ResizeToContents);
    header->setSectionResizeMode(Here, QHeaderView::Stretch);
    header->setSectionResizeMode(There, QHeaderView::Stretch);
    header->setSectionResizeMode(Differs, QHeaderView::ResizeToContents);
    header->setSectionResizeMode(Keep, QHeaderView::ResizeToContents);
    // A long name (a conflict copy's) is cut in the headers, never in the versions.
    header->setTextElideMode(Qt::ElideMiddle);
    for (int row = 0; row < m_conflicts.size(); ++row) {
        const engine::Conflict& c = m_conflicts[row];
        const auto item = [](const QString& text) {
            auto* cell = new QTableWidgetItem(text);
            cell->setToolTip(text);
            return cell;
        };
        m_table->setItem(row, Account, item(engine::Exchange::tableLabel(c.chemin)));
        m_table->setItem(row, Here, item(sideText(plan, c, true)));
        m_table->setItem(row, There, item(sideText(plan, c, false)));
        m_table->setItem(row, Differs, item(differsText(plan, c)));
        auto* keep = new QComboBox(m_table);
        keep->setObjectName(QStringLiteral("ChoixLigne%1").arg(row));
        keep->addItems({QStringLiteral("à choisir"), QStringLiteral("celle de cet ordinateur"),
                        QStringLiteral("celle de « %1 »").arg(other)});
        // As wide as its shorter choices: a long name opens in the list, not in the row.
        keep->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        keep->setMinimumContentsLength(22);
        // Widens the opened list to its longest item. It has to follow addItems, because the hint
        // is measured on the items present.
        keep->view()->setMinimumWidth(keep->view()->sizeHintForColumn(0));
        // Connected after addItems on purpose: filling an empty list moves its index from -1 to 0,
        // and the signal would then reach updateApply while m_apply is still null.
        connect(keep, &QComboBox::currentIndexChanged, this, &ConflictDialog::updateApply);
        m_table->setCellWidget(row, Keep, keep);
    }

    m_allLocal = named(new QPushButton(QStringLiteral("Tout garder d'&ici"), this), "BtnToutIci");
    m_allRemote = named(new QPushButton(QStringLiteral("Tout prendre de « %1 »").arg(other), this),
                        "BtnToutLaBas");
    m_apply = named(new QPushButton(QStringLiteral("&Appliquer"), this), "BtnAppliquer");
    m_cancel = named(new QPushButton(QStringLiteral("A&nnuler"), this), "BtnAnnuler");
    m_apply->setDefault(true);

    auto* column = new QVBoxLayout(this);
    column->addWidget(m_explanation);
    column->addWidget(m_table, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_allLocal);
    buttons->addWidget(m_allRemote);
    buttons->addStretch();
    buttons->addWidget(m_apply);
    buttons->addWidget(m_cancel);
    column->addLayout(buttons);
    // Wide enough for both versions of a row side by side on a 1366-pixel screen.
    resize(1180, 360);

    // The "all" buttons only fill in the lists and overwrite choices already made. The user can
    // still change single rows before applying.
    connect(m_allLocal, &QPushButton::clicked, this, [this] {
        for (int row = 0; row < m_conflicts.size(); ++row)
            choose(row, engine::Choice::Local);
    });
    connect(m_allRemote, &QPushButton::clicked, this, [this] {
        for (int row = 0; row < m_conflicts.size(); ++row)
            choose(row, engine::Choice::Remote);
    });
    connect(m_apply, &QPushButton::clicked, this, &ConflictDialog::apply);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Sets the first state of the button: with one conflict or more every list is at "to choose",
    // so it starts disabled.
    updateApply();
}

// Goes through the list's index rather than storing the choice, so the change signal updates the
// apply button as it does for a choice made by hand.
void ConflictDialog::choose(int row, engine::Choice choice) {
    if (auto* keep = qobject_cast<QComboBox*>(m_table->cellWidget(row, Keep)))
        keep->setCurrentIndex(choice == engine::Choice::Local ? ItemLocal : ItemRemote);
}

// With three rows at indexes 1, 2 and 0 the button is disabled; moving the third to 1 or 2 enables
// it.
void ConflictDialog::updateApply() {
    bool all = true;
    for (int row = 0; row < m_conflicts.size(); ++row) {
        const auto* keep = qobject_cast<QComboBox*>(m_table->cellWidget(row, Keep));
        all = all && keep && keep->currentIndex() > 0;
    }
    m_apply->setEnabled(all);
}

// Rows still at "to choose" are skipped, so there can be fewer lines than conflicts.
QStringList ConflictDialog::choices() const {
    QStringList lines;
    for (int row = 0; row < m_conflicts.size(); ++row) {
        const auto* keep = qobject_cast<QComboBox*>(m_table->cellWidget(row, Keep));
        if (!keep || keep->currentIndex() <= 0)
            continue;
        lines << engine::ConflictText::choice(
            m_plan, m_conflicts[row],
            keep->currentIndex() == ItemLocal ? engine::Choice::Local : engine::Choice::Remote,
            m_other);
    }
    return lines;
}

// The button that leads here is enabled only when every row has a choice, so the early return is a
// guard that keeps the dialog open.
void ConflictDialog::apply() {
    for (int row = 0; row < m_conflicts.size(); ++row) {
        const auto* keep = qobject_cast<QComboBox*>(m_table->cellWidget(row, Keep));
        if (!keep || keep->currentIndex() <= 0)
            return;
        // The conflict is found in the plan by its key, not by the row number, which has a meaning
        // in this dialog only.
        engine::settle(m_plan, m_conflicts[row].key(),
                       keep->currentIndex() == ItemLocal ? engine::Choice::Local
                                                         : engine::Choice::Remote);
    }
    // Accepting comes after the last row is settled, because callers go on to use the plan as soon
    // as they see Accepted.
    accept();
}
