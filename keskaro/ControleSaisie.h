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

// The franc equivalent of an amount typed in euros, between the window's own words, as
// the amount fields echo it while the franc display is on.
QString texteFrancs(const QString& avant, const QString& euros, const QString& apres = {});
