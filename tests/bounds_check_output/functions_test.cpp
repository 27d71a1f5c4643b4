// What each exported function returns and leaves in the destination: checks,
// fitting output, output cut by the capacity and by snprintf_s's count.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "format_call.h"

namespace {

// Exercises the byte formatters on guarded destinations and compares the return value, the text
// left behind and its termination in one go. The variadic helpers turn their arguments into a
// va_list for the functions that take one. Two of them go through FormatInto, which supplies a
// fresh destination per call, while EngineInto leaves the buffer to its caller so that successive
// calls can reuse it. The tests move from single boundary cases through errors and argument checks
// to a sweep over capacities and counts.
FormatResult SnprintfInto(size_t capacity, size_t count, const char *format, ...)
{
    va_list args;
    va_start(args, format);
    const FormatResult r =
        FormatInto(capacity, [&](char *d) { return vsnprintf_s(d, capacity, count, format, args); });
    va_end(args);
    return r;
}

FormatResult TruncatedInto(size_t capacity, const char *format, ...)
{
    va_list args;
    va_start(args, format);
    const FormatResult r =
        FormatInto(capacity, [&](char *d) { return vsnprintf_truncated_s(d, capacity, format, args); });
    va_end(args);
    return r;
}

// Calls the engine directly, so its own result codes are visible: the tests below expect -2 for a
// cut and -1 for an error, where sprintf_s gives -1 for both.
int EngineInto(char *dest, int capacity, const char *format, ...)
{
    va_list args;
    va_start(args, format);
    const int result = SecVsnprintfImpl(dest, capacity, format, args);
    va_end(args);
    return result;
}

TEST(FormatFunctions, OutputThatFitsExactly)
{
    // Four characters and the terminator take exactly five bytes, the smallest capacity that holds
    // "abcd".
    EXPECT_EQ(SprintfInto(5, "abcd"), (FormatResult{4, "abcd", true}));
    EXPECT_EQ(SnprintfInto(5, 4, "abcd"), (FormatResult{4, "abcd", true}));
    EXPECT_EQ(SnprintfInto(10, 4, "abcd"), (FormatResult{4, "abcd", true}));
    EXPECT_EQ(TruncatedInto(5, "abcd"), (FormatResult{4, "abcd", true}));
    EXPECT_EQ(SprintfInto(1, ""), (FormatResult{0, "", true}));
}

TEST(FormatFunctions, OutputOneCharacterTooLong)
{
    EXPECT_EQ(SprintfInto(4, "abcd"), (FormatResult{-1, "", true}));
    EXPECT_EQ(TruncatedInto(4, "abcd"), (FormatResult{3, "abc", true}));
    // The count of 3 is below the capacity, so the three characters stay although the result is
    // -1.
    EXPECT_EQ(SnprintfInto(10, 3, "abcd"), (FormatResult{-1, "abc", true}));
    // A count equal to the capacity leaves no place for the terminator after four characters, so
    // the capacity is the limit that was broken and the text is dropped instead of cut.
    EXPECT_EQ(SnprintfInto(4, 4, "abcd"), (FormatResult{-1, "", true}));
    EXPECT_EQ(SnprintfInto(4, 100, "abcd"), (FormatResult{-1, "", true}));
    EXPECT_EQ(SnprintfInto(10, 0, "abcd"), (FormatResult{-1, "", true}));
    // A count of 0 drops nothing from an empty text, so this succeeds where the same count with
    // "abcd" gives -1.
    EXPECT_EQ(SnprintfInto(10, 0, ""), (FormatResult{0, "", true}));
}

TEST(FormatFunctions, EngineResultsAndDestination)
{
    GuardedArray<char> dest(4);
    EXPECT_EQ(EngineInto(dest.data(), 4, "abc"), 3);
    EXPECT_STREQ(dest.data(), "abc");
    // The engine keeps the three characters that fit, terminates them and reports the cut as -2.
    EXPECT_EQ(EngineInto(dest.data(), 4, "abcd"), -2);
    EXPECT_STREQ(dest.data(), "abc");
    EXPECT_EQ(EngineInto(dest.data(), 4, "abcdefgh%d", 1), -2);
    EXPECT_STREQ(dest.data(), "abc");
    // The two characters already written are discarded: an error clears the first byte, unlike a
    // cut.
    EXPECT_EQ(EngineInto(dest.data(), 4, "ab%q"), -1);
    EXPECT_EQ(dest.data()[0], '\0');
    // A format error after the room ran out is reported as the cut.
    EXPECT_EQ(EngineInto(dest.data(), 4, "abcd%q"), -2);
    EXPECT_STREQ(dest.data(), "abc");
    // A format error with exactly the terminator's room left is an error.
    EXPECT_EQ(EngineInto(dest.data(), 4, "abc%q"), -1);
    EXPECT_EQ(dest.data()[0], '\0');
    EXPECT_EQ(EngineInto(dest.data(), 0, "abc"), -1);
}

TEST(FormatFunctions, FormatErrorsEmptyTheDestination)
{
    EXPECT_EQ(SprintfInto(16, "ab%n"), (FormatResult{-1, "", true}));
    // The counts 8 and 20 lie on either side of the capacity of 16; a format error leaves no
    // partial text in either case.
    EXPECT_EQ(SnprintfInto(16, 8, "ab%n"), (FormatResult{-1, "", true}));
    EXPECT_EQ(SnprintfInto(16, 20, "ab%n"), (FormatResult{-1, "", true}));
    EXPECT_EQ(TruncatedInto(16, "ab%n"), (FormatResult{-1, "", true}));
}

// Invalid arguments: -1, and the first byte cleared when the destination is
// non-null and its capacity is in range.
TEST(FormatFunctions, ArgumentChecks)
{
    GuardedArray<char> dest(8);
    char *const d = dest.data();
    const auto run = [&](const char *what, auto call, bool clears) {
        // The fill makes a byte the call left alone ('x') distinguishable from one it cleared.
        std::memset(d, 'x', 8);
        const int result = call();
        EXPECT_EQ(result, -1) << what;
        EXPECT_EQ(d[0] == '\0', clears) << what;
    };
    run(
        "sprintf_s capacity 0", [&] { return sprintf_s(d, 0, "a"); }, false);
    // 0x80000000 is one more than the largest capacity, 0x7FFFFFFF. With the capacity out of
    // range, the destination must stay as it was.
    run(
        "sprintf_s capacity too large", [&] { return sprintf_s(d, 0x80000000UL, "a"); }, false);
    run(
        "sprintf_s null format", [&] { return sprintf_s(d, 8, nullptr); }, true);
    // 0x7FFFFFFF is refused as a count although it is accepted as a capacity. The capacity of 8 is
    // in range, so the first byte is cleared.
    run(
        "snprintf_s count too large", [&] { return snprintf_s(d, 8, 0x7FFFFFFF, "a"); }, true);
    run(
        "snprintf_s capacity 0", [&] { return snprintf_s(d, 0, 4, "a"); }, false);
    run(
        "snprintf_s null format", [&] { return snprintf_s(d, 8, 4, nullptr); }, true);
    run(
        "snprintf_truncated_s null format", [&] { return snprintf_truncated_s(d, 8, nullptr); }, true);
    run(
        "snprintf_truncated_s capacity too large", [&] { return snprintf_truncated_s(d, SIZE_MAX, "a"); },
        false);
    EXPECT_EQ(sprintf_s(nullptr, 8, "a"), -1);
    EXPECT_EQ(snprintf_s(nullptr, 8, 4, "a"), -1);
    EXPECT_EQ(snprintf_truncated_s(nullptr, 8, "a"), -1);
    // The buffer really holds 8 bytes; this works because only "12" and its terminator are
    // written, whatever capacity is claimed.
    EXPECT_EQ(sprintf_s(d, 0x7FFFFFFF, "%d", 12), 2); // largest capacity accepted
}

// For every capacity, each function writes within it and leaves what its
// rules say: the whole text, the text cut to capacity - 1, the first count
// characters, or an empty string.
TEST(FormatFunctions, EveryCapacityAndCount)
{
    const char *format = "%s|%-6d|%#x|%c";
    const std::string full = "alpha|-12   |0xff|z";
    for (size_t capacity = 1; capacity <= full.size() + 2; ++capacity) {
        // The text has 19 characters, so it fits from capacity 20 on; the loop ends at 21 to cover
        // both sides of that edge.
        const bool fits = full.size() < capacity;
        // substr stops at the end of the text, so cut equals full once the capacity suffices.
        // Capacity 8 gives "alpha|-", and capacity 1 gives an empty string.
        const std::string cut = full.substr(0, capacity - 1);
        SCOPED_TRACE(capacity);
        const FormatResult whole{static_cast<int>(full.size()), full, true};
        const FormatResult empty{-1, "", true};
        EXPECT_EQ(SprintfInto(capacity, format, "alpha", -12, 255, 'z'), fits ? whole : empty);
        EXPECT_EQ(TruncatedInto(capacity, format, "alpha", -12, 255, 'z'),
                  (FormatResult{static_cast<int>(cut.size()), cut, true}));
        for (size_t count = 0; count <= full.size() + 1; ++count) {
            SCOPED_TRACE(count);
            FormatResult expected = empty;
            // A count below the capacity decides alone: capacity 10 with count 5 gives -1 and
            // "alpha". Otherwise the capacity decides: 10 with count 10 gives -1 and an empty
            // string, while 20 with count 20 gives the whole text.
            if (capacity > count) {
                expected = count >= full.size() ? whole : FormatResult{-1, full.substr(0, count), true};
            } else if (fits) {
                expected = whole;
            }
            EXPECT_EQ(SnprintfInto(capacity, count, format, "alpha", -12, 255, 'z'), expected);
        }
    }
}

TEST(FormatFunctions, LongTextIsCut)
{
    const std::string text(5000, 'q');
    EXPECT_EQ(TruncatedInto(4096, "%s", text.c_str()), (FormatResult{4095, text.substr(0, 4095), true}));
    EXPECT_EQ(SnprintfInto(4096, 100, "%s", text.c_str()), (FormatResult{-1, text.substr(0, 100), true}));
    // The digit would stand at the 700th place, so the 299 characters that fit are all padding.
    EXPECT_EQ(TruncatedInto(300, "%700d", 5), (FormatResult{299, std::string(299, ' '), true}));
    EXPECT_EQ(TruncatedInto(300, "%-700d", 5), (FormatResult{299, "5" + std::string(298, ' '), true}));
    // The full text is "123456.000"; seven characters end right after the point.
    EXPECT_EQ(TruncatedInto(8, "%.3f", 123456.0), (FormatResult{7, "123456.", true}));
}

} // namespace
