// UTF-8 -> UTF-16 on any bytes, with fuzzed room: nothing reads past the
// input or writes past the room, a conversion with room for the length that
// Utf8ToUtf16Length gives writes exactly that many units, a smaller room gives
// a prefix of them, and the terminated and allocating forms agree with it.
#include <uvofyrofw/unicode_conversion.h>

#include "fuzz/support/quiet_log.h"
#include "fuzz_checks.h"

#include <cstdint>
#include <string>

namespace {

constexpr char16_t kUnwritten = 0xFFFF - 1;

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzz_support::QuietLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2) {
        return 0;
    }
    const size_t room = (data[0] | (static_cast<size_t>(data[1]) << 8)) % 4096;
    const std::vector<char> bytes = unicode_fuzz::ExactCopy<char>(data + 2, size - 2);
    const char *input = bytes.empty() ? nullptr : bytes.data();
    const std::string text(bytes.begin(), bytes.end());

    const int length = ZETO::Utf8ToUtf16Length(input, bytes.size());
    Require(length >= -1 && (length == -1 || static_cast<size_t>(length) <= bytes.size()));
    if (bytes.empty()) {
        Require(length == 0);
    }

    // The plain converter with the fuzzed room, in a block of exactly that
    // many units (at least one, so that the block exists).
    std::vector<char16_t> cut(room == 0 ? 1 : room, kUnwritten);
    char16_t *cutEnd = ZETO::Utf8ToUtf16(input, bytes.size(), cut.data(), room);
    Require(cutEnd >= cut.data() && cutEnd <= cut.data() + room);

    // The terminated copy with the same room.
    std::vector<char16_t> terminated(room == 0 ? 1 : room, kUnwritten);
    ZETO::StrncpyStr8ToStr16(input, bytes.size(), terminated.data(), room);
    if (room == 0) {
        Require(terminated[0] == kUnwritten);
    }

    char16_t *copy = ZETO::Char8ToChar16(input, bytes.size());
    std::u16string kept = u"kept";
    const bool converted = ZETO::String8ToString16(text, kept);
    if (length < 0) {
        Require(copy == nullptr && !converted && kept == u"kept" && ZETO::Str8ToStr16(text).empty());
        return 0;
    }
    Require(copy != nullptr);
    std::vector<char16_t> full(static_cast<size_t>(length) + 1, kUnwritten);
    char16_t *fullEnd = ZETO::Utf8ToUtf16(input, bytes.size(), full.data(), static_cast<size_t>(length));
    Require(static_cast<size_t>(fullEnd - full.data()) == (bytes.empty() ? 0 : static_cast<size_t>(length)));
    Require(full[static_cast<size_t>(length)] == kUnwritten);
    const std::u16string expected(full.data(), static_cast<size_t>(length));

    const size_t cutUnits = static_cast<size_t>(cutEnd - cut.data());
    Require(expected.compare(0, cutUnits, cut.data(), cutUnits) == 0);
    if (room >= expected.size()) {
        Require(cutUnits == expected.size());
    }
    if (room >= 1) {
        const size_t units = std::char_traits<char16_t>::length(terminated.data());
        Require(units < room && expected.compare(0, units, terminated.data(), units) == 0);
    }
    Require(std::u16string(copy, expected.size()) == expected && copy[expected.size()] == 0);
    free(copy);
    Require(converted == !bytes.empty());
    if (converted) {
        Require(kept == expected.substr(0, std::char_traits<char16_t>::length(expected.c_str())));
    }
    return 0;
}
