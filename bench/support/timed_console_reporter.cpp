/*
 * Passes each batch of runs on to the console output and stores one time per benchmark name, which
 * Nanoseconds later looks up.
 */
#include "bench/support/timed_console_reporter.h"

namespace uvo_bench {

void TimedConsoleReporter::ReportRuns(const std::vector<Run> &runs)
{
    ConsoleReporter::ReportRuns(runs);
    for (const Run &run : runs) {
        const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
        const bool single = run.run_type == Run::RT_Iteration && run.repetitions <= 1;
        // With several repetitions the individual runs are skipped, leaving the median as the one
        // value stored.
        if ((!median && !single) || run.error_occurred) {
            continue;
        }
        std::string name = run.run_name.function_name;
        if (!run.run_name.args.empty()) {
            name += "/" + run.run_name.args;
        }
        const double inUnit = clock_ == Clock::Cpu ? run.GetAdjustedCPUTime() : run.GetAdjustedRealTime();
        // The multiplier is units per second, so 2.5 us becomes 2.5 / 1e6 * 1e9 = 2500 ns.
        nanoseconds_[name] = inUnit / benchmark::GetTimeUnitMultiplier(run.time_unit) * 1e9;
    }
}

std::optional<double> TimedConsoleReporter::Nanoseconds(const std::string &name) const
{
    const auto found = nanoseconds_.find(name);
    if (found == nanoseconds_.end()) {
        return std::nullopt;
    }
    return found->second;
}

} // namespace uvo_bench
