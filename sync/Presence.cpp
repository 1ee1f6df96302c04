/*
 * Keeps one small JSON file per computer in the shared folder and reads those of the others to
 * tell who has the program open. announce() fixes the start moment in m_depuis, refresh() writes
 * the file again with a later "vu", and withdraw() deletes it and forgets the start. othersOpen()
 * needs none of these calls first: it reads the folder afresh, leaves out this computer, and keeps
 * the entries whose "vu" is close enough to the given moment.
 */
#include "Presence.h"

#include "EngineError.h"
#include "KeskaroVersion.h"
#include "SharedFolder.h"
#include "SyncLog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimeZone>
#include <cstdlib>

namespace engine {

namespace {

const QString Suffix = QStringLiteral(".json");

std::optional<Presence::Entry> readEntry(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // At most 65536 bytes are read. Text that is not JSON gives an empty object, so "vu" is
    // invalid and the file is rejected below.
    const QJsonObject o = QJsonDocument::fromJson(file.read(1 << 16)).object();
    Presence::Entry entry;
    // The name comes from the file and not from its content. Only the last suffix is dropped:
    // "PC.SALON.json" gives "PC.SALON".
    entry.ordinateur = QFileInfo(path).completeBaseName();
    entry.depuis =
        QDateTime::fromString(o.value(QStringLiteral("depuis")).toString(), Qt::ISODateWithMs);
    entry.vu = QDateTime::fromString(o.value(QStringLiteral("vu")).toString(), Qt::ISODateWithMs);
    entry.programme = o.value(QStringLiteral("programme")).toString();
    if (!entry.vu.isValid())
        return std::nullopt;
    // Only "vu" is indispensable, since freshness depends on it. Without a start moment the last
    // sign of life stands in for it.
    if (!entry.depuis.isValid())
        entry.depuis = entry.vu;
    return entry;
}

QString hoursMinutes(const QTime& time) {
    // Only the minutes are padded: 9:05 gives "9 h 05".
    return QStringLiteral("%1 h %2").arg(time.hour()).arg(time.minute(), 2, 10, QLatin1Char('0'));
}

} // namespace

Presence::Presence(SyncConfig config, QString programVersion, std::function<QDateTime()> now)
    : m_config(std::move(config)),
      m_version(programVersion.isEmpty() ? QStringLiteral("Keskaro " KESKARO_VERSION)
                                         : std::move(programVersion)),
      m_now(std::move(now)) {}

QDateTime Presence::now() const {
    return m_now ? m_now() : QDateTime::currentDateTime();
}

QString Presence::file() const {
    return QDir(SharedFolder::presenceFolder(m_config.dossier))
        .filePath(m_config.ordinateur + Suffix);
}

void Presence::write(const QDateTime& depuis, const QDateTime& vu) const {
    const QString folder = SharedFolder::presenceFolder(m_config.dossier);
    // mkpath() would create the shared folder itself when it is absent, for instance on a drive
    // not mounted, and the presence would be written where nobody looks.
    if (!QFileInfo(m_config.dossier).isDir())
        throw EngineError(QStringLiteral("Le dossier partagé « %1 » est introuvable.")
                              .arg(QDir::toNativeSeparators(m_config.dossier)),
                          EngineError::Kind::Missing);
    if (!QDir().mkpath(folder))
        throw EngineError(QStringLiteral("Impossible de créer le dossier « %1 ».")
                              .arg(QDir::toNativeSeparators(folder)));
    // In UTC, so that computers in other time zones read the same moment.
    const QJsonObject o{{QStringLiteral("depuis"), depuis.toUTC().toString(Qt::ISODateWithMs)},
                        {QStringLiteral("vu"), vu.toUTC().toString(Qt::ISODateWithMs)},
                        {QStringLiteral("programme"), m_version}};
    // Written in place: a file written beside and renamed would be one more the sync
    // service meets and loses. A reader that finds it half written passes it over.
    const QByteArray bytes = QJsonDocument(o).toJson(QJsonDocument::Indented);
    QFile out(file());
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(bytes) != bytes.size() ||
        !out.flush())
        throw EngineError(QStringLiteral("Impossible d'écrire le fichier « %1 » : %2")
                              .arg(QDir::toNativeSeparators(file()), out.errorString()));
}

void Presence::announce() {
    m_depuis = now();
    write(m_depuis, m_depuis);
}

void Presence::refresh() {
    // m_depuis is invalid before the first announce() and after withdraw(). If the file has
    // vanished, the start moment is set anew as well.
    if (!m_depuis.isValid() || !QFileInfo::exists(file())) {
        announce();
        return;
    }
    write(m_depuis, now());
}

void Presence::withdraw() {
    QFile presence(file());
    // A failure is only logged, so that quitting is not held up; the file left behind goes stale
    // after five minutes.
    if (presence.exists() && !presence.remove())
        qCWarning(lcSync).noquote() << "presence left behind:" << presence.errorString();
    m_depuis = {};
}

QList<Presence::Entry> Presence::othersOpen(const QDateTime& now) const {
    QList<Entry> open;
    const QDir folder(SharedFolder::presenceFolder(m_config.dossier));
    for (const QString& name :
         folder.entryList({QStringLiteral("*") + Suffix}, QDir::Files, QDir::Name)) {
        const std::optional<Entry> entry = readEntry(folder.filePath(name));
        if (!entry) {
            qCDebug(lcSync).noquote() << "presence file passed over:" << name;
            continue;
        }
        // The comparison ignores case, so a file name whose case was altered is not taken for
        // another computer.
        if (entry->ordinateur.compare(m_config.ordinateur, Qt::CaseInsensitive) == 0)
            continue;
        // A clock a little ahead on the other computer gives a "vu" to come: still fresh.
        if (std::abs(entry->vu.secsTo(now)) < StaleAfterSeconds)
            open << *entry;
    }
    return open;
}

QString Presence::text(const Entry& entry, const QDateTime& now) {
    // Converted before the days are compared: a start at 23:30 UTC on the 13th is 00:30 on the
    // 14th at UTC+1, and counts as today there when now is the 14th.
    const QDateTime depuis = entry.depuis.toTimeZone(now.timeZone());
    const QString since = depuis.date() == now.date()
                              ? hoursMinutes(depuis.time())
                              : QStringLiteral("le %1 à %2")
                                    .arg(depuis.date().toString(QStringLiteral("dd/MM/yyyy")),
                                         hoursMinutes(depuis.time()));
    return QStringLiteral("Keskaro est ouvert sur « %1 » depuis %2").arg(entry.ordinateur, since);
}

} // namespace engine
