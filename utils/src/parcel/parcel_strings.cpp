// Strings: a 32-bit length, the units, a zero unit, zero padding to 4 bytes.
#include "parcel/parcel_access.h"

#include <uvofyrofw/bounded_memory.h>

#include <cstring>

namespace ZETO {
namespace {

// One less than INVALID_LENGTH, so a valid length cannot be mistaken for it and length + 1 still
// fits in 31 bits.
constexpr size_t MAX_STRING8_LENGTH = 0x7FFFFFFE;
// With its terminator the longest string takes 0x3FFFFFFF units, or 0x7FFFFFFE bytes, which still
// fits a signed 32-bit size.
constexpr size_t MAX_STRING16_LENGTH = 0x3FFFFFFE;
// Stored for a null pointer, which keeps null distinct from an empty string of length 0.
constexpr int32_t NULL_STRING_LENGTH = -1;
constexpr int32_t INVALID_LENGTH = 0x7FFFFFFF;

// Reads one string of Char units. On success stores the units and returns
// true; a bad length word leaves the cursor after it, a length beyond the
// data or a non-zero terminator puts the cursor back on the length word.
// length receives the length word whenever one was read.
template <typename Char> bool ReadText(Parcel &parcel, std::basic_string<Char> &text, int32_t &length)
{
    // Position of the length word, to which the later failures return.
    const size_t start = ParcelAccess::ReadCursor(parcel);
    if (!ParcelAccess::Read(parcel, length)) {
        return false;
    }
    if (length < 0 || length == INVALID_LENGTH) {
        return false;
    }
    const size_t units = static_cast<size_t>(length);
    // Counts the terminator. Four chars need 5 bytes and are padded to 8, two char16_t units need
    // 6 and are padded to 8.
    const size_t need = (units + 1) * sizeof(Char);
    // Checked before the text is allocated, so a huge length word cannot cause a huge allocation.
    if (need > ParcelAccess::Readable(parcel)) {
        ParcelAccess::MoveReadCursor(parcel, start);
        return false;
    }
    const uint8_t *chars = ParcelAccess::ReadPosition(parcel);
    size_t padded = 0;
    PaddedSize(need, padded);
    // The cursor goes past the terminator first and the padding is skipped separately, so a string
    // whose padding is cut off at the end of the data still reads.
    ParcelAccess::MoveReadCursor(parcel, start + sizeof(int32_t) + need);
    ParcelAccess::Skip(parcel, padded - need);
    Char terminator;
    // Copied rather than dereferenced, because a char16_t here may be unaligned.
    memcpy(&terminator, chars + units * sizeof(Char), sizeof(Char));
    if (terminator != 0) {
        ParcelAccess::MoveReadCursor(parcel, start);
        return false;
    }
    if constexpr (sizeof(Char) == 1) {
        text.assign(reinterpret_cast<const Char *>(chars), units);
    } else {
        // The units may lie unaligned in the buffer.
        text.resize(units);
        if (units > 0) {
            memcpy(&text[0], chars, units * sizeof(Char));
        }
    }
    return true;
}

// Null, empty and unreadable strings all come back as an empty string.
template <typename Char> std::basic_string<Char> ReadText(Parcel &parcel)
{
    std::basic_string<Char> text;
    int32_t length = 0;
    if (!ReadText(parcel, text, length)) {
        text.clear();
    }
    return text;
}

template <typename Char> bool ReadText(Parcel &parcel, std::basic_string<Char> &value)
{
    int32_t length = 0;
    if (!ReadText(parcel, value, length)) {
        // Removes what the caller had in value, so a failed read cannot pass for an old result.
        value.clear();
        return false;
    }
    return true;
}

// len keeps the caller's value when no length word could be read, when the length exceeds the data
// or when the terminator is not zero.
template <typename Char> std::basic_string<Char> ReadTextWithLength(Parcel &parcel, int32_t &len)
{
    std::basic_string<Char> text;
    int32_t length = 0;
    const bool read = ReadText(parcel, text, length);
    // The length word is reported also when it is invalid (-1 for null).
    if (read || length < 0 || length == INVALID_LENGTH) {
        len = length;
    }
    if (!read) {
        text.clear();
    }
    return text;
}

} // namespace

// size is in bytes and includes one terminator of typeSize bytes. For "abcd" that is size 5 and
// typeSize 1: 4 bytes are copied and 4 zeros follow, making 8.
bool Parcel::WriteBufferAddTerminator(const void *data, size_t size, size_t typeSize)
{
    size_t padded = 0;
    // A size below typeSize would make the subtraction for units wrap.
    if (data == nullptr || size < typeSize || !PaddedSize(size, padded)) {
        return false;
    }
    // Growing may move the buffer, so the write position is taken after this step.
    if (!ParcelAccess::HasRoom(*this, padded) && !EnsureWritableCapacity(padded)) {
        return false;
    }
    // The units, then the terminator and the padding as zeros, all inside
    // the room just ensured.
    uint8_t *at = ParcelAccess::WritePosition(*this);
    const size_t units = size - typeSize;
    // The terminator is not copied from data, so the source need not be terminated.
    if (units > 0 && memcpy_s(at, GetWritableBytes(), data, units) != 0) {
        return false;
    }
    memset(at + units, 0, padded - units);
    ParcelAccess::Advance(*this, padded);
    return true;
}

// Stores no length word; ReadCString finds the end by the zero byte. An empty string takes 4
// bytes.
bool Parcel::WriteCString(const char *value)
{
    if (value == nullptr) {
        return false;
    }
    // The scan stops one past the limit, which is enough to recognise a string that is too long.
    const size_t length = strnlen(value, MAX_STRING8_LENGTH + 1);
    if (length > MAX_STRING8_LENGTH) {
        return false;
    }
    return WriteBufferAddTerminator(value, length + 1, sizeof(char));
}

// len leaves out the terminator. An empty string becomes a zero length word and four zero bytes,
// null just the word -1.
bool Parcel::WriteString8WithLength(const char *value, size_t len)
{
    if (value == nullptr) {
        return WriteInt32(NULL_STRING_LENGTH);
    }
    if (len > MAX_STRING8_LENGTH || !ParcelAccess::Write(*this, static_cast<int32_t>(len))) {
        return false;
    }
    return WriteBufferAddTerminator(value, len + 1, sizeof(char));
}

bool Parcel::WriteString16WithLength(const char16_t *value, size_t len)
{
    if (value == nullptr) {
        return WriteInt32(NULL_STRING_LENGTH);
    }
    if (len > MAX_STRING16_LENGTH || !ParcelAccess::Write(*this, static_cast<int32_t>(len))) {
        return false;
    }
    // len counts char16_t units, while WriteBufferAddTerminator expects bytes.
    return WriteBufferAddTerminator(value, (len + 1) * sizeof(char16_t), sizeof(char16_t));
}

bool Parcel::WriteString(const std::string &value)
{
    // Passing the size keeps zero bytes inside the string, and data() is not null even for an
    // empty string, so -1 is not written here.
    return WriteString8WithLength(value.data(), value.size());
}

bool Parcel::WriteString16(const std::u16string &value)
{
    return WriteString16WithLength(value.data(), value.size());
}

std::string Parcel::ReadString()
{
    return ReadText<char>(*this);
}

bool Parcel::ReadString(std::string &value)
{
    return ReadText(*this, value);
}

std::u16string Parcel::ReadString16()
{
    return ReadText<char16_t>(*this);
}

bool Parcel::ReadString16(std::u16string &value)
{
    return ReadText(*this, value);
}

std::string Parcel::ReadString8WithLength(int32_t &len)
{
    return ReadTextWithLength<char>(*this, len);
}

std::u16string Parcel::ReadString16WithLength(int32_t &len)
{
    return ReadTextWithLength<char16_t>(*this, len);
}

// Returns a pointer into the parcel's buffer, valid until that buffer is moved or released.
const char *Parcel::ReadCString()
{
    const size_t readable = GetReadableBytes();
    if (readable == 0) {
        return nullptr;
    }
    const char *text = reinterpret_cast<const char *>(ParcelAccess::ReadPosition(*this));
    // The search ends with the readable bytes; without a zero byte among them the result is null
    // and the cursor stays put.
    const char *terminator = static_cast<const char *>(memchr(text, 0, readable));
    if (terminator == nullptr) {
        return nullptr;
    }
    size_t padded = 0;
    // Matches the padding of WriteCString: "abcd" and its terminator take 5 bytes, so 8 are
    // skipped.
    PaddedSize(static_cast<size_t>(terminator - text) + 1, padded);
    SkipBytes(padded);
    return text;
}

} // namespace ZETO
