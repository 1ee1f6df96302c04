#pragma once

#include <QString>
#include <QtGlobal>

// The bounds past which a bank file is refused rather than read: each far above what a
// real statement holds, so that only a broken or hostile file meets one, and low enough
// that reading stays quick and small whatever the file holds.
namespace engine::ReadLimits {

// Bytes of a file. A year of a busy account is under 1 MB in OFX, the most verbose format
// (about 300 bytes an operation); 50 MiB hold 170,000 OFX operations.
inline constexpr qint64 FileSize = qint64(50) * 1024 * 1024;

// Characters of one QIF line or one CSV record (quoted line ends included). A bank's line
// is under 500 characters, its longest labels a few hundred: a hundred times that still
// keeps the work on one line (its cells, its patterns) under a millisecond.
inline constexpr qsizetype LineLength = qsizetype(64) * 1024;

// Characters of the text of one OFX element, and of one tag. OFX 1 files may hold the whole
// statement on one line, so the line is not bounded there; a value (NAME, MEMO) is under
// 300 characters.
inline constexpr qsizetype ValueLength = qsizetype(64) * 1024;

// Elements open inside one another in an OFX file. Statements nest about ten aggregates
// deep; OFX 1 leaves values unclosed, and those with text never count, but an empty one
// stays open until its aggregate ends: a few of those add to the count.
inline constexpr int Depth = 64;

// Operations in one file, all accounts together; for a CSV file, its lines that are not
// blank. Twenty years of an account hold about 200,000 operations.
inline constexpr int Operations = 500'000;

// Bank accounts in one file. A bank exports one person's few accounts, a business a few
// dozen.
inline constexpr int Statements = 1'000;

// Cells in one CSV line. Banks write under 20 columns.
inline constexpr int Columns = 1'000;

// Cells of a CSV file, its lines together, held in memory once cut (each some 50 bytes).
// 200,000 lines of a dozen columns make 2.4 million; without this bound, a file of
// near-empty wide lines would hold 50 million.
inline constexpr int Cells = 10'000'000;

// A bound as messages write it: "65 536", "500 000".
inline QString text(qint64 bound) {
    QString digits = QString::number(bound);
    for (qsizetype at = digits.size() - 3; at > 0; at -= 3)
        digits.insert(at, QChar(0x00A0));
    return digits;
}

} // namespace engine::ReadLimits
