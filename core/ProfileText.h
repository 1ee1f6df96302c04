#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// How a profile file's bytes are read and written, and what each of its lines is: the one
// rule that Profile reads and writes by, and that whatever else reads such a file (the
// merge of two computers' settings) must follow, or a file would read otherwise there.
namespace engine::ProfileText {

// The lines of the file: UTF-8 after a byte order mark, Windows-1252 otherwise; CR LF, CR
// and LF all end a line; a last empty line is no line.
QStringList decode(const QByteArray& bytes);
// The file for these lines: CR LF after each, Windows-1252 when it holds every character,
// UTF-8 with a byte order mark otherwise.
QByteArray encode(const QStringList& lines);

// The name of a "[Section]" line, trimmed; a null string for any other line.
QString sectionName(const QString& line);
// The key of a "key=value" line, trimmed; a null string for a comment, a section or a line
// without "=".
QString keyOf(const QString& line);
// The value of a "key=value" line, trimmed (empty, never null, when there is none).
QString valueOf(const QString& line);

} // namespace engine::ProfileText
