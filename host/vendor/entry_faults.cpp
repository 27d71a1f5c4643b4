/*
 * Counts the calls of each library entry and decides which of them fail. vorn_fail_entry arms a
 * range of call numbers, and EntryFails advances the count and tests it against that range, all
 * under one mutex.
 */
#include "host/vendor/entry_faults.h"

#include <mutex>

#define VORN_API __attribute__((visibility("default")))

namespace vorn {
namespace {

struct EntryFault {
    unsigned long calls = 0;
    unsigned long failFrom = 0;  // call number of the first failure; 0: none armed
    unsigned long failUntil = 0; // last failing call number; 0: no end
};

std::mutex g_faultMutex;
EntryFault g_faults[VORN_ENTRY_KINDS];

bool Valid(vorn_entry entry)
{
    return static_cast<int>(entry) >= 0 && static_cast<int>(entry) < VORN_ENTRY_KINDS;
}

} // namespace

// The entry is used as an index without a range test, so callers must pass a real one. Failing
// calls are counted too.
bool EntryFails(vorn_entry entry)
{
    std::lock_guard<std::mutex> lock(g_faultMutex);
    EntryFault &f = g_faults[entry];
    ++f.calls;
    return f.failFrom != 0 && f.calls >= f.failFrom && (f.failUntil == 0 || f.calls <= f.failUntil);
}

} // namespace vorn

using namespace vorn;

extern "C" VORN_API void vorn_fail_entry(enum vorn_entry entry, unsigned nth, unsigned count)
{
    if (!Valid(entry))
        return;
    std::lock_guard<std::mutex> lock(g_faultMutex);
    EntryFault &f = g_faults[entry];
    // Numbers are relative to the calls made so far: after 5 calls, nth 2 and count 3 fail calls 7
    // to 9. A count of 0 fails without end, and nth 0 disarms.
    f.failFrom = nth == 0 ? 0 : f.calls + nth;
    f.failUntil = nth == 0 || count == 0 ? 0 : f.failFrom + count - 1;
}

extern "C" VORN_API unsigned long vorn_entry_calls(enum vorn_entry entry)
{
    if (!Valid(entry))
        return 0;
    std::lock_guard<std::mutex> lock(g_faultMutex);
    return g_faults[entry].calls;
}

// Clears the call counts as well as the armed failures.
extern "C" VORN_API void vorn_reset_entries(void)
{
    std::lock_guard<std::mutex> lock(g_faultMutex);
    for (EntryFault &f : g_faults)
        f = EntryFault{};
}
