// The log formatter's float conversions against glibc's snprintf on
// generated directives and values: public conversions write glibc's text, or
// nothing when the directive or its text exceeds the formatter's fixed
// buffers.
#include <gtest/gtest.h>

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

} // namespace
