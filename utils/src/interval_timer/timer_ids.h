// The process-wide counter from which every Timer takes its ids.
#ifndef UVOFYROFW_UTILS_INTERVAL_TIMER_TIMER_IDS_H
#define UVOFYROFW_UTILS_INTERVAL_TIMER_TIMER_IDS_H

#include <atomic>
#include <cstdint>

namespace ZETO {
namespace Utils {

// Starts at 1; holds the next id to try.
std::atomic<uint32_t> &TimerIdCounter();

} // namespace Utils
} // namespace ZETO

#endif
