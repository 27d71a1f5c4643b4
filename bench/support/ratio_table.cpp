#include "bench/support/ratio_table.h"

#include <algorithm>
#include <cstdio>

namespace uvo_bench {
namespace {

struct Row {
    const BenchPair *pair;
    double ours;
    double baseline;
};

// A time in ns as a number of the largest unit it has at least one of.
std::string TimeText(double ns)
{
    static const struct {
        double scale;
        const char *unit;
    } kUnits[] = {{1e9, "s"}, {1e6, "ms"}, {1e3, "us"}, {1, "ns"}};
    for (const auto &unit : kUnits) {
        if (ns >= unit.scale || unit.scale == 1) {
            const double value = ns / unit.scale;
            char text[32];
            std::snprintf(text, sizeof text, value < 10 ? "%.2f %s" : "%.1f %s", value, unit.unit);
            return text;
        }
    }
    return {};
}

std::string Verdict(const BenchPair &pair, double ratio)
{
    if (pair.target <= 0) {
        return "-";
    }
    char text[32];
    std::snprintf(text, sizeof text, "<= %.2f %s", pair.target, ratio <= pair.target ? "met" : "MISSED");
    return text;
}

} // namespace

void PrintRatioTable(const TimedConsoleReporter &reporter, const std::vector<BenchPair> &pairs,
                     const std::string &note)
{
    std::vector<Row> rows;
    int oursWidth = 4;
    int baselineWidth = 8;
    for (const BenchPair &pair : pairs) {
        const auto ours = reporter.Nanoseconds(pair.ours);
        const auto baseline = reporter.Nanoseconds(pair.baseline);
        if (!ours || !baseline || *baseline <= 0) {
            continue; // filtered out of this run, or failed
        }
        rows.push_back({&pair, *ours, *baseline});
        oursWidth = std::max(oursWidth, static_cast<int>(pair.ours.size()));
        baselineWidth = std::max(baselineWidth, static_cast<int>(pair.baseline.size()));
    }
    const bool cpu = reporter.TimeClock() == Clock::Cpu;
    std::printf("\nratio ours / baseline of %s times (medians of repeated benchmarks)\n",
                cpu ? "CPU" : "real");
    if (!note.empty()) {
        std::printf("%s\n", note.c_str());
    }
    std::printf("%-*s  %-*s  %11s  %11s  %7s  %s\n", oursWidth, "ours", baselineWidth, "baseline",
                "ours time", "base time", "ratio", "target");
    for (const Row &row : rows) {
        const BenchPair &pair = *row.pair;
        const double ratio = row.ours / row.baseline;
        std::printf("%-*s  %-*s  %11s  %11s  %7.3f  %s\n", oursWidth, pair.ours.c_str(), baselineWidth,
                    pair.baseline.c_str(), TimeText(row.ours / pair.operations).c_str(),
                    TimeText(row.baseline / pair.operations).c_str(), ratio, Verdict(pair, ratio).c_str());
    }
}

} // namespace uvo_bench
