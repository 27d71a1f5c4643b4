// On valid input the lenient conversions must agree exactly with ICU's
// strict ones: lengths and every unit and byte.
#include <uvofyrofw/unicode_conversion.h>

#include <gtest/gtest.h>
#include <unicode/ustring.h>

#include <random>
#include <string>

namespace {

std::u16string IcuToUtf16(const std::string &utf8)
{
    UErrorCode status = U_ZERO_ERROR;
    int32_t units = 0;
    // First pass with no buffer, to learn the length. ICU reports that as a buffer overflow, and
    // its functions do nothing when they are given a failed status, so the status has to be reset
    // before the second pass.
    u_strFromUTF8(nullptr, 0, &units, utf8.data(), static_cast<int32_t>(utf8.size()), &status);
    std::u16string out(static_cast<size_t>(units), u'\0');
    status = U_ZERO_ERROR;
    // The capacity is exactly the length, which leaves no room for a terminator. ICU answers with
    // a warning, and U_SUCCESS accepts warnings.
    u_strFromUTF8(reinterpret_cast<UChar *>(&out[0]), units, nullptr, utf8.data(),
                  static_cast<int32_t>(utf8.size()), &status);
    EXPECT_TRUE(U_SUCCESS(status)) << u_errorName(status);
    return out;
}

// Works in the same two passes. ICU refuses unpaired surrogates, so a faulty generator would show
// up here as a failed status.
std::string IcuToUtf8(const std::u16string &utf16)
{
    UErrorCode status = U_ZERO_ERROR;
    int32_t bytes = 0;
    const auto *units = reinterpret_cast<const UChar *>(utf16.data());
    u_strToUTF8(nullptr, 0, &bytes, units, static_cast<int32_t>(utf16.size()), &status);
    std::string out(static_cast<size_t>(bytes), '\0');
    status = U_ZERO_ERROR;
    u_strToUTF8(&out[0], bytes, nullptr, units, static_cast<int32_t>(utf16.size()), &status);
    EXPECT_TRUE(U_SUCCESS(status)) << u_errorName(status);
    return out;
}

// Valid UTF-16 of code points drawn from every encoded length and from the
// edges of the surrogate range (never U+0000, which ends the string forms).
std::u16string RandomText(std::mt19937 &random, size_t codePoints)
{
    static const char32_t kEdges[] = {1,      0x7F,   0x80,   0x7FF,   0x800,   0xD7FF,
                                      0xE000, 0xFFFD, 0xFFFF, 0x10000, 0x10FFFF};
    // The five kinds are equally likely. Drawing from the whole range at once would yield
    // four-byte characters nearly every time.
    std::uniform_int_distribution<int> kind(0, 4);
    std::u16string out;
    for (size_t i = 0; i < codePoints; ++i) {
        char32_t cp;
        switch (kind(random)) {
        case 0:
            cp = std::uniform_int_distribution<char32_t>(1, 0x7F)(random);
            break;
        case 1:
            cp = std::uniform_int_distribution<char32_t>(0x80, 0x7FF)(random);
            break;
        case 2:
            // Draws from a range that is 0x800 too short, then moves everything from 0xD800 up
            // past the surrogates: 0xD7FF stays, 0xD800 becomes 0xE000 and 0xF7FF becomes 0xFFFF.
            cp = std::uniform_int_distribution<char32_t>(0x800, 0xFFFF - 0x800)(random);
            cp = cp >= 0xD800 ? cp + 0x800 : cp;
            break;
        case 3:
            cp = std::uniform_int_distribution<char32_t>(0x10000, 0x10FFFF)(random);
            break;
        default:
            cp = kEdges[std::uniform_int_distribution<size_t>(0, sizeof kEdges / sizeof *kEdges - 1)(random)];
        }
        if (cp <= 0xFFFF) {
            out.push_back(static_cast<char16_t>(cp));
        } else {
            // The offset above 0x10000 is split into two halves of ten bits. For U+1F600 it is
            // 0xF600, which gives 0xD800 + 0x3D = 0xD83D and 0xDC00 + 0x200 = 0xDE00.
            out.push_back(static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF)));
        }
    }
    return out;
}

TEST(IcuDifferential, ValidTextConvertsAlike)
{
    // A fixed seed repeats the same texts in each run, so the round number printed on failure is
    // enough to find the input again.
    std::mt19937 random(1224);
    for (int round = 0; round < 3000; ++round) {
        // Lengths run from 1 to 97 code points and are never 0, because Utf16ToUtf8Length returns
        // -1 for an empty input.
        const std::u16string text16 = RandomText(random, static_cast<size_t>(round % 97) + 1);
        const std::string text8 = IcuToUtf8(text16);
        ASSERT_EQ(ZETO::Str16ToStr8(text16), text8) << round;
        ASSERT_TRUE(ZETO::Str8ToStr16(text8) == IcuToUtf16(text8)) << round;
        ASSERT_EQ(ZETO::Utf16ToUtf8Length(text16.data(), text16.size()), static_cast<int>(text8.size()));
        ASSERT_EQ(ZETO::Utf8ToUtf16Length(text8.data(), text8.size()), static_cast<int>(text16.size()));
    }
}

TEST(IcuDifferential, EveryCodePointConvertsAlike)
{
    // One long text rather than a call per code point, so that characters are also converted next
    // to their neighbours. It starts at 1 because the string forms stop at a zero.
    std::u16string all;
    for (char32_t cp = 1; cp <= 0x10FFFF; ++cp) {
        if (cp >= 0xD800 && cp <= 0xDFFF) {
            continue;
        }
        if (cp <= 0xFFFF) {
            all.push_back(static_cast<char16_t>(cp));
        } else {
            all.push_back(static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10)));
            all.push_back(static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF)));
        }
    }
    const std::string all8 = IcuToUtf8(all);
    EXPECT_EQ(ZETO::Str16ToStr8(all), all8);
    EXPECT_TRUE(ZETO::Str8ToStr16(all8) == IcuToUtf16(all8));
}

} // namespace
