#include "XlsxWorkbook.h"

#include "Cents.h"
#include "EngineError.h"
#include "ZipPart.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtNumeric>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <locale.h>
#include <optional>
#include <string>
#include <utility>
#include <xlsxwriter.h>

namespace engine {

namespace {

// Excel's day numbers count from 30/12/1899.
const QDate DayZero(1899, 12, 30);
// A cell holds at most this many characters.
constexpr qsizetype MaxText = 32767;
constexpr double MaxWidth = 60;

QString reason(lxw_error error) {
    return QString::fromUtf8(lxw_strerror(error));
}

// The library writes its numbers (cells, column widths, margins) with the C library's
// printf, which follows the process's locale: on a French desktop "-34,99", which a
// spreadsheet reads as -34 or as a text. While any of its functions runs (a row is written
// out when the next one starts), this thread writes numbers the C way.
class CNumbers {
public:
    CNumbers() : m_previous(uselocale(cLocale())) {}
    ~CNumbers() { uselocale(m_previous); }
    CNumbers(const CNumbers&) = delete;
    CNumbers& operator=(const CNumbers&) = delete;

private:
    static locale_t cLocale() {
        static const locale_t c = newlocale(LC_ALL_MASK, "C", locale_t{});
        return c;
    }
    locale_t m_previous;
};

// The number between `from` and `to` in its shortest fixed form that reads back as the same
// double ("-78.4", where the library writes 16 significant digits: "-78.40000000000001").
void appendShortest(QByteArray& out, const char* from, const char* to) {
    double value = 0;
    const auto [end, error] = std::from_chars(from, to, value);
    char buffer[400];
    if (error != std::errc() || end != to || !std::isfinite(value)) {
        out.append(from, to - from);
        return;
    }
    const auto written =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    if (written.ec != std::errc())
        out.append(from, to - from);
    else
        out.append(buffer, written.ptr - buffer);
}

// Each number that follows `mark` in `part`, up to `stop`, in its shortest form.
void appendShortestAfter(QByteArray& out, QByteArrayView part, QByteArrayView mark, char stop) {
    qsizetype at = 0;
    for (qsizetype found; (found = part.indexOf(mark, at)) >= 0;) {
        const qsizetype from = found + mark.size();
        qsizetype to = part.indexOf(stop, from);
        if (to < 0)
            to = part.size();
        out.append(part.sliced(at, from - at));
        appendShortest(out, part.data() + from, part.data() + to);
        at = to;
    }
    out.append(part.sliced(at));
}

// The sheet's column widths (before its cells, where no text can look like one) and cell
// values, each in its shortest form.
QByteArray shortestNumbers(const QByteArray& sheet) {
    QByteArray out;
    out.reserve(sheet.size());
    qsizetype cells = sheet.indexOf("<sheetData");
    if (cells < 0)
        cells = sheet.size();
    appendShortestAfter(out, QByteArrayView(sheet).first(cells), " width=\"", '"');
    appendShortestAfter(out, QByteArrayView(sheet).sliced(cells), "<v>", '<');
    return out;
}

} // namespace

struct XlsxWorkbook::State {
    QTemporaryDir folder;
    std::string path;
    std::string tmpdir;
    lxw_workbook* workbook = nullptr;
    lxw_worksheet* sheet = nullptr;
    lxw_format* bold = nullptr;
    lxw_format* money = nullptr;
    lxw_format* boldMoney = nullptr;
    lxw_format* day = nullptr;
    lxw_row_t row = 0;
    lxw_col_t column = 0;
    bool formatBold = false;
    int listStart = -1; // the first row of the list, once a header row is written
    std::vector<double> widths;
    QByteArray text;         // the cell being written
    std::vector<Cents> sums; // per column, over the list's rows
};

XlsxWorkbook::XlsxWorkbook(const QString& sheetName) : m_state(std::make_unique<State>()) {
    State& s = *m_state;
    const CNumbers numbers;
    if (!s.folder.isValid())
        throw EngineError(
            QStringLiteral("Le classeur n'a pas pu être préparé : %1").arg(s.folder.errorString()));
    s.path = QFile::encodeName(QDir(s.folder.path()).filePath(QStringLiteral("export.xlsx")))
                 .toStdString();
    s.tmpdir = QFile::encodeName(s.folder.path()).toStdString();
    // Rows go to the file as they are written: a whole account takes little memory.
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    options.tmpdir = s.tmpdir.data();
    s.workbook = workbook_new_opt(s.path.c_str(), &options);
    if (!s.workbook)
        throw EngineError(QStringLiteral("Le classeur n'a pas pu être préparé."));
    s.sheet = workbook_add_worksheet(s.workbook, sheetName.left(31).toUtf8().constData());
    s.bold = workbook_add_format(s.workbook);
    format_set_bold(s.bold);
    const char* euros = "#,##0.00\\ \"€\";\\-#,##0.00\\ \"€\"";
    s.money = workbook_add_format(s.workbook);
    format_set_num_format(s.money, euros);
    s.boldMoney = workbook_add_format(s.workbook);
    format_set_num_format(s.boldMoney, euros);
    format_set_bold(s.boldMoney);
    s.day = workbook_add_format(s.workbook);
    format_set_num_format(s.day, "dd/mm/yyyy");
    if (!s.sheet || !s.bold || !s.money || !s.boldMoney || !s.day) {
        lxw_workbook_free(s.workbook);
        throw EngineError(QStringLiteral("Le classeur n'a pas pu être préparé."));
    }
}

XlsxWorkbook::~XlsxWorkbook() {
    // Not handed over: closed into the temporary folder, which goes with it.
    if (m_state->workbook) {
        const CNumbers numbers;
        workbook_close(m_state->workbook);
    }
}

void XlsxWorkbook::cellWritten(int column, qsizetype characters) {
    State& s = *m_state;
    const auto index = static_cast<size_t>(column);
    if (s.widths.size() <= index)
        s.widths.resize(index + 1, 0);
    s.widths[index] = std::max(s.widths[index], static_cast<double>(characters));
    ++s.column;
}

XlsxWorkbook& XlsxWorkbook::textUtf8(QByteArrayView utf8) {
    State& s = *m_state;
    if (utf8.isEmpty()) {
        ++s.column;
        return *this;
    }
    qsizetype characters = utf8.size();
    if (utf8.size() > MaxText) { // in bytes: maybe over the limit in characters
        QString text = QString::fromUtf8(utf8);
        text.truncate(MaxText);
        s.text = text.toUtf8();
        characters = text.size();
    } else {
        s.text = utf8.toByteArray(); // the library wants a final zero
    }
    const CNumbers numbers;
    worksheet_write_string(s.sheet, s.row, s.column, s.text.constData(),
                           s.formatBold ? s.bold : nullptr);
    cellWritten(s.column, characters);
    return *this;
}

XlsxWorkbook& XlsxWorkbook::text(QStringView text) {
    return textUtf8(text.toUtf8());
}

XlsxWorkbook& XlsxWorkbook::label(QStringView text) {
    m_state->formatBold = true;
    textUtf8(text.toUtf8());
    m_state->formatBold = false;
    return *this;
}

XlsxWorkbook& XlsxWorkbook::amount(double euros) {
    State& s = *m_state;
    // The cell holds the amount's cents / 100, the double nearest to its decimal form,
    // whatever binary sum it came from.
    const std::optional<Cents> cents = centsOf(euros);
    if (!cents)
        return empty();
    const CNumbers numbers;
    worksheet_write_number(s.sheet, s.row, s.column, static_cast<double>(*cents) / 100, s.money);
    if (s.listStart >= 0) {
        const auto index = static_cast<size_t>(s.column);
        if (s.sums.size() <= index)
            s.sums.resize(index + 1, 0);
        // Beyond a billion billion cents the total is not money anyway: it stops there.
        Cents& sum = s.sums[index];
        if (qAddOverflow(sum, *cents, &sum))
            sum =
                *cents < 0 ? std::numeric_limits<Cents>::min() : std::numeric_limits<Cents>::max();
    }
    cellWritten(s.column, 14);
    return *this;
}

XlsxWorkbook& XlsxWorkbook::date(const QDate& day) {
    State& s = *m_state;
    if (!day.isValid())
        return empty();
    if (day <= QDate(1900, 3, 1)) // before Excel's day numbers agree with the calendar
        return text(day.toString(QStringLiteral("dd/MM/yyyy")));
    const CNumbers numbers;
    worksheet_write_number(s.sheet, s.row, s.column, static_cast<double>(DayZero.daysTo(day)),
                           s.day);
    cellWritten(s.column, 10);
    return *this;
}

XlsxWorkbook& XlsxWorkbook::empty() {
    ++m_state->column;
    return *this;
}

void XlsxWorkbook::endRow() {
    State& s = *m_state;
    if (s.row + 1 >= LXW_ROW_MAX)
        throw EngineError(QStringLiteral("Un classeur tient au plus 1 048 576 lignes : exportez "
                                         "plutôt en CSV."));
    ++s.row;
    s.column = 0;
}

void XlsxWorkbook::headerRow(const QStringList& titles) {
    State& s = *m_state;
    for (const QString& title : titles)
        label(title);
    const CNumbers numbers;
    worksheet_freeze_panes(s.sheet, s.row + 1, 0);
    endRow();
    s.listStart = static_cast<int>(s.row);
}

void XlsxWorkbook::totalRow(int labelColumn, const QString& label,
                            const QList<int>& amountColumns) {
    State& s = *m_state;
    const int listEnd = static_cast<int>(s.row) - 1; // the last row of the list
    const int listStart = s.listStart;
    s.listStart = -1;
    const CNumbers numbers;
    if (listStart > 0 && listEnd >= listStart && !s.widths.empty())
        worksheet_autofilter(s.sheet, static_cast<lxw_row_t>(listStart - 1), 0,
                             static_cast<lxw_row_t>(listEnd),
                             static_cast<lxw_col_t>(s.widths.size() - 1));
    int last = labelColumn;
    for (const int column : amountColumns)
        last = std::max(last, column);
    for (int column = 0; column <= last; ++column) {
        if (column == labelColumn) {
            this->label(label);
            continue;
        }
        if (!amountColumns.contains(column)) {
            empty();
            continue;
        }
        const auto index = static_cast<size_t>(column);
        const Cents sum = index < s.sums.size() ? s.sums[index] : 0;
        if (listStart < 0 || listEnd < listStart) {
            worksheet_write_number(s.sheet, s.row, s.column, 0, s.boldMoney);
        } else {
            char first[LXW_MAX_CELL_NAME_LENGTH];
            char lastCell[LXW_MAX_CELL_NAME_LENGTH];
            lxw_rowcol_to_cell(first, static_cast<lxw_row_t>(listStart),
                               static_cast<lxw_col_t>(column));
            lxw_rowcol_to_cell(lastCell, static_cast<lxw_row_t>(listEnd),
                               static_cast<lxw_col_t>(column));
            const std::string formula = std::string("=SUM(") + first + ':' + lastCell + ')';
            worksheet_write_formula_num(s.sheet, s.row, s.column, formula.c_str(), s.boldMoney,
                                        static_cast<double>(sum) / 100);
        }
        cellWritten(s.column, 14);
    }
    s.sums.clear();
    endRow();
}

QByteArray XlsxWorkbook::bytes() {
    State& s = *m_state;
    const CNumbers numbers;
    for (size_t column = 0; column < s.widths.size(); ++column)
        worksheet_set_column(s.sheet, static_cast<lxw_col_t>(column),
                             static_cast<lxw_col_t>(column),
                             std::min(MaxWidth, std::max(8.0, s.widths[column] + 2)), nullptr);
    lxw_workbook* workbook = std::exchange(s.workbook, nullptr);
    if (const lxw_error error = workbook_close(workbook); error != LXW_NO_ERROR)
        throw EngineError(
            QStringLiteral("Le classeur n'a pas pu être écrit : %1").arg(reason(error)));
    QFile file(QString::fromStdString(s.path));
    if (!file.open(QIODevice::ReadOnly))
        throw EngineError(
            QStringLiteral("Le classeur n'a pas pu être relu : %1").arg(file.errorString()));
    return replaceZipPart(file.readAll(), "xl/worksheets/sheet1.xml", shortestNumbers);
}

} // namespace engine
