// Conversion between UTF-8 (char, std::string) and UTF-16 (char16_t,
// std::u16string), and the single code points it is built on.
//
// The conversions are lenient. UTF-16 -> UTF-8 never fails on content:
// unpaired surrogates are dropped. UTF-8 -> UTF-16 checks only that each
// sequence is complete: the lead byte's high nibble alone says how many
// continuation bytes follow (0x00-0xBF none, so a stray continuation byte
// stands for itself; 0xC0-0xDF one; 0xE0-0xEF two; 0xF0-0xFF three), and
// the continuation bytes contribute their low 6 bits whatever their top
// bits are. Only the UTF-8 -> UTF-16 direction logs, at error level, when a
// length check or an allocation fails.
#ifndef UVOFYROFW_UNICODE_CONVERSION_H
#define UVOFYROFW_UNICODE_CONVERSION_H

#include <uvofyrofw/export.h>

#include <cstddef>
#include <string>

namespace ZETO {

// Bytes of the UTF-8 form of codePoint: 1 to 4, or 0 for a surrogate
// (0xD800-0xDFFF) or a value above 0x10FFFF.
UVO_EXPORT size_t Utf32CodePointUtf8Length(char32_t codePoint);

// Writes the bytes-long (1 to 4) UTF-8 form of codePoint at dst; any other
// count writes nothing.
UVO_EXPORT void Utf32CodePointToUtf8(unsigned char *dst, char32_t codePoint, size_t bytes);

// Decodes the length-byte (1 to 4) sequence at src: the lead byte's payload
// bits (all 8 for length 1) and 6 bits of each continuation byte. Any other
// length gives 0xFFFF.
UVO_EXPORT char32_t Utf8ToUtf32CodePoint(const char *src, size_t length);

// UTF-8 bytes of the conversion of str16Len units; -1 for a null str16, a
// length of 0, or a count above 0x7FFFFFFF.
UVO_EXPORT int Utf16ToUtf8Length(const char16_t *str16, size_t str16Len);

// Converts str16Len units into str8, stopping before the first character
// that does not fit in str8Len bytes, then writes a 0 byte after the last
// character written. str8 must hold str8Len + 1 bytes.
UVO_EXPORT void StrncpyStr16ToStr8(const char16_t *str16, size_t str16Len, char *str8, size_t str8Len);

// The zero-terminated conversion in a new buffer that the caller releases
// with free(); null for a null str16, a length of 0, a count too large or a
// failed allocation.
UVO_EXPORT char *Char16ToChar8(const char16_t *str16, size_t str16Len);

// Converts all of str16 into str8, up to the first U+0000; false (str8
// untouched) for an empty str16, a count too large or a failed allocation.
UVO_EXPORT bool String16ToString8(const std::u16string &str16, std::string &str8);

// UTF-16 units of the conversion of str8Len bytes: 0 for a length of 0, -1
// (and a message) when the last sequence is cut short by the end of the
// input, for a length above the largest signed value, or for a count above
// 0x7FFFFFFF.
UVO_EXPORT int Utf8ToUtf16Length(const char *str8, size_t str8Len);

// Converts str8Len bytes into at most str16Len units at str16 and returns the
// end of what was written; str16 itself when either length is 0 or above
// the largest signed value. A code point above 0xFFFF becomes a
// surrogate pair; with one unit of room left its high surrogate is written
// there and the conversion ends with the result pointing at it (it does not
// count as output). A sequence cut short by the end of the input ends the
// conversion.
UVO_EXPORT char16_t *Utf8ToUtf16(const char *str8, size_t str8Len, char16_t *str16, size_t str16Len);

// Utf8ToUtf16 into str16Len - 1 units of room, then a 0 unit after what was
// written. Nothing is written when str16Len is 0.
UVO_EXPORT void StrncpyStr8ToStr16(const char *str8, size_t str8Len, char16_t *str16, size_t str16Len);

// The zero-terminated conversion in a new buffer that the caller releases
// with free(); an empty input gives an empty buffer. Null, with a message,
// when Utf8ToUtf16Length refuses the input or the allocation fails.
UVO_EXPORT char16_t *Char8ToChar16(const char *str8, size_t str8Len);

// Converts all of str8 into str16, up to the first U+0000; false (str16
// untouched) for an empty str8 or when Char8ToChar16 would fail.
UVO_EXPORT bool String8ToString16(const std::string &str8, std::u16string &str16);

// The string conversions into a fresh string; the empty string on failure.
UVO_EXPORT std::u16string Str8ToStr16(const std::string &str);
UVO_EXPORT std::string Str16ToStr8(const std::u16string &str16);

} // namespace ZETO

#endif
