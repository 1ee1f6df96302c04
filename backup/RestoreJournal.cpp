/*
 * Turns the plan of a restore into JSON and back, so that a switch cut short can be finished by a
 * later run. toJson() is written to disk before the first rename, and fromJson() rebuilds the same
 * lists in the same order. Reading accepts the plan whole or throws, so the renames never start
 * from part of a journal.
 */
#include "RestoreJournal.h"

#include "EngineError.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>

namespace engine::Backups::detail {

namespace {

const QString FormatRestauration = QStringLiteral("Keskaro restauration");

// A path relative to the data folder that stays inside it: the journal's renames must
// never reach a file elsewhere, whatever the journal says.
bool insideDataFolder(const QString& path) {
    // The colon rules out Windows drive prefixes such as "C:", and the backslash a second
    // separator that the split below would not see.
    if (path.isEmpty() || path.startsWith(u'/') || path.contains(u'\\') || path.contains(u':') ||
        std::any_of(path.cbegin(), path.cend(), [](QChar c) { return c.unicode() < 32; }))
        return false;
    // Empty parts are kept by the split, so "a//b" and "a/" are refused along with "a/../b".
    const QStringList parts = path.split(u'/');
    return std::none_of(parts.cbegin(), parts.cend(), [](const QString& part) {
        return part.isEmpty() || part == u'.' || part == QStringLiteral("..");
    });
}

} // namespace

QByteArray RestoreJournal::toJson() const {
    QJsonArray install;
    for (const Installer& i : installer)
        install.append(QJsonObject{{QStringLiteral("source"), i.source},
                                   {QStringLiteral("cible"), i.cible},
                                   {QStringLiteral("existait"), i.existait}});
    return QJsonDocument(
               QJsonObject{{QStringLiteral("format"), FormatRestauration},
                           {QStringLiteral("sauvegarde"), nom},
                           {QStringLiteral("installer"), install},
                           {QStringLiteral("retirer"), QJsonArray::fromStringList(retirer)}})
        .toJson(QJsonDocument::Indented);
}

RestoreJournal RestoreJournal::fromJson(const QByteArray& bytes, const QString& path) {
    // Bytes that are not JSON give an empty object, whose missing format then fails the test on
    // the next line.
    const QJsonObject root = QJsonDocument::fromJson(bytes).object();
    bool ok = root.value(QStringLiteral("format")).toString() == FormatRestauration;
    RestoreJournal journal;
    journal.nom = root.value(QStringLiteral("sauvegarde")).toString();
    for (const auto& v : root.value(QStringLiteral("installer")).toArray()) {
        const QJsonObject o = v.toObject();
        journal.installer.append({o.value(QStringLiteral("source")).toString(),
                                  o.value(QStringLiteral("cible")).toString(),
                                  o.value(QStringLiteral("existait")).toBool()});
        // A missing or non-text path reads as an empty string, which insideDataFolder() refuses.
        // Once false, ok stays false through the later entries.
        ok = ok && insideDataFolder(journal.installer.last().source) &&
             insideDataFolder(journal.installer.last().cible);
    }
    for (const auto& v : root.value(QStringLiteral("retirer")).toArray()) {
        journal.retirer << v.toString();
        ok = ok && insideDataFolder(journal.retirer.last());
    }
    if (!ok)
        throw EngineError(QStringLiteral("Le journal de restauration « %1 » est illisible : "
                                         "la restauration interrompue ne peut pas être reprise.")
                              .arg(QDir::toNativeSeparators(path)));
    return journal;
}

} // namespace engine::Backups::detail
