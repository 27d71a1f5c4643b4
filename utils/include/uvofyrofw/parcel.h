// Parcel: the serialization container of inter-process calls. A sender
// writes typed values in sequence, a receiver reads them back in the same
// order. Values are stored in native byte order without tags; the aligned
// writers store multiples of 4 bytes, padded with zeros. Besides plain data a
// parcel records where flattened remote objects lie (the object offset table)
// and can keep strong references to the objects it flattened.
//
// Readers never read outside the parcel's data, whatever its bytes say: a
// parcel may wrap a buffer filled by another process (ParseFrom).
#ifndef UVOFYROFW_PARCEL_H
#define UVOFYROFW_PARCEL_H

#include <uvofyrofw/export.h>
#include <uvofyrofw/ref_counting.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace ZETO {

class Parcel;

// An object that can write itself into a parcel. There is no reader of
// parcelables: a reader sees the 32-bit marker (0 null, 1 present) and then
// the object's own data.
class UVO_EXPORT Parcelable : public virtual RefBase {
public:
    // The parcel keeps a strong reference to the object while it holds its
    // flattened form.
    static constexpr uint8_t BEHAVIOR_HOLD_OBJECT = 0x10;

    Parcelable();
    // asRemote: the object is flattened as a remote object, recorded in the
    // parcel's object offset table.
    explicit Parcelable(bool asRemote);
    ~Parcelable() override;

    // Writes the object into the parcel.
    virtual bool Marshal(Parcel &parcel) const = 0;

protected:
    bool isRemoteObject_;   // flattened as a remote object
    uint8_t behaviorFlags_; // BEHAVIOR_HOLD_OBJECT or 0

private:
    friend class Parcel;
};

// The memory of a parcel. Realloc, like the C library's, keeps the old block
// when it fails.
class UVO_EXPORT Allocator {
public:
    virtual ~Allocator();
    // As the C library's realloc, malloc and free.
    virtual void *Realloc(void *data, size_t newSize) = 0;
    virtual void *Alloc(size_t size) = 0;
    virtual void Dealloc(void *data) = 0;
};

// The C library's realloc, malloc and free.
class UVO_EXPORT DefaultAllocator : public Allocator {
public:
    ~DefaultAllocator() override;
    // realloc, malloc and free.
    void *Realloc(void *data, size_t newSize) override;
    void *Alloc(size_t size) override;
    void Dealloc(void *data) override;
};

// A serialization buffer with a write and a read cursor, as described above.
class UVO_EXPORT Parcel {
public:
    Parcel();
    // Takes ownership of allocator; null means a DefaultAllocator.
    explicit Parcel(Allocator *allocator);
    virtual ~Parcel();
    Parcel(const Parcel &) = delete;
    Parcel &operator=(const Parcel &) = delete;

    // Sizes and positions.
    size_t GetDataSize() const;
    uintptr_t GetData() const;
    size_t GetDataCapacity() const;
    size_t GetMaxCapacity() const;
    size_t GetWritableBytes() const;
    size_t GetReadableBytes() const;
    size_t GetReadPosition() const;
    size_t GetWritePosition() const;
    // Only raises the growth limit.
    bool SetMaxCapacity(size_t maxCapacity);
    // Reallocates to exactly newCapacity, which must exceed the data size.
    bool SetDataCapacity(size_t newCapacity);
    // Sets the data size, at most the capacity. Below the write cursor it
    // cuts the data as RewindWrite does; above it, writes at the cursor
    // overwrite the declared bytes and extend the data only past its end.
    bool SetDataSize(size_t dataSize);
    // Room for desireCapacity more bytes at the write cursor, growing as
    // CalcNewCapacity says; false on a read-only parcel or at the limit.
    bool EnsureWritableCapacity(size_t desireCapacity);
    // 64 bytes doubling up to 4096, then whole 4096-byte steps, capped by the
    // growth limit.
    size_t CalcNewCapacity(size_t minNewCapacity);
    // Moves the read cursor to a position not above the data size.
    bool RewindRead(size_t newPosition);
    // Truncates the data to newPosition; the objects recorded in the cut
    // part are forgotten.
    bool RewindWrite(size_t newPosition);
    // Past the end: the read cursor goes to the capacity, nothing remains.
    void SkipBytes(size_t bytes);

