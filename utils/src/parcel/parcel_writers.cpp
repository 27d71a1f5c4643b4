// Writers of fixed-width values and of raw buffers.
#include "parcel/parcel_access.h"

#include <uvofyrofw/bounded_memory.h>

namespace ZETO {

bool Parcel::WriteBool(bool value)
{
    // Stored as a full int32_t, exactly 1 or 0.
    return ParcelAccess::Write<int32_t>(*this, value ? 1 : 0);
}

bool Parcel::WriteInt8(int8_t value)
{
    // Widening to int32_t sign-extends, so -1 is written as 0xFFFFFFFF and keeps its value when
    // read back as 32 bits.
    return ParcelAccess::Write<int32_t>(*this, value);
}

bool Parcel::WriteInt16(int16_t value)
{
    return ParcelAccess::Write<int32_t>(*this, value);
}

bool Parcel::WriteInt32(int32_t value)
{
    return ParcelAccess::Write(*this, value);
}

bool Parcel::WriteInt64(int64_t value)
{
    return ParcelAccess::Write(*this, value);
}

bool Parcel::WriteUint8(uint8_t value)
{
    // Widening through uint32_t zero-extends: 200 is written as 200, with the upper three bytes
    // clear.
    return ParcelAccess::Write<uint32_t>(*this, value);
}

bool Parcel::WriteUint16(uint16_t value)
{
    return ParcelAccess::Write<uint32_t>(*this, value);
}

bool Parcel::WriteUint32(uint32_t value)
{
    return ParcelAccess::Write(*this, value);
}

bool Parcel::WriteUint64(uint64_t value)
{
    return ParcelAccess::Write(*this, value);
}

bool Parcel::WriteFloat(float value)
{
    return ParcelAccess::Write(*this, value);
}

bool Parcel::WriteDouble(double value)
{
    return ParcelAccess::Write(*this, value);
}

bool Parcel::WritePointer(uintptr_t value)
{
    // The fixed 64-bit type gives the value the same width in 32-bit and 64-bit processes.
    return ParcelAccess::Write<uint64_t>(*this, value);
}

bool Parcel::WriteBoolUnaligned(bool value)
{
    // Unlike WriteBool, this hands over a single byte, so the reader must use the same width.
    return ParcelAccess::Write<uint8_t>(*this, value ? 1 : 0);
}

bool Parcel::WriteInt8Unaligned(int8_t value)
{
    return ParcelAccess::Write(*this, value);
}

bool Parcel::WriteInt16Unaligned(int16_t value)
{
    return ParcelAccess::Write(*this, value);
}

bool Parcel::WriteUint8Unaligned(uint8_t value)
{
    return ParcelAccess::Write(*this, value);
}

bool Parcel::WriteUint16Unaligned(uint16_t value)
{
    return ParcelAccess::Write(*this, value);
}

// Copies the bytes without growing the buffer or padding, so callers reserve room first, as
// WriteBuffer does. A size of 0 succeeds even on a read-only parcel.
bool Parcel::WriteDataBytes(const void *data, size_t size)
{
    if (size == 0) {
        return true;
    }
    // A read-only parcel wraps foreign memory, which is never written.
    if (!writable_ || data_ == nullptr ||
        memcpy_s(ParcelAccess::WritePosition(*this), GetWritableBytes(), data, size) != 0) {
        return false;
    }
    // The position moves only after a successful copy, so a refused write leaves it where it was.
    ParcelAccess::Advance(*this, size);
    return true;
}

void Parcel::WritePadBytes(size_t padded)
{
    // Padding is at most 3 bytes; it is only ever written into room that the
    // caller ensured, never past the buffer and never into the foreign memory
    // of a read-only parcel.
    if (padded == 0 || padded > 3 || !ParcelAccess::HasRoom(*this, padded)) {
        return;
    }
    memset(ParcelAccess::WritePosition(*this), 0, padded);
    ParcelAccess::Advance(*this, padded);
}

bool Parcel::WriteBuffer(const void *data, size_t size)
{
    size_t padded = 0;
    // Room for the padded total is reserved before anything is copied, so the padding written
    // later still fits. Unlike WriteDataBytes, a size of 0 fails here.
    if (data == nullptr || size == 0 || !PaddedSize(size, padded) || !EnsureWritableCapacity(padded)) {
        return false;
    }
    if (!WriteDataBytes(data, size)) {
        return false;
    }
    // With size 5 and padded 8, three zero bytes follow the data.
    WritePadBytes(padded - size);
    return true;
}

bool Parcel::WriteUnpadBuffer(const void *data, size_t size)
{
    // The output is padded exactly as WriteBuffer pads it.
    return WriteBuffer(data, size);
}

} // namespace ZETO
