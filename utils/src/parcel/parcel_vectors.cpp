// Vectors: a 32-bit count, the elements in the layout of their primitive
// writer, and zero padding for the 1- and 2-byte element types. Readers
// check the count against the bytes left before they allocate.
#include <uvofyrofw/parcel.h>

#include <log_base_internal/utils_log.h>

#include <climits>
#include <new>

namespace ZETO {
namespace {

// The message a reader logs when the count exceeds the bytes left.
enum class RoomMessage { PLAIN, FIXED_ALIGNED, STRING, STRING16 };

// How a vector of T lies in the parcel: its element writer and reader, the
// bytes per element of the room check, and whether padding follows.
template <typename T, typename Stored = T> struct Layout {
    bool (Parcel::*write)(Stored);
    // Parcel overloads its readers; this type picks the one that reports failure through bool.
    bool (Parcel::*read)(Stored &);
    // Bytes one element takes in the parcel, which can exceed sizeof(T): an int16_t takes 4.
    size_t unit;
    bool padded;
    RoomMessage message;
};

size_t PaddingOf(size_t bytes)
{
    // The outer remainder turns 4 into 0 for sizes already aligned: 5 bytes need 3, 8 bytes need
    // 0.
    return (4 - bytes % 4) % 4;
}

bool WriteCount(Parcel &parcel, size_t count)
{
    // A larger count would turn negative in the 32-bit word, which ReadCount rejects; it is
    // refused before anything is written.
    return count <= INT32_MAX && parcel.WriteInt32(static_cast<int32_t>(count));
}

// The tail of every writer: room for the padding, then the padding.
bool WritePadding(Parcel &parcel, size_t bytes)
{
    const size_t padding = PaddingOf(bytes);
    // With no padding to add this still fails for a read-only parcel.
    if (!parcel.EnsureWritableCapacity(padding)) {
        return false;
    }
    parcel.WritePadBytes(padding);
    return true;
}

template <typename T, typename Stored>
bool WriteVector(Parcel &parcel, const std::vector<T> &values, const Layout<T, Stored> &layout)
{
    if (!WriteCount(parcel, values.size())) {
        return false;
    }
    // For vector<bool> the const reference binds to a temporary bool, as its elements are proxies;
    // a non-const reference would not compile.
    for (const T &value : values) {
        if (!(parcel.*layout.write)(static_cast<Stored>(value))) {
            return false;
        }
    }
    // Other layouts must pass 0, since sizeof(T) is not their stored size: three int16_t take 12
    // bytes as words, but 3 * 2 = 6 would ask for 2 bytes of padding. Three uint16_t really take 6
    // and get those 2.
    return WritePadding(parcel, layout.padded ? values.size() * sizeof(T) : 0);
}

// room is a number of elements, not bytes, although the text calls it a size.
void LogNoRoom(RoomMessage message, size_t count, size_t room)
{
    switch (message) {
    case RoomMessage::FIXED_ALIGNED:
        UTILS_LOGE("Failed to fixed aligned read vector, size = %{public}zu, readAbleSize = %{public}zu",
                   count, room);
        break;
    case RoomMessage::STRING:
        UTILS_LOGE("Failed to read string vector, size = %{public}zu, readAbleSize = %{public}zu", count,
                   room);
        break;
    case RoomMessage::STRING16:
        UTILS_LOGE("Failed to read u16string vector, size = %{public}zu, readAbleSize = %{public}zu", count,
                   room);
        break;
    case RoomMessage::PLAIN:
        UTILS_LOGE("Failed to read vector, size = %{public}zu, readAbleSize = %{public}zu", count, room);
        break;
    }
}

// Reads the count and sizes the vector to it. false for a negative count
// or one the bytes left cannot hold, and (rather than an exception) when
// the memory for the elements cannot be had.
template <typename T>
bool ReadCount(Parcel &parcel, std::vector<T> *values, size_t unit, RoomMessage message, size_t &count)
{
    // Refused before the count is read, so the cursor does not move.
    if (values == nullptr) {
        return false;
    }
    // Gives 0 when fewer than four bytes are left, so an exhausted parcel reads as an empty
    // vector.
    const int32_t signedCount = parcel.ReadInt32();
    if (signedCount < 0) {
        return false;
    }
    count = static_cast<size_t>(signedCount);
    // Dividing the bytes left avoids the overflow that count * unit could have. With 20 bytes left
    // and a unit of 8, room is 2 and a count of 3 is refused.
    const size_t room = parcel.GetReadableBytes() / unit;
    if (room < count) {
        LogNoRoom(message, count, room);
        return false;
    }
    try {
        // Old elements within the new size survive this call and are overwritten by the caller's
        // loop. If the allocation fails, the vector keeps its former contents.
        values->resize(count);
    } catch (const std::bad_alloc &) {
        return false;
    }
    return true;
}

template <typename T, typename Stored>
bool ReadVector(Parcel &parcel, std::vector<T> *values, const Layout<T, Stored> &layout)
{
    size_t count = 0;
    if (!ReadCount(parcel, values, layout.unit, layout.message, count)) {
        return false;
    }
    for (size_t i = 0; i < count; ++i) {
        // Read into a local first, because an element of vector<bool> cannot be bound to a bool
        // reference.
        Stored value{};
        if (!(parcel.*layout.read)(value)) {
            return false;
        }
        (*values)[i] = static_cast<T>(value);
    }
    if (layout.padded) {
        // Uses the same byte count as WriteVector, so the cursor lands where the next value
        // starts. The room check leaves this padding out, and SkipBytes accepts its absence at the
        // end of the data.
        parcel.SkipBytes(PaddingOf(count * sizeof(T)));
    }
    return true;
}

// Strings whose element fails read as empty strings: these readers only
// fail on the count.
template <typename Text>
bool ReadTexts(Parcel &parcel, std::vector<Text> *values, Text (Parcel::*read)(), RoomMessage message)
{
    size_t count = 0;
    // The unit of 1 is a loose lower bound, as the size of a string is unknown before it is read.
    // It still limits the resize to one element per byte left.
    if (!ReadCount(parcel, values, 1, message, count)) {
        return false;
    }
    // A string that claims more than the data holds puts the cursor back on its length word, so
    // the elements after it fail at the same place and come out empty too.
    for (size_t i = 0; i < count; ++i) {
        (*values)[i] = (parcel.*read)();
    }
    return true;
}

template <typename Text>
bool WriteTexts(Parcel &parcel, const std::vector<Text> &values, bool (Parcel::*write)(const Text &))
{
    if (!WriteCount(parcel, values.size())) {
        return false;
    }
    for (const Text &value : values) {
        if (!(parcel.*write)(value)) {
            return false;
        }
    }
    // Strings are padded one by one, so none is due at the end; the call still checks that the
    // parcel is writable.
    return WritePadding(parcel, 0);
}

// Writer and reader of a type share one constant, so a change to it alters both directions and the
// stored format. A bool takes a whole word: three of them need 4 + 12 = 16 bytes.
const Layout<bool> BOOL_LAYOUT{&Parcel::WriteBool, &Parcel::ReadBool, 4, false, RoomMessage::FIXED_ALIGNED};
// Packed by the byte: three elements take 4 for the count, 3 for the values and 1 of padding.
const Layout<int8_t> INT8_LAYOUT{&Parcel::WriteInt8Unaligned, &Parcel::ReadInt8Unaligned, 1, true,
                                 RoomMessage::PLAIN};
const Layout<uint8_t> UINT8_LAYOUT{&Parcel::WriteUint8Unaligned, &Parcel::ReadUint8Unaligned, 1, true,
                                   RoomMessage::PLAIN};
// Signed 16-bit values take a word each, while the unsigned ones below are packed in two bytes, so
// one cannot be read as the other.
const Layout<int16_t> INT16_LAYOUT{&Parcel::WriteInt16, &Parcel::ReadInt16, 4, false,
                                   RoomMessage::FIXED_ALIGNED};
const Layout<uint16_t> UINT16_LAYOUT{&Parcel::WriteUint16Unaligned, &Parcel::ReadUint16Unaligned, 2, true,
                                     RoomMessage::PLAIN};
const Layout<int32_t> INT32_LAYOUT{&Parcel::WriteInt32, &Parcel::ReadInt32, 4, false, RoomMessage::PLAIN};
const Layout<uint32_t> UINT32_LAYOUT{&Parcel::WriteUint32, &Parcel::ReadUint32, 4, false, RoomMessage::PLAIN};
// The elements follow the count directly, at 4 bytes past its start, with no gap to align them to
// 8: two values take 20 bytes in all.
const Layout<int64_t> INT64_LAYOUT{&Parcel::WriteInt64, &Parcel::ReadInt64, 8, false, RoomMessage::PLAIN};
const Layout<uint64_t> UINT64_LAYOUT{&Parcel::WriteUint64, &Parcel::ReadUint64, 8, false, RoomMessage::PLAIN};
const Layout<float> FLOAT_LAYOUT{&Parcel::WriteFloat, &Parcel::ReadFloat, 4, false, RoomMessage::PLAIN};
const Layout<double> DOUBLE_LAYOUT{&Parcel::WriteDouble, &Parcel::ReadDouble, 8, false, RoomMessage::PLAIN};

} // namespace

bool Parcel::WriteBoolVector(const std::vector<bool> &val)
{
    return WriteVector(*this, val, BOOL_LAYOUT);
}
bool Parcel::WriteInt8Vector(const std::vector<int8_t> &val)
{
    return WriteVector(*this, val, INT8_LAYOUT);
}
bool Parcel::WriteInt16Vector(const std::vector<int16_t> &val)
{
    return WriteVector(*this, val, INT16_LAYOUT);
}
bool Parcel::WriteInt32Vector(const std::vector<int32_t> &val)
{
    return WriteVector(*this, val, INT32_LAYOUT);
}
bool Parcel::WriteInt64Vector(const std::vector<int64_t> &val)
{
    return WriteVector(*this, val, INT64_LAYOUT);
}
bool Parcel::WriteUInt8Vector(const std::vector<uint8_t> &val)
{
    return WriteVector(*this, val, UINT8_LAYOUT);
}
bool Parcel::WriteUInt16Vector(const std::vector<uint16_t> &val)
{
    return WriteVector(*this, val, UINT16_LAYOUT);
}
bool Parcel::WriteUInt32Vector(const std::vector<uint32_t> &val)
{
    return WriteVector(*this, val, UINT32_LAYOUT);
}
bool Parcel::WriteUInt64Vector(const std::vector<uint64_t> &val)
{
    return WriteVector(*this, val, UINT64_LAYOUT);
}
bool Parcel::WriteFloatVector(const std::vector<float> &val)
{
    return WriteVector(*this, val, FLOAT_LAYOUT);
}
bool Parcel::WriteDoubleVector(const std::vector<double> &val)
{
    return WriteVector(*this, val, DOUBLE_LAYOUT);
}
// For "ab" and "abcd" the parcel gets 4 bytes of count, 4 + 4 for the first string and 4 + 8 for
// the second, 24 in all.
bool Parcel::WriteStringVector(const std::vector<std::string> &val)
{
    return WriteTexts(*this, val, &Parcel::WriteString);
}
// The same form with two-byte units: a single u"ab" takes 4 bytes of count, 4 of length and 6
// padded to 8, which makes 16.
bool Parcel::WriteString16Vector(const std::vector<std::u16string> &val)
{
    return WriteTexts(*this, val, &Parcel::WriteString16);
}

bool Parcel::ReadBoolVector(std::vector<bool> *val)
{
    return ReadVector(*this, val, BOOL_LAYOUT);
}
bool Parcel::ReadInt8Vector(std::vector<int8_t> *val)
{
    return ReadVector(*this, val, INT8_LAYOUT);
}
// Needs four bytes per element: with 12 bytes left after the count, at most three are accepted.
bool Parcel::ReadInt16Vector(std::vector<int16_t> *val)
{
    return ReadVector(*this, val, INT16_LAYOUT);
}
bool Parcel::ReadInt32Vector(std::vector<int32_t> *val)
{
    return ReadVector(*this, val, INT32_LAYOUT);
}
bool Parcel::ReadInt64Vector(std::vector<int64_t> *val)
{
    return ReadVector(*this, val, INT64_LAYOUT);
}
bool Parcel::ReadUInt8Vector(std::vector<uint8_t> *val)
{
    return ReadVector(*this, val, UINT8_LAYOUT);
}
// Needs two bytes per element, so the same 12 bytes would admit six.
bool Parcel::ReadUInt16Vector(std::vector<uint16_t> *val)
{
    return ReadVector(*this, val, UINT16_LAYOUT);
}
bool Parcel::ReadUInt32Vector(std::vector<uint32_t> *val)
{
    return ReadVector(*this, val, UINT32_LAYOUT);
}
bool Parcel::ReadUInt64Vector(std::vector<uint64_t> *val)
{
    return ReadVector(*this, val, UINT64_LAYOUT);
}
bool Parcel::ReadFloatVector(std::vector<float> *val)
{
    return ReadVector(*this, val, FLOAT_LAYOUT);
}
bool Parcel::ReadDoubleVector(std::vector<double> *val)
{
    return ReadVector(*this, val, DOUBLE_LAYOUT);
}
// The parameter type of ReadTexts selects the ReadString overload that returns the text, which is
// why a bad element becomes an empty string instead of a failure. A true result therefore vouches
// for the count, not for the strings.
bool Parcel::ReadStringVector(std::vector<std::string> *val)
{
    return ReadTexts(*this, val, &Parcel::ReadString, RoomMessage::STRING);
}
bool Parcel::ReadString16Vector(std::vector<std::u16string> *val)
{
    return ReadTexts(*this, val, &Parcel::ReadString16, RoomMessage::STRING16);
}

} // namespace ZETO
