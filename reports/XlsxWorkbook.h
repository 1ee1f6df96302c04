#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <memory>
#include <vector>

namespace engine {

// A spreadsheet file (.xlsx) of one sheet, written row by row: a text stays a text whatever
// it looks like ("0612345678", "12/05", "1,5", "=A1"), an amount is a number shown with two
// decimals and the euro sign, a day is a date shown dd/mm/yyyy. The header row is bold,
// with a filter, and the rows above it and itself stay in view while the sheet scrolls.
// Raises EngineError with a French message when the file cannot be made.
class XlsxWorkbook {
public:
    explicit XlsxWorkbook(const QString& sheetName);
    ~XlsxWorkbook();
    XlsxWorkbook(const XlsxWorkbook&) = delete;
    XlsxWorkbook& operator=(const XlsxWorkbook&) = delete;

    XlsxWorkbook& text(QStringView text);
    XlsxWorkbook& textUtf8(QByteArrayView utf8);
    XlsxWorkbook& label(QStringView text); // bold
    XlsxWorkbook& amount(double euros);
    XlsxWorkbook& date(const QDate& day); // an invalid day gives an empty cell
    XlsxWorkbook& empty();
    void endRow();

    // The titles of the list that follows; its rows start on the next row.
    void headerRow(const QStringList& titles);
    // After the list: a bold row with the label in labelColumn and, in each of
    // amountColumns, the sum of the list's rows (a formula, with its value).
    void totalRow(int labelColumn, const QString& label, const QList<int>& amountColumns);

    // Closes the workbook and gives the bytes of the file.
    QByteArray bytes();

private:
    struct State;
    void cellWritten(int column, qsizetype characters);
    std::unique_ptr<State> m_state;
};

} // namespace engine
