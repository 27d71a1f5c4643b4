/*
 * Merges default flags with the command line, then initializes and runs Google Benchmark.
 */
#include "bench/support/run_benchmarks.h"

namespace uvo_bench {

void RunBenchmarks(int argc, char **argv, TimedConsoleReporter &reporter,
                   const std::vector<std::string> &defaults)
{
    std::vector<std::string> flags(defaults); // Initialize may rewrite what it is given
    std::vector<char *> args(argv, argv + argc);
    std::vector<char *> flagArgs;
    for (std::string &flag : flags) {
        flagArgs.push_back(flag.data());
    }
    // The defaults go after the program name, which Initialize does not read as a flag; an empty
    // argument list has no such entry to step over.
    args.insert(args.begin() + (args.empty() ? 0 : 1), flagArgs.begin(), flagArgs.end());
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    benchmark::RunSpecifiedBenchmarks(&reporter);
}

} // namespace uvo_bench
