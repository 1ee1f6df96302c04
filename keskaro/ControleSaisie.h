#pragma once

#include <QString>

class Dialogs;
class QWidget;

// The checks of an operation's entry, shared by the main window and the operation
// editor: an empty description, amount or category is reported and stops the command.
bool champsOperationRemplis(Dialogs& dialogs, QWidget* parent, const QString& description,
                            const QString& montant, const QString& categorie);
