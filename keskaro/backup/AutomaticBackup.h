#pragma once

#include "ImportJournal.h"

#include <QString>

class Dialogs;
class QWidget;
namespace engine {
class Autostart;
}

// The automatic backups as Keskaro's windows meet them: when they run, and the one French
// box that says so when one fails. The backups themselves are engine::Sauvegardes.
namespace AutomaticBackup {

// A backup or a restore takes a moment on a large data folder: the pointer says so, no
// window does. A box shown meanwhile lifts it (see Pause).
class WaitCursor {
public:
    WaitCursor();
    ~WaitCursor();
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
    // The normal pointer back for the life of the object, e.g. while a box asks a question.
    class Pause {
    public:
        Pause();
        ~Pause();
        Pause(const Pause&) = delete;
        Pause& operator=(const Pause&) = delete;
    };
};

// The backup made before a command that rewrites many rows. When it fails, one box says
// why and asks whether the command goes on without it. True when the command may go on.
bool avantCommande(Dialogs& dialogs, QWidget* parent, const QString& raison);

// The same for an import or its undo: the hook that the import's store calls with the
// backup's reason. When the user does not go on, it raises EngineError: nothing is written.
engine::BackupBeforeWrite avantImport(Dialogs& dialogs, QWidget* parent);

// After a restore: the log-on entry made or removed as the restored settings of the check
// want it; a failure is one warning.
void accorderLienDemarrage(Dialogs& dialogs, QWidget* parent, engine::Autostart& autostart);

// At Keskaro's start, before anything reads the data: finishes or undoes a restore that
// an ended Keskaro left under way, and says which (a finished one sets the log-on entry).
void resumeRestore(Dialogs& dialogs, QWidget* parent);

// Once the main window has read the data and written its own start-up settings: the
// day's backup, when one is due.
void auDemarrage(Dialogs& dialogs, QWidget* parent);

// At quit: a backup when anything changed since the last one.
void aLaFermeture(Dialogs& dialogs, QWidget* parent);

} // namespace AutomaticBackup
