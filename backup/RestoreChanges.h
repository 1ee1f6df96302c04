#pragma once

#include "Backups.h"
#include "StartupCheck.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace engine {

// What restoring a backup would change in the data folder, told to the user before it is
// done: per account the operations the restore takes away, brings back or changes (rows
// are matched by their row ids, which backups keep), the accounts that appear or
// disappear, the categories, the transfers between categories, the remembered descriptions
// and the log-on check.
struct RestoreChanges {
    struct Rows {
        qint64 retirees = 0;    // in the data, not in the backup: lost by the restore
        qint64 ajoutees = 0;    // in the backup, removed since: brought back
        qint64 modifiees = 0;   // in both, changed since: put back as they were
        bool illisible = false; // one of the two could not be read as a table
        bool any() const { return retirees || ajoutees || modifiees || illisible; }
    };
    struct Account {
        enum class Kind { Changes, Appears, Disappears };
        QString nom;
        Kind kind = Kind::Changes;
        Rows rows;             // Changes
        qint64 operations = 0; // Appears, Disappears: its rows (-1: unreadable)
    };
    QList<Account> comptes; // those that change, by name
    QStringList categoriesRetirees;
    QStringList categoriesAjoutees;
    Rows virements;    // between categories, each transfer counted once for its two rows
    Rows descriptions; // the descriptions the lists offer (the user's and the remembered ones)
    bool verifConfigureeAvant = false;
    bool verifConfigureeApres = false;
    StartupCheckSettings verifAvant;
    StartupCheckSettings verifApres;

    // Reads the data folder and the backup's copies. Raises EngineError.
    static RestoreChanges of(const Backups::Backup& sauvegarde);
    // One French line per change, none when the restore changes none of these.
    QStringList lignes() const;
};

} // namespace engine
