/*
 * Lists the accounts of a folder and turns names into files. An account is a ".db" file that is
 * not a conflict copy; accountTable and nomCompte convert between its name and its file name.
 * resolveTableFile takes a freer table name, checks its text before it looks at the disk, then
 * follows it folder by folder through findEntry.
 */
#include "Accounts.h"

#include "ConflictCopies.h"
#include "EngineError.h"

#include <QCollator>
#include <QDir>
#include <QFileInfo>
#include <algorithm>

namespace engine {

QStringList accountFiles(const QString& folder) {
    QDir dir(folder);
    QStringList files;
    const auto entries = dir.entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : entries) {
        // A sync service's conflict copy of an account is no account of its own.
        if (name.size() > 3 && name.endsWith(QStringLiteral(".db"), Qt::CaseInsensitive) &&
            !ConflictCopies::match(name))
            files << name;
    }
    // Names that the collator holds equal, such as "courant.db" and "Courant.DB", are then ordered
    // by plain comparison, so the result does not depend on the order of the listing.
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(files.begin(), files.end(), [&](const QString& a, const QString& b) {
        const int c = collator.compare(a, b);
        return c != 0 ? c < 0 : a < b;
    });
    return files;
}

QStringList accountNames(const QString& folder) {
    QStringList names = accountFiles(folder);
    for (QString& name : names)
        name = nomCompte(name);
    return names;
}

// The ending is added even to a name that has one: "Livret.db" gives "Livret.db.DB", from which
// nomCompte takes off one ending and gives "Livret.db" back.
QString accountTable(const QString& account) {
    return account + QStringLiteral(".DB");
}

QString nomCompte(const QString& fileName) {
    return fileName.endsWith(QStringLiteral(".db"), Qt::CaseInsensitive) ? fileName.chopped(3)
                                                                         : fileName;
}

namespace {
// The exact name wins when it exists and is of the wanted kind; otherwise the first entry that
// differs only in case is taken. An empty result means that there is none.
QString findEntry(const QDir& dir, const QString& name, QDir::Filters kind) {
    if (dir.exists(name) && QFileInfo(dir.filePath(name)).isDir() == (kind == QDir::Dirs))
        return name;
    const auto entries = dir.entryList(kind | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return entry;
    }
    return {};
}
} // namespace

QString resolveTableFile(const QString& folder, const QString& tableName) {
    const auto refuse = [&]() {
        return EngineError(QStringLiteral("Nom de table incorrect : « %1 ».").arg(tableName),
                           EngineError::Kind::RefusedInput);
    };
    QString name = tableName;
    name.replace(u'\\', u'/');
    if (name.trimmed().isEmpty() || name.startsWith(u'/') || name.contains(u':'))
        throw refuse();
    if (std::any_of(name.cbegin(), name.cend(), [](QChar c) { return c.unicode() < 32; }))
        throw refuse();
    // An empty part comes from a doubled or a trailing slash ("a//b", "a/") and is refused like
    // "." and "..".
    QStringList parts = name.split(u'/');
    for (const QString& part : parts) {
        if (part.isEmpty() || part == QStringLiteral(".") || part == QStringLiteral(".."))
            throw refuse();
    }
    // A reference into the list, so the ending is added to the part that the loop below looks up:
    // "Categorie\Categorie" becomes "Categorie", "Categorie.DB".
    QString& last = parts.last();
    if (!last.endsWith(QStringLiteral(".db"), Qt::CaseInsensitive))
        last += QStringLiteral(".DB");

    QDir dir(folder);
    if (!dir.exists())
        throw EngineError(
            QStringLiteral("Le dossier « %1 » n'existe pas.").arg(QDir::toNativeSeparators(folder)),
            EngineError::Kind::Missing);
    // Each part but the last must be a folder, which dir then enters; the last must be a file and
    // ends the walk.
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const bool isFile = i == parts.size() - 1;
        const QString found = findEntry(dir, parts[i], isFile ? QDir::Files : QDir::Dirs);
        if (found.isEmpty())
            throw EngineError(QStringLiteral("La table « %1 » n'existe pas dans le dossier « %2 ».")
                                  .arg(tableName, QDir::toNativeSeparators(folder)),
                              EngineError::Kind::Missing);
        if (isFile)
            return dir.absoluteFilePath(found);
        dir.cd(found);
    }
    // Not reached: split gives at least one part, and the last part either returns or throws.
    return {};
}

} // namespace engine
