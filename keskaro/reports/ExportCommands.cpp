/*
 * Turns what a window shows into a CSV, spreadsheet or PDF file at a place the user picks. The
 * entry points for a statement, an account state, a search and a whole account each build a
 * proposed name and a set of functions that make bytes, then hand them to exporter. There the
 * dialog's answer decides the form, and just that form's function runs, so the cost of the others
 * is not paid. These functions capture local variables by reference, which holds because exporter
 * calls them before it returns and does not keep them. The folder of the last successful write is
 * shared between all exports.
 */
#include "ExportCommands.h"

#include "AccountStateWindow.h"
#include "AmountText.h"
#include "Conventions.h"
#include "CsvExport.h"
#include "Dialogs.h"
#include "MainContext.h"
#include "PrintedDocument.h"
#include "SearchResultsModel.h"
#include "SearchWindow.h"
#include "StatementWindow.h"
#include "XlsxExport.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QProgressDialog>
#include <QStandardPaths>
#include <algorithm>
#include <vector>

namespace {
// These texts do two jobs: the dialog lists them, and exporter compares the chosen one with them
// to find the form, so they must stay distinct.
const QString FiltreCsv = QStringLiteral("Fichier CSV pour tableur (*.csv)");
const QString FiltreXlsx = QStringLiteral("Classeur tableur (*.xlsx)");
const QString FiltrePdf = QStringLiteral("Document PDF (*.pdf)");

// The folder of the last export of this run.
QString& dernierDossier() {
    // One string for the whole process, empty until a first export succeeds. It is returned by
    // reference so that exporter can assign to it.
    static QString folder;
    return folder;
}

// The remembered folder may have been deleted or unmounted since, so it is tested on each call.
// Without it the documents folder is proposed, then the home folder if that one does not exist
// either.
QString dossierPropose() {
    if (!dernierDossier().isEmpty() && QFileInfo(dernierDossier()).isDir())
        return dernierDossier();
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return QFileInfo(documents).isDir() ? documents : QDir::homePath();
}

// Dashes rather than slashes, because the result goes into file names, where a slash would
// separate folders.
QString jour(const QDate& date) {
    return date.toString(QStringLiteral("dd-MM-yyyy"));
}

// The search results as a printed list: heading, criteria, the rows as the grid shows them,
// then the count and sum.
PrintedDocument documentRecherche(const engine::SearchResultsModel& resultats,
                                  const QString& criteres, const QString& total,
                                  const QString& titre) {
    // The title is also what PrintedDocument prints at the foot of each page when the list takes
    // several.
    PrintedDocument document(titre);
    document.addLine(QStringLiteral("Recherche d'opération"), PrintedDocument::Style::Title);
    document.addLine(QStringLiteral("Le ") +
                     engine::Clock::today().toString(QStringLiteral("dd/MM/yyyy")) +
                     QStringLiteral(" : ") + criteres);
    // Called once per column. The columns that may wrap give up width when the page is too narrow;
    // the others stay on one line at their full width.
    document.addTable(resultats, [](int column, PrintedDocument::Column& c) {
        c.wraps = column == engine::SearchResultsModel::Description ||
                  column == engine::SearchResultsModel::Compte ||
                  column == engine::SearchResultsModel::Categorie;
        if (column == engine::SearchResultsModel::Montant)
            c.alignment = Qt::AlignRight;
    });
    document.addLine(total, PrintedDocument::Style::Bold);
    return document;
}
// A document of hundreds of pages takes seconds: a progress window says how far it has come,
// once it lasts.
QByteArray pdfWithProgress(QWidget* parent, const ExportContent& contenu) {
    // The null label leaves out the cancel button, and nothing here stops the drawing once begun.
    QProgressDialog progress(QStringLiteral("Création du document PDF…"), QString(), 0, 1, parent);
    progress.setObjectName(QStringLiteral("ProgressionPdf"));
    progress.setWindowTitle(contenu.titre);
    // Being modal, the dialog handles pending events in setValue, so it repaints although the
    // drawing keeps this thread busy, and the parent window takes no input meanwhile.
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(500);
    // Reaching the maximum would otherwise hide the window; it goes away when this function
    // returns.
    progress.setAutoClose(false);
    return contenu.pdf([&](int page, int pages) {
        progress.setMaximum(pages);
        // Pages are counted from 0 and a last call has page equal to pages. For 3 pages the label
        // shows 1, 2 and 3, and the call with 3 just fills the bar instead of announcing page 4 of
        // 3.
        if (page < pages)
            progress.setLabelText(QStringLiteral("Création du document PDF : page %1 sur %2…")
                                      .arg(page + 1)
                                      .arg(pages));
        progress.setValue(page);
    });
}
} // namespace

