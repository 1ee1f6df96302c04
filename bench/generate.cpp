/*
 * Builds a reproducible set of account and transfer tables from a single seed. generate() lays the
 * folders, sets the engine's paths and creates the account tables, then shares the requested rows
 * among the accounts. Each account's rows are collected in memory, sorted by entry date and
 * written in one call, and the internal transfers follow. One Random is passed by reference
 * through every step, so the order and number of draws are part of the result: adding, removing or
 * moving a draw changes the data generated after it.
 */
#include "generate.h"

#include "Accounts.h"
#include "AmountText.h"
#include "DataTree.h"
#include "Database.h"
#include "EngineError.h"
#include "OperationTypes.h"
#include "Operations.h"
#include "Paths.h"
#include "Settings.h"
#include "Transfers.h"

#include <QDir>
#include <algorithm>
#include <vector>

namespace bench {

namespace {

// splitmix64: small, fast, and the same sequence on every platform and library
// (the standard distributions are not), so a seed always gives the same files.
class Random {
public:
    explicit Random(std::uint64_t seed) : m_state(seed) {}
    // The state only advances by a constant, with the wrap-around of unsigned arithmetic; the
    // mixing is done on the copy z and never fed back into the state.
    std::uint64_t next() {
        std::uint64_t z = (m_state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // n must be positive: 0 would divide by zero, and a negative n would turn into a huge unsigned
    // divisor. The result lies in 0 to n - 1.
    int below(int n) { return static_cast<int>(next() % static_cast<std::uint64_t>(n)); }
    int between(int low, int high) { return low + below(high - low + 1); } // both included

private:
    std::uint64_t m_state;
};

// Shares of the rows per account, in the order of benchAccounts(): a busy current
// account, a joint account and a card, then quiet savings accounts.
constexpr int AccountWeights[] = {35, 20, 15, 5, 5, 4, 4, 4, 4, 4};
constexpr int SeriesLength = 120;  // a 10-year monthly series
// With the default 200000 rows this gives 200000 * 30 / 1000 = 6000 series rows, that is 50 series
// of 120.
constexpr int SeriesPerMille = 30; // share of series rows among all rows
constexpr int RecentDays = 45;     // rows younger than this are not ticked yet

const QStringList& descriptions() {
    static const QStringList list = {
        QStringLiteral("Carrefour"),
        QStringLiteral("Boulangerie"),
        QStringLiteral("Pharmacie"),
        QStringLiteral("SNCF"),
        QStringLiteral("Station Total"),
        QStringLiteral("EDF"),
        QStringLiteral("Orange"),
        QStringLiteral("Loyer"),
        QStringLiteral("Assurance auto"),
        QStringLiteral("Mutuelle"),
        QStringLiteral("Restaurant"),
        QStringLiteral("Cinéma"),
        QStringLiteral("Fnac"),
        QStringLiteral("Décathlon"),
        QStringLiteral("Retrait DAB"),
        QStringLiteral("Péage autoroute"),
        QStringLiteral("Impôt sur le revenu"),
        QStringLiteral("Taxe foncière"),
        QStringLiteral("Médecin"),
        QStringLiteral("Coiffeur"),
        QStringLiteral("Librairie"),
        QStringLiteral("Marché"),
        QStringLiteral("Remboursement Sécurité sociale"),
        QStringLiteral("Salaire"),
    };
    return list;
}

// A row held in memory until its account is sorted and written. Amounts stay in whole cents,
// negative for a debit, and become a double only in writeAccount().
struct Row {
    QDate date;
    QDate entered; // rows are written in the order they were entered
    QString description;
    QString categorie;
    qint64 cents = 0;
    QString type;
    bool ticked = false;
};

// Both ends can be drawn, hence the + 1. last must not come before first, or below() would get a
// count that is not positive.
QDate randomDay(Random& random, const QDate& first, const QDate& last) {
    return first.addDays(random.below(static_cast<int>(first.daysTo(last)) + 1));
}

QString pickCategory(Random& random, const QStringList& categories) {
    // A few headings get most of the rows, as in a real budget.
    const int n = static_cast<int>(categories.size());
    // The smaller of two draws leans towards the front of the list: with 40 categories the first
    // comes up 79 times in 1600 and the last once. The order in which the two arguments are
    // evaluated does not matter, since min gives the same result either way.
    return categories[std::min(random.below(n), random.below(n))];
}

Row ordinaryRow(Random& random, const GenerateOptions& options, const QStringList& categories) {
    Row row;
    row.date = randomDay(random, options.first, options.last);
    row.entered = row.date;
    // Out of 100 rows, about 8 are credits of 10.00 to 3500.00, 10 are large debits of 100.00 to
    // 1500.00 and the rest are debits of 1.00 to 100.00.
    const int kind = random.below(100);
    if (kind < 8)
        row.cents = random.between(1000, 350000);
    else if (kind < 18)
        row.cents = -random.between(10000, 150000);
    else
        row.cents = -random.between(100, 10000);
    // The two values past the end of the list stand for cheques, which take one more draw for
    // their number.
    const int d = random.below(static_cast<int>(descriptions().size()) + 2);
    row.description = d < descriptions().size()
                          ? descriptions()[d]
                          : QStringLiteral("Chèque n°%1").arg(random.between(1000000, 9999999));
    row.categorie = pickCategory(random, categories);
    // The draw is made only for debits, and the one below only for rows old enough to be ticked.
    // The number of draws thus varies from row to row, and changing either condition shifts all
    // later data.
    row.type = row.cents < 0 && random.below(100) < 11 ? engine::TypeDiffere : engine::TypeImmediat;
    row.ticked = row.date.daysTo(options.last) > RecentDays && random.below(100) < 85;
    return row;
}

// Appends one monthly series to rows. Amount, category and type are drawn or built once and shared
// by all its occurrences; only the date and the tick differ.
void seriesRows(Random& random, const GenerateOptions& options, const QStringList& categories,
                int number, std::vector<Row>& rows) {
    // Starting at least ten years before the end leaves room for all 120 months. A shorter period
    // starts at its first day instead, and the loop below cuts the series at options.last.
    const QDate latestStart = options.last.addYears(-10);
    const QDate start =
        options.first < latestStart ? randomDay(random, options.first, latestStart) : options.first;
    // Day 28 exists in every month, so addMonths() never has to clip the date and the series keeps
    // the same day throughout.
    const QDate first(start.year(), start.month(), std::min(start.day(), 28));
    const bool credit = random.below(4) == 0;
    const qint64 cents = credit ? random.between(150000, 320000) : -random.between(2000, 90000);
    const QString categorie = pickCategory(random, categories);
    const QString type = engine::VirAutoPrefix + QString::number(number);
    for (int i = 0; i < SeriesLength; ++i) {
        Row row;
        row.date = first.addMonths(i);
        if (row.date > options.last)
            break;
        row.entered = first; // a series is written at once when it is set up
        row.description = QStringLiteral("Virement automatique");
        row.categorie = categorie;
        row.cents = cents;
        row.type = type;
        row.ticked = row.date.daysTo(options.last) > RecentDays && random.below(2) == 0;
        rows.push_back(row);
    }
}

// Writes the rows in the order given, so the caller must have sorted them. The braces fill
// engine::Operation by position and must follow the order of its members.
void writeAccount(const QString& account, const std::vector<Row>& rows) {
    std::vector<engine::Operation> operations;
    operations.reserve(rows.size());
    for (const Row& row : rows)
        operations.push_back({-1,
                              row.ticked,
                              {row.description, static_cast<double>(row.cents) / 100.0, row.type,
                               row.categorie, row.date}});
    engine::addOperations(account, operations);
}

// Internal transfers as pairs of rows, debit row first, grouped in monthly series of
// 1 to 24 occurrences. Returns the number of series used.
int writeTransfers(Random& random, const GenerateOptions& options, const QStringList& categories) {
    std::vector<engine::Operation> rows;
    int number = 0;
    for (int left = options.transfers; left > 0; ++number) {
        // The last series is cut to what is left, so the pairs add up to exactly
        // options.transfers.
        const int occurrences = std::min(left, random.between(1, 24));
        left -= occurrences;
        const int n = static_cast<int>(categories.size());
        const QString debit = categories[random.below(n)];
        const QString credit = categories[random.below(n)];
        const double amount = random.between(1000, 50000) / 100.0;
        const QString type = engine::VirAutoPrefix + QString::number(number);
        // Only the start is kept within the period; later occurrences may fall up to 23 months
        // after options.last.
        const QDate start = randomDay(random, options.first, options.last);
        for (int i = 0; i < occurrences; ++i) {
            // Counted from the start and not from the previous date, so a short month does not
            // shift the following ones: 31 January, 28 February, 31 March.
            const QDate date = start.addMonths(i);
            const QString prefix = QStringLiteral("Virement automatique du ") +
                                   date.toString(QStringLiteral("dd/MM/yyyy")) + u' ' + debit;
            // Both texts name the debit category first; the arrow, the sign and the category of
            // the row tell them apart. A transfer from Eau to Sport gives "Eau->Sport" with a
            // negative amount under Eau, then "Eau<-Sport" with a positive one under Sport.
            for (const bool debitRow : {true, false})
                rows.push_back(
                    {-1,
                     false,
                     {prefix + (debitRow ? QStringLiteral("->") : QStringLiteral("<-")) + credit,
                      debitRow ? -amount : amount, type, debitRow ? debit : credit, date}});
        }
    }
    engine::addOperations(engine::TableVirementsInternes, rows);
    return number;
}

} // namespace

// The order matters: AccountWeights is read by the same index, and the first three accounts
// receive the series. A name added here needs a weight there.
QStringList benchAccounts() {
    return {QStringLiteral("Courant"),       QStringLiteral("Joint"),   QStringLiteral("Carte"),
            QStringLiteral("Livret A"),      QStringLiteral("LDDS"),    QStringLiteral("PEL"),
            QStringLiteral("Assurance vie"), QStringLiteral("Épargne"), QStringLiteral("Vacances"),
            QStringLiteral("Travaux")};
}

// The starter categories come first and so get more of the account rows, as pickCategory() favours
// the front of the list.
QStringList benchCategories() {
    QStringList names = engine::starterCategories();
    names << QStringLiteral("Électricité") << QStringLiteral("Eau") << QStringLiteral("Téléphone")
          << QStringLiteral("Internet") << QStringLiteral("Assurance") << QStringLiteral("Mutuelle")
          << QStringLiteral("Restaurant") << QStringLiteral("Cadeaux") << QStringLiteral("Vacances")
          << QStringLiteral("Voiture") << QStringLiteral("Essence") << QStringLiteral("Péage")
          << QStringLiteral("Livres") << QStringLiteral("Musique") << QStringLiteral("Cinéma")
          << QStringLiteral("Sport") << QStringLiteral("Enfants") << QStringLiteral("École")
          << QStringLiteral("Animaux") << QStringLiteral("Jardin") << QStringLiteral("Bricolage")
          << QStringLiteral("Meubles") << QStringLiteral("Informatique") << QStringLiteral("Banque")
          << QStringLiteral("Dons") << QStringLiteral("Coiffeur") << QStringLiteral("Pharmacie")
          << QStringLiteral("Médecin") << QStringLiteral("Retraite")
          << QStringLiteral("Remboursements");
    return names;
}

GeneratedData generate(const QString& programFolder, const GenerateOptions& options) {
    // Checked before anything else, so a refused folder leaves the engine's paths and database
    // registration as they were.
    if (!engine::layDataTree(programFolder))
        throw engine::EngineError(QStringLiteral("Le dossier « %1 » a déjà des données.")
                                      .arg(QDir::toNativeSeparators(programFolder)));
    engine::Paths::setProgramFolder(programFolder);
    engine::Databases::registerDatabase(engine::DatabaseCompte, engine::Paths::compteFolder());

    GeneratedData data;
    data.accounts = benchAccounts();
    data.categories = benchCategories();
    engine::Settings::saveCategories(data.categories);
    for (const QString& account : data.accounts) {
        const QString file =
            QDir(engine::Paths::compteFolder()).filePath(engine::accountTable(account));
        // A table file already present is kept and receives the new rows.
        if (!QFile::exists(file))
            engine::createAccountTable(file);
    }

    Random random(options.seed);
    const int accountCount = static_cast<int>(data.accounts.size());
    // Under 2400 rows there are no series. From there up to 3999 the division gives 0 and the max
    // raises it to one. The product is taken in 64 bits because a large row count times 30 can
    // exceed an int.
    const int series = options.operations >= 20 * SeriesLength
                           ? std::max(1, static_cast<int>(static_cast<qint64>(options.operations) *
                                                          SeriesPerMille / 1000 / SeriesLength))
                           : 0;
    // Series go to the busy accounts, in turn.
    std::vector<std::vector<int>> seriesOf(accountCount);
    for (int s = 0; s < series; ++s)
        seriesOf[s % 3].push_back(s);

    // Each account's share of the rows; what rounding leaves goes to the first.
    std::vector<Row> rows;
    int weightSum = 0;
    for (int w : AccountWeights)
        weightSum += w;
    std::vector<int> counts(accountCount);
    int assigned = 0;
    for (int a = 0; a < accountCount; ++a) {
        counts[a] = static_cast<int>(static_cast<qint64>(options.operations) * AccountWeights[a] /
                                     weightSum);
        assigned += counts[a];
    }
    // For 1010 rows the rounded-down shares add up to 1006, and the first account goes from 353 to
    // 357.
    counts[0] += options.operations - assigned;

    for (int a = 0; a < accountCount; ++a) {
        rows.clear();
        for (int number : seriesOf[a])
            seriesRows(random, options, data.categories, number, rows);
        // Series rows count towards the account's share: with the default options the first
        // account has 70000 rows, of which 17 series take 2040, leaving 67960 to draw. The max
        // avoids a negative count if the series alone exceed the share.
        const int ordinary = std::max(0, counts[a] - static_cast<int>(rows.size()));
        for (int i = 0; i < ordinary; ++i)
            rows.push_back(ordinaryRow(random, options, data.categories));
        // The sort must be stable: the rows of a series share one entry date and have to stay in
        // date order, and ties left to the library could give different files from the same seed.
        std::stable_sort(rows.begin(), rows.end(),
                         [](const Row& x, const Row& y) { return x.entered < y.entered; });
        writeAccount(data.accounts[a], rows);
    }
    data.accountSeries = series;
    data.transferSeries = writeTransfers(random, options, data.categories);

    // Series are numbered from 0 in both groups, so the number of series used is also the next
    // free number. The two counters are independent.
    engine::Settings::setNextSeriesNumber(engine::SectionVirementsCompte, data.accountSeries);
    engine::Settings::setNextSeriesNumber(engine::SectionVirementsCategories, data.transferSeries);
    return data;
}

} // namespace bench
