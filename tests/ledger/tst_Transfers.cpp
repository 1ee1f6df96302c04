/*
 * Checks automatic transfers: the dates of a series, the rows it writes, how it is removed again,
 * and the validation of what the user enters. Tests that touch data create a TempProgramFolder
 * first, call the engine, then read the tables with dumpTable and the series counters straight
 * from the ini file. A series takes one number from its counter, and the mark built from that
 * number is written in the Type column of its rows. That mark is what removal later selects by, so
 * numbering, writing and removal have to agree on it. The date and entry functions are tested
 * without any folder.
 */
#include "TableDump.h"
#include "TempProgramFolder.h"

#include "EngineError.h"
#include "Paths.h"
#include "Periods.h"
#include "Profile.h"
#include "Settings.h"
#include "Transfers.h"

#include <QDir>
#include <QtTest>

namespace {
const QString Cat = engine::SectionVirementsCategories;
const QString Cpt = engine::SectionVirementsCompte;

// Text that is no real day in this format gives an invalid QDate, so expected dates have to exist:
// "31/02/2003" cannot be written with this helper.
QDate d(const char* text) {
    return QDate::fromString(QString::fromLatin1(text), "dd/MM/yyyy");
}

// Reads the counter as text, without taking a number. A missing key gives an empty string, which
// sets "no number ever taken" apart from a stored 0.
QString counter(const QString& section) {
    return engine::Profile(engine::Paths::compteIni())
        .readString(section, QStringLiteral("PNumero"));
}

} // namespace

class TestTransfers : public QObject {
    Q_OBJECT
    QString internes(const TempProgramFolder& folder) const {
        // Both halves of a category transfer are rows of this single table, unlike account series,
        // which go into the table of their account.
        return folder.file(QStringLiteral("Data/Compte/Categorie/Categorie.DB"));
    }

private slots:
    // The value returned is the number to use, and the stored one is the next: after the first
    // take the caller has 0 and the file says 1.
    void counters() {
        TempProgramFolder folder;
        QCOMPARE(engine::Settings::takeSeriesNumber(Cat), 0);
        QCOMPARE(counter(Cat), QStringLiteral("1"));
        QCOMPARE(engine::Settings::takeSeriesNumber(Cat), 1);
        // The accounts' counter is a separate one, also starting from a missing key.
        QCOMPARE(engine::Settings::takeSeriesNumber(Cpt), 0);
        // Taking a number for the accounts has left the categories' counter at 2, where its own
        // second take put it.
        QCOMPARE(counter(Cat), QStringLiteral("2"));
        QCOMPARE(engine::seriesMark(0), QStringLiteral("VirAuto0"));
        QCOMPARE(engine::seriesMark(17), QStringLiteral("VirAuto17"));
    }

    // These dates are text on both sides, because the result need not be a real day: one month
    // after 31/01/2003 is given as 31/02/2003. Only the month and year move, the day is copied.
    void dateSuivante_data() {
        QTest::addColumn<QString>("texte");
        QTest::addColumn<int>("mois");
        QTest::addColumn<QString>("suivante");
        QTest::newRow("month") << "15/01/2002" << 1 << "15/02/2002";
        QTest::newRow("over the year") << "20/11/2002" << 3 << "20/02/2003";
        QTest::newRow("december") << "10/12/2002" << 1 << "10/01/2003";
        QTest::newRow("12 months") << "05/06/2002" << 12 << "05/06/2003";
        QTest::newRow("24 months") << "05/06/2002" << 24 << "05/06/2004";
        // More than twelve months carry into the year: month 12 plus 13 is 25, which is January
        // two years on, 2004.
        QTest::newRow("13 months") << "10/12/2002" << 13 << "10/01/2004";
        QTest::newRow("keeps a day the month lacks") << "31/01/2003" << 1 << "31/02/2003";
    }
    void dateSuivante() {
        QFETCH(QString, texte);
        QFETCH(int, mois);
        QTEST(engine::nextTransferDate(texte, mois), "suivante");
    }

