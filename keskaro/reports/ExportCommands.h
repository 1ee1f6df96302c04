#pragma once

#include <QByteArray>
#include <QString>
#include <functional>

class Dialogs;
class MainContext;
class QWidget;
class SearchWindow;
class StatementWindow;
class AccountStateWindow;

// What a window hands to "Exporter...": the file name it proposes (without extension) and
// the bytes of each form it offers.
struct ExportContent {
    QString titre;
    QString nomPropose;
    std::function<QByteArray()> csv;
    std::function<QByteArray()> xlsx;
    std::function<QByteArray()> pdf; // empty: no PDF form
};

// Asks where to write (starting in the folder of the last export of this run, else the
// user's documents), asks before replacing an existing file, and writes the form that the
// file's extension or the chosen filter names, all at once. Gives the path written, or an
// empty text when the user cancelled. A failure raises EngineError with a French message.
QString exporter(Dialogs& dialogs, QWidget* parent, const ExportContent& contenu);

// The exports of the windows.
void exporterReleve(StatementWindow& releve, Dialogs& dialogs);
void exporterEtatCompte(AccountStateWindow& etat, Dialogs& dialogs);
void exporterRecherche(SearchWindow& recherche, MainContext& main, Dialogs& dialogs);
// Every operation of an account, every column, in CSV.
void exporterCompte(const QString& compte, Dialogs& dialogs, QWidget* parent);
