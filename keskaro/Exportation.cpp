#include "Exportation.h"

#include "Conventions.h"
#include "Dialogs.h"
#include "ExportCsv.h"
#include "MainContext.h"
#include "Money.h"
#include "RechercheDoperation.h"
#include "ReleveDoperation.h"
#include "ResultatsRecherche.h"
#include "etatCompte.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QPageLayout>
#include <QPdfWriter>
#include <QStandardPaths>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>

namespace {
const QString FiltreCsv = QStringLiteral("Fichier CSV pour tableur (*.csv)");
const QString FiltrePdf = QStringLiteral("Document PDF (*.pdf)");

// The folder of the last export of this run.
QString& dernierDossier() {
    static QString folder;
    return folder;
}

QString dossierPropose() {
    if (!dernierDossier().isEmpty() && QFileInfo(dernierDossier()).isDir())
        return dernierDossier();
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return QFileInfo(documents).isDir() ? documents : QDir::homePath();
}

QString jour(const QDate& date) {
    return date.toString(QStringLiteral("dd-MM-yyyy"));
}

// The search results as a printed list: heading, criteria, the rows as the grid shows them,
// then the count and sum.
std::unique_ptr<QTextDocument> documentRecherche(const store::ResultatsRecherche& resultats,
                                                 const QString& criteres, const QString& total) {
    auto document = std::make_unique<QTextDocument>();
    QFont font = document->defaultFont();
    font.setPointSize(8);
    document->setDefaultFont(font);
    QTextCursor cursor(document.get());
    QTextCharFormat heading;
    heading.setFontPointSize(12);
    heading.setFontWeight(QFont::Bold);
    QTextCharFormat plain;
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);

    cursor.insertText(QStringLiteral("Recherche d'opération"), heading);
    cursor.insertBlock();
    cursor.insertText(QStringLiteral("Le ") +
                          store::Clock::today().toString(QStringLiteral("dd/MM/yyyy")) +
                          QStringLiteral(" : ") + criteres,
                      plain);
    cursor.insertBlock();

    const int rows = resultats.rowCount();
    const int columns = resultats.columnCount();
    QTextTableFormat format;
    format.setHeaderRowCount(1);
    format.setCellPadding(2);
    format.setCellSpacing(0);
    format.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
    format.setBorder(0.5);
    format.setWidth(QTextLength(QTextLength::PercentageLength, 100));
    QList<QTextLength> widths;
    for (const int percent : {13, 10, 33, 13, 11, 15, 5})
        widths << QTextLength(QTextLength::PercentageLength, percent);
    format.setColumnWidthConstraints(widths);
    QTextTable* table = cursor.insertTable(rows + 1, columns, format);
    for (int column = 0; column < columns; ++column)
        table->cellAt(0, column).firstCursorPosition().insertText(
            resultats.headerData(column, Qt::Horizontal).toString(), bold);
    QTextBlockFormat right;
    right.setAlignment(Qt::AlignRight);
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column) {
            const QString text = resultats.index(row, column).data().toString();
            if (text.isEmpty())
                continue;
            QTextCursor cell = table->cellAt(row + 1, column).firstCursorPosition();
            if (column == store::ResultatsRecherche::Montant)
                cell.setBlockFormat(right);
            cell.insertText(text, plain);
        }
    }
    cursor.movePosition(QTextCursor::End);
    cursor.insertBlock();
    cursor.insertText(total, bold);
    return document;
}
} // namespace

QString exporter(Dialogs& dialogs, QWidget* parent, const ContenuExport& contenu) {
    QStringList filters{FiltreCsv};
    if (contenu.pdf)
        filters << FiltrePdf;
    QString chosen = FiltreCsv;
    QString path = dialogs.saveFileName(
        parent, contenu.titre,
        QDir(dossierPropose())
            .filePath(store::nomDeFichier(contenu.nomPropose) + QStringLiteral(".csv")),
        filters, &chosen);
    if (path.isEmpty())
        return {};
    const QString suffix = QFileInfo(path).suffix().toLower();
    bool pdf = false;
    if (suffix == QStringLiteral("pdf") && contenu.pdf) {
        pdf = true;
    } else if (suffix != QStringLiteral("csv")) {
        pdf = contenu.pdf && chosen == FiltrePdf;
        path += pdf ? QStringLiteral(".pdf") : QStringLiteral(".csv");
    }
    path = QFileInfo(path).absoluteFilePath();
    if (QFileInfo::exists(path) &&
        dialogs.question(parent, QStringLiteral("Le fichier « %1 » existe déjà.\nVoulez-vous le "
                                                "remplacer ?")
                                     .arg(QDir::toNativeSeparators(path))) != Dialogs::Answer::Yes)
        return {};
    store::ecrireFichierUtilisateur(path, pdf ? contenu.pdf() : contenu.csv());
    dernierDossier() = QFileInfo(path).absolutePath();
    return path;
}

