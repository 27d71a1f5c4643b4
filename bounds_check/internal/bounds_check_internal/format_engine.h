// The printf engine shared by the byte, wide and privacy-aware formatters:
// one pass over the format through the state table, integer, character and
// string conversions done here, floating point handed to the policy.
//
// A Policy supplies what differs between the formatters:
//   kBoundedStars     '*' values above kStarLimit are format errors and
//                     digits after a '*' leave its value unchanged; otherwise
//                     '*' values are unlimited and digits extend them
//   kCutLongStrings   a byte string of 2^31 bytes or more is taken as empty
//   kEagerWideChar    a wide character is converted to multibyte when read;
//                     one the locale rejects makes the conversion write nothing
//   kPointerStyle     how %p looks
//   BeginConversion   reads markers after '%' and decides isPrivate
//   FormatFloating    the floating-point conversion
#ifndef UVOFYROFW_BOUNDS_CHECK_INTERNAL_FORMAT_ENGINE_H
#define UVOFYROFW_BOUNDS_CHECK_INTERNAL_FORMAT_ENGINE_H

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <cwchar>
#include <type_traits>

#include <uvofyrofw/bounded_types.h>

#include <bounds_check_internal/float_conversion.h>
#include <bounds_check_internal/format_grammar.h>
#include <bounds_check_internal/format_output.h>
#include <bounds_check_internal/integer_digits.h>

