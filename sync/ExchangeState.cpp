/*
 * Converts the exchange state to JSON and back, and keeps it in one local file. Reading is strict:
 * a missing file gives an empty state, but one that cannot be opened or fails a check raises an
 * error, so damage is not mistaken for a computer that has exchanged nothing. Callers load a copy,
 * change it and save it whole, so a copy loaded before another save must not be saved after it, or
 * it would undo that save.
 */
#include "ExchangeState.h"

#include "AtomicFile.h"
#include "EngineError.h"
#include "Privacy.h"
#include "SyncConfig.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

namespace engine {

namespace {

// An invalid date becomes an empty string, which readDate() refuses: dates must be valid before
// save(), or the next load() fails.
QString iso(const QDateTime& when) {
    return when.toString(Qt::ISODateWithMs);
}

// A date that is absent reads as none; one that is there must be a date.
bool readDate(const QJsonObject& o, const QString& key, QDateTime* date) {
    const QJsonValue value = o.value(key);
    // Only an absent key passes as no date. A JSON null or number is present, reads as an empty
    // string and so fails the parse below.
    if (value.isUndefined())
        return true;
    *date = QDateTime::fromString(value.toString(), Qt::ISODateWithMs);
    return date->isValid();
}

} // namespace

QMap<QString, QString> ExchangeState::incorporated() const {
    QMap<QString, QString> ids;
    for (auto it = recus.cbegin(); it != recus.cend(); ++it)
        ids.insert(it.key(), it->id);
    return ids;
}

QByteArray ExchangeState::toJson() const {
    QJsonObject root;
    if (publie)
        root.insert(QStringLiteral("publie"),
                    QJsonObject{{QStringLiteral("id"), publie->id},
                                {QStringLiteral("date"), iso(publie->date)}});
    QJsonObject received;
    for (auto it = recus.cbegin(); it != recus.cend(); ++it)
        received.insert(it.key(), QJsonObject{{QStringLiteral("id"), it->id},
                                              {QStringLiteral("date"), iso(it->date)},
                                              {QStringLiteral("incorpore"), iso(it->incorpore)},
                                              {QStringLiteral("fusion"), it->fusion},
                                              {QStringLiteral("resume"), it->resume}});
    root.insert(QStringLiteral("recus"), received);
    // Left out when empty, unlike "recus", which is written even with no entries; fromJson() reads
    // an absent key as empty in both cases.
    if (!etats.isEmpty()) {
        QJsonObject numbers;
        for (auto it = etats.cbegin(); it != etats.cend(); ++it)
            numbers.insert(it.key(), double(it.value()));
        root.insert(QStringLiteral("etats"), numbers);
    }
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

// All or nothing: one bad entry rejects the whole document. Unknown keys are ignored, and so are
// lost at the next save().
std::optional<ExchangeState> ExchangeState::fromJson(const QByteArray& bytes) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject root = document.object();
    ExchangeState state;
    if (const QJsonValue p = root.value(QStringLiteral("publie")); !p.isUndefined()) {
        const QJsonObject o = p.toObject();
        Published published{o.value(QStringLiteral("id")).toString(), {}};
        if (!p.isObject() || published.id.isEmpty() ||
            !readDate(o, QStringLiteral("date"), &published.date))
            return std::nullopt;
        state.publie = published;
    }
    const QJsonValue r = root.value(QStringLiteral("recus"));
    // An absent "recus" means nothing taken in yet, while null or an array is refused.
    if (!(r.isUndefined() || r.isObject()))
        return std::nullopt;
    const QJsonObject received = r.toObject();
    for (auto it = received.constBegin(); it != received.constEnd(); ++it) {
        const QJsonObject o = it.value().toObject();
        Received one;
        one.id = o.value(QStringLiteral("id")).toString();
        // These two are read leniently: a missing or mistyped value gives false or an empty text.
        one.fusion = o.value(QStringLiteral("fusion")).toBool();
        one.resume = o.value(QStringLiteral("resume")).toString();
        if (!it.value().isObject() || it.key().isEmpty() || one.id.isEmpty() ||
            !readDate(o, QStringLiteral("date"), &one.date) ||
            !readDate(o, QStringLiteral("incorpore"), &one.incorpore))
            return std::nullopt;
        state.recus.insert(it.key(), one);
    }
    const QJsonValue e = root.value(QStringLiteral("etats"));
    if (!(e.isUndefined() || e.isObject()))
        return std::nullopt;
    const QJsonObject numbers = e.toObject();
    for (auto it = numbers.constBegin(); it != numbers.constEnd(); ++it) {
        // JSON numbers are doubles, exact for whole numbers up to 2^53, the upper bound here. A
        // value that is no number becomes -1 and fails the range; 2.5 passes it but converts to 2,
        // which differs, and is refused. The range is tested before the conversion, which is
        // undefined for a double too large for qint64.
        const double number = it.value().toDouble(-1);
        if (it.key().isEmpty() || !(number >= 1 && number <= 9'007'199'254'740'992.0) ||
            qint64(number) != number)
            return std::nullopt;
        state.etats.insert(it.key(), qint64(number));
    }
    return state;
}

ExchangeState ExchangeState::load() {
    QFile file(SyncConfig::stateFile());
    if (!file.exists())
        return {};
    if (!file.open(QIODevice::ReadOnly))
        throw EngineError(QStringLiteral("Impossible de lire le fichier « %1 » : %2")
                              .arg(QDir::toNativeSeparators(file.fileName()), file.errorString()),
                          errorKindOf(file));
    // Reads at most 4 MiB (1 << 22 bytes); JSON cut off there no longer parses and is reported as
    // damaged.
    std::optional<ExchangeState> state = fromJson(file.read(1 << 22));
    if (!state)
        throw EngineError(QStringLiteral("Le fichier « %1 » est abîmé : l'état des échanges ne "
                                         "peut pas être lu.")
                              .arg(QDir::toNativeSeparators(file.fileName())),
                          EngineError::Kind::Damaged);
    return *state;
}

void ExchangeState::save() const {
    if (!Privacy::makeFolder(SyncConfig::localFolder()))
        throw EngineError(QStringLiteral("Impossible de créer le dossier « %1 ».")
                              .arg(QDir::toNativeSeparators(SyncConfig::localFolder())));
    writeFileAtomically(SyncConfig::stateFile(), toJson());
}

} // namespace engine
