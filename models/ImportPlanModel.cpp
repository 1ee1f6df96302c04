/*
 * Presents an import plan as a table and carries the user's changes back to it. setPlan brings in
 * the plan and the choice lists; data and flags then work from the line at the index's row, whose
 * state and match decide what is displayed and what can be changed. setData accepts a change only
 * where flags allows it, applies it, reports the affected rows through rowsChanged and ends with
 * planModifie. The column numbers and the shift by one of the match index must agree between these
 * methods.
 */
#include "ImportPlanModel.h"

#include "AmountText.h"
#include "BankText.h"
#include "Conventions.h"
#include "ImportPlan.h"

#include <QBrush>
#include <QFont>

namespace {
const QString SansOperation = QStringLiteral("(aucune : nouvelle opération)");

QColor colorOf(engine::LineState etat) {
    switch (etat) {
    case engine::LineState::Nouvelle:
        return QColor(0, 0, 160);
    case engine::LineState::DejaImportee:
        return QColor(Qt::gray);
    case engine::LineState::Rapprochee:
        return QColor(0, 128, 0);
    case engine::LineState::AVerifier:
        return QColor(200, 110, 0);
    case engine::LineState::Conflit:
        return QColor(Qt::red);
    }
    return {};
}

// The fields of a new operation count for lines that are not matched and not known.
bool becomesNew(const engine::PlanLine& l) {
    // choix is an index into propositions, negative when no operation is matched.
    return l.choix < 0 && l.modifiable();
}
} // namespace

ImportPlanModel::ImportPlanModel(QObject* parent) : QAbstractTableModel(parent) {}

// Defined here because the header only forward-declares ImportPlan, and unique_ptr needs the
// complete type to delete it.
ImportPlanModel::~ImportPlanModel() = default;

void ImportPlanModel::setPlan(std::unique_ptr<engine::ImportPlan> plan,
                              const QStringList& categories, const QStringList& debitKinds) {
    beginResetModel();
    // The previous plan is destroyed here, so a pointer obtained earlier from plan() must not be
    // used after this call.
    m_plan = std::move(plan);
    m_categories = categories;
    m_debitKinds = debitKinds;
    endResetModel();
}

int ImportPlanModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() || !m_plan ? 0 : static_cast<int>(m_plan->lignes.size());
}

int ImportPlanModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : NombreColonnes;
}

QVariant ImportPlanModel::data(const QModelIndex& index, int role) const {
    if (!m_plan || !index.isValid())
        return {};
    const engine::PlanLine& l = m_plan->lignes.at(index.row());
    const bool nouvelle = becomesNew(l);
    switch (index.column()) {
    case Importer:
        if (role == Qt::CheckStateRole)
            return l.active ? Qt::Checked : Qt::Unchecked;
        if (role == Qt::ToolTipRole)
            return l.modifiable() ? QStringLiteral("Importer cette ligne")
                                  : QStringLiteral("Cette ligne est déjà dans le compte");
        break;
    case Etat:
        if (role == Qt::DisplayRole)
            return engine::lineStateText(l.etat);
        if (role == Qt::ForegroundRole)
            return QBrush(colorOf(l.etat));
        if (role == Qt::ToolTipRole && !l.remarque.isEmpty())
            return l.remarque;
        break;
    case Date:
        if (role == Qt::DisplayRole)
            return l.banque.date.toString(QStringLiteral("dd/MM/yyyy"));
        break;
    case Libelle:
        if (role == Qt::DisplayRole || role == Qt::ToolTipRole)
            return l.libelle;
        break;
    case Montant:
        if (role == Qt::DisplayRole)
            return engine::formatFixed2(double(l.banque.centimes) / 100.0,
                                        engine::conventions().decimalSeparator);
        if (role == Qt::TextAlignmentRole)
            return int(Qt::AlignRight | Qt::AlignVCenter);
        break;
    case Operation:
        if (role == Qt::DisplayRole || role == Qt::ToolTipRole) {
            // Comes before the match test, so a line in conflict names what it conflicts with even
            // if it has a match.
            if (l.etat == engine::LineState::Conflit && !l.conflitAvec.isEmpty())
                return QStringLiteral("en conflit avec : ") + l.conflitAvec;
            if (l.choix >= 0) {
                const engine::MatchProposal& p = l.propositions[l.choix];
                // A match may differ in amount from the bank line; the tooltip then says so, and
                // the foreground colour below marks the same case.
                if (role == Qt::ToolTipRole && p.centimes() != l.banque.centimes)
                    return QStringLiteral("%1\nLe montant n'est pas celui de la banque (%2) : "
                                          "l'opération garde le sien.")
                        .arg(p.texte(), engine::BankText::texteMontant(l.banque.centimes));
                return p.texte();
            }
            if (l.etat == engine::LineState::DejaImportee)
                return l.dejaLa.rowId != 0 ? l.dejaLa.texte() : QString();
            // With no proposal there is nothing to choose from, so the cell stays blank; flags
            // makes it read-only in the same case.
            return l.propositions.empty() ? QString() : SansOperation;
        }
        if (role == Qt::ForegroundRole && l.choix >= 0 &&
            l.propositions[l.choix].centimes() != l.banque.centimes)
            return QBrush(QColor(200, 110, 0));
        if (role == Qt::ForegroundRole && l.etat == engine::LineState::DejaImportee)
            return QBrush(Qt::gray);
        // Entry 0 of the choice list means no operation, so the index is shifted by one: choix -1
        // gives 0 and the first proposal gives 1. setData takes the 1 off again, and the list
        // under ChoixRole must keep this order.
        if (role == Qt::EditRole)
            return l.choix + 1;
        if (role == ChoixRole) {
            QStringList choices{SansOperation};
            for (const engine::MatchProposal& p : l.propositions)
                choices << p.texte();
            return choices;
        }
        break;
    case Description:
        // Once a line is matched or already known its own description is no longer displayed, but
        // EditRole still returns the stored text. The category and debit columns do the same.
        if ((role == Qt::DisplayRole && nouvelle) || role == Qt::EditRole)
            return l.description;
        break;
    case Categorie:
        if ((role == Qt::DisplayRole && nouvelle) || role == Qt::EditRole)
            return l.categorie;
        // The blank first entry lets the user clear a category.
        if (role == ChoixRole)
            return QStringList{QString()} + m_categories;
        if (role == Qt::ForegroundRole && nouvelle && l.active && l.categorie.isEmpty())
            return QBrush(Qt::red);
        break;
    case Debit:
        if ((role == Qt::DisplayRole && nouvelle) || role == Qt::EditRole)
            return l.type;
        if (role == ChoixRole)
            return m_debitKinds;
        break;
    default:
        break;
    }
    return {};
}

