// Wide output, and wide text in byte output, in a UTF-8 locale: multibyte
// text is converted one character at a time, and text the locale rejects is
// a format error.
#include <gtest/gtest.h>

#include <clocale>
#include <cwchar>
#include <string>

#include "format_call.h"

namespace {

// The locale belongs to the whole process, so the fixture puts the earlier one back after each
// test. Otherwise tests that run later in the same binary would convert text under UTF-8 rules.
class Utf8Locale : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The returned name may be overwritten by the next setlocale call, so it is copied into a
        // string before the locale changes.
        previous_ = std::setlocale(LC_ALL, nullptr);
        // A fatal failure here skips the test body, so no case runs in a locale that cannot
        // convert its text.
        ASSERT_NE(std::setlocale(LC_ALL, "C.UTF-8"), nullptr);
    }
    void TearDown() override { std::setlocale(LC_ALL, previous_.c_str()); }

private:
    std::string previous_;
};

struct WideResult {
    int result;
    std::wstring text;
};

bool operator==(const WideResult &a, const WideResult &b)
{
    return a.result == b.result && a.text == b.text;
}

// Characters outside printable ASCII appear as hex escapes, so a failure message stays readable
// whatever the terminal's encoding. The stream goes back to decimal after each one.
std::ostream &operator<<(std::ostream &os, const WideResult &r)
{
    os << "{" << r.result << ", L\"";
    for (wchar_t wc : r.text) {
        if (wc >= 0x20 && wc < 0x7F) {
            os << static_cast<char>(wc);
        } else {
            os << "\\x" << std::hex << static_cast<unsigned long>(wc) << std::dec;
        }
    }
    return os << "\"}";
}

// The destination has exactly capacity elements before the inaccessible page, so a write one
// element too far faults. The wcsnlen bound keeps the read inside the array even if the engine
// left no terminator.
WideResult SwprintfInto(size_t capacity, const wchar_t *format, ...)
{
    GuardedArray<wchar_t> dest(capacity);
    va_list args;
    va_start(args, format);
    const int result = vswprintf_s(dest.data(), capacity, format, args);
    va_end(args);
    return {result, std::wstring(dest.data(), wcsnlen(dest.data(), capacity))};
}

TEST_F(Utf8Locale, WideConversions)
{
    const struct {
        const char *what;
        WideResult actual;
        WideResult expected;
    } rows[] = {
        {"ordinary text", SwprintfInto(16, L"ab\u00e9c"), {4, L"ab\u00e9c"}},
        {"%d", SwprintfInto(16, L"%05d|%-3x|", -42, 255), {10, L"-0042|ff |"}},
        {"%s wide by default", SwprintfInto(16, L"%s", L"\u00e9t\u00e9"), {3, L"\u00e9t\u00e9"}},
        {"%c wide by default", SwprintfInto(16, L"%c", L'\u20ac'), {1, L"\u20ac"}},
        {"%hs narrow multibyte", SwprintfInto(16, L"%hs", "h\xc3\xa9llo"), {5, L"h\u00e9llo"}},
        {"%S narrow", SwprintfInto(16, L"%S", "\xe2\x82\xac"), {1, L"\u20ac"}},
        {"%lS wide", SwprintfInto(16, L"%lS", L"\u20ac"), {1, L"\u20ac"}},
        {"%hc narrow", SwprintfInto(16, L"%hc", 'A'), {1, L"A"}},
        {"%C narrow", SwprintfInto(16, L"%C", 'B'), {1, L"B"}},
        {"%6hs pads by bytes", SwprintfInto(16, L"%6hs|", "\xc3\xa9"), {6, L"    \u00e9|"}},
        {"%3s pads by wide characters", SwprintfInto(16, L"%3s|", L"\u00e9"), {4, L"  \u00e9|"}},
        {"%.1hs precision in bytes", SwprintfInto(16, L"%.3hs", "a\xc3\xa9z"), {2, L"a\u00e9"}},
        {"%s null", SwprintfInto(16, L"%s", static_cast<wchar_t *>(nullptr)), {6, L"(null)"}},
        {"%hs null", SwprintfInto(16, L"%hs", static_cast<char *>(nullptr)), {6, L"(null)"}},
        {"%p null", SwprintfInto(16, L"%p", nullptr), {5, L"(nil)"}},
        {"%#X", SwprintfInto(16, L"%#X", 0xABu), {4, L"0XAB"}},
        {"%.2f", SwprintfInto(16, L"%.2f", 2.5), {4, L"2.50"}},
        {"%*.*e", SwprintfInto(16, L"%*.*e|", -10, 1, 12.5), {11, L"1.2e+01   |"}},
        {"%I64d", SwprintfInto(16, L"%I64d", (1LL << 32) + 5), {10, L"4294967301"}},
        {"%Iq", SwprintfInto(16, L"%Iq"), {2, L"Iq"}},
        {"fits exactly", SwprintfInto(5, L"abcd"), {4, L"abcd"}},
        {"one too long", SwprintfInto(4, L"abcd"), {-1, L""}},
        {"cut inside a field", SwprintfInto(4, L"%10d", 1), {-1, L""}},
        {"invalid format", SwprintfInto(16, L"ab%n"), {-1, L""}},
        {"wide character in a conversion", SwprintfInto(16, L"%\u00e9"), {-1, L""}},
        {"invalid multibyte string", SwprintfInto(16, L"ab%hs", "\xff"), {-1, L""}},
        {"incomplete multibyte string", SwprintfInto(16, L"ab%hs", "\xc3"), {-1, L""}},
        {"multibyte byte as %hc", SwprintfInto(16, L"ab%hc", 0xc3), {-1, L""}},
    };
    for (const auto &row : rows) {
        EXPECT_EQ(row.actual, row.expected) << row.what;
    }
}

