// memcpy_s, its fast-path variants and memmove_s over one table of calls: the
// result and every byte of a shared arena afterwards.
#include <uvofyrofw/bounded_memory.h>

#include "tests/bounds_check_memory/expectations.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>

namespace {

// A row holds one call's arguments and three expected outcomes, because the same arguments can
// succeed in one function and be refused in another. Offsets, capacity and count are in bytes, and
// a non-null destination lies inside the arena.
struct CopyCase {
    const char *name;
    bool destNull;
    std::size_t destOff;
    std::size_t destMax;
    Src src;
    std::size_t srcOff; // into the arena, for Src::Arena
    std::size_t count;
    Expect copy;     // memcpy_s and memcpy_sOptAsm
    // Differs from copy in two rows, those where the capacity is above the limit but count still
    // fits: here the call succeeds instead of giving ERANGE.
    Expect trusting; // memcpy_sOptTc
    Expect move;     // memmove_s
};

// Must hold destOff plus destMax for a row that expects a reset, and destOff plus count for one
// that expects a write. The furthest now is 8 + 16 = 24, so bytes remain behind it to reveal an
// overrun.
constexpr std::size_t kArena = 64;

// Capacities above the arena are only used where the call writes count bytes
// or nothing.
const CopyCase kCases[] = {
    {"plain copy", false, 0, 16, Src::Separate, 0, 8, kOk, kOk, kOk},
    {"count equal to capacity", false, 8, 16, Src::Separate, 0, 16, kOk, kOk, kOk},
    {"largest capacity", false, 0, 0x7FFFFFFF, Src::Separate, 0, 8, kOk, kOk, kOk},
    {"capacity above the limit", false, 0, 0x80000000, Src::Separate, 0, 8, kRange, kOk, kRange},
    {"capacity SIZE_MAX", false, 0, SIZE_MAX, Src::Separate, 0, 8, kRange, kOk, kRange},
    {"capacity 0, count 0", false, 0, 0, Src::Separate, 0, 0, kRange, kRange, kRange},
    {"capacity 0 before null destination", true, 0, 0, Src::Separate, 0, 8, kRange, kRange, kRange},
    {"capacity above the limit, count above it", false, 0, 0x80000000, Src::Separate, 0, 0x80000001, kRange,
     kRange, kRange},
    {"null destination", true, 0, 16, Src::Separate, 0, 8, kInval, kInval, kInval},
    {"null destination, count above capacity", true, 0, 16, Src::Separate, 0, 32, kInval, kInval, kInval},
    {"null source", false, 0, 16, Src::Null, 0, 8, kInvalCleared, kInvalCleared, kInvalCleared},
    {"null source, count 0", false, 0, 16, Src::Null, 0, 0, kInvalCleared, kInvalCleared, kInvalCleared},
    {"null source before count above capacity", false, 0, 16, Src::Null, 0, 17, kInvalCleared, kInvalCleared,
     kInvalCleared},
    {"count one above capacity", false, 0, 16, Src::Separate, 0, 17, kRangeCleared, kRangeCleared,
     kRangeCleared},
    {"count above capacity before overlap", false, 0, 8, Src::Arena, 4, 9, kRangeCleared, kRangeCleared,
     kRangeCleared},
    {"source above destination, overlapping", false, 0, 16, Src::Arena, 4, 8, kOverlapCleared,
     kOverlapCleared, kOk},
    {"source below destination, overlapping", false, 4, 16, Src::Arena, 0, 8, kOverlapCleared,
     kOverlapCleared, kOk},
    {"overlap by one byte", false, 7, 16, Src::Arena, 0, 8, kOverlapCleared, kOverlapCleared, kOk},
    {"source right below destination", false, 8, 16, Src::Arena, 0, 8, kOk, kOk, kOk},
    {"destination right below source", false, 0, 16, Src::Arena, 8, 8, kOk, kOk, kOk},
    {"destination equal to source", false, 4, 16, Src::Arena, 4, 8, kNothing, kNothing, kNothing},
    {"count 0", false, 0, 16, Src::Separate, 0, 0, kNothing, kNothing, kNothing},
};

using CopyFn = errno_t (*)(void *, std::size_t, const void *, std::size_t);

using Bytes = std::array<unsigned char, kArena>;

// Bytes count up from first, so a shifted copy shows. The two starts in use give 1 to 64 and 0xA0
// to 0xDF: the ranges are disjoint and contain no zero, so cleared bytes and bytes from the wrong
// source stand out.
Bytes Pattern(unsigned char first)
{
    Bytes bytes{};
    for (std::size_t i = 0; i < kArena; ++i) {
        bytes[i] = static_cast<unsigned char>(first + i);
    }
    return bytes;
}

struct Fixture {
    Bytes arena = Pattern(1);
    Bytes separate = Pattern(0xA0);

    errno_t Run(CopyFn fn, const CopyCase &c)
    {
        void *dest = c.destNull ? nullptr : arena.data() + c.destOff;
        const void *src = c.src == Src::Null       ? nullptr
                          : c.src == Src::Separate ? static_cast<const void *>(separate.data())
                                                   : arena.data() + c.srcOff;
        return fn(dest, c.destMax, src, c.count);
    }

    // The arena as the expectation says it must look after the call.
    Bytes Expected(const CopyCase &c, After after) const
    {
        // Starts from a fresh pattern, not from arena, which Run has already changed by the time
        // this is called.
        Bytes want = Pattern(1);
        if (after == After::Written) {
            // An arena source is read from want for the same reason: it still holds the bytes from
            // before the call.
            const unsigned char *src = c.src == Src::Separate ? separate.data() : want.data() + c.srcOff;
            // Ranges may overlap in the memmove_s column, so memcpy would be undefined here. With
            // source 0, destination 4 and count 8, bytes 4 to 11 become 1 to 8.
            std::memmove(want.data() + c.destOff, src, c.count);
        } else if (after == After::Reset) {
            // A reset spans the capacity, not count: with capacity 16 and count 17, exactly 16
            // bytes become zero and the byte after them keeps its pattern.
            std::memset(want.data() + c.destOff, 0, c.destMax);
        }
        return want;
    }
};

// The column is a pointer to member, so one loop serves every function while the caller picks
// which expectation applies.
void RunTable(CopyFn fn, Expect CopyCase::*column)
{
    for (const CopyCase &c : kCases) {
        SCOPED_TRACE(c.name);
        // Built anew for each row, so what one call wrote cannot affect the next.
        Fixture f;
        const Expect expect = c.*column;
        EXPECT_EQ(f.Run(fn, c), expect.result);
        EXPECT_EQ(f.arena, f.Expected(c, expect.after));
    }
}

TEST(MemcpyS, ClassifiesAndResetsAsTabled)
{
    RunTable(memcpy_s, &CopyCase::copy);
}

TEST(MemcpySOptAsm, ClassifiesAndResetsAsMemcpyS)
{
    RunTable(memcpy_sOptAsm, &CopyCase::copy);
}

TEST(MemcpySOptTc, AcceptsCapacityAboveLimitOtherwiseAsMemcpyS)
{
    RunTable(memcpy_sOptTc, &CopyCase::trusting);
}

// The move column departs from copy in the three rows whose ranges overlap while count fits the
// capacity, down to the one shared byte of destination 7 and source 0 with count 8.
TEST(MemmoveS, MovesOverlappingRangesOtherwiseAsMemcpyS)
{
    RunTable(memmove_s, &CopyCase::move);
}

} // namespace
