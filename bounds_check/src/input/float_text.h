// The text of a floating-point field, collected before it is converted with
// strtod: 350 characters inside the engine, then an allocated buffer that
// grows to twice its capacity plus one.
#ifndef UVOFYROFW_BOUNDS_CHECK_INPUT_FLOAT_TEXT_H
#define UVOFYROFW_BOUNDS_CHECK_INPUT_FLOAT_TEXT_H

#include <langinfo.h>

#include <uvofyrofw/bounded_memory.h>

#include <cerrno>
#include <cfenv>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <cwchar>

namespace uvo::scan {

// Growth stops before a buffer would reach this many bytes.
constexpr size_t kFloatTextByteLimit = 214748360;
constexpr size_t kFloatTextInline = 350;

// The decimal point of the current locale as the engine reads it: the one
// strtod accepts, so that the scanner reads back what the formatter writes in
// that locale. The byte engine collects a one-byte point; a longer one falls
// back to '.', where strtod then stops.
inline long DecimalPoint(char)
{
    const char *point = nl_langinfo(RADIXCHAR);
    if (point[0] != '\0' && point[1] == '\0') {
        return static_cast<unsigned char>(point[0]);
    }
    return '.';
}

// The wide engine collects the wide character the point stands for; its
// text becomes multibyte again before strtod.
inline long DecimalPoint(wchar_t)
{
    const char *point = nl_langinfo(RADIXCHAR);
    const size_t length = strlen(point);
    wchar_t wide = 0;
    mbstate_t state{};
    if (length == 0 || mbrtowc(&wide, point, length, &state) != length) {
        return '.';
    }
    return static_cast<long>(static_cast<uint32_t>(wide));
}

template <typename CharT> class FloatText {
public:
    FloatText() = default;
    FloatText(const FloatText &) = delete;
    FloatText &operator=(const FloatText &) = delete;
    // The text read from the input does not outlive the conversion.
    ~FloatText()
    {
        memset_s(text_, (capacity_ + 1) * sizeof(CharT), 0, (length_ + 1) * sizeof(CharT));
        if (text_ != inline_) {
            free(text_);
        }
    }

    // False when the text cannot grow any further.
    bool Append(long ch)
    {
        if (length_ == capacity_ && !Grow()) {
            return false;
        }
        text_[length_++] = static_cast<CharT>(ch);
        return true;
    }

    // Converts the text; false when strtod takes no character of it.
    bool ToDouble(double &value)
    {
        text_[length_] = 0;
        return Convert(text_, value);
    }

private:
    bool Grow()
    {
        if (2 * capacity_ * sizeof(CharT) >= kFloatTextByteLimit) {
            return false;
        }
        const size_t capacity = 2 * capacity_ + 1;
        auto *grown = static_cast<CharT *>(malloc((capacity + 1) * sizeof(CharT)));
        if (grown == nullptr) {
            return false;
        }
        memcpy_s(grown, (capacity + 1) * sizeof(CharT), text_, length_ * sizeof(CharT));
        memset_s(text_, (capacity_ + 1) * sizeof(CharT), 0, length_ * sizeof(CharT));
        if (text_ != inline_) {
            free(text_);
        }
        text_ = grown;
        capacity_ = capacity;
        return true;
    }

    // The text holds only a sign, digits, a point and an exponent. With '.'
    // as the point and rounding to nearest, std::from_chars reads it exactly
    // as strtod does, without strtod's locale and multiprecision set-up;
    // values out of range go to strtod, for its infinities and zeros.
    static bool Convert(const char *text, double &value)
    {
        const char *point = nl_langinfo(RADIXCHAR);
        if (point[0] == '.' && point[1] == '\0' && std::fegetround() == FE_TONEAREST) {
            const std::from_chars_result read = std::from_chars(text, text + strlen(text), value);
            if (read.ec == std::errc()) {
                return true;
            }
            if (read.ec == std::errc::invalid_argument) {
                return false;
            }
        }
        const int savedErrno = errno;
        char *end = nullptr;
        value = strtod(text, &end);
        errno = savedErrno;
        return end != text;
    }

    // The wide text becomes bytes for strtod.
    static bool Convert(const wchar_t *text, double &value)
    {
        const size_t bytes = wcstombs(nullptr, text, 0);
        if (bytes == static_cast<size_t>(-1)) {
            return false;
        }
        auto *narrow = static_cast<char *>(malloc(bytes + 1));
        if (narrow == nullptr) {
            return false;
        }
        wcstombs(narrow, text, bytes + 1);
        const bool converted = Convert(static_cast<const char *>(narrow), value);
        memset_s(narrow, bytes + 1, 0, bytes + 1);
        free(narrow);
        return converted;
    }

    CharT inline_[kFloatTextInline + 1];
    CharT *text_ = inline_;
    size_t length_ = 0;
    size_t capacity_ = kFloatTextInline; // characters, not counting the terminator
};

} // namespace uvo::scan

#endif
