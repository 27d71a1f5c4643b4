// UTF-8 -> UTF-16 sixteen bytes at a time. A block starts at a sequence's
// lead byte. Where its bytes are shaped as well-formed UTF-8 (continuation
// bytes exactly where the lead bytes before them reach), the lenient
// reading and the ordinary one agree, so every sequence can be decoded at
// once: each byte lane computes the unit that a sequence starting there
// would give, and a shuffle keeps the lanes where sequences start. Anything
// else (a stray continuation byte, a sequence cut short by a lead byte, an
// overlong four-byte form, a U+0000 in the string forms) is left to the
// portable step, one sequence at a time. Five three-byte sequences in a
// row, the commonest block of CJK text, take a shorter way.
#include "unicode/utf8_simd.h"

#include "unicode/simd_vector.h"

#if UVO_UNICODE_SIMD
#include "unicode/shuffle_tables.h"

#include <cstddef>
#include <cstdint>

UVO_UNICODE_SIMD_BEGIN
namespace ZETO {
namespace unicode {
namespace {

using namespace simd;

// Bytes a block step needs from its start: the sixteen it looks at and the
// two after them that its units read. The bulk runs while many more remain,
// so that the rest of the input (at least a unit for every four bytes, all
// written in turn) overwrites the scratch units a step stores past its own.
constexpr ptrdiff_t kBulkBytes = 96;
// Units a step may store: two vectors of eight.
constexpr ptrdiff_t kStepUnits = 16;

UVO_UNICODE_SIMD_INLINE uint32_t CountBits(uint32_t bits16)
{
    return (kUnitGather.bytes[bits16 & 0xFF] + kUnitGather.bytes[bits16 >> 8]) / 2u;
}

UVO_UNICODE_SIMD_INLINE int HighestBit(uint32_t bits)
{
    return 31 - __builtin_clz(bits);
}

UVO_UNICODE_SIMD_INLINE void WidenAscii(Vec bytes, char16_t *out)
{
    Store(out, ZipLow8(bytes, Zero()));
    Store(out + 8, ZipHigh8(bytes, Zero()));
}

// The sequences of a block, by bit (bit i for byte i).
struct BlockShape {
    uint32_t leads; // bytes that start a sequence
    uint32_t ends;  // bytes that end one: the next byte starts another
    uint32_t stops; // with p its lowest set bit, only sequences ending before byte p are taken
    uint32_t fours; // four-byte lead bytes
    Vec atLeastC0;  // byte masks: lead bytes of two bytes or more,
    Vec atLeastE0;  // of three or more,
    Vec atLeastF0;  // of four
};

// v0, v1: the block's bytes from its first and from its second byte.
UVO_UNICODE_SIMD_INLINE BlockShape Classify(Vec v0, Vec v1)
{
    BlockShape shape;
    shape.atLeastC0 = AtLeast8(v0, 0xC0);
    shape.atLeastE0 = AtLeast8(v0, 0xE0);
    shape.atLeastF0 = AtLeast8(v0, 0xF0);
    const Vec nextIsContinuation = IsContinuation(v1);
    // Byte i + 1 continues a sequence exactly when a lead byte at i, i - 1
    // or i - 2 reaches it; a mismatch at lane i ends the block before i + 1.
    const Vec reached = Or(shape.atLeastC0, Or(LanesUp<1>(shape.atLeastE0), LanesUp<2>(shape.atLeastF0)));
    shape.leads = ~BitMask(IsContinuation(v0)) & 0xFFFF;
    shape.ends = ~BitMask(nextIsContinuation) & 0xFFFF;
    // A stray continuation byte at the start is a sequence of its own.
    shape.stops = BitMask(Xor(reached, nextIsContinuation)) | (~shape.leads & 1);
    shape.fours = BitMask(shape.atLeastF0) & shape.leads;
    if (shape.fours != 0) {
        // An overlong four-byte form gives one unit, not a pair.
        const Vec oneUnit = And(Eq8(And(v0, Splat8(0x07)), Zero()), Eq8(And(v1, Splat8(0x30)), Zero()));
        shape.stops |= BitMask(oneUnit) & shape.fours;
    }
    return shape;
}

// The last byte of the last sequence the block takes, or -1 for none.
UVO_UNICODE_SIMD_INLINE int LastTaken(const BlockShape &shape)
{
    const uint32_t ends =
        shape.stops == 0 ? shape.ends : shape.ends & ((1u << __builtin_ctz(shape.stops)) - 1);
    return ends == 0 ? -1 : HighestBit(ends);
}

// Each lane's unit as the sequence starting there gives it, in two vectors
// of eight (lanes 0-7 and 8-15). A four-byte sequence gives its high
// surrogate in its lead's lane and its low one in its third byte's lane.
struct BlockUnits {
    Vec low;
    Vec high;
};

UVO_UNICODE_SIMD_INLINE BlockUnits LaneUnits(const BlockShape &shape, Vec v0, Vec v1, Vec v2)
{
    const Vec next6 = And(v1, Splat8(0x3F));
    const Vec after6 = And(v2, Splat8(0x3F));
    // Two bytes: 110abcde 10fghijk gives abc in the high byte of the unit
    // and defghijk in its low one.
    const Vec twoLow = Or(ShlBytes<6>(v0), next6);
    const Vec twoHigh = And(ShrBytes<2>(v0), Splat8(0x07));
    Vec low = Select(shape.atLeastC0, twoLow, v0);
    Vec high = And(shape.atLeastC0, twoHigh);
    // Three bytes: 1110abcd 10efghij 10klmnop gives abcdefgh, ijklmnop.
    low = Select(shape.atLeastE0, Or(ShlBytes<6>(v1), after6), low);
    high = Select(shape.atLeastE0, Or(ShlBytes<4>(v0), ShrBytes<2>(next6)), high);
    if (shape.fours != 0) {
        // The high surrogate is 0xD7C0 plus the code point's bits above the
        // low ten, the low one 0xDC00 with those ten: the low two bits of
        // the third byte and the fourth byte's six.
        const Vec third = LanesUp<2>(shape.atLeastF0);
        low = Select(shape.atLeastF0, Or(ShlBytes<2>(next6), ShrBytes<4>(after6)), low);
        high = Select(shape.atLeastF0, And(v0, Splat8(0x07)), high);
        low = Select(third, twoLow, low);
        high = Select(third, Or(And(twoHigh, Splat8(0x03)), Splat8(0xDC)), high);
    }
    BlockUnits units{ZipLow8(low, high), ZipHigh8(low, high)};
    if (shape.fours != 0) {
        const Vec offset = Splat16(0xD7C0);
        units.low = Add16(units.low, And(ZipLow8(shape.atLeastF0, shape.atLeastF0), offset));
        units.high = Add16(units.high, And(ZipHigh8(shape.atLeastF0, shape.atLeastF0), offset));
    }
    return units;
}

// Lanes of 0 units, by bit.
UVO_UNICODE_SIMD_INLINE uint32_t ZeroUnits(const BlockUnits &units)
{
    return BitMask16(Eq16(units.low, Zero())) | (BitMask16(Eq16(units.high, Zero())) << 8);
}

// Converts the block's well-shaped sequences; false when there is none
// before the first stop.
template <bool stopAtZero>
UVO_UNICODE_SIMD_INLINE bool ConvertBlock(Vec v0, const uint8_t *&in, char16_t *&out)
{
    const Vec v1 = Load(in + 1);
    BlockShape shape = Classify(v0, v1);
    const BlockUnits units = LaneUnits(shape, v0, v1, Load(in + 2));
    uint32_t keep = shape.leads | (shape.fours << 2);
    if (stopAtZero) {
        shape.stops |= ZeroUnits(units) & shape.leads;
    }
    const int last = LastTaken(shape);
    if (last < 0) {
        return false;
    }
    keep &= (2u << last) - 1;
    Store(out, Shuffle(units.low, Load(kUnitGather.shuffle[keep & 0xFF])));
    out += kUnitGather.bytes[keep & 0xFF] / 2;
    Store(out, Shuffle(units.high, Load(kUnitGather.shuffle[keep >> 8])));
    out += kUnitGather.bytes[keep >> 8] / 2;
    in += last + 1;
    return true;
}

// Five three-byte sequences filling the first fifteen bytes, the commonest
// block of CJK text, decoded without the per-lane work.
alignas(16) constexpr uint8_t kFiveThreeMask[16] = {0xF0, 0xC0, 0xC0, 0xF0, 0xC0, 0xC0, 0xF0, 0xC0,
                                                    0xC0, 0xF0, 0xC0, 0xC0, 0xF0, 0xC0, 0xC0, 0};
alignas(16) constexpr uint8_t kFiveThreeMarks[16] = {0xE0, 0x80, 0x80, 0xE0, 0x80, 0x80, 0xE0, 0x80,
                                                     0x80, 0xE0, 0x80, 0x80, 0xE0, 0x80, 0x80, 0};
constexpr uint8_t kZ = kShuffleZero;
// Unit j: the second byte of sequence j low, its lead high; then its third.
alignas(16) constexpr uint8_t kLeadSecond[16] = {1, 0, 4, 3, 7, 6, 10, 9, 13, 12, kZ, kZ, kZ, kZ, kZ, kZ};
alignas(16) constexpr uint8_t kThird[16] = {2, kZ, 5, kZ, 8, kZ, 11, kZ, 14, kZ, kZ, kZ, kZ, kZ, kZ, kZ};

template <bool stopAtZero>
UVO_UNICODE_SIMD_INLINE bool ConvertFiveThreeByte(Vec v, const uint8_t *&in, char16_t *&out)
{
    if (BitMask(Eq8(And(v, Load(kFiveThreeMask)), Load(kFiveThreeMarks))) != 0xFFFF) {
        return false;
    }
    const Vec leadSecond = Shuffle(v, Load(kLeadSecond));
    const Vec units =
        Or(Or(Shl16<4>(And(leadSecond, Splat16(0x0F00))), Shl16<6>(And(leadSecond, Splat16(0x3F)))),
           And(Shuffle(v, Load(kThird)), Splat16(0x3F)));
    if (stopAtZero && (BitMask16(Eq16(units, Zero())) & 0x1F) != 0) {
        return false; // an overlong zero, for the general step to stop before
    }
    Store(out, units);
    in += 15;
    out += 5;
    return true;
}

// One sequence by the portable rules, inside the bulk (whole, with room);
// false at a U+0000 when stopping there.
template <bool stopAtZero> UVO_UNICODE_SIMD_INLINE bool ConvertSequence(const uint8_t *&in, char16_t *&out)
{
    const size_t continuations = ContinuationCount(*in);
    const char32_t codePoint = DecodeSequence(in, continuations);
    if (stopAtZero && codePoint == 0) {
        return false;
    }
    PutCodePoint(codePoint, out);
    in += continuations + 1;
    return true;
}

} // namespace

Utf16Count CountUtf16UnitsSimd(const uint8_t *in, const uint8_t *end)
{
    size_t units = 0;
    while (end - in >= 18) {
        const Vec v0 = Load(in);
        if (!AnyTopBit(v0)) {
            units += 16;
            in += 16;
            continue;
        }
        const BlockShape shape = Classify(v0, Load(in + 1));
        const int last = LastTaken(shape);
        if (last < 0) {
            const size_t continuations = ContinuationCount(*in);
            units += SequenceUnits(in, continuations);
            in += continuations + 1;
            continue;
        }
        const uint32_t taken = (2u << last) - 1;
        units += CountBits(shape.leads & taken) + CountBits(shape.fours & taken);
        in += last + 1;
    }
    const Utf16Count tail = CountUtf16UnitsPortable(in, end);
    return {units + tail.units, tail.truncated};
}

template <bool stopAtZero>
Utf8Stop ConvertUtf8Simd(const uint8_t *&inRef, const uint8_t *end, char16_t *&outRef, char16_t *outEnd)
{
    // Local copies, kept in registers whatever the stores may alias.
    const uint8_t *in = inRef;
    char16_t *out = outRef;
    while (end - in >= kBulkBytes && outEnd - out >= kStepUnits) {
        const Vec v = Load(in);
        if (!AnyTopBit(stopAtZero ? Or(v, Eq8(v, Zero())) : v)) {
            WidenAscii(v, out);
            in += 16;
            out += 16;
            continue;
        }
        if (ConvertFiveThreeByte<stopAtZero>(v, in, out) || ConvertBlock<stopAtZero>(v, in, out)) {
            continue;
        }
        if (!ConvertSequence<stopAtZero>(in, out)) {
            inRef = in;
            outRef = out;
            return Utf8Stop::Zero;
        }
    }
    inRef = in;
    outRef = out;
    return ConvertUtf8Portable<stopAtZero>(inRef, end, outRef, outEnd);
}

template Utf8Stop ConvertUtf8Simd<false>(const uint8_t *&, const uint8_t *, char16_t *&, char16_t *);
template Utf8Stop ConvertUtf8Simd<true>(const uint8_t *&, const uint8_t *, char16_t *&, char16_t *);

} // namespace unicode
} // namespace ZETO
UVO_UNICODE_SIMD_END
#endif
