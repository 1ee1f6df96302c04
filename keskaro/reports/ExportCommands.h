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
    // Empty: no PDF form. Told each page as it is made, for a long document.
    std::function<QByteArray(const std::function<void(int page, int pages)>& progress)> pdf;
};

// Asks where to write (starting in the folder of the last export of this run, else the
// user's documents), asks before replacing an existing file, and writes the form that the
// file's extension or the chosen filter names, all at once; a long PDF shows how far it has
// come. Gives the path written, or an
// empty text when the user cancelled. A failure raises EngineError with a French message.
QString exporter(Dialogs& dialogs, QWidget* parent, const ExportContent& contenu);

// The exports of the windows.
void exporterReleve(StatementWindow& releve, Dialogs& dialogs);
void exporterEtatCompte(AccountStateWindow& etat, Dialogs& dialogs);
void exporterRecherche(SearchWindow& recherche, MainContext& main, Dialogs& dialogs);
// Every operation of an account, every column, in CSV.
void exporterCompte(const QString& compte, Dialogs& dialogs, QWidget* parent);
