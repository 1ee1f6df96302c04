/*
 * Keeps found operations as the rows of a table, adds up their amounts and sorts them by one
 * column. A batch is appended at the end whatever the sort in force, so a caller that wants the
 * rows in order calls trier() after ajouter(). The sort column and direction outlive vider(), so
 * new results can take the same order. Cell texts are made on request in data(), while sorting
 * works on the dates and amounts themselves.
 */
#include "SearchResultsModel.h"

#include "AmountText.h"
#include "Conventions.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

namespace engine {

namespace {
// One title per value of Colonne, in the same order: headerData() indexes this array by section,
// so a new column needs its title here.
const char* const Titres[] = {"Compte", "Date", "Description/Référence", "Catégorie", "Montant (€)",
                              "Type",   "Val."};

// Whole cents, so that a long sum gathers no binary rounding error: 0.1 and 0.2 make 10 + 20 = 30
// cents. A missing amount counts as zero.
long long centimes(const FoundOperation& op) {
    return op.prix ? std::llround(*op.prix * 100.0) : 0;
}
} // namespace

SearchResultsModel::SearchResultsModel(QObject* parent) : QAbstractTableModel(parent) {}

void SearchResultsModel::vider() {
    beginResetModel();
    m_lignes.clear();
    m_centimes = 0;
    endResetModel();
}

void SearchResultsModel::ajouter(std::vector<FoundOperation> lignes) {
    // An empty batch has no last row to announce: beginInsertRows() would get one below the first.
    if (lignes.empty())
        return;
    const int first = nombre();
    // The last row is inclusive: 3 rows added to 10 are announced as 10 to 12. Qt wants this said
    // before the rows change.
    beginInsertRows({}, first, first + static_cast<int>(lignes.size()) - 1);
    for (FoundOperation& op : lignes) {
        // Counted before the move, which may leave op emptied.
        m_centimes += centimes(op);
        m_lignes.push_back(std::move(op));
    }
    endInsertRows();
}

double SearchResultsModel::total() const {
    return static_cast<double>(m_centimes) / 100.0;
}

int SearchResultsModel::rowCount(const QModelIndex& parent) const {
    // Rows have no children, so a valid parent has none to count.
    return parent.isValid() ? 0 : nombre();
}

int SearchResultsModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : NombreColonnes;
}

QVariant SearchResultsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= nombre())
        return {};
    const FoundOperation& op = operation(index.row());
    if (role == Qt::TextAlignmentRole) {
        if (index.column() == Montant)
            return int(Qt::AlignRight | Qt::AlignVCenter);
        if (index.column() == Val)
            return int(Qt::AlignCenter);
        return {};
    }
    // The internal transfers stand apart: they move money between categories, in no account.
    if (role == Qt::ToolTipRole && op.virementInterne && index.column() == Compte)
        return QStringLiteral("Virement entre catégories : il ne touche aucun compte.");
    // Tooltips go on to the cell's own text, so a text cut by a narrow column can be read whole.
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole)
        return {};
    switch (index.column()) {
    case Compte:
        return op.compte;
    case Date:
        return op.date.isValid() ? op.date.toString(QStringLiteral("dd/MM/yyyy")) : QString();
    case Description:
        return op.description;
    case Categorie:
        return op.categorie;
    case Montant:
        // A missing amount leaves the cell empty, where an amount of zero is written out.
        return op.prix ? formatFixed2(*op.prix, conventions().decimalSeparator) : QString();
    case Type:
        return op.type;
    case Val:
        return op.val;
    default:
        return {};
    }
}

QVariant SearchResultsModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // The base class answers for the rest, and numbers the rows from 1.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
        section >= NombreColonnes)
        return QAbstractTableModel::headerData(section, orientation, role);
    return QString::fromUtf8(Titres[section]);
}

void SearchResultsModel::sort(int column, Qt::SortOrder order) {
    // A column out of range, such as the -1 Qt uses for no sort, leaves the rows and the
    // remembered sort alone.
    if (column < 0 || column >= NombreColonnes)
        return;
    m_colonne = column;
    m_ordre = order;
    trier();
}

void SearchResultsModel::trier() {
    if (m_lignes.size() > 1)
        reorder();
}

// Sorts row numbers instead of the operations, then moves each operation once and uses the same
// permutation to correct the persistent indexes.
void SearchResultsModel::reorder() {
    const size_t n = m_lignes.size();
    // One key per row for the column sorted, worked out once.
    std::vector<QByteArray> texts;
    std::vector<double> numbers;
    // The return type is spelled out to hand back a reference; a deduced one would copy the string
    // at each comparison. Date and Montant never come here, as they sort by number.
    const auto text = [&](const FoundOperation& op) -> const QString& {
        switch (m_colonne) {
        case Compte:
            return op.compte;
        case Description:
            return op.description;
        case Categorie:
            return op.categorie;
        case Type:
            return op.type;
        default:
            return op.val;
        }
    };
    const bool numeric = m_colonne == Date || m_colonne == Montant;
    if (numeric) {
        numbers.reserve(n);
        for (const FoundOperation& op : m_lignes) {
            // Minus infinity puts rows without a date or amount first when ascending, last when
            // descending.
            if (m_colonne == Date)
                numbers.push_back(op.date.isValid() ? static_cast<double>(op.date.toJulianDay())
                                                    : -std::numeric_limits<double>::infinity());
            else
                numbers.push_back(op.prix ? *op.prix : -std::numeric_limits<double>::infinity());
        }
    } else {
        texts.reserve(n);
        for (const FoundOperation& op : m_lignes)
            texts.push_back(withoutAccents(text(op)));
    }

    std::vector<size_t> perm(n);
    std::iota(perm.begin(), perm.end(), size_t{0});
    const bool descending = m_ordre == Qt::DescendingOrder;
    std::stable_sort(perm.begin(), perm.end(), [&](size_t a, size_t b) {
        int c = 0;
        if (numeric)
            c = numbers[a] < numbers[b] ? -1 : numbers[b] < numbers[a] ? 1 : 0;
        else {
            // The prepared key decides; the original text settles only ties, so spellings that
            // share a key still have a fixed order.
            c = texts[a].compare(texts[b]);
            if (c == 0)
                c = text(m_lignes[a]).compare(text(m_lignes[b]));
        }
        // Descending turns the test round instead of reversing the result, so rows of equal keys
        // keep their dates ascending both ways.
        if (c != 0)
            return descending ? c > 0 : c < 0;
        // Equal keys: by date, then account, then the order written.
        const FoundOperation& x = m_lignes[a];
        const FoundOperation& y = m_lignes[b];
        if (x.date != y.date)
            return x.date < y.date;
        if (x.compte != y.compte)
            return x.compte < y.compte;
        return x.rowId < y.rowId;
    });

    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // The inverse of perm, giving the new place of each old row. With perm {2, 0, 1}, old row 2
    // comes first and newRow is {1, 2, 0}.
    std::vector<int> newRow(n);
    std::vector<FoundOperation> sorted;
    sorted.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        newRow[perm[i]] = static_cast<int>(i);
        sorted.push_back(std::move(m_lignes[perm[i]]));
    }
    m_lignes = std::move(sorted);
    // These indexes still hold the old rows. Each is replaced by one at its row's new place, so
    // that selection and current cell follow their operation.
    const QModelIndexList before = persistentIndexList();
    QModelIndexList after;
    after.reserve(before.size());
    for (const QModelIndex& index : before)
        after << this->index(newRow[static_cast<size_t>(index.row())], index.column());
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

} // namespace engine
