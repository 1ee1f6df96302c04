// The benchmark's generated data: what it holds, that a seed always gives the same
// files, and that the balance aggregates equal the row-by-row rule on it.
#include "AmountText.h"
#include "Balances.h"
#include "Conventions.h"
#include "OperationTypes.h"
#include "Paths.h"
#include "Profile.h"
#include "RowByRow.h"
#include "ScopedConventions.h"
#include "Settings.h"
#include "TempProgramFolder.h"
#include "generate.h"

#include <QCryptographicHash>
#include <QDir>
#include <QtTest>
#include <SQLiteCpp/SQLiteCpp.h>
#include <cmath>

namespace {
// Every row of every table of the data folder, in natural order, and the settings files.
QByteArray fingerprint(const QString& compteFolder) {
    // The digest depends on the order of the calls that feed it, so the files, their rows and
    // their columns are all walked in a fixed order.
    QCryptographicHash hash(QCryptographicHash::Sha256);
    QDir dir(compteFolder);
    // Sorting by name keeps the order of the directory on disk out of the digest. The listing does
    // not go into subfolders, which is why Categorie/Categorie.DB is added by hand below.
    QStringList files = dir.entryList({QStringLiteral("*.DB")}, QDir::Files, QDir::Name);
    files << QStringLiteral("Categorie/Categorie.DB");
    for (const QString& name : files) {
        SQLite::Database db(dir.filePath(name).toStdString(), SQLite::OPEN_READONLY);
        // Rows are taken by rowid, so the same rows stored in another order give another digest.
        SQLite::Statement rows(db, "SELECT * FROM Operations ORDER BY rowid");
        hash.addData(name.toUtf8());
        while (rows.executeStep()) {
            // The '|' closes each cell: "ab","c" is hashed as ab|c| and "a","bc" as a|bc|, where
            // both would otherwise be hashed as abc.
            for (int i = 0; i < rows.getColumnCount(); ++i)
                hash.addData(QByteArray(rows.getColumn(i).getText()) + '|');
        }
    }
    for (const QString& ini : {QStringLiteral("Categorie.ini"), QStringLiteral("compte.ini")}) {
        QFile file(dir.filePath(ini));
        file.open(QIODevice::ReadOnly);
        hash.addData(file.readAll());
    }
    return hash.result();
}

// Each call works in a temporary folder of its own, so two runs share no files. The folder must
// live until fingerprint() has read it; only the digest leaves the function.
QByteArray generated(int operations, std::uint64_t seed) {
    TempProgramFolder folder(false);
    bench::GenerateOptions options;
    options.operations = operations;
    options.seed = seed;
    bench::generate(folder.path(), options);
    return fingerprint(folder.compte());
}
} // namespace

class TestBenchData : public QObject {
    Q_OBJECT
private slots:
    void sameSeedSameFiles();
    void holdsALifetimeOfOperations();
    // QtTest pairs this function with the test by the _data suffix, so the two must be renamed
    // together.
    void balancesEqualTheRowByRowRule_data();
    void balancesEqualTheRowByRowRule();
};

void TestBenchData::sameSeedSameFiles() {
    const QByteArray first = generated(3000, 7);
    QCOMPARE(generated(3000, 7), first);
    // Without this check, a generator that ignored its seed would pass the comparison above.
    QVERIFY(generated(3000, 8) != first);
}

