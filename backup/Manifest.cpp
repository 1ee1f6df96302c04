/*
 * Writes a copy's manifest as JSON and reads it back, holding what it reads to strict rules.
 * Reading is all or nothing: one bad number, path, digest, identity or date makes the whole result
 * empty, so a caller never gets a manifest with some files missing from its list. Numbers pass
 * through countOf(), file paths through acceptedPath() and the exchange part through
 * exchangeFromJson(), while formatVersionOf() looks only at the format and its version. What
 * toJson() leaves out when empty or false, fromJson() takes as empty or false, so the two must
 * change together.
 */
#include "Manifest.h"

#include "BackupInternals.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <algorithm>
#include <cmath>

namespace engine::Backups::detail {

namespace {

// A whole number from 0 up to max, or -1: a manifest written by hand may hold any number,
// and a double beyond the range of the integer it goes into has no value there.
qint64 countOf(const QJsonValue& value, double max) {
    if (!value.isDouble())
        return -1;
    const double number = value.toDouble();
    // Written as a negated range test so that a NaN, which fails both comparisons, is refused too.
    // 12.0 gives 12, while 12.5 is cut to 12, differs from it and gives -1.
    if (!(number >= 0 && number <= max) || std::trunc(number) != number)
        return -1;
    return qint64(number);
}

// Far above any file or table, and exact in a double.
constexpr double CountMax = 9'007'199'254'740'992.0; // 2^53

// Uppercase digits are refused, so an identity has a single spelling and can be compared as plain
// text.
bool isIdentity(const QString& id) {
    return id.size() == 32 && std::all_of(id.cbegin(), id.cend(), [](QChar c) {
               return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f');
           });
}

QJsonObject exchangeToJson(const ManifestExchange& e) {
    QJsonObject incorpore;
    for (auto it = e.incorpore.cbegin(); it != e.incorpore.cend(); ++it)
        incorpore.insert(it.key(), it.value());
    QJsonObject o{{QStringLiteral("ordinateur"), e.ordinateur},
                  {QStringLiteral("id"), e.id},
                  {QStringLiteral("incorpore"), incorpore}};
    // Left out when empty; exchangeFromJson() reads a missing "etats" as an empty one.
    if (!e.etats.isEmpty()) {
        QJsonObject etats;
        for (auto it = e.etats.cbegin(); it != e.etats.cend(); ++it)
            etats.insert(it.key(), double(it.value()));
        o.insert(QStringLiteral("etats"), etats);
    }
    return o;
}

// Nothing when the value is not such an object: a computer without a name, an identity
// that is not 32 lowercase hexadecimal characters.
std::optional<ManifestExchange> exchangeFromJson(const QJsonValue& value) {
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject o = value.toObject();
    ManifestExchange e;
    const QJsonValue ordinateur = o.value(QStringLiteral("ordinateur"));
    const QJsonValue id = o.value(QStringLiteral("id"));
    const QJsonValue incorpore = o.value(QStringLiteral("incorpore"));
    if (!ordinateur.isString() || ordinateur.toString().isEmpty() || !id.isString() ||
        !isIdentity(id.toString()) || !(incorpore.isUndefined() || incorpore.isObject()))
        return std::nullopt;
    e.ordinateur = ordinateur.toString();
    e.id = id.toString();
    // An undefined value turns into an empty object, so a missing "incorpore" skips the loop and
    // leaves the map empty.
    const QJsonObject taken = incorpore.toObject();
    for (auto it = taken.constBegin(); it != taken.constEnd(); ++it) {
        if (it.key().isEmpty() || !it.value().isString() || !isIdentity(it.value().toString()))
            return std::nullopt;
        e.incorpore.insert(it.key(), it.value().toString());
    }
    const QJsonValue etats = o.value(QStringLiteral("etats"));
    if (!(etats.isUndefined() || etats.isObject()))
        return std::nullopt;
    const QJsonObject numbers = etats.toObject();
    for (auto it = numbers.constBegin(); it != numbers.constEnd(); ++it) {
        const qint64 number = countOf(it.value(), CountMax);
        // Both a recorded 0 and the -1 that countOf() gives for a bad value are refused here: the
        // lowest number kept is 1.
        if (it.key().isEmpty() || number < 1)
            return std::nullopt;
        e.etats.insert(it.key(), number);
    }
    return e;
}

} // namespace

// Decides which relative paths a manifest may name. The three settings files must match exactly,
// the two fixed tables in any case, and anything else must be a table directly inside Compte.
bool acceptedPath(const QString& chemin) {
    if (chemin == DataLayout::PersoIni || chemin == DataLayout::CategorieIni ||
        chemin == DataLayout::CompteIni)
        return true;
    if (chemin.compare(CheminInterne, Qt::CaseInsensitive) == 0 ||
        chemin.compare(CheminModele, Qt::CaseInsensitive) == 0)
        return true;
    if (!chemin.startsWith(QStringLiteral("Compte/")))
        return false;
    // 7 is the length of "Compte/". Refusing separators, colons and a leading dot keeps the name
    // to one visible file of that folder: "Compte/../x" leaves "../x", which is refused.
    const QString name = chemin.mid(7);
    return name.size() > 3 && isTableName(name) && !name.startsWith(u'.') && !name.contains(u'/') &&
           !name.contains(u'\\') && !name.contains(u':') &&
           std::none_of(name.cbegin(), name.cend(), [](QChar c) { return c.unicode() < 32; });
}

QByteArray Manifest::toJson() const {
    QJsonArray files;
    for (const BackupFile& f : fichiers) {
        QJsonObject o{{QStringLiteral("chemin"), f.chemin},
                      {QStringLiteral("taille"), double(f.taille)},
                      {QStringLiteral("empreinte"), f.empreinte}};
        // The presence of "operations" is what tells fromJson() that the file was counted as a
        // table, so it must not be written for other files.
        if (f.estTable()) {
            o.insert(QStringLiteral("operations"), double(f.operations));
            o.insert(QStringLiteral("modifications"), double(f.modifications));
        }
        if (f.illisible)
            o.insert(QStringLiteral("illisible"), true);
        files.append(o);
    }
    // "empreinte" here names the hash method, while in each file's entry it holds that file's
    // digest.
    QJsonObject root{
        {QStringLiteral("format"), FormatSauvegarde},
        {QStringLiteral("versionFormat"), VersionFormat},
        {QStringLiteral("date"), date.toString(Qt::ISODateWithMs)},
        {QStringLiteral("raison"), raison},
        {QStringLiteral("programme"), version},
        {QStringLiteral("empreinte"), NomEmpreinte},
        {QStringLiteral("fichiers"), files},
    };
    if (echange)
        root.insert(QStringLiteral("echange"), exchangeToJson(*echange));
    if (parEchange)
        root.insert(QStringLiteral("parEchange"), true);
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

std::optional<Manifest> Manifest::fromJson(const QByteArray& bytes) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    const QJsonObject root = document.object();
    // The bare marker that writeDataSetCopy() writes first holds only "format", so it stops here
    // for want of a "fichiers" array and a copy cut short is not read as a whole one.
    if (error.error != QJsonParseError::NoError || !document.isObject() ||
        root.value(QStringLiteral("format")).toString() != FormatSauvegarde ||
        root.value(QStringLiteral("versionFormat")).toInt() != VersionFormat ||
        root.value(QStringLiteral("empreinte")).toString() != NomEmpreinte ||
        !root.value(QStringLiteral("fichiers")).isArray())
        return std::nullopt;
    Manifest m;
    m.date =
        QDateTime::fromString(root.value(QStringLiteral("date")).toString(), Qt::ISODateWithMs);
    m.raison = root.value(QStringLiteral("raison")).toString();
    m.version = root.value(QStringLiteral("programme")).toString();
    m.parEchange = root.value(QStringLiteral("parEchange")).toBool();
    QSet<QString> seen;
    for (const auto& value : root.value(QStringLiteral("fichiers")).toArray()) {
        // An entry that is not an object becomes an empty one; its missing size then counts as -1
        // and refuses the manifest.
        const QJsonObject o = value.toObject();
        BackupFile f;
        f.chemin = o.value(QStringLiteral("chemin")).toString();
        f.taille = countOf(o.value(QStringLiteral("taille")), CountMax);
        f.empreinte = o.value(QStringLiteral("empreinte")).toString();
        const bool table = o.contains(QStringLiteral("operations"));
        f.operations = table ? countOf(o.value(QStringLiteral("operations")), CountMax) : -1;
        const QJsonValue modifications = o.value(QStringLiteral("modifications"));
        // A missing counter is accepted as 0, but one that is present and invalid gives -1.
        const qint64 counter =
            modifications.isUndefined() ? 0 : countOf(modifications, double(UINT32_MAX));
        // Raised to 0 only so that -1 does not wrap to 4294967295 in the unsigned field; the test
        // below still refuses the entry through counter.
        f.modifications = quint32(std::max<qint64>(counter, 0));
        f.illisible = o.value(QStringLiteral("illisible")).toBool();
        // A table file has its row count, or is kept as bytes; a settings file neither.
        if (!acceptedPath(f.chemin) || seen.contains(f.chemin) || f.taille < 0 ||
            f.empreinte.size() != 64 || (table || f.illisible) != isTableName(f.chemin) ||
            (table && (f.illisible || f.operations < 0)) || counter < 0)
            return std::nullopt;
        seen.insert(f.chemin);
        m.fichiers.append(f);
    }
    if (!m.date.isValid())
        return std::nullopt;
    // Only a missing key means no exchange. A null is not undefined, so it goes to
    // exchangeFromJson(), which refuses it.
    if (const QJsonValue echange = root.value(QStringLiteral("echange")); !echange.isUndefined()) {
        m.echange = exchangeFromJson(echange);
        if (!m.echange)
            return std::nullopt;
    }
    return m;
}

// Lets a caller tell a manifest of another format version from bytes that are no manifest, as
// fromJson() gives nothing for both. Bytes that do not parse yield an empty object and fail the
// format test.
std::optional<int> Manifest::formatVersionOf(const QByteArray& bytes) {
    const QJsonObject root = QJsonDocument::fromJson(bytes).object();
    const QJsonValue version = root.value(QStringLiteral("versionFormat"));
    if (root.value(QStringLiteral("format")).toString() != FormatSauvegarde || !version.isDouble())
        return std::nullopt;
    return version.toInt();
}

} // namespace engine::Backups::detail
