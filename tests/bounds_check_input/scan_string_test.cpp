// c, s and [ conversions: element counts, overflow, scan sets and wide
// destinations, written into buffers that end at a guard page.
#include <uvofyrofw/bounded_scan.h>

#include <gtest/gtest.h>

#include <ostream>
#include <utility>

#include <clocale>
#include <cstring>
#include <cwchar>
#include <string>

#include "tests/support/guarded_array.h"

namespace {

#include "case_printer.h"

// Any byte still holding this value after a call was not written, which is how the tests tell an
// untouched element from a zeroed one.
constexpr char kFill = 'Z';

struct StringCase {
    const char *input;
    const char *format; // one string conversion, possibly after others
    unsigned elements;  // the count passed, also the buffer's size
    int result;
    const char *stored; // the buffer's bytes afterwards, up to its size
    // Given separately because stored contains zero bytes, where a plain C string would end.
    // "\0bZ" is compared as 3 bytes.
    size_t storedBytes;
};

// The buffer is prefilled with 'Z'; stored lists every byte of it after the
// call. An overflowing field has only its first element zeroed.
const StringCase kStringCases[] = {
    {"abc", "%s", 4, 1, "abc\0", 4},
    {"abc", "%s", 3, 0, "\0bZ", 3},
    {"  abc def", "%s", 8, 1, "abc\0ZZZZ", 8},
    {"abcdef", "%3s", 4, 1, "abc\0", 4},
    {"hello", "%5s", 5, 0, "\0ellZ", 5},
    {"a\tb", "%s", 4, 1, "a\0ZZ", 4},
    {"abc", "%2c", 2, 1, "ab", 2},
    {"abc", "%c", 1, 1, "a", 1},
    {" a b", "%3c", 3, 1, " a ", 3},
    {"abc", "%5c", 5, 1, "abcZZ", 5},
    {"abc", "%3c", 2, 0, "\0b", 2},
    {"abc]def", "%[^]]", 8, 1, "abc\0ZZZZ", 8},
    {"]a]b", "%[]a]", 8, 1, "]a]\0ZZZZ", 8},
    {"^]x", "%[^^]]", 4, 0, "ZZZZ", 4},
    {"z-ay", "%[z-a]", 8, 1, "z-a\0ZZZZ", 8},
    {"abcx", "%[a-c]", 8, 1, "abc\0ZZZZ", 8},
    {"-ca+", "%[-ac]", 8, 1, "-ca\0ZZZZ", 8},
    {"ab-c", "%[a-b-]", 8, 1, "ab-\0ZZZZ", 8},
    {"a-cx", "%[a-c-x]", 8, 1, "a-cx\0ZZZ", 8},
    {"line one\nnext", "%[^\n]", 16, 1, "line one\0ZZZZZZZ", 16},
    {"abcdef", "%3[a-z]", 4, 1, "abc\0", 4},
    {"abcdef", "%[a-z]", 4, 0, "\0bcZ", 4},
    {"xyz", "%[a-c]", 4, 0, "ZZZZ", 4},
    {"abc", "%[abc", 4, 0, "\0ZZZ", 4},
    {"12 abc", "%*d %s", 4, 1, "abc\0", 4},
    {"abc", "%s", 0, 0, "ZZZZ", 4},
};

class StringConversion : public testing::TestWithParam<StringCase> {};

TEST_P(StringConversion, StoresWithinTheElementCount)
{
    const StringCase &c = GetParam();
    // Sized by storedBytes and not by elements, so the row with a count of 0 still has 4 bytes
    // that must stay unchanged. A write past the last byte hits the guard page.
    GuardedBuffer buffer(c.storedBytes);
    memset(buffer.data(), kFill, buffer.size());
    EXPECT_EQ(sscanf_s(c.input, c.format, buffer.data(), c.elements), c.result);
    // Both strings are built with explicit lengths, so bytes behind a terminator are compared too.
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(buffer.data()), buffer.size()),
              std::string(c.stored, c.storedBytes));
}

INSTANTIATE_TEST_SUITE_P(Table, StringConversion, testing::ValuesIn(kStringCases));

TEST(StringConversion, AnOverflowingFieldEndsTheScanAndIsNotCounted)
{
    int number = 0;
    char word[10];
    EXPECT_EQ(sscanf_s("12 abc", "%d %s", &number, word, 10u), 2);
    EXPECT_STREQ(word, "abc");
    // One byte short for "abc" and its terminator. The number before it has already been stored,
    // so the result is 1 and not 0.
    GuardedBuffer small(3);
    memset(small.data(), kFill, small.size());
    EXPECT_EQ(sscanf_s("12 abc", "%d %s", &number, small.data(), 3u), 1);
    EXPECT_EQ(small.data()[0], '\0');
    // Nothing after the overflowing field is converted.
    int after = -1;
    // The 5 would be a valid number, but the scan stops at the word that does not fit, and after
    // keeps its -1.
    EXPECT_EQ(sscanf_s("abcd 5", "%s %d", small.data(), 3u, &after), 0);
    EXPECT_EQ(after, -1);
}

