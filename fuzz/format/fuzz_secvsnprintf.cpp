// SecVsnprintfImpl on generated formats: never writes past the capacity,
// always leaves the destination as its result says, and a small capacity
// gives a cut of what a large one gives.
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <uvofyrofw/bounded_format.h>

#include "format_input.h"
#include "fuzz_checks.h"

namespace {

using format_fuzz::Require;

constexpr int kLargeCapacity = 1 << 20;

// Turns the arguments into the va_list that SecVsnprintfImpl takes. Each call starts its own list,
// because one that has been read cannot serve a second run.
int Format(char *dest, int capacity, const char *format, ...)
{
    va_list args;
    va_start(args, format);
    const int result = SecVsnprintfImpl(dest, capacity, format, args);
    va_end(args);
    return result;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    FuzzedDataProvider in(data, size);
    const int capacity = in.ConsumeIntegralInRange(1, 300);
    const format_fuzz::Generated g = format_fuzz::Generate(in, false);

    format_fuzz::GuardedDestination small(static_cast<std::size_t>(capacity));
    const int result =
        format_fuzz::CallWithPool(g.pool, g.format.c_str(), [&](const char *format, auto... args) {
            return Format(small.data(), capacity, format, args...);
        });
    Require(small.GuardIntact());
    Require(result >= -2);
    // Zero or more is the text length, with the terminator right after it; -2 means cut text,
    // terminated in the last byte; -1 must leave an empty string. Capacity is at least 1, so these
    // indexes are valid.
    if (result >= 0) {
        Require(result < capacity && small[static_cast<std::size_t>(result)] == '\0');
    } else if (result == -2) {
        Require(small[static_cast<std::size_t>(capacity) - 1] == '\0');
    } else {
        Require(small[0] == '\0');
    }

    static std::vector<char> large(kLargeCapacity);
    const int whole =
        format_fuzz::CallWithPool(g.pool, g.format.c_str(), [&](const char *format, auto... args) {
            return Format(large.data(), kLargeCapacity, format, args...);
        });
    if (whole >= 0) {
        // With capacity 10 and a whole length of 25, kept is 9 and the small run must return -2;
        // with length 4, it must return 4 and all 4 characters match.
        const std::size_t kept = whole < capacity ? static_cast<std::size_t>(whole) : capacity - 1u;
        Require(result == (whole < capacity ? whole : -2));
        Require(std::memcmp(small.data(), large.data(), kept) == 0);
    } else if (whole == -1) {
        // Either negative result is accepted, as the small run may report a cut instead of the
        // error.
        Require(result < 0);
    }
    return 0;
}