    // Unlike the text version above, these are real dates, from the first day up to and including
    // the last, with the day shortened where a month lacks it.
    void dates_data() {
        QTest::addColumn<QDate>("debut");
        QTest::addColumn<QDate>("fin");
        QTest::addColumn<int>("mois");
        QTest::addColumn<QList<QDate>>("dates");
        QTest::newRow("end day included")
            << d("15/01/2002") << d("15/04/2002") << 1
            << QList<QDate>{d("15/01/2002"), d("15/02/2002"), d("15/03/2002"), d("15/04/2002")};
        // The next date would be 10/04/2002, which lies past the end on 05/04, so the series stops
        // in March.
        QTest::newRow("end between two")
            << d("10/01/2002") << d("05/04/2002") << 1
            << QList<QDate>{d("10/01/2002"), d("10/02/2002"), d("10/03/2002")};
        QTest::newRow("3 months") << d("20/11/2002") << d("20/05/2003") << 3
                                  << QList<QDate>{d("20/11/2002"), d("20/02/2003"),
                                                  d("20/05/2003")};
        QTest::newRow("12 months")
            << d("29/06/2002") << d("01/07/2004") << 12
            << QList<QDate>{d("29/06/2002"), d("29/06/2003"), d("29/06/2004")};
        QTest::newRow("24 months")
            << d("01/03/2002") << d("31/12/2006") << 24
            << QList<QDate>{d("01/03/2002"), d("01/03/2004"), d("01/03/2006")};
        // Each date is counted from the start and not from the one before. Stepping on from 28/02
        // would give 28/03 and lose the 31st for the rest of the series.
        QTest::newRow("31st: last day, then back")
            << d("31/01/2003") << d("30/04/2003") << 1
            << QList<QDate>{d("31/01/2003"), d("28/02/2003"), d("31/03/2003"), d("30/04/2003")};
        QTest::newRow("29th in a leap year")
            << d("29/01/2004") << d("29/03/2004") << 1
            << QList<QDate>{d("29/01/2004"), d("29/02/2004"), d("29/03/2004")};
        // The same rule with a longer step: 30/11/2002 plus three months is cut to 28/02/2003,
        // while plus six months is 30/05 again.
        QTest::newRow("30th every 3 months")
            << d("30/11/2002") << d("31/08/2003") << 3
            << QList<QDate>{d("30/11/2002"), d("28/02/2003"), d("30/05/2003"), d("30/08/2003")};
        // A start after the end is no error here. The list is empty, and addCategorySeries writes
        // no rows for such dates.
        QTest::newRow("start after end")
            << d("02/03/2002") << d("01/03/2002") << 1 << QList<QDate>{};
    }
    void dates() {
        QFETCH(QDate, debut);
        QFETCH(QDate, fin);
        QFETCH(int, mois);
        QTEST(engine::seriesDates(debut, fin, mois), "dates");
    }

    void internalSeries() {
        TempProgramFolder folder;
        engine::Settings::takeSeriesNumber(Cat); // number 0 is taken by an earlier transfer
        // The value returned is the number of the series, 1 because 0 was taken just before, and
        // not the count of rows written.
        QCOMPARE(engine::addCategorySeries("Loisirs", "Épargne", 25.5, d("15/01/2002"),
                                           d("15/03/2002"), 1),
                 1);
        const QString du = QStringLiteral("Virement automatique du 15/01/2002 Loisirs");
        // Each date gives two rows with the same mark: the source category with the amount
        // negated, then the target with the amount itself. The description keeps the first date of
        // the series on all of them, so 15/01/2002 also appears on the March rows.
        QCOMPARE(dumpTable(internes(folder), "Description, Prix, Type, Categorie, Date"),
                 QStringList({du + "->Épargne|-25.5|VirAuto1|Loisirs|2002-01-15",
                              du + "<-Épargne|25.5|VirAuto1|Épargne|2002-01-15",
                              du + "->Épargne|-25.5|VirAuto1|Loisirs|2002-02-15",
                              du + "<-Épargne|25.5|VirAuto1|Épargne|2002-02-15",
                              du + "->Épargne|-25.5|VirAuto1|Loisirs|2002-03-15",
                              du + "<-Épargne|25.5|VirAuto1|Épargne|2002-03-15"}));
        // Six rows were written for a single number: the counter moved from 1 to 2.
        QCOMPARE(counter(Cat), QStringLiteral("2"));
    }

