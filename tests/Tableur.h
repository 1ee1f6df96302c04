#pragma once

// Spreadsheets read back in the tests: through LibreOffice as flat OpenDocument, and the
// cells of an .xlsx file read from its XML.

#include <QFileInfo>
#include <QList>
#include <QMap>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QXmlStreamReader>
#include <algorithm>

// One cell of a spreadsheet in OpenDocument: its kind, its value and its text.
struct Cellule {
    QString type;
    QString valeur;
    QString texte;
};

// The cells of the first sheet of a flat OpenDocument spreadsheet, row by row.
inline QList<QList<Cellule>> cellules(const QByteArray& fods) {
    QList<QList<Cellule>> rows;
    QXmlStreamReader xml(fods);
    bool inFirstTable = false;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isEndElement() && xml.name() == u"table" && inFirstTable)
            break;
        if (!xml.isStartElement())
            continue;
        if (xml.name() == u"table") {
            inFirstTable = true;
        } else if (inFirstTable && xml.name() == u"table-row") {
            rows.append(QList<Cellule>());
        } else if (inFirstTable && xml.name() == u"table-cell" && !rows.isEmpty()) {
            const QXmlStreamAttributes a = xml.attributes();
            Cellule cell;
            cell.type = a.value("office:value-type").toString();
            cell.valeur = a.hasAttribute("office:date-value")
                              ? a.value("office:date-value").toString()
                              : a.value("office:value").toString();
            const int repeat = std::max(1, a.value("table:number-columns-repeated").toInt());
            QStringList paragraphs;
            while (!(xml.isEndElement() && xml.name() == u"table-cell") && !xml.atEnd()) {
                xml.readNext();
                if (xml.isStartElement() && xml.name() == u"p")
                    paragraphs << xml.readElementText(QXmlStreamReader::IncludeChildElements);
            }
            cell.texte = paragraphs.join(u'\n');
            for (int i = 0; i < std::min(repeat, 16); ++i)
                rows.last().append(cell);
        }
    }
    return rows;
}

inline bool convert(const QString& file, const QString& format, const QStringList& options,
                    const QString& profile) {
    QProcess soffice;
    soffice.setProcessChannelMode(QProcess::MergedChannels);
    soffice.start("soffice",
                  QStringList{"--headless", "--norestore",
                              "-env:UserInstallation=" + QUrl::fromLocalFile(profile).toString(),
                              "--convert-to", format}
                      << options << "--outdir" << QFileInfo(file).absolutePath() << file);
    if (!soffice.waitForFinished(300000)) {
        soffice.kill();
        return false;
    }
    return soffice.exitCode() == 0;
}

// One cell of an .xlsx sheet: its type ("n" number, "s" shared text, "inlineStr", "str" a
// formula's text), its value or text, its formula and the number format of its style.
struct CelluleXlsx {
    QString type;
    QString valeur;
    QString formule;
    QString format;
    bool gras = false;
};

// A part of a zip file, or an empty array when unzip cannot give it.
inline QByteArray partieZip(const QString& file, const QString& part) {
    QProcess unzip;
    unzip.start("unzip", {"-p", file, part});
    if (!unzip.waitForFinished(60000) || unzip.exitCode() != 0)
        return {};
    return unzip.readAllStandardOutput();
}

// The cells of the first sheet of an .xlsx file by name ("A1"), with the shared texts and
// the number formats looked up.
inline QMap<QString, CelluleXlsx> cellulesXlsx(const QString& file) {
    QStringList shared;
    {
        QXmlStreamReader xml(partieZip(file, "xl/sharedStrings.xml"));
        while (!xml.atEnd()) {
            if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == u"si")
                shared << xml.readElementText(QXmlStreamReader::IncludeChildElements);
        }
    }
    QMap<int, QString> numberFormats{{14, "mm-dd-yy"}, {0, "General"}};
    QList<std::pair<int, bool>> styles; // number format, bold
    {
        QList<bool> boldFonts;
        QXmlStreamReader xml(partieZip(file, "xl/styles.xml"));
        bool inCellXfs = false;
        bool inFonts = false;
        while (!xml.atEnd()) {
            xml.readNext();
            if (xml.isEndElement() && xml.name() == u"cellXfs")
                inCellXfs = false;
            if (xml.isEndElement() && xml.name() == u"fonts")
                inFonts = false;
            if (!xml.isStartElement())
                continue;
            const QXmlStreamAttributes a = xml.attributes();
            if (xml.name() == u"numFmt")
                numberFormats[a.value("numFmtId").toInt()] = a.value("formatCode").toString();
            else if (xml.name() == u"fonts")
                inFonts = true;
            else if (inFonts && xml.name() == u"font")
                boldFonts << false;
            else if (inFonts && xml.name() == u"b" && !boldFonts.isEmpty())
                boldFonts.last() = true;
            else if (xml.name() == u"cellXfs")
                inCellXfs = true;
            else if (inCellXfs && xml.name() == u"xf")
                styles << std::pair{a.value("numFmtId").toInt(),
                                    boldFonts.value(a.value("fontId").toInt())};
        }
    }
    QMap<QString, CelluleXlsx> cells;
    QXmlStreamReader xml(partieZip(file, "xl/worksheets/sheet1.xml"));
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement || xml.name() != u"c")
            continue;
        const QXmlStreamAttributes a = xml.attributes();
        const QString name = a.value("r").toString();
        CelluleXlsx cell;
        cell.type = a.hasAttribute("t") ? a.value("t").toString() : QStringLiteral("n");
        const auto style = styles.value(a.value("s").toInt());
        cell.format = numberFormats.value(style.first);
        cell.gras = style.second;
        while (!xml.atEnd() && !(xml.isEndElement() && xml.name() == u"c")) {
            xml.readNext();
            if (xml.isStartElement() && xml.name() == u"f")
                cell.formule = xml.readElementText();
            else if (xml.isStartElement() && (xml.name() == u"v" || xml.name() == u"is"))
                cell.valeur = xml.readElementText(QXmlStreamReader::IncludeChildElements);
        }
        if (cell.type == u"s")
            cell.valeur = shared.value(cell.valeur.toInt());
        cells[name] = cell;
    }
    return cells;
}