TEST(StringConversion, SuppressedFieldsAreReadAndDiscarded)
{
    char word[8];
    EXPECT_EQ(sscanf_s("skip keep", "%*s %s", word, 8u), 1);
    EXPECT_STREQ(word, "keep");
    // The suppressed set takes "abc" and uses no argument, so word and its count belong to the %s.
    EXPECT_EQ(sscanf_s("abc1", "%*[a-c]%s", word, 8u), 1);
    EXPECT_STREQ(word, "1");
    // The suppressed field takes both characters and the input ends before %s. The result is 0 and
    // not -1, because one conversion was completed.
    EXPECT_EQ(sscanf_s("ab", "%*2c%s", word, 8u), 0);
}

TEST(StringConversion, NullOrOversizedDestinationsEndTheScan)
{
    // A null destination gives -1, unlike the counts that are too large below, which give 0.
    EXPECT_EQ(sscanf_s("abc ", "%s", static_cast<char *>(nullptr), 4u), -1);
    char word[4] = {'Z', 'Z', 'Z', 'Z'};
    // This count is one more than the largest 32-bit signed value. The destination is left alone,
    // without even the first element being zeroed.
    EXPECT_EQ(sscanf_s("abc", "%s", word, 0x80000000u), 0);
    EXPECT_EQ(word[0], 'Z');
    wchar_t wide[4] = {L'Z'};
    // With 4-byte wide characters, 2^29 elements are 2^31 bytes, one more than a signed 32-bit
    // size can hold. One element less is accepted.
    EXPECT_EQ(sscanf_s("abc", "%ls", wide, 1u << 29), 0);
    EXPECT_EQ(wide[0], L'Z');
    // The count claims far more than the array has, which works here because "abc" and its
    // terminator fill exactly the 4 elements.
    EXPECT_EQ(sscanf_s("abc", "%ls", wide, (1u << 29) - 1), 1);
    EXPECT_STREQ(wide, L"abc");
}

struct WideDestCase {
    const char *input;
    const char *format;
    unsigned elements;
    int result;
    const wchar_t *stored; // compared up to its terminator, when assigned
};

const WideDestCase kWideDestCases[] = {
    {"abc", "%ls", 4, 1, L"abc"},
    {"abc", "%S", 4, 1, L"abc"},
    {"abc", "%ws", 4, 1, L"abc"},
    {"abc", "%wc", 1, 1, L"a"},
    {"abc", "%2C", 2, 1, L"ab"},
    {"abc", "%l[a-b]", 4, 1, L"ab"},
    {"h\xC3\xA9llo", "%ls", 6, 1, L"h\u00E9llo"},
    {"\xE2\x82\xAC!", "%lc", 1, 1, L"\u20AC"},
    {"\xF0\x9F\x98\x80", "%ls", 2, 1, L"\U0001F600"},
    // A byte that cannot continue the sequence is read again.
    {"\xC3(x", "%ls", 4, 1, L"?(x"},
    {"a\xC3", "%ls", 4, 1, L"a?"},
    {"\xFF"
     "abc",
     "%ls", 5, 1, L"?abc"},
    {"h\xC3\xA9llo", "%ls", 5, 0, L""},
};

class WideDestination : public testing::TestWithParam<WideDestCase> {
protected:
    // Multibyte conversion follows LC_CTYPE, so the UTF-8 rows need this locale. It applies to the
    // whole process, hence the reset in TearDown. If the locale is not available, the failed
    // assertion keeps the test body from running.
    void SetUp() override { ASSERT_NE(setlocale(LC_CTYPE, "C.UTF-8"), nullptr); }
    void TearDown() override { setlocale(LC_CTYPE, "C"); }
};

TEST_P(WideDestination, ConvertsMultibyteInput)
{
    const WideDestCase &c = GetParam();
    // elements counts wide characters, so the size in bytes is a multiple of it, and the last
    // element ends at the guard page.
    GuardedBuffer buffer(c.elements * sizeof(wchar_t));
    auto *dest = reinterpret_cast<wchar_t *>(buffer.data());
    wmemset(dest, L'Z', c.elements);
    EXPECT_EQ(sscanf_s(c.input, c.format, dest, c.elements), c.result);
    const size_t length = wcslen(c.stored);
    // The c conversions write no terminator. They are recognised by the letter alone, so a scan
    // set containing a 'c' in this table would be taken for one.
    const bool terminated = strchr(c.format, 'c') == nullptr && strchr(c.format, 'C') == nullptr;
    EXPECT_EQ(std::wstring(dest, length), std::wstring(c.stored));
    // The length check keeps the read inside the buffer. For the overflowing row stored is empty,
    // so the comparison above covers no element and this one proves that the first was zeroed.
    if (terminated && length < c.elements) {
        EXPECT_EQ(dest[length], L'\0');
    }
}

INSTANTIATE_TEST_SUITE_P(Table, WideDestination, testing::ValuesIn(kWideDestCases));

TEST(WideDestination, BytesOfNoCharacterInTheCLocaleBecomeQuestionMarks)
{
    // A plain TEST does not run the fixture's SetUp, so the locale is chosen here.
    ASSERT_NE(setlocale(LC_CTYPE, "C"), nullptr);
    wchar_t dest[4];
    // Each of the two bytes is replaced on its own, giving two question marks and a terminator in
    // 4 elements.
    EXPECT_EQ(sscanf_s("\xC3\xA9", "%ls", dest, 4u), 1);
    EXPECT_STREQ(dest, L"??");
}

} // namespace
