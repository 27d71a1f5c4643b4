/*
 * Prints a table row for each pair whose two times were both recorded, dividing ours by the
 * baseline, so a ratio below 1 means ours was faster.
 */
#include "bench/bounded_memory/ratio_reporter.h"

#include <cstdio>

void RatioReporter::PrintRatios(const std::vector<BenchPair> &pairs) const
{
    std::printf("\n%-28s %-24s %10s %10s %7s  %s\n", "ours", "baseline", "ours ns", "base ns", "ratio",
                "target");
    for (const BenchPair &pair : pairs) {
        const auto ours = Nanoseconds(pair.ours);
        const auto baseline = Nanoseconds(pair.baseline);
        if (!ours || !baseline) {
            continue; // filtered out of this run
        }
        const double ratio = *ours / *baseline;
        std::string verdict = "-";
        if (pair.target > 0) {
            // Compares the unrounded ratio: against a target of 1.10, 1.100 is met and 1.104
            // prints "<= 1.10 MISSED". A target of 0 leaves "-".
            const bool met = ratio <= pair.target;
            char text[32];
            std::snprintf(text, sizeof text, "<= %.2f %s", pair.target, met ? "met" : "MISSED");
            verdict = text;
        }
        std::printf("%-28s %-24s %10.2f %10.2f %7.3f  %s\n", pair.ours.c_str(), pair.baseline.c_str(), *ours,
                    *baseline, ratio, verdict.c_str());
    }
}
