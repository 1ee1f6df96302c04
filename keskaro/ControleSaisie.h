#pragma once

#include <QDate>
#include <QString>

class Dialogs;
class QWidget;

// The checks of an operation's entry, shared by the main window and the operation
// editor: an empty description, amount or category is reported and stops the command.
bool champsOperationRemplis(Dialogs& dialogs, QWidget* parent, const QString& description,
                            const QString& montant, const QString& categorie);

// A series whose start is after its end has no occurrence: the transfer windows warn
// and stop before a series number is taken.
bool debutSerieAvantFin(Dialogs& dialogs, QWidget* parent, const QDate& debut, const QDate& fin);
