// The conversion paths this processor has, as tables of their walks: the
// portable ones always, the block paths where the processor runs them.
#ifndef UVO_TESTS_UTILS_UNICODE_CONVERSION_PATHS_H
#define UVO_TESTS_UTILS_UNICODE_CONVERSION_PATHS_H

#include "unicode/utf16_paths.h"
#include "unicode/utf8_paths.h"

#include "unicode_model.h"

#include <sstream>
#include <string>
#include <vector>

namespace conversion_paths {

namespace unicode = ZETO::unicode;

using Utf8Convert = unicode::Utf8Stop (*)(const uint8_t *&, const uint8_t *, char16_t *&, char16_t *);
using Utf16Convert = unicode::Utf16Stop (*)(const char16_t *&, const char16_t *, unsigned char *&,
                                            unsigned char *);

// The convert functions take their input and output positions by reference and move them on, so
// the pointers tell how much was read and written and the returned stop tells why the walk ended.
// The ToZero fields hold the <true> forms and need stopAtZero set in the difference functions
// below.
struct Path {
    const char *name;
    unicode::Utf16Count (*countUnits)(const uint8_t *, const uint8_t *);
    Utf8Convert convertUtf8;
    Utf8Convert convertUtf8ToZero;
    uint64_t (*countBytes)(const char16_t *, const char16_t *);
    uint64_t (*boundBytes)(const char16_t *, const char16_t *);
    Utf16Convert convertUtf16;
    Utf16Convert convertUtf16ToZero;
    bool exactUtf16Output; // writes no byte past its result
};

inline std::vector<Path> Paths()
{
    // The initialisers go by position. Neighbouring fields share a type, so exchanging <false> and
    // <true>, or the count and the bound, would still compile.
    std::vector<Path> paths = {
        {"portable", unicode::CountUtf16UnitsPortable, unicode::ConvertUtf8Portable<false>,
         unicode::ConvertUtf8Portable<true>, unicode::CountUtf8BytesPortable, unicode::Utf8BytesBoundPortable,
         unicode::ConvertUtf16Portable<false>, unicode::ConvertUtf16Portable<true>, true}};
#if UVO_UNICODE_SIMD
    // Being built in is not enough: the processor is asked at run time. The last field is false
    // here, which makes Utf16Difference accept scratch bytes between the result and the end of the
    // room.
    if (unicode::SimdAvailable()) {
        paths.push_back({"simd", unicode::CountUtf16UnitsSimd, unicode::ConvertUtf8Simd<false>,
                         unicode::ConvertUtf8Simd<true>, unicode::CountUtf8BytesSimd,
                         unicode::Utf8BytesBoundSimd, unicode::ConvertUtf16Simd<false>,
                         unicode::ConvertUtf16Simd<true>, false});
    }
#endif
    return paths;
}

using unicode_model::Stop;

// Puts the walk's stop into the model's enum so that the two compare directly. A value added to
// Utf8Stop needs a case of its own, since default would take it for Zero.
inline Stop ModelStop(unicode::Utf8Stop stop)
{
    switch (stop) {
    case unicode::Utf8Stop::InputEnd:
        return Stop::InputEnd;
    case unicode::Utf8Stop::Truncated:
        return Stop::Truncated;
    case unicode::Utf8Stop::NoRoom:
        return Stop::NoRoom;
    case unicode::Utf8Stop::HalfPair:
        return Stop::HalfPair;
    default:
        return Stop::Zero;
    }
}

inline Stop ModelStop(unicode::Utf16Stop stop)
{
    switch (stop) {
    case unicode::Utf16Stop::InputEnd:
        return Stop::InputEnd;
    case unicode::Utf16Stop::NoRoom:
        return Stop::NoRoom;
    default:
        return Stop::Zero;
    }
}

// U+FFFE is a noncharacter, which ordinary text does not hold, so a stray write shows as a changed
// unit.
constexpr char16_t kUnitMark = 0xFFFE;
constexpr unsigned char kByteMark = 0xFE; // no UTF-8 form holds it
// Counted in elements, not bytes: 128 bytes behind the UTF-16 room, 64 behind the UTF-8 room.
constexpr size_t kGuard = 64;

// What converting [begin, end) with room units of room, in a buffer with a
// guard after the room, does unlike the model; empty when nothing. Past the
// result only the half pair may be written, and scratch by the string
// forms' walk where it stops at a zero (in a buffer of its own), never past
// the room.
// Where two strings first differ.
template <typename Text> size_t FirstDifference(const Text &a, const Text &b)
{
    size_t at = 0;
    // Where one string is the start of the other, the result is the shorter length: "ab" and "abc"
    // differ at 2. Equal strings give their common length.
    while (at < a.size() && at < b.size() && a[at] == b[at]) {
        ++at;
    }
    return at;
}

inline std::string Utf8Difference(Utf8Convert convert, bool stopAtZero, const uint8_t *begin,
                                  const uint8_t *end, size_t room)
{
    // The model reads this copy, while the walk below reads the caller's own memory, so an input
    // placed at a page boundary stays there.
    const std::string bytes(reinterpret_cast<const char *>(begin), static_cast<size_t>(end - begin));
    const unicode_model::Utf8Conversion expected = unicode_model::ConvertUtf8(bytes, room, stopAtZero);
    std::vector<char16_t> buffer(room + kGuard, kUnitMark);
    const uint8_t *in = begin;
    char16_t *out = buffer.data();
    // The walk is told that output ends after room units, not at the buffer's end: with room 3 the
    // buffer has 67 units, and indexes 3 to 66 must stay as they are.
    const Stop stop = ModelStop(convert(in, end, out, buffer.data() + room));
    std::ostringstream difference;
    if (stop != expected.stop || static_cast<size_t>(in - begin) != expected.consumed ||
        std::u16string(buffer.data(), static_cast<size_t>(out - buffer.data())) != expected.units) {
        difference << "stop " << static_cast<int>(stop) << " after " << (in - begin) << " bytes and "
                   << (out - buffer.data()) << " units, the model's " << static_cast<int>(expected.stop)
                   << " after " << expected.consumed << " and " << expected.units.size();
    } else if (stop == Stop::HalfPair && buffer[room - 1] != expected.halfPair) {
        // The model keeps the half pair apart from expected.units. It belongs in the last unit of
        // the room, so room 5 looks at buffer[4].
        difference << "half pair " << buffer[room - 1];
    }
    // First index that must still hold the mark. With room 8 and a result of 5 units, a stop at
    // the input's end checks from 5, a half pair from 8.
    size_t mayWrite = stop == Stop::HalfPair ? room : expected.units.size();
    if (stopAtZero && stop == Stop::Zero) {
        mayWrite = room;
    }
    for (size_t i = mayWrite; i < buffer.size(); ++i) {
        if (buffer[i] != kUnitMark) {
            difference << " unit " << i << " written";
            break;
        }
    }
    // The room is added only to a found difference, because an empty string means agreement.
    if (!difference.str().empty()) {
        difference << " (room " << room << ")";
    }
    return difference.str();
}

// The same for UTF-16; past the result an exact path writes nothing.
inline std::string Utf16Difference(Utf16Convert convert, bool stopAtZero, bool exact, const char16_t *begin,
                                   const char16_t *end, size_t room)
{
    const std::u16string units(begin, end);
    const unicode_model::Utf16Conversion expected = unicode_model::ConvertUtf16(units, room, stopAtZero);
    std::vector<unsigned char> buffer(room + kGuard, kByteMark);
    const char16_t *in = begin;
    unsigned char *out = buffer.data();
    const Stop stop = ModelStop(convert(in, end, out, buffer.data() + room));
    std::ostringstream difference;
    if (stop != expected.stop || static_cast<size_t>(in - begin) != expected.consumed ||
        std::string(reinterpret_cast<const char *>(buffer.data()),
                    static_cast<size_t>(out - buffer.data())) != expected.bytes) {
        difference << "stop " << static_cast<int>(stop) << " after " << (in - begin) << " units and "
                   << (out - buffer.data()) << " bytes, the model's " << static_cast<int>(expected.stop)
                   << " after " << expected.consumed << " and " << expected.bytes.size();
    }
    // Unlike in the UTF-8 check, the start does not depend on the stop. With room 10 and a result
    // of 4 bytes, an exact path must leave indexes 4 to 73 untouched, any other path 10 to 73.
    for (size_t i = exact ? expected.bytes.size() : room; i < buffer.size(); ++i) {
        if (buffer[i] != kByteMark) {
            difference << " byte " << i << " written";
            break;
        }
    }
    if (!difference.str().empty()) {
        difference << " (room " << room << ")";
    }
    return difference.str();
}

} // namespace conversion_paths

#endif
