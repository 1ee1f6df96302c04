#pragma once

#include <QDate>
#include <QString>

class Dialogs;
class QWidget;
namespace engine {
struct TransferCheck;
}

// The checks of an operation's entry, shared by the main window and the operation
// editor: an empty description, amount or category is reported and stops the command.
bool champsOperationRemplis(Dialogs& dialogs, QWidget* parent, const QString& description,
                            const QString& montant, const QString& categorie);

// Shows why a transfer window's entry is refused, as a warning or an error; true when
// it is accepted.
bool transferAccepted(Dialogs& dialogs, QWidget* parent, const engine::TransferCheck& check);

// The franc equivalent of an amount typed in euros, between the window's own words, as
// the amount fields echo it while the franc display is on.
QString texteFrancs(const QString& avant, const QString& euros, const QString& apres = {});
