// Readers of fixed-width values and of raw buffers.
#include "parcel/parcel_access.h"

namespace ZETO {
namespace {

// The value-returning form: 0 on shortage.
template <typename T> T ReadOr0(Parcel &parcel)
{
    // A stored 0 and a shortage look the same to the caller; the readers that return bool tell
    // them apart.
    T value{};
    return ParcelAccess::Read(parcel, value) ? value : T{};
}

// Takes four bytes whatever the size of T and keeps the low bits: a word of 0x1FF read as uint8_t
// gives 0xFF.
template <typename T> T ReadWordOr0(Parcel &parcel)
{
    T value{};
    return ParcelAccess::ReadWord(parcel, value) ? value : T{};
}

} // namespace

bool Parcel::ReadBool()
{
    // Any non-zero word counts as true, not just 1.
    return ReadOr0<int32_t>(*this) != 0;
}

int8_t Parcel::ReadInt8()
{
    return ReadWordOr0<int8_t>(*this);
}

int16_t Parcel::ReadInt16()
{
    return ReadWordOr0<int16_t>(*this);
}

int32_t Parcel::ReadInt32()
{
    return ReadOr0<int32_t>(*this);
}

int64_t Parcel::ReadInt64()
{
    return ReadOr0<int64_t>(*this);
}

uint8_t Parcel::ReadUint8()
{
    return ReadWordOr0<uint8_t>(*this);
}

uint16_t Parcel::ReadUint16()
{
    return ReadWordOr0<uint16_t>(*this);
}

uint32_t Parcel::ReadUint32()
{
    return ReadOr0<uint32_t>(*this);
}

uint64_t Parcel::ReadUint64()
{
    return ReadOr0<uint64_t>(*this);
}

float Parcel::ReadFloat()
{
    return ReadOr0<float>(*this);
}

double Parcel::ReadDouble()
{
    return ReadOr0<double>(*this);
}

uintptr_t Parcel::ReadPointer()
{
    // Pointers take eight bytes in the parcel regardless of the platform's pointer width, so the
    // cast drops the upper half where uintptr_t is 32 bits.
    return static_cast<uintptr_t>(ReadOr0<uint64_t>(*this));
}

bool Parcel::ReadBool(bool &value)
{
    // Reading into a local word keeps value unchanged on shortage and allows the full four bytes
    // to be tested.
    int32_t word = 0;
    if (!ParcelAccess::Read(*this, word)) {
        return false;
    }
    value = word != 0;
    return true;
}

bool Parcel::ReadInt8(int8_t &value)
{
    // Must be ReadWord: a plain Read of an int8_t would take one byte and leave the cursor three
    // bytes short of the next word.
    return ParcelAccess::ReadWord(*this, value);
}

bool Parcel::ReadInt16(int16_t &value)
{
    return ParcelAccess::ReadWord(*this, value);
}

bool Parcel::ReadInt32(int32_t &value)
{
    return ParcelAccess::Read(*this, value);
}

bool Parcel::ReadInt64(int64_t &value)
{
    return ParcelAccess::Read(*this, value);
}

bool Parcel::ReadUint8(uint8_t &value)
{
    return ParcelAccess::ReadWord(*this, value);
}

bool Parcel::ReadUint16(uint16_t &value)
{
    return ParcelAccess::ReadWord(*this, value);
}

bool Parcel::ReadUint32(uint32_t &value)
{
    return ParcelAccess::Read(*this, value);
}

bool Parcel::ReadUint64(uint64_t &value)
{
    return ParcelAccess::Read(*this, value);
}

bool Parcel::ReadFloat(float &value)
{
    return ParcelAccess::Read(*this, value);
}

bool Parcel::ReadDouble(double &value)
{
    return ParcelAccess::Read(*this, value);
}

bool Parcel::ReadBoolUnaligned()
{
    // Takes a single byte, unlike ReadBool, and gives false on shortage.
    return ReadOr0<uint8_t>(*this) != 0;
}

bool Parcel::ReadInt8Unaligned(int8_t &value)
{
    // Moves the cursor by one byte and skips no padding. After a run of such reads the caller has
    // to step to the next multiple of 4 itself, as the vector readers do.
    return ParcelAccess::Read(*this, value);
}

bool Parcel::ReadInt16Unaligned(int16_t &value)
{
    return ParcelAccess::Read(*this, value);
}

bool Parcel::ReadUint8Unaligned(uint8_t &value)
{
    return ParcelAccess::Read(*this, value);
}

bool Parcel::ReadUint16Unaligned(uint16_t &value)
{
    // Takes two bytes where ReadUint16 takes four, so writer and reader must agree on the form.
    return ParcelAccess::Read(*this, value);
}

// Returns a pointer into the parcel's own buffer, not a copy; it is valid until that buffer is
// moved or released. A length of 0 succeeds and leaves the cursor in place.
const uint8_t *Parcel::ReadBuffer(size_t length)
{
    // The cursor may lie beyond the data (SkipBytes past the end).
    if (data_ == nullptr || readCursor_ > dataSize_ || GetReadableBytes() < length) {
        return nullptr;
    }
    // Taken before SkipBytes, which moves the cursor past the bytes being returned.
    const uint8_t *buffer = ParcelAccess::ReadPosition(*this);
    SkipBytes(length);
    return buffer;
}

// The length is given without padding, and the cursor moves past the padding too: 5 bytes are
// returned and 8 consumed.
const uint8_t *Parcel::ReadUnpadBuffer(size_t length)
{
    const uint8_t *buffer = ReadBuffer(length);
    size_t padded = 0;
    if (buffer != nullptr && PaddedSize(length, padded)) {
        // Padding missing at the end of the data is no failure; the skip then puts the cursor at
        // the capacity.
        SkipBytes(padded - length);
    }
    return buffer;
}

const uint8_t *Parcel::BasicReadBuffer(size_t)
{
    return nullptr;
}

} // namespace ZETO
