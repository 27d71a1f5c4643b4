/*
 * Packs flows greedily in order: each joins the newest wave or opens another, and earlier waves
 * are not refilled.
 */
#include "demo_waves.h"

std::vector<std::vector<size_t>> PlanWaves(const std::vector<unsigned> &instances, unsigned limit)
{
    std::vector<std::vector<size_t>> waves;
    unsigned used = 0;
    for (size_t i = 0; i < instances.size(); ++i) {
        // With limit 3, needs of 1, 2, 1 give the waves {0, 1} and {2}.
        if (waves.empty() || used + instances[i] > limit) {
            waves.emplace_back();
            used = 0;
        }
        waves.back().push_back(i);
        used += instances[i];
    }
    return waves;
}
