// The conversion directive after a '%': width, modifiers and the
// conversion character. Shared by both engines and by the destination
// clearing of empty input.
#ifndef UVOFYROFW_BOUNDS_CHECK_INPUT_SCAN_DIRECTIVE_H
#define UVOFYROFW_BOUNDS_CHECK_INPUT_SCAN_DIRECTIVE_H

#include <cstdint>

#include <bounds_check_internal/format_grammar.h>

namespace uvo::scan {

enum class SizeCategory : uint8_t { Char, Short, Int, Long, LongLong };
enum class DestWidth : uint8_t { Unset, Narrow, Wide };

struct ScanDirective {
    uint32_t width = 0;
    bool widthSet = false;
    SizeCategory size = SizeCategory::Int;
    bool is64 = false;
    DestWidth dest = DestWidth::Unset;
    bool suppress = false;
    long conv = 0;  // the conversion character as written
    long lower = 0; // the same with ASCII letters lowered
};

enum class DirectiveResult { Ok, Invalid, FormatEnd };

template <typename CharT> constexpr long FormatCode(CharT c)
{
    return sizeof(CharT) == 1 ? static_cast<long>(static_cast<unsigned char>(c))
                              : static_cast<long>(static_cast<uint32_t>(c));
}

inline bool IsDecimalDigit(long ch)
{
    return ch >= '0' && ch <= '9';
}

// Parses the directive that starts at fmt (just after '%') and leaves
// fmt after its conversion character. Inlined, the directive's fields
// stay in registers for the conversion that follows.
template <typename CharT>
__attribute__((always_inline)) inline DirectiveResult ParseScanDirective(const CharT *&fmt,
                                                                         ScanDirective &directive)
{
    directive = ScanDirective{};
    // The usual order puts '*' ahead of the width; it is taken there too.
    if (*fmt == '*') {
        directive.suppress = true;
        ++fmt;
    }
    for (; IsDecimalDigit(FormatCode(*fmt)); ++fmt) {
        if (directive.width > uvo::format::kDigitLimit) {
            return DirectiveResult::Invalid;
        }
        directive.width = directive.width * 10 + static_cast<uint32_t>(*fmt - '0');
        directive.widthSet = true;
    }
    for (;; ++fmt) {
        switch (FormatCode(*fmt)) {
        case '*':
            directive.suppress = true;
            continue;
        case 'h':
            if (directive.size != SizeCategory::Char) {
                directive.size = static_cast<SizeCategory>(static_cast<uint8_t>(directive.size) - 1);
            }
            directive.dest = DestWidth::Narrow;
            continue;
        case 'l':
            directive.is64 = true;
            if (fmt[1] == 'l') {
                ++fmt;
                directive.size = SizeCategory::LongLong;
            } else {
                directive.size = SizeCategory::Long;
                directive.dest = DestWidth::Wide;
            }
            continue;
        case 'L':
        case 'j':
        case 'q':
        case 't':
        case 'z':
            directive.size = SizeCategory::LongLong;
            directive.is64 = true;
            continue;
        case 'w':
            directive.dest = DestWidth::Wide;
            continue;
        case 'F':
        case 'N':
            continue;
        case 'I':
            if (fmt[1] == '6' && fmt[2] == '4') {
                fmt += 2;
                directive.is64 = true;
                continue;
            }
            if (fmt[1] == '3' && fmt[2] == '2') {
                fmt += 2;
                continue;
            }
            // The formatter's rule: 'I' before an integer conversion is
            // the 64-bit modifier; any other 'I' is the conversion itself.
            directive.is64 = true;
            if (uvo::format::IsIntegerTypeAfterI(FormatCode(fmt[1]))) {
                continue;
            }
            break;
        default:
            break;
        }
        break;
    }
    if (*fmt == 0) {
        return DirectiveResult::FormatEnd;
    }
    directive.conv = FormatCode(*fmt++);
    directive.lower =
        (directive.conv >= 'A' && directive.conv <= 'Z') ? directive.conv + ('a' - 'A') : directive.conv;
    if ((directive.conv == 'C' || directive.conv == 'S') && directive.dest == DestWidth::Unset) {
        directive.dest = DestWidth::Wide;
    }
    return DirectiveResult::Ok;
}

} // namespace uvo::scan

#endif
