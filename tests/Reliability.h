#pragma once

// Small checks shared by the crash, full-disk, bad-file and concurrency tests.

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QString>
#include <SQLiteCpp/SQLiteCpp.h>

namespace reliability {

// A program started by the tests, built beside them.
inline QString helper(const QString& name) {
    return qEnvironmentVariable("KESKARO_TEST_HELPERS") + u'/' + name;
}

// Every table file under a folder, sub-folders included.
inline QStringList tableFiles(const QString& folder) {
    QStringList files;
    QDirIterator it(folder, {QStringLiteral("*.DB"), QStringLiteral("*.db")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    files.sort();
    return files;
}

// "ok" when SQLite finds the file sound, else what it found.
inline QString integrity(const QString& file) {
    try {
        SQLite::Database db(file.toStdString(), SQLite::OPEN_READWRITE);
        return QString::fromStdString(db.execAndGet("PRAGMA integrity_check").getString());
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    }
}

// The bytes of every file under a folder, by relative path, to see that nothing changed.
inline QMap<QString, QByteArray> snapshot(const QString& folder) {
    QMap<QString, QByteArray> files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            files.insert(QDir(folder).relativeFilePath(path),
                         QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256));
        else
            files.insert(QDir(folder).relativeFilePath(path), QByteArray("unreadable"));
    }
    return files;
}

inline QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline bool writeAll(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(bytes) == bytes.size();
}

} // namespace reliability
