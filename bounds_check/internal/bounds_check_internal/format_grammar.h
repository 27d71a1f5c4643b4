// The printf format grammar shared by every formatting engine of the library:
// character classes, the state table and the per-conversion attributes.
#ifndef UVOFYROFW_BOUNDS_CHECK_INTERNAL_FORMAT_GRAMMAR_H
#define UVOFYROFW_BOUNDS_CHECK_INTERNAL_FORMAT_GRAMMAR_H

#include <cstdint>
#include <type_traits>

namespace uvo::format {

enum class CharClass : std::uint8_t { Other, Percent, Dot, Star, Zero, Digit, Flag, Size, Type, Count };

enum class State : std::uint8_t { Normal, Percent, Flag, Width, Dot, Precision, Size, Type, Invalid };

struct ClassTable {
    CharClass of[128] = {};
};

constexpr ClassTable BuildClassTable()
{
    ClassTable table;
    const auto mark = [&table](const char *chars, CharClass cls) {
        for (; *chars != '\0'; ++chars) {
            table.of[static_cast<unsigned char>(*chars)] = cls;
        }
    };
    mark("%", CharClass::Percent);
    mark(".", CharClass::Dot);
    mark("*", CharClass::Star);
    mark("0", CharClass::Zero);
    mark("123456789", CharClass::Digit);
    mark(" #+-", CharClass::Flag);
    mark("ILNZhjlqtwz", CharClass::Size);
    mark("CEFGSXcdefgiopsux", CharClass::Type);
    return table;
}

inline constexpr ClassTable kClassTable = BuildClassTable();

// Class of one format character; every character from 0x80 upward (wide
// characters included) is of class Other.
template <typename CharT> constexpr CharClass ClassOf(CharT ch)
{
    const auto code = static_cast<std::uint32_t>(static_cast<std::make_unsigned_t<CharT>>(ch));
    return code < 0x80 ? kClassTable.of[code] : CharClass::Other;
}

struct StateTable {
    State next[static_cast<int>(CharClass::Count)][8];
};

// Rows: class of the character read; columns: the current state (Normal,
// Percent, Flag, Width, Dot, Precision, Size, Type).
inline constexpr StateTable kStateTable = [] {
    constexpr State N = State::Normal, P = State::Percent, F = State::Flag, W = State::Width, D = State::Dot,
                    R = State::Precision, S = State::Size, T = State::Type, X = State::Invalid;
    return StateTable{{
        {N, X, X, X, X, X, X, N}, // other
        {P, N, X, X, X, X, X, P}, // percent
        {N, D, D, D, X, X, X, N}, // dot
        {N, W, W, X, R, X, X, N}, // star
        {N, F, F, W, R, R, X, N}, // zero
        {N, W, W, W, R, R, X, N}, // digit
        {N, F, F, F, X, X, X, N}, // flag
        {N, S, S, S, S, S, S, N}, // size
        {N, T, T, T, T, T, T, N}, // type
    }};
}();

// Next state from the current state and the class of the character read.
constexpr State NextState(State from, CharClass cls)
{
    return kStateTable.next[static_cast<int>(cls)][static_cast<int>(from)];
}

// Flags of one conversion.
enum ConversionFlag : unsigned {
    kLeft = 1u << 0,
    kSign = 1u << 1,
    kSpace = 1u << 2,
    kZeroPad = 1u << 3,
    kAlternate = 1u << 4,
};

// Size modifiers of one conversion.
enum SizeModifier : unsigned {
    kSize64 = 1u << 0,     // l, ll, L, q, I, I64
    kSize8 = 1u << 1,      // hh
    kSize16 = 1u << 2,     // h
    kSizeLate64 = 1u << 3, // t, z, Z, j: 64 bits unless hh or h was given
    kNarrow = 1u << 4,     // h for characters and strings
    kWide = 1u << 5,       // l (not ll) or w for characters and strings
    kLongDouble = 1u << 6, // L or q for floating point
};

// A width or precision read from digits may take a further digit only while
// its value is at most this: ten times it plus a digit, 214748369, is the
// largest value that can be read, far inside an int, so sizes computed from
// it cannot overflow. The scanner limits its field widths the same way.
constexpr std::int64_t kDigitLimit = 21474836;
// The largest width or precision a bounded engine takes from a '*'
// argument: the largest written value rounded down to ten, so that a
// width or precision means the same whether written or passed.
constexpr std::int64_t kStarLimit = 214748360;
// Integer precision cap, the size of the engines' digit buffer.
constexpr std::int64_t kMaxIntegerPrecision = 512;

// Attributes of the conversion being read, reset at each '%'.
struct Conversion {
    unsigned flags = 0;
    unsigned sizes = 0;
    std::int64_t width = 0;
    std::int64_t precision = -1; // -1: none given
    bool widthFromStar = false;
    bool precisionFromStar = false;
    bool isPrivate = false;
    char type = 0; // the conversion character (its low byte in wide formats)
};

// Whether the text after the size modifier 'I' makes it a 64-bit modifier on
// its own (the conversion follows directly).
template <typename CharT> constexpr bool IsIntegerTypeAfterI(CharT ch)
{
    return ch == 'X' || ch == 'd' || ch == 'i' || ch == 'o' || ch == 'u' || ch == 'x';
}

} // namespace uvo::format

#endif
