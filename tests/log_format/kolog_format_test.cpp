// The log formatter: privacy markers, where it differs from the bounded
// engine, and how its entry point cuts output that does not fit.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdarg>
#include <cstdint>
#include <string>

#include "format/kolog_format.h"
#include "tests/support/guarded_array.h"

namespace {

// What one formatter call gave: its return value and the destination up to the first NUL. Both are
// needed, because -1 comes back for cut output as well as for a rejected format: {-1, "abc"} kept
// the text that fitted, {-1, ""} was emptied.
struct LogResult {
    int result;
    std::string text;
};

bool operator==(const LogResult &a, const LogResult &b)
{
    return a.result == b.result && a.text == b.text;
}

// gtest finds this through the namespace of LogResult and prints both sides of a failed row with
// it, instead of raw bytes.
std::ostream &operator<<(std::ostream &os, const LogResult &r)
{
    return os << "{" << r.result << ", \"" << r.text << "\"}";
}

// Formats into a fresh array of exactly capacity bytes. Capacity and count are passed on
// separately, so that rows can set count below, at or above the capacity.
LogResult FormatInto(size_t capacity, size_t count, int privacy, const char *format, ...)
{
    // The array ends at an inaccessible page, so a write past capacity faults at once. It starts
    // filled with a non-zero pattern, so an empty text in a row means that the formatter itself
    // wrote the terminator.
    GuardedArray<char> dest(capacity);
    va_list args;
    va_start(args, format);
    const int result = KologBaseFormat(dest.data(), capacity, count, privacy, format, args);
    va_end(args);
    // strnlen stops at capacity: without a terminator, a plain strlen would run into the guard
    // page.
    return {result, std::string(dest.data(), strnlen(dest.data(), capacity))};
}

// As the log writer calls it: 4096 bytes, at most 4095 characters.
#define LOG_PRIVATE(...) FormatInto(4096, 4095, 1, __VA_ARGS__)
// With privacy 0 even a conversion marked %{private} shows its value, as the "privacy off" row
// checks.
#define LOG_PUBLIC(...) FormatInto(4096, 4095, 0, __VA_ARGS__)

// The actual result is computed while the row list is built, so every call of a table has run
// before its first comparison.
struct Row {
    const char *what;
    LogResult actual;
    LogResult expected;
};

void ExpectRows(std::initializer_list<Row> rows)
{
    // EXPECT rather than ASSERT: a mismatch is reported under its row's name and the remaining
    // rows are still compared.
    for (const Row &row : rows) {
        EXPECT_EQ(row.actual, row.expected) << row.what;
    }
}

// For long outputs where only the length matters: "%.162f" of 1.0 gives "1." and 162 digits, 164
// characters. Expected rows then carry an empty text.
LogResult CountOnly(const LogResult &r)
{
    return {r.result, ""};
}

// Only printed, never dereferenced. Its four hex digits leave the zero padding to 16 digits
// visible.
void *const kPointer = reinterpret_cast<void *>(0x1234);

// A hidden conversion prints "<private>" but must still consume its arguments, or later ones would
// shift. "%*.*d|%{public}d" with 5, 3, 1, 2 takes three for the hidden part and prints 2 for the
// public one. A malformed marker fails the whole call and also clears the text before it.
TEST(KologFormat, PrivacyMarkers)
{
    ExpectRows({
        {"unmarked private", LOG_PRIVATE("%d", 5), {9, "<private>"}},
        {"public", LOG_PRIVATE("%{public}d", 5), {1, "5"}},
        {"private", LOG_PRIVATE("%{private}d", 5), {9, "<private>"}},
        {"mixed", LOG_PRIVATE("%{public}s and %s", "a", "b"), {15, "a and <private>"}},
        {"private keeps arguments in step",
         LOG_PRIVATE("%s %{public}lld %f %{public}c %{public}s", "x", 1LL << 40, 2.5, 'c', "end"),
         {39, "<private> 1099511627776 <private> c end"}},
        {"private star arguments", LOG_PRIVATE("%*.*d|%{public}d", 5, 3, 1, 2), {11, "<private>|2"}},
        {"private without padding", LOG_PRIVATE("%{private}5d", 42), {9, "<private>"}},
        {"public padding", LOG_PRIVATE("%{public}5d", 42), {5, "   42"}},
        {"public private wide char", LOG_PRIVATE("%lc", L'a'), {9, "<private>"}},
        {"privacy off", LOG_PUBLIC("%d %{public}d %{private}d", 5, 6, 7), {5, "5 6 7"}},
        {"percent", LOG_PRIVATE("100%% %{public}s", "sure"), {9, "100% sure"}},
        {"markers elsewhere are text", LOG_PRIVATE("{public}%{public}s", "x"), {9, "{public}x"}},
        {"marked percent", LOG_PRIVATE("%{public}%"), {1, "%"}},
        {"unknown marker", LOG_PRIVATE("ab%{pub}d", 5), {-1, ""}},
        {"marker at the end", LOG_PRIVATE("ab%{public}"), {-1, ""}},
        {"empty format", LOG_PRIVATE(""), {0, ""}},
        {"utility library format",
         LOG_PRIVATE("%{public}s: Failed to set size, size= %{public}zu", "Resize", size_t{1} << 33),
         {44, "Resize: Failed to set size, size= 8589934592"}},
    });
}

// Digits after '*' continue the number taken from the argument: "%*5d" with 2 gives 2 * 10 + 5 =
// 25, so 24 spaces come before the 7. The size rows use values beyond 32 bits, so a truncated
// argument would show. A huge star width is accepted and its output cut, leaving 31 spaces, while
// too large a literal width is a format error and leaves nothing.
TEST(KologFormat, DifferencesFromTheBoundedEngine)
{
    ExpectRows({
        {"%p", LOG_PUBLIC("%p", kPointer), {16, "0000000000001234"}},
        {"%#p", LOG_PUBLIC("%#p", kPointer), {18, "0X0000000000001234"}},
        {"%p null", LOG_PUBLIC("%p", nullptr), {16, "0000000000000000"}},
        {"%#p null", LOG_PUBLIC("%#p", nullptr), {16, "0000000000000000"}},
        {"%20p", LOG_PUBLIC("%20p|", kPointer), {21, "    0000000000001234|"}},
        {"%020p", LOG_PUBLIC("%020p", kPointer), {20, "00000000000000001234"}},
        {"%zu", LOG_PUBLIC("%zu", (1ULL << 32) + 1), {10, "4294967297"}},
        {"%jd", LOG_PUBLIC("%jd", -1LL), {2, "-1"}},
        {"%td", LOG_PUBLIC("%td", -(1LL << 40)), {14, "-1099511627776"}},
        {"%*5d", LOG_PUBLIC("%*5d|", 2, 7), {26, std::string(24, ' ') + "7|"}},
        {"%.*2d", LOG_PUBLIC("%.*2d", 1, 7), {12, "000000000007"}},
        {"%*d unlimited star width cut",
         FormatInto(32, 31, 0, "%*d", 214748361, 1),
         {-1, std::string(31, ' ')}},
        {"%*d negative", LOG_PUBLIC("%*d|", -3, 1), {4, "1  |"}},
        {"%.*d negative", LOG_PUBLIC("%.*d", -3, 1), {1, "1"}},
        {"digit limit still holds", LOG_PUBLIC("%2147483640d", 1), {-1, ""}},
        {"integer precision cap", LOG_PUBLIC("%.600d", 1), {512, std::string(511, '0') + "1"}},
        {"(null)", LOG_PUBLIC("%s", static_cast<char *>(nullptr)), {6, "(null)"}},
        {"%Iq", LOG_PUBLIC("%Iq"), {2, "Iq"}},
        {"%hhd", LOG_PUBLIC("%hhd", 255), {2, "-1"}},
        {"%#o", LOG_PUBLIC("%#o", 8), {3, "010"}},
        {"%n invalid", LOG_PUBLIC("x%n"), {-1, ""}},
    });
}

// 'll' sizes integers only, here as in the bounded engines; a private
// conversion takes the same argument. The formats are held as values, away
// from format checks.
TEST(KologFormat, LongLongLeavesCharactersAndStringsAlone)
{
    const char *const f[] = {"%{public}lls", "%{public}llc", "%{public}llS", "%lls|%{public}d"};
    // 0x141 prints as "A" because only its low byte, 0x41, is used. The 7 in the last row shows
    // that the hidden string took exactly one argument.
    ExpectRows({
        {f[0], LOG_PRIVATE(f[0], "ab"), {2, "ab"}},
        {f[1], LOG_PRIVATE(f[1], 0x141), {1, "A"}},
        {f[2], LOG_PRIVATE(f[2], L"wide"), {4, "wide"}},
        {f[3], LOG_PRIVATE(f[3], "ab", 7), {11, "<private>|7"}},
    });
}

// A float conversion that does not fit the fixed buffers writes nothing, yet the call succeeds and
// its argument is consumed, so "[][7]" still finds the 7. The precision limit follows from needing
// less than 512 bytes with 349 beyond the precision: 162 + 349 = 511 is kept, 163 + 349 = 512 is
// dropped.
TEST(KologFormat, FloatingPoint)
{
    ExpectRows({
        {"%.2f", LOG_PRIVATE("%{public}.2f", 3.14159), {4, "3.14"}},
        {"%f", LOG_PUBLIC("%f", 1.5), {8, "1.500000"}},
        {"%e", LOG_PUBLIC("%10.1e|", 12.5), {11, "   1.2e+01|"}},
        {"negative star width", LOG_PRIVATE("%{public}*f", -12, 1.5), {12, "1.500000    "}},
        {"left star width", LOG_PRIVATE("%{public}-*f", 12, 1.5), {12, "1.500000    "}},
        {"star precision", LOG_PRIVATE("%{public}.*f", 1, 1.25), {3, "1.2"}},
        {"too large precision dropped", LOG_PRIVATE("[%{public}.600f][%{public}d]", 1.0, 7), {5, "[][7]"}},
        {"precision 162 kept", CountOnly(LOG_PUBLIC("%.162f", 1.0)), {164, ""}},
        {"precision 163 dropped", LOG_PUBLIC("[%.163f]", 1.0), {2, "[]"}},
        {"width 511 kept", CountOnly(LOG_PUBLIC("%511f", 1.0)), {511, ""}},
        {"width 512 dropped", LOG_PUBLIC("[%512f]", 1.0), {2, "[]"}},
        {"long double does not fit the buffer", LOG_PUBLIC("[%Lf][%d]", 1.5L, 3), {5, "[][3]"}},
        {"15-character directive", LOG_PUBLIC("%-+ #0000001.1f", 1.0), {4, "+1.0"}},
        {"16-character directive dropped", LOG_PUBLIC("[%-+ #00000001.1f]", 1.0), {2, "[]"}},
    });
}

// The platform is given a directive rebuilt from what the engine parsed, so
// it reads the double the engine took and the text follows the log
// formatter's own rules for '*' and modifiers.
TEST(KologFormat, FloatDirectivesAreRebuilt)
{
    // The trailing 7 appears only if the double before it was read at its proper size. "%*3f" with
    // 1 becomes width 13, five spaces before the eight characters of 1.500000; "%.*1f" with 0
    // becomes precision 1.
    ExpectRows({
        {"%llf", LOG_PRIVATE("%{public}llf|%{public}d", 1.5, 7), {10, "1.500000|7"}},
        {"%I64f", LOG_PUBLIC("%I64f|%d", 1.5, 7), {10, "1.500000|7"}},
        {"%Nf", LOG_PUBLIC("%Nf|%d", 1.5, 7), {10, "1.500000|7"}},
        {"%wf", LOG_PUBLIC("%wf|%d", 1.5, 7), {10, "1.500000|7"}},
        {"%zg", LOG_PUBLIC("%zg|%d", 1.5, 7), {5, "1.5|7"}},
        {"digits after a star width extend it", LOG_PUBLIC("%*3f|%d", 1, 1.5, 7), {15, "     1.500000|7"}},
        {"digits after a star precision extend it", LOG_PUBLIC("%.*1f|%d", 0, 1.5, 7), {5, "1.5|7"}},
        {"private keeps the arguments in step", LOG_PRIVATE("%llf|%{public}d", 1.5, 7), {11, "<private>|7"}},
    });
}

TEST(KologFormat, WideCharactersInUtf8)
{
    // Copied into a string because a later setlocale call may overwrite the returned storage.
    const std::string previous = std::setlocale(LC_ALL, nullptr);
    ASSERT_NE(std::setlocale(LC_ALL, "C.UTF-8"), nullptr);
    // A character that cannot be encoded is treated differently by the two conversions: %lc drops
    // its output, padding included, and formatting goes on, while %ls fails the call and clears
    // the "ab" already written.
    ExpectRows({
        {"%lc", LOG_PUBLIC("%lc", L'\u00e9'), {2, "\xc3\xa9"}},
        {"%C", LOG_PUBLIC("%C", L'\u20ac'), {3, "\xe2\x82\xac"}},
        {"%4lc pads by bytes", LOG_PUBLIC("%4lc|", L'\u00e9'), {5, "  \xc3\xa9|"}},
        {"rejected %lc writes nothing", LOG_PUBLIC("[%5lc][%d]", 0xD800, 4), {5, "[][4]"}},
        {"%ls", LOG_PUBLIC("%ls", L"\u00e9t\u00e9"), {5, "\xc3\xa9t\xc3\xa9"}},
        {"rejected %ls character", LOG_PUBLIC("ab%ls", L"a\xd800"), {-1, ""}},
    });
    // The locale is process-wide, so later tests would inherit it. Failed rows do not skip this
    // line, since ExpectRows does not end the test.
    std::setlocale(LC_ALL, previous.c_str());
}

// Two limits with different outcomes, both returning -1. Passing a count below the capacity keeps
// the first count characters; running out of capacity empties the destination, and the terminator
// needs room too, so six characters in six bytes fail. A cut also settles the result before later
// directives matter: "abcdef%q" at count 3 keeps "abc", whereas "ab%q" at count 10 is emptied as a
// format error.
TEST(KologFormat, CuttingRules)
{
    const std::string text(5000, 'w');
    ExpectRows({
        {"count below capacity: first count characters stay",
         FormatInto(4096, 4095, 0, "%s", text.c_str()),
         {-1, text.substr(0, 4095)}},
        {"count above capacity: emptied", FormatInto(8, 100, 0, "%s", text.c_str()), {-1, ""}},
        {"count SIZE_MAX: capacity rules", FormatInto(8, SIZE_MAX, 0, "%s", "1234567"), {7, "1234567"}},
        {"count SIZE_MAX, too long", FormatInto(8, SIZE_MAX, 0, "%s", "12345678"), {-1, ""}},
        {"fits count exactly", FormatInto(16, 5, 0, "abcde"), {5, "abcde"}},
        {"one over count", FormatInto(16, 5, 0, "abcdef"), {-1, "abcde"}},
        {"fills capacity", FormatInto(6, 10, 0, "abcdef"), {-1, ""}},
        {"private cut", FormatInto(16, 3, 1, "%s", "x"), {-1, "<pr"}},
        {"private cut at capacity", FormatInto(4, 10, 1, "%s", "x"), {-1, ""}},
        {"cut ordinary text then a format error", FormatInto(16, 3, 0, "abcdef%q"), {-1, "abc"}},
        {"format error", FormatInto(16, 10, 0, "ab%q"), {-1, ""}},
    });
}

TEST(KologFormat, ArgumentChecks)
{
    GuardedArray<char> dest(8);
    char *const d = dest.data();
    // Calls the formatter directly because these rows pass capacities that differ from the real
    // eight bytes. The 'x' written first exposes whether the destination was touched: "cleared"
    // means its first byte is now NUL, "kept" only that it is not, which also holds after a
    // successful "a".
    const auto call = [d](size_t destMax, size_t count, const char *format, ...) {
        d[0] = 'x';
        va_list args;
        va_start(args, format);
        const int result = KologBaseFormat(d, destMax, count, 1, format, args);
        va_end(args);
        return LogResult{result, d[0] == '\0' ? "cleared" : "kept"};
    };
    // Capacity 0 must leave the destination alone, as there is no byte to write; the other
    // refusals clear it. The largest accepted count is 0x7FFFFFFE; one more is refused, although
    // SIZE_MAX is accepted as a special value in the cutting rules.
    ExpectRows({
        {"count too large", call(8, 0x7FFFFFFF, "a"), {-1, "cleared"}},
        {"capacity 0", call(0, 4, "a"), {-1, "kept"}},
        {"capacity too large", call(0x80000000UL, 4, "a"), {-1, "cleared"}},
        {"null format", call(8, 4, nullptr), {-1, "cleared"}},
        {"largest count", call(8, 0x7FFFFFFE, "a"), {1, "kept"}},
    });
    // The format has no conversions and the null destination is refused, so no argument is needed
    // from this list.
    va_list unused{};
    EXPECT_EQ(KologBaseFormat(nullptr, 8, 4, 1, "a", unused), -1);
}

} // namespace
