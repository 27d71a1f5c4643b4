// wmemcpy_s and wmemmove_s: limits counted in wide characters and the
// results of the byte functions they delegate to.
#include <uvofyrofw/bounded_memory.h>

#include "tests/bounds_check_memory/expectations.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cwchar>

namespace {

// Offsets, capacity and count are in wchar_t elements, not bytes as in the byte-copy table.
struct WideCase {
    const char *name;
    bool destNull;
    std::size_t destOff;
    std::size_t destMax;
    Src src;
    std::size_t srcOff;
    std::size_t count;
    Expect copy;
    Expect move;
};

constexpr std::size_t kArena = 32;

// With four-byte wide characters, 0x1FFFFFFF elements are 0x7FFFFFFC bytes and pass, while
// 0x20000000 are 0x80000000 and fail. SIZE_MAX / 4 + 1 elements would wrap to 0 bytes, so the
// limit has to be tested before multiplying. A null destination with count above capacity gives
// ERANGE here, but EINVAL in the byte functions.
const WideCase kCases[] = {
    {"plain copy", false, 0, 16, Src::Separate, 0, 8, kOk, kOk},
    {"largest capacity", false, 0, 0x1FFFFFFF, Src::Separate, 0, 4, kOk, kOk},
    {"capacity above the limit", false, 0, 0x20000000, Src::Separate, 0, 4, kRange, kRange},
    {"capacity whose byte size wraps", false, 0, SIZE_MAX / 4 + 1, Src::Separate, 0, 4, kRange, kRange},
    {"capacity 0", false, 0, 0, Src::Separate, 0, 0, kRange, kRange},
    {"null destination, count above capacity", true, 0, 16, Src::Separate, 0, 17, kRange, kRange},
    {"null destination, valid count", true, 0, 16, Src::Separate, 0, 8, kInval, kInval},
    {"count above capacity", false, 0, 16, Src::Separate, 0, 17, kRangeCleared, kRangeCleared},
    {"null source", false, 0, 16, Src::Null, 0, 8, kInvalCleared, kInvalCleared},
    {"overlap", false, 0, 16, Src::Arena, 4, 8, kOverlapCleared, kOk},
    {"adjacent", false, 8, 16, Src::Arena, 0, 8, kOk, kOk},
    {"destination equal to source", false, 4, 16, Src::Arena, 4, 8, kNothing, kNothing},
};

using WideFn = errno_t (*)(wchar_t *, std::size_t, const wchar_t *, std::size_t);
using Wides = std::array<wchar_t, kArena>;

// Elements count up from first and are nonzero. The start 0x10000 does not fit in 16 bits, so a
// copy that lost the upper half of an element would show.
Wides Pattern(wchar_t first)
{
    Wides chars{};
    for (std::size_t i = 0; i < kArena; ++i) {
        chars[i] = static_cast<wchar_t>(first + static_cast<wchar_t>(i));
    }
    return chars;
}

// Runs each row on fresh arrays and compares the whole arena with a copy built by the standard
// wide functions.
void RunTable(WideFn fn, Expect WideCase::*column)
{
    for (const WideCase &c : kCases) {
        SCOPED_TRACE(c.name);
        Wides arena = Pattern(L'A');
        const Wides separate = Pattern(0x10000);
        wchar_t *dest = c.destNull ? nullptr : arena.data() + c.destOff;
        const wchar_t *src = c.src == Src::Null       ? nullptr
                             : c.src == Src::Separate ? separate.data()
                                                      : arena.data() + c.srcOff;
        const Expect expect = c.*column;
        EXPECT_EQ(fn(dest, c.destMax, src, c.count), expect.result);

        // Rebuilt from the pattern because the call has already changed arena; an arena source is
        // likewise taken from want.
        Wides want = Pattern(L'A');
        if (expect.after == After::Written) {
            const wchar_t *from = c.src == Src::Separate ? separate.data() : want.data() + c.srcOff;
            // The move column contains an overlapping row, which wmemcpy could not reproduce
            // reliably.
            std::wmemmove(want.data() + c.destOff, from, c.count);
        } else if (expect.after == After::Reset) {
            // Covers destMax elements, so a reset that mistook the element count for bytes would
            // clear a quarter of this and fail.
            std::wmemset(want.data() + c.destOff, 0, c.destMax);
        }
        EXPECT_EQ(arena, want);
    }
}

TEST(WmemcpyS, ClassifiesAndResetsAsTabled)
{
    RunTable(wmemcpy_s, &WideCase::copy);
}

// Differs from the copy column in the overlapping row alone, where the move succeeds.
TEST(WmemmoveS, ClassifiesAndResetsAsTabled)
{
    RunTable(wmemmove_s, &WideCase::move);
}

} // namespace
