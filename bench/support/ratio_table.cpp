/*
 * Turns pairs of times into a printed table of ratios. The overload that takes a reporter looks up
 * both names of each pair, divides by the operations per run and hands the result to the other
 * overload, which drops unusable times, sizes the name columns and prints. Rows are collected
 * before anything is printed, because the column widths depend on all of them.
 */
#include "bench/support/ratio_table.h"

#include <algorithm>
#include <cstdio>

namespace uvo_bench {
namespace {

// A time in ns as a number of the largest unit it has at least one of.
std::string TimeText(double ns)
{
    // Ordered from largest to smallest because the first fitting scale wins: 1500 ns passes over s
    // and ms and becomes "1.50 us". The last entry takes whatever is left, so 0.25 ns still
    // prints.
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

std::string Verdict(double target, double ratio)
{
    if (target <= 0) {
        return "-";
    }
    char text[32];
    // The ratio is compared unrounded and equality counts as met: 0.5004 against a target of 0.5
    // shows as 0.500 in the table but reads MISSED.
    std::snprintf(text, sizeof text, "<= %.2f %s", target, ratio <= target ? "met" : "MISSED");
    return text;
}

} // namespace

void PrintRatioTable(const std::string &what, const std::vector<MeasuredPair> &pairs, const std::string &note)
{
    std::vector<const MeasuredPair *> rows;
    // The starting widths are the lengths of the headings "ours" and "baseline".
    int oursWidth = 4;
    int baselineWidth = 8;
    for (const MeasuredPair &pair : pairs) {
        if (pair.oursNs <= 0 || pair.baselineNs <= 0) {
            continue;
        }
        rows.push_back(&pair);
        oursWidth = std::max(oursWidth, static_cast<int>(pair.ours.size()));
        baselineWidth = std::max(baselineWidth, static_cast<int>(pair.baseline.size()));
    }
    std::printf("\nratio ours / baseline of %s\n", what.c_str());
    if (!note.empty()) {
        std::printf("%s\n", note.c_str());
    }
    std::printf("%-*s  %-*s  %11s  %11s  %7s  %s\n", oursWidth, "ours", baselineWidth, "baseline",
                "ours time", "base time", "ratio", "target");
    for (const MeasuredPair *row : rows) {
        const double ratio = row->oursNs / row->baselineNs;
        std::printf("%-*s  %-*s  %11s  %11s  %7.3f  %s\n", oursWidth, row->ours.c_str(), baselineWidth,
                    row->baseline.c_str(), TimeText(row->oursNs).c_str(), TimeText(row->baselineNs).c_str(),
                    ratio, Verdict(row->target, ratio).c_str());
    }
}

void PrintRatioTable(const TimedConsoleReporter &reporter, const std::vector<BenchPair> &pairs,
                     const std::string &note)
{
    std::vector<MeasuredPair> measured;
    for (const BenchPair &pair : pairs) {
        const auto ours = reporter.Nanoseconds(pair.ours);
        const auto baseline = reporter.Nanoseconds(pair.baseline);
        if (ours && baseline) { // else filtered out of this run, or failed
            // Dividing both times by the same count changes the times shown but not the ratio.
            measured.push_back({pair.ours, pair.baseline, *ours / pair.operations,
                                *baseline / pair.operations, pair.target});
        }
    }
    const bool cpu = reporter.TimeClock() == Clock::Cpu;
    PrintRatioTable(std::string(cpu ? "CPU" : "real") + " times (medians of repeated benchmarks)", measured,
                    note);
}

} // namespace uvo_bench
