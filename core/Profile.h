#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <utility>

namespace engine {

// A Windows-style profile file ([Section] then Key=Value lines).
// Sections and keys match without regard to case; the first match wins. Every read
// goes to the file as it is now; every write replaces the file at once through a
// new file, so a reader never sees half a file. Lines that no program uses are kept.
// The file is Windows-1252; when a value holds a character that Windows-1252 cannot
// hold, the file is written as UTF-8 with a byte order mark instead, and readers
// take both. A missing file reads as empty; writing creates it if its folder exists.
class Profile {
public:
    explicit Profile(QString path);
    const QString& path() const { return m_path; }

    QString readString(const QString& section, const QString& key,
                       const QString& fallback = {}) const;
    int readInteger(const QString& section, const QString& key, int fallback) const;
    bool readBool(const QString& section, const QString& key, bool fallback) const;
    QDate readDate(const QString& section, const QString& key, const QDate& fallback) const;
    bool hasKey(const QString& section, const QString& key) const;

    // Each write raises EngineError when the file cannot be written.
    void writeString(const QString& section, const QString& key, const QString& value);
    void writeInteger(const QString& section, const QString& key, int value);
    void writeBool(const QString& section, const QString& key, bool value);
    void writeDate(const QString& section, const QString& key, const QDate& value);
    // Writes several keys of one section, in order, in one replacement of the file.
    void writeStrings(const QString& section, const QList<std::pair<QString, QString>>& values);

    // Numbered lists: countKey holds n, prefix + 1 .. prefix + n the items.
    QStringList readList(const QString& section, const QString& countKey,
                         const QString& prefix) const;
    // Writes items under prefix + 1, 2, ... then the count, in one replacement of the file.
    void writeList(const QString& section, const QString& countKey, const QString& prefix,
                   const QStringList& items);

private:
    struct Lines;
    Lines load() const;
    void save(const Lines& lines) const;
    QString m_path;
};

} // namespace engine