    // Makes this empty parcel a read-only view of size bytes at data, later
    // released through the allocator's Dealloc: install a matching
    // allocator first.
    bool ParseFrom(uintptr_t data, size_t size);
    // Releases the buffer and the object offset table.
    void FlushBuffer();
    // Moves the data into a block of the new allocator, which the parcel
    // then owns; a block that holds no data goes back to the old allocator.
    // A refused allocator (false) stays the caller's, to delete.
    bool SetAllocator(Allocator *allocator);
    // A check of the data a reader is about to take; accepts everything.
    bool ValidateReadData(size_t upperBound);

    // Writers: false, writing nothing, when the room cannot be ensured. They
    // write at the write cursor, which never lies past the data's end.
    bool WriteBool(bool value);
    bool WriteInt8(int8_t value);
    bool WriteInt16(int16_t value);
    bool WriteInt32(int32_t value);
    bool WriteInt64(int64_t value);
    bool WriteUint8(uint8_t value);
    bool WriteUint16(uint16_t value);
    bool WriteUint32(uint32_t value);
    bool WriteUint64(uint64_t value);
    bool WriteFloat(float value);
    bool WriteDouble(double value);
    bool WritePointer(uintptr_t value);
    bool WriteBoolUnaligned(bool value);
    bool WriteInt8Unaligned(int8_t value);
    bool WriteInt16Unaligned(int16_t value);
    bool WriteUint8Unaligned(uint8_t value);
    bool WriteUint16Unaligned(uint16_t value);

    // Strings: a 32-bit length, the units, a zero unit, zero padding. The
    // WithLength forms write -1 alone for a null pointer. The length word
    // stays written if the rest fails.
    bool WriteCString(const char *value);
    bool WriteString(const std::string &value);
    bool WriteString16(const std::u16string &value);
    bool WriteString8WithLength(const char *value, size_t len);
    bool WriteString16WithLength(const char16_t *value, size_t len);
    // size includes the terminator of width typeSize, written as zeros.
    bool WriteBufferAddTerminator(const void *data, size_t size, size_t typeSize);
    // size bytes of data (not 0), padded to a multiple of 4 with zeros; the
    // Unpad form does the same.
    bool WriteBuffer(const void *data, size_t size);
    bool WriteUnpadBuffer(const void *data, size_t size);
    // Copies into the room already there, without growing.
    bool WriteDataBytes(const void *data, size_t size);
    // Writes 0 to 3 zero bytes into the room already there; without that
    // room it writes nothing.
    void WritePadBytes(size_t padded);

    // Objects. A held parcelable stays referenced until ClearObjects. A
    // remote object whose WriteParcelable fails leaves neither its bytes nor
    // the objects recorded within them.
    bool WriteParcelable(const Parcelable *object);
    bool WriteStrongParcelable(const sptr<Parcelable> &object);
    bool WriteRemoteObject(const Parcelable *object);
    // Appends an offset not above the data size and not yet recorded; false
    // when the table is full (EnsureObjectsCapacity first).
    bool WriteObjectOffset(uint64_t offset);
    // Room for one more offset, growing the table; false when it cannot grow.
    bool EnsureObjectsCapacity();
    // Adds the count offsets stored at the address offsets, leaving out
    // those refused.
    void InjectOffsets(uint64_t offsets, size_t count);
    // Whether a flattened object is recorded at the read cursor.
    bool CheckOffsets();
    // The address of the offset table.
    uintptr_t GetObjectOffsets();
    // The number of offsets recorded.
    size_t GetOffsetsSize();
    // Releases the held parcelables and the offset table.
    void ClearObjects();

