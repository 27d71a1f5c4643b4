// The format loop: whitespace and literals, the directive parser, %n,
// floating-point fields, the result rules and the entry checks.
#include <uvofyrofw/bounded_scan.h>

#include <gtest/gtest.h>

#include <ostream>
#include <utility>

#include <cstdarg>
#include <cstdint>
#include <cstring>
#include <string>

namespace {

#include "case_printer.h"

// Two integer fields, where the expected values apply only to the fields
// the result counts.
struct TwoIntCase {
    const char *input;
    const char *format;
    int result;
    int first;
    int second;
};

const TwoIntCase kLoopCases[] = {
    // Format whitespace skips any input whitespace, also none.
    {"1 2", "%d %d", 2, 1, 2},
    {"1\t\n\v\f\r2", "%d%d", 2, 1, 2},
    {"12", "%1d %d", 2, 1, 2},
    {"1    2", "%d \t %d", 2, 1, 2},
    // Literals must match.
    {"a=1,b=2", "a=%d,b=%d", 2, 1, 2},
    {"a=1;b=2", "a=%d,b=%d", 1, 1, 0},
    {"x=1", "a=%d", 0, 0, 0},
    {"a", "a=%d", -1, 0, 0},
    // Literal conversions: %% and any character that is no conversion.
    {"5 %", "%d %%", 1, 5, 0},
    {"5 x", "%d %%", -1, 5, 0},
    {"5%6", "%d%%%d", 2, 5, 6},
    {"5 a 6", "%d %a %d", 2, 5, 6},
    {"5 b 6", "%d %a %d", -1, 5, 0},
    // Input ending before a conversion: the count so far, or -1 for none.
    {"5", "%d%d", 1, 5, 0},
    {"5 ", "%d %d", 1, 5, 0},
    {"", "%d", -1, 0, 0},
    // A width of 0 ends the scan; a width that does not fit fails it.
    {"5 6", "%d %0d", 1, 5, 0},
    {"5 6", "%d %214748369d", 2, 5, 6},
    {"5 6", "%d %2147483690d", -1, 5, 0},
    {"5 6", "%9999999999d", -1, 0, 0},
    // '*' before or after the width.
    {"5 6 7", "%*d %d %3*d", 1, 6, 0},
    // Modifiers without effect on integers.
    {"5 6", "%Fd %Nd", 2, 5, 6},
    // A format ending inside a directive ends the scan.
    {"5 6", "%d %l", 1, 5, 0},
};

class FormatLoop : public testing::TestWithParam<TwoIntCase> {};

TEST_P(FormatLoop, MatchesWhitespaceLiteralsAndConversions)
{
    const TwoIntCase &c = GetParam();
    int first = 0;
    int second = 0;
    ASSERT_EQ(sscanf_s(c.input, c.format, &first, &second), c.result);
    if (c.result >= 1) {
        EXPECT_EQ(first, c.first);
    }
    if (c.result >= 2) {
        EXPECT_EQ(second, c.second);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, FormatLoop, testing::ValuesIn(kLoopCases));

TEST(CountConversion, StoresTheCharactersConsumedAndIsNotCounted)
{
    int value = 0;
    int count = -1;
    EXPECT_EQ(sscanf_s("42", "%d%n", &value, &count), 1);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(sscanf_s("  42 x", "%d%n", &value, &count), 1);
    EXPECT_EQ(count, 4);
    EXPECT_EQ(sscanf_s("  42 x", "%d %n", &value, &count), 1);
    EXPECT_EQ(count, 5);
    // Completed, so no -1 even though nothing was assigned.
    EXPECT_EQ(sscanf_s("abc", "%n", &count), 0);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(sscanf_s("abc", "%*n"), 0);

    unsigned char small[2] = {0xA5, 0xA5};
    EXPECT_EQ(sscanf_s("abc", "abc%hhn", small), 0);
    EXPECT_EQ(small[0], 3);
    EXPECT_EQ(small[1], 0xA5);
    long long wide = -1;
    EXPECT_EQ(sscanf_s("abcd", "%*s%lln", &wide), 0);
    EXPECT_EQ(wide, 4);
    EXPECT_EQ(sscanf_s("abc", "abc%n", static_cast<int *>(nullptr)), -1);
}

struct FloatCase {
    const char *input;
    const char *format; // followed by "%n"
    int result;
    double value; // the value stored, exact
    int consumed; // characters taken, when the field was assigned
};

const FloatCase kFloatCases[] = {
    {"3.25", "%lf", 1, 3.25, 4},
    {"1.5e3x", "%lf", 1, 1500.0, 5},
    {"-2.5", "%Lf", 1, -2.5, 4},
    {"+1.5", "%le", 1, 1.5, 4},
    {"1.5", "%lg", 1, 1.5, 3},
    {"1.5", "%lE", 1, 1.5, 3},
    {".5", "%lG", 1, 0.5, 2},
    {"2.", "%lf", 1, 2.0, 2},
    {"1e-2", "%lf", 1, 0.01, 4},
    {"1E+2", "%lf", 1, 100.0, 4},
    {"1e", "%lf", 1, 1.0, 2},
    {"1.2345", "%3lf", 1, 1.2, 3},
    {"-1.5", "%2lf", 1, -1.0, 2},
    // No infinity, NaN or hexadecimal form.
    {"inf", "%lf", 0, 0.0, 0},
    {"nan", "%lf", 0, 0.0, 0},
    {"0x1p3", "%lf", 1, 0.0, 1},
    {"e5", "%lf", 0, 0.0, 0},
    // strtod takes nothing of these, and the input has ended.
    {".", "%lf", -1, 0.0, 0},
    {"-", "%lf", -1, 0.0, 0},
};

class FloatConversion : public testing::TestWithParam<FloatCase> {};

TEST_P(FloatConversion, CollectsPlainDecimalText)
{
    const FloatCase &c = GetParam();
    double value = 0.0;
    int consumed = -1;
    const std::string format = std::string(c.format) + "%n";
    EXPECT_EQ(sscanf_s(c.input, format.c_str(), &value, &consumed), c.result);
    EXPECT_EQ(value, c.value);
    if (c.result == 1) {
        EXPECT_EQ(consumed, c.consumed);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, FloatConversion, testing::ValuesIn(kFloatCases));

TEST(FloatConversion, StoresAFloatWithoutALongModifier)
{
    float single[2] = {0.0f, -7.0f};
    EXPECT_EQ(sscanf_s("1.5e3x", "%f", &single[0]), 1);
    EXPECT_EQ(single[0], 1500.0f);
    EXPECT_EQ(single[1], -7.0f);
    EXPECT_EQ(sscanf_s("0.1", "%e", &single[0]), 1);
    EXPECT_EQ(single[0], 0.1f);
    float skipped = 3.0f;
    EXPECT_EQ(sscanf_s("1.5 2.5", "%*f %f", &skipped), 1);
    EXPECT_EQ(skipped, 2.5f);
}

TEST(FloatConversion, LongTextsGrowBeyondTheInlineBuffer)
{
    for (size_t digits : {349u, 350u, 351u, 702u, 5000u}) {
        const std::string text = "1" + std::string(digits, '0') + "e-" + std::to_string(digits);
        double value = 0.0;
        EXPECT_EQ(sscanf_s(text.c_str(), "%lf", &value), 1) << digits;
        EXPECT_EQ(value, 1.0) << digits;
    }
    const std::string tiny = "0." + std::string(2000, '0') + "1";
    double value = -1.0;
    EXPECT_EQ(sscanf_s(tiny.c_str(), "%lf", &value), 1);
    EXPECT_EQ(value, 0.0);
}

TEST(EntryChecks, RejectNullArgumentsAndEmptyInput)
{
    int value = 0;
    EXPECT_EQ(sscanf_s(nullptr, "%d", &value), -1);
    EXPECT_EQ(sscanf_s("1", nullptr), -1);
    EXPECT_EQ(fscanf_s(nullptr, "%d", &value), -1);
    EXPECT_EQ(fscanf_s(stdin, nullptr), -1);
    EXPECT_EQ(scanf_s(nullptr), -1);
    EXPECT_EQ(sscanf_s("", "%d", &value), -1);
}

// Calls SecClearDestBuf with a va_list of (dest, elements).
void ClearDest(const char *input, const char *format, ...)
{
    va_list args;
    va_start(args, format);
    SecClearDestBuf(input, format, args);
    va_end(args);
}

struct ClearCase {
    const char *input;
    const char *format;
    bool cleared;
};

const ClearCase kClearCases[] = {
    {"", "%s", true},        {"", "%5s", true},      {"", "x%c", true},    {"", "%[abc]", true},
    {"", "%S", true},        {"", "%[abc", false},   {"", "%*s", false},   {"", "%d %s", false},
    {"", "%%s", false},      {"", "no conv", false}, {"long", "%s", true}, {"long", "%c", false},
    {"long", "%[a]", false}, {"long", "%ls", true},
};

class ClearDestBuf : public testing::TestWithParam<ClearCase> {};

TEST_P(ClearDestBuf, EmptiesOnlyTheFirstStringDestination)
{
    const ClearCase &c = GetParam();
    alignas(wchar_t) unsigned char dest[8];
    memset(dest, 'Z', sizeof dest);
    ClearDest(c.input, c.format, dest, 2u);
    const bool wide = std::string(c.format).find_first_of("Sl") != std::string::npos;
    const size_t zeroed = !c.cleared ? 0 : wide ? sizeof(wchar_t) : 1;
    for (size_t i = 0; i < sizeof dest; ++i) {
        EXPECT_EQ(dest[i], i < zeroed ? 0 : 'Z') << "byte " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Table, ClearDestBuf, testing::ValuesIn(kClearCases));

TEST(ClearDestBuf, SkipsNullAndZeroSizedDestinations)
{
    char dest[2] = {'Z', 'Z'};
    ClearDest("", "%s", dest, 0u);
    EXPECT_EQ(dest[0], 'Z');
    ClearDest("", "%s", static_cast<char *>(nullptr), 2u);
    // The empty input reaches the clearing through sscanf_s too.
    EXPECT_EQ(sscanf_s("", "%s", dest, 2u), -1);
    EXPECT_EQ(dest[0], '\0');
    EXPECT_EQ(dest[1], 'Z');
}

} // namespace
