#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace engine::Backups::detail {

// What a restore puts in place, written before its first rename so that a restore cut
// short is finished at the next start. Paths are relative to the data folder.
struct RestoreJournal {
    struct Installer {
        QString source; // in the backup and in fichiers/
        QString cible;  // in the data folder
        bool existait = false;
    };
    QString nom; // of the backup
    QList<Installer> installer;
    QStringList retirer; // data files that the backup does not hold

    QByteArray toJson() const;
    // Raises EngineError, naming the file at path, when the bytes are not a journal, or
    // when one of its paths would lead out of the data folder.
    static RestoreJournal fromJson(const QByteArray& bytes, const QString& path);
};

} // namespace engine::Backups::detail