    // Readers of aligned values: 0 (false) without moving on shortage.
    bool ReadBool();
    int8_t ReadInt8();
    int16_t ReadInt16();
    int32_t ReadInt32();
    int64_t ReadInt64();
    uint8_t ReadUint8();
    uint16_t ReadUint16();
    uint32_t ReadUint32();
    uint64_t ReadUint64();
    float ReadFloat();
    double ReadDouble();
    uintptr_t ReadPointer();
    // The same; false and the output untouched on shortage.
    bool ReadBool(bool &value);
    bool ReadInt8(int8_t &value);
    bool ReadInt16(int16_t &value);
    bool ReadInt32(int32_t &value);
    bool ReadInt64(int64_t &value);
    bool ReadUint8(uint8_t &value);
    bool ReadUint16(uint16_t &value);
    bool ReadUint32(uint32_t &value);
    bool ReadUint64(uint64_t &value);
    bool ReadFloat(float &value);
    bool ReadDouble(double &value);
    bool ReadBoolUnaligned();
    bool ReadInt8Unaligned(int8_t &value);
    bool ReadInt16Unaligned(int16_t &value);
    bool ReadUint8Unaligned(uint8_t &value);
    bool ReadUint16Unaligned(uint16_t &value);

    // Pointers into the parcel, valid until it changes; null when fewer
    // than length bytes remain. ReadUnpadBuffer also passes the padding.
    const uint8_t *ReadBuffer(size_t length);
    const uint8_t *ReadUnpadBuffer(size_t length);
    const uint8_t *BasicReadBuffer(size_t length);
    // The zero-terminated text at the read cursor, in place; null when no
    // terminator lies in the data left.
    const char *ReadCString();
    // Malformed strings read as empty (false); a bad length or terminator
    // leaves the cursor on the length word, a negative length after it.
    std::string ReadString();
    bool ReadString(std::string &value);
    std::u16string ReadString16();
    bool ReadString16(std::u16string &value);
    std::string ReadString8WithLength(int32_t &len);
    std::u16string ReadString16WithLength(int32_t &len);

    // Vectors: a 32-bit count, the elements as their primitive writers store
    // them, and zero padding for the 1- and 2-byte element types.
    bool WriteBoolVector(const std::vector<bool> &val);
    bool WriteInt8Vector(const std::vector<int8_t> &val);
    bool WriteInt16Vector(const std::vector<int16_t> &val);
    bool WriteInt32Vector(const std::vector<int32_t> &val);
    bool WriteInt64Vector(const std::vector<int64_t> &val);
    bool WriteUInt8Vector(const std::vector<uint8_t> &val);
    bool WriteUInt16Vector(const std::vector<uint16_t> &val);
    bool WriteUInt32Vector(const std::vector<uint32_t> &val);
    bool WriteUInt64Vector(const std::vector<uint64_t> &val);
    bool WriteFloatVector(const std::vector<float> &val);
    bool WriteDoubleVector(const std::vector<double> &val);
    bool WriteStringVector(const std::vector<std::string> &val);
    bool WriteString16Vector(const std::vector<std::u16string> &val);
    // A count not covered by the bytes left is refused before allocating;
    // no bytes left at all read as an empty vector.
    bool ReadBoolVector(std::vector<bool> *val);
    bool ReadInt8Vector(std::vector<int8_t> *val);
    bool ReadInt16Vector(std::vector<int16_t> *val);
    bool ReadInt32Vector(std::vector<int32_t> *val);
    bool ReadInt64Vector(std::vector<int64_t> *val);
    bool ReadUInt8Vector(std::vector<uint8_t> *val);
    bool ReadUInt16Vector(std::vector<uint16_t> *val);
    bool ReadUInt32Vector(std::vector<uint32_t> *val);
    bool ReadUInt64Vector(std::vector<uint64_t> *val);
    bool ReadFloatVector(std::vector<float> *val);
    bool ReadDoubleVector(std::vector<double> *val);
    bool ReadStringVector(std::vector<std::string> *val);
    bool ReadString16Vector(std::vector<std::u16string> *val);

private:
    friend class ParcelAccess;

    uint8_t *data_ = nullptr;
    size_t readCursor_ = 0;
    size_t writeCursor_ = 0;
    size_t dataSize_ = 0;
    size_t dataCapacity_ = 0;
    size_t maxDataCapacity_;
    uint64_t *objectOffsets_ = nullptr;
    size_t objectReadIndex_ = 0;
    size_t objectCursor_ = 0;
    size_t objectsCapacity_ = 0;
    Allocator *allocator_;
    std::vector<sptr<Parcelable>> objectHolder_;
    bool writable_ = true;
};

} // namespace ZETO

#endif
