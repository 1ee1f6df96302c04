/*
 * Finds the copies that file synchronisers leave beside a database or ini file when two versions
 * clash. find lists three folders, and match tests each name against the patterns and works out
 * which file it is a copy of. Only names are examined; no file is opened or changed.
 */
#include "ConflictCopies.h"

#include <QDir>
#include <QRegularExpression>
#include <algorithm>

namespace engine::ConflictCopies {

namespace {

// Each pattern captures the base name, the date and the extension, by name.
struct Pattern {
    QRegularExpression expression;
    // Must fit the digits captured by the date group of the same pattern.
    const char* dateFormat;
};

// Built once, at the first call, then shared. Patterns are tried in this order and the first match
// wins.
const QList<Pattern>& patterns() {
    static const auto options = QRegularExpression::CaseInsensitiveOption;
    static const QList<Pattern> all{
        // Syncthing: Courant.sync-conflict-20261215-101500-ABCDEFG.DB
        {QRegularExpression(QStringLiteral("^(?<base>.+)\\.sync-conflict-(?<date>\\d{8})-\\d{6}"
                                           "-[0-9A-Z]+(?<ext>\\.(?:db|ini))$"),
                            options),
         "yyyyMMdd"},
        // Dropbox, in English or French, with or without the computer's name:
        // Courant (Ordinateur's conflicted copy 2026-12-15).DB,
        // Courant (copie en conflit 2026-12-15).DB; Nextcloud's newer form is alike.
        {QRegularExpression(QStringLiteral("^(?<base>.+?) \\([^()]*(?:conflicted copy|copie en "
                                           "conflit)[^()]*?(?<date>\\d{4}-\\d{2}-\\d{2})"
                                           "(?: \\(\\d+\\))?[^()]*\\)(?<ext>\\.(?:db|ini))$"),
                            options),
         "yyyy-MM-dd"},
        // Nextcloud: Courant_conflict-20261215-101500.DB
        {QRegularExpression(QStringLiteral("^(?<base>.+)_conflict-(?<date>\\d{8})-\\d{6}"
                                           "(?<ext>\\.(?:db|ini))$"),
                            options),
         "yyyyMMdd"},
    };
    return all;
}

void addFrom(const QString& folder, QList<ConflictCopy>* found) {
    const QDir dir(folder);
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden, QDir::Name)) {
        if (std::optional<ConflictCopy> copy = match(name)) {
            // match sees only a name, so the full path is added here.
            copy->fichier = dir.filePath(name);
            found->append(*copy);
        }
    }
}

} // namespace

std::optional<ConflictCopy> match(const QString& fileName) {
    for (const Pattern& pattern : patterns()) {
        const QRegularExpressionMatch m = pattern.expression.match(fileName);
        if (!m.hasMatch())
            continue;
        ConflictCopy copy;
        copy.table = m.captured(u"base");
        copy.original = copy.table + m.captured(u"ext");
        // Digits that form no real date, such as 20261345, still match and leave an invalid QDate.
        copy.date = QDate::fromString(m.captured(u"date"), QString::fromLatin1(pattern.dateFormat));
        return copy;
    }
    return std::nullopt;
}

QList<ConflictCopy> find(const QString& dataFolder) {
    QList<ConflictCopy> found;
    const QDir data(dataFolder);
    // Subfolders are not searched, so each folder is named here. One that does not exist adds
    // nothing.
    addFrom(data.path(), &found);
    addFrom(data.filePath(QStringLiteral("Compte")), &found);
    addFrom(data.filePath(QStringLiteral("Compte/Categorie")), &found);
    return found;
}

} // namespace engine::ConflictCopies
