// In a locale whose decimal point is a comma, the scanner reads the point the
// formatter writes there, in both engines and for both widths.
#include <uvofyrofw/bounded_format.h>
#include <uvofyrofw/bounded_scan.h>

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

namespace {

constexpr char kLocale[] = "de_DE.UTF-8";

// Builds the locale with localedef into a folder of its own and selects it
// through LOCPATH, so that no installed locale is needed.
class DecimalComma : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // mkdtemp replaces the X's in place, so this must be a writable array.
        char pattern[] = "/tmp/uvo_locale_XXXXXX";
        if (mkdtemp(pattern) == nullptr) {
            return;
        }
        folder_ = pattern;
        const std::string command =
            "localedef -c -i de_DE -f UTF-8 " + folder_ + "/" + kLocale + " >/dev/null 2>&1";
        // The exit status is dropped because SetUp's check on setlocale decides whether a usable
        // locale came out.
        static_cast<void>(std::system(command.c_str()));
        // This must come before SetUp, since setlocale looks in LOCPATH for the folder just built.
        setenv("LOCPATH", folder_.c_str(), 1);
    }

    static void TearDownTestSuite()
    {
        unsetenv("LOCPATH");
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }

    void SetUp() override
    {
        ASSERT_NE(setlocale(LC_ALL, kLocale), nullptr) << "localedef could not build " << kLocale;
        ASSERT_STREQ(localeconv()->decimal_point, ",");
    }

    // The locale belongs to the whole process; without this reset, later tests would also see a
    // comma.
    void TearDown() override { setlocale(LC_ALL, "C"); }

    // Static because the suite's setup and teardown run without a fixture object.
    static inline std::string folder_;
};

TEST_F(DecimalComma, TheFormatterWritesAComma)
{
    // In the last row -2.25 is a tie and rounds to the even digit, 2,2; the sign and zeros then
    // fill the width of 8, giving -00002,2.
    const struct {
        const char *format;
        double value;
        const char *text;
    } cases[] = {{"%.2f", 2.75, "2,75"},
                 {"%g", 0.5, "0,5"},
                 {"%E", 1.5, "1,500000E+00"},
                 {"%+08.1f", -2.25, "-00002,2"}};
    for (const auto &c : cases) {
        char text[32];
        ASSERT_EQ(sprintf_s(text, sizeof text, c.format, c.value), static_cast<int>(strlen(c.text)))
            << c.format;
        EXPECT_STREQ(text, c.text) << c.format;
        // The formats and texts are plain ASCII, so widening them character by character keeps
        // their meaning.
        const std::wstring format(c.format, c.format + strlen(c.format));
        wchar_t wide[32];
        ASSERT_EQ(swprintf_s(wide, 32, format.c_str(), c.value), static_cast<int>(strlen(c.text)))
            << c.format;
        EXPECT_EQ(std::wstring(wide), std::wstring(c.text, c.text + strlen(c.text))) << c.format;
    }
}

TEST_F(DecimalComma, ByteEngineCollectsTheComma)
{
    double value = 0;
    EXPECT_EQ(sscanf_s("2,75", "%lf", &value), 1);
    EXPECT_EQ(value, 2.75);
    float single = 0;
    EXPECT_EQ(sscanf_s("-1,5e1", "%f", &single), 1);
    EXPECT_EQ(single, -15.0f);
}

TEST_F(DecimalComma, AFullStopEndsTheNumber)
{
    double value = 0;
    char rest[8] = {};
    // The number ends before the point, so %lf stores 2 and %s takes up the rest from there. The
    // 8u is the element count for rest.
    EXPECT_EQ(sscanf_s("2.75", "%lf%s", &value, rest, 8u), 2);
    EXPECT_EQ(value, 2.0);
    EXPECT_STREQ(rest, ".75");
}

TEST_F(DecimalComma, WideEngineCollectsTheComma)
{
    double value = 0;
    EXPECT_EQ(swscanf_s(L"2,75", L"%lf", &value), 1);
    EXPECT_EQ(value, 2.75);
    float single = 0;
    EXPECT_EQ(swscanf_s(L"0,25", L"%f", &single), 1);
    EXPECT_EQ(single, 0.25f);
}

TEST_F(DecimalComma, WhatTheFormatterWritesReadsBack)
{
    char text[64];
    // Seventeen significant digits are enough to identify any double, so the exact comparison
    // below holds despite the decimal text in between.
    ASSERT_GT(sprintf_s(text, sizeof text, "%.17g", 0.1), 0);
    double value = 0;
    EXPECT_EQ(sscanf_s(text, "%lf", &value), 1);
    EXPECT_EQ(value, 0.1);
}

} // namespace
