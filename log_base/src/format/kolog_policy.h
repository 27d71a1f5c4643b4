// What the log formatter does differently from the bounded byte engine:
// privacy markers, unlimited '*' values, fixed-width pointers, eager wide
// characters and floating point without heap buffers.
#ifndef UVOFYROFW_LOG_BASE_FORMAT_KOLOG_POLICY_H
#define UVOFYROFW_LOG_BASE_FORMAT_KOLOG_POLICY_H

#include <cstddef>
#include <cstdint>

#include <bounds_check_internal/float_conversion.h>
#include <bounds_check_internal/format_engine.h>

namespace uvo::format {

// Whether text begins with prefix; stops at the first difference, so never
// reads past the end of text. The length is known at compile time, so the
// comparison unrolls.
template <std::size_t N> constexpr bool StartsWith(const char *text, const char (&prefix)[N])
{
    for (std::size_t i = 0; i + 1 < N; ++i) {
        if (text[i] != prefix[i]) {
            return false;
        }
    }
    return true;
}

template <bool PrivacyOn> struct KologPolicy {
    static constexpr bool kBoundedStars = false;
    static constexpr bool kCutLongStrings = false;
    static constexpr bool kEagerWideChar = true;
    static constexpr PointerStyle kPointerStyle = PointerStyle::UpperSixteenDigits;

    // p is at the '%'. "{public}" and "{private}" are passed over; any other
    // text after '{' stays and makes the format invalid.
    static void BeginConversion(const char *&p, Conversion &conv)
    {
        bool isPrivate = true;
        if (p[1] == '{') {
            if (StartsWith(p + 1, "{public}")) {
                p += 8;
                isPrivate = false;
            } else if (StartsWith(p + 1, "{private}")) {
                p += 9;
            }
        }
        conv.isPrivate = PrivacyOn && isPrivate;
    }

    // Formats in a fixed 513-byte buffer; a conversion whose text may not fit
    // in it, or whose directive as written (markers left out) exceeds 15
    // characters, writes nothing. The precision limit keeps the precision
    // plus the text overhead inside an int.
    [[gnu::noinline]] static WriteStatus FormatFloating(OutputCursor<char> &out, const Conversion &conv,
                                                        const char *convStart, const char *convEnd,
                                                        const FloatValue &value)
    {
        constexpr std::int64_t kIntRange = std::int64_t{1} << 31;
        constexpr std::size_t kLongestDirective = 15;
        const std::int64_t precision = SizingPrecision(conv);
        const std::int64_t overhead = TextOverhead(value);
        if (precision >= kIntRange - overhead) {
            return WriteStatus::Ok;
        }
        const std::int64_t least = precision + overhead;
        const std::int64_t needed = conv.width > least ? conv.width : least;
        if (needed >= 512) {
            return WriteStatus::Ok;
        }
        // The directive as written: '%' and the text after the nearest '%'
        // or '}' up to the conversion character.
        const char *body = convEnd;
        while (body > convStart && body[-1] != '%' && body[-1] != '}') {
            --body;
        }
        const auto writtenLength = static_cast<std::size_t>(convEnd - body) + 2;
        if (writtenLength > kLongestDirective) {
            return WriteStatus::Ok;
        }
        DirectFloat text;
        if (!value.isLong && ConvertFloatDirectly(conv, value.value, text)) {
            return WriteFloatField(out, conv, text);
        }
        char buffer[513];
        const int n = DelegateFloat(buffer, sizeof buffer, conv, value);
        if (n < 0 || static_cast<std::size_t>(n) >= sizeof buffer) {
            return WriteStatus::Ok;
        }
        return out.Append(buffer, static_cast<std::size_t>(n));
    }
};

} // namespace uvo::format

#endif
