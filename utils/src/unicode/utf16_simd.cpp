// UTF-16 -> UTF-8 by windows of 64 units, classified at once. A window of
// ASCII is narrowed whole. One with few other characters (Latin prose,
// chat) stores its runs of ASCII whole and each other character by itself.
// A dense one goes eight units at a time: each 16-bit lane computes the
// bytes of its unit and a shuffle packs them, units below 0x800 as one or
// two bytes a lane, others as up to three bytes in each 32-bit lane of two
// vectors. Of a surrogate pair each half gives two of the four bytes (the
// high half the first two, the low half the last two, which take two bits
// from the high half's lane); a lone surrogate gives none.
#include "unicode/utf16_simd.h"

#include "unicode/simd_vector.h"

#if UVO_UNICODE_SIMD
#include "unicode/shuffle_tables.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

UVO_UNICODE_SIMD_BEGIN
namespace ZETO {
namespace unicode {
namespace {

using namespace simd;

// The conversion goes by windows of 64 units, classified at once.
constexpr int kWindowUnits = 64;
// Units a window reads from its start: the sparse walk's stores of ASCII
// reach 64 units past a run's start within the window, the dense steps
// start up to a unit before the window's end and read 17 units from there.
constexpr ptrdiff_t kWindowReach = 2 * kWindowUnits;
// Bytes a window may store: three for each of its units and of the seven
// more a dense walk's last step may take, then scratch past the output.
constexpr ptrdiff_t kWindowBytes = 3 * (kWindowUnits + 7) + 64;
// Windows with at most this many units that are not ASCII go the sparse
// way.
constexpr uint64_t kFewUnits = 16;
// The count's run: units of ASCII it skips at once, or takes in steps of
// sixteen.
constexpr ptrdiff_t kAsciiRun = 64;
// Its byte lanes of deficits (at most 2 a step of sixteen, so 8 a run)
// stay below 256 for this many runs.
constexpr int kStepsPerSum = 31;

UVO_UNICODE_SIMD_INLINE Vec AsciiLanes(Vec u)
{
    return Eq16(And(u, Splat16(0xFF80)), Zero());
}

UVO_UNICODE_SIMD_INLINE bool AllAscii(Vec units)
{
    return BitMask(AsciiLanes(units)) == 0xFFFF;
}

// Masks of the unit classes.
struct UnitClasses {
    Vec ascii;     // below 0x80
    Vec two;       // below 0x800 (ASCII too)
    Vec surrogate; // 0xD800-0xDFFF
};

UVO_UNICODE_SIMD_INLINE UnitClasses Classify(Vec u)
{
    const Vec upper5 = And(u, Splat16(0xF800));
    return {AsciiLanes(u), Eq16(upper5, Zero()), Eq16(upper5, Splat16(0xD800))};
}

UVO_UNICODE_SIMD_INLINE Vec HighSurrogates(Vec u)
{
    return Eq16(And(u, Splat16(0xFC00)), Splat16(0xD800));
}

UVO_UNICODE_SIMD_INLINE Vec LowSurrogates(Vec u)
{
    return Eq16(And(u, Splat16(0xFC00)), Splat16(0xDC00));
}

// Converts the eight units at in; in must be at the start of a character,
// so a low surrogate in lane 0 is a lone one.
UVO_UNICODE_SIMD_INLINE void ConvertEight(Vec u, const char16_t *&in, unsigned char *&out)
{
    const UnitClasses classes = Classify(u);
    // Two bytes, lead first: 0xC0 | u >> 6, 0x80 | u & 0x3F.
    const Vec twoBytes = Or(Or(Shr16<6>(u), Splat16(0x80C0)), And(Shl16<8>(u), Splat16(0x3F00)));
    const uint32_t ascii = BitMask16(classes.ascii);
    const uint32_t surrogates = BitMask16(classes.surrogate);
    if (BitMask16(classes.two) == 0xFF) {
        const Vec bytes = Select(classes.ascii, u, twoBytes);
        Store(out, Shuffle(bytes, Load(kPairGather.shuffle[ascii])));
        out += kPairGather.bytes[ascii];
        in += 8;
        return;
    }
    // Each unit's bytes in a 32-bit lane, ending at the lane's third byte:
    // 0xE0 | v >> 12, mark | (v >> 6) & 0x3F, 0x80 | v & 0x3F, of which a
    // unit takes the last one (ASCII, as itself), two or three. v is the
    // unit, but for the halves of a pair, whose four bytes are two such
    // tails: the high half's bits of the code point from bit 12 and the low
    // half's twelve below, with the marks 0xF0 and 0x80.
    Vec v = u;
    Vec marks = And(classes.two, Splat16(0x4000)); // 0x80 | 0x40 = 0xC0, the two-byte lead
    const uint32_t three = ~(BitMask16(classes.two) | surrogates) & 0xFF;
    uint32_t lengthLow = ascii | three;
    uint32_t lengthHigh = ~(ascii | surrogates) & 0xFF;
    size_t units = 8;
    if (surrogates != 0) {
        const Vec pairedHigh = And(HighSurrogates(u), LowSurrogates(Load(in + 1)));
        const Vec pairedLow = And(LowSurrogates(u), LanesUp<2>(pairedHigh));
        // A high surrogate less 0xD7C0 is the code point's bits from bit 10.
        const Vec top = Sub16(u, Splat16(0xD7C0));
        const Vec lowTail = Or(And(Shl16<10>(LanesUp<2>(top)), Splat16(0x0C00)), And(u, Splat16(0x03FF)));
        v = Select(pairedHigh, Shr16<2>(top), Select(pairedLow, lowTail, u));
        marks = Or(marks, And(pairedHigh, Splat16(0x7000)));
        lengthHigh |= BitMask16(Or(pairedHigh, pairedLow));
        if ((BitMask16(pairedHigh) & 0x80) != 0) {
            // The pair's low half is the next step's first unit: both go there.
            units = 7;
            lengthHigh &= 0x7F;
        }
    }
    const Vec first = Or(Or(Or(Shr16<12>(v), Splat16(0x80E0)), And(Shl16<2>(v), Splat16(0x3F00))), marks);
    const Vec third = Select(classes.ascii, u, Or(And(v, Splat16(0x3F)), Splat16(0x80)));
    const uint32_t low = (lengthLow & 0x0F) | ((lengthHigh & 0x0F) << 4);
    const uint32_t high = (lengthLow >> 4) | (lengthHigh & 0xF0);
    Store(out, Shuffle(ZipLow16(first, third), Load(kTripleGather.shuffle[low])));
    out += kTripleGather.bytes[low];
    Store(out, Shuffle(ZipHigh16(first, third), Load(kTripleGather.shuffle[high])));
    out += kTripleGather.bytes[high];
    in += units;
}

// A window's units that are not ASCII and its high surrogates followed by
// low ones, by bit; and, only when stopping there, whether the window or
// the 16 units after it (the dense walk may take up to 15 of them) hold a 0.
struct WindowMasks {
    uint64_t nonAscii;
    uint64_t pairedHighs;
    bool zero;
};

template <bool stopAtZero> UVO_UNICODE_SIMD_INLINE WindowMasks ClassifyWindow(const char16_t *in)
{
    uint64_t nonAscii = 0;
    uint64_t highs = 0;
    uint64_t lows = 0;
    Vec zeros = Zero();
    UVO_UNICODE_UNROLLED
    for (int i = 0; i < kWindowUnits; i += 16) {
        // The units' low and high bytes, sixteen of each: a unit is ASCII
        // when its high byte is 0 and its low byte below 0x80.
        const Vec a = Load(in + i);
        const Vec b = Load(in + i + 8);
        const Vec low = Narrow(And(a, Splat16(0xFF)), And(b, Splat16(0xFF)));
        const Vec high = Narrow(Shr16<8>(a), Shr16<8>(b));
        const Vec highZero = Eq8(high, Zero());
        const Vec top6 = And(high, Splat8(0xFC));
        nonAscii |= static_cast<uint64_t>((~BitMask(highZero) | BitMask(low)) & 0xFFFF) << i;
        highs |= static_cast<uint64_t>(BitMask(Eq8(top6, Splat8(0xD8)))) << i;
        lows |= static_cast<uint64_t>(BitMask(Eq8(top6, Splat8(0xDC)))) << i;
        if (stopAtZero) {
            zeros = Or(zeros, And(highZero, Eq8(low, Zero())));
        }
    }
    const uint64_t lowAfter = (lows >> 1) | (static_cast<uint64_t>(IsLowSurrogate(in[kWindowUnits])) << 63);
    WindowMasks masks{nonAscii, highs & lowAfter, false};
    if (stopAtZero) {
        zeros =
            Or(zeros, Or(Eq16(Load(in + kWindowUnits), Zero()), Eq16(Load(in + kWindowUnits + 8), Zero())));
        masks.zero = Any(zeros);
    }
    return masks;
}

// Whether a window has so few units that are not ASCII that taking them
// one by one beats the steps of eight.
UVO_UNICODE_SIMD_INLINE bool FewBits(uint64_t bits)
{
    bits -= (bits >> 1) & 0x5555555555555555u;
    bits = (bits & 0x3333333333333333u) + ((bits >> 2) & 0x3333333333333333u);
    bits = (bits + (bits >> 4)) & 0x0F0F0F0F0F0F0F0Fu;
    return ((bits * 0x0101010101010101u) >> 56) <= kFewUnits;
}

// Stores the UTF-8 form of the character at unit (not ASCII; the unit after
// it readable; paired when it is a pair's high half) as a 32-bit word, and
// returns the output's end. Every length takes the same steps, so that
// characters of every length mix at little cost.
UVO_UNICODE_SIMD_INLINE unsigned char *PutCharacter(const char16_t *unit, uint32_t paired, unsigned char *out)
{
    static constexpr uint32_t kShift[5] = {0, 0, 16, 8, 0};
    static constexpr uint32_t kMarks[5] = {0, 0, 0x80C0, 0x8080E0, 0x808080F0};
    const uint32_t first = unit[0];
    const uint32_t pairCodePoint =
        ((first - 0xD800) << 10) + (static_cast<uint32_t>(unit[1]) - 0xDC00) + 0x10000;
    const uint32_t codePoint = paired != 0 ? pairCodePoint : first;
    // 2 or 3 bytes, none for a lone surrogate, 4 for a pair.
    const uint32_t notSurrogate = static_cast<uint32_t>((first & 0xF800) != 0xD800);
    const uint32_t length =
        ((2 + static_cast<uint32_t>(first >= 0x800)) & (0 - notSurrogate)) | (paired << 2);
    // The four-byte form's payloads, lead first; shorter forms are its tail.
    const uint32_t spread = ((codePoint & 0x3F) << 24) | ((codePoint << 10) & 0x3F0000) |
                            ((codePoint >> 4) & 0x3F00) | (codePoint >> 18);
    const uint32_t word = (spread >> kShift[length]) | kMarks[length];
    memcpy(out, &word, sizeof word);
    return out + length;
}

// The ASCII units from run on, count of them (up to the window), narrowed
// to out; stores 32 bytes at least.
UVO_UNICODE_SIMD_INLINE void PutAscii(const char16_t *run, int count, unsigned char *out)
{
    UVO_UNICODE_UNROLLED
    for (int i = 0; i < 32 || i < count; i += 16) {
        Store(out + i, Narrow(Load(run + i), Load(run + i + 8)));
    }
}

// A window of sparse characters among ASCII: each run of ASCII by two
// stores or more, each other character by itself. The characters' places
// come from the masks alone, so no step waits for the one before. Ends at
// the window's end, or one unit past it for a pair that straddles it.
UVO_UNICODE_SIMD_INLINE void ConvertSparse(const WindowMasks &masks, const char16_t *&in, unsigned char *&out)
{
    const char16_t *window = in;
    const uint64_t pairedHighs = masks.pairedHighs;
    // A pair's low half is no character of its own.
    uint64_t starts = masks.nonAscii & ~(pairedHighs << 1);
    int next = 0;
    while (starts != 0) {
        const int special = __builtin_ctzll(starts);
        starts &= starts - 1;
        PutAscii(window + next, special - next, out);
        out += special - next;
        const uint32_t paired = static_cast<uint32_t>(pairedHighs >> special) & 1;
        out = PutCharacter(window + special, paired, out);
        next = special + 1 + static_cast<int>(paired);
    }
    if (next < kWindowUnits) {
        PutAscii(window + next, kWindowUnits - next, out);
        out += kWindowUnits - next;
        next = kWindowUnits;
    }
    in = window + next;
}

// A window of dense characters: sixteen units of ASCII, or eight of
// anything, at a time. May end up to fifteen units past the window.
UVO_UNICODE_SIMD_INLINE void ConvertDense(const char16_t *&in, unsigned char *&out)
{
    const char16_t *windowEnd = in + kWindowUnits;
    while (in < windowEnd) {
        const Vec a = Load(in);
        const Vec b = Load(in + 8);
        if (AllAscii(Or(a, b))) {
            Store(out, Narrow(a, b));
            in += 16;
            out += 16;
        } else {
            ConvertEight(a, in, out);
        }
    }
}

} // namespace

uint64_t CountUtf8BytesSimd(const char16_t *in, const char16_t *end)
{
    // Each unit counts 3 less its deficit: 1 below 0x800, 1 more below
    // 0x80, and 1 for a surrogate, as if each were half of a pair (2 bytes).
    // Whether they all are is checked on the way: a unit after a high
    // surrogate must be a low one, and only there may one stand; where not,
    // the portable count counts again.
    const char16_t *p = in;
    uint64_t bytes = 0;
    uint32_t deficit = 0;
    Vec deficits = Zero();
    Vec lone = Zero();
    Vec highs = Zero();
    int steps = 0;
    while (end - p >= kAsciiRun) {
        if (AllAscii(Or(Or(Or(Load(p), Load(p + 8)), Or(Load(p + 16), Load(p + 24))),
                        Or(Or(Load(p + 32), Load(p + 40)), Or(Load(p + 48), Load(p + 56)))))) {
            // A long run of ASCII: a high surrogate before it is lone.
            lone = Or(lone, Window<15>(highs, Zero()));
            highs = Zero();
            bytes += kAsciiRun;
            p += kAsciiRun;
            continue;
        }
        UVO_UNICODE_UNROLLED
        for (const char16_t *stop = p + kAsciiRun; p < stop; p += 16) {
            const Vec a = Load(p);
            const Vec b = Load(p + 8);
            const Vec top10 = Narrow(Shr16<10>(a), Shr16<10>(b));
            const Vec top5 = And(top10, Splat8(0x3E));
            deficits = Sub8(Sub8(deficits, Eq8(Narrow(Shr16<7>(a), Shr16<7>(b)), Zero())), Eq8(top5, Zero()));
            deficits = Sub8(deficits, Eq8(top5, Splat8(0x36)));
            const Vec high = Eq8(top10, Splat8(0x36));
            lone = Or(lone, Xor(Eq8(top10, Splat8(0x37)), Window<15>(highs, high)));
            highs = high;
        }
        bytes += 3 * kAsciiRun;
        if (++steps == kStepsPerSum) {
            deficit += SumBytes(deficits);
            deficits = Zero();
            steps = 0;
        }
    }
    deficit += SumBytes(deficits);
    bytes -= deficit;
    // The unit after the last high surrogate comes from the tail.
    const bool pendingHigh = p > in && IsHighSurrogate(p[-1]);
    if (Any(lone) || (pendingHigh && (p == end || !IsLowSurrogate(p[0])))) {
        return CountUtf8BytesPortable(in, end);
    }
    for (; p < end; ++p) {
        bytes += UnitUtf8Bytes(p == in ? 0 : p[-1], p[0], p + 1 < end ? p[1] : 0);
    }
    return bytes;
}

uint64_t Utf8BytesBoundSimd(const char16_t *in, const char16_t *end)
{
    const char16_t *p = in;
    uint64_t ascii = 0;
    while (end - p >= 16) {
        // Byte lanes count the ASCII units of up to 255 steps.
        Vec counts = Zero();
        for (int steps = 0; steps < 255 && end - p >= 16; ++steps, p += 16) {
            counts = Sub8(counts, NarrowMasks(AsciiLanes(Load(p)), AsciiLanes(Load(p + 8))));
        }
        ascii += SumBytes(counts);
    }
    const auto units = static_cast<uint64_t>(p - in);
    return 3 * units - 2 * ascii + Utf8BytesBoundPortable(p, end);
}

template <bool stopAtZero>
Utf16Stop ConvertUtf16Simd(const char16_t *&inRef, const char16_t *end, unsigned char *&outRef,
                           unsigned char *outEnd)
{
    // Local copies: the bytes stored could alias the caller's pointers.
    const char16_t *in = inRef;
    unsigned char *out = outRef;
    while (end - in >= kWindowReach && outEnd - out >= kWindowBytes) {
        const WindowMasks masks = ClassifyWindow<stopAtZero>(in);
        if (masks.zero) {
            break; // the portable walk stops there
        }
        if (masks.nonAscii == 0) {
            UVO_UNICODE_UNROLLED
            for (int i = 0; i < kWindowUnits; i += 16) {
                Store(out + i, Narrow(Load(in + i), Load(in + i + 8)));
            }
            in += kWindowUnits;
            out += kWindowUnits;
        } else if (FewBits(masks.nonAscii)) {
            ConvertSparse(masks, in, out);
        } else {
            ConvertDense(in, out);
        }
    }
    inRef = in;
    outRef = out;
    return ConvertUtf16Portable<stopAtZero>(inRef, end, outRef, outEnd);
}

template Utf16Stop ConvertUtf16Simd<false>(const char16_t *&, const char16_t *, unsigned char *&,
                                           unsigned char *);
template Utf16Stop ConvertUtf16Simd<true>(const char16_t *&, const char16_t *, unsigned char *&,
                                          unsigned char *);

} // namespace unicode
} // namespace ZETO
UVO_UNICODE_SIMD_END
#endif