QByteArray pdfDuDocument(const QTextDocument& document, const QString& titre,
                         Impression impression) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        // A4 with the margins of Qt's PDF printer, at the resolution of the printer that the
        // window's print button uses, so that the pages are those the printer makes.
        QPdfWriter writer(&buffer);
        writer.setTitle(titre);
        writer.setCreator(QStringLiteral("Keskaro"));
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setPageMargins(QMarginsF(10, 10, 10, 10), QPageLayout::Point);
        const std::unique_ptr<QTextDocument> pages(document.clone());
        if (impression == Impression::PagesDuDocument) {
            writer.setResolution(96);
            pages->documentLayout()->setPaintDevice(&writer);
            pages->setPageSize(writer.pageLayout().paintRectPixels(writer.resolution()).size());
        } else {
            writer.setResolution(1200);
        }
        pages->print(&writer);
    }
    return bytes;
}

void exporterReleve(TForm6& releve, Dialogs& dialogs) {
    const QString compte = releve.compte();
    if (compte.isEmpty() || !releve.compteAff().isOpen())
        return;
    const QString nom = QStringLiteral("Relevé ") + compte + QStringLiteral(" du ") +
                        jour(releve.debut()) + QStringLiteral(" au ") + jour(releve.fin());
    exporter(
        dialogs, &releve,
        {QStringLiteral("Exporter le relevé"), nom,
         [&]() { return store::csvReleve(releve.compteAff()); },
         [&]() { return pdfDuDocument(*releve.statementDocument(), nom, Impression::Paginee); }});
}

void exporterEtatCompte(TForm8& etat, Dialogs& dialogs) {
    const QString compte = etat.compte();
    if (compte.isEmpty())
        return;
    const QString nom =
        QStringLiteral("Etat ") + compte + QStringLiteral(" au ") + jour(etat.date());
    const QStringList comptes = etat.comptes();
    exporter(dialogs, &etat,
             {QStringLiteral("Exporter l'état du compte"), nom,
              [&]() { return store::csvEtatCompte(compte, etat.date(), etat.debut(), comptes); },
              [&]() {
                  return pdfDuDocument(*etat.documentImprime(), nom, Impression::PagesDuDocument);
              }});
}

void exporterRecherche(RechercheDoperation& recherche, MainContext& main, Dialogs& dialogs) {
    const store::ResultatsRecherche& resultats = recherche.resultats();
    if (resultats.nombre() == 0)
        return;
    const QChar sep = store::conventions().decimalSeparator;
    const QString nom = QStringLiteral("Recherche du ") + jour(store::Clock::today());
    exporter(dialogs, &recherche,
             {QStringLiteral("Exporter les opérations trouvées"), nom,
              [&]() { return store::csvOperationsTrouvees(resultats.lignes()); },
              [&]() {
                  const QString total = store::formatFixed2(resultats.total(), sep);
                  QString line =
                      resultats.nombre() == 1
                          ? QStringLiteral("1 opération, total : ")
                          : QStringLiteral("%1 opérations, total : ").arg(resultats.nombre());
                  line += total + QStringLiteral(" €");
                  if (main.francDisplay())
                      line += QStringLiteral("  (soit: ") + store::EuroToFranc(total, sep) +
                              QStringLiteral(" FF)");
                  const auto document = documentRecherche(
                      resultats, store::resumeCriteres(recherche.criteres(nullptr), sep), line);
                  return pdfDuDocument(*document, nom, Impression::Paginee);
              }});
}

void exporterCompte(const QString& compte, Dialogs& dialogs, QWidget* parent) {
    exporter(
        dialogs, parent,
        {QStringLiteral("Exporter le compte « %1 »").arg(compte),
         QStringLiteral("Compte ") + compte + QStringLiteral(" au ") + jour(store::Clock::today()),
         [&]() { return store::csvCompte(compte); },
         {}});
}