namespace uvo::format {

enum class EngineStatus { Ok, FormatError, Full };

enum class PointerStyle {
    LowerPrefixedOrNil, // "0x" and lower-case digits; a null pointer is "(nil)"
    UpperSixteenDigits, // 16 upper-case digits; "0X" only with '#'
};

// The text of one conversion before padding: ASCII, multibyte or wide.
struct ConvertedText {
    const char *narrow = nullptr;
    const wchar_t *wide = nullptr;
    std::size_t length = 0; // in elements of its own kind
    bool ascii = false;
};

inline constexpr char kPrivateText[] = "<private>";

template <typename CharT, typename Policy> class FormatEngine {
public:
    FormatEngine(OutputCursor<CharT> &out, va_list args) : out_(out) { va_copy(args_, args); }
    ~FormatEngine() { va_end(args_); }
    FormatEngine(const FormatEngine &) = delete;
    FormatEngine &operator=(const FormatEngine &) = delete;

    // Outside a conversion only '%' changes the state (the table's Normal
    // and Type columns), so ordinary text is copied in runs up to the next
    // '%'; each conversion is then read through the state table.
    [[gnu::always_inline]] EngineStatus Run(const CharT *format)
    {
        const CharT *p = format;
        while (*p != 0) {
            if (*p != '%') {
                const CharT *run = p;
                do {
                    ++p;
                } while (*p != 0 && *p != '%');
                if (out_.Append(run, static_cast<std::size_t>(p - run)) != WriteStatus::Ok) {
                    return EngineStatus::Full;
                }
                continue;
            }
            const EngineStatus status = RunConversion(p);
            if (status != EngineStatus::Ok) {
                return status;
            }
        }
        return EngineStatus::Ok;
    }

private:
    static constexpr bool kWideOutput = std::is_same_v<CharT, wchar_t>;

    static EngineStatus FromWrite(WriteStatus status)
    {
        switch (status) {
        case WriteStatus::Ok:
            return EngineStatus::Ok;
        case WriteStatus::Full:
            return EngineStatus::Full;
        case WriteStatus::BadCharacter:
            break;
        }
        return EngineStatus::FormatError;
    }

    // p is at the '%' that begins a conversion; on return it is past the
    // conversion's last character. A format that ends inside a conversion is
    // a format error.
    [[gnu::always_inline]] EngineStatus RunConversion(const CharT *&p)
    {
        const CharT *const convStart = p;
        conv_ = Conversion{};
        Policy::BeginConversion(p, conv_);
        State state = State::Percent;
        for (;;) {
            const CharT ch = *++p;
            if (ch == 0) {
                return EngineStatus::FormatError;
            }
            const State previous = state;
            state = NextState(state, ClassOf(ch));
            if (state == State::Type) { // the usual step, taken before the switch
                const EngineStatus status = Convert(ch, convStart, p);
                ++p;
                return status;
            }
            EngineStatus status = EngineStatus::Ok;
            switch (state) {
            case State::Normal: // "%%"
                ++p;
                return FromWrite(out_.Put(ch));
            case State::Percent: // not reachable inside a conversion
            case State::Invalid:
                return EngineStatus::FormatError;
            case State::Flag:
                SetFlag(ch);
                break;
            case State::Width:
                status = ReadWidth(ch, previous);
                break;
            case State::Dot:
                conv_.precision = 0;
                break;
            case State::Precision:
                status = ReadPrecision(ch);
                break;
            case State::Size:
                status = ReadSize(p, state);
                if (state == State::Normal) { // an 'I' written as text
                    ++p;
                    return status;
                }
                break;
            case State::Type: // taken above
                break;
            }
            if (status != EngineStatus::Ok) {
                return status;
            }
        }
    }

    void SetFlag(CharT ch)
    {
        switch (ch) {
        case '-':
            conv_.flags |= kLeft;
            break;
        case '+':
            conv_.flags |= kSign;
            break;
        case ' ':
            conv_.flags |= kSpace;
            break;
        case '0':
            conv_.flags |= kZeroPad;
            break;
        default: // '#'
            conv_.flags |= kAlternate;
            break;
        }
    }

    static bool AppendDigit(std::int64_t &value, CharT digit)
    {
        if (value > kDigitLimit) {
            return false;
        }
        value = value * 10 + (digit - '0');
        return true;
    }

    EngineStatus ReadWidth(CharT ch, State previous)
    {
        if (ch == '*') {
            std::int64_t width = va_arg(args_, int);
            if (width < 0) {
                conv_.flags |= kLeft;
                width = -width;
            }
            if (Policy::kBoundedStars && width > kStarLimit) {
                return EngineStatus::FormatError;
            }
            conv_.width = width;
            conv_.widthFromStar = true;
            return EngineStatus::Ok;
        }
        if (Policy::kBoundedStars && conv_.widthFromStar) {
            return EngineStatus::Ok;
        }
        if (previous != State::Width) {
            conv_.width = 0;
        }
        return AppendDigit(conv_.width, ch) ? EngineStatus::Ok : EngineStatus::FormatError;
    }

    EngineStatus ReadPrecision(CharT ch)
    {
        if (ch == '*') {
            const int precision = va_arg(args_, int);
            if (Policy::kBoundedStars && precision > kStarLimit) {
                return EngineStatus::FormatError;
            }
            conv_.precision = precision < 0 ? -1 : precision;
            conv_.precisionFromStar = true;
            return EngineStatus::Ok;
        }
        if (Policy::kBoundedStars && conv_.precisionFromStar) {
            return EngineStatus::Ok;
        }
        if (conv_.precision < 0) {
            conv_.precision = 0;
        }
        return AppendDigit(conv_.precision, ch) ? EngineStatus::Ok : EngineStatus::FormatError;
    }

    // May consume the characters that complete a modifier (hh, ll, I32, I64).
    // An 'I' that starts no modifier is ordinary text and ends the conversion.
    EngineStatus ReadSize(const CharT *&p, State &state)
    {
        switch (*p) {
        case 'h':
            if (p[1] == 'h') {
                ++p;
                conv_.sizes |= kSize8;
            } else {
                conv_.sizes |= kSize16;
            }
            conv_.sizes |= kNarrow;
            break;
        case 'l':
            // "ll" only sizes integers; a single 'l' also makes c and s wide.
            if (p[1] == 'l') {
                ++p;
                conv_.sizes |= kSize64;
            } else {
                conv_.sizes |= kSize64 | kWide;
            }
            break;
        case 'L':
        case 'q':
            conv_.sizes |= kSize64 | kLongDouble;
            break;
        case 'I':
            if (p[1] == '3' && p[2] == '2') {
                p += 2;
            } else if (p[1] == '6' && p[2] == '4') {
                p += 2;
                conv_.sizes |= kSize64;
            } else if (IsIntegerTypeAfterI(p[1])) {
                conv_.sizes |= kSize64;
            } else {
                state = State::Normal;
                return FromWrite(out_.Put(*p));
            }
            break;
        case 'w':
            conv_.sizes |= kWide;
            break;
        case 'N':
            break;
        default: // t, z, Z, j
            conv_.sizes |= kSizeLate64;
            break;
        }
        return EngineStatus::Ok;
    }

    // Run, RunConversion, Convert, IntegerField and Field are forced inline
    // into one conversion loop, Floating is kept out of it: as separate
    // calls, their frames and saved registers cost about a fifth of a short
    // conversion's time.
    [[gnu::always_inline]] EngineStatus Convert(CharT type, const CharT *convStart, const CharT *convEnd)
    {
        switch (type) {
        case 'd':
        case 'i':
            return SignedInteger();
        case 'u':
            return UnsignedInteger(ReadUnsigned(), 10, kLowerHexDigits);
        case 'o':
            return UnsignedInteger(ReadUnsigned(), 8, kLowerHexDigits);
        case 'x':
            return UnsignedInteger(ReadUnsigned(), 16, kLowerHexDigits);
        case 'X':
            return UnsignedInteger(ReadUnsigned(), 16, kUpperHexDigits);
        case 'p':
            return Pointer();
        case 'c':
        case 'C':
            return Character(type == 'c');
        case 's':
        case 'S':
            return String(type == 's');
        default: // e, E, f, F, g, G
            return Floating(convStart, convEnd);
        }
    }

    // Integer size chosen by priority: 64-bit modifiers, then hh, then h,
    // then t/z/Z/j; 32 bits without any of them.
    std::int64_t ReadSigned()
    {
        const unsigned sizes = conv_.sizes;
        if ((sizes & kSize64) != 0) {
            return va_arg(args_, long long);
        }
        if ((sizes & kSize8) != 0) {
            return static_cast<signed char>(va_arg(args_, int));
        }
        if ((sizes & kSize16) != 0) {
            return static_cast<short>(va_arg(args_, int));
        }
        if ((sizes & kSizeLate64) != 0) {
            return va_arg(args_, long long);
        }
        return va_arg(args_, int);
    }

    std::uint64_t ReadUnsigned()
    {
        const unsigned sizes = conv_.sizes;
        if ((sizes & kSize64) != 0) {
            return va_arg(args_, unsigned long long);
        }
        if ((sizes & kSize8) != 0) {
            return static_cast<unsigned char>(va_arg(args_, unsigned int));
        }
        if ((sizes & kSize16) != 0) {
            return static_cast<unsigned short>(va_arg(args_, unsigned int));
        }
        if ((sizes & kSizeLate64) != 0) {
            return va_arg(args_, unsigned long long);
        }
        return va_arg(args_, unsigned int);
    }

    EngineStatus SignedInteger()
    {
        const std::int64_t value = ReadSigned();
        if (conv_.isPrivate) {
            return WritePrivate();
        }
        const bool negative = value < 0;
        const std::uint64_t magnitude = negative ? std::uint64_t{0} - static_cast<std::uint64_t>(value)
                                                 : static_cast<std::uint64_t>(value);
        char sign = 0;
        if (negative) {
            sign = '-';
        } else if ((conv_.flags & kSign) != 0) {
            sign = '+';
        } else if ((conv_.flags & kSpace) != 0) {
            sign = ' ';
        }
        char prefix[2] = {sign, 0};
        return IntegerField(magnitude, 10, kLowerHexDigits, prefix, sign != 0 ? 1 : 0, conv_.precision,
                            false);
    }

    EngineStatus UnsignedInteger(std::uint64_t value, unsigned base, const char *digits)
    {
        if (conv_.isPrivate) {
            return WritePrivate();
        }
        char prefix[2] = {'0', digits[16]};
        const bool hexPrefix = base == 16 && (conv_.flags & kAlternate) != 0;
        return IntegerField(value, base, digits, prefix, hexPrefix ? 2 : 0, conv_.precision, false);
    }

    EngineStatus Pointer()
    {
        const auto value = reinterpret_cast<std::uintptr_t>(va_arg(args_, void *));
        if (conv_.isPrivate) {
            return WritePrivate();
        }
        if constexpr (Policy::kPointerStyle == PointerStyle::LowerPrefixedOrNil) {
            if (value == 0) {
                conv_.flags &= ~kZeroPad;
                ConvertedText text;
                text.narrow = "(nil)";
                text.length = 5;
                text.ascii = true;
                return Field(nullptr, 0, text);
            }
            char prefix[2] = {'0', 'x'};
            return IntegerField(value, 16, kLowerHexDigits, prefix, 2, 0, true);
        } else {
            char prefix[2] = {'0', 'X'};
            const bool alternate = (conv_.flags & kAlternate) != 0;
            return IntegerField(value, 16, kUpperHexDigits, prefix, alternate ? 2 : 0, 16, true);
        }
    }

    // precision < 0: at least one digit. A given precision drops zero padding
    // (except for pointers), is capped at 512 and sets the least digit count.
    [[gnu::always_inline]] EngineStatus IntegerField(std::uint64_t value, unsigned base, const char *digits,
                                                     const char *prefix, int prefixLength,
                                                     std::int64_t precision, bool isPointer)
    {
        char buffer[kDigitBufferSize];
        char *const end = buffer + sizeof buffer;
        char *start = end;
        if (value == 0) {
            if (base == 16) {
                prefixLength = 0; // no "0x" before a zero
            }
        } else if (base == 10) {
            start = DecimalDigits(value, end);
        } else {
            start = PowerOfTwoDigits(value, end, base == 8 ? 3 : 4, digits);
        }
        if (precision < 0) {
            if (start == end) {
                *--start = '0';
            }
        } else {
            if (!isPointer) {
                conv_.flags &= ~kZeroPad;
            }
            const std::int64_t count = precision < kMaxIntegerPrecision ? precision : kMaxIntegerPrecision;
            while (end - start < count) {
                *--start = '0';
            }
        }
        if (base == 8 && (conv_.flags & kAlternate) != 0 && (start == end || *start != '0')) {
            *--start = '0';
        }
        ConvertedText text;
        text.narrow = start;
        text.length = static_cast<std::size_t>(end - start);
        text.ascii = true;
        return Field(prefix, prefixLength, text);
    }

    // Lower-case conversions are wide by default in the wide engine, upper-case
    // ones in the byte engine; h, l and w override the default.
    bool IsWideArgument(bool lowerCase) const
    {
        const bool wideByDefault = lowerCase == kWideOutput;
        return wideByDefault ? (conv_.sizes & kNarrow) == 0 : (conv_.sizes & kWide) != 0;
    }

    EngineStatus Character(bool lowerCase)
    {
        conv_.flags &= ~kZeroPad;
        ConvertedText text;
        text.length = 1;
        if (IsWideArgument(lowerCase)) {
            const auto wc = static_cast<wchar_t>(va_arg(args_, wint_t));
            if (conv_.isPrivate) {
                return WritePrivate();
            }
            if constexpr (Policy::kEagerWideChar && !kWideOutput) {
                char bytes[MB_LEN_MAX];
                std::mbstate_t state{};
                const std::size_t length = std::wcrtomb(bytes, wc, &state);
                if (length == static_cast<std::size_t>(-1)) {
                    return EngineStatus::Ok;
                }
                text.narrow = bytes;
                text.length = length;
                return Field(nullptr, 0, text);
            } else {
                text.wide = &wc;
                return Field(nullptr, 0, text);
            }
        }
        const auto ch = static_cast<char>(va_arg(args_, int));
        if (conv_.isPrivate) {
            return WritePrivate();
        }
        text.narrow = &ch;
        return Field(nullptr, 0, text);
    }

    EngineStatus String(bool lowerCase)
    {
        conv_.flags &= ~kZeroPad;
        ConvertedText text;
        if (IsWideArgument(lowerCase)) {
            const wchar_t *s = va_arg(args_, const wchar_t *);
            if (conv_.isPrivate) {
                return WritePrivate();
            }
            if (s == nullptr) {
                s = L"(null)";
            }
            std::size_t length =
                conv_.precision < 0 ? std::wcslen(s) : wcsnlen(s, static_cast<std::size_t>(conv_.precision));
            if (length > BOUNDED_WCHAR_MAX_LEN) {
                length = 0;
            }
            text.wide = s;
            text.length = length;
            return Field(nullptr, 0, text);
        }
        const char *s = va_arg(args_, const char *);
        if (conv_.isPrivate) {
            return WritePrivate();
        }
        if (s == nullptr) {
            s = "(null)";
        }
        std::size_t length =
            conv_.precision < 0 ? std::strlen(s) : strnlen(s, static_cast<std::size_t>(conv_.precision));
        if (Policy::kCutLongStrings && length > BOUNDED_MEM_MAX_LEN) {
            length = 0;
        }
        text.narrow = s;
        text.length = length;
        return Field(nullptr, 0, text);
    }

    [[gnu::noinline]] EngineStatus Floating(const CharT *convStart, const CharT *convEnd)
    {
        conv_.type = static_cast<char>(convEnd[0]);
        FloatValue value;
        value.isLong = (conv_.sizes & kLongDouble) != 0;
        if (value.isLong) {
            value.longValue = va_arg(args_, long double);
        } else {
            value.value = va_arg(args_, double);
        }
        if (conv_.isPrivate) {
            return WritePrivate();
        }
        return FromWrite(Policy::FormatFloating(out_, conv_, convStart, convEnd, value));
    }

    EngineStatus WritePrivate()
    {
        return FromWrite(AppendAscii(out_, kPrivateText, sizeof kPrivateText - 1));
    }

    WriteStatus AppendText(const ConvertedText &text)
    {
        if (text.wide != nullptr) {
            return AppendWide(out_, text.wide, text.length);
        }
        return text.ascii ? AppendAscii(out_, text.narrow, text.length)
                          : AppendNarrow(out_, text.narrow, text.length);
    }

    // Padding spaces, prefix, padding zeros, text, trailing spaces.
    [[gnu::always_inline]] EngineStatus Field(const char *prefix, int prefixLength, const ConvertedText &text)
    {
        const std::int64_t used = static_cast<std::int64_t>(text.length) + prefixLength;
        if (conv_.width <= used && prefixLength == 0) {
            return FromWrite(AppendText(text));
        }
        const std::size_t padding = conv_.width > used ? static_cast<std::size_t>(conv_.width - used) : 0;
        const bool left = (conv_.flags & kLeft) != 0;
        const bool zeros = !left && (conv_.flags & kZeroPad) != 0;
        WriteStatus status = WriteStatus::Ok;
        if (!left && !zeros && padding > 0) {
            status = out_.Fill(' ', padding);
        }
        if (status == WriteStatus::Ok && prefixLength > 0) {
            status = AppendAscii(out_, prefix, static_cast<std::size_t>(prefixLength));
        }
        if (status == WriteStatus::Ok && zeros && padding > 0) {
            status = out_.Fill('0', padding);
        }
        if (status == WriteStatus::Ok) {
            status = AppendText(text);
        }
        if (status == WriteStatus::Ok && left && padding > 0) {
            status = out_.Fill(' ', padding);
        }
        return FromWrite(status);
    }

    OutputCursor<CharT> &out_;
    va_list args_;
    Conversion conv_;
};

} // namespace uvo::format

#endif
