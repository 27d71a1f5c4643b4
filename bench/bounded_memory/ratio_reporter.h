// A console reporter that also keeps the median time of every benchmark, so
// that pairs of ours and baseline can be compared after the run.
#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

struct BenchPair {
    std::string ours;
    std::string baseline;
    double target; // largest acceptable ratio ours / baseline; 0: no target
};

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run> &runs) override;

    // Prints ours / baseline for each pair and whether it meets its target.
    void PrintRatios(const std::vector<BenchPair> &pairs) const;

private:
    std::map<std::string, double> medianNs_;
};
