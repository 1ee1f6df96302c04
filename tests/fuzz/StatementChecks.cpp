/*
 * Holds the checks shared by the targets that read bank statements. The caller counts, from the
 * decoded text, the most bank lines it could hold, and checkStatement holds the reader's result to
 * that bound, to the text's line count and to the engine's own limits.
 */
#include "StatementChecks.h"

#include "BankText.h"
#include "FuzzTargets.h"
#include "ReadLimits.h"

#include <QRegularExpression>

namespace fuzz {

QByteArray bytesOf(const std::uint8_t* data, std::size_t size) {
    // A copy: the readers may keep views into what they are given.
    return QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));
}

void checkStatement(const engine::StatementFile& file, const QString& text, qsizetype bound) {
    // An upper bound, not an exact count: "\r\n" counts twice, so "a\r\nb" gives 3 for two lines.
    const qsizetype physicalLines = text.count(u'\n') + text.count(u'\r') + 1;
    qsizetype total = 0;
    for (const engine::AccountStatement& statement : file.releves) {
        total += qsizetype(statement.lignes.size());
        for (const engine::BankLine& line : statement.lignes) {
            require(line.date.isValid(), "a bank line has a valid date");
            require(line.ligne >= 1 && line.ligne <= physicalLines,
                    "a bank line's number is a line of the file");
            const QString written = engine::BankText::texteMontant(line.centimes);
            require(engine::BankText::readCents(written) == line.centimes,
                    "an amount reads back from the text written for it");
        }
        // Applies only when both ends are valid dates, and OFX is exempt.
        require(!statement.debut.isValid() || !statement.fin.isValid() ||
                    statement.debut <= statement.fin || file.format == engine::StatementFormat::Ofx,
                "a period read from the lines does not end before it starts");
    }
    // The total runs over all statements, since bound is counted on the whole text.
    require(total <= bound, "a file gives no more bank lines than it holds");
    require(total <= engine::ReadLimits::Operations &&
                qsizetype(file.releves.size()) <= engine::ReadLimits::Statements,
            "a file read keeps within the reading bounds");
}

qsizetype countTag(const QString& text, const QString& tag) {
    // The tag itself, not a longer one that starts alike (STMTTRN, not STMTTRNRS).
    const QRegularExpression opening(QStringLiteral("<\\s*") + QRegularExpression::escape(tag) +
                                         QStringLiteral("(?![A-Za-z0-9_.:-])"),
                                     QRegularExpression::CaseInsensitiveOption);
    // Blanks after "<" are accepted, but closing tags are not counted, because "/" stands before
    // their name.
    return text.count(opening);
}

} // namespace fuzz