void TestBenchData::holdsALifetimeOfOperations() {
    TempProgramFolder folder(false);
    bench::GenerateOptions options;
    // Only the number of operations is set. The other options keep their defaults, and first, last
    // and transfers serve as expected values further down.
    options.operations = 5000;
    const bench::GeneratedData data = bench::generate(folder.path(), options);

    QCOMPARE(data.accounts.size(), 10);
    QCOMPARE(data.categories.size(), 40);
    QCOMPARE(engine::Settings::categories(), data.categories);
    int rows = 0, deferred = 0, ticked = 0, series = 0, wholeCents = 0;
    for (const QString& account : data.accounts) {
        SQLite::Database db(
            QDir(folder.compte()).filePath(account + QStringLiteral(".DB")).toStdString(),
            SQLite::OPEN_READONLY);
        SQLite::Statement query(db, "SELECT Val, Date, Prix, Type, Categorie FROM Operations");
        while (query.executeStep()) {
            ++rows;
            const QString type = QString::fromUtf8(query.getColumn(3).getText());
            // Each comparison adds 0 or 1 to its counter.
            deferred += type == engine::TypeDiffere;
            series += engine::isSeriesType(type);
            ticked += QString::fromUtf8(query.getColumn(0).getText()) == QStringLiteral("X");
            // Binary doubles seldom hold cents exactly: 0.29 * 100 gives 28.999999999999996, which
            // the tolerance accepts as 29. An amount of 12.345 gives 1234.5, half a cent off, and
            // is not counted.
            const double cents = query.getColumn(2).getDouble() * 100;
            wholeCents += std::abs(cents - std::round(cents)) < 1e-6;
            // A text that is not an ISO date gives an invalid QDate, which sorts before all valid
            // ones and so fails the lower bound below.
            const QDate date =
                QDate::fromString(QString::fromUtf8(query.getColumn(1).getText()), Qt::ISODate);
            QVERIFY(date >= options.first && date <= options.last);
            QVERIFY(data.categories.contains(QString::fromUtf8(query.getColumn(4).getText())));
        }
    }
    // Only the account files are counted here. The transfers of Categorie.DB come on top of the
    // requested number.
    QCOMPARE(rows, options.operations);
    QCOMPARE(wholeCents, rows);
    // A share, not an exact count: with 5000 rows, 351 to 649 deferred ones pass. The product
    // comes before the division because 7 / 100 alone is 0 in integers.
    QVERIFY2(deferred > rows * 7 / 100 && deferred < rows * 13 / 100,
             qPrintable(QString::number(deferred)));
    QVERIFY(ticked > rows / 2 && ticked < rows);
    // This checks the total over all accounts: 3 series would need 360 rows. It does not tell
    // which series a missing row belongs to.
    QCOMPARE(series, data.accountSeries * 120);

    // Internal transfers: pairs, debit row first, one series mark and date per pair.
    SQLite::Database db(
        folder.file(QStringLiteral("Data/Compte/Categorie/Categorie.DB")).toStdString(),
        SQLite::OPEN_READONLY);
    // The loop below takes rows two by two, so it relies on rowid order to find the debit and its
    // credit side by side.
    SQLite::Statement query(
        db, "SELECT Description, Prix, Type, Categorie, Date FROM Operations ORDER BY rowid");
    int pairs = 0;
    QSet<QString> marks;
    // Each turn consumes two rows of one statement. The debit's values are copied first, because
    // the second executeStep() replaces the current row with the credit. An odd number of rows
    // fails at that second step.
    while (query.executeStep()) {
        const QString description = QString::fromUtf8(query.getColumn(0).getText());
        const double prix = query.getColumn(1).getDouble();
        const QString type = QString::fromUtf8(query.getColumn(2).getText());
        const QString debit = QString::fromUtf8(query.getColumn(3).getText());
        const QString date = QString::fromUtf8(query.getColumn(4).getText());
        QVERIFY(query.executeStep());
        QVERIFY(prix < 0);
        QCOMPARE(query.getColumn(1).getDouble(), -prix);
        QCOMPARE(QString::fromUtf8(query.getColumn(2).getText()), type);
        QCOMPARE(QString::fromUtf8(query.getColumn(4).getText()), date);
        const QString credit = QString::fromUtf8(query.getColumn(3).getText());
        const QString day =
            QDate::fromString(date, Qt::ISODate).toString(QStringLiteral("dd/MM/yyyy"));
        // Both descriptions name the debit account first; only the arrow changes. The fixed text,
        // the date and the space take 35 of the 70 characters and the arrow 2, which leaves 33 for
        // the two names. Two names of 20 characters would have the second cut to 13.
        QCOMPARE(description, (QStringLiteral("Virement automatique du ") + day + u' ' + debit +
                               QStringLiteral("->") + credit)
                                  .left(70));
        QCOMPARE(QString::fromUtf8(query.getColumn(0).getText()),
                 (QStringLiteral("Virement automatique du ") + day + u' ' + debit +
                  QStringLiteral("<-") + credit)
                     .left(70));
        // The set keeps one entry per distinct mark, so its size is the number of series however
        // many pairs each one has.
        marks.insert(type);
        ++pairs;
    }
    QCOMPARE(pairs, options.transfers);
    QCOMPARE(marks.size(), data.transferSeries);
    engine::Profile compte(engine::Paths::compteIni());
    // The stored number must equal the count of series generated. The default of -1 keeps a
    // missing key from passing for a count of zero.
    QCOMPARE(compte.readInteger(QStringLiteral("VirAutomatiqueCat"), QStringLiteral("PNumero"), -1),
             data.transferSeries);
    QCOMPARE(compte.readInteger(QStringLiteral("VirAutomatique"), QStringLiteral("PNumero"), -1),
             data.accountSeries);
}

