#pragma once

#include <QByteArray>
#include <QChar>
#include <QDate>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <optional>
#include <vector>

// The small rules shared by the readers of bank files: bytes to text, amounts to whole
// cents, the date forms banks write, and labels reduced to what compares.
namespace engine::BankText {

struct DecodedText {
    QString texte;
    QString encodage; // "UTF-8", "UTF-16", "Windows-1252", "ISO-8859-1", "ISO-8859-15"
};

// A byte order mark, else valid UTF-8, else the charset that the file declares (OFX header
// "CHARSET:", XML "encoding="), else Windows-1252.
DecodedText decoder(const QByteArray& bytes);

// Whole cents of an amount as banks write it: sign before or after ("-12,50", "12,50-",
// "(12,50)", "+2156.70"), blanks, non-breaking spaces or the other separator as thousands
// marks, "EUR" or "€" around it. decimal is the separator already decided for the file or
// the column; a null QChar takes the last "." or "," as the decimal one. Digits beyond the
// cent must be zeros. Nothing goes through a binary fraction.
std::optional<qint64> readCents(QStringView text, QChar decimal = {});

// The decimal separator of a column of amounts: the one followed by one or two digits at
// the end, or the last one when a text holds both. "," when nothing tells.
QChar separateurDecimal(const QStringList& amounts);

// A date as written in the file, before its day/month order is known.
struct RawDate {
    int premier = 0; // first field (day or month; the year in ISO order)
    int second = 0;
    int annee = 0; // four digits
    bool iso = false;
};

// Cuts a date text ("28/02/2009", "28.02'09", "6/ 4'18", "2009-02-28", "17/4/2020",
// "28/02/2009 00:00"). nullopt when the text does not look like a date at all; the day
// may still not exist (31/02).
std::optional<RawDate> splitDate(QStringView text);

enum class DateOrder { JourMois, MoisJour };
// Decided once per file: a first field above 12 proves day first, a second one above 12
// proves month first; a French file is day first when nothing proves it.
DateOrder ordreDates(const std::vector<RawDate>& dates);
// The day, or an invalid QDate when it does not exist.
QDate buildDate(const RawDate& date, DateOrder ordre);
// "yyyymmdd..." as OFX writes it (time and zone after the day are ignored).
QDate ofxDate(QStringView text);

// Upper case, accents dropped, every run of other characters one blank.
QString normalizeLabel(const QString& text);
// Words of letters only (three or more), upper case without accents, minus the words that
// every bank line carries ("CB", "PRLV", "SEPA", "CARTE", ...).
QStringList labelWords(const QString& text);

// The purchase day that card labels carry ("CB ... FACT 150326", "CB ... 15/03",
// "130722 CB****9630"), between 45 days before the posting day and the posting day.
QDate purchaseDate(const QString& label, const QDate& posted);

// "1 234,56 €" for messages.
QString texteMontant(qint64 centimes);

} // namespace engine::BankText
