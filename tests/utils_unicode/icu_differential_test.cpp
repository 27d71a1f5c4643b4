// On valid input the lenient conversions must agree exactly with ICU's
// strict ones: lengths and every unit and byte, through the public
// functions and through every conversion path this processor has.
#include <uvofyrofw/unicode_conversion.h>

#include "conversion_paths.h"
#include "text_samples.h"

#include <gtest/gtest.h>
#include <unicode/ustring.h>

#include <random>
#include <string>
#include <vector>

namespace {

// Asks ICU for the length first, with no buffer, then converts into a string of just that size.
// Malformed input fails the expectation, so callers must pass well-formed UTF-8.
std::u16string IcuToUtf16(const std::string &utf8)
{
    UErrorCode status = U_ZERO_ERROR;
    int32_t units = 0;
    u_strFromUTF8(nullptr, 0, &units, utf8.data(), static_cast<int32_t>(utf8.size()), &status);
    std::u16string out(static_cast<size_t>(units), u'\0');
    // For non-empty text the length call ends with a buffer overflow status, and ICU does nothing
    // when entered with a failed status, so it must be cleared first.
    status = U_ZERO_ERROR;
    u_strFromUTF8(reinterpret_cast<UChar *>(&out[0]), units, nullptr, utf8.data(),
                  static_cast<int32_t>(utf8.size()), &status);
    EXPECT_TRUE(U_SUCCESS(status)) << u_errorName(status);
    return out;
}

std::string IcuToUtf8(const std::u16string &utf16)
{
    UErrorCode status = U_ZERO_ERROR;
    int32_t bytes = 0;
    const auto *units = reinterpret_cast<const UChar *>(utf16.data());
    u_strToUTF8(nullptr, 0, &bytes, units, static_cast<int32_t>(utf16.size()), &status);
    std::string out(static_cast<size_t>(bytes), '\0');
    status = U_ZERO_ERROR;
    // The capacity leaves no place for a terminating zero; ICU reports that as a warning, which
    // U_SUCCESS accepts. An unpaired surrogate is an error and fails the expectation.
    u_strToUTF8(&out[0], bytes, nullptr, units, static_cast<int32_t>(utf16.size()), &status);
    EXPECT_TRUE(U_SUCCESS(status)) << u_errorName(status);
    return out;
}

// Every code point but U+0000 and the surrogates, in order.
std::u16string EveryCodePoint()
{
    std::u16string all;
    for (char32_t cp = 1; cp <= 0x10FFFF; ++cp) {
        // Surrogates have no valid UTF-8 form, so ICU would refuse the text. Zero is left out by
        // starting at 1, since the ToZero walks would stop at it.
        if (cp < 0xD800 || cp > 0xDFFF) {
            all += unicode_model::UnitsOf(cp);
        }
    }
    return all;
}

// The texts both checks run over: code points of every kind mixed one by
// one and in runs, and real prose.
std::vector<std::u16string> ValidTexts()
{
    std::mt19937 random(1224);
    std::vector<std::u16string> texts;
    for (int round = 0; round < 1500; ++round) {
        // Lengths run from 1 to 97 and start again. As 97 is odd, a length meets the other run
        // setting next time: rounds 0 and 97 both ask for 1 code point, with longest runs of 1 and
        // 24.
        const size_t codePoints = static_cast<size_t>(round % 97) + 1;
        texts.push_back(text_samples::RunsOfText(random, codePoints, round % 2 == 0 ? 1 : 24));
    }
    for (const std::string &prose : text_samples::Prose()) {
        // ICU does this conversion, so that the input does not come from the code under test.
        texts.push_back(IcuToUtf16(prose));
    }
    return texts;
}

TEST(IcuDifferential, ValidTextConvertsAlike)
{
    for (const std::u16string &text16 : ValidTexts()) {
        const std::string text8 = IcuToUtf8(text16);
        ASSERT_EQ(ZETO::Str16ToStr8(text16), text8);
        ASSERT_TRUE(ZETO::Str8ToStr16(text8) == IcuToUtf16(text8));
        ASSERT_EQ(ZETO::Utf16ToUtf8Length(text16.data(), text16.size()), static_cast<int>(text8.size()));
        ASSERT_EQ(ZETO::Utf8ToUtf16Length(text8.data(), text8.size()), static_cast<int>(text16.size()));
    }
}

TEST(IcuDifferential, EveryCodePointConvertsAlike)
{
    // One string of 2,160,639 units: 63,487 for the code points below U+10000 and two for each of
    // the 1,048,576 from there on.
    const std::u16string all = EveryCodePoint();
    const std::string all8 = IcuToUtf8(all);
    EXPECT_EQ(ZETO::Str16ToStr8(all), all8);
    EXPECT_TRUE(ZETO::Str8ToStr16(all8) == IcuToUtf16(all8));
}

TEST(IcuDifferential, EveryPathConvertsAlike)
{
    std::vector<std::u16string> texts = ValidTexts();
    texts.push_back(EveryCodePoint());
    for (const conversion_paths::Path &path : conversion_paths::Paths()) {
        SCOPED_TRACE(path.name);
        for (const std::u16string &text16 : texts) {
            const std::string text8 = IcuToUtf8(text16);
            const auto *bytes = reinterpret_cast<const uint8_t *>(text8.data());
            // Checked before the buffer is made: the output gets exactly text16.size() units, with
            // no spare room.
            ASSERT_EQ(path.countUnits(bytes, bytes + text8.size()).units, text16.size());
            std::u16string units(text16.size(), u'\0');
            const uint8_t *in = bytes;
            char16_t *out = &units[0];
            // The stop is not looked at: a walk that ends early leaves zeros at the end of units,
            // and the comparison below fails.
            path.convertUtf8ToZero(in, bytes + text8.size(), out, out + units.size());
            ASSERT_TRUE(units == IcuToUtf16(text8));

            ASSERT_EQ(path.countBytes(text16.data(), text16.data() + text16.size()), text8.size());
            std::string converted(text8.size(), '\0');
            const char16_t *from = text16.data();
            auto *to = reinterpret_cast<unsigned char *>(&converted[0]);
            path.convertUtf16ToZero(from, text16.data() + text16.size(), to, to + converted.size());
            ASSERT_EQ(converted, text8);
        }
    }
}

} // namespace
