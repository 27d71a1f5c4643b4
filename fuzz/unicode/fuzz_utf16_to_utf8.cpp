// UTF-16 -> UTF-8 on any units, with fuzzed room: the converters stay inside
// their buffers, write exactly the length Utf16ToUtf8Length gives when they
// have room for it, and a smaller room gives a whole-character prefix of it.
#include <uvofyrofw/unicode_conversion.h>

#include "fuzz_checks.h"

#include <cstdint>
#include <cstring>
#include <string>

namespace {

// No UTF-8 encoder writes this byte, so it marks what was not written.
constexpr char kUnwritten = '\xFF';

// The bytes StrncpyStr16ToStr8 writes with room bytes of room, in a block of
// room + 1 bytes; checks that it wrote a terminated run and nothing after.
std::string BoundedCopy(const char16_t *units, size_t count, size_t room)
{
    std::vector<char> out(room + 1, kUnwritten);
    ZETO::StrncpyStr16ToStr8(units, count, out.data(), room);
    const char *end = static_cast<const char *>(memchr(out.data(), kUnwritten, out.size()));
    size_t written = end == nullptr ? out.size() : static_cast<size_t>(end - out.data());
    Require(written >= 1 && out[written - 1] == '\0');
    for (size_t i = written; i < out.size(); ++i) {
        Require(out[i] == kUnwritten);
    }
    return std::string(out.data(), written - 1);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2) {
        return 0;
    }
    const size_t room = (data[0] | (static_cast<size_t>(data[1]) << 8)) % 4096;
    const std::vector<char16_t> units = unicode_fuzz::ExactCopy<char16_t>(data + 2, (size - 2) / 2);
    const char16_t *input = units.empty() ? nullptr : units.data();
    const std::u16string text(units.begin(), units.end());

    const int length = ZETO::Utf16ToUtf8Length(input, units.size());
    if (units.empty()) {
        Require(length == -1 && ZETO::Char16ToChar8(input, 0) == nullptr && ZETO::Str16ToStr8(text).empty());
        return 0;
    }
    Require(length >= 0 && static_cast<size_t>(length) <= units.size() * 3);

    const std::string full = BoundedCopy(input, units.size(), static_cast<size_t>(length));
    Require(full.size() == static_cast<size_t>(length));
    const std::string cut = BoundedCopy(input, units.size(), room);
    Require(cut.size() <= room && full.compare(0, cut.size(), cut) == 0);
    if (room >= full.size()) {
        Require(cut == full);
    }

    char *copy = ZETO::Char16ToChar8(input, units.size());
    Require(copy != nullptr && memcmp(copy, full.data(), full.size()) == 0 && copy[full.size()] == '\0');
    free(copy);

    // The string form ends at the first U+0000.
    const std::string converted = ZETO::Str16ToStr8(text);
    Require(converted == full.substr(0, strnlen(full.c_str(), full.size())));
    return 0;
}
