// Builds a format and its arguments from fuzzer input. The arguments form a
// fixed pool of typed slots, passed in this order to every call; the format
// consumes a prefix of them, each conversion (and each '*') agreeing with the
// type of the slot it takes, so the engines never read an argument as a type
// it was not passed as.
#ifndef UVO_FUZZ_FORMAT_FORMAT_INPUT_H
#define UVO_FUZZ_FORMAT_FORMAT_INPUT_H

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <cwchar>
#include <string>

namespace format_fuzz {

enum class Slot { Int, LongLong, String, WideString, Double, LongDouble, Pointer, WideChar };

inline constexpr Slot kSlots[] = {Slot::Int,      Slot::Int,        Slot::LongLong, Slot::Int,
                                  Slot::String,   Slot::Int,        Slot::Double,   Slot::Pointer,
                                  Slot::Int,      Slot::WideString, Slot::Int,      Slot::LongDouble,
                                  Slot::WideChar, Slot::Int,        Slot::String,   Slot::Double};
inline constexpr std::size_t kSlotCount = sizeof kSlots / sizeof kSlots[0];

struct ArgumentPool {
    int ints[7] = {};
    long long longLong = 0;
    const char *strings[2] = {};
    const wchar_t *wideString = nullptr;
    double doubles[2] = {};
    long double longDouble = 0;
    void *pointer = nullptr;
    wint_t wideChar = 0;
};

// Calls fn(format, <every slot in order>).
template <typename Fn> auto CallWithPool(const ArgumentPool &a, const char *format, Fn &&fn)
{
    return fn(format, a.ints[0], a.ints[1], a.longLong, a.ints[2], a.strings[0], a.ints[3], a.doubles[0],
              a.pointer, a.ints[4], a.wideString, a.ints[5], a.longDouble, a.wideChar, a.ints[6],
              a.strings[1], a.doubles[1]);
}

inline const char *PickString(FuzzedDataProvider &in)
{
    static const std::string kLong(300, 'x');
    const char *choices[] = {"", "a", "hello world", "h\xc3\xa9llo", kLong.c_str(), nullptr, "\xff\xfe"};
    return choices[in.ConsumeIntegralInRange<std::size_t>(0, 6)];
}

inline const wchar_t *PickWideString(FuzzedDataProvider &in)
{
    static const std::wstring kLong(300, L'y');
    const wchar_t *choices[] = {L"",           L"w",    L"wide text", L"\u00e9\u20ac",
                                kLong.c_str(), nullptr, L"bad\xd800"};
    return choices[in.ConsumeIntegralInRange<std::size_t>(0, 6)];
}

inline std::string Pick(FuzzedDataProvider &in, std::initializer_list<const char *> choices)
{
    return *(choices.begin() + in.ConsumeIntegralInRange<std::size_t>(0, choices.size() - 1));
}

inline std::string ConversionFor(FuzzedDataProvider &in, Slot slot)
{
    switch (slot) {
    case Slot::Int:
        return Pick(in, {"d", "i", "u", "o", "x", "X", "c", "hd", "hhd", "hu", "hhx", "I32d", "hC", "hc",
                         "Nd", "llc"});
    case Slot::LongLong:
        return Pick(in, {"lld", "llu", "llx", "lX", "I64d", "Id", "zd", "jd", "td", "qd", "Lu", "Zo", "ld"});
    case Slot::String:
        return Pick(in, {"s", "hs", "hS", "lls"});
    case Slot::WideString:
        return Pick(in, {"ls", "ws", "S", "lS", "llS"});
    case Slot::Double:
        return Pick(in, {"f", "e", "g", "E", "G", "F"});
    case Slot::LongDouble:
        return Pick(in, {"Lf", "Le", "qg", "LE"});
    case Slot::Pointer:
        return "p";
    case Slot::WideChar:
        return Pick(in, {"lc", "wc", "C", "llC"});
    }
    return "d";
}

inline std::string Digits(FuzzedDataProvider &in)
{
    return std::to_string(in.ConsumeIntegralInRange<unsigned>(0, in.ConsumeBool() ? 40 : 9999));
}

// Ordinary text: any bytes but '%' (written "%%") and zero.
inline std::string Literal(FuzzedDataProvider &in)
{
    std::string text;
    for (char ch : in.ConsumeRandomLengthString(12)) {
        if (ch == '%') {
            text += "%%";
        } else if (ch != '\0') {
            text += ch;
        }
    }
    return text;
}

struct Generated {
    std::string format;
    ArgumentPool pool;
};

// withMarkers: conversions may carry "{public}" / "{private}" (or a broken
// marker, which makes the format invalid).
inline Generated Generate(FuzzedDataProvider &in, bool withMarkers)
{
    Generated g;
    ArgumentPool &pool = g.pool;
    for (int &value : pool.ints) {
        value = in.ConsumeBool() ? in.ConsumeIntegralInRange(-700, 700) : in.ConsumeIntegral<int>();
    }
    pool.longLong = in.ConsumeIntegral<long long>();
    pool.strings[0] = PickString(in);
    pool.strings[1] = PickString(in);
    pool.wideString = PickWideString(in);
    pool.doubles[0] = in.ConsumeFloatingPoint<double>();
    pool.doubles[1] =
        in.ConsumeBool() ? in.ConsumeProbability<double>() * 1000 : in.ConsumeFloatingPoint<double>();
    pool.longDouble = in.ConsumeFloatingPoint<double>();
    pool.pointer = reinterpret_cast<void *>(in.ConsumeBool() ? 0 : in.ConsumeIntegral<std::uintptr_t>());
    pool.wideChar = in.ConsumeBool() ? 0xD800 : in.ConsumeIntegralInRange<wint_t>(0, 0x10FFFF);

    std::string &f = g.format;
    bool widthStar = false;
    bool precisionStar = false;
    for (std::size_t i = 0; i < kSlotCount && in.remaining_bytes() > 0; ++i) {
        f += Literal(in);
        // An int slot may be the '*' width or precision of the next conversion.
        if (kSlots[i] == Slot::Int && i + 1 < kSlotCount && !precisionStar &&
            in.ConsumeIntegralInRange(0, 3) == 0) {
            (widthStar ? precisionStar : widthStar) = true;
            continue;
        }
        f += '%';
        if (withMarkers && in.ConsumeBool()) {
            f += Pick(in, {"{public}", "{public}", "{private}", "{pub}"});
        }
        for (char flag : std::string("-+ #0")) {
            if (in.ConsumeIntegralInRange(0, 4) == 0) {
                f += flag;
            }
        }
        if (widthStar) {
            f += '*';
        }
        if (in.ConsumeBool()) {
            f += Digits(in);
        }
        if (precisionStar) {
            f += ".*";
        } else if (in.ConsumeBool()) {
            f += '.' + (in.ConsumeBool() ? Digits(in) : std::string());
        }
        f += ConversionFor(in, kSlots[i]);
        widthStar = precisionStar = false;
    }
    // A broken conversion that takes no argument may end the format.
    if (in.ConsumeIntegralInRange(0, 7) == 0) {
        f += Pick(in, {"%", "%5", "%-", "%l", "%n", "%a", "%k", "%.", "%I", "%Iq", "%{"});
    }
    return g;
}

} // namespace format_fuzz

#endif
