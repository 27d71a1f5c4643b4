// The table every benchmark program prints after its run: for each pair of
// benchmarks, both times, the ratio ours / baseline and, where the pair has
// one, whether the ratio meets its target.
#ifndef UVO_BENCH_SUPPORT_RATIO_TABLE_H
#define UVO_BENCH_SUPPORT_RATIO_TABLE_H

#include "bench/support/timed_console_reporter.h"

#include <string>
#include <vector>

namespace uvo_bench {

struct BenchPair {
    std::string ours; // benchmark names as TimedConsoleReporter keys them
    std::string baseline;
    double target = 0;     // largest acceptable ratio ours / baseline; 0: none
    double operations = 1; // operations per run: times are shown per operation
};

// Prints the pairs whose benchmarks both ran, after the lines of note (what
// the names, arguments and times stand for; may be empty). Times carry
// their own unit; the ratio is taken from the unrounded times.
void PrintRatioTable(const TimedConsoleReporter &reporter, const std::vector<BenchPair> &pairs,
                     const std::string &note = {});

// A pair timed by the program itself, outside Google Benchmark.
struct MeasuredPair {
    std::string ours;
    std::string baseline;
    double oursNs;
    double baselineNs;
    double target = 0; // as in BenchPair
};

// The same table for pairs timed by the program, under a heading that says
// how they were timed ("ratio ours / baseline of <what>"). Pairs with a
// time of zero (a failed measurement) are left out.
void PrintRatioTable(const std::string &what, const std::vector<MeasuredPair> &pairs,
                     const std::string &note = {});

} // namespace uvo_bench

#endif
