// Pairs of ours and baseline, compared by their median times after the run.
#ifndef UVO_BENCH_BOUNDED_MEMORY_RATIO_REPORTER_H
#define UVO_BENCH_BOUNDED_MEMORY_RATIO_REPORTER_H

#include "bench/support/timed_console_reporter.h"

#include <string>
#include <vector>

struct BenchPair {
    std::string ours;
    std::string baseline;
    double target; // largest acceptable ratio ours / baseline; 0: no target
};

class RatioReporter : public uvo_bench::TimedConsoleReporter {
public:
    RatioReporter() : TimedConsoleReporter(uvo_bench::Clock::Cpu) {}

    // Prints ours / baseline for each pair and whether it meets its target.
    void PrintRatios(const std::vector<BenchPair> &pairs) const;
};

#endif
