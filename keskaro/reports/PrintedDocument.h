#pragma once

#include <QByteArray>
#include <QFont>
#include <QList>
#include <QString>
#include <QStringList>
#include <Qt>
#include <functional>
#include <variant>
#include <vector>

class QAbstractItemModel;
class QPagedPaintDevice;

// A document that Keskaro prints or exports as PDF, laid out the same way for both: one
// sans-serif font, A4 or the printer's paper with the same margins, lines of text and at
// most a few tables. A table's columns take the width of their content (a date or an amount
// is never broken), the columns that may wrap share what is left; a row never splits across
// pages and the table's titles come again at the top of each page. A document of several
// pages carries its title and "Page n sur N" at the foot of each.
class PrintedDocument {
public:
    enum class Style { Plain, Bold, Title };
    struct Column {
        QString title;
        Qt::Alignment alignment = Qt::AlignLeft;
        bool wraps = false; // may break into several lines (a description, a name)
        bool bold = false;
    };

    explicit PrintedDocument(QString title, qreal pointSize = 8);

    // The font of every printed document.
    static QFont font(qreal pointSize, bool bold = false);

    void addLine(const QString& text, Style style = Style::Plain);
    // Starts a table; the rows added next go into it.
    void addTable(QList<Column> columns);
    void addRow(QStringList cells);
    // A table of every row of a model as a grid shows it, its titles from the model's
    // header; `shape` sets each column's alignment, wrapping and weight.
    void addTable(const QAbstractItemModel& model,
                  const std::function<void(int column, Column& format)>& shape);

    const QString& title() const { return m_title; }
    // The text, a line per line of text or table row, the cells separated by tabs.
    QString toPlainText() const;

    // Told before each page is painted: its place (from 0) among the pages painted, and their
    // count; then once more with the count, when all are.
    using Progress = std::function<void(int page, int pages)>;

    // Paints every page (those chosen in the print dialog, on a printer) with the margins of
    // Keskaro's documents. False when the device cannot be painted on.
    bool print(QPagedPaintDevice& device, const Progress& progress = {}) const;
    // The document as a PDF file on A4 pages. Raises EngineError when it cannot be made.
    QByteArray pdf(const Progress& progress = {}) const;

private:
    struct Line {
        QString text;
        Style style;
    };
    struct Table {
        QList<Column> columns;
        std::vector<QStringList> rows;
    };
    QString m_title;
    qreal m_pointSize;
    std::vector<std::variant<Line, Table>> m_blocks;
};
