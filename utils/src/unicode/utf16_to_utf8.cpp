// UTF-16 -> UTF-8: the length, the bounded and allocating copies and the
// string forms. Nothing here logs.
#include <uvofyrofw/unicode_conversion.h>

#include "unicode/utf16_paths.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <sys/types.h>

namespace ZETO {
namespace {

constexpr uint64_t kMaxUtf8Length = 0x7FFFFFFF;
// Bytes a bounded copy converts at a time.
constexpr size_t kChunkBytes = 4096;

} // namespace

int Utf16ToUtf8Length(const char16_t *str16, size_t str16Len)
{
    if (str16 == nullptr || str16Len == 0) {
        return -1;
    }
    // Lone surrogates add nothing, so an input made only of them gives 0, not -1.
    uint64_t bytes = unicode::CountUtf8Bytes(str16, str16 + str16Len);
    return bytes > kMaxUtf8Length ? -1 : static_cast<int>(bytes);
}

void StrncpyStr16ToStr8(const char16_t *str16, size_t str16Len, char *str8, size_t str8Len)
{
    if (str8 == nullptr) {
        return;
    }
    auto *out = reinterpret_cast<unsigned char *>(str8);
    if (str16 != nullptr && static_cast<ssize_t>(str8Len) >= 1) {
        // The conversion may store scratch bytes past its result, which must
        // not reach the caller's buffer after the terminator: it converts
        // into a chunk of its own, copied out as it fills.
        const char16_t *in = str16;
        const char16_t *end = str16 + str16Len;
        size_t room = str8Len;
        for (;;) {
            unsigned char chunk[kChunkBytes];
            unsigned char *converted = chunk;
            const size_t chunkRoom = room < kChunkBytes ? room : kChunkBytes;
            const unicode::Utf16Stop stop =
                unicode::ConvertUtf16<false>(in, end, converted, chunk + chunkRoom);
            const auto bytes = static_cast<size_t>(converted - chunk);
            memcpy(out, chunk, bytes);
            out += bytes;
            // Full: the chunk, or the caller's room, which ends the copy.
            if (stop != unicode::Utf16Stop::NoRoom || chunkRoom == room) {
                break;
            }
            room -= bytes;
        }
    }
    *out = 0;
}

char *Char16ToChar8(const char16_t *str16, size_t str16Len)
{
    int length = Utf16ToUtf8Length(str16, str16Len);
    if (length < 0) {
        return nullptr;
    }
    auto *str8 = static_cast<char *>(calloc(static_cast<size_t>(length) + 1, 1));
    if (str8 == nullptr) {
        return nullptr;
    }
    // As StrncpyStr16ToStr8 with room length + 1 would: every character
    // fits, and the conversion ends exactly at the counted length.
    const char16_t *in = str16;
    auto *out = reinterpret_cast<unsigned char *>(str8);
    unicode::ConvertUtf16<false>(in, str16 + str16Len, out, out + length);
    return str8;
}

namespace {

// Room for String16ToString8's result, enough for it without counting it
// first: three bytes for each unit from 0x80 on, one for any other. Where
// that much could pass the largest length, or cannot be had, the length
// is counted and room taken for it alone: false when it is too large or
// even that room cannot be had.
bool MakeRoom(const std::u16string &str16, std::string &room)
{
    const uint64_t bound = unicode::Utf8BytesBound(str16.data(), str16.data() + str16.size());
    if (bound <= kMaxUtf8Length) {
        try {
            room.resize(bound);
            return true;
        } catch (const std::bad_alloc &) {
        }
    }
    const int length = Utf16ToUtf8Length(str16.data(), str16.size());
    if (length < 0) {
        return false;
    }
    try {
        room.resize(static_cast<size_t>(length));
    } catch (const std::bad_alloc &) {
        return false;
    }
    return true;
}

} // namespace

bool String16ToString8(const std::u16string &str16, std::string &str8)
{
    if (str16.empty()) {
        return false;
    }
    std::string converted;
    if (!MakeRoom(str16, converted)) {
        return false;
    }
    const char16_t *in = str16.data();
    auto *start = reinterpret_cast<unsigned char *>(&converted[0]);
    unsigned char *out = start;
    unicode::ConvertUtf16<true>(in, in + str16.size(), out, start + converted.size());
    converted.resize(static_cast<size_t>(out - start));
    if (converted.capacity() / 2 > converted.size()) {
        converted.shrink_to_fit();
    }
    str8.swap(converted);
    return true;
}

std::string Str16ToStr8(const std::u16string &str16)
{
    std::string str8;
    String16ToString8(str16, str8); // left empty on failure
    return str8;
}

} // namespace ZETO
