/*
 * Saves what a window shows, or a whole account, to a file the user names. The public functions
 * for each window gather a title, a proposed name and one function per format, then hand them to
 * exporter, which asks for the path, settles the format and runs only that format's function. The
 * content is therefore built after the last question, and a cancelled export costs nothing.
 */
#include "Exportation.h"

#include "Conventions.h"
#include "Dialogs.h"
#include "ExportCsv.h"
#include "ExportXlsx.h"
#include "MainContext.h"
#include "Money.h"
#include "PrintedDocument.h"
#include "RechercheDoperation.h"
#include "ReleveDoperation.h"
#include "ResultatsRecherche.h"
#include "etatCompte.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <algorithm>
#include <vector>

namespace {
// These texts are both what the dialog lists and what exporter compares with the chosen filter to
// find the format again.
const QString FiltreCsv = QStringLiteral("Fichier CSV pour tableur (*.csv)");
const QString FiltreXlsx = QStringLiteral("Classeur tableur (*.xlsx)");
const QString FiltrePdf = QStringLiteral("Document PDF (*.pdf)");

// The folder of the last export of this run.
QString& dernierDossier() {
    // Returned by reference so that exporter can assign it; it lasts as long as the program runs.
    static QString folder;
    return folder;
}

QString dossierPropose() {
    // The remembered folder may have vanished since, for instance with a removable disk, so it is
    // checked each time before Documents and then the home folder are tried.
    if (!dernierDossier().isEmpty() && QFileInfo(dernierDossier()).isDir())
        return dernierDossier();
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return QFileInfo(documents).isDir() ? documents : QDir::homePath();
}

QString jour(const QDate& date) {
    // Dashes, because the result goes into file names, where a slash would separate folders.
    return date.toString(QStringLiteral("dd-MM-yyyy"));
}

// The search results as a printed list: heading, criteria, the rows as the grid shows them,
// then the count and sum.
PrintedDocument documentRecherche(const store::ResultatsRecherche& resultats,
                                  const QString& criteres, const QString& total,
                                  const QString& titre) {
    PrintedDocument document(titre);
    document.addLine(QStringLiteral("Recherche d'opération"), PrintedDocument::Style::Title);
    document.addLine(QStringLiteral("Le ") +
                     store::Clock::today().toString(QStringLiteral("dd/MM/yyyy")) +
                     QStringLiteral(" : ") + criteres);
    document.addTable(resultats, [](int column, PrintedDocument::Column& c) {
        c.wraps = column == store::ResultatsRecherche::Description ||
                  column == store::ResultatsRecherche::Compte ||
                  column == store::ResultatsRecherche::Categorie;
        if (column == store::ResultatsRecherche::Montant)
            c.alignment = Qt::AlignRight;
    });
    document.addLine(total, PrintedDocument::Style::Bold);
    return document;
}
} // namespace

QString exporter(Dialogs& dialogs, QWidget* parent, const ContenuExport& contenu) {
    // octets points into contenu instead of copying the function; this holds because contenu
    // outlives the call.
    struct Forme {
        QString filtre;
        QString extension;
        const std::function<QByteArray()>* octets;
    };
    // CSV is always offered and comes first, which makes formes.begin() a valid last resort below.
    std::vector<Forme> formes{{FiltreCsv, QStringLiteral("csv"), &contenu.csv}};
    // An empty function means that the format does not exist for this content, so its filter is
    // not offered.
    if (contenu.xlsx)
        formes.push_back({FiltreXlsx, QStringLiteral("xlsx"), &contenu.xlsx});
    if (contenu.pdf)
        formes.push_back({FiltrePdf, QStringLiteral("pdf"), &contenu.pdf});
    QStringList filters;
    for (const Forme& forme : formes)
        filters << forme.filtre;
    QString chosen = FiltreCsv;
    QString path = dialogs.saveFileName(
        parent, contenu.titre,
        QDir(dossierPropose())
            .filePath(store::nomDeFichier(contenu.nomPropose) + QStringLiteral(".csv")),
        filters, &chosen);
    if (path.isEmpty())
        return {};
    // The extension typed names the form; without one of ours, the chosen filter's is added.
    const QString suffix = QFileInfo(path).suffix().toLower();
    auto forme = std::find_if(formes.begin(), formes.end(),
                              [&](const Forme& f) { return f.extension == suffix; });
    // "releve.XLSX" gives the suffix "xlsx" and a workbook, even under the CSV filter. "Etat
    // 31.12" gives "12", which is no known form, so with the PDF filter chosen it becomes "Etat
    // 31.12.pdf".
    if (forme == formes.end()) {
        forme = std::find_if(formes.begin(), formes.end(),
                             [&](const Forme& f) { return f.filtre == chosen; });
        if (forme == formes.end())
            forme = formes.begin();
        path += u'.' + forme->extension;
    }
    path = QFileInfo(path).absoluteFilePath();
    // Asked here, on the final path, because the extension added above can turn a free name into
    // that of an existing file.
    if (QFileInfo::exists(path) &&
        dialogs.question(parent, QStringLiteral("Le fichier « %1 » existe déjà.\nVoulez-vous le "
                                                "remplacer ?")
                                     .arg(QDir::toNativeSeparators(path))) != Dialogs::Answer::Yes)
        return {};
    // The folder is remembered only after the write, so an exception from it leaves the previous
    // proposal in place.
    store::ecrireFichierUtilisateur(path, (*forme->octets)());
    dernierDossier() = QFileInfo(path).absolutePath();
    return path;
}

