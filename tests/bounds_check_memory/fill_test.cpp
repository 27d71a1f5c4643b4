// memset_s and its fast-path variants over one table of calls: the result
// and every byte of the destination arena afterwards.
#include <uvofyrofw/bounded_memory.h>

#include "tests/bounds_check_memory/expectations.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>

namespace {

// One memset_s call and its outcomes. The destination is either null or at a fixed offset, so a
// row needs no offset of its own.
struct FillCase {
    const char *name;
    bool destNull;
    std::size_t destMax;
    int value;
    std::size_t count;
    Expect plain;    // memset_s and memset_sOptAsm
    Expect trusting; // memset_sOptTc
};

constexpr std::size_t kArena = 48;
// Leaves 8 bytes in front of the destination and, with the usual capacity of 16, 24 behind it, so
// writes on either side show.
constexpr std::size_t kDestOff = 8;

// Unlike the copy functions, a fill with capacity 0 and count 0 succeeds without writing, but the
// same call with a null destination gives ERANGE.
const FillCase kCases[] = {
    {"plain fill", false, 16, 'x', 8, kOk, kOk},
    {"count equal to capacity", false, 16, 'x', 16, kOk, kOk},
    {"negative value stores its low byte", false, 16, -2, 16, kOk, kOk},
    {"value above a byte stores its low byte", false, 16, 0x1FF, 8, kOk, kOk},
    {"capacity 0, count 0", false, 0, 'x', 0, kNothing, kNothing},
    {"count 0", false, 16, 'x', 0, kNothing, kNothing},
    {"largest capacity", false, 0x7FFFFFFF, 'x', 8, kOk, kOk},
    {"capacity above the limit", false, 0x80000000, 'x', 8, kRange, kOk},
    {"capacity 0, count 1", false, 0, 'x', 1, kRange, kRange},
    {"capacity above the limit, count above it", false, 0x80000000, 'x', 0x80000001, kRange, kRange},
    {"null destination", true, 16, 'x', 8, kInval, kInval},
    {"null destination, capacity 0", true, 0, 'x', 0, kRange, kRange},
    {"count one above capacity", false, 16, 'x', 17, kRangeCleared, kRangeCleared},
    {"count above capacity fills with zeros when asked", false, 16, 0, 100, kRangeCleared, kRangeCleared},
};

using FillFn = errno_t (*)(void *, std::size_t, int, std::size_t);
using Bytes = std::array<unsigned char, kArena>;

// Holds 1 to 48, none of which equals a byte the table fills with, so each filled byte differs
// from an untouched one.
Bytes Pattern()
{
    Bytes bytes{};
    for (std::size_t i = 0; i < kArena; ++i) {
        bytes[i] = static_cast<unsigned char>(i + 1);
    }
    return bytes;
}

// A reset writes the row's value, not zeros, over the whole capacity: 'x' with capacity 16 and
// count 17 gives 16 bytes of 'x'. memset converts the value to unsigned char, so -2 is expected as
// 0xFE.
Bytes Expected(const FillCase &c, After after)
{
    Bytes want = Pattern();
    if (after == After::Written) {
        std::memset(want.data() + kDestOff, c.value, c.count);
    } else if (after == After::Reset) {
        std::memset(want.data() + kDestOff, c.value, c.destMax);
    }
    return want;
}

// The arena is refilled for each row, and a failed expectation does not stop the remaining rows.
void RunTable(FillFn fn, Expect FillCase::*column)
{
    for (const FillCase &c : kCases) {
        SCOPED_TRACE(c.name);
        Bytes arena = Pattern();
        const Expect expect = c.*column;
        EXPECT_EQ(fn(c.destNull ? nullptr : arena.data() + kDestOff, c.destMax, c.value, c.count),
                  expect.result);
        EXPECT_EQ(arena, Expected(c, expect.after));
    }
}

TEST(MemsetS, ClassifiesAndFillsAsTabled)
{
    RunTable(memset_s, &FillCase::plain);
}

TEST(MemsetSOptAsm, ClassifiesAndFillsAsMemsetS)
{
    RunTable(memset_sOptAsm, &FillCase::plain);
}

// One row separates this column from the plain one: a capacity of 0x80000000 with count 8 is
// filled here. With count 0x80000001 both columns expect ERANGE.
TEST(MemsetSOptTc, AcceptsCapacityAboveLimitOtherwiseAsMemsetS)
{
    RunTable(memset_sOptTc, &FillCase::trusting);
}

} // namespace
