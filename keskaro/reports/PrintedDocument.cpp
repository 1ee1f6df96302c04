/*
 * Collects lines and tables as blocks, then lays them out for any paged device, a printer or a PDF
 * writer. Printing goes in three passes: column widths and row heights are measured with the
 * device's own metrics, each piece is given a page and a height on it, and only then is anything
 * painted. The number of pages is therefore known before the first one is drawn, which the footer
 * and the progress calls need. Measuring and painting must agree on fonts, padding and wrapping,
 * or text would be cut or overlap. Blocks are not changed by printing, so a document can be
 * printed again on another device.
 */
#include "PrintedDocument.h"

#include "EngineError.h"

#include <QAbstractItemModel>
#include <QBuffer>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QTextLayout>
#include <QTextOption>
#include <algorithm>
#include <cmath>
#include <numeric>

namespace {

// The margins of every printed page, in millimetres.
const QMarginsF Margins(15, 12, 15, 12);

QFont documentFont(qreal pointSize, bool bold = false) {
    return PrintedDocument::font(pointSize, bold);
}

// Where each block, table title row and table row goes.
struct Placed {
    // The block is an index into m_blocks, and row an index into that table's rows, used for the
    // Row kind only. The height y is counted from the top of the piece's own page.
    enum class Kind { Line, Header, Row } kind;
    size_t block;
    size_t row;
    qreal y;
    qreal height;
};

// The lines a text takes in a width, broken between words where it can.
int wrappedLines(const QFont& font, QPaintDevice& device, qreal width, const QString& text) {
    QTextLayout layout(text, font, &device);
    QTextOption option;
    // The same wrap mode as the one used to paint wrapping cells; with another, the lines counted
    // here would not match those drawn.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    int lines = 0;
    // createLine gives an invalid line once the text is used up. The width must be set on each
    // line before the next is asked for, as it decides where the next one starts.
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        ++lines;
    }
    layout.endLayout();
    // A cell without text still takes the height of one line.
    return std::max(1, lines);
}

// Measured once per table, in device units. The entries of rowHeights follow the order of the
// table's rows.
struct TableGeometry {
    std::vector<qreal> widths;
    std::vector<qreal> rowHeights;
    qreal headerHeight = 0;
};

} // namespace

QFont PrintedDocument::font(qreal pointSize, bool bold) {
    QFont font(QStringLiteral("Liberation Sans"));
    // Liberation Sans is narrow enough for a dense list; DejaVu Sans where it is missing.
    font.setFamilies({QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans"),
                      QStringLiteral("Arial")});
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(pointSize);
    font.setBold(bold);
    return font;
}

PrintedDocument::PrintedDocument(QString title, qreal pointSize)
    : m_title(std::move(title)), m_pointSize(pointSize) {}

void PrintedDocument::addLine(const QString& text, Style style) {
    m_blocks.emplace_back(Line{text, style});
}

void PrintedDocument::addTable(QList<Column> columns) {
    m_blocks.emplace_back(Table{std::move(columns), {}});
}

// Rows go to the table added last. Once a line has been added after it, or before any table
// exists, the row is dropped without an error.
void PrintedDocument::addRow(QStringList cells) {
    if (m_blocks.empty() || !std::holds_alternative<Table>(m_blocks.back()))
        return;
    std::get<Table>(m_blocks.back()).rows.push_back(std::move(cells));
}

// Copies the display texts of the model, so later changes to the model do not reach the document.
// The shape function is called once per column with the title already filled in, and sets the rest
// of its format.
void PrintedDocument::addTable(const QAbstractItemModel& model,
                               const std::function<void(int column, Column& format)>& shape) {
    const int rows = model.rowCount();
    const int columns = model.columnCount();
    QList<Column> format;
    for (int column = 0; column < columns; ++column) {
        Column c{model.headerData(column, Qt::Horizontal, Qt::DisplayRole).toString()};
        shape(column, c);
        format << c;
    }
    addTable(std::move(format));
    for (int row = 0; row < rows; ++row) {
        QStringList cells;
        for (int column = 0; column < columns; ++column)
            cells << model.index(row, column).data().toString();
        addRow(std::move(cells));
    }
}

