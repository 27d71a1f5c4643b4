// UTF-16 -> UTF-8: the length, the bounded and allocating copies and the
// string forms. Nothing here logs.
#include <uvofyrofw/unicode_conversion.h>

#include "unicode/utf16_walk.h"

#include <cstdlib>
#include <new>
#include <sys/types.h>

namespace ZETO {
namespace {

// The largest count an int can carry; longer results are reported as -1.
constexpr uint64_t kMaxUtf8Length = 0x7FFFFFFF;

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
        unicode::ConvertUtf16<false, unicode::Slack::None>(str16, str16 + str16Len, out, out + str8Len);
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
    // The count and the conversion treat each unit alike, so the text ends at length and the
    // terminator takes the spare byte. A U+0000 inside the text is copied as a zero byte.
    StrncpyStr16ToStr8(str16, str16Len, str8, static_cast<size_t>(length) + 1);
    return str8;
}

bool String16ToString8(const std::u16string &str16, std::string &str8)
{
    if (str16.empty()) {
        return false;
    }
    int length = Utf16ToUtf8Length(str16.data(), str16.size());
    if (length < 0) {
        return false;
    }
    // The text, then the converter's slack, which the final size drops.
    std::string converted;
    try {
        converted.resize(static_cast<size_t>(length) + 2);
    } catch (const std::bad_alloc &) {
        return false;
    }
    const char16_t *in = str16.data();
    auto *start = reinterpret_cast<unsigned char *>(&converted[0]);
    unsigned char *out = start;
    // Stops at the first U+0000, though the count ran over the whole input: a, U+0000, b counts 3
    // bytes but converts 1. An ASCII unit at the last counted byte still writes two scratch bytes,
    // which fill the slack exactly.
    unicode::ConvertUtf16<true, unicode::Slack::TwoBytes>(in, in + str16.size(), out, start + length);
    converted.resize(static_cast<size_t>(out - start));
    // Swapped only on success, so the earlier returns leave str8 as the caller had it.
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
