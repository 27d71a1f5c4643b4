// The scanning engine, written once for byte and wide input: the format
// loop, the conversions and the result rules. ScanTraits supplies what
// differs between the two character widths, Input how characters are read.
#ifndef UVOFYROFW_BOUNDS_CHECK_INPUT_SCAN_ENGINE_H
#define UVOFYROFW_BOUNDS_CHECK_INPUT_SCAN_ENGINE_H

#include <climits>
#include <cstdarg>
#include <cstdint>
#include <cstdlib>
#include <cwchar>
#include <type_traits>

#include <uvofyrofw/bounded_types.h>

#include "input/float_text.h"
#include "input/input_stream.h"
#include "input/integer_value.h"
#include "input/scan_directive.h"
#include "input/scan_field.h"
#include "input/scan_input.h"
#include "input/scan_set.h"
#include "input/scan_traits.h"
#include "input/sec_input.h"

// Conversions are inlined into the format loop: outlined, they would take
// the engine's address and keep its state in memory.
#define UVO_SCAN_INLINE __attribute__((always_inline)) inline

namespace uvo::scan {

// A byte with the high bit set starts a multibyte sequence of at most this
// many further bytes.
constexpr int kMaxMultibyteTail = 5;

// The engine's own state lives in its members; the argument list and the
// scan set, whose addresses must be taken, live with the caller, so that the
// engine's members, the input position among them, can stay in registers.
template <typename CharT, typename Input> class ScanEngine {
    using Traits = ScanTraits<CharT>;

public:
    using Set = ScanSet<ScanTraits<CharT>::kScanSetChars>;

    ScanEngine(InputStream &stream, const CharT *format, va_list &args, Set &scanSet)
        : input_(stream), format_(format), args_(args), scanSet_(scanSet)
    {
    }
    ScanEngine(const ScanEngine &) = delete;
    ScanEngine &operator=(const ScanEngine &) = delete;

    // The fields assigned and how the scan ended: input that ended before
    // anything was converted, or a failure (an invalid directive, a null
    // destination or a mismatched literal conversion).
    ScanOutcome Run()
    {
        while (*format_ != 0) {
            const long f = FormatCode(*format_);
            if (Traits::IsSpace(f)) {
                while (Traits::IsSpace(FormatCode(*format_))) {
                    ++format_;
                }
                UnGet(SkipSpaceAndGet());
                continue;
            }
            ++format_;
            if (f == '%' ? !Convert() : !MatchLiteral(f)) {
                break;
            }
        }
        input_.Finish();
        ScanOutcome outcome;
        outcome.assigned = assigned_;
        if (input_.LastWasEnd()) {
            outcome.end = (assigned_ == 0 && completed_ == 0) ? ScanEnd::NothingBefore : ScanEnd::Done;
        } else if (failed_) {
            outcome.end = ScanEnd::Failed;
        }
        return outcome;
    }

private:
    long Get() { return input_.Get(); }
    void UnGet(long ch) { input_.UnGet(ch); }

    long SkipSpaceAndGet()
    {
        long ch;
        do {
            ch = Get();
        } while (Traits::IsSpace(ch));
        return ch;
    }

    // Takes the next character of a field if the width allows one more.
    static bool Advance(Input &in, long &ch, unsigned long &width)
    {
        if (--width == 0) {
            return false;
        }
        ch = in.Get();
        return true;
    }
    bool Advance(long &ch, unsigned long &width) { return Advance(input_, ch, width); }

    bool MatchLiteral(long f)
    {
        const long ch = Get();
        if (ch == f) {
            return true;
        }
        UnGet(ch);
        return false;
    }

    UVO_SCAN_INLINE bool Convert()
    {
        ScanDirective directive;
        // The parsers advance a local copy: taking the member's address would
        // keep the whole engine, and its input position, out of registers.
        const CharT *fmt = format_;
        const DirectiveResult parsed = ParseScanDirective(fmt, directive);
        format_ = fmt;
        if (parsed != DirectiveResult::Ok) {
            failed_ = parsed == DirectiveResult::Invalid;
            return false;
        }
        if (directive.widthSet && directive.width == 0) {
            return false;
        }
        if (directive.lower == 'n') {
            return StoreCount(directive);
        }
        const bool keepsSpace = directive.lower == 'c' || directive.lower == '[';
        const long ch = keepsSpace ? Get() : SkipSpaceAndGet();
        if (ch == kEndOfInput) {
            return false;
        }
        switch (directive.lower) {
        case 'd':
        case 'i':
        case 'o':
        case 'u':
        case 'x':
        case 'p':
            return ConvertInteger(directive, ch);
        case 'e':
        case 'f':
        case 'g':
            return ConvertFloat(directive, ch);
        case 'c':
        case 's':
        case '[':
            return ConvertString(directive, ch);
        default:
            // "%%" and any other character match themselves.
            if (ch == directive.conv) {
                return true;
            }
            UnGet(ch);
            failed_ = true;
            return false;
        }
    }

    // Takes the next destination pointer; a null one fails the scan.
    void *NextDestination()
    {
        void *dest = va_arg(args_, void *);
        if (dest == nullptr) {
            failed_ = true;
        }
        return dest;
    }

    static unsigned long FieldWidth(const ScanDirective &directive, unsigned long unset)
    {
        return directive.widthSet ? directive.width : unset;
    }

    UVO_SCAN_INLINE bool StoreCount(const ScanDirective &directive)
    {
        if (!directive.suppress) {
            void *dest = NextDestination();
            if (dest == nullptr) {
                return false;
            }
            StoreInteger(dest, static_cast<uint64_t>(input_.Consumed()), IntegerBytes(directive));
        }
        ++completed_;
        return true;
    }

    // Accumulates the digits from ch on; false when the width ran out, else
    // ch is the first character that is no digit. Each base has its own
    // loop, which multiplies by a constant.
    template <unsigned kBase>
    static bool TakeDigits(Input &in, IntegerValue &value, long &ch, unsigned long &width)
    {
        for (int digit; (digit = DigitValue(ch, kBase)) >= 0;) {
            value.AddDigit(kBase, static_cast<unsigned>(digit));
            if (!Advance(in, ch, width)) {
                return false;
            }
        }
        return true;
    }

    // Reads the sign, prefix and digits of an integer field from ch on.
    UVO_SCAN_INLINE static void ReadInteger(Input &in, const ScanDirective &directive, long ch,
                                            IntegerValue &value)
    {
        unsigned base = directive.lower == 'o'                               ? 8
                        : (directive.lower == 'x' || directive.lower == 'p') ? 16
                                                                             : 10;
        unsigned long width = FieldWidth(directive, ULONG_MAX);
        bool more = true;
        if (ch == '+' || ch == '-') {
            value.negative = ch == '-';
            more = Advance(in, ch, width);
        }
        if (more && (directive.lower == 'i' || base == 16) && ch == '0') {
            value.digitSeen = true;
            more = Advance(in, ch, width);
            if (more && (ch == 'x' || ch == 'X')) {
                base = 16;
                more = Advance(in, ch, width);
            } else if (directive.lower == 'i') {
                base = 8;
            }
        }
        if (more) {
            more = base == 10   ? TakeDigits<10>(in, value, ch, width)
                   : base == 16 ? TakeDigits<16>(in, value, ch, width)
                                : TakeDigits<8>(in, value, ch, width);
        }
        if (more) {
            in.UnGet(ch);
        }
    }

    UVO_SCAN_INLINE bool ConvertInteger(const ScanDirective &directive, long ch)
    {
        IntegerValue value;
        ReadInteger(input_, directive, ch, value);
        if (!value.digitSeen) {
            return false;
        }
        if (!directive.suppress) {
            void *dest = NextDestination();
            if (dest == nullptr) {
                return false;
            }
            const unsigned bytes = IntegerBytes(directive);
            const bool isSigned = directive.lower == 'd' || directive.lower == 'i';
            StoreInteger(dest, FinishInteger(value, isSigned, bytes), bytes);
            ++assigned_;
        }
        ++completed_;
        return true;
    }

    bool ConvertFloat(const ScanDirective &directive, long ch)
    {
        FloatText<CharT> text;
        unsigned long width = FieldWidth(directive, ULONG_MAX);
        bool more = true;
        bool digits = false;
        // Appends ch and takes the next character; false when the text
        // cannot grow, with ch pushed back.
        auto take = [&]() {
            if (!text.Append(ch)) {
                UnGet(ch);
                return false;
            }
            more = Advance(ch, width);
            return true;
        };
        auto takeDigits = [&]() {
            while (more && IsDecimalDigit(ch)) {
                digits = true;
                if (!take()) {
                    return false;
                }
            }
            return true;
        };
        if (ch == '-') {
            if (!take()) {
                return false;
            }
        } else if (ch == '+') {
            more = Advance(ch, width);
        }
        if (!takeDigits()) {
            return false;
        }
        if (more && ch == DecimalPoint(CharT{}) && (!take() || !takeDigits())) {
            return false;
        }
        if (more && digits && (ch == 'e' || ch == 'E')) {
            if (!take() || (more && (ch == '+' || ch == '-') && !take()) || !takeDigits()) {
                return false;
            }
        }
        if (more) {
            UnGet(ch);
        }
        double number;
        if (!text.ToDouble(number)) {
            return false;
        }
        if (!directive.suppress) {
            void *dest = NextDestination();
            if (dest == nullptr) {
                return false;
            }
            if (directive.size >= SizeCategory::Long) {
                *static_cast<double *>(dest) = number;
            } else {
                *static_cast<float *>(dest) = static_cast<float>(number);
            }
            ++assigned_;
        }
        ++completed_;
        return true;
    }

    UVO_SCAN_INLINE bool ConvertString(const ScanDirective &directive, long ch)
    {
        ScanField field;
        if (!directive.suppress) {
            void *dest = NextDestination();
            const unsigned elements = va_arg(args_, unsigned);
            const bool wide = directive.dest == DestWidth::Wide;
            if (dest == nullptr || elements == 0 ||
                elements > (wide ? BOUNDED_WCHAR_MAX_LEN : BOUNDED_MEM_MAX_LEN)) {
                UnGet(ch);
                return false;
            }
            field = ScanField(dest, elements, wide, directive.lower != 'c');
        }
        bool negated = false;
        if (directive.lower == '[') {
            if (!scanSet_.Prepare()) {
                UnGet(ch);
                return false;
            }
            const CharT *fmt = format_;
            const bool closed = ParseScanSet(fmt, scanSet_, negated);
            format_ = fmt;
            if (!closed) {
                field.Empty();
                UnGet(ch);
                return false;
            }
        }
        unsigned long width = FieldWidth(directive, directive.lower == 'c' ? 1 : ULONG_MAX);
        bool accepted = false;
        for (;;) {
            if (!Accepts(directive.lower, ch, negated)) {
                UnGet(ch);
                break;
            }
            accepted = true;
            if (!directive.suppress && !Store(field, ch)) {
                field.Empty();
                return false;
            }
            if (--width == 0) {
                break;
            }
            ch = Get();
        }
        if (!accepted) {
            return false;
        }
        if (!directive.suppress) {
            if (directive.lower != 'c') {
                field.Terminate();
            }
            ++assigned_;
        }
        ++completed_;
        return true;
    }

    bool Accepts(long conv, long ch, bool negated) const
    {
        if (ch == kEndOfInput) {
            return false;
        }
        if (conv == 's') {
            return !IsAsciiSpace(ch);
        }
        return conv == 'c' || scanSet_.Accepts(ch, negated);
    }

    // Stores one accepted character; false when the field has no room left.
    bool Store(ScanField &field, long ch)
    {
        if constexpr (std::is_same_v<CharT, char>) {
            if (!field.wide()) {
                return field.PutByte(static_cast<char>(ch));
            }
            return !field.Full() && field.PutWide(DecodeMultibyte(ch));
        } else {
            if (field.wide()) {
                return field.PutWide(static_cast<wchar_t>(ch));
            }
            char bytes[MB_LEN_MAX];
            mbstate_t state{};
            const size_t count = wcrtomb(bytes, static_cast<wchar_t>(ch), &state);
            // A character the locale cannot encode is left out.
            return count == static_cast<size_t>(-1) || field.PutBytes(bytes, count);
        }
    }

    // The wide character that a byte, and for a byte with the high bit set
    // the bytes after it, stand for in the current locale; '?' when they
    // form none. A byte that cannot continue the sequence is pushed back.
    wchar_t DecodeMultibyte(long lead)
    {
        mbstate_t state{};
        wchar_t wc = 0;
        char byte = static_cast<char>(lead);
        size_t result = mbrtowc(&wc, &byte, 1, &state);
        const int tail = (lead & 0x80) != 0 ? static_cast<int>(MB_CUR_MAX) - 1 : 0;
        for (int i = 0; result == static_cast<size_t>(-2) && i < tail && i < kMaxMultibyteTail; ++i) {
            const long next = Get();
            if (next == kEndOfInput) {
                break;
            }
            byte = static_cast<char>(next);
            result = mbrtowc(&wc, &byte, 1, &state);
            if (result == static_cast<size_t>(-1)) {
                UnGet(next);
            }
        }
        if (result == static_cast<size_t>(-1) || result == static_cast<size_t>(-2)) {
            return L'?';
        }
        return wc;
    }

    Input input_;
    const CharT *format_;
    va_list &args_;
    bool failed_ = false;
    int assigned_ = 0;
    int completed_ = 0; // conversions done, suppressed ones and %n included
    Set &scanSet_;
};

} // namespace uvo::scan

#endif