QString exporter(Dialogs& dialogs, QWidget* parent, const ExportContent& contenu) {
    struct Forme {
        QString filtre;
        QString extension;
        // Points into contenu, which outlives this list.
        const std::function<QByteArray()>* octets; // null: the PDF
    };
    // CSV comes first and is present whatever the window offers, so the list has at least one
    // entry to fall back on.
    std::vector<Forme> formes{{FiltreCsv, QStringLiteral("csv"), &contenu.csv}};
    if (contenu.xlsx)
        formes.push_back({FiltreXlsx, QStringLiteral("xlsx"), &contenu.xlsx});
    if (contenu.pdf)
        formes.push_back({FiltrePdf, QStringLiteral("pdf"), nullptr});
    QStringList filters;
    for (const Forme& forme : formes)
        filters << forme.filtre;
    QString chosen = FiltreCsv;
    QString path = dialogs.saveFileName(
        parent, contenu.titre,
        QDir(dossierPropose())
            .filePath(engine::fileNameOf(contenu.nomPropose) + QStringLiteral(".csv")),
        filters, &chosen);
    if (path.isEmpty())
        return {};
    // The extension typed names the form; without one of ours, the chosen filter's is added.
    const QString suffix = QFileInfo(path).suffix().toLower();
    // The extension wins over the filter: "a.XLSX" gives a spreadsheet even with the CSV filter
    // chosen. Only the forms offered count, so "a.pdf" from a window without a PDF form becomes
    // "a.pdf.csv" under the CSV filter.
    auto forme = std::find_if(formes.begin(), formes.end(),
                              [&](const Forme& f) { return f.extension == suffix; });
    if (forme == formes.end()) {
        forme = std::find_if(formes.begin(), formes.end(),
                             [&](const Forme& f) { return f.filtre == chosen; });
        if (forme == formes.end())
            forme = formes.begin();
        // Added, not substituted: in "Compte 12.05" the "05" looks like an extension but belongs
        // to the name, which becomes "Compte 12.05.csv".
        path += u'.' + forme->extension;
    }
    path = QFileInfo(path).absoluteFilePath();
    // Tested once the extension is settled, since the name written may differ from the one the
    // dialog gave.
    if (QFileInfo::exists(path) &&
        dialogs.question(parent, QStringLiteral("Le fichier « %1 » existe déjà.\nVoulez-vous le "
                                                "remplacer ?")
                                     .arg(QDir::toNativeSeparators(path))) != Dialogs::Answer::Yes)
        return {};
    // The bytes are complete before writeUserFile is called, so an exception while they are made
    // leaves an existing file as it was.
    engine::writeUserFile(path,
                          forme->octets ? (*forme->octets)() : pdfWithProgress(parent, contenu));
    // Reached only when the write raised nothing, so a failed export does not change the folder
    // proposed next.
    dernierDossier() = QFileInfo(path).absolutePath();
    return path;
}

void exporterReleve(StatementWindow& releve, Dialogs& dialogs) {
    const QString compte = releve.compte();
    if (compte.isEmpty() || !releve.compteAff().isOpen())
        return;
    const QString nom = QStringLiteral("Relevé ") + compte + QStringLiteral(" du ") +
                        jour(releve.debut()) + QStringLiteral(" au ") + jour(releve.fin());
    // Shared by the CSV and spreadsheet forms, and built only if one of them is chosen.
    const auto entete = [&]() {
        return engine::statementHeader(compte, releve.debut(), releve.fin());
    };
    exporter(dialogs, &releve,
             {QStringLiteral("Exporter le relevé"), nom,
              [&]() { return engine::statementCsv(releve.compteAff(), entete()); },
              [&]() { return engine::statementXlsx(releve.compteAff(), entete()); },
              [&](const auto& progress) { return releve.statementDocument().pdf(progress); }});
}

void exporterEtatCompte(AccountStateWindow& etat, Dialogs& dialogs) {
    const QString compte = etat.compte();
    if (compte.isEmpty())
        return;
    const QString nom =
        QStringLiteral("Etat ") + compte + QStringLiteral(" au ") + jour(etat.date());
    const QStringList comptes = etat.comptes();
    exporter(
        dialogs, &etat,
        {QStringLiteral("Exporter l'état du compte"), nom,
         [&]() { return engine::accountStateCsv(compte, etat.date(), etat.debut(), comptes); },
         [&]() { return engine::accountStateXlsx(compte, etat.date(), etat.debut(), comptes); },
         [&](const auto& progress) { return etat.documentImprime().pdf(progress); }});
}

void exporterRecherche(SearchWindow& recherche, MainContext& main, Dialogs& dialogs) {
    const engine::SearchResultsModel& resultats = recherche.resultats();
    // With no row found, no dialog opens.
    if (resultats.nombre() == 0)
        return;
    const QChar sep = engine::conventions().decimalSeparator;
    const QString nom = QStringLiteral("Recherche du ") + jour(engine::Clock::today());
    exporter(dialogs, &recherche,
             {QStringLiteral("Exporter les opérations trouvées"), nom,
              [&]() { return engine::searchResultsCsv(resultats.lignes()); },
              [&]() { return engine::searchResultsXlsx(resultats.lignes()); },
              [&](const auto& progress) {
                  // Formatted first, because francEcho works from this text and needs the same
                  // separator.
                  const QString total = engine::formatFixed2(resultats.total(), sep);
                  QString line =
                      resultats.nombre() == 1
                          ? QStringLiteral("1 opération, total : ")
                          : QStringLiteral("%1 opérations, total : ").arg(resultats.nombre());
                  line += total + QStringLiteral(" €");
                  if (main.francDisplay())
                      line += QStringLiteral("  ") + engine::francEcho(total, sep);
                  return documentRecherche(
                             resultats, engine::criteriaSummary(recherche.criteres(nullptr), sep),
                             line, nom)
                      .pdf(progress);
              }});
}

// The empty last member means no PDF form, so exporter leaves that filter out of the dialog.
void exporterCompte(const QString& compte, Dialogs& dialogs, QWidget* parent) {
    exporter(
        dialogs, parent,
        {QStringLiteral("Exporter le compte « %1 »").arg(compte),
         QStringLiteral("Compte ") + compte + QStringLiteral(" au ") + jour(engine::Clock::today()),
         [&]() { return engine::accountCsv(compte); },
         [&]() { return engine::accountXlsx(compte); },
         {}});
}
