/*
 * Recognises conflict copies by their file names, finds them in the data folder and moves them
 * aside. match works on the name alone and fills in what the name tells; addFrom adds the location
 * for find, and setAside relies on that location to rebuild the same sub-folder elsewhere.
 */
#include "ConflictCopies.h"

#include "EngineError.h"
#include "Privacy.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>

namespace engine::ConflictCopies {

namespace {

// Each pattern captures the base name, the date and the extension, by name.
struct Pattern {
    QRegularExpression expression;
    // Must fit the form of the date group in the same pattern, as match hands both to
    // QDate::fromString.
    const char* dateFormat;
};

// Built on the first call and kept, since match runs for each ".db" file that a listing of
// accounts meets.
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

// The copies directly in root/sub ("" for root itself).
void addFrom(const QString& root, const QString& sub, QList<ConflictCopy>* found) {
    const QDir dir(sub.isEmpty() ? root : QDir(root).filePath(sub));
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden, QDir::Name)) {
        if (std::optional<ConflictCopy> copy = match(name)) {
            copy->fichier = dir.filePath(name);
            // The path of the original, not of the copy: in "Compte" it is "Compte/Courant.DB",
            // and in the root just "perso.ini".
            copy->chemin = sub.isEmpty() ? copy->original : sub + u'/' + copy->original;
            found->append(*copy);
        }
    }
}

} // namespace

// The first pattern that fits wins. "Courant.sync-conflict-20261215-101500-ABCDEFG.DB" gives table
// "Courant", original "Courant.DB" and the date 15 December 2026. Nothing is looked up on disk, so
// the original need not exist.
std::optional<ConflictCopy> match(const QString& fileName) {
    for (const Pattern& pattern : patterns()) {
        const QRegularExpressionMatch m = pattern.expression.match(fileName);
        if (!m.hasMatch())
            continue;
        ConflictCopy copy;
        copy.table = m.captured(u"base");
        copy.original = copy.table + m.captured(u"ext");
        // Digits that form no real date, such as 20261340, still fit the pattern: the file counts
        // as a copy, with an invalid date.
        copy.date = QDate::fromString(m.captured(u"date"), QString::fromLatin1(pattern.dateFormat));
        return copy;
    }
    return std::nullopt;
}

QList<ConflictCopy> find(const QString& dataFolder) {
    QList<ConflictCopy> found;
    // Three folders are read, without going deeper. The results are sorted by name within each
    // folder, not across them.
    for (const QString& sub :
         {QString(), QStringLiteral("Compte"), QStringLiteral("Compte/Categorie")})
        addFrom(dataFolder, sub, &found);
    return found;
}

ConflictCopy setAside(const ConflictCopy& copy, const QString& asideFolder) {
    ConflictCopy moved = copy;
    // "Compte/Courant.DB" gives "Compte"; a file of the root gives ".", and then goes directly
    // into asideFolder.
    const QString sub = QFileInfo(copy.chemin).path();
    const QDir target(sub == QStringLiteral(".") ? asideFolder : QDir(asideFolder).filePath(sub));
    // The copy keeps its own file name, conflict mark included, so match still recognises it in
    // its new place.
    moved.fichier = target.filePath(QFileInfo(copy.fichier).fileName());
    const auto failure = [&](const QString& why) {
        return EngineError(QStringLiteral("Impossible de mettre de côté la copie en conflit « %1 » "
                                          "dans « %2 » : %3.")
                               .arg(QDir::toNativeSeparators(copy.fichier),
                                    QDir::toNativeSeparators(target.path()), why));
    };
    if (!Privacy::makeFolder(asideFolder) || !Privacy::makeFolder(target.path()))
        throw failure(QStringLiteral("le dossier ne peut pas être créé"));
    // Checked before the move so that an earlier copy set aside under this name stays, and the
    // user is told why.
    if (QFileInfo::exists(moved.fichier))
        throw failure(QStringLiteral("une copie du même nom y est déjà"));
    // A rename keeps the copy's date, which the choice of its merge's base reads.
    QFile file(copy.fichier);
    if (!file.rename(moved.fichier))
        throw failure(file.errorString());
    return moved;
}

} // namespace engine::ConflictCopies