    void internalEdgeCases() {
        TempProgramFolder folder;
        const QString longName = QStringLiteral("Une catégorie au nom long");
        // Same category on both sides, a negative amount, long names.
        engine::addCategorySeries(longName, longName, -10, d("01/02/2002"), d("01/02/2002"), 1);
        const QStringList rows = dumpTable(internes(folder), "Description, Prix, Categorie");
        QCOMPARE(rows.size(), 2);
        // This text is 87 characters long: 35 up to the blank after the date, 25 for each name and
        // 2 for the arrow. The table gets the first 70, while the category column keeps its name
        // whole.
        const QString full = "Virement automatique du 01/02/2002 " + longName + "->" + longName;
        // The source side gets the amount negated, so a transfer of -10 puts 10.0 there and -10.0
        // on the target side.
        QCOMPARE(rows[0], full.left(70) + "|10.0|" + longName);
        QCOMPARE(rows[1].section(u'|', 1), QStringLiteral("-10.0|") + longName);

        // A start after the end writes nothing but uses a number up.
        QCOMPARE(engine::addCategorySeries("A", "B", 5, d("02/03/2002"), d("01/03/2002"), 1), 1);
        QCOMPARE(counter(Cat), QStringLiteral("2"));
        QCOMPARE(dumpTable(internes(folder), "Type").size(), 2);
    }

    // The arguments are checked before a number is taken, so a refused call leaves no gap in the
    // numbering. The periods 0 and 25 lie just outside the accepted 1 to 24, and the amount that
    // is not a number covers the account side.
    void refusedBeforeANumberIsUsed() {
        TempProgramFolder folder;
        for (int mois : {0, 25})
            QVERIFY_THROWS_EXCEPTION(
                engine::EngineError,
                engine::addCategorySeries("A", "B", 5, d("01/01/2002"), d("01/06/2002"), mois));
        QVERIFY_THROWS_EXCEPTION(engine::EngineError,
                                 engine::addAccountSeries("Courant", "x", qQNaN(), "A",
                                                          d("01/01/2002"), d("01/06/2002"), 1));
        // An empty text means that the key was never written, which is stricter than finding a 0.
        QVERIFY(counter(Cat).isEmpty());
        QVERIFY(counter(Cpt).isEmpty());
    }

    void seriesIsAllOrNothing() {
        TempProgramFolder folder;
        // The table refuses the fourth occurrence: the three before it must not stay.
        execOnTable(internes(folder), "CREATE TRIGGER refuse BEFORE INSERT ON Operations "
                                      "WHEN NEW.Date >= '2002-04-01' "
                                      "BEGIN SELECT RAISE(ABORT, 'refused'); END");
        QVERIFY_THROWS_EXCEPTION(
            engine::EngineError,
            engine::addCategorySeries("A", "B", 5, d("01/01/2002"), d("01/12/2002"), 1));
        QVERIFY(dumpTable(internes(folder), "Type").isEmpty());
        // The number stays used although no row remains. The counter lives in the ini file,
        // outside the table's transaction, and the next series simply takes 1.
        QCOMPARE(counter(Cat), QStringLiteral("1"));

        // The same trigger on an account's own table, since account series are written by another
        // function and need their own proof.
        execOnTable(folder.file("Data/Compte/Courant.DB"),
                    "CREATE TRIGGER refuse BEFORE INSERT ON Operations "
                    "WHEN NEW.Date >= '2002-04-01' BEGIN SELECT RAISE(ABORT, 'refused'); END");
        QVERIFY_THROWS_EXCEPTION(
            engine::EngineError,
            engine::addAccountSeries("Courant", "x", 5, "A", d("01/01/2002"), d("01/12/2002"), 1));
        QCOMPARE(folder.rowCount("Courant"), 0);
    }

