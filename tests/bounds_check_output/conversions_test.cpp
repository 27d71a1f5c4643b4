// Each conversion, flag, width, precision and size modifier through sprintf_s.
#include <gtest/gtest.h>

#include <cfloat>
#include <cstdint>
#include <string>

#include "format_call.h"

namespace {

// Both strings are finished values: the formatting calls run while the row list is being built, so
// every call of a list has returned before its first row is compared.
struct Row {
    // The label printed on a mismatch. The comparison sits in a shared helper, so the reported
    // source line is the same for each row and this text has to identify the case.
    const char *what;
    std::string actual;
    std::string expected;
};

// Compares with EXPECT rather than ASSERT, so one mismatch does not hide the rows after it.
void ExpectRows(std::initializer_list<Row> rows)
{
    for (const Row &row : rows) {
        EXPECT_EQ(row.actual, row.expected) << row.what;
    }
}

// Equals 4294967301, or 0x100000005. An argument cut to 32 bits would print as 5, so the full
// number shows that a modifier selected 64 bits.
const long long k2Pow32Plus5 = (1LL << 32) + 5;

// Flags may also follow the width, as in "%5-d". '-' wins over '0', and '+' wins over a space. A
// negative star width means left alignment with its magnitude, so -5 gives "1    ", while a
// negative star precision counts as none given. Digits directly after a star are read but have no
// effect: "%*5d" with 2 and 7 pads to 2, not 5.
TEST(Conversions, FlagsWidthAndSign)
{
    ExpectRows({
        {"%%", Sprintf("%%"), "%"},
        {"text around", Sprintf("a%db", 1), "a1b"},
        {"%5-d", Sprintf("%5-d", 42), "42   "},
        {"%-05d", Sprintf("%-05d", 42), "42   "},
        {"%05d negative", Sprintf("%05d", -42), "-0042"},
        {"%+d zero", Sprintf("%+d", 0), "+0"},
        {"% d", Sprintf("% d", 7), " 7"},
        {"%+ d", Sprintf("%+ d", 7), "+7"},
        {"%5d", Sprintf("%5d", -3), "   -3"},
        {"%d INT_MIN", Sprintf("%d", INT32_MIN), "-2147483648"},
        {"%lld min", Sprintf("%lld", INT64_MIN), "-9223372036854775808"},
        {"%llu max", Sprintf("%llu", UINT64_MAX), "18446744073709551615"},
        {"%*d negative width", Sprintf("%*d", -5, 1), "1    "},
        {"%-*d negative width", Sprintf("%-*d", -5, 1), "1    "},
        {"%*d", Sprintf("%*d", 4, 1), "   1"},
        {"%*5d digits after star ignored", Sprintf("%*5d", 2, 7), " 7"},
        {"%.*d", Sprintf("%.*d", 3, 7), "007"},
        {"%.*d negative precision", Sprintf("%.*d", -3, 7), "7"},
        {"%.*3d digits after star ignored", Sprintf("%.*3d", 2, 7), "07"},
        {"%+u ignores sign", Sprintf("%+u", 3u), "3"},
        {"%#d ignores alternate", Sprintf("%#d", 3), "3"},
    });
}

// A zero value with precision 0 produces no digits, though a width still pads, and '#' with 'o'
// still yields one "0". That flag adds a zero only if the digits lack one: 8 is octal 10,
// precision 3 makes it 010, and nothing more is added. In "%#08x" the prefix counts towards the
// width, so 255 gets four zeros after "0x". An integer precision above 512 is cut to 512, hence
// 511 zeros and one digit.
TEST(Conversions, IntegerPrecisionAndAlternateForms)
{
    ExpectRows({
        {"%.0d zero", Sprintf("%.0d", 0), ""},
        {"%5.0d zero", Sprintf("%5.0d", 0), "     "},
        {"%.d zero", Sprintf("%.d", 0), ""},
        {"%#.0o zero", Sprintf("%#.0o", 0), "0"},
        {"%#o", Sprintf("%#o", 8), "010"},
        {"%#.3o already leading zero", Sprintf("%#.3o", 8), "010"},
        {"%#x zero", Sprintf("%#x", 0), "0"},
        {"%#x", Sprintf("%#x", 255), "0xff"},
        {"%#X", Sprintf("%#X", 255), "0XFF"},
        {"%#08x", Sprintf("%#08x", 255), "0x0000ff"},
        {"%08.3d drops zero pad", Sprintf("%08.3d", 5), "     005"},
        {"%.5d negative", Sprintf("%.5d", -12), "-00012"},
        {"%x", Sprintf("%x", 0xDEADBEEFu), "deadbeef"},
        {"%llx", Sprintf("%llx", 0xFEDCBA9876543210ULL), "fedcba9876543210"},
        {"%llo", Sprintf("%llo", UINT64_MAX), "1777777777777777777777"},
        {"%.600d capped at 512", Sprintf("%.600d", 1), std::string(511, '0') + "1"},
        {"%.512x", Sprintf("%.512x", 0xAu), std::string(511, '0') + "a"},
        {"%#.600o", Sprintf("%#.600o", 1), std::string(511, '0') + "1"},
    });
}

// Small sizes cut the argument before printing: 255 as a signed byte is -1, and 65537 as an
// unsigned short is 1. With two modifiers the order matters: 'h' after 'z' still cuts to 16 bits,
// but 'h' after 'l' leaves 64. An 'I' that starts no known size or conversion is written as plain
// text along with what follows, and takes no argument, so in "%Is%d" the 3 goes to "%d".
TEST(Conversions, SizeModifiers)
{
    ExpectRows({
        {"%hhd", Sprintf("%hhd", 255), "-1"},
        {"%hhu", Sprintf("%hhu", 257), "1"},
        {"%hu", Sprintf("%hu", 65537), "1"},
        {"%hd", Sprintf("%hd", 65535), "-1"},
        {"%ld", Sprintf("%ld", k2Pow32Plus5), "4294967301"},
        {"%lld", Sprintf("%lld", k2Pow32Plus5), "4294967301"},
        {"%Ld", Sprintf("%Ld", k2Pow32Plus5), "4294967301"},
        {"%qd", Sprintf("%qd", k2Pow32Plus5), "4294967301"},
        {"%zd", Sprintf("%zd", k2Pow32Plus5), "4294967301"},
        {"%Zd", Sprintf("%Zd", k2Pow32Plus5), "4294967301"},
        {"%jd", Sprintf("%jd", k2Pow32Plus5), "4294967301"},
        {"%td", Sprintf("%td", k2Pow32Plus5), "4294967301"},
        {"%I64d", Sprintf("%I64d", k2Pow32Plus5), "4294967301"},
        {"%Id", Sprintf("%Id", k2Pow32Plus5), "4294967301"},
        {"%Ix", Sprintf("%Ix", k2Pow32Plus5), "100000005"},
        {"%I32d", Sprintf("%I32d", 5), "5"},
        {"%Nd", Sprintf("%Nd", 5), "5"},
        {"%hhzd: hh before z", Sprintf("%hhzd", 255), "-1"},
        {"%zhd: h before z", Sprintf("%zhd", 65535), "-1"},
        {"%lhd: l before h", Sprintf("%lhd", k2Pow32Plus5), "4294967301"},
        {"%Iq", Sprintf("%Iq"), "Iq"},
        {"%5Iq: the field text is dropped", Sprintf("a%5Iqb"), "aIqb"},
        {"%I at the end", Sprintf("%I"), "I"},
        {"%I3", Sprintf("%I3"), "I3"},
        {"%I then a conversion", Sprintf("%Is%d", 3), "Is3"},
    });
}

// Zero padding applies to a non-null pointer only, and goes between "0x" and the digits; "(nil)",
// characters and strings are padded with spaces. The character 0x141 prints as 'A' because its low
// byte is 0x41. The wide arguments are pure ASCII, so each character becomes one byte and a
// precision of 2 gives "wi".
TEST(Conversions, PointersCharactersAndStrings)
{
    ExpectRows({
        {"%p null", Sprintf("%p", nullptr), "(nil)"},
        {"%08p null: no zero padding", Sprintf("%08p", nullptr), "   (nil)"},
        {"%p", Sprintf("%p", reinterpret_cast<void *>(0x1234)), "0x1234"},
        {"%08p", Sprintf("%08p", reinterpret_cast<void *>(0x1234)), "0x001234"},
        {"%-8p", Sprintf("%-8p", reinterpret_cast<void *>(0x1234)), "0x1234  "},
        {"%.8p precision forced to 0", Sprintf("%.8p", reinterpret_cast<void *>(0x1234)), "0x1234"},
        {"%c", Sprintf("%c", 'A'), "A"},
        {"%c low byte", Sprintf("%c", 0x141), "A"},
        {"%3c", Sprintf("%3c", 'A'), "  A"},
        {"%-3c", Sprintf("%-3c", 'A'), "A  "},
        {"%03c zero pad dropped", Sprintf("%03c", 'A'), "  A"},
        {"%hC narrow", Sprintf("%hC", 'B'), "B"},
        {"%s", Sprintf("%s", "abc"), "abc"},
        {"%s null", Sprintf("%s", static_cast<char *>(nullptr)), "(null)"},
        {"%.2s", Sprintf("%.2s", "abc"), "ab"},
        {"%.0s", Sprintf("%.0s", "abc"), ""},
        {"%.10s shorter string", Sprintf("%.10s", "abc"), "abc"},
        {"%5s", Sprintf("%5s", "ab"), "   ab"},
        {"%-5s|", Sprintf("%-5s|", "ab"), "ab   |"},
        {"%05s zero pad dropped", Sprintf("%05s", "ab"), "   ab"},
        {"%hs", Sprintf("%hs", "ab"), "ab"},
        {"%hS narrow", Sprintf("%hS", "ab"), "ab"},
        {"%ls ASCII", Sprintf("%ls", L"wide"), "wide"},
        {"%ws ASCII", Sprintf("%ws", L"wide"), "wide"},
        {"%S ASCII", Sprintf("%S", L"wide"), "wide"},
        {"%ls null", Sprintf("%ls", static_cast<wchar_t *>(nullptr)), "(null)"},
        {"%.2ls", Sprintf("%.2ls", L"wide"), "wi"},
        {"%6ls", Sprintf("%6ls", L"wide"), "  wide"},
        {"%lc ASCII", Sprintf("%lc", L'w'), "w"},
        {"%C ASCII", Sprintf("%C", L'w'), "w"},
    });
}

// 'll' sizes integers only: c, s, C and S take the character or string that
// they take without a modifier (a character is the argument's low byte).
// The formats are held as values, out of reach of any compile-time format
// check, which rejects them.
TEST(Conversions, LongLongLeavesCharactersAndStringsAlone)
{
    // The rows below pick formats by index, and the argument must fit: 0 to 2 take a narrow
    // string, 3 and 4 an int, 5 a wide string and 6 a wide character. Reordering the array without
    // the rows would pass arguments of the wrong type.
    const char *const f[] = {"[%lls]", "[%-4lls]", "[%.1lls]", "[%llc]", "[%3llc]", "[%llS]", "[%llC]"};
    ExpectRows({
        {f[0], Sprintf(f[0], "ab"), "[ab]"},
        {f[1], Sprintf(f[1], "ab"), "[ab  ]"},
        {f[2], Sprintf(f[2], "ab"), "[a]"},
        {f[3], Sprintf(f[3], 0x141), "[A]"},
        {f[4], Sprintf(f[4], 0x141), "[  A]"},
        {f[5], Sprintf(f[5], L"wide"), "[wide]"},
        {f[6], Sprintf(f[6], L'w'), "[w]"},
    });
}

// An excessive precision has two outcomes. Written as 300000000 it fails the whole call, shown as
// "<-1>". Slightly smaller ones, such as 214748360 from a star, make only that directive write
// nothing, and formatting goes on to print the 7.
TEST(Conversions, FloatingPointIsDelegated)
{
    // The value 1.25 lies exactly between 1.2 and 1.3 and rounds to the even digit. 1e600 exceeds
    // the range of double, so that row needs a wider long double.
    ExpectRows({
        {"%.3f", Sprintf("%.3f", 2.5), "2.500"},
        {"%f", Sprintf("%f", 1.0), "1.000000"},
        {"%10.2e", Sprintf("%10.2e", 1234.5), "  1.23e+03"},
        {"%-10.1f|", Sprintf("%-10.1f|", 1.25), "1.2       |"},
        {"%G", Sprintf("%G", 0.0001), "0.0001"},
        {"%E", Sprintf("%E", 1.0), "1.000000E+00"},
        {"%F", Sprintf("%F", 1.5), "1.500000"},
        {"%*.*f", Sprintf("%*.*f", 8, 2, 3.14159), "    3.14"},
        {"%-*f", Sprintf("%-*f|", 10, 1.5), "1.500000  |"},
        {"%*f negative width", Sprintf("%*f|", -10, 1.5), "1.500000  |"},
        {"%Lf", Sprintf("%Lf", 2.5L), "2.500000"},
        {"%.2Le", Sprintf("%.2Le", 1e300L * 1e300L), "1.00e+600"},
        {"%.0f largest double: digit count", std::to_string(Sprintf("%.0f", DBL_MAX).size()), "309"},
        {"%600.1f: heap work buffer", Sprintf("%600.1f", 1.0), std::string(597, ' ') + "1.0"},
        {"%.600f: heap work buffer", Sprintf("%.600f", 0.5).substr(0, 4), "0.50"},
        {"%.300000000f over the digit limit", Sprintf("[%.300000000f][%d]", 1.0, 7), "<-1>"},
        {"%.*f dropped", Sprintf("[%.*f][%d]", 214748360, 1.0, 7), "[][7]"},
        {"%.214748012f dropped", Sprintf("[%.214748012f][%d]", 1.0, 7), "[][7]"},
        {"%.214743389Lf dropped", Sprintf("[%.214743389Lf][%d]", 1.0L, 7), "[][7]"},
        {"long directive", Sprintf("%-+ #0000000000012.3f", 1.5), "+1.500      "},
        {"%f then %d", Sprintf("%.1f %d", 0.5, 3), "0.5 3"},
    });
}

// Formats that end formatting: -1 and an empty destination.
TEST(Conversions, InvalidFormats)
{
    // Several entries are near neighbours of accepted formats: "%*5d" is valid but "%5*d" is not,
    // and a flag may follow a width but not a precision's dot. "abc%" and "%d%" fail after valid
    // output, which must be gone from the destination too.
    for (const char *format :
         {"%",  "%5",   "%-",    "%l",   "abc%", "%.",   "%.5",  "%hh",  "%n",  "%a", "%A",
          "%k", "%5*d", "%.5*d", "%..d", "%.-d", "%.#d", "%h5d", "%l.d", "%{d", "%d%"}) {
        EXPECT_EQ(SprintfInto(64, format, 1, 2), (FormatResult{-1, "", true})) << format;
    }
}

TEST(Conversions, WidthAndPrecisionLimits)
{
    // For a star argument the limit is 214748360 in magnitude, so this is the first value refused,
    // for width and precision alike.
    EXPECT_EQ(SprintfInto(64, "%*d", 214748361, 1).result, -1);
    EXPECT_EQ(SprintfInto(64, "%*d", -214748361, 1).result, -1);
    // INT32_MIN has no positive counterpart in an int, so it cannot simply be negated like other
    // negative widths.
    EXPECT_EQ(SprintfInto(64, "%*d", INT32_MIN, 1).result, -1);
    EXPECT_EQ(SprintfInto(64, "%.*d", 214748361, 1).result, -1);
    EXPECT_EQ(SprintfInto(64, "%2147483640d", 1).result, -1);
    EXPECT_EQ(SprintfInto(64, "%.2147483640d", 1).result, -1);
    // The largest accepted widths only fail for lack of room.
    EXPECT_EQ(SprintfInto(64, "%214748369d", 1).result, -1);
    // The -1 above cannot tell a refused width from a full buffer. Here truncation is allowed, so
    // 63, the capacity less the terminator, shows that the width was accepted.
    EXPECT_EQ(snprintf_truncated_s(GuardedArray<char>(64).data(), 64, "%214748369d", 1), 63);
    GuardedArray<char> dest(64);
    EXPECT_EQ(snprintf_truncated_s(dest.data(), 64, "%*d", 214748360, 1), 63);
    // Right alignment puts the digit after 214748359 spaces, far beyond the cut, so only padding
    // remains.
    EXPECT_EQ(std::string(dest.data()), std::string(63, ' '));
}

} // namespace
