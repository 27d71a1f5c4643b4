// The conversion specification after a '%': width, modifiers and the
// conversion character. Shared by both engines and by the destination
// clearing of empty input.
#ifndef UVOFYROFW_INPUT_SCAN_SPEC_H
#define UVOFYROFW_INPUT_SCAN_SPEC_H

#include <cstdint>

namespace uvo_input {

enum class SizeCategory : uint8_t { Char, Short, Int, Long, LongLong };
enum class DestWidth : uint8_t { Unset, Narrow, Wide };

struct ScanSpec {
    uint32_t width = 0;
    bool widthSet = false;
    SizeCategory size = SizeCategory::Int;
    bool is64 = false;
    DestWidth dest = DestWidth::Unset;
    bool suppress = false;
    long conv = 0;  // the conversion character as written
    long lower = 0; // the same with ASCII letters lowered
};

enum class SpecResult { Ok, Invalid, FormatEnd };

// A further width digit is taken only while the width is at most this, so
// that the width stays below 2^31.
constexpr uint32_t kWidthDigitLimit = 21474836;

template <typename CharT> constexpr long FormatCode(CharT c)
{
    return sizeof(CharT) == 1 ? static_cast<long>(static_cast<unsigned char>(c))
                              : static_cast<long>(static_cast<uint32_t>(c));
}

inline bool IsDecimalDigit(long ch)
{
    return ch >= '0' && ch <= '9';
}

// Parses the specification that starts at fmt (just after '%') and leaves
// fmt after its conversion character. Inlined, the specification's fields
// stay in registers for the conversion that follows.
template <typename CharT>
__attribute__((always_inline)) inline SpecResult ParseScanSpec(const CharT *&fmt, ScanSpec &spec)
{
    spec = ScanSpec{};
    // The usual order puts '*' ahead of the width; it is taken there too.
    if (*fmt == '*') {
        spec.suppress = true;
        ++fmt;
    }
    for (; IsDecimalDigit(FormatCode(*fmt)); ++fmt) {
        if (spec.width > kWidthDigitLimit) {
            return SpecResult::Invalid;
        }
        spec.width = spec.width * 10 + static_cast<uint32_t>(*fmt - '0');
        spec.widthSet = true;
    }
    for (;; ++fmt) {
        switch (FormatCode(*fmt)) {
        case '*':
            spec.suppress = true;
            continue;
        case 'h':
            if (spec.size != SizeCategory::Char) {
                spec.size = static_cast<SizeCategory>(static_cast<uint8_t>(spec.size) - 1);
            }
            spec.dest = DestWidth::Narrow;
            continue;
        case 'l':
            spec.is64 = true;
            if (fmt[1] == 'l') {
                ++fmt;
                spec.size = SizeCategory::LongLong;
            } else {
                spec.size = SizeCategory::Long;
                spec.dest = DestWidth::Wide;
            }
            continue;
        case 'L':
        case 'j':
        case 'q':
        case 't':
        case 'z':
            spec.size = SizeCategory::LongLong;
            spec.is64 = true;
            continue;
        case 'w':
            spec.dest = DestWidth::Wide;
            continue;
        case 'F':
        case 'N':
            continue;
        case 'I':
            if (fmt[1] == '6' && fmt[2] == '4') {
                fmt += 2;
                spec.is64 = true;
                continue;
            }
            if (fmt[1] == '3' && fmt[2] == '2') {
                fmt += 2;
                continue;
            }
            spec.is64 = true;
            switch (FormatCode(fmt[1])) {
            case 'X':
            case 'd':
            case 'i':
            case 'o':
            case 'x':
                continue;
            default:
                break;
            }
            break;
        default:
            break;
        }
        break;
    }
    if (*fmt == 0) {
        return SpecResult::FormatEnd;
    }
    spec.conv = FormatCode(*fmt++);
    spec.lower = (spec.conv >= 'A' && spec.conv <= 'Z') ? spec.conv + ('a' - 'A') : spec.conv;
    if ((spec.conv == 'C' || spec.conv == 'S') && spec.dest == DestWidth::Unset) {
        spec.dest = DestWidth::Wide;
    }
    return SpecResult::Ok;
}

} // namespace uvo_input

#endif
