// The wide engine: wide input and format, wide and narrow destinations,
// wide whitespace, and the 65536-character scan set.
#include <uvofyrofw/bounded_scan.h>

#include <gtest/gtest.h>

#include <clocale>
#include <cstdarg>
#include <cstring>
#include <cwchar>
#include <string>

#include "tests/support/guarded_array.h"

namespace {

class WideScan : public testing::Test {
protected:
    void SetUp() override { ASSERT_NE(setlocale(LC_CTYPE, "C.UTF-8"), nullptr); }
    void TearDown() override { setlocale(LC_CTYPE, "C"); }
};

TEST_F(WideScan, PlainStringConversionsStoreBytes)
{
    char narrow[8];
    wchar_t wide[8];
    // A plain %s stores bytes from wide input too; the wide destination needs the l or the capital
    // S.
    EXPECT_EQ(swscanf_s(L"abc", L"%s", narrow, 8u), 1);
    EXPECT_STREQ(narrow, "abc");
    EXPECT_EQ(swscanf_s(L"abc", L"%ls", wide, 8u), 1);
    EXPECT_STREQ(wide, L"abc");
    // Each string field takes two arguments, the destination and then its count. The h turns S
    // back to a narrow destination.
    EXPECT_EQ(swscanf_s(L"abc def", L"%S %hS", wide, 8u, narrow, 8u), 2);
    EXPECT_STREQ(wide, L"abc");
    EXPECT_STREQ(narrow, "def");
    // Both counts are 1, which is enough because a c conversion adds no terminator.
    EXPECT_EQ(swscanf_s(L"xy", L"%C%hC", wide, 1u, narrow, 1u), 2);
    EXPECT_EQ(wide[0], L'x');
    EXPECT_EQ(narrow[0], 'y');
}

TEST_F(WideScan, NarrowDestinationsTakeTheMultibyteForm)
{
    GuardedBuffer fits(4);
    EXPECT_EQ(swscanf_s(L"\u00E9\u00E8", L"%s", fits.data(), 4u), 0); // 4 bytes and a terminator
    EXPECT_EQ(fits.data()[0], '\0');
    GuardedBuffer room(5);
    EXPECT_EQ(swscanf_s(L"\u00E9\u00E8", L"%s", room.data(), 5u), 1);
    EXPECT_STREQ(reinterpret_cast<const char *>(room.data()), "\xC3\xA9\xC3\xA8");
    // A character's bytes go in whole or the field is emptied.
    GuardedBuffer split(2);
    memset(split.data(), 'Z', 2);
    // In UTF-8 the 'a' takes 1 byte and the euro sign 3, so the field needs 4 bytes and has 2. The
    // width of 2 counts characters, not bytes.
    EXPECT_EQ(swscanf_s(L"a\u20AC", L"%2c", split.data(), 2u), 0);
    EXPECT_EQ(split.data()[0], '\0');
}

TEST_F(WideScan, CharactersTheLocaleCannotEncodeAreLeftOut)
{
    // Replaces the UTF-8 locale that SetUp has just chosen.
    ASSERT_NE(setlocale(LC_CTYPE, "C"), nullptr);
    char narrow[8];
    // The middle character is dropped and the field still counts as assigned. In the other
    // direction, bytes that form no character become question marks.
    EXPECT_EQ(swscanf_s(L"a\u00E9b", L"%s", narrow, 8u), 1);
    EXPECT_STREQ(narrow, "ab");
}

TEST_F(WideScan, WideWhitespaceIsSkippedButDoesNotEndStrings)
{
    int value = 0;
    EXPECT_EQ(swscanf_s(L"\u3000\u2003"
                        L"42",
                        L"%d", &value),
              1);
    EXPECT_EQ(value, 42);
    wchar_t word[8];
    // The ideographic space U+3000 is stored as part of the word, and the ASCII space behind it
    // ends the field.
    EXPECT_EQ(swscanf_s(L"a\u3000b c", L"%ls", word, 8u), 1);
    EXPECT_STREQ(word, L"a\u3000b");
    int a = 0;
    int b = 0;
    // U+3000 is no digit, so it ends the first number. In the format it acts as whitespace and
    // skips the one in the input.
    EXPECT_EQ(swscanf_s(L"1\u30002", L"%d\u3000%d", &a, &b), 2);
    EXPECT_EQ(b, 2);
}

TEST_F(WideScan, OnlyAsciiDigitsAreDigits)
{
    int value = -1;
    // A fullwidth one here and an Arabic-Indic one below match no digit. Input is still left, so
    // the result is 0 and not -1.
    EXPECT_EQ(swscanf_s(L"\uFF11", L"%d", &value), 0);
    EXPECT_EQ(swscanf_s(L"\u0661", L"%x", &value), 0);
    EXPECT_EQ(value, -1);
    EXPECT_EQ(swscanf_s(L"-0x1F", L"%i", &value), 1);
    EXPECT_EQ(value, -31);
    long long big = 0;
    EXPECT_EQ(swscanf_s(L"99999999999999999999", L"%lld", &big), 1);
    EXPECT_EQ(big, 0x7FFFFFFFFFFFFFFF);
    double real = 0;
    EXPECT_EQ(swscanf_s(L"-2.5e1", L"%lf", &real), 1);
    EXPECT_EQ(real, -25.0);
    // 806 characters whose value is exactly 1, so a text cut short while being collected would
    // give another number.
    const std::wstring longText = L"1" + std::wstring(800, L'0') + L"e-800";
    EXPECT_EQ(swscanf_s(longText.c_str(), L"%lf", &real), 1);
    EXPECT_EQ(real, 1.0);
}

TEST_F(WideScan, ScanSetsCoverTheBasicPlaneOnly)
{
    wchar_t word[8];
    // Both ends of the range belong to the set, and U+4E02 is the first character outside it.
    EXPECT_EQ(swscanf_s(L"\u4E00\u4E01\u4E02x", L"%l[\u4E00-\u4E01]", word, 8u), 1);
    EXPECT_STREQ(word, L"\u4E00\u4E01");
    // A character above U+FFFF is never accepted, negated or not.
    EXPECT_EQ(swscanf_s(L"\U0001F600", L"%l[^a]", word, 8u), 0);
    EXPECT_EQ(swscanf_s(L"\U0001F600", L"%l[\U0001F600]", word, 8u), 0);
    // The 'b' is accepted and stored before the character above U+FFFF ends the field, so this one
    // is counted.
    EXPECT_EQ(swscanf_s(L"b\U0001F600", L"%l[^a]", word, 8u), 1);
    EXPECT_STREQ(word, L"b");
    // The set is rebuilt for each conversion.
    EXPECT_EQ(swscanf_s(L"aba", L"%l[a]%l[b]", word, 4u, word + 4, 4u), 2);
    EXPECT_STREQ(word, L"a");
    EXPECT_STREQ(word + 4, L"b");
    // A ']' directly after the opening bracket is a member of the set and does not close it.
    EXPECT_EQ(swscanf_s(L"]a]b", L"%l[]a]", word, 8u), 1);
    EXPECT_STREQ(word, L"]a]");
}

TEST_F(WideScan, ResultsAndEntryChecks)
{
    int value = 0;
    // The failed literal gives -1 although value was already stored, so the result does not tell
    // how many fields were written.
    EXPECT_EQ(swscanf_s(L"5 x", L"%d %%", &value), -1);
    EXPECT_EQ(swscanf_s(L"5 %", L"%d %%", &value), 1);
    EXPECT_EQ(swscanf_s(L"   ", L"%d", &value), -1);
    EXPECT_EQ(swscanf_s(L"x", L"%d", &value), 0);
    EXPECT_EQ(swscanf_s(nullptr, L"%d", &value), -1);
    EXPECT_EQ(swscanf_s(L"1", nullptr), -1);
    EXPECT_EQ(swscanf_s(L"5", L"%9999999999d", &value), -1);
    int count = 0;
    EXPECT_EQ(swscanf_s(L"42", L"%d%n", &value, &count), 1);
    EXPECT_EQ(count, 2);
    wchar_t word[2] = {L'Z', L'Z'};
    // The scan fails on empty input, but the first element is still zeroed, so the caller finds an
    // empty string. The second element shows that nothing more is written.
    EXPECT_EQ(swscanf_s(L"", L"%ls", word, 2u), -1);
    EXPECT_EQ(word[0], L'\0');
    EXPECT_EQ(word[1], L'Z');
    char narrow[2] = {'Z', 'Z'};
    EXPECT_EQ(swscanf_s(L"", L"%c", narrow, 2u), -1);
    EXPECT_EQ(narrow[0], '\0');
}

// SecClearDestBufW takes a va_list, so this wrapper builds one. Callers pass the destination and
// then an unsigned count, as for a string conversion.
void ClearDestW(const wchar_t *input, const wchar_t *format, ...)
{
    va_list args;
    va_start(args, format);
    SecClearDestBufW(input, format, args);
    va_end(args);
}

TEST_F(WideScan, ClearDestBufWReadsAWideFormat)
{
    wchar_t wide[2] = {L'Z', L'Z'};
    ClearDestW(L"", L"%ls", wide, 2u);
    EXPECT_EQ(wide[0], L'\0');
    wide[0] = L'Z';
    // With input present, the c conversion leaves the destination as it is, while the string
    // conversion below empties it.
    ClearDestW(L"long", L"%lc", wide, 2u);
    EXPECT_EQ(wide[0], L'Z');
    ClearDestW(L"long", L"%S", wide, 2u);
    EXPECT_EQ(wide[0], L'\0');
    char narrow[2] = {'Z', 'Z'};
    // Without an l the set has a narrow destination, so one byte is zeroed and not a whole wide
    // character.
    ClearDestW(L"", L"%[a-z]", narrow, 2u);
    EXPECT_EQ(narrow[0], '\0');
    EXPECT_EQ(narrow[1], 'Z');
}

} // namespace