// In the wide engine too, 'll' sizes integers only: s and c stay wide, S and
// C narrow (a character is the argument's low byte). The formats are held as
// values, away from format checks.
TEST_F(Utf8Locale, WideEngineLongLongLeavesCharactersAndStringsAlone)
{
    const wchar_t *const f[] = {L"[%llS]", L"[%llC]", L"[%lls]", L"[%llc]", L"[%lld]"};
    // The value 0x142 has the low byte 0x42, hence "B". The "%lld" value is 2^32 + 5, which would
    // print as 5 if only 32 bits were taken.
    const struct {
        const wchar_t *format;
        WideResult actual;
        WideResult expected;
    } rows[] = {
        {f[0], SwprintfInto(16, f[0], "ab\xc3\xa9"), {5, L"[ab\u00e9]"}},
        {f[1], SwprintfInto(16, f[1], 0x142), {3, L"[B]"}},
        {f[2], SwprintfInto(16, f[2], L"\u00e9t\u00e9"), {5, L"[\u00e9t\u00e9]"}},
        {f[3], SwprintfInto(16, f[3], L'\u20ac'), {3, L"[\u20ac]"}},
        {f[4], SwprintfInto(16, f[4], (1LL << 32) + 5), {12, L"[4294967301]"}},
    };
    for (const auto &row : rows) {
        EXPECT_EQ(row.actual, row.expected) << testing::PrintToString(row.format);
    }
}

TEST_F(Utf8Locale, WideEngineCutsToCapacity)
{
    GuardedArray<wchar_t> dest(4);
    // The eight bytes decode to four wide characters, which need five elements with the
    // terminator, one more than there are. The failed call must leave an empty string, not the
    // part that fits.
    EXPECT_EQ(swprintf_s(dest.data(), 4, L"%hs", "\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9"), -1);
    EXPECT_EQ(dest.data()[0], L'\0');
}

TEST_F(Utf8Locale, WideArgumentChecks)
{
    GuardedArray<wchar_t> dest(4);
    // The marker shows whether a call touched the destination. A rejected capacity must leave it
    // alone, while a null format with a usable capacity empties the string, so that call has to
    // come after the two marker checks.
    dest.data()[0] = L'x';
    EXPECT_EQ(swprintf_s(dest.data(), 0x20000000, L"a"), -1);
    EXPECT_EQ(dest.data()[0], L'x');
    EXPECT_EQ(swprintf_s(dest.data(), 0, L"a"), -1);
    EXPECT_EQ(dest.data()[0], L'x');
    EXPECT_EQ(swprintf_s(dest.data(), 4, nullptr), -1);
    EXPECT_EQ(dest.data()[0], L'\0');
    EXPECT_EQ(swprintf_s(nullptr, 4, L"a"), -1);
}

// Sprintf also compares the returned count with the text length, so these rows check counts in
// bytes. For "%4ls|" that is 3 spaces, 2 bytes and the bar, 6 in all. In the last case a capacity
// of 3 leaves room for "a" and the first byte of the next character, hence 2.
TEST_F(Utf8Locale, WideTextInByteOutput)
{
    EXPECT_EQ(Sprintf("%ls", L"h\u00e9llo"), "h\xc3\xa9llo");
    EXPECT_EQ(Sprintf("%lc", L'\u20ac'), "\xe2\x82\xac");
    EXPECT_EQ(Sprintf("%C|", L'\u20ac'), "\xe2\x82\xac|");
    // Padding counts wide characters, not bytes.
    EXPECT_EQ(Sprintf("%4ls|", L"\u00e9"), "   \xc3\xa9|");
    EXPECT_EQ(Sprintf("%-3lc|", L'\u00e9'), "\xc3\xa9  |");
    // A wide character the locale cannot encode is a format error.
    EXPECT_EQ(SprintfInto(16, "ab%ls", L"\xd800"), (FormatResult{-1, "", true}));
    // UTF-8 has no encoding for surrogates, the range 0xD800 to 0xDFFF, so this value tests its
    // upper end.
    EXPECT_EQ(SprintfInto(16, "ab%lc", static_cast<wint_t>(0xDFFF)), (FormatResult{-1, "", true}));
    // Cut inside a multibyte character: the bytes that fit stay.
    EXPECT_EQ(snprintf_truncated_s(GuardedArray<char>(3).data(), 3, "a%ls", L"\u00e9"), 2);
}

} // namespace