// One line of text per document line, table title row and table row, with tabs between cells.
// Widths, alignment and styles are left out.
QString PrintedDocument::toPlainText() const {
    QStringList lines;
    for (const auto& block : m_blocks) {
        if (const auto* line = std::get_if<Line>(&block)) {
            lines << line->text;
            continue;
        }
        const Table& table = std::get<Table>(block);
        QStringList titles;
        for (const Column& column : table.columns)
            titles << column.title;
        lines << titles.join(u'\t');
        for (const QStringList& row : table.rows)
            lines << row.join(u'\t');
    }
    return lines.join(u'\n');
}

bool PrintedDocument::print(QPagedPaintDevice& device, const Progress& progress) const {
    // Set before painting begins and before the width and height are read, since those give the
    // area inside the margins.
    device.setPageMargins(Margins, QPageLayout::Millimeter);
    QPainter painter;
    if (!painter.begin(&device))
        return false;

    const qreal dpi = device.logicalDpiY();
    // Converts points to device units: at 1200 dots per inch, 2 points are 2 * 1200 / 72, about 33
    // units. Lengths written as points keep their printed size on any device.
    const auto points = [dpi](qreal pt) { return pt * dpi / 72.0; };
    const qreal pageWidth = device.width();
    const QFont plain = documentFont(m_pointSize);
    const QFont bold = documentFont(m_pointSize, true);
    const QFont title = documentFont(m_pointSize * 1.5, true);
    // One point under the body text, and at most 7: a body of 10 gives 7, a body of 6 gives 5.
    const QFont foot = documentFont(std::min<qreal>(m_pointSize, 8) - 1);
    const QFontMetricsF plainMetrics(plain, &device);
    const QFontMetricsF boldMetrics(bold, &device);
    const QFontMetricsF footMetrics(foot, &device);
    const qreal padH = points(2);
    const qreal padV = points(1.2);
    const qreal tableGap = points(4);
    const qreal footHeight = footMetrics.lineSpacing() + points(6);
    // Room for the footer is kept even if the document turns out to have one page and no footer,
    // because the page count is not known yet.
    const qreal pageHeight = device.height() - footHeight;

    const auto fontOf = [&](Style style) -> const QFont& {
        return style == Style::Title ? title : style == Style::Bold ? bold : plain;
    };
    const auto lineHeight = [&](const Line& line) {
        const QFontMetricsF metrics(fontOf(line.style), &device);
        // An empty line acts as a spacer and keeps the height of its font.
        if (line.text.isEmpty())
            return metrics.lineSpacing();
        // The huge height leaves the width as the only limit, so the result is the full height of
        // the wrapped text.
        return metrics.boundingRect(QRectF(0, 0, pageWidth, 1e9), Qt::TextWordWrap, line.text)
            .height();
    };

    // The tables' columns from their content; the wrapping ones share what is left.
    std::vector<TableGeometry> geometries(m_blocks.size());
    // Geometries has one entry per block, left at its defaults for lines, so the same index serves
    // both lists.
    for (size_t b = 0; b < m_blocks.size(); ++b) {
        const auto* table = std::get_if<Table>(&m_blocks[b]);
        if (!table)
            continue;
        TableGeometry& geometry = geometries[b];
        const auto columns = static_cast<size_t>(table->columns.size());
        // Natural: the widest cell. Comfortable, for a column that may wrap: nine cells in
        // ten on one line with room to spare, so that a few long names do not squeeze every
        // description.
        std::vector<qreal> natural(columns, 0);
        std::vector<qreal> comfortable(columns, 0);
        std::vector<qreal> advances;
        for (size_t c = 0; c < columns; ++c) {
            const Column& column = table->columns[static_cast<qsizetype>(c)];
            const QFontMetricsF& metrics = column.bold ? boldMetrics : plainMetrics;
            advances.clear();
            // A row shorter than the column list counts as having empty cells at its end.
            for (const QStringList& row : table->rows)
                advances.push_back(metrics.horizontalAdvance(row.value(qsizetype(c))));
            const qreal title = boldMetrics.horizontalAdvance(column.title);
            const qreal widest =
                advances.empty() ? 0 : *std::max_element(advances.begin(), advances.end());
            // The padding is on both sides; rounding up with one unit more keeps the widest text
            // from wrapping through a rounding error. A text of 400 units with a padding of 33.3
            // gives 468.
            natural[c] = std::ceil(std::max(title, widest) + 2 * padH + 1);
            comfortable[c] = natural[c];
            if (column.wraps && !advances.empty()) {
                // With 20 rows this is index 18, the nineteenth smallest width. The index stays
                // below the size for any number of rows above zero.
                const auto ninth = advances.begin() + qsizetype(advances.size() * 9 / 10);
                std::nth_element(advances.begin(), ninth, advances.end());
                // If that cell takes 100 points and the widest 300, the column asks for about 134
                // points instead of 304. The title does not count here, so a long one may wrap in
                // the header.
                comfortable[c] = std::min(
                    natural[c], std::ceil(std::max(*ninth * 1.3, points(20)) + 2 * padH + 1));
            }
        }
        std::vector<size_t> wrapping;
        qreal fixed = 0;
        for (size_t c = 0; c < columns; ++c) {
            if (table->columns[qsizetype(c)].wraps)
                wrapping.push_back(c);
            else
                fixed += natural[c];
        }
        geometry.widths = comfortable;
        const qreal total = std::accumulate(comfortable.begin(), comfortable.end(), qreal(0));
        if (total <= pageWidth) {
            // What is left goes first to the columns that need least to reach their widest
            // cell, then to the widest column that may wrap (or the last).
            qreal extra = pageWidth - total;
            // Example: 60 units are left and two columns lack 10 and 80. The first gets its 10 and
            // the other the remaining 50, so one more column avoids wrapping altogether.
            std::sort(wrapping.begin(), wrapping.end(), [&](size_t a, size_t b2) {
                return natural[a] - comfortable[a] < natural[b2] - comfortable[b2];
            });
            for (const size_t c : wrapping) {
                const qreal given = std::min(extra, natural[c] - comfortable[c]);
                geometry.widths[c] += given;
                extra -= given;
            }
            // In a table without columns this wraps round to a huge index, hence the test before
            // it is used.
            size_t stretch = columns - 1;
            for (const size_t c : wrapping) {
                if (stretch == columns - 1 || geometry.widths[c] > geometry.widths[stretch])
                    stretch = c;
            }
            if (columns > 0)
                geometry.widths[stretch] += extra;
        } else {
            // Each wrapping column gets an equal share of the rest, or less if it needs less.
            std::sort(wrapping.begin(), wrapping.end(),
                      [&](size_t a, size_t b2) { return comfortable[a] < comfortable[b2]; });
            // At least 20 points per wrapping column, even when the fixed columns fill the page;
            // the table may then be wider than the page.
            qreal room = std::max(pageWidth - fixed, points(20) * qreal(wrapping.size()));
            for (size_t i = 0; i < wrapping.size(); ++i) {
                // With 300 units for columns asking 60, 150 and 200, the first share is 100 and
                // only 60 is taken; the 240 left give 120 to each of the other two.
                const qreal share = room / qreal(wrapping.size() - i);
                geometry.widths[wrapping[i]] = std::min(comfortable[wrapping[i]], share);
                room -= geometry.widths[wrapping[i]];
            }
        }
        const auto cellHeight = [&](size_t c, const QString& text, const QFontMetricsF& metrics,
                                    const QFont& font) {
            const qreal inner = geometry.widths[c] - 2 * padH;
            // The cheap width test comes first, so a full text layout is made only for cells that
            // really wrap.
            if (!table->columns[qsizetype(c)].wraps || metrics.horizontalAdvance(text) <= inner)
                return metrics.lineSpacing();
            return metrics.lineSpacing() * wrappedLines(font, device, inner, text);
        };
        for (size_t c = 0; c < columns; ++c)
            geometry.headerHeight =
                std::max(geometry.headerHeight,
                         cellHeight(c, table->columns[qsizetype(c)].title, boldMetrics, bold));
        geometry.headerHeight += 2 * padV;
        geometry.rowHeights.reserve(table->rows.size());
        for (const QStringList& row : table->rows) {
            qreal height = plainMetrics.lineSpacing();
            for (size_t c = 0; c < columns; ++c) {
                const QString& text = row.value(qsizetype(c));
                if (table->columns[qsizetype(c)].wraps)
                    height = std::max(height, cellHeight(c, text, plainMetrics, plain));
            }
            geometry.rowHeights.push_back(height + 2 * padV);
        }
    }

    // The pages: a row that does not fit goes whole onto the next page, under the titles.
    std::vector<std::vector<Placed>> pages(1);
    qreal y = 0;
    // Puts a piece at the current height, or at the top of a new page if it does not fit. The test
    // on y lets a piece taller than a page stay on an empty one instead of adding blank pages
    // before it.
    const auto place = [&](Placed::Kind kind, size_t block, size_t row, qreal height) {
        if (y > 0 && y + height > pageHeight) {
            pages.emplace_back();
            y = 0;
        }
        pages.back().push_back({kind, block, row, y, height});
        y += height;
    };
    for (size_t b = 0; b < m_blocks.size(); ++b) {
        if (const auto* line = std::get_if<Line>(&m_blocks[b])) {
            place(Placed::Kind::Line, b, 0, lineHeight(*line));
            continue;
        }
        const TableGeometry& geometry = geometries[b];
        if (y > 0)
            y += tableGap;
        const qreal first = geometry.rowHeights.empty() ? 0 : geometry.rowHeights.front();
        // Keeps the titles with their first row. On a page of 720 units, at 690, titles of 20 and
        // a row of 15 would end at 725, so both go to the next page.
        if (y > 0 && y + geometry.headerHeight + first > pageHeight) {
            pages.emplace_back();
            y = 0;
        }
        place(Placed::Kind::Header, b, 0, geometry.headerHeight);
        for (size_t r = 0; r < geometry.rowHeights.size(); ++r) {
            // The break is made here and not left to place, because the titles have to be placed
            // again before the row.
            if (y + geometry.rowHeights[r] > pageHeight) {
                pages.emplace_back();
                y = 0;
                place(Placed::Kind::Header, b, 0, geometry.headerHeight);
            }
            place(Placed::Kind::Row, b, r, geometry.rowHeights[r]);
        }
        y += tableGap;
    }

    int firstPage = 1;
    int lastPage = static_cast<int>(pages.size());
    // Only a printer can carry a range of pages; for a PDF writer the cast gives null and the
    // whole document is painted. Asking for pages 3 to 9 of 5 paints 3 to 5.
    if (const auto* printer = dynamic_cast<const QPrinter*>(&device);
        printer && printer->printRange() == QPrinter::PageRange && printer->fromPage() > 0) {
        firstPage = std::max(1, printer->fromPage());
        lastPage = std::min(lastPage, std::max(firstPage, printer->toPage()));
    }

    const QPen rule(QColor(160, 160, 160), points(0.4));
    const QColor headerFill(232, 232, 232);
    const int painted = lastPage - firstPage + 1;
    for (int page = firstPage; page <= lastPage; ++page) {
        // Told before each page, counted from 0 within the pages painted, not within the document.
        if (progress)
            progress(page - firstPage, painted);
        // The device already has its first page when painting begins, so asking for one there
        // would leave a blank sheet.
        if (page > firstPage)
            device.newPage();
        for (const Placed& placed : pages[static_cast<size_t>(page - 1)]) {
            if (placed.kind == Placed::Kind::Line) {
                const Line& line = std::get<Line>(m_blocks[placed.block]);
                painter.setFont(fontOf(line.style));
                painter.drawText(QRectF(0, placed.y, pageWidth, placed.height),
                                 Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, line.text);
                continue;
            }
            const Table& table = std::get<Table>(m_blocks[placed.block]);
            const TableGeometry& geometry = geometries[placed.block];
            const bool header = placed.kind == Placed::Kind::Header;
            const qreal width =
                std::accumulate(geometry.widths.begin(), geometry.widths.end(), qreal(0));
            // The fill is painted before the texts, which it would otherwise cover.
            if (header)
                painter.fillRect(QRectF(0, placed.y, width, placed.height), headerFill);
            qreal x = 0;
            for (qsizetype c = 0; c < table.columns.size(); ++c) {
                const Column& column = table.columns[c];
                const QString& text = header ? column.title : table.rows[placed.row].value(c);
                const qreal w = geometry.widths[static_cast<size_t>(c)];
                if (!text.isEmpty()) {
                    painter.setFont(header || column.bold ? bold : plain);
                    QTextOption option(Qt::AlignTop |
                                       (column.alignment & Qt::AlignHorizontal_Mask));
                    // Titles may wrap in any column, while cells wrap only where the row height
                    // was measured for it.
                    option.setWrapMode(column.wraps || header
                                           ? QTextOption::WrapAtWordBoundaryOrAnywhere
                                           : QTextOption::NoWrap);
                    painter.drawText(
                        QRectF(x + padH, placed.y + padV, w - 2 * padH, placed.height - 2 * padV),
                        text, option);
                }
                x += w;
            }
            painter.setPen(rule);
            painter.drawLine(QPointF(0, placed.y + placed.height),
                             QPointF(width, placed.y + placed.height));
            // Rows draw only their lower rule, so the titles add the one that closes the table at
            // the top.
            if (header)
                painter.drawLine(QPointF(0, placed.y), QPointF(width, placed.y));
            // Back to the default black pen; otherwise the next texts would take the grey of the
            // rule.
            painter.setPen(QPen());
        }
        if (pages.size() > 1) {
            painter.setFont(foot);
            painter.setPen(QColor(90, 90, 90));
            const QRectF footer(0, device.height() - footMetrics.lineSpacing(), pageWidth,
                                footMetrics.lineSpacing());
            painter.drawText(footer, Qt::AlignLeft | Qt::AlignBottom, m_title);
            // The total is that of the whole document, so a printed range keeps its real page
            // numbers.
            painter.drawText(footer, Qt::AlignRight | Qt::AlignBottom,
                             QStringLiteral("Page %1 sur %2").arg(page).arg(pages.size()));
            painter.setPen(QPen());
        }
    }
    // The closing call, with both numbers equal, tells the listener that the last page is done.
    if (progress)
        progress(painted, painted);
    return painter.end();
}

// Composes the whole PDF in memory and raises EngineError if painting fails, so the caller gets a
// complete document or none.
QByteArray PrintedDocument::pdf(const Progress& progress) const {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        // The writer lives in an inner block so that it is finished with the buffer before the
        // bytes are returned.
        QPdfWriter writer(&buffer);
        writer.setTitle(m_title);
        writer.setCreator(QStringLiteral("Keskaro"));
        writer.setPageSize(QPageSize(QPageSize::A4));
        // Page size and resolution come before print, which takes its measurements from them. A
        // fine resolution keeps the rounding of widths to whole units negligible.
        writer.setResolution(1200);
        if (!print(writer, progress))
            throw engine::EngineError(QStringLiteral("Le document PDF n'a pas pu être composé."));
    }
    return bytes;
}