void exporterReleve(TForm6& releve, Dialogs& dialogs) {
    const QString compte = releve.compte();
    if (compte.isEmpty() || !releve.compteAff().isOpen())
        return;
    const QString nom = QStringLiteral("Relevé ") + compte + QStringLiteral(" du ") +
                        jour(releve.debut()) + QStringLiteral(" au ") + jour(releve.fin());
    // Shared by the CSV and workbook functions, and evaluated only if one of them runs.
    const auto entete = [&]() { return store::enteteReleve(compte, releve.debut(), releve.fin()); };
    exporter(dialogs, &releve,
             {QStringLiteral("Exporter le relevé"), nom,
              [&]() { return store::csvReleve(releve.compteAff(), entete()); },
              [&]() { return store::xlsxReleve(releve.compteAff(), entete()); },
              [&]() { return releve.statementDocument().pdf(); }});
}

void exporterEtatCompte(TForm8& etat, Dialogs& dialogs) {
    const QString compte = etat.compte();
    if (compte.isEmpty())
        return;
    const QString nom =
        QStringLiteral("Etat ") + compte + QStringLiteral(" au ") + jour(etat.date());
    const QStringList comptes = etat.comptes();
    // The lambdas capture locals by reference, which is sound because exporter runs them before it
    // returns; storing them for later would leave them dangling.
    exporter(dialogs, &etat,
             {QStringLiteral("Exporter l'état du compte"), nom,
              [&]() { return store::csvEtatCompte(compte, etat.date(), etat.debut(), comptes); },
              [&]() { return store::xlsxEtatCompte(compte, etat.date(), etat.debut(), comptes); },
              [&]() { return etat.documentImprime().pdf(); }});
}

void exporterRecherche(RechercheDoperation& recherche, MainContext& main, Dialogs& dialogs) {
    const store::ResultatsRecherche& resultats = recherche.resultats();
    // With no result there is nothing to export, so not even the dialog opens.
    if (resultats.nombre() == 0)
        return;
    const QChar sep = store::conventions().decimalSeparator;
    const QString nom = QStringLiteral("Recherche du ") + jour(store::Clock::today());
    exporter(dialogs, &recherche,
             {QStringLiteral("Exporter les opérations trouvées"), nom,
              [&]() { return store::csvOperationsTrouvees(resultats.lignes()); },
              [&]() { return store::xlsxOperationsTrouvees(resultats.lignes()); },
              [&]() {
                  // With three results adding up to 12,50 and a comma as separator, the line reads
                  // "3 opérations, total : 12,50 €"; the franc echo follows if that display is on.
                  const QString total = store::formatFixed2(resultats.total(), sep);
                  QString line =
                      resultats.nombre() == 1
                          ? QStringLiteral("1 opération, total : ")
                          : QStringLiteral("%1 opérations, total : ").arg(resultats.nombre());
                  line += total + QStringLiteral(" €");
                  if (main.francDisplay())
                      line += QStringLiteral("  ") + store::francEcho(total, sep);
                  return documentRecherche(resultats,
                                           store::resumeCriteres(recherche.criteres(nullptr), sep),
                                           line, nom)
                      .pdf();
              }});
}

void exporterCompte(const QString& compte, Dialogs& dialogs, QWidget* parent) {
    // The final {} leaves the PDF function empty, so only CSV and the workbook are offered for a
    // whole account.
    exporter(
        dialogs, parent,
        {QStringLiteral("Exporter le compte « %1 »").arg(compte),
         QStringLiteral("Compte ") + compte + QStringLiteral(" au ") + jour(store::Clock::today()),
         [&]() { return store::csvCompte(compte); },
         [&]() { return store::xlsxCompte(compte); },
         {}});
}
