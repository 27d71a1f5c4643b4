// Latencies of one flow's requests and the figures the demo reports on them.
#ifndef UVO_FYRO_DEMO_LATENCY_STATS_H
#define UVO_FYRO_DEMO_LATENCY_STATS_H

#include <cstddef>
#include <vector>

class LatencyStats {
public:
    void Add(double microseconds) { m_samples.push_back(microseconds); }
    size_t Count() const { return m_samples.size(); }
    double MeanUs() const;
    // The nearest-rank percentile (0 < p <= 100); 0 without samples.
    double PercentileUs(double p) const;

private:
    std::vector<double> m_samples;
};

#endif
