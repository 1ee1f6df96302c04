#pragma once

#include <QString>

class QFileDevice;

namespace engine {

// What Keskaro writes in the data folder is the user's alone, whatever the umask: folders
// 0700, files 0600. Another user of the computer reads neither the accounts nor the
// settings nor the backups. What the user saves elsewhere (exports) follows the umask.
// A file system without Unix rights (a FAT key) is used as it is: nothing here fails.
namespace Privacy {

// Whether a path lies in the data folder.
bool inDataFolder(const QString& path);

// A file just opened for writing, before its bytes go in.
void makePrivate(QFileDevice& file);
void makePrivate(int descriptor);
// A file or folder just made.
void makePrivate(const QString& path);
// Makes a folder and the folders above it that are missing, private; false when it
// cannot be made.
bool makeFolder(const QString& folder);
// A whole tree that Keskaro made (the starter data folder).
void makeTreePrivate(const QString& folder);
// Takes the rights of the group and of the others off the data folder and off what
// Keskaro knows in it (tables, settings, backups, a restore under way); what the user
// put there on his own is left alone. For the folders made before these rules.
void tightenDataFolder();

} // namespace Privacy
} // namespace engine
