#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

class QTextStream;

namespace bench {

// Which bare scan a figure is held against.
enum class Floor { None, Account, AllAccounts };

// One named figure of the benchmark. A measurement whose sample is empty is a slot
// kept for a feature that is not built yet: it shows in the table as "not built".
struct Measurement {
    QString key{};   // short id, used by the summary and the scaling table
    QString label{}; // what the table shows
    QString unit = QStringLiteral("ms");
    double target = 0; // upper bound in unit; 0: none
    Floor floor = Floor::None;
    double floorLimit = 3; // at most this many times its floor
    QString versus{};      // key of the slower way to compute the same thing
    double minFactor = 0;  // at least this many times faster than versus; 0: shown only
    int runs = 0;          // 0: the registry's default
    bool cpu = true;       // also show the processor time of this process (off for children)
    std::function<double()> sample{}; // one run's figure in unit
};

struct Result {
    Measurement measurement;
    std::vector<double> samples;
    std::vector<double> cpuSamples; // ms of processor time, when measured
    double median = 0;
    double cpuMedian = 0;
    qint64 spentMs = 0;
    bool built() const { return !samples.empty(); }
};

class Registry {
public:
    Registry(int defaultRuns, double budgetSeconds);
    void add(Measurement measurement);
    // Leaves out every measurement but these (and the floors), e.g. to profile one.
    void keepOnly(const QStringList& keys);

    // Runs every built measurement: a warm-up pass, then rounds of one run of each, so
    // that a burst of load on the machine falls on every figure alike. The floors must be added
    // under the keys "floor-account" and "floor-all".
    void run(QTextStream& progress);
    void printTable(QTextStream& out, const QString& title) const;
    // One line with the main figures and the misses.
    QString summary(const QStringList& keys, const QString& head) const;
    void writeTsv(const QString& path, int operations) const;

    const Result* find(const QString& key) const;
    double floorOf(const Result& result) const; // 0 when none
    QStringList misses(const Result& result) const;

private:
    std::vector<Result> m_results;
    int m_defaultRuns;
    double m_budgetSeconds;
};

// Several TSV files written by writeTsv, side by side: how each figure grows with N.
void printScaling(QTextStream& out, const QStringList& tsvFiles);

// Median of the samples (mean of the two middle ones for an even count).
double median(std::vector<double> values);

} // namespace bench