bool ImportPlanModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    // Views ask flags before editing, but a direct call does not, so the test is repeated here.
    // Either flag will do: the check box column has the checkable one, the other columns the
    // editable one.
    if (!m_plan || !index.isValid() ||
        !(flags(index) & (Qt::ItemIsEditable | Qt::ItemIsUserCheckable)))
        return false;
    const int row = index.row();
    engine::PlanLine& l = m_plan->lignes.at(row);
    switch (index.column()) {
    case Importer:
        if (role != Qt::CheckStateRole)
            return false;
        m_plan->activer(row, value.value<Qt::CheckState>() == Qt::Checked);
        // The whole row is reported, not just the check box, because the colour of the category
        // cell also depends on whether the line is active.
        rowsChanged(row, row);
        break;
    case Operation:
        if (role != Qt::EditRole)
            return false;
        m_plan->choisir(row, value.toInt() - 1);
        // Another line may have given up that operation.
        rowsChanged(0, rowCount() - 1);
        break;
    case Description:
        if (role != Qt::EditRole)
            return false;
        // Trims the ends and turns inner runs of white space, line breaks included, into one
        // space: "  Loyer   mars " becomes "Loyer mars".
        l.description = value.toString().simplified();
        rowsChanged(row, row);
        break;
    case Categorie:
        if (role != Qt::EditRole)
            return false;
        l.categorie = value.toString();
        rowsChanged(row, row);
        break;
    case Debit:
        if (role != Qt::EditRole)
            return false;
        l.type = value.toString();
        rowsChanged(row, row);
        break;
    default:
        return false;
    }
    // Reached only after a change was applied: a wrong role or a read-only column has already
    // returned false.
    emit planModifie();
    return true;
}

Qt::ItemFlags ImportPlanModel::flags(const QModelIndex& index) const {
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (!m_plan || !index.isValid())
        return f;
    const engine::PlanLine& l = m_plan->lignes.at(index.row());
    switch (index.column()) {
    case Importer:
        // A line that cannot be modified has its check box disabled; the other cells of the row
        // stay enabled and can still be selected.
        if (l.modifiable())
            f |= Qt::ItemIsUserCheckable;
        else
            f &= ~Qt::ItemIsEnabled;
        break;
    case Operation:
        if (l.modifiable() && l.etat != engine::LineState::Conflit && !l.propositions.empty())
            f |= Qt::ItemIsEditable;
        break;
    case Description:
    case Categorie:
    case Debit:
        // Matching an operation locks these three fields, and going back to no operation opens
        // them again if the line is still modifiable.
        if (becomesNew(l))
            f |= Qt::ItemIsEditable;
        break;
    default:
        break;
    }
    return f;
}

QVariant ImportPlanModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // The base class supplies the row numbers of the vertical header.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    switch (section) {
    case Importer:
        return QStringLiteral("Importer");
    case Etat:
        return QStringLiteral("État");
    case Date:
        return QStringLiteral("Date");
    case Libelle:
        return QStringLiteral("Libellé de la banque");
    case Montant:
        return QStringLiteral("Montant (€)");
    case Operation:
        return QStringLiteral("Opération rapprochée");
    case Description:
        return QStringLiteral("Description");
    case Categorie:
        return QStringLiteral("Catégorie");
    case Debit:
        return QStringLiteral("Débit");
    default:
        return {};
    }
}

void ImportPlanModel::rowsChanged(int first, int last) {
    // Without rows, last is -1 and nothing is emitted, as there would be no valid index to report.
    if (last >= first)
        emit dataChanged(index(first, 0), index(last, NombreColonnes - 1));
}
