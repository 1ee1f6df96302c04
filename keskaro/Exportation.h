#pragma once

#include <QByteArray>
#include <QString>
#include <functional>

class Dialogs;
class MainContext;
class QTextDocument;
class QWidget;
class RechercheDoperation;
class TForm6;
class TForm8;

// What a window hands to "Exporter...": the file name it proposes (without extension) and
// the bytes of each form it offers.
struct ContenuExport {
    QString titre;
    QString nomPropose;
    std::function<QByteArray()> csv;
    std::function<QByteArray()> pdf; // empty: the CSV form only
};

// Asks where to write (starting in the folder of the last export of this run, else the
// user's documents), asks before replacing an existing file, and writes the form that the
// file's extension or the chosen filter names, all at once. Gives the path written, or an
// empty text when the user cancelled. A failure raises EngineError with a French message.
QString exporter(Dialogs& dialogs, QWidget* parent, const ContenuExport& contenu);

// How a document goes onto pages: broken into pages with margins and page numbers, as
// QTextDocument prints a document laid out for the screen (the statement); or laid out on
// the page's printable area and printed as it is (the account state).
enum class Impression { Paginee, PagesDuDocument };

// A document as PDF bytes on A4 pages, as the print buttons print it.
QByteArray pdfDuDocument(const QTextDocument& document, const QString& titre,
                         Impression impression);

// The exports of the windows.
void exporterReleve(TForm6& releve, Dialogs& dialogs);
void exporterEtatCompte(TForm8& etat, Dialogs& dialogs);
void exporterRecherche(RechercheDoperation& recherche, MainContext& main, Dialogs& dialogs);
// Every operation of an account, every column, in CSV.
void exporterCompte(const QString& compte, Dialogs& dialogs, QWidget* parent);
