#include "EngineError.h"
#include "FuzzTargets.h"
#include "Profile.h"
#include "StatementChecks.h"
#include "Windows1252.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <utility>

namespace fuzz {

namespace {

// The sections and keys that a settings file names, as a reader of it would ask for them.
QList<std::pair<QString, QString>> namesIn(const QByteArray& bytes) {
    const QString text = bytes.startsWith("\xEF\xBB\xBF") ? QString::fromUtf8(bytes.mid(3))
                                                          : engine::Windows1252::decode(bytes);
    QList<std::pair<QString, QString>> names;
    QString section;
    for (QString line : text.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")))) {
        line = line.trimmed();
        if (line.startsWith(u'[') && line.indexOf(u']') > 0) {
            section = line.mid(1, line.indexOf(u']') - 1).trimmed();
        } else if (!line.startsWith(u';') && line.contains(u'=')) {
            names.append({section, line.left(line.indexOf(u'=')).trimmed()});
        }
        if (names.size() >= 12)
            break;
    }
    names.append({QStringLiteral("VerifAuto"), QStringLiteral("Seuil")});
    return names;
}

} // namespace

// The settings files (perso.ini and the like), Windows-1252 or UTF-8 with its mark, as a
// user may have edited them: every read answers, and a write changes its key only.
int settings(const std::uint8_t* data, std::size_t size) {
    // In memory where the system has it: every write of a settings file is flushed.
    static QTemporaryDir folder((QFileInfo(QStringLiteral("/dev/shm")).isWritable()
                                     ? QStringLiteral("/dev/shm")
                                     : QDir::tempPath()) +
                                QStringLiteral("/keskaro-fuzz-XXXXXX"));
    const QString path = folder.filePath(QStringLiteral("perso.ini"));
    const QByteArray bytes = bytesOf(data, size);
    {
        QFile file(path);
        require(file.open(QIODevice::WriteOnly | QIODevice::Truncate), "the file can be written");
        file.write(bytes);
    }
    engine::Profile profile(path);
    const QList<std::pair<QString, QString>> names = namesIn(bytes);
    QStringList before;
    for (const auto& [section, key] : names) {
        before << profile.readString(section, key);
        profile.readInteger(section, key, 7);
        profile.readBool(section, key, false);
        profile.readDate(section, key, QDate(2000, 1, 1));
        require(profile.hasKey(section, key) || before.last().isEmpty(),
                "a key without a line reads empty");
    }
    profile.readList(names.first().first, QStringLiteral("Nombre"), QStringLiteral("Compte"));

    const QString section = names.first().first;
    const QString key = QStringLiteral("CleFuzz");
    const QString value = QStringLiteral("Valeur été ☃");
    try {
        profile.writeString(section, key, value);
    } catch (const engine::EngineError&) {
        return 0; // a section name that no line can hold
    }
    require(profile.readString(section, key) == value, "a written value reads back");
    for (qsizetype i = 0; i < names.size(); ++i) {
        const auto& [s, k] = names[i];
        if (k.compare(key, Qt::CaseInsensitive) == 0)
            continue;
        require(profile.readString(s, k) == before[i],
                "a write leaves the other keys as they were");
    }
    return 0;
}

} // namespace fuzz
