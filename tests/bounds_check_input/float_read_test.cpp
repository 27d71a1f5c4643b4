// Floating-point fields read the value strtod gives for the same text, bit
// for bit: generated decimal texts of every length and exponent, halfway
// cases between neighbouring doubles, and values beyond the range.
#include <uvofyrofw/bounded_scan.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

namespace {

std::string GeneratedText(std::mt19937_64 &rng)
{
    char text[64];
    const int kind = static_cast<int>(rng() % 4);
    if (kind == 0) { // a double printed with 1 to 25 significant digits
        const std::uint64_t bits = rng();
        double value;
        std::memcpy(&value, &bits, sizeof value);
        if (!std::isfinite(value)) {
            value = 1.0;
        }
        std::snprintf(text, sizeof text, "%.*e", static_cast<int>(rng() % 25), value);
    } else if (kind == 1) { // the midpoint of two neighbouring doubles
        const double low = std::ldexp(static_cast<double>(rng() >> 11), static_cast<int>(rng() % 200) - 100);
        std::snprintf(text, sizeof text, "%.40g", low + (std::nextafter(low, HUGE_VAL) - low) / 2);
    } else if (kind == 2) { // digits, a point and an exponent of any size
        std::string digits = std::to_string(rng() % 1000000000) + "." + std::to_string(rng());
        digits += "e" + std::to_string(static_cast<int>(rng() % 700) - 350);
        std::snprintf(text, sizeof text, "%s%s", (rng() & 1) != 0 ? "-" : "", digits.c_str());
    } else { // plain integers and fractions
        std::snprintf(text, sizeof text, "%llu.%llu", static_cast<unsigned long long>(rng() % 100000),
                      static_cast<unsigned long long>(rng() % 1000));
    }
    return text;
}

TEST(FloatRead, StoresWhatStrtodGives)
{
    std::mt19937_64 rng(20261224);
    for (int i = 0; i < 200000; ++i) {
        const std::string text = GeneratedText(rng);
        double ours = 0;
        ASSERT_EQ(sscanf_s(text.c_str(), "%lf", &ours), 1) << text;
        const double theirs = std::strtod(text.c_str(), nullptr);
        ASSERT_EQ(std::memcmp(&ours, &theirs, sizeof ours), 0) << text;
    }
}

TEST(FloatRead, OutOfRangeTextsGiveStrtodsInfinitiesAndZeros)
{
    for (const char *text : {"1e400", "-1e400", "1e-400", "-1e-400", "4.9e-324", "2.4e-324", "1.8e308"}) {
        double ours = 1;
        ASSERT_EQ(sscanf_s(text, "%lf", &ours), 1) << text;
        const double theirs = std::strtod(text, nullptr);
        EXPECT_EQ(std::memcmp(&ours, &theirs, sizeof ours), 0) << text;
    }
}

} // namespace
