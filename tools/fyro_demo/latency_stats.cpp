/*
 * Works out the mean and nearest-rank percentiles of the samples, both 0 without any.
 */
#include "latency_stats.h"

#include <algorithm>
#include <cmath>
#include <numeric>

double LatencyStats::MeanUs() const
{
    if (m_samples.empty()) {
        return 0.0;
    }
    return std::accumulate(m_samples.begin(), m_samples.end(), 0.0) / static_cast<double>(m_samples.size());
}

double LatencyStats::PercentileUs(double p) const
{
    if (m_samples.empty()) {
        return 0.0;
    }
    // Sorts a copy, because the method is const.
    std::vector<double> sorted = m_samples;
    std::sort(sorted.begin(), sorted.end());
    // For 30 samples the 99th percentile has rank ceil(29.7) = 30, the largest.
    size_t rank = static_cast<size_t>(std::ceil(p / 100.0 * static_cast<double>(sorted.size())));
    rank = std::clamp<size_t>(rank, 1, sorted.size());
    return sorted[rank - 1];
}
