// The conversion rules written out literally, one sequence or unit at a
// time and without any of the library's shortcuts: the reference that the
// tests and the path fuzzer hold every conversion path to.
#ifndef UVO_TESTS_UTILS_UNICODE_UNICODE_MODEL_H
#define UVO_TESTS_UTILS_UNICODE_UNICODE_MODEL_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace unicode_model {

// One lenient UTF-8 sequence: where it starts, how many bytes the lead byte
// says it has, and its code point.
struct Sequence {
    size_t offset;
    size_t length;
    char32_t codePoint;
};

struct Utf8Reading {
    std::vector<Sequence> sequences; // the whole ones, in order
    bool truncated;                  // the next one runs past the end
};

// The lead byte's high nibble gives the continuation bytes: 0x00-0xBF none,
// 0xC0-0xDF one, 0xE0-0xEF two, 0xF0-0xFF three. The lead gives all eight
// bits for a single byte, else 5, 4 or 3; every continuation byte 6 bits.
inline Utf8Reading ReadUtf8(const std::string &bytes)
{
    Utf8Reading reading{{}, false};
    size_t at = 0;
    while (at < bytes.size()) {
        const auto lead = static_cast<uint8_t>(bytes[at]);
        const size_t continuations = lead < 0xC0 ? 0 : lead < 0xE0 ? 1 : lead < 0xF0 ? 2 : 3;
        if (at + continuations >= bytes.size()) {
            reading.truncated = true;
            break;
        }
        static const uint8_t kPayload[4] = {0xFF, 0x1F, 0x0F, 0x07};
        char32_t codePoint = lead & kPayload[continuations];
        for (size_t i = 1; i <= continuations; ++i) {
            codePoint = (codePoint << 6) | (static_cast<uint8_t>(bytes[at + i]) & 0x3F);
        }
        reading.sequences.push_back({at, continuations + 1, codePoint});
        at += continuations + 1;
    }
    return reading;
}

// The units of one code point: itself up to 0xFFFF (cut to 16 bits), else
// a surrogate pair.
inline std::u16string UnitsOf(char32_t codePoint)
{
    if (codePoint <= 0xFFFF) {
        return std::u16string(1, static_cast<char16_t>(codePoint));
    }
    return {static_cast<char16_t>(((codePoint - 0x10000) >> 10) + 0xD800),
            static_cast<char16_t>(0xDC00 | (codePoint & 0x3FF))};
}

// The units of the whole sequences.
inline std::u16string Utf16Of(const std::string &bytes)
{
    std::u16string units;
    for (const Sequence &sequence : ReadUtf8(bytes).sequences) {
        units += UnitsOf(sequence.codePoint);
    }
    return units;
}

// Utf8ToUtf16Length: the unit count, or -1 for a cut sequence.
inline int Utf16Length(const std::string &bytes)
{
    return ReadUtf8(bytes).truncated ? -1 : static_cast<int>(Utf16Of(bytes).size());
}

// How a walk over the input ended.
enum class Stop { InputEnd, Truncated, NoRoom, HalfPair, Zero };

struct Utf8Conversion {
    std::u16string units; // the units counted as output
    size_t consumed;      // input bytes taken
    Stop stop;
    char16_t halfPair; // the high surrogate left in the last unit of room
};

// Converts with room units of room; with stopAtZero the walk ends before a
// code point 0. A pair meeting the last unit of room leaves its high half
// there, not counted, and ends the walk.
inline Utf8Conversion ConvertUtf8(const std::string &bytes, size_t room, bool stopAtZero)
{
    const Utf8Reading reading = ReadUtf8(bytes);
    Utf8Conversion conversion{{}, 0, Stop::InputEnd, 0};
    for (const Sequence &sequence : reading.sequences) {
        if (conversion.units.size() == room) {
            conversion.stop = Stop::NoRoom;
            return conversion;
        }
        if (stopAtZero && sequence.codePoint == 0) {
            conversion.stop = Stop::Zero;
            return conversion;
        }
        const std::u16string units = UnitsOf(sequence.codePoint);
        if (room - conversion.units.size() < units.size()) {
            conversion.stop = Stop::HalfPair;
            conversion.halfPair = units[0];
            return conversion;
        }
        conversion.units += units;
        conversion.consumed = sequence.offset + sequence.length;
    }
    if (reading.truncated) {
        conversion.stop = conversion.units.size() == room ? Stop::NoRoom : Stop::Truncated;
    }
    return conversion;
}

// One character of UTF-16: a pair (a high surrogate and the low one right
// after it) or a single unit, and its UTF-8 bytes, none for a lone
// surrogate.
struct Character {
    size_t offset;
    size_t units;
    std::string bytes;
};

inline std::string Utf8Of(char32_t codePoint)
{
    std::string out;
    if (codePoint < 0x80) {
        out += static_cast<char>(codePoint);
    } else if (codePoint < 0x800) {
        out += static_cast<char>(0xC0 | (codePoint >> 6));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else if (codePoint < 0x10000) {
        out += static_cast<char>(0xE0 | (codePoint >> 12));
        out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (codePoint >> 18));
        out += static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    }
    return out;
}

inline std::vector<Character> ReadUtf16(const std::u16string &units)
{
    std::vector<Character> characters;
    for (size_t at = 0; at < units.size();) {
        const char16_t unit = units[at];
        const bool high = unit >= 0xD800 && unit <= 0xDBFF;
        if (high && at + 1 < units.size() && units[at + 1] >= 0xDC00 && units[at + 1] <= 0xDFFF) {
            const char32_t codePoint =
                ((static_cast<char32_t>(unit - 0xD800) << 10) | (units[at + 1] - 0xDC00)) + 0x10000;
            characters.push_back({at, 2, Utf8Of(codePoint)});
            at += 2;
        } else if (unit >= 0xD800 && unit <= 0xDFFF) {
            characters.push_back({at++, 1, std::string()});
        } else {
            characters.push_back({at++, 1, Utf8Of(unit)});
        }
    }
    return characters;
}

// Utf16ToUtf8Length before its limits: the byte count.
inline size_t Utf8Length(const std::u16string &units)
{
    size_t bytes = 0;
    for (const Character &character : ReadUtf16(units)) {
        bytes += character.bytes.size();
    }
    return bytes;
}

struct Utf16Conversion {
    std::string bytes;
    size_t consumed; // input units taken
    Stop stop;
};

// Converts characters while they fit in room bytes; with stopAtZero the walk
// ends before a U+0000. A lone surrogate takes no room and is dropped.
inline Utf16Conversion ConvertUtf16(const std::u16string &units, size_t room, bool stopAtZero)
{
    Utf16Conversion conversion{std::string(), 0, Stop::InputEnd};
    for (const Character &character : ReadUtf16(units)) {
        if (stopAtZero && units[character.offset] == 0) {
            conversion.stop = Stop::Zero;
            return conversion;
        }
        if (room - conversion.bytes.size() < character.bytes.size()) {
            conversion.stop = Stop::NoRoom;
            return conversion;
        }
        conversion.bytes += character.bytes;
        conversion.consumed = character.offset + character.units;
    }
    return conversion;
}

} // namespace unicode_model

#endif
