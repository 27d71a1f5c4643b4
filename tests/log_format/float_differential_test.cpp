// The log formatter's float conversions against glibc's snprintf on
// generated directives and values: public conversions write glibc's text, or
// nothing when the directive or its text exceeds the formatter's fixed
// buffers.
#include <gtest/gtest.h>

#include <cfenv>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "format/kolog_format.h"
#include "tests/bounds_check_output/float_case_generator.h"

namespace {

int LogFormat(char *dest, size_t size, const char *format, ...)
{
    va_list args;
    va_start(args, format);
    const int n = KologBaseFormat(dest, size, size - 1, 1, format, args);
    va_end(args);
    return n;
}

// What the formatter drops: a directive of more than 15 characters, or one
// whose text may need 512 bytes or more (349 beyond the precision).
bool Dropped(const FloatCase &c)
{
    const int sized = (c.precision < 0 ? 6 : c.precision) + 349;
    return c.directive.size() > 15 || (c.width > sized ? c.width : sized) >= 512;
}

TEST(KologFloatDifferential, PublicConversionsWriteGlibcText)
{
    FloatCaseGenerator generator(20261226);
    const long count = FloatCaseCount(300000) / 3;
    static char expected[1024];
    static char actual[4096];
    for (long i = 0; i < count; ++i) {
        const FloatCase c = generator.Next();
        const std::string marked = "<%{public}" + c.directive.substr(1) + ">";
        const std::string plain = "<" + c.directive + ">";
        std::snprintf(expected, sizeof expected, plain.c_str(), c.value);
        const int ours = LogFormat(actual, sizeof actual, marked.c_str(), c.value);
        const char *const wanted = Dropped(c) ? "<>" : expected;
        ASSERT_EQ(ours, static_cast<int>(std::strlen(wanted)))
            << marked << " with " << std::hexfloat << c.value;
        ASSERT_STREQ(actual, wanted) << marked << " with " << std::hexfloat << c.value;
    }
}

// In the other rounding modes public conversions still write glibc's text:
// the formatter hands them to it instead of producing nearest-rounded digits.
TEST(KologFloatDifferential, OtherRoundingModesGiveGlibcText)
{
    const struct {
        int mode;
        const char *text; // "%.1f" of 0.25, then of -0.25
    } modes[] = {{FE_UPWARD, "0.3|-0.2"}, {FE_DOWNWARD, "0.2|-0.3"}, {FE_TOWARDZERO, "0.2|-0.2"}};
    static char actual[64];
    for (const auto &m : modes) {
        std::fesetround(m.mode);
        const int n = LogFormat(actual, sizeof actual, "%{public}.1f|%{public}.1f", 0.25, -0.25);
        std::fesetround(FE_TONEAREST);
        EXPECT_EQ(n, 8);
        EXPECT_STREQ(actual, m.text);
    }
}

} // namespace
