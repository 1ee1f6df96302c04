#pragma once

#include <QDate>
#include <QString>
#include <QStringList>
#include <cstdint>

namespace bench {

struct GenerateOptions {
    int operations = 200000; // rows over all account tables, series rows included
    std::uint64_t seed = 1;
    int transfers = 2000; // internal transfers (two rows each) between categories
    QDate first{2006, 1, 1};
    QDate last{2025, 12, 31};
};

struct GeneratedData {
    QStringList accounts;   // table names without ".DB", the largest first
    QStringList categories; // as written to Categorie.ini
    int accountSeries = 0;  // series written on accounts ("VirAutomatique")
    int transferSeries = 0; // series between categories ("VirAutomatiqueCat")
};

// The ten account names and the forty categories of the generated data.
QStringList benchAccounts();
QStringList benchCategories();

// Fills a program folder that has no Data folder yet with a lifetime of data: the data
// tree laid as the install does, then every row written through engine::Table, one
// transaction per table. The same options give the same files. Leaves the engine's
// paths and the database "Compte" pointing at the folder. Raises EngineError.
GeneratedData generate(const QString& programFolder, const GenerateOptions& options);

} // namespace bench
