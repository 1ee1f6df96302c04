/*
 * Vets the name of a new account, and copies or deletes the group of files that share an account's
 * base name. filesOfBase alone decides which files belong to a base, and copying and deletion both
 * go through it, so they agree on the group. Copying works file by file and undoes its finished
 * copies when a later one fails; deletion carries on past a file it cannot remove.
 */
#include "AccountFiles.h"

#include "Accounts.h"
#include "AtomicFile.h"
#include "ConflictCopies.h"
#include "EngineError.h"

#include <QDir>
#include <QFile>
#include <algorithm>

namespace engine {

namespace {
QString native(const QString& path) {
    return QDir::toNativeSeparators(path);
}

// An account named "compte" or "Categorie" would have these files in its group, since filesOfBase
// looks only at the base name.
bool isSettingsFile(const QString& name) {
    return name.compare(QStringLiteral("Categorie.ini"), Qt::CaseInsensitive) == 0 ||
           name.compare(QStringLiteral("compte.ini"), Qt::CaseInsensitive) == 0;
}

// The commit comes only after a read has returned 0, so a read error leaves by exception with the
// target uncommitted.
void copyBytes(const QString& source, const QString& target) {
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        throw EngineError(QStringLiteral("Impossible de lire le fichier « %1 » : %2")
                              .arg(native(source), in.errorString()));
    AtomicFile out(target, AtomicFile::Ouverture::Creation);
    char block[2048];
    for (;;) {
        const qint64 read = in.read(block, sizeof block);
        if (read < 0)
            throw EngineError(QStringLiteral("Impossible de lire le fichier « %1 » : %2")
                                  .arg(native(source), in.errorString()));
        if (read == 0)
            break;
        out.write(block, read);
    }
    out.commit();
}
} // namespace

// The tests run in order and the first that fails gives the message.
QString accountNameRefusal(const QString& name, const QStringList& existingAccounts) {
    if (name.trimmed().isEmpty())
        return QStringLiteral("Le nom du compte ne peut pas être vide.");
    if (name.contains(u'/') || name.contains(u'\\') || name.contains(u':'))
        return QStringLiteral("Le nom du compte ne peut contenir ni « / », ni « \\ », ni « : ».");
    // Refused anywhere in the name, so "a..b" is turned down as well.
    if (name.contains(QStringLiteral("..")))
        return QStringLiteral("Le nom du compte ne peut pas contenir « .. ».");
    if (name.contains(u'*') || name.contains(u'?'))
        return QStringLiteral("Le nom du compte ne peut contenir ni « * », ni « ? ».");
    if (std::any_of(name.cbegin(), name.cend(),
                    [](QChar c) { return c.category() == QChar::Other_Control; }))
        return QStringLiteral("Le nom du compte ne peut pas contenir de caractère de contrôle.");
    // Such a name would read as the file of another account (Livret.db as Livret).
    if (name.endsWith(QStringLiteral(".db"), Qt::CaseInsensitive))
        return QStringLiteral("Le nom du compte ne peut pas se terminer par « .db », "
                              "l'extension des fichiers de compte.");
    // Its file would be taken for a sync service's conflict copy, and never listed.
    if (ConflictCopies::match(accountTable(name)))
        return QStringLiteral("Ce nom est celui que les services de synchronisation donnent à "
                              "leurs copies en conflit : choisissez-en un autre.");
    for (const QString& existing : existingAccounts) {
        if (existing.compare(name, Qt::CaseInsensitive) == 0)
            return QStringLiteral("Le compte %1 existe déjà").arg(name);
    }
    return {};
}

QStringList filesOfBase(const QString& folder, const QString& base) {
    const QStringList entries =
        QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    QStringList found;
    for (const QString& entry : entries) {
        // With base "Courant" (7 characters) an entry needs at least 9, with a dot at index 7:
        // "Courant." and "Courant2.DB" are passed over. The size is tested first so that at()
        // stays in range.
        if (entry.size() <= base.size() + 1 || entry.at(base.size()) != u'.')
            continue;
        if (entry.left(base.size()).compare(base, Qt::CaseInsensitive) != 0)
            continue;
        // "Courant.old.DB" leaves "old.DB" after the base "Courant"; its dot shows that the file
        // belongs to the base "Courant.old".
        if (!entry.mid(base.size() + 1).contains(u'.'))
            found << entry;
    }
    return found;
}

void copyAccountFile(const QString& modelFolder, const QString& modelBase,
                     const QString& targetBasePath) {
    const QStringList models = filesOfBase(modelFolder, modelBase);
    const bool hasTable = std::any_of(models.cbegin(), models.cend(), [](const QString& name) {
        return name.endsWith(QStringLiteral(".db"), Qt::CaseInsensitive);
    });
    if (!hasTable)
        throw EngineError(QStringLiteral("Le modèle de compte « %1 » est introuvable.")
                              .arg(native(QDir(modelFolder).filePath(modelBase + ".DB"))),
                          EngineError::Kind::Missing);
    QStringList written;
    try {
        for (const QString& model : models) {
            // The dot and the extension keep the model's own case: "CompteModel.DB" less its
            // 11-character base gives ".DB".
            const QString target = targetBasePath + model.mid(modelBase.size());
            copyBytes(QDir(modelFolder).filePath(model), target);
            // Listed only once its copy is committed, so the clean-up below leaves alone the
            // target whose copy failed.
            written << target;
        }
    } catch (...) {
        for (const QString& target : written)
            QFile::remove(target);
        throw;
    }
}

QStringList removeAccount(const QString& folder, const QString& account) {
    QStringList deleted;
    const QDir dir(folder);
    for (const QString& name : filesOfBase(folder, account)) {
        // The settings test comes first, so remove() is never called on those files.
        if (!isSettingsFile(name) && QFile::remove(dir.filePath(name)))
            deleted << name;
    }
    return deleted;
}

} // namespace engine
