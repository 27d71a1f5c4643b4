// Generated integer, character, string and pointer conversions on which the
// byte engine and glibc's snprintf must agree character for character.
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>

#include "format_call.h"

namespace {

// Builds random directives from a fixed seed, so each run meets the same cases, and formats each
// one through both implementations. GenerateCase records next to the format which argument type it
// needs and which star values it consumes. The test picks a value from that record, and ExpectSame
// passes the arguments in the matching order. A mismatch between record and format would make both
// calls read the wrong variadic arguments.
enum class ArgKind { Int, LongLong, String, Char, Pointer };

struct Case {
    std::string format;
    ArgKind kind;
    bool starWidth;
    bool starPrecision;
};

// The choices must not be empty, since size() - 1 would wrap around. An entry listed twice is
// picked twice as often.
std::string Pick(std::mt19937_64 &rng, std::initializer_list<const char *> choices)
{
    std::uniform_int_distribution<size_t> pick(0, choices.size() - 1);
    return *(choices.begin() + pick(rng));
}

Case GenerateCase(std::mt19937_64 &rng)
{
    std::uniform_int_distribution<int> percent(0, 99);
    const std::string conversion = Pick(rng, {"d", "i", "u", "o", "x", "X", "c", "s", "p"});
    const bool isPointer = conversion == "p";
    Case c{"", ArgKind::Int, false, false};
    // The flags +, space and # are left out for %p, for which standard C does not define them.
    std::string flags = isPointer ? "-0" : "-+ #0";
    for (char flag : flags) {
        if (percent(rng) < 25) {
            c.format += flag;
        }
    }
    if (percent(rng) < 50) {
        if (percent(rng) < 20) {
            c.format += '*';
            c.starWidth = true;
        } else {
            // The width lies between 1 and 24, so its first digit is never a 0 that would be read
            // as a flag.
            c.format += std::to_string(percent(rng) % 24 + 1);
        }
    }
    if (!isPointer && percent(rng) < 50) {
        c.format += '.';
        // Each test draws anew: about a fifth of the precisions are stars, and of the rest a tenth
        // stay a bare '.', which means precision zero.
        if (percent(rng) < 20) {
            c.format += '*';
            c.starPrecision = true;
        } else if (percent(rng) < 90) {
            c.format += std::to_string(percent(rng) % 24);
        }
    }
    if (conversion == "s") {
        c.kind = ArgKind::String;
    } else if (conversion == "c") {
        c.kind = ArgKind::Char;
    } else if (isPointer) {
        c.kind = ArgKind::Pointer;
    } else {
        const std::string size = Pick(rng, {"", "", "h", "hh", "l", "ll", "z", "j", "t"});
        // Arguments for h and hh are promoted to int when passed. The other sizes are passed as
        // long long, which relies on long, size_t, intmax_t and ptrdiff_t being equally wide.
        c.kind = size.empty() || size[0] == 'h' ? ArgKind::Int : ArgKind::LongLong;
        c.format += size;
    }
    // The markers put literal text on both sides, so the comparison also covers how each side
    // resumes after the conversion.
    c.format = "<%" + c.format + conversion + ">";
    return c;
}

// Formats one case with both implementations and the same arguments.
template <typename Value> void ExpectSame(const Case &c, int width, int precision, Value value)
{
    char expected[1024];
    GuardedArray<char> dest(1024);
    int theirs = 0;
    int ours = 0;
    // printf takes the width first, then the precision, then the value. A star value passed
    // without its star would be taken for the value, hence one call per combination.
    if (c.starWidth && c.starPrecision) {
        theirs = std::snprintf(expected, sizeof expected, c.format.c_str(), width, precision, value);
        ours = sprintf_s(dest.data(), dest.size(), c.format.c_str(), width, precision, value);
    } else if (c.starWidth) {
        theirs = std::snprintf(expected, sizeof expected, c.format.c_str(), width, value);
        ours = sprintf_s(dest.data(), dest.size(), c.format.c_str(), width, value);
    } else if (c.starPrecision) {
        theirs = std::snprintf(expected, sizeof expected, c.format.c_str(), precision, value);
        ours = sprintf_s(dest.data(), dest.size(), c.format.c_str(), precision, value);
    } else {
        theirs = std::snprintf(expected, sizeof expected, c.format.c_str(), value);
        ours = sprintf_s(dest.data(), dest.size(), c.format.c_str(), value);
    }
    EXPECT_EQ(ours, theirs) << c.format;
    EXPECT_STREQ(dest.data(), expected) << c.format;
}

TEST(GlibcDifferential, GeneratedConversionsAgree)
{
    std::mt19937_64 rng(20261222);
    // Negative values matter here: a negative star width means left alignment in its absolute
    // width, and a negative star precision counts as none given.
    std::uniform_int_distribution<int> starValue(-20, 20);
    const char *strings[] = {"", "a", "hello", "with space", "0123456789abcdefghij"};
    // The upper bound is the last index of strings and must change with that array.
    std::uniform_int_distribution<size_t> pickString(0, 4);
    for (int i = 0; i < 20000; ++i) {
        const Case c = GenerateCase(rng);
        const int width = starValue(rng);
        const int precision = starValue(rng);
        // Values of every magnitude: small, edge and random bit patterns.
        const std::uint64_t bits = rng() >> (rng() % 64);
        switch (c.kind) {
        case ArgKind::Int:
            // The cast keeps the low 32 bits, so negative values occur as well: 0xFFFFFFFF becomes
            // -1.
            ExpectSame(c, width, precision, static_cast<int>(bits));
            break;
        case ArgKind::LongLong:
            ExpectSame(c, width, precision, static_cast<long long>(bits));
            break;
        case ArgKind::String:
            ExpectSame(c, width, precision, strings[pickString(rng)]);
            break;
        case ArgKind::Char:
            // Gives the printable characters from 32 to 126. A zero byte would end the compared
            // text early.
            ExpectSame(c, width, precision, static_cast<int>(' ' + bits % 95));
            break;
        case ArgKind::Pointer:
            // The low bit keeps the pointer from being null; %p prints the address and never
            // follows it.
            ExpectSame(c, width, precision, reinterpret_cast<void *>(bits | 1));
            break;
        }
        // The checks in ExpectSame do not end the test by themselves; returning here reports the
        // first differing case instead of thousands.
        if (HasFailure()) {
            return;
        }
    }
}

} // namespace
