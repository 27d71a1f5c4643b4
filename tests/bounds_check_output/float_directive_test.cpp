// Floating-point directives reach the platform rebuilt from what the engine
// parsed: size modifiers the grammar accepts but the platform reads otherwise
// change neither the argument taken nor the text.
#include <gtest/gtest.h>

#include <cwchar>
#include <ostream>
#include <string>

#include "format_call.h"

namespace {

struct DirectiveCase {
    const char *format; // takes a double 1.5 and an int 7
    const char *expected;
};

const DirectiveCase kDoubleCases[] = {
    {"%llf|%d", "1.500000|7"},    {"%lf|%d", "1.500000|7"},     {"%hf|%d", "1.500000|7"},
    {"%Nf|%d", "1.500000|7"},     {"%wf|%d", "1.500000|7"},     {"%I64f|%d", "1.500000|7"},
    {"%I32f|%d", "1.500000|7"},   {"%zf|%d", "1.500000|7"},     {"%jg|%d", "1.5|7"},
    {"%+08.2f|%d", "+0001.50|7"}, {"%-9.1e|%d", "1.5e+00  |7"}, {"% #.0f|%d", " 2.|7"},
    {"%5.3lE|%d", "1.500E+00|7"}, {"%llG|%d", "1.5|7"},         {"%010.1hf|%d", "00000001.5|7"},
};

void PrintTo(const DirectiveCase &c, std::ostream *os)
{
    *os << '"' << c.format << '"';
}

class DoubleDirective : public testing::TestWithParam<DirectiveCase> {};

TEST_P(DoubleDirective, ByteEngineTakesTheDoubleAndTheNextArgument)
{
    EXPECT_EQ(Sprintf(GetParam().format, 1.5, 7), GetParam().expected);
}

TEST_P(DoubleDirective, WideEngineTakesTheDoubleAndTheNextArgument)
{
    const std::string narrow = GetParam().format;
    const std::wstring format(narrow.begin(), narrow.end());
    wchar_t dest[64];
    const int n = swprintf_s(dest, 64, format.c_str(), 1.5, 7);
    const std::string expected = GetParam().expected;
    EXPECT_EQ(n, static_cast<int>(expected.size()));
    EXPECT_EQ(std::wstring(dest), std::wstring(expected.begin(), expected.end()));
}

INSTANTIATE_TEST_SUITE_P(Table, DoubleDirective, testing::ValuesIn(kDoubleCases));

TEST(FloatDirective, LongDoubleModifiersPassALongDouble)
{
    EXPECT_EQ(Sprintf("%Lf|%d", 2.25L, 7), "2.250000|7");
    EXPECT_EQ(Sprintf("%qe|%d", 2.25L, 7), "2.250000e+00|7");
    EXPECT_EQ(Sprintf("%-+10.1Lf|%d", 2.25L, 7), "+2.2      |7");
}

TEST(FloatDirective, StarValuesBecomeDigits)
{
    EXPECT_EQ(Sprintf("%*f|%d", 10, 1.5, 7), "  1.500000|7");
    EXPECT_EQ(Sprintf("%*3f|%d", 10, 1.5, 7), "  1.500000|7");
    EXPECT_EQ(Sprintf("%*f|%d", -10, 1.5, 7), "1.500000  |7");
    EXPECT_EQ(Sprintf("%.*f|%d", 2, 1.5, 7), "1.50|7");
    EXPECT_EQ(Sprintf("%.*f|%d", -2, 1.5, 7), "1.500000|7");
    EXPECT_EQ(Sprintf("%.*3f|%d", 1, 1.5, 7), "1.5|7");
    EXPECT_EQ(Sprintf("%0*.*f|%d", 7, 2, -1.5, 7), "-001.50|7");
}

// A field exactly as wide as the work buffer the engine sizes from the
// precision still needs room for its terminator.
TEST(FloatDirective, AFieldAsWideAsTheSizedWorkBufferIsWritten)
{
    EXPECT_EQ(Sprintf("%#357e|%d", 1.5, 7), std::string(357 - 12, ' ') + "1.500000e+00|7");
    const FormatResult longDouble =
        FormatInto(8192, [](char *d) { return sprintf_s(d, 8192, "%4980Lf|%d", 1.5L, 7); });
    EXPECT_EQ(longDouble.text, std::string(4980 - 8, ' ') + "1.500000|7");
    EXPECT_EQ(longDouble.result, 4982);
}

} // namespace
