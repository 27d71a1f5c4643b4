// The engines' float conversions against glibc's snprintf on generated
// directives and values: the text must be byte for byte the same, whether the
// engine produced the digits itself or delegated them.
#include <gtest/gtest.h>

#include <cfenv>
#include <cstdio>
#include <cwchar>
#include <string>

#include <uvofyrofw/bounded_format.h>

#include "float_case_generator.h"

namespace {

TEST(FloatDifferential, ByteEngineWritesGlibcText)
{
    FloatCaseGenerator generator(20261224);
    const long count = FloatCaseCount(300000);
    static char expected[1024];
    static char actual[1024];
    for (long i = 0; i < count; ++i) {
        const FloatCase c = generator.Next();
        const std::string format = "<" + c.directive + ">";
        const int theirs = std::snprintf(expected, sizeof expected, format.c_str(), c.value);
        const int ours = sprintf_s(actual, sizeof actual, format.c_str(), c.value);
        ASSERT_EQ(ours, theirs) << format << " with " << std::hexfloat << c.value;
        ASSERT_STREQ(actual, expected) << format << " with " << std::hexfloat << c.value;
    }
}

TEST(FloatDifferential, WideEngineWritesGlibcText)
{
    FloatCaseGenerator generator(20261225);
    const long count = FloatCaseCount(300000) / 10;
    static char expected[1024];
    static wchar_t actual[1024];
    for (long i = 0; i < count; ++i) {
        const FloatCase c = generator.Next();
        const int theirs = std::snprintf(expected, sizeof expected, c.directive.c_str(), c.value);
        const std::wstring format(c.directive.begin(), c.directive.end());
        const int ours = swprintf_s(actual, 1024, format.c_str(), c.value);
        ASSERT_EQ(ours, theirs) << c.directive << " with " << std::hexfloat << c.value;
        const std::string text(expected);
        ASSERT_EQ(std::wstring(actual), std::wstring(text.begin(), text.end()))
            << c.directive << " with " << std::hexfloat << c.value;
    }
}

// Selects a rounding mode for one scope.
class RoundingMode {
public:
    explicit RoundingMode(int mode) { std::fesetround(mode); }
    RoundingMode(const RoundingMode &) = delete;
    RoundingMode &operator=(const RoundingMode &) = delete;
    ~RoundingMode() { std::fesetround(FE_TONEAREST); }
};

// In the other rounding modes the text is still glibc's: the engines hand
// the conversion to it instead of producing nearest-rounded digits.
TEST(FloatDifferential, OtherRoundingModesGiveGlibcText)
{
    const struct {
        int mode;
        const char *text; // "%.1f" of 0.25, then of -0.25
    } modes[] = {{FE_UPWARD, "0.3|-0.2"}, {FE_DOWNWARD, "0.2|-0.3"}, {FE_TOWARDZERO, "0.2|-0.2"}};
    FloatCaseGenerator generator(20261227);
    static char expected[1024];
    static char actual[1024];
    static wchar_t wide[1024];
    for (const auto &m : modes) {
        const RoundingMode mode(m.mode);
        ASSERT_EQ(sprintf_s(actual, sizeof actual, "%.1f|%.1f", 0.25, -0.25), 8);
        EXPECT_STREQ(actual, m.text);
        ASSERT_EQ(swprintf_s(wide, 1024, L"%.1f|%.1f", 0.25, -0.25), 8);
        EXPECT_EQ(std::wstring(wide), std::wstring(m.text, m.text + 8));
        for (long i = 0; i < FloatCaseCount(300000) / 30; ++i) {
            const FloatCase c = generator.Next();
            const int theirs = std::snprintf(expected, sizeof expected, c.directive.c_str(), c.value);
            ASSERT_EQ(sprintf_s(actual, sizeof actual, c.directive.c_str(), c.value), theirs)
                << c.directive << " with " << std::hexfloat << c.value;
            ASSERT_STREQ(actual, expected) << c.directive << " with " << std::hexfloat << c.value;
        }
    }
}

} // namespace
