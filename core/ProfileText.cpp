/*
 * Turns a profile's bytes into lines and back, and splits a single line into section, key or
 * value. The line functions work on one line without context, and null is their answer for "not
 * this kind of line".
 */
#include "ProfileText.h"

#include "Windows1252.h"

namespace engine::ProfileText {

namespace {
const QByteArray Utf8Bom("\xEF\xBB\xBF");
} // namespace

QStringList decode(const QByteArray& bytes) {
    QString text = bytes.startsWith(Utf8Bom) ? QString::fromUtf8(bytes.mid(Utf8Bom.size()))
                                             : Windows1252::decode(bytes);
    // CR LF goes first, otherwise each one would turn into two line ends.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    QStringList lines;
    if (!text.isEmpty())
        lines = text.split(u'\n');
    // encode() ends the last line too; without this, each load and save would add a blank line.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

QByteArray encode(const QStringList& lines) {
    const QString text = lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
    return Windows1252::canEncode(text) ? Windows1252::encode(text) : Utf8Bom + text.toUtf8();
}

QString sectionName(const QString& line) {
    const QString t = line.trimmed();
    if (t.startsWith(u'[')) {
        const qsizetype close = t.indexOf(u']');
        if (close > 0)
            return t.mid(1, close - 1).trimmed();
    }
    return {};
}

QString keyOf(const QString& line) {
    const QString t = line.trimmed();
    if (t.isEmpty() || t.startsWith(u';') || t.startsWith(u'['))
        return {};
    // The first "=" divides the line: "a=b=c" has the key "a" and the value "b=c".
    const qsizetype eq = t.indexOf(u'=');
    if (eq < 0)
        return {};
    return t.left(eq).trimmed();
}

// Meant for a line that keyOf() accepted: without "=", the whole line would come back.
QString valueOf(const QString& line) {
    QString value = line.mid(line.indexOf(u'=') + 1).trimmed();
    if (value.isNull())
        value = QStringLiteral("");
    return value;
}

} // namespace engine::ProfileText