    // An account series writes one row per date, without a counterpart, and the amount keeps its
    // sign. The description is cut to 50 characters here, so 50 of the 60 letters remain.
    void accountSeries() {
        TempProgramFolder folder;
        const QString longDescription(60, u'd');
        QCOMPARE(engine::addAccountSeries("Courant", longDescription, -50, "Logement",
                                          d("05/01/2003"), d("31/12/2003"), 1),
                 0);
        const QStringList rows = dumpTable(folder.file("Data/Compte/Courant.DB"),
                                           "Val, Date, Description, Categorie, Prix, Type");
        // The fifth of each month from January to December makes twelve rows. The end, 31/12,
        // comes before the next date, 05/01/2004.
        QCOMPARE(rows.size(), 12);
        QCOMPARE(rows.first(),
                 "NULL|2003-01-05|" + longDescription.left(50) + "|Logement|-50.0|VirAuto0");
        QCOMPARE(rows.last().section(u'|', 1, 1), QStringLiteral("2003-12-05"));
        // The next series, on another account, carries another mark.
        folder.createAccount("Livret");
        // Every third month from February gives May and August, with the end day included. All
        // accounts share one counter, so the mark is VirAuto1 although this is the first series in
        // Livret.
        engine::addAccountSeries("Livret", "Virement automatique", 20, "Épargne", d("01/02/2003"),
                                 d("01/08/2003"), 3);
        QCOMPARE(
            dumpTable(folder.file("Data/Compte/Livret.DB"), "Date, Type"),
            QStringList({"2003-02-01|VirAuto1", "2003-05-01|VirAuto1", "2003-08-01|VirAuto1"}));
        QCOMPARE(counter(Cpt), QStringLiteral("2"));
        // Account series must leave the categories' counter alone; its key does not even exist
        // here.
        QVERIFY(counter(Cat).isEmpty());
    }

    // Three occurrences of VirAuto0 (10/01, 10/02, 10/03/2003) and a one-off VirAuto1 on
    // 10/02/2003 written between them, so the table is not in pair order.
    void internalRemoval_data() {
        // The choice picks the removal: 0 takes the whole series, 1 the given date and all later
        // ones, 2 that date alone. The one-off VirAuto1 falls on the same day and has to survive
        // all three.
        QTest::addColumn<int>("choix");
        QTest::addColumn<QStringList>("left");
        QTest::newRow("whole series")
            << 0 << QStringList{"VirAuto1|2003-02-10", "VirAuto1|2003-02-10"};
        QTest::newRow("from 10/02") << 1
                                    << QStringList{"VirAuto0|2003-01-10", "VirAuto0|2003-01-10",
                                                   "VirAuto1|2003-02-10", "VirAuto1|2003-02-10"};
        QTest::newRow("just 10/02")
            << 2
            << QStringList{"VirAuto0|2003-01-10", "VirAuto0|2003-01-10", "VirAuto1|2003-02-10",
                           "VirAuto1|2003-02-10", "VirAuto0|2003-03-10", "VirAuto0|2003-03-10"};
    }
    void internalRemoval() {
        QFETCH(int, choix);
        TempProgramFolder folder;
        // The rows are inserted by hand to fix their order. On 10/02 a row of the one-off stands
        // between the two halves of VirAuto0, so a removal that relied on neighbouring rows would
        // take the wrong one.
        execOnTable(internes(folder),
                    "INSERT INTO Operations (Description, Prix, Type, Categorie, Date) VALUES "
                    "('a',-1,'VirAuto0','A','2003-01-10'), ('a',1,'VirAuto0','B','2003-01-10'),"
                    "('a',-1,'VirAuto0','A','2003-02-10'), ('o',-2,'VirAuto1','A','2003-02-10'),"
                    "('a',1,'VirAuto0','B','2003-02-10'), ('o',2,'VirAuto1','B','2003-02-10'),"
                    "('a',-1,'VirAuto0','A','2003-03-10'), ('a',1,'VirAuto0','B','2003-03-10')");
        const QString marque = QStringLiteral("VirAuto0");
        const QDate date = d("10/02/2003");
        // The results count rows and not dates: three dates with two halves each give 6, the two
        // dates from 10/02 on give 4, a single date gives 2. No date at all stands for the whole
        // series.
        if (choix == 0)
            QCOMPARE(engine::removeCategoryTransfer(marque, std::nullopt), 6);
        else if (choix == 1)
            QCOMPARE(engine::removeCategoryTransfer(marque, date), 4);
        else
            QCOMPARE(engine::removeCategoryTransferOccurrence(marque, date), 2);
        // The rows that remain are compared as well, because a right count alone could hide that a
        // row of the wrong series was removed.
        QTEST(dumpTable(internes(folder), "Type, Date"), "left");
    }

