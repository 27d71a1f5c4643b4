// The byte-string helpers, case by case.
#include <uvofyrofw/string_utils.h>

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

namespace {

using Strings = std::vector<std::string>;

// Case changes are limited to a-z and A-Z. The sample mixes letters with digits, punctuation, DEL
// and bytes from 0x80 up, which must come back unchanged whatever the locale or the signedness of
// char.
TEST(StringCase, OnlyAsciiLettersChange)
{
    const std::string mixed = std::string("aZ09 _-\x7f\x80\xc3\xa9\xff", 12);
    EXPECT_EQ(ZETO::UpperStr(mixed), std::string("AZ09 _-\x7f\x80\xc3\xa9\xff", 12));
    EXPECT_EQ(ZETO::LowerStr(mixed), std::string("az09 _-\x7f\x80\xc3\xa9\xff", 12));
    EXPECT_EQ(ZETO::UpperStr(""), "");
    // The explicit length keeps the embedded NUL, so this fails if a helper treats its input as a
    // C string and stops after the first byte.
    EXPECT_EQ(ZETO::UpperStr(std::string("a\0b", 3)), std::string("A\0B", 3));
    EXPECT_TRUE(ZETO::IsSameTextStr("Abc", "aBC"));
    EXPECT_TRUE(ZETO::IsSameTextStr("", ""));
    EXPECT_FALSE(ZETO::IsSameTextStr("abc", "abcd"));
    // The second bytes, 0xa9 and 0x89, differ by 0x20, the same distance as between ASCII cases,
    // so a comparison that merely ignored that bit would wrongly match them.
    EXPECT_FALSE(ZETO::IsSameTextStr("\xc3\xa9", "\xc3\x89")); // é and É differ beyond ASCII
}

struct ReplaceCase {
    const char *str, *src, *dst, *expected;
};

TEST(ReplaceStr, InsertedTextIsNeverSearchedAgain)
{
    // Matches are taken left to right without overlap: in "aaa" the first "aa" becomes "b" and the
    // single "a" left over stays, giving "ba". Replacing "a" with "aa" would not end if inserted
    // text were searched again. An empty src changes nothing.
    const ReplaceCase cases[] = {
        {"abc", "", "x", "abc"},    {"aaa", "a", "aa", "aaaaaa"},    {"aaa", "aa", "b", "ba"},
        {"abcabc", "bc", "", "aa"}, {"abc", "abc", "", ""},          {"", "a", "b", ""},
        {"xyz", "q", "r", "xyz"},   {"a.b.c", ".", "::", "a::b::c"}, {"abab", "ab", "ba", "baba"},
    };
    for (const ReplaceCase &c : cases) {
        EXPECT_EQ(ZETO::ReplaceStr(c.str, c.src, c.dst), c.expected)
            << c.str << " " << c.src << "->" << c.dst;
    }
}

TEST(TrimStr, OneByteAndAllTrimCases)
{
    // A string made up only of the trim byte depends on its length: one byte trims to "", while
    // two or more come back whole. Trim bytes between other characters stay, as in "xxaxbxx",
    // which gives "axb".
    const struct {
        const char *str;
        char trim;
        const char *expected;
    } cases[] = {
        {" ", ' ', ""},    {"   ", ' ', "   "},     {"  ab ", ' ', "ab"}, {"ab", ' ', "ab"},
        {"", ' ', ""},     {"xxaxbxx", 'x', "axb"}, {"a", ' ', "a"},      {"  a", ' ', "a"},
        {"a  ", ' ', "a"}, {"--", '-', "--"},       {"-", '-', ""},       {" a b ", ' ', "a b"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(ZETO::TrimStr(c.str, c.trim), c.expected) << '"' << c.str << '"';
    }
}

struct SplitCase {
    const char *str, *sep;
    bool allowEmpty, trimParts;
    Strings expected;
};

TEST(SplitStr, PartsEmptyPartsAndTrimming)
{
    // Trimming comes before the test for emptiness: the middle part of "a, ,b" becomes "" and is
    // then dropped or kept according to allowEmpty. An empty separator yields the whole string as
    // one part. Two spaces at the very end of "a,  " give no part, unlike the same two spaces
    // between separators.
    const SplitCase cases[] = {
        {" a , b ", ",", false, true, {"a", "b"}},
        {" a , b ", ",", false, false, {" a ", " b "}},
        {"a,,b", ",", true, false, {"a", "", "b"}},
        {"a,,b", ",", false, false, {"a", "b"}},
        {"a, ,b", ",", false, true, {"a", "b"}},
        {"a, ,b", ",", true, true, {"a", "", "b"}},
        {" a b ", "", false, true, {"a b"}},
        {" a b ", "", false, false, {" a b "}},
        {"", ",", false, true, {}},
        {"", ",", true, true, {""}},
        {",", ",", true, false, {"", ""}},
        {"a::b::", "::", true, false, {"a", "b", ""}},
        {"a::b::", "::", false, false, {"a", "b"}},
        {"a,  ", ",", false, true, {"a"}},
        // A part of two or more spaces trims to itself, so it is kept.
        {"a,  ,b", ",", false, true, {"a", "  ", "b"}},
    };
    for (const SplitCase &c : cases) {
        // The old element must be gone afterwards: SplitStr replaces the contents of its output,
        // whereas GetSubStrBetween adds to them.
        Strings parts = {"stale"};
        ZETO::SplitStr(c.str, c.sep, parts, c.allowEmpty, c.trimParts);
        EXPECT_EQ(parts, c.expected) << '"' << c.str << "\" on \"" << c.sep << '"';
    }
}

TEST(StrToInt, AcceptsOnlyAWholeDecimalInt)
{
    const struct {
        std::string str;
        int expected;
    } accepted[] = {
        {"0", 0}, {"-0", 0}, {"42", 42}, {"007", 7}, {"2147483647", INT_MAX}, {"-2147483648", INT_MIN},
    };
    for (const auto &c : accepted) {
        // No accepted case expects 99, so a call that returns true without storing its result is
        // caught.
        int value = 99;
        EXPECT_TRUE(ZETO::StrToInt(c.str, value)) << c.str;
        EXPECT_EQ(value, c.expected) << c.str;
    }
    // The first two values lie one past each end of int, and the twenty-digit one overflows 64
    // bits as well. The last literal is split so that the 2 isn't read as part of the octal
    // escape; its length of 3 keeps the text after the NUL, which a C-string parser would miss and
    // so accept 1.
    const std::string refused[] = {"2147483648",
                                   "-2147483649",
                                   "99999999999999999999",
                                   "+1",
                                   " 1",
                                   "1 ",
                                   "-",
                                   "",
                                   "1a",
                                   "0x10",
                                   "--1",
                                   "1.5",
                                   std::string("1\0"
                                               "2",
                                               3)};
    for (const std::string &str : refused) {
        int value = 99;
        EXPECT_FALSE(ZETO::StrToInt(str, value)) << str;
        EXPECT_EQ(value, 99) << "output untouched for " << str;
    }
}

TEST(CharacterClasses, EveryByteOfANonEmptyString)
{
    // The digit, letter and case checks refuse an empty string, but IsAsciiString accepts one.
    EXPECT_TRUE(ZETO::IsNumericStr("0123456789"));
    EXPECT_FALSE(ZETO::IsNumericStr(""));
    EXPECT_FALSE(ZETO::IsNumericStr("-1"));
    EXPECT_FALSE(ZETO::IsNumericStr("1 "));
    EXPECT_TRUE(ZETO::IsAlphaStr("abcXYZ"));
    EXPECT_FALSE(ZETO::IsAlphaStr("ab1"));
    EXPECT_FALSE(ZETO::IsAlphaStr("\xc3\xa9"));
    EXPECT_FALSE(ZETO::IsAlphaStr(""));
    EXPECT_TRUE(ZETO::IsUpperStr("ABC"));
    EXPECT_FALSE(ZETO::IsUpperStr("ABc"));
    EXPECT_FALSE(ZETO::IsUpperStr("A B"));
    EXPECT_FALSE(ZETO::IsUpperStr(""));
    EXPECT_TRUE(ZETO::IsLowerStr("abc"));
    EXPECT_FALSE(ZETO::IsLowerStr("abC"));
    EXPECT_FALSE(ZETO::IsLowerStr(""));
    EXPECT_TRUE(ZETO::IsAsciiString(""));
    // These two bytes are the ends of the ASCII range, 0 and 0x7f; 0x80 below is the first value
    // outside it.
    EXPECT_TRUE(ZETO::IsAsciiString(std::string("\0\x7f", 2)));
    EXPECT_FALSE(ZETO::IsAsciiString("abc\x80"));
}

TEST(DexToHexString, DigitsOfThe32BitValue)
{
    // The result has neither prefix nor leading zeros, and zero is a single digit. Negative values
    // show their two's complement bits, so -1 gives eight f digits.
    EXPECT_EQ(ZETO::DexToHexString(255, true), "FF");
    EXPECT_EQ(ZETO::DexToHexString(255, false), "ff");
    EXPECT_EQ(ZETO::DexToHexString(0, false), "0");
    EXPECT_EQ(ZETO::DexToHexString(-1, false), "ffffffff");
    EXPECT_EQ(ZETO::DexToHexString(INT_MIN, true), "80000000");
    EXPECT_EQ(ZETO::DexToHexString(INT_MAX, true), "7FFFFFFF");
    EXPECT_EQ(ZETO::DexToHexString(0x10, true), "10");
    EXPECT_EQ(ZETO::DexToHexString(0xABCDE, false), "abcde");
}

TEST(Substrings, IsSubStr)
{
    EXPECT_TRUE(ZETO::IsSubStr("abc", "bc"));
    EXPECT_TRUE(ZETO::IsSubStr("abc", "abc"));
    EXPECT_FALSE(ZETO::IsSubStr("abc", "abcd"));
    // An empty needle counts as not found, even in an empty string, unlike std::string::find,
    // which would match it at 0.
    EXPECT_FALSE(ZETO::IsSubStr("abc", ""));
    EXPECT_FALSE(ZETO::IsSubStr("", ""));
    EXPECT_FALSE(ZETO::IsSubStr("", "a"));
}

TEST(Substrings, FirstBetweenDelimiters)
{
    // The returned position is that of the right delimiter, not of the text: in "[x]" the x is at
    // 1 and the result is 2. On failure it is npos and the output keeps its old value.
    const struct {
        const char *str, *left, *right;
        std::string::size_type at;
        const char *sub; // nullptr: untouched
    } cases[] = {
        {"[x]", "[", "]", 2, "x"},
        {"[x]", "[", "}", std::string::npos, nullptr},
        {"x]", "[", "]", std::string::npos, nullptr},
        {"a[]b", "[", "]", 2, ""},
        {"]a[b]", "[", "]", 4, "b"},        // right is searched after left
        {"<<a>><<b>>", "<<", ">>", 3, "a"}, // the first pair
        {"abc", "", "", 0, ""},             // empty delimiters match at once
        {"abc", "", "c", 2, "ab"},
        {"abc", "a", "", 1, ""},
    };
    for (const auto &c : cases) {
        std::string sub = "old";
        EXPECT_EQ(ZETO::GetFirstSubStrBetween(c.str, c.left, c.right, sub), c.at) << c.str;
        // A null sub has to be replaced by "old" before comparing, since a std::string can't be
        // compared with a null pointer.
        EXPECT_EQ(sub, c.sub == nullptr ? "old" : c.sub) << c.str;
    }
}

TEST(Substrings, AllBetweenDelimitersAreAppended)
{
    // The search resumes at the right delimiter rather than after it, so one delimiter can close a
    // text and open the next: "|a|b|" yields both "a" and "b". Pairs don't nest: "[a[b]]" runs
    // from the first left to the first right, giving "a[b".
    const struct {
        const char *str, *left, *right;
        Strings expected;
    } cases[] = {
        {"|a|b|", "|", "|", {"a", "b"}},
        {"[a][b]x[c]", "[", "]", {"a", "b", "c"}},
        {"[a[b]]", "[", "]", {"a[b"}},
        {"none", "[", "]", {}},
        {"[open", "[", "]", {}},
        {"||", "|", "|", {""}},
        // An empty left meets right at the start of the cut string: the list
        // ends there instead of repeating that empty text forever.
        {"a|b|c", "", "|", {"a", ""}},
        {"abc", "", "", {""}},
    };
    for (const auto &c : cases) {
        // The existing element must stay in front of whatever is found, and remain alone when
        // nothing is.
        Strings found = {"kept"};
        ZETO::GetSubStrBetween(c.str, c.left, c.right, found);
        Strings expected = {"kept"};
        expected.insert(expected.end(), c.expected.begin(), c.expected.end());
        EXPECT_EQ(found, expected) << c.str;
    }
}

// The input may be an element of the list the results go to: every append
// that grows the list moves its elements, the input among them.
TEST(Substrings, AnInputHeldByTheResultListStaysValid)
{
    const std::string text = "<" + std::string(40, 'a') + "><" + std::string(40, 'b') + "><c><d><e>";
    Strings expected = {text, "<", ">", std::string(40, 'a'), std::string(40, 'b'), "c", "d", "e"};
    for (size_t reserve : {size_t{3}, size_t{100}}) {
        Strings list = {text, "<", ">"};
        list.shrink_to_fit();
        list.reserve(reserve);
        ZETO::GetSubStrBetween(list[0], list[1], list[2], list);
        EXPECT_EQ(list, expected) << reserve;
    }
}

} // namespace
