// Every conversion path against a simple reference decoder, on any bytes:
// the block paths and the portable walks must convert as the literal model
// of the rules does (results, stops, positions), whatever the input's shape,
// for a fuzzed room, with and without the string forms' stop at U+0000, and
// write nothing where they may not; the counts must agree with it too.
#include "conversion_paths.h"
#include "fuzz_checks.h"
#include "unicode_model.h"

#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 3) {
        return 0;
    }
    // Two bytes of room (for either direction), one of switches, the rest
    // is the input: as bytes, and as units where it has an even length.
    const size_t room = (data[0] | (static_cast<size_t>(data[1]) << 8)) % 2048;
    const bool stopAtZero = (data[2] & 1) != 0;
    const std::vector<uint8_t> bytes = unicode_fuzz::ExactCopy<uint8_t>(data + 3, size - 3);
    const std::vector<char16_t> units = unicode_fuzz::ExactCopy<char16_t>(data + 3, (size - 3) / 2);
    const std::string text8(bytes.begin(), bytes.end());
    const std::u16string text16(units.begin(), units.end());
    const unicode_model::Utf8Reading reading = unicode_model::ReadUtf8(text8);
    for (const conversion_paths::Path &path : conversion_paths::Paths()) {
        const uint8_t *begin8 = bytes.data();
        const uint8_t *end8 = begin8 + bytes.size();
        const ZETO::unicode::Utf16Count count = path.countUnits(begin8, end8);
        Require(count.units == unicode_model::Utf16Of(text8).size() && count.truncated == reading.truncated);
        Require(conversion_paths::Utf8Difference(stopAtZero ? path.convertUtf8ToZero : path.convertUtf8,
                                                 stopAtZero, begin8, end8, room)
                    .empty());

        const char16_t *begin16 = units.data();
        const char16_t *end16 = begin16 + units.size();
        Require(path.countBytes(begin16, end16) == unicode_model::Utf8Length(text16));
        Require(conversion_paths::Utf16Difference(stopAtZero ? path.convertUtf16ToZero : path.convertUtf16,
                                                  stopAtZero, path.exactUtf16Output, begin16, end16, room)
                    .empty());
    }
    return 0;
}
