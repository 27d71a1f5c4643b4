// The fast-path variants against the plain functions, byte for byte, over
// every count around their inline sizes, and against guard pages.
#include <uvofyrofw/bounded_memory.h>

#include "tests/support/guarded_array.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>

namespace {

using CopyFn = errno_t (*)(void *, std::size_t, const void *, std::size_t);
using FillFn = errno_t (*)(void *, std::size_t, int, std::size_t);

// Large enough for the longest access below: a copy of 65 bytes from source offset 16 ends at 81,
// and a capacity of 70 at destination offset 8 ends at 78.
constexpr std::size_t kArena = 96;
using Bytes = std::array<unsigned char, kArena>;

// Byte offsets from the start of arrays aligned to 16, so they fix the alignment of the pointers
// passed to the call.
struct Misalignment {
    std::size_t dest;
    std::size_t src;
};

// (0, 0) and (8, 16) take the aligned inline copy; the others the byte loop.
constexpr Misalignment kCopyOffsets[] = {{0, 0}, {8, 16}, {1, 0}, {0, 3}, {5, 7}, {4, 4}};

// The step of 7 is odd, so the 96 values stay distinct after truncation to a byte, and a block
// copied from or to the wrong place cannot match by chance.
Bytes Pattern(unsigned char first)
{
    Bytes bytes{};
    for (std::size_t i = 0; i < kArena; ++i) {
        bytes[i] = static_cast<unsigned char>(first + i * 7);
    }
    return bytes;
}

// Uses memcpy_s as the reference: both functions get the same arguments on identically filled
// arrays, and then the results and the arrays must agree.
void ExpectCopyLikeMemcpyS(CopyFn fast, const char *name)
{
    for (const Misalignment &m : kCopyOffsets) {
        for (std::size_t count = 0; count <= 65; ++count) {
            SCOPED_TRACE(std::string(name) + " count " + std::to_string(count) + " dest+" +
                         std::to_string(m.dest) + " src+" + std::to_string(m.src));
            // Capacity stays above count and is nonzero even for count 0, so these calls are in
            // range. The five spare bytes lie inside the array, where a copy rounded up past count
            // shows as a difference.
            const std::size_t destMax = count + 5;
            alignas(16) Bytes src = Pattern(0x31);
            alignas(16) Bytes plainDest = Pattern(0x90);
            alignas(16) Bytes fastDest = Pattern(0x90);
            const errno_t plain = memcpy_s(plainDest.data() + m.dest, destMax, src.data() + m.src, count);
            EXPECT_EQ(fast(fastDest.data() + m.dest, destMax, src.data() + m.src, count), plain);
            // Compares the whole arrays, so stray writes before the destination offset or after
            // count are caught too.
            EXPECT_EQ(fastDest, plainDest);
        }
    }
}

TEST(FastCopy, MatchesMemcpySForEveryCountAndAlignment)
{
    ExpectCopyLikeMemcpyS(memcpy_sOptAsm, "memcpy_sOptAsm");
    ExpectCopyLikeMemcpyS(memcpy_sOptTc, "memcpy_sOptTc");
}

TEST(FastCopy, WritesNothingPastTheCapacity)
{
    alignas(16) const Bytes src = Pattern(0x31);
    for (CopyFn fn : {memcpy_s, memcpy_sOptAsm, memcpy_sOptTc}) {
        for (std::size_t count = 1; count <= 65; ++count) {
            // The source array is aligned to 16, so offset 1 gives a misaligned source and each
            // count runs with both kinds.
            for (std::size_t srcOff : {0, 1}) {
                SCOPED_TRACE("count " + std::to_string(count) + " src+" + std::to_string(srcOff));
                // Capacity equals the buffer size, so a block store that runs past count hits the
                // guard page instead of spare memory.
                GuardedBuffer dest(count);
                ASSERT_EQ(fn(dest.data(), count, src.data() + srcOff, count), ENOERR);
                EXPECT_EQ(std::memcmp(dest.data(), src.data() + srcOff, count), 0);
            }
        }
    }
}

// Destination bytes 0 to 15 and source bytes 8 to 23 share 8 to 15. Copying before the overlap
// test would leave pattern bytes where the reset must leave zeros.
TEST(FastCopy, OverlapTestedBeforeInlineCopy)
{
    alignas(16) Bytes arena = Pattern(1);
    EXPECT_EQ(memcpy_sOptAsm(arena.data(), 16, arena.data() + 8, 16), EOVERLAP_CLEARED);
    for (std::size_t i = 0; i < 16; ++i) {
        EXPECT_EQ(arena[i], 0) << i;
    }
    // Byte 16 belongs to the source but lies just past the capacity, so the reset must leave it at
    // 1 + 16 * 7 = 113.
    EXPECT_EQ(arena[16], Pattern(1)[16]);
}

// Several values share a low byte, which is what gets stored: -1 and 0x1FF store 0xFF, -255 stores
// 1, and 0x100 stores 0. A variant that picks a path by comparing the full int must still write
// the same bytes.
constexpr int kFillValues[] = {0, 255, 'a', 1, 0x80, -1, -128, -255, 0x1FF, 0x100};

void ExpectFillLikeMemsetS(FillFn fast, const char *name)
{
    for (int value : kFillValues) {
        // Eight consecutive offsets cover every destination alignment modulo 8.
        for (std::size_t destOff = 0; destOff < 8; ++destOff) {
            for (std::size_t count = 0; count <= 33; ++count) {
                SCOPED_TRACE(std::string(name) + " value " + std::to_string(value) + " count " +
                             std::to_string(count) + " dest+" + std::to_string(destOff));
                const std::size_t destMax = count + 3;
                alignas(16) Bytes plainDest = Pattern(0x90);
                alignas(16) Bytes fastDest = Pattern(0x90);
                const errno_t plain = memset_s(plainDest.data() + destOff, destMax, value, count);
                EXPECT_EQ(fast(fastDest.data() + destOff, destMax, value, count), plain);
                EXPECT_EQ(fastDest, plainDest);
            }
        }
    }
}

TEST(FastFill, MatchesMemsetSForEveryCountValueAndAlignment)
{
    ExpectFillLikeMemsetS(memset_sOptAsm, "memset_sOptAsm");
    ExpectFillLikeMemsetS(memset_sOptTc, "memset_sOptTc");
}

TEST(FastFill, WritesNothingPastTheCapacity)
{
    for (FillFn fn : {memset_s, memset_sOptAsm, memset_sOptTc}) {
        // Values stay within 0 to 255 because the check below compares a stored unsigned char with
        // the int itself.
        for (int value : {0, 255, 7}) {
            for (std::size_t count = 1; count <= 33; ++count) {
                SCOPED_TRACE("value " + std::to_string(value) + " count " + std::to_string(count));
                GuardedBuffer dest(count);
                ASSERT_EQ(fn(dest.data(), count, value, count), ENOERR);
                for (std::size_t i = 0; i < count; ++i) {
                    ASSERT_EQ(static_cast<unsigned char>(dest.data()[i]), value) << i;
                }
            }
        }
    }
}

// Resets cover exactly the capacity: a guard page right after it stays
// untouched.
TEST(Reset, CoversExactlyTheCapacity)
{
    const char src[64] = "source";
    GuardedBuffer dest(40);
    EXPECT_EQ(memcpy_s(dest.data(), dest.size(), src, dest.size() + 1), ERANGE_CLEARED);
    EXPECT_EQ(memcpy_sOptAsm(dest.data(), dest.size(), nullptr, 8), EINVAL_CLEARED);
    EXPECT_EQ(memmove_s(dest.data(), dest.size(), src, dest.size() + 1), ERANGE_CLEARED);
    // Leaves 0x5A throughout the capacity. That proves the reset used the fill value, and gives
    // the wide calls below nonzero bytes to clear.
    EXPECT_EQ(memset_sOptAsm(dest.data(), dest.size(), 0x5A, dest.size() + 1), ERANGE_CLEARED);
    for (std::size_t i = 0; i < dest.size(); ++i) {
        EXPECT_EQ(dest.data()[i], 0x5A) << i;
    }
    auto *wide = reinterpret_cast<wchar_t *>(dest.data());
    // The capacity is 40 / 4 = 10 wide characters, so 11 is one too many. The literal holds two,
    // so this call relies on count being refused before the source is read.
    EXPECT_EQ(wmemcpy_s(wide, dest.size() / sizeof(wchar_t), L"x", 11), ERANGE_CLEARED);
    EXPECT_EQ(wmemmove_s(wide, dest.size() / sizeof(wchar_t), nullptr, 1), EINVAL_CLEARED);
    for (std::size_t i = 0; i < dest.size(); ++i) {
        EXPECT_EQ(dest.data()[i], 0) << i;
    }
}

} // namespace
