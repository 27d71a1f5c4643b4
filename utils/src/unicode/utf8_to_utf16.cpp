// UTF-8 -> UTF-16: the length check, the bounded and allocating copies and
// the string forms.
#include <uvofyrofw/unicode_conversion.h>

#include "unicode/utf8_walk.h"

#include <log_base_internal/utils_log.h>

#include <climits>
#include <cstdlib>
#include <new>
#include <sys/types.h>

namespace ZETO {
namespace {

const uint8_t *Bytes(const char *str8)
{
    return reinterpret_cast<const uint8_t *>(str8);
}

bool AboveSignedRange(size_t length)
{
    return static_cast<ssize_t>(length) < 0;
}

// Utf8ToUtf16Length's checks, with its messages; the unit count or -1.
int CheckedUtf16Length(const uint8_t *str8, size_t str8Len)
{
    if (AboveSignedRange(str8Len)) {
        UTILS_LOGE("Get str16 length failed because str8length is illegal!");
        return -1;
    }
    if (str8Len == 0) {
        return 0;
    }
    if (str8 == nullptr) {
        return -1;
    }
    unicode::Utf16Count count = unicode::CountUtf16Units(str8, str8 + str8Len);
    if (count.truncated) {
        UTILS_LOGE("Get str16 length failed because str8 unicode is illegal!");
        return -1;
    }
    if (count.units > static_cast<size_t>(INT_MAX)) {
        UTILS_LOGE("Get str16 length failed because str8length is illegal!");
        return -1;
    }
    return static_cast<int>(count.units);
}

// Char8ToChar16's length step: the count, or -1 after its own message.
int LengthForCopy(const char *str8, size_t str8Len)
{
    int length = CheckedUtf16Length(Bytes(str8), str8Len);
    if (length < 0) {
        UTILS_LOGE("Get str16 length failed,length is: %{public}d", length);
    }
    return length;
}

// The units up to the first U+0000 (or the end) into out, which has room for
// at least that many; converted in pieces that stay in the cache.
void AppendUpToZero(const uint8_t *in, const uint8_t *end, std::u16string &out)
{
    char16_t piece[2048];
    for (;;) {
        char16_t *written = piece;
        unicode::Utf8Stop stop = unicode::ConvertUtf8<true>(in, end, written, piece + sizeof piece / sizeof *piece);
        out.append(piece, static_cast<size_t>(written - piece));
        // A half pair at the end of a piece is converted again at the start
        // of the next one; anything but a full piece ends the text.
        if (stop != unicode::Utf8Stop::NoRoom && stop != unicode::Utf8Stop::HalfPair) {
            return;
        }
    }
}

} // namespace

int Utf8ToUtf16Length(const char *str8, size_t str8Len)
{
    return CheckedUtf16Length(Bytes(str8), str8Len);
}

char16_t *Utf8ToUtf16(const char *str8, size_t str8Len, char16_t *str16, size_t str16Len)
{
    if (str8 == nullptr || str16 == nullptr || str16Len == 0 || AboveSignedRange(str8Len) || str8Len == 0 ||
        AboveSignedRange(str16Len)) {
        return str16;
    }
    const uint8_t *in = Bytes(str8);
    char16_t *out = str16;
    unicode::ConvertUtf8<false>(in, in + str8Len, out, str16 + str16Len);
    return out;
}

void StrncpyStr8ToStr16(const char *str8, size_t str8Len, char16_t *str16, size_t str16Len)
{
    if (str16 == nullptr || str16Len == 0) {
        return;
    }
    *Utf8ToUtf16(str8, str8Len, str16, str16Len - 1) = u'\0';
}

char16_t *Char8ToChar16(const char *str8, size_t str8Len)
{
    int length = LengthForCopy(str8, str8Len);
    if (length < 0) {
        return nullptr;
    }
    auto *str16 = static_cast<char16_t *>(calloc(static_cast<size_t>(length) + 1, sizeof(char16_t)));
    if (str16 == nullptr) {
        UTILS_LOGE("Str16 malloc memory failed!");
        return nullptr;
    }
    *Utf8ToUtf16(str8, str8Len, str16, static_cast<size_t>(length)) = u'\0';
    return str16;
}

bool String8ToString16(const std::string &str8, std::u16string &str16)
{
    if (str8.empty()) {
        return false;
    }
    // The same checks and messages as Char8ToChar16, converting straight
    // into the result instead of through a zero-terminated buffer.
    int length = LengthForCopy(str8.data(), str8.size());
    if (length < 0) {
        return false;
    }
    std::u16string converted;
    try {
        converted.reserve(static_cast<size_t>(length));
    } catch (const std::bad_alloc &) {
        UTILS_LOGE("Str16 malloc memory failed!");
        return false;
    }
    AppendUpToZero(Bytes(str8.data()), Bytes(str8.data()) + str8.size(), converted);
    str16.swap(converted);
    return true;
}

std::u16string Str8ToStr16(const std::string &str)
{
    std::u16string str16;
    String8ToString16(str, str16); // left empty on failure
    return str16;
}

} // namespace ZETO