// Both dates are end dates of a sum that starts at the test's own origin; debut is not where the
// sum begins.
void TestBenchData::balancesEqualTheRowByRowRule_data() {
    QTest::addColumn<QChar>("separator");
    QTest::addColumn<QDate>("debut");
    QTest::addColumn<QDate>("fin");
    const QDate origin(2000, 1, 1);
    QTest::newRow("statement month") << QChar(u',') << QDate(2025, 11, 28) << QDate(2025, 12, 31);
    QTest::newRow("first of a month") << QChar(u'.') << origin << QDate(2015, 3, 1);
    QTest::newRow("mid-month, two months")
        << QChar(u',') << QDate(2012, 6, 15) << QDate(2012, 8, 15);
    QTest::newRow("before any row") << QChar(u'.') << origin << QDate(2005, 12, 31);
    // The later date comes first here, so the two-date form must answer in the order asked, not in
    // date order.
    QTest::newRow("end before start") << QChar(u',') << QDate(2020, 5, 31) << QDate(2019, 1, 10);
}

// The aggregates must give exactly the walk's figures, the two-date form included.
void TestBenchData::balancesEqualTheRowByRowRule() {
    QFETCH(QChar, separator);
    QFETCH(QDate, debut);
    QFETCH(QDate, fin);
    // Created before the folder, so it is in place while the data are generated and summed, and is
    // destroyed last.
    ScopedConventions sep(separator);
    TempProgramFolder folder(false);
    bench::GenerateOptions options;
    options.operations = 4000;
    const bench::GeneratedData data = bench::generate(folder.path(), options);
    const QDate origin(2000, 1, 1);
    // Deferred debits on the edges of each end date's month, ticked or not.
    QList<TempProgramFolder::Row> edges;
    for (const QDate& end : {debut, fin}) {
        const QDate firstDay(end.year(), end.month(), 1);
        // For an end of 2025-12-31 the days are 12-01, 11-30 and 12-31. When the end is itself a
        // first of the month, its rows are added twice, which does no harm since both sums read
        // the same table. An end equal to the origin also puts rows on 1999-12-31, just outside
        // the summed range.
        for (const QDate& day : {firstDay, firstDay.addDays(-1), end})
            edges
                << TempProgramFolder::Row{QStringLiteral("X"),      day,    QStringLiteral("Carte"),
                                          QStringLiteral("Divers"), -12.34, engine::TypeDiffere}
                << TempProgramFolder::Row{QString(),
                                          day,
                                          QStringLiteral("Carte"),
                                          QStringLiteral("Divers"),
                                          -0.5,
                                          engine::TypeDiffere};
    }
    // The edge rows go into the first account, which must stay among the four compared below.
    folder.addRows(data.accounts.first(), edges);
    for (const QString& account : data.accounts.mid(0, 4)) {
        const QString table = account + QStringLiteral(".DB");
        for (const QDate& end : {debut, fin}) {
            const engine::Balances walked = rowbyrow::totalsUpTo(table, origin, end);
            const engine::Balances summed = engine::totalsUpTo(table, origin, end);
            QCOMPARE(summed.solde, walked.solde);
            QCOMPARE(summed.soldeValide, walked.soldeValide);
        }
        // The single-date form was just checked against the walk, so agreeing with it ties the
        // two-date form to the walk as well. Index 0 answers for debut and index 1 for fin.
        const auto both = engine::totalsUpTo(table, origin, {debut, fin});
        const engine::Balances atDebut = engine::totalsUpTo(table, origin, debut);
        const engine::Balances atFin = engine::totalsUpTo(table, origin, fin);
        QCOMPARE(both[0].solde, atDebut.solde);
        QCOMPARE(both[0].soldeValide, atDebut.soldeValide);
        QCOMPARE(both[1].solde, atFin.solde);
        QCOMPARE(both[1].soldeValide, atFin.soldeValide);
    }
}

QTEST_MAIN(TestBenchData)
#include "tst_BenchData.moc"
