// The service's level threshold: one atomic that the entry points read
// before doing anything else, so that a record below it costs only that
// check.
#ifndef UVO_HOST_KOLOG_SERVICE_LOG_LEVEL_H
#define UVO_HOST_KOLOG_SERVICE_LOG_LEVEL_H

#include "service_exports.h"

#include <atomic>

namespace uvo_kolog {

// Set at load from UVO_HOST_LOG_LEVEL; info until then.
extern std::atomic<int> g_threshold;

inline bool Loggable(int level)
{
    return level >= g_threshold.load(std::memory_order_relaxed);
}

// The level a name ("debug", "info", "warn", "error") stands for, or -1.
int LevelFromName(const char *name);

} // namespace uvo_kolog

#endif
