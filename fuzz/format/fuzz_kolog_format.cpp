// KologBaseFormat on generated formats with privacy markers: never writes past
// the capacity, always leaves a terminated destination as its result says,
// and a small room gives the cut of what a large one gives.
#include <cstdarg>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "format/kolog_format.h"
#include "format_input.h"
#include "fuzz_checks.h"

namespace {

using format_fuzz::Require;

constexpr std::size_t kLargeCapacity = 1 << 20;

int Format(char *dest, std::size_t capacity, std::size_t count, int privacy, const char *format, ...)
{
    va_list args;
    va_start(args, format);
    const int result = KologBaseFormat(dest, capacity, count, privacy, format, args);
    va_end(args);
    return result;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    FuzzedDataProvider in(data, size);
    const std::size_t capacity = in.ConsumeIntegralInRange<std::size_t>(1, 300);
    const std::size_t count = in.ConsumeBool() ? SIZE_MAX : in.ConsumeIntegralInRange<std::size_t>(0, 320);
    const int privacy = in.ConsumeBool() ? 1 : 0;
    const format_fuzz::Generated g = format_fuzz::Generate(in, true);

    format_fuzz::GuardedDestination small(capacity);
    const int result =
        format_fuzz::CallWithPool(g.pool, g.format.c_str(), [&](const char *format, auto... args) {
            return Format(small.data(), capacity, count, privacy, format, args...);
        });
    Require(small.GuardIntact());
    const std::size_t room = capacity > count ? count + 1 : capacity;
    Require(result >= -1 && result < static_cast<int>(room));
    Require(std::memchr(small.data(), '\0', room) != nullptr);
    if (result >= 0) {
        Require(small[static_cast<std::size_t>(result)] == '\0');
    }

    static std::vector<char> large(kLargeCapacity);
    const int whole =
        format_fuzz::CallWithPool(g.pool, g.format.c_str(), [&](const char *format, auto... args) {
            return Format(large.data(), kLargeCapacity, SIZE_MAX, privacy, format, args...);
        });
    if (whole >= 0) {
        const bool fits = static_cast<std::size_t>(whole) < room;
        Require(result == (fits ? whole : -1));
        // Cut output keeps count characters when the capacity exceeds count,
        // and is emptied otherwise.
        const std::size_t kept = fits ? static_cast<std::size_t>(whole) : (capacity > count ? count : 0);
        Require(std::memcmp(small.data(), large.data(), kept) == 0 && small[kept] == '\0');
    } else {
        Require(result == -1);
    }
    return 0;
}
