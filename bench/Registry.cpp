/*
 * Holds the benchmark's measurements, runs them and reports the figures. Measurements are added
 * first and perhaps filtered, then run() collects samples and works out the medians, which the
 * table, the summary and the TSV file read; before run() each of them shows up as not built.
 * Floors and slower variants are looked up by key among the same results, so one measurement can
 * be judged against another. The TSV files of several sessions can then be read back and set side
 * by side to show growth with the number of operations.
 */
#include "Registry.h"

#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <QTextStream>
#include <algorithm>
#include <ctime>

namespace bench {

namespace {
// One decimal below 100 and none from there on: 12.34 gives 12.3 and 450.4 gives 450.
QString number(double value) {
    return value >= 100 ? QString::number(value, 'f', 0) : QString::number(value, 'f', 1);
}

// Pads but does not cut: a label longer than the width pushes the rest of its row to the right.
QString cell(const QString& text, int width) {
    return text.leftJustified(width, u' ');
}
QString right(const QString& text, int width) {
    return text.rightJustified(width, u' ');
}
} // namespace

// Takes its values by copy, so sorting leaves the caller's samples in the order they were run. {4,
// 1, 3, 2} gives 2.5, and an empty list gives 0.
double median(std::vector<double> values) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

Registry::Registry(int defaultRuns, double budgetSeconds)
    : m_defaultRuns(defaultRuns), m_budgetSeconds(budgetSeconds) {}

// Adding may move the stored results, so a pointer obtained from find() must not be kept across
// this call.
void Registry::add(Measurement measurement) {
    Result result;
    result.measurement = std::move(measurement);
    m_results.push_back(std::move(result));
}

void Registry::keepOnly(const QStringList& keys) {
    // The floors stay because floorOf() needs their medians. A versus measurement stays only if
    // its key is listed; without it, the comparison is left out of the table and the misses.
    std::erase_if(m_results, [&](const Result& r) {
        return !keys.contains(r.measurement.key) &&
               !r.measurement.key.startsWith(QStringLiteral("floor"));
    });
}

void Registry::run(QTextStream& progress) {
    const auto processCpuMs = [] {
        timespec t{};
        // Counts the processor time of all the threads of this process, but not that of child
        // processes.
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
        return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
    };
    const auto takeSample = [&](Result& result) {
        QElapsedTimer spent;
        spent.start();
        const double cpu = processCpuMs();
        // The sample returns its own figure, which may leave out set-up work. The processor time
        // and spentMs cover the whole call, set-up included.
        const double value = result.measurement.sample();
        if (result.measurement.cpu)
            result.cpuSamples.push_back(processCpuMs() - cpu);
        result.samples.push_back(value);
        result.spentMs += spent.elapsed();
    };
    // The warm-up run fills the caches; it is kept only when a run is slow.
    for (Result& result : m_results) {
        if (!result.measurement.sample)
            continue;
        progress << "  " << result.measurement.label << " ..." << Qt::endl;
        takeSample(result);
        // A warm-up of one second or less is thrown away, but its time stays in spentMs and so
        // counts towards the budget.
        if (result.spentMs <= 1000) {
            result.samples.clear();
            result.cpuSamples.clear();
        }
    }
    for (bool more = true; more;) {
        more = false;
        for (Result& result : m_results) {
            const Measurement& m = result.measurement;
            const int runs = m.runs > 0 ? m.runs : m_defaultRuns;
            // A measurement stops at its number of runs or once its budget is spent, but the
            // budget cannot stop it before it has one sample. With a budget of 2 s, a warm-up of 3
            // s is kept as the only sample.
            if (!m.sample || static_cast<int>(result.samples.size()) >= runs ||
                (!result.samples.empty() && result.spentMs > m_budgetSeconds * 1000))
                continue;
            takeSample(result);
            more = true;
        }
    }
    // Samples are complete only here. If a sample throws, the exception leaves run() before any
    // median is set.
    for (Result& result : m_results) {
        result.median = median(result.samples);
        result.cpuMedian = median(result.cpuSamples);
    }
}

// With duplicate keys the first one added wins. The result is null for an unknown key, so callers
// test it before use.
const Result* Registry::find(const QString& key) const {
    for (const Result& result : m_results) {
        if (result.measurement.key == key)
            return &result;
    }
    return nullptr;
}

// Gives 0 when no floor is asked for, or when it is absent or has no samples. Callers check for a
// value above 0 before dividing by it.
double Registry::floorOf(const Result& result) const {
    const QString key = result.measurement.floor == Floor::Account ? QStringLiteral("floor-account")
                        : result.measurement.floor == Floor::AllAccounts
                            ? QStringLiteral("floor-all")
                            : QString();
    const Result* floor = key.isEmpty() ? nullptr : find(key);
    return floor && floor->built() ? floor->median : 0;
}

QStringList Registry::misses(const Result& result) const {
    const Measurement& m = result.measurement;
    QStringList misses;
    if (!result.built())
        return misses;
    // Strictly above: a median equal to its target passes.
    if (m.target > 0 && result.median > m.target)
        misses << QStringLiteral("%1 > %2 %3").arg(number(result.median), number(m.target), m.unit);
    // With a floor of 20 ms, a limit of 3 and a median of 70 ms, 70 is above 60 and the text reads
    // "3.5x floor > 3x".
    if (const double floor = floorOf(result); floor > 0 && result.median > m.floorLimit * floor)
        misses << QStringLiteral("%1x floor > %2x")
                      .arg(number(result.median / floor))
                      .arg(m.floorLimit);
    // With the slower way at 80 ms, this one at 20 ms and a factor of 5, 80 is below 100 and the
    // text says only 4.0x faster. A median of 0 cannot get here, so the division is defined.
    if (const Result* slow = m.versus.isEmpty() ? nullptr : find(m.versus);
        slow && slow->built() && m.minFactor > 0 && slow->median < m.minFactor * result.median)
        misses << QStringLiteral("only %1x faster than %2")
                      .arg(number(slow->median / result.median), m.versus);
    return misses;
}

void Registry::printTable(QTextStream& out, const QString& title) const {
    out << title << "\n\n";
    const QString header = cell(QStringLiteral("measure"), 50) +
                           right(QStringLiteral("median"), 11) + right(QStringLiteral("cpu"), 10) +
                           right(QStringLiteral("runs"), 6) + right(QStringLiteral("target"), 11) +
                           right(QStringLiteral("x floor"), 10) +
                           right(QStringLiteral("faster"), 9) + QStringLiteral("  status");
    // The 12 extra dashes leave room for a status longer than its heading.
    out << header << "\n" << QString(header.size() + 12, u'-') << "\n";
    for (const Result& result : m_results) {
        const Measurement& m = result.measurement;
        QString line = cell(m.label, 50);
        if (!result.built()) {
            // Blank cells span several columns to keep the row aligned: 16 is cpu and runs (10 +
            // 6), 19 is floor and faster (10 + 9). A change of width in the header must be made
            // here too.
            line += right(QStringLiteral("-"), 11) + right(QString(), 16) +
                    right(m.target > 0 ? QStringLiteral("<= %1").arg(number(m.target)) : QString(),
                          11) +
                    right(QString(), 19) + QStringLiteral("  not built yet");
            out << line << "\n";
            continue;
        }
        line += right(number(result.median) + u' ' + m.unit, 11);
        line += right(result.cpuSamples.empty() ? QString()
                                                : number(result.cpuMedian) + QStringLiteral(" ms"),
                      10);
        line += right(QString::number(result.samples.size()), 6);
        line += right(m.target > 0 ? QStringLiteral("<= %1").arg(number(m.target)) : QString(), 11);
        const double floor = floorOf(result);
        line += right(floor > 0 ? number(result.median / floor) + u'x' : QString(), 10);
        const Result* slow = m.versus.isEmpty() ? nullptr : find(m.versus);
        line += right(
            slow && slow->built() ? number(slow->median / result.median) + u'x' : QString(), 9);
        const QStringList missed = misses(result);
        // A figure with no target, floor or factor gets a blank status instead of an "ok" it has
        // not earned.
        const bool judged = m.target > 0 || floor > 0 || m.minFactor > 0;
        line += QStringLiteral("  ") +
                (missed.isEmpty() ? (judged ? QStringLiteral("ok") : QString())
                                  : QStringLiteral("MISS: ") + missed.join(QStringLiteral("; ")));
        out << line.trimmed() << "\n";
    }
    out.flush();
}

// The head is joined without a separator, so it must bring its own. Unknown keys are skipped and
// unbuilt ones show a dash.
QString Registry::summary(const QStringList& keys, const QString& head) const {
    QStringList parts;
    for (const QString& key : keys) {
        const Result* r = find(key);
        if (!r)
            continue;
        if (!r->built()) {
            parts << key + QStringLiteral(" -");
            continue;
        }
        QString part = key + u' ' + number(r->median) + u' ' + r->measurement.unit;
        if (const double floor = floorOf(*r); floor > 0)
            part += QStringLiteral(" (%1x floor)").arg(number(r->median / floor));
        parts << part;
    }
    QStringList missed;
    // Goes through all the results, so a miss is reported even when its key is not among those
    // asked for.
    for (const Result& r : m_results) {
        if (!misses(r).isEmpty())
            missed << r.measurement.key;
    }
    return head + parts.join(QStringLiteral(", ")) + QStringLiteral("; misses: ") +
           (missed.isEmpty() ? QStringLiteral("none") : missed.join(u' '));
}

void Registry::writeTsv(const QString& path, int operations) const {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
        return;
    QTextStream out(&file);
    // printScaling() tells the lines apart by their number of fields: two here, four for a figure.
    // A key or label must therefore hold no tab or line break.
    out << "#N\t" << operations << "\n";
    for (const Result& r : m_results) {
        out << r.measurement.key << '\t' << r.measurement.label << '\t' << r.measurement.unit
            << '\t' << (r.built() ? QString::number(r.median, 'f', 3) : QString()) << "\n";
    }
}

void printScaling(QTextStream& out, const QStringList& tsvFiles) {
    struct Column {
        qint64 n = 0;
        QMap<QString, QString> values;
    };
    std::vector<Column> columns;
    QStringList keys;
    QMap<QString, QString> labels, units;
    for (const QString& path : tsvFiles) {
        QFile file(path);
        // A file that cannot be opened is left out, and the others are still compared.
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
            continue;
        Column column;
        QTextStream in(&file);
        while (!in.atEnd()) {
            const QStringList f = in.readLine().split(u'\t');
            if (f.size() == 2 && f[0] == QStringLiteral("#N")) {
                column.n = f[1].toLongLong();
            } else if (f.size() == 4) {
                // Rows follow the order in which keys are first met, while labels and units come
                // from the last file read that has the key.
                if (!keys.contains(f[0]))
                    keys << f[0];
                labels[f[0]] = f[1];
                units[f[0]] = f[2];
                column.values[f[0]] = f[3];
            }
        }
        columns.push_back(column);
    }
    // Sorted by N so that first and last mean smallest and largest, whatever the order of the
    // files given.
    std::sort(columns.begin(), columns.end(),
              [](const Column& a, const Column& b) { return a.n < b.n; });
    if (columns.size() < 2)
        return;
    // From 1000 to 10000 operations this gives 10.0, the value to hold the growth column against:
    // a figure growing in step with the rows shows about the same.
    const double rowsGrowth = double(columns.back().n) / double(columns.front().n);
    out << "\nHow each figure grows with N (rows x" << number(rowsGrowth)
        << " from first to last)\n\n";
    QString header = cell(QStringLiteral("measure"), 50);
    for (const Column& c : columns)
        header += right(QStringLiteral("N=%1").arg(c.n), 13);
    header += right(QStringLiteral("growth"), 9);
    out << header << "\n" << QString(header.size(), u'-') << "\n";
    for (const QString& key : keys) {
        QString line = cell(labels[key], 50);
        for (const Column& c : columns) {
            // Empty both when the file lacks the key and when the figure was not built; either way
            // a dash is shown.
            const QString v = c.values.value(key);
            line += right(
                v.isEmpty() ? QStringLiteral("-") : number(v.toDouble()) + u' ' + units[key], 13);
        }
        const QString a = columns.front().values.value(key), b = columns.back().values.value(key);
        // Growth needs a figure at both ends and a first one above 0, since it is the divisor: 20
        // ms then 60 ms gives x3.0.
        line += right(!a.isEmpty() && !b.isEmpty() && a.toDouble() > 0
                          ? QStringLiteral("x") + number(b.toDouble() / a.toDouble())
                          : QString(),
                      9);
        out << line << "\n";
    }
    out.flush();
}

} // namespace bench