    void accountRemoval_data() {
        QTest::addColumn<QString>("marque");
        QTest::addColumn<QString>("depuis");
        QTest::addColumn<QStringList>("left");
        const QString ordinary = "immédiat|2003-03-05";
        const QString other = "VirAuto4|2003-03-05";
        QTest::newRow("whole") << "VirAuto3" << QString() << QStringList{ordinary, other};
        // The start date itself is removed too: the rows of 05/03 and 05/04 go, those of January
        // and February stay.
        QTest::newRow("from 05/03")
            << "VirAuto3"
            << "05/03/2003"
            << QStringList{"VirAuto3|2003-01-05", "VirAuto3|2003-02-05", ordinary, other};
        // A quote in the mark stays inside the value: it selects nothing.
        QTest::newRow("quote") << "x' and Type<>'" << QString()
                               << QStringList{
                                      "VirAuto3|2003-01-05", "VirAuto3|2003-02-05", ordinary, other,
                                      "VirAuto3|2003-03-05", "VirAuto3|2003-04-05"};
    }
    void accountRemoval() {
        QFETCH(QString, marque);
        QFETCH(QString, depuis);
        TempProgramFolder folder;
        // Sets just the date and the type; the other fields keep the defaults of Row, since
        // nothing here depends on them.
        auto row = [](const char* date, const char* type) {
            TempProgramFolder::Row r;
            r.date = d(date);
            r.type = QString::fromUtf8(type);
            return r;
        };
        // Two rows that are not part of the series share the date 05/03/2003 with it, so a removal
        // that looked at the date alone would be noticed.
        folder.addRows("Courant", {row("05/01/2003", "VirAuto3"), row("05/02/2003", "VirAuto3"),
                                   row("05/03/2003", "immédiat"), row("05/03/2003", "VirAuto4"),
                                   row("05/03/2003", "VirAuto3"), row("05/04/2003", "VirAuto3")});
        // An empty text in the table stands for no start date and is turned into nullopt, which
        // removes the series from its beginning.
        engine::removeSeries("Courant", marque,
                             depuis.isEmpty() ? std::nullopt
                                              : std::optional(d(qPrintable(depuis))));
        QTEST(dumpTable(folder.file("Data/Compte/Courant.DB"), "Type, Date"), "left");
    }

