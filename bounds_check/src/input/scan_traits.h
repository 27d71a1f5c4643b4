// What differs between the byte and the wide scanning engine: the character
// type read, its end-of-input value, whitespace, and character-by-character
// stream reads.
#ifndef UVOFYROFW_BOUNDS_CHECK_INPUT_SCAN_TRAITS_H
#define UVOFYROFW_BOUNDS_CHECK_INPUT_SCAN_TRAITS_H

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <cwctype>

namespace uvo::scan {

// Every input character is held as a long: 0 to 255 for bytes, 0 to
// 0xFFFFFFFF for wide units, so that no character value can be taken for
// the end of input.
constexpr long kEndOfInput = -1;

// Space and 9 to 13: the separators of s conversions in both engines.
inline bool IsAsciiSpace(long ch)
{
    // One bit a character up to ' ': 9 to 13 and 32 are set.
    constexpr unsigned long long kSpaces = (1ull << ' ') | (0x1Full << '\t');
    return static_cast<unsigned long>(ch) <= ' ' && ((kSpaces >> ch) & 1) != 0;
}

template <typename CharT> struct ScanTraits;

template <> struct ScanTraits<char> {
    // Characters a scan set can hold.
    static constexpr uint32_t kScanSetChars = 256;

    static long Code(char c) { return static_cast<unsigned char>(c); }
    // Whitespace of the format and whitespace skipped in the input.
    static bool IsSpace(long ch) { return IsAsciiSpace(ch); }
    static long Load(const char *p) { return static_cast<unsigned char>(*p); }
    // Byte streams are scanned under their lock (see sec_input.cpp).
    static long ReadStream(FILE *file)
    {
        const int ch = getc_unlocked(file);
        return ch == EOF ? kEndOfInput : ch;
    }
    static void UnreadStream(FILE *file, long ch) { ungetc(static_cast<int>(ch), file); }
};

template <> struct ScanTraits<wchar_t> {
    static constexpr uint32_t kScanSetChars = 65536;

    static long Code(wchar_t c) { return static_cast<uint32_t>(c); }
    static bool IsSpace(long ch) { return ch >= 0 && iswspace(static_cast<wint_t>(ch)) != 0; }
    static long Load(const char *p)
    {
        wchar_t c;
        memcpy(&c, p, sizeof c);
        return Code(c);
    }
    static long ReadStream(FILE *file)
    {
        const wint_t ch = fgetwc(file);
        return ch == WEOF ? kEndOfInput : static_cast<long>(static_cast<uint32_t>(ch));
    }
    static void UnreadStream(FILE *file, long ch) { ungetwc(static_cast<wint_t>(ch), file); }
};

} // namespace uvo::scan

#endif
