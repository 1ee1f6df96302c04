/*
 * Reads and edits a profile file as a list of text lines. A read loads the file, finds the key's
 * line and converts its value, with the typed readers built on readString(). A write loads the
 * file, changes the lines in memory with Lines::set() and saves the whole list once. Nothing is
 * cached in the object, which holds only the path, so changes made by another program are seen at
 * the next call. ProfileText decides what counts as a section, a key or a value.
 */
#include "Profile.h"

#include "AmountText.h"
#include "AtomicFile.h"
#include "EngineError.h"
#include "ProfileText.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <utility>
#include <vector>

namespace engine {

namespace {
using ProfileText::keyOf;
using ProfileText::sectionName;
using ProfileText::valueOf;

// The test is for null, not empty: a null name is how sectionName() says that the line is no
// section.
bool isSectionLine(const QString& line) {
    return !sectionName(line).isNull();
}
} // namespace

// The file's lines in order, comments and blank ones included, so that saving puts back whatever
// set() did not change. Positions are indexes into this list and hold only until the next
// insertion.
struct Profile::Lines {
    QStringList lines;

    // Index of the first line of the first matching section's body, or -1.
    qsizetype sectionStart(const QString& section) const {
        for (qsizetype i = 0; i < lines.size(); ++i) {
            const QString name = sectionName(lines[i]);
            if (!name.isNull() && name.compare(section, Qt::CaseInsensitive) == 0)
                return i + 1;
        }
        return -1;
    }
    // The end is exclusive: the index of the next section line, or the number of lines when the
    // section is the last one.
    qsizetype sectionEnd(qsizetype start) const {
        qsizetype i = start;
        while (i < lines.size() && !isSectionLine(lines[i]))
            ++i;
        return i;
    }
    // Only the first section of that name is searched. A key that stands only in a later section
    // of the same name is not found, and set() then adds it to the first.
    qsizetype keyLine(const QString& section, const QString& key) const {
        const qsizetype start = sectionStart(section);
        if (start < 0)
            return -1;
        const qsizetype end = sectionEnd(start);
        for (qsizetype i = start; i < end; ++i) {
            const QString k = keyOf(lines[i]);
            if (!k.isNull() && k.compare(key, Qt::CaseInsensitive) == 0)
                return i;
        }
        return -1;
    }
    // Replaces the key's line where it stands, or adds it to its section, or adds the section at
    // the end of the file. A replaced line takes the spelling of the key given here.
    void set(const QString& section, const QString& key, QString value) {
        // A line break inside a value would start a line of its own.
        value.replace(u'\r', u' ').replace(u'\n', u' ');
        const QString line = key + u'=' + value;
        const qsizetype at = keyLine(section, key);
        if (at >= 0) {
            lines[at] = line;
            return;
        }
        const qsizetype start = sectionStart(section);
        if (start < 0) {
            // One blank line sets the new section apart, unless the file is empty or already ends
            // with one.
            if (!lines.isEmpty() && !lines.last().trimmed().isEmpty())
                lines << QString();
            lines << u'[' + section + u']' << line;
            return;
        }
        // After the last non-blank line of the section.
        qsizetype insertAt = sectionEnd(start);
        // With "[A]", "x=1", "", "[B]", start is 1 and the end is 3; the blank line at 2 is
        // stepped over and the new line goes in at 2, so the blank line still separates the
        // sections.
        while (insertAt > start && lines[insertAt - 1].trimmed().isEmpty())
            --insertAt;
        lines.insert(insertAt, line);
    }
};

Profile::Profile(QString path) : m_path(std::move(path)) {}

Profile::Lines Profile::load() const {
    Lines result;
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly))
        return result;
    result.lines = ProfileText::decode(file.readAll());
    return result;
}

void Profile::save(const Lines& lines) const {
    writeFileAtomically(m_path, ProfileText::encode(lines.lines));
}

// The fallback is for an absent key only: "Key=" gives an empty string.
QString Profile::readString(const QString& section, const QString& key,
                            const QString& fallback) const {
    const Lines lines = load();
    const qsizetype at = lines.keyLine(section, key);
    return at < 0 ? fallback : valueOf(lines.lines[at]);
}

bool Profile::hasKey(const QString& section, const QString& key) const {
    return load().keyLine(section, key) >= 0;
}

// An absent key reads as an empty text, which toInt() refuses just as it refuses "12abc"; both
// give the fallback.
int Profile::readInteger(const QString& section, const QString& key, int fallback) const {
    bool ok = false;
    const int value = readString(section, key).toInt(&ok);
    return ok ? value : fallback;
}

// Any whole number but 0 is true. A word such as "true" is not a number and gives the fallback.
bool Profile::readBool(const QString& section, const QString& key, bool fallback) const {
    return readInteger(section, key, fallback ? 1 : 0) != 0;
}

QDate Profile::readDate(const QString& section, const QString& key, const QDate& fallback) const {
    const QDate value = parseShortDate(readString(section, key));
    return value.isValid() ? value : fallback;
}

void Profile::writeString(const QString& section, const QString& key, const QString& value) {
    Lines lines = load();
    lines.set(section, key, value);
    save(lines);
}

// When a key comes twice in the list, the later value replaces the earlier one.
void Profile::writeStrings(const QString& section,
                           const QList<std::pair<QString, QString>>& values) {
    Lines lines = load();
    for (const auto& [key, value] : values)
        lines.set(section, key, value);
    save(lines);
}

void Profile::writeInteger(const QString& section, const QString& key, int value) {
    writeString(section, key, QString::number(value));
}

void Profile::writeBool(const QString& section, const QString& key, bool value) {
    writeString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

void Profile::writeDate(const QString& section, const QString& key, const QDate& value) {
    writeString(section, key, shortDateText(value));
}

// The file is loaded once for the whole list, so the count and the items come from the same state
// of it.
QStringList Profile::readList(const QString& section, const QString& countKey,
                              const QString& prefix) const {
    const Lines lines = load();
    const auto read = [&](const QString& key) {
        const qsizetype at = lines.keyLine(section, key);
        return at < 0 ? QString() : valueOf(lines.lines[at]);
    };
    bool ok = false;
    const int count = read(countKey).toInt(&ok);
    QStringList items;
    // A count past the lines of the file only adds empty items; it is capped so that
    // a damaged count cannot exhaust the memory.
    const int limit = std::min<qsizetype>(count, lines.lines.size() + 1000);
    // A count that is missing or not a number leaves ok false, and one of 0 or less runs no turn:
    // both give an empty list. In a file of 40 lines, a count of 2000000000 stops at 1040. A
    // missing number inside the range gives an empty item, so the others keep their places.
    for (int n = 1; ok && n <= limit; ++n)
        items << read(prefix + QString::number(n));
    return items;
}

// Writing 2 items over 5 leaves the lines of items 3 to 5 in the file; the count of 2 keeps
// readList() from returning them.
void Profile::writeList(const QString& section, const QString& countKey, const QString& prefix,
                        const QStringList& items) {
    Lines lines = load();
    for (qsizetype n = 0; n < items.size(); ++n)
        lines.set(section, prefix + QString::number(n + 1), items[n]);
    lines.set(section, countKey, QString::number(items.size()));
    save(lines);
}

} // namespace engine