    // Every transfer window refuses its entry through this one check, in this order.
    void checkTransferEntry_data() {
        // The dates are checked first, then the amount, then the number of months. Rows with two
        // errors at once fix that order, and an entry without dates is a one-off transfer.
        QTest::addColumn<QString>("montant");
        QTest::addColumn<QDate>("debut");
        QTest::addColumn<QDate>("fin");
        QTest::addColumn<int>("mois");
        QTest::addColumn<QString>("refusal");
        QTest::addColumn<bool>("warning");
        QTest::addColumn<double>("lu");
        const QDate a = d("01/03/2003"), b = d("01/06/2003");
        // Compared character by character, including the line break written as \n\r and "debut"
        // without its accent, so neither can be tidied here alone.
        const QString sameDay = "La date de debut est la même que la\n\rdate fin.";
        const QString afterEnd = "La date de début est postérieure à la date de fin.\n"
                                 "Aucun virement n'a été enregistré.";
        const QString noAmount = "Vous n'avez pas indiqué de montant.";
        // The entry names the comma as its decimal separator, so "-12,5" is read as -12.5. A
        // negative amount is accepted.
        QTest::newRow("series") << "-12,5" << a << b << 3 << "" << false << -12.5;
        QTest::newRow("one-off") << "7" << QDate() << QDate() << 1 << "" << false << 7.0;
        // The amount is missing as well, but the message about the dates wins because that check
        // comes first.
        QTest::newRow("same day before no amount") << "" << a << a << 1 << sameDay << false << 0.0;
        // A start after the end is the one refusal reported as a warning. The amount "1,2,3" is no
        // number either, yet it is not mentioned.
        QTest::newRow("after end before no number")
            << "1,2,3" << b << a << 1 << afterEnd << true << 0.0;
        QTest::newRow("no amount") << "" << a << b << 1 << noAmount << false << 0.0;
        QTest::newRow("one-off, no amount")
            << "" << QDate() << QDate() << 1 << noAmount << false << 0.0;
        QTest::newRow("no number")
            << "-" << a << b << 1 << "'-' n'est pas une valeur en virgule flottante correcte"
            << false << 0.0;
        // The text is well formed, but 1e400 is beyond what a double can hold, so it gets the same
        // message as text that is no number.
        QTest::newRow("out of range")
            << "1e400" << a << b << 1
            << "'1e400' n'est pas une valeur en virgule flottante correcte" << false << 0.0;
        QTest::newRow("period above")
            << "5" << a << b << 25 << "Le nombre de mois doit être compris entre 1 et 24." << false
            << 5.0;
        QTest::newRow("period zero")
            << "5" << a << b << 0 << "Le nombre de mois doit être compris entre 1 et 24." << false
            << 5.0;
    }
    void checkTransferEntry() {
        QFETCH(QString, montant);
        QFETCH(QDate, debut);
        QFETCH(QDate, fin);
        QFETCH(int, mois);
        QFETCH(QString, refusal);
        engine::TransferEntry entry;
        entry.montant = montant;
        entry.decimalSeparator = u',';
        entry.mois = mois;
        // A row with invalid dates leaves both fields of the entry untouched, and that is how a
        // one-off transfer is expressed.
        if (debut.isValid()) {
            entry.debut = debut;
            entry.fin = fin;
        }
        const engine::TransferCheck check = engine::checkTransferEntry(entry);
        QCOMPARE(check.refusal, refusal);
        QCOMPARE(check.accepted(), refusal.isEmpty());
        QTEST(check.warning, "warning");
        // The amount counts only for an accepted entry. In the rows that expect a refusal the
        // value in this column is never compared.
        if (check.accepted())
            QTEST(check.montant, "lu");
    }

    // The result always lies within 1 to 24: numbers outside are moved to the nearer end, and text
    // that is no whole number, such as "12,5" or nothing, gives 1.
    void monthsWithin_data() {
        QTest::addColumn<QString>("texte");
        QTest::addColumn<int>("mois");
        QTest::newRow("in range") << "7" << 7;
        QTest::newRow("blanks") << " 24 " << 24;
        QTest::newRow("zero") << "0" << 1;
        QTest::newRow("negative") << "-3" << 1;
        QTest::newRow("above") << "30" << 24;
        // Too large for a 32-bit int, yet it must count as a number above the range and give 24,
        // not as unreadable text, which would give 1.
        QTest::newRow("huge") << "99999999999" << 24;
        QTest::newRow("decimal") << "12,5" << 1;
        QTest::newRow("empty") << "" << 1;
    }
    void monthsWithin() {
        QFETCH(QString, texte);
        QTEST(engine::monthsWithin(texte), "mois");
    }

    // The day is not merely fitted to the previous month: 30/04/2003 gives 28/03/2003 although
    // March has a 30th. January leads back to December of the year before.
    void debutPlage_data() {
        QTest::addColumn<QDate>("today");
        QTest::addColumn<QDate>("debut");
        QTest::newRow("mid month") << d("15/05/2003") << d("15/04/2003");
        QTest::newRow("31st") << d("31/03/2003") << d("28/02/2003");
        QTest::newRow("30th") << d("30/04/2003") << d("28/03/2003");
        QTest::newRow("january") << d("10/01/2003") << d("10/12/2002");
    }
    void debutPlage() {
        QFETCH(QDate, today);
        QTEST(engine::sameDayPreviousMonth(today), "debut");
    }
};

// Unlike the guiless variant, this main creates the fullest application object that the linked Qt
// modules offer.
QTEST_MAIN(TestTransfers)
#include "tst_Transfers.moc"
