#pragma once

#include "Backups.h"

#include <QList>
#include <QString>
#include <QStringList>

// The table files that a backup shares with earlier ones.
namespace engine::Backups::detail {

// Makes each table file of `folder` (a backup being made, written and checked, its
// manifest's files `fichiers`) a hard link to the same file of the newest backup of
// `earlier` whose manifest gives it the same size and checksum, once the bytes behind the
// link are found equal to the folder's own copy; the copy stays where the disk cannot link
// or the earlier file no longer holds those bytes. Every backup keeps the whole of its
// manifest: each one checks the shared bytes, and removing one leaves the others whole.
// Nothing may be written into a backup's files afterwards. Gives the paths shared; never
// fails (keeping the copy is always sound).
QStringList shareWithEarlier(const QString& folder, const QList<BackupFile>& fichiers,
                             const QList<Backup>& earlier);

// Whether two files hold the same bytes (false when one cannot be read).
bool sameBytes(const QString& a, const QString& b);

} // namespace engine::Backups::detail
