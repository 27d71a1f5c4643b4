// Integer conversions: every conversion, size and sign of the storage rules,
// with the bytes of the destination afterwards.
#include <uvofyrofw/bounded_scan.h>

#include <gtest/gtest.h>

#include <ostream>
#include <utility>

#include <cstdint>
#include <cstring>

namespace {

#include "case_printer.h"

constexpr uint8_t kUntouched = 0xA5;
constexpr uint64_t kAllOnes = ~uint64_t{0};

struct IntegerCase {
    const char *input;
    const char *format;
    int result;
    unsigned bytes; // size of the value stored
    uint64_t bits;  // the value, cut to bytes
};

const IntegerCase kIntegerCases[] = {
    // d and i into 4 bytes: values beyond 32 bits are cut, magnitudes of
    // 2^63 and more give -1, below -2^63 give 0.
    {"123", "%d", 1, 4, 123},
    {"-123", "%d", 1, 4, 0xFFFFFF85},
    {"+7", "%d", 1, 4, 7},
    {"2147483648", "%d", 1, 4, 0x80000000},
    {"4294967297", "%d", 1, 4, 1},
    {"9223372036854775807", "%d", 1, 4, 0xFFFFFFFF},
    {"9223372036854775808", "%d", 1, 4, 0xFFFFFFFF},
    {"99999999999999999999", "%d", 1, 4, 0xFFFFFFFF},
    {"-9223372036854775808", "%d", 1, 4, 0},
    {"-9223372036854775809", "%d", 1, 4, 0},
    {"-99999999999999999999", "%d", 1, 4, 0},
    {"-4294967297", "%d", 1, 4, 0xFFFFFFFF},
    {"12", "%D", 1, 4, 12},
    {"12", "%I32d", 1, 4, 12},
    // short and char
    {"70000", "%hd", 1, 2, 0x1170},
    {"-2", "%hd", 1, 2, 0xFFFE},
    {"99999999999999999999", "%hd", 1, 2, 0xFFFF},
    {"-99999999999999999999", "%hhd", 1, 1, 0},
    {"-1", "%hhd", 1, 1, 0xFF},
    {"300", "%hhi", 1, 1, 0x2C},
    // 64-bit d and i saturate.
    {"9223372036854775807", "%lld", 1, 8, 0x7FFFFFFFFFFFFFFF},
    {"9223372036854775808", "%lld", 1, 8, 0x7FFFFFFFFFFFFFFF},
    {"99999999999999999999", "%lld", 1, 8, 0x7FFFFFFFFFFFFFFF},
    {"-9223372036854775808", "%lld", 1, 8, 0x8000000000000000},
    {"-9223372036854775809", "%lld", 1, 8, 0x8000000000000000},
    {"-99999999999999999999", "%ld", 1, 8, 0x8000000000000000},
    {"-5", "%I64d", 1, 8, static_cast<uint64_t>(-5)},
    {"5", "%Id", 1, 8, 5},
    // I before u is the 64-bit modifier, as in the formatter: u's digits.
    {"017", "%Iu", 1, 8, 17},
    {"0x10", "%Iu", 1, 8, 0},
    {"18446744073709551615", "%Iu", 1, 8, kAllOnes},
    {"5", "%jd", 1, 8, 5},
    {"5", "%zd", 1, 8, 5},
    {"5", "%td", 1, 8, 5},
    {"5", "%qd", 1, 8, 5},
    {"5", "%Ld", 1, 8, 5},
    // u, o, x: all ones on overflow; a negated 4-byte value also beyond 2^32.
    {"-5", "%u", 1, 4, 4294967291},
    {"4294967297", "%u", 1, 4, 1},
    {"-4294967296", "%u", 1, 4, 0},
    {"-4294967297", "%u", 1, 4, 0xFFFFFFFF},
    {"99999999999999999999", "%u", 1, 4, 0xFFFFFFFF},
    {"-99999999999999999999", "%u", 1, 4, 0xFFFFFFFF},
    {"-5", "%hu", 1, 2, 0xFFFB},
    {"-99999999999999999999", "%hu", 1, 2, 0xFFFF},
    {"300", "%hhu", 1, 1, 0x2C},
    {"18446744073709551615", "%llu", 1, 8, kAllOnes},
    {"18446744073709551616", "%llu", 1, 8, kAllOnes},
    {"99999999999999999999", "%llu", 1, 8, kAllOnes},
    {"-1", "%llu", 1, 8, kAllOnes},
    {"-18446744073709551615", "%llu", 1, 8, 1},
    {"-99999999999999999999", "%llu", 1, 8, kAllOnes},
    {"12", "%U", 1, 4, 12},
    {"777", "%o", 1, 4, 511},
    {"-10", "%o", 1, 4, 0xFFFFFFF8},
    {"0777", "%O", 1, 4, 511},
    {"2000000000000000000000", "%llo", 1, 8, kAllOnes},
    {"89", "%o", 0, 0, 0},
    {"ff", "%x", 1, 4, 255},
    {"0XfF", "%X", 1, 4, 255},
    {"0x", "%x", 1, 4, 0},
    {"-0x1", "%x", 1, 4, 0xFFFFFFFF},
    {"ffffffffffffffff", "%llx", 1, 8, kAllOnes},
    {"10000000000000000", "%llx", 1, 8, kAllOnes},
    {"1F", "%hhx", 1, 1, 0x1F},
    // i picks its base from the prefix.
    {"0x1F", "%i", 1, 4, 31},
    {"017", "%i", 1, 4, 15},
    {"-0x10", "%i", 1, 4, 0xFFFFFFF0},
    {"08", "%i", 1, 4, 0},
    {"0", "%i", 1, 4, 0},
    {"99", "%i", 1, 4, 99},
    // p stores 8 bytes.
    {"0x7fff0010", "%p", 1, 8, 0x7fff0010},
    {"DEADBEEF", "%P", 1, 8, 0xDEADBEEF},
    // The width counts the sign and the prefix.
    {"12345", "%3d", 1, 4, 123},
    {"-12345", "%3d", 1, 4, 0xFFFFFFF4},
    {"0x1F", "%2x", 1, 4, 0},
    {"0x1F", "%3i", 1, 4, 1},
    {"0x1F", "%1i", 1, 4, 0},
    // Leading whitespace is skipped; no digit ends the scan.
    {" \t\n42", "%d", 1, 4, 42},
    {"x", "%d", 0, 0, 0},
    {"-x", "%d", 0, 0, 0},
    {"-", "%d", -1, 0, 0},
    {"   ", "%d", -1, 0, 0},
};

class IntegerConversion : public testing::TestWithParam<IntegerCase> {};

TEST_P(IntegerConversion, StoresTheValueCutToItsSize)
{
    const IntegerCase &c = GetParam();
    uint8_t slot[16];
    memset(slot, kUntouched, sizeof slot);
    EXPECT_EQ(sscanf_s(c.input, c.format, slot), c.result);
    uint8_t expected[16];
    memset(expected, kUntouched, sizeof expected);
    memcpy(expected, &c.bits, c.bytes); // little-endian: the low bytes first
    for (size_t i = 0; i < sizeof slot; ++i) {
        EXPECT_EQ(slot[i], expected[i]) << "byte " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Table, IntegerConversion, testing::ValuesIn(kIntegerCases));

TEST(IntegerConversion, LeavesTheRestOfTheInputForTheNextConversion)
{
    int first = 0;
    int second = 0;
    char rest[8] = {};
    EXPECT_EQ(sscanf_s("08", "%i%d", &first, &second), 2);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 8);
    EXPECT_EQ(sscanf_s("12345abc", "%3d%d%s", &first, &second, rest, 8u), 3);
    EXPECT_EQ(first, 123);
    EXPECT_EQ(second, 45);
    EXPECT_STREQ(rest, "abc");
}

TEST(IntegerConversion, IBeforeUTakesNoLiteralU)
{
    uint64_t value = 0;
    char next = 0;
    EXPECT_EQ(sscanf_s("5x", "%Iu%c", &value, &next, 1u), 2);
    EXPECT_EQ(value, 5u);
    EXPECT_EQ(next, 'x');
    char wideNext = 0;
    EXPECT_EQ(swscanf_s(L"6y", L"%Iu%c", &value, &wideNext, 1u), 2);
    EXPECT_EQ(value, 6u);
    EXPECT_EQ(wideNext, 'y');
}

TEST(IntegerConversion, SuppressedConversionsTakeNoDestination)
{
    int value = 0;
    EXPECT_EQ(sscanf_s("1 2", "%*d %d", &value), 1);
    EXPECT_EQ(value, 2);
    EXPECT_EQ(sscanf_s("1 2", "%*3d %d", &value), 1);
    EXPECT_EQ(sscanf_s("7", "%*d"), 0);
}

TEST(IntegerConversion, NullDestinationFails)
{
    EXPECT_EQ(sscanf_s("42 ", "%d", static_cast<int *>(nullptr)), -1);
    int value = 0;
    EXPECT_EQ(sscanf_s("1 2 ", "%d %d", &value, static_cast<int *>(nullptr)), -1);
}

} // namespace
