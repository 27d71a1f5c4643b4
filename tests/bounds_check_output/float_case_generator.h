// Generated floating-point directives and values for the differential tests
// of the engines' float conversions against glibc's snprintf: random bit
// patterns, subnormals, powers of ten and their neighbours, halfway cases,
// zeros, infinities and NaNs of both signs, with every flag, widths and
// precisions on both sides of the engines' own-digits limit.
#ifndef UVO_TESTS_BOUNDS_CHECK_OUTPUT_FLOAT_CASE_GENERATOR_H
#define UVO_TESTS_BOUNDS_CHECK_OUTPUT_FLOAT_CASE_GENERATOR_H

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>

struct FloatCase {
    std::string directive; // one conversion, without "%{public}"
    int width = 0;         // 0 when none is written
    int precision = -1;    // -1 when none is written
    double value = 0;
};

// The number of cases a differential run checks: UVO_FLOAT_CASES when set
// (the documented full run uses 10 million), else the given smoke size.
inline long FloatCaseCount(long smoke)
{
    const char *count = std::getenv("UVO_FLOAT_CASES");
    return count != nullptr ? std::strtol(count, nullptr, 10) : smoke;
}

class FloatCaseGenerator {
public:
    explicit FloatCaseGenerator(std::uint64_t seed) : rng_(seed) {}

    FloatCase Next()
    {
        FloatCase c;
        c.directive = "%";
        for (const char flag : {'-', '+', ' ', '0', '#'}) {
            if (Percent() < (flag == '#' ? 10 : 25)) {
                c.directive += flag;
            }
        }
        if (Percent() < 50) {
            c.width = Percent() < 90 ? Below(30) : Below(600);
            c.directive += std::to_string(c.width);
        }
        if (Percent() < 75) {
            const int pick = Percent();
            c.precision = pick < 60 ? Below(20) : pick < 90 ? Below(160) : Below(400);
            c.directive += "." + std::to_string(c.precision);
        }
        c.directive += "fFeEgG"[Below(6)];
        c.value = Value(c.precision < 0 ? 6 : c.precision);
        return c;
    }

private:
    int Percent() { return Below(100); }
    int Below(int n) { return static_cast<int>(rng_() % static_cast<std::uint64_t>(n)); }

    double Value(int precision)
    {
        const int kind = Percent();
        const double sign = (rng_() & 1) != 0 ? -1.0 : 1.0;
        if (kind < 40) { // random bits: every exponent, subnormals and NaNs among them
            const std::uint64_t bits = rng_();
            double value;
            std::memcpy(&value, &bits, sizeof value);
            return value;
        }
        if (kind < 50) { // subnormals
            const std::uint64_t bits = (rng_() >> 12) | (rng_() & (std::uint64_t{1} << 63));
            double value;
            std::memcpy(&value, &bits, sizeof value);
            return value;
        }
        if (kind < 65) { // powers of ten and their neighbours
            const double power = std::pow(10.0, Below(631) - 323);
            const int step = Below(3);
            return sign * (step == 0   ? power
                           : step == 1 ? std::nextafter(power, 0.0)
                                       : std::nextafter(power, HUGE_VAL));
        }
        if (kind < 85) { // halfway cases: an odd multiple of 2^-k near the rounding position
            const int k = 1 + Below(precision < 40 ? precision * 4 + 4 : 160);
            const double odd = static_cast<double>((rng_() % 100000) * 2 + 1);
            return sign * std::ldexp(odd, -k);
        }
        if (kind < 92) { // small integers and their halves
            return sign * static_cast<double>(Below(2000)) / 2.0;
        }
        switch (Below(4)) {
        case 0:
            return sign * 0.0;
        case 1:
            return sign * std::numeric_limits<double>::infinity();
        case 2:
            return sign * std::numeric_limits<double>::quiet_NaN();
        default:
            return sign *
                   (Percent() < 50 ? std::numeric_limits<double>::max() : std::numeric_limits<double>::min());
        }
    }

    std::mt19937_64 rng_;
};

#endif
