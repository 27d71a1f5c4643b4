// UTF-8 -> UTF-16: the length check, the bounded and allocating copies and
// the string forms.
#include <uvofyrofw/unicode_conversion.h>

#include "unicode/utf8_paths.h"

#include <log_base_internal/utils_log.h>

#include <climits>
#include <cstdlib>
#include <new>
#include <sys/types.h>

namespace ZETO {
namespace {

// Units a string conversion converts at a time.
constexpr size_t kChunkUnits = 2048;

const uint8_t *Bytes(const char *str8)
{
    return reinterpret_cast<const uint8_t *>(str8);
}

bool AboveSignedRange(size_t length)
{
    return static_cast<ssize_t>(length) < 0;
}

int RefuseTruncated()
{
    UTILS_LOGE("Get str16 length failed because str8 unicode is illegal!");
    return -1;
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
        return RefuseTruncated();
    }
    if (count.units > static_cast<size_t>(INT_MAX)) {
        UTILS_LOGE("Get str16 length failed because str8length is illegal!");
        return -1;
    }
    return static_cast<int>(count.units);
}

// Char8ToChar16's length step: the count, or -1 after its own message.
int LengthFailed(int length)
{
    if (length < 0) {
        UTILS_LOGE("Get str16 length failed,length is: %{public}d", length);
    }
    return length;
}

int LengthForCopy(const char *str8, size_t str8Len)
{
    return LengthFailed(CheckedUtf16Length(Bytes(str8), str8Len));
}

// Room for String8ToString16's result: a unit for each byte, more than any
// result takes, so that the length need not be counted first. Where that
// cannot be had, the length is counted (with Char8ToChar16's messages for an
// input it refuses) and room taken for it alone; false, after the
// allocation message, when even that cannot be had.
bool ReserveRoom(const std::string &str8, std::u16string &room)
{
    try {
        room.reserve(str8.size());
        return true;
    } catch (const std::bad_alloc &) {
    }
    const int length = LengthForCopy(str8.data(), str8.size());
    if (length < 0) {
        return false;
    }
    try {
        room.reserve(static_cast<size_t>(length));
        return true;
    } catch (const std::bad_alloc &) {
    }
    UTILS_LOGE("Str16 malloc memory failed!");
    return false;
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
    // No byte yields more than one unit, so room beyond str8Len units is
    // never used; cutting it there also keeps the end of a room as large as
    // the signed rule allows (meant as "whatever it takes") from passing the
    // end of the address space.
    const size_t room = str16Len < str8Len ? str16Len : str8Len;
    const uint8_t *in = Bytes(str8);
    char16_t *out = str16;
    unicode::ConvertUtf8<false>(in, in + str8Len, out, str16 + room);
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
    // The same checks and messages as Char8ToChar16, in one walk that
    // converts into room for the largest result and refuses a cut sequence
    // when it meets it. Only an input too long for the unit count to fit in
    // an int is counted first.
    if (str8.size() > static_cast<size_t>(INT_MAX) && LengthForCopy(str8.data(), str8.size()) < 0) {
        return false;
    }
    std::u16string converted;
    if (!ReserveRoom(str8, converted)) {
        return false;
    }
    const uint8_t *in = Bytes(str8.data());
    const uint8_t *end = in + str8.size();
    unicode::Utf8Stop stop;
    do {
        // Converted a chunk at a time and appended inside the reserved room,
        // so that the result is written once, with no fill before.
        char16_t chunk[kChunkUnits];
        char16_t *out = chunk;
        stop = unicode::ConvertUtf8<true>(in, end, out, chunk + kChunkUnits);
        converted.append(chunk, static_cast<size_t>(out - chunk));
    } while (stop == unicode::Utf8Stop::NoRoom || stop == unicode::Utf8Stop::HalfPair);
    // The text ends at a U+0000, but a cut sequence after it still refuses
    // the input.
    if (stop == unicode::Utf8Stop::Truncated ||
        (stop == unicode::Utf8Stop::Zero && unicode::CountUtf16Units(in, end).truncated)) {
        LengthFailed(RefuseTruncated());
        return false;
    }
    if (converted.capacity() / 2 > converted.size()) {
        converted.shrink_to_fit();
    }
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
