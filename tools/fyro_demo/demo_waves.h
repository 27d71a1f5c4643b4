// Grouping of the requested flows into waves that fit the accelerator's
// instance limit.
#ifndef UVO_FYRO_DEMO_DEMO_WAVES_H
#define UVO_FYRO_DEMO_DEMO_WAVES_H

#include <cstddef>
#include <vector>

// Splits flows (each needing instances[i] instances) into consecutive waves of
// at most limit instances, keeping their order. A flow needing more than the
// limit gets a wave of its own.
std::vector<std::vector<size_t>> PlanWaves(const std::vector<unsigned> &instances, unsigned limit);

#endif
