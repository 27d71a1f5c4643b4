#include "interval_timer/timer_ids.h"

#include <uvofyrofw/interval_timer.h>

namespace ZETO {
namespace Utils {
namespace {

constexpr uint32_t kLastId = 0xFFFFFFFF;

} // namespace

std::atomic<uint32_t> &TimerIdCounter()
{
    static std::atomic<uint32_t> counter{1};
    return counter;
}

uint32_t Timer::GetValidId(uint32_t timerId) const
{
    if (timerId == TIMER_ERR_FAILED) {
        return TIMER_ERR_FAILED + 1;
    }
    return timerId == kLastId ? 1 : timerId;
}

uint32_t Timer::TakeId()
{
    std::atomic<uint32_t> &counter = TimerIdCounter();
    uint32_t current = counter.load();
    for (;;) {
        uint32_t id = GetValidId(current);
        while (byId_.count(id) != 0) {
            id = GetValidId(id + 1);
        }
        // One atomic step from the value read to the one after the id, so
        // that timers registering at once never share an id or skip the
        // checks above.
        if (counter.compare_exchange_weak(current, id + 1)) {
            return id;
        }
    }
}

} // namespace Utils
} // namespace ZETO
