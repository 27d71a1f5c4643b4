// The Parcel's fields for the files that implement it: fixed-width stores
// and loads at the cursors, each inside the room it checked.
#ifndef UVO_UTILS_PARCEL_PARCEL_ACCESS_H
#define UVO_UTILS_PARCEL_PARCEL_ACCESS_H

#include <uvofyrofw/parcel.h>

#include <cstring>

namespace ZETO {

class ParcelAccess {
public:
    // Appends the bytes of value after ensuring room for them.
    template <typename T> static bool Write(Parcel &parcel, T value)
    {
        if (!HasRoom(parcel, sizeof(T)) && !parcel.EnsureWritableCapacity(sizeof(T))) {
            return false;
        }
        memcpy(parcel.data_ + parcel.writeCursor_, &value, sizeof(T));
        Advance(parcel, sizeof(T));
        return true;
    }

    // Consumes sizeof(T) bytes into value; false, untouched, on shortage.
    template <typename T> static bool Read(Parcel &parcel, T &value)
    {
        if (Readable(parcel) < sizeof(T)) {
            return false;
        }
        memcpy(&value, parcel.data_ + parcel.readCursor_, sizeof(T));
        parcel.readCursor_ += sizeof(T);
        return true;
    }

    // The 32-bit word of an aligned reader, narrowed to T.
    template <typename T> static bool ReadWord(Parcel &parcel, T &value)
    {
        int32_t word = 0;
        if (!Read(parcel, word)) {
            return false;
        }
        value = static_cast<T>(word);
        return true;
    }

    // Room for size more bytes without growing.
    static bool HasRoom(const Parcel &parcel, size_t size)
    {
        return parcel.writable_ && parcel.dataCapacity_ > parcel.writeCursor_ &&
               parcel.dataCapacity_ - parcel.writeCursor_ >= size;
    }

    // GetReadableBytes, inline for the readers.
    static size_t Readable(const Parcel &parcel)
    {
        return parcel.dataSize_ > parcel.readCursor_ ? parcel.dataSize_ - parcel.readCursor_ : 0;
    }

    // Counts size bytes just stored at the write cursor. The cursor never
    // lies past the data's end; where the data goes on beyond it (declared
    // by SetDataSize), the bytes are overwritten and the data grows only by
    // what passes its end, so it never outgrows the block.
    static void Advance(Parcel &parcel, size_t size)
    {
        parcel.writeCursor_ += size;
        if (parcel.writeCursor_ > parcel.dataSize_) {
            parcel.dataSize_ = parcel.writeCursor_;
        }
    }

    // Forgets the objects recorded at or past position, whose bytes are
    // being cut off or rolled back; the others keep their order.
    static void DropOffsetsFrom(Parcel &parcel, size_t position);

    // SkipBytes: past the end, the read cursor goes to the capacity.
    static void Skip(Parcel &parcel, size_t bytes)
    {
        if (bytes <= Readable(parcel)) {
            parcel.readCursor_ += bytes;
        } else if (parcel.readCursor_ < parcel.dataCapacity_) {
            parcel.readCursor_ = parcel.dataCapacity_;
        }
    }

    static uint8_t *WritePosition(Parcel &parcel) { return parcel.data_ + parcel.writeCursor_; }
    static const uint8_t *ReadPosition(const Parcel &parcel) { return parcel.data_ + parcel.readCursor_; }
    static size_t ReadCursor(const Parcel &parcel) { return parcel.readCursor_; }
    static void MoveReadCursor(Parcel &parcel, size_t position) { parcel.readCursor_ = position; }
};

// Size rounded up to a multiple of 4; false when that overflows.
inline bool PaddedSize(size_t size, size_t &padded)
{
    if (size > SIZE_MAX - 3) {
        return false;
    }
    padded = (size + 3) & ~static_cast<size_t>(3);
    return true;
}

} // namespace ZETO

#endif
