// The console report as usual, plus every benchmark's time per iteration by
// name, so that a benchmark can print its own ratio table after the run.
#ifndef UVO_BENCH_SUPPORT_TIMED_CONSOLE_REPORTER_H
#define UVO_BENCH_SUPPORT_TIMED_CONSOLE_REPORTER_H

#include <benchmark/benchmark.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace uvo_bench {

enum class Clock { Cpu, Real };

class TimedConsoleReporter : public benchmark::ConsoleReporter {
public:
    explicit TimedConsoleReporter(Clock clock) : clock_(clock) {}

    // A repeated benchmark is kept as the median of its repetitions, one run
    // once as that run.
    void ReportRuns(const std::vector<Run> &runs) override;

    // The time of the benchmark named "function" or "function/args" (run
    // options such as repetitions left out), in ns whatever its time unit;
    // nothing when it did not run or failed.
    std::optional<double> Nanoseconds(const std::string &name) const;

    Clock TimeClock() const { return clock_; }

private:
    Clock clock_;
    std::map<std::string, double> nanoseconds_;
};

} // namespace uvo_bench

#endif
