// Byte-string helpers: case conversion, replacement, trimming, splitting,
// integer parsing, character-class tests, substrings between delimiters and
// a hexadecimal formatter. Bytes are classified and converted one at a time
// by the C library (toupper, isalpha, ...), so in the default locale only
// ASCII letters are affected. No state, no locks, no logging, no exceptions
// for bad input.
#ifndef UVOFYROFW_STRING_UTILS_H
#define UVOFYROFW_STRING_UTILS_H

#include <uvofyrofw/export.h>

#include <string>
#include <vector>

namespace ZETO {

// A copy with every byte passed through toupper / tolower.
UVO_EXPORT std::string UpperStr(const std::string &str);
UVO_EXPORT std::string LowerStr(const std::string &str);

// Every occurrence of src replaced by dst, left to right; the inserted text
// is never searched again ("aaa", "a" -> "aa" gives "aaaaaa"). An empty src
// leaves str unchanged.
UVO_EXPORT std::string ReplaceStr(const std::string &str, const std::string &src, const std::string &dst);

// str without the leading and trailing runs of trimChar. A string that is
// exactly trimChar comes back empty; a longer string made only of trimChar
// comes back unchanged.
UVO_EXPORT std::string TrimStr(const std::string &str, char trimChar);

// Lower- or upper-case hexadecimal digits of value, no prefix, no padding; a
// negative value shows its 32-bit two's complement (-1 gives "ffffffff").
UVO_EXPORT std::string DexToHexString(int value, bool upper);

// Replaces strs with the parts of str between occurrences of sep. With
// trimParts, str and every part lose their leading and trailing spaces
// first; empty parts are kept only with allowEmpty. An empty sep yields the
// whole string as the only part.
UVO_EXPORT void SplitStr(const std::string &str, const std::string &sep, std::vector<std::string> &strs,
                         bool allowEmpty, bool trimParts);

// Parses a whole decimal int: an optional '-' then digits, nothing else (no
// '+', no spaces), within the range of int. value is set only on success.
UVO_EXPORT bool StrToInt(const std::string &str, int &value);

// Character classes over every byte of a non-empty string: '0' to '9' only;
// isalpha; isupper; islower.
UVO_EXPORT bool IsNumericStr(const std::string &str);
UVO_EXPORT bool IsAlphaStr(const std::string &str);
UVO_EXPORT bool IsUpperStr(const std::string &str);
UVO_EXPORT bool IsLowerStr(const std::string &str);

// Whether sub occurs in str; false when either is empty.
UVO_EXPORT bool IsSubStr(const std::string &str, const std::string &sub);

// Finds left, then right after it, and sets sub to the text between them.
// Returns the position of that right, or std::string::npos (sub untouched)
// when either is missing. Empty delimiters match at the first possible place.
UVO_EXPORT std::string::size_type GetFirstSubStrBetween(const std::string &str, const std::string &left,
                                                        const std::string &right, std::string &sub);

// Appends to sub every text found between left and right, each search
// starting at the right delimiter of the one before (so "|a|b|" with "|" on
// both sides gives "a" and "b"). A search that would start where the last
// one did (an empty left meeting right at the start) ends the list. The
// inputs may be elements of sub.
UVO_EXPORT void GetSubStrBetween(const std::string &str, const std::string &left, const std::string &right,
                                 std::vector<std::string> &sub);

// Equal after both are passed through UpperStr.
UVO_EXPORT bool IsSameTextStr(const std::string &first, const std::string &second);

// No byte has its top bit set (true for the empty string).
UVO_EXPORT bool IsAsciiString(const std::string &str);

} // namespace ZETO

#endif
