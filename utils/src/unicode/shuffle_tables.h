// The byte shuffles with which the block paths pack the characters of a
// vector together, one table per layout, each computed when compiling.
// Entry i of a table holds the shuffle for the lanes that index i selects
// and the number of bytes it yields; unused positions of a shuffle give 0.
#ifndef UVOFYROFW_UTILS_UNICODE_SHUFFLE_TABLES_H
#define UVOFYROFW_UTILS_UNICODE_SHUFFLE_TABLES_H

#include <cstdint>

namespace ZETO {
namespace unicode {

struct ShuffleTable {
    alignas(16) uint8_t shuffle[256][16];
    uint8_t bytes[256];
};

constexpr uint8_t kShuffleZero = 0x80;

// Entry index ends after out bytes: the rest of its shuffle gives 0.
constexpr void EndEntry(ShuffleTable &table, int index, int out)
{
    table.bytes[index] = static_cast<uint8_t>(out);
    while (out < 16) {
        table.shuffle[index][out++] = kShuffleZero;
    }
}

// The 16-bit lanes whose bit is set in the index, in order, at the front.
constexpr ShuffleTable MakeUnitGather()
{
    ShuffleTable table{};
    for (int index = 0; index < 256; ++index) {
        int out = 0;
        for (int lane = 0; lane < 8; ++lane) {
            if ((index >> lane) & 1) {
                table.shuffle[index][out++] = static_cast<uint8_t>(2 * lane);
                table.shuffle[index][out++] = static_cast<uint8_t>(2 * lane + 1);
            }
        }
        EndEntry(table, index, out);
    }
    return table;
}

// Eight 16-bit lanes of two UTF-8 bytes each, the first in the low byte: a
// set bit in the index marks a lane of one byte, whose high byte is left
// out.
constexpr ShuffleTable MakePairGather()
{
    ShuffleTable table{};
    for (int index = 0; index < 256; ++index) {
        int out = 0;
        for (int lane = 0; lane < 8; ++lane) {
            table.shuffle[index][out++] = static_cast<uint8_t>(2 * lane);
            if (((index >> lane) & 1) == 0) {
                table.shuffle[index][out++] = static_cast<uint8_t>(2 * lane + 1);
            }
        }
        EndEntry(table, index, out);
    }
    return table;
}

// Four 32-bit lanes of up to three UTF-8 bytes each, the first in the low
// byte, a lane's bytes ending at its third. Lane k's length (0 to 3) has its
// low bit in bit k of the index and its high bit in bit 4 + k.
constexpr ShuffleTable MakeTripleGather()
{
    ShuffleTable table{};
    for (int index = 0; index < 256; ++index) {
        int out = 0;
        for (int lane = 0; lane < 4; ++lane) {
            const int length = ((index >> lane) & 1) + 2 * ((index >> (4 + lane)) & 1);
            for (int b = 3 - length; b < 3; ++b) {
                table.shuffle[index][out++] = static_cast<uint8_t>(4 * lane + b);
            }
        }
        EndEntry(table, index, out);
    }
    return table;
}

inline constexpr ShuffleTable kUnitGather = MakeUnitGather();
inline constexpr ShuffleTable kPairGather = MakePairGather();
inline constexpr ShuffleTable kTripleGather = MakeTripleGather();

} // namespace unicode
} // namespace ZETO

#endif
