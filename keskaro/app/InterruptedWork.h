#pragma once

class Dialogs;
class QWidget;

// At Keskaro's start, before any window reads the files: finishes the work that a crash
// or an error left half done (a change of the category list), so that every table and
// settings file agree again. A failure is shown in the standard error box and the start
// goes on; the work stays recorded for the next start. Returns false after a failure.
bool resumeInterruptedWork(Dialogs& dialogs, QWidget* parent);
