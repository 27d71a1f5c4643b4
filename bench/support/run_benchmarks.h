// Running a benchmark program's benchmarks with flags of its own in force
// unless its command line gives them too.
#ifndef UVO_BENCH_SUPPORT_RUN_BENCHMARKS_H
#define UVO_BENCH_SUPPORT_RUN_BENCHMARKS_H

#include "bench/support/timed_console_reporter.h"

#include <string>
#include <vector>

namespace uvo_bench {

// Runs the benchmarks the command line selects into reporter, with the
// flags of defaults ("--benchmark_...=value") read before the command line,
// whose own flags therefore win.
void RunBenchmarks(int argc, char **argv, TimedConsoleReporter &reporter,
                   const std::vector<std::string> &defaults = {});

} // namespace uvo_bench

#endif
