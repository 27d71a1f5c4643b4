// The scanner and the formatter agree on the size modifier 'll': it sizes
// integers only, so a character or string directive with 'll' writes and
// reads what the directive without it does, and what the byte formatter
// writes with a directive, the byte scanner reads back with the same one.
// The formats are held as values, out of reach of compile-time format
// checks, which reject 'll' before c and s.
#include <uvofyrofw/bounded_format.h>
#include <uvofyrofw/bounded_scan.h>

#include <gtest/gtest.h>

#include <cwchar>

namespace {

TEST(FormatterAgreement, ByteDirectivesReadBackWhatTheyWrote)
{
    char text[32];
    for (const char *format : {"%lls", "%s", "%hs", "%hS"}) {
        ASSERT_EQ(sprintf_s(text, sizeof text, format, "abc"), 3) << format;
        char back[8] = {};
        EXPECT_EQ(sscanf_s(text, format, back, 8u), 1) << format;
        EXPECT_STREQ(back, "abc") << format;
    }
    // A narrow character is the argument's low byte.
    for (const char *format : {"%llc", "%c", "%hc", "%hC"}) {
        ASSERT_EQ(sprintf_s(text, sizeof text, format, 0x100 + 'x'), 1) << format;
        char back = 0;
        EXPECT_EQ(sscanf_s(text, format, &back, 1u), 1) << format;
        EXPECT_EQ(back, 'x') << format;
    }
    for (const char *format : {"%llS", "%S", "%ls", "%lS"}) {
        ASSERT_EQ(sprintf_s(text, sizeof text, format, L"abc"), 3) << format;
        wchar_t back[8] = {};
        EXPECT_EQ(sscanf_s(text, format, back, 8u), 1) << format;
        EXPECT_STREQ(back, L"abc") << format;
    }
    for (const char *format : {"%llC", "%C", "%lc"}) {
        ASSERT_EQ(sprintf_s(text, sizeof text, format, L'x'), 1) << format;
        wchar_t back = 0;
        EXPECT_EQ(sscanf_s(text, format, &back, 1u), 1) << format;
        EXPECT_EQ(back, L'x') << format;
    }
    const long long value = (1LL << 40) + 5;
    for (const char *format : {"%lld", "%lli", "%llu", "%llx", "%llo"}) {
        ASSERT_GT(sprintf_s(text, sizeof text, format, value), 0) << format;
        long long back = 0;
        EXPECT_EQ(sscanf_s(text, format, &back), 1) << format;
        EXPECT_EQ(back, value) << format;
    }
}

// The wide scanner stores c and s narrow and C and S wide, with 'll' as
// without it; the wide formatter's side is in its own tests.
TEST(FormatterAgreement, WideScannerStoresLongLongFieldsAsPlainOnes)
{
    char narrow[8] = {};
    wchar_t wide[8] = {};
    const wchar_t *const strings = L"%lls %llS";
    EXPECT_EQ(swscanf_s(L"abc def", strings, narrow, 8u, wide, 8u), 2);
    EXPECT_STREQ(narrow, "abc");
    EXPECT_STREQ(wide, L"def");
    const wchar_t *const characters = L"%llc%llC";
    EXPECT_EQ(swscanf_s(L"xy", characters, narrow, 1u, wide, 1u), 2);
    EXPECT_EQ(narrow[0], 'x');
    EXPECT_EQ(wide[0], L'y');
}

} // namespace
