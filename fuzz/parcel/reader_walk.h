// Every reader of a parcel, chosen by an op byte: whatever the parcel's bytes
// and cursors, each pointer a reader returns lies inside the data, and
// nothing becomes readable past it. The sanitizers catch any other access
// outside the data.
#ifndef UVO_FUZZ_PARCEL_READER_WALK_H
#define UVO_FUZZ_PARCEL_READER_WALK_H

#include <uvofyrofw/parcel.h>

#include "fuzz/support/require.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace parcel_fuzz {

// Readers over the parcel's data as it is now: data and size are the
// parcel's GetData() and GetDataSize().
class Walk {
public:
    // Keeps only the two ends of the data, so a Walk is good as long as the parcel keeps this
    // buffer and size. After a write that moves or resizes the data, build a new one, or Inside
    // compares against stale bounds.
    Walk(const uint8_t *data, size_t size) : begin_(data), end_(data + size) {}

    // Requires that [pointer, pointer + length) lies in the data. With 16 bytes of data, a pointer
    // at offset 12 passes with length 4 and fails with 5. A pointer equal to end_ passes only with
    // length 0.
    void Inside(const void *pointer, size_t length) const
    {
        const auto *p = static_cast<const uint8_t *>(pointer);
        // The two pointer comparisons come first so that end_ - p is not negative when cast to
        // size_t. Comparing length with the room left also avoids forming p + length, which could
        // overflow.
        FUZZ_REQUIRE(p >= begin_ && p <= end_ && length <= static_cast<size_t>(end_ - p));
    }

    // Runs one group of readers at the parcel's current read cursor. Results of the value readers
    // are dropped, since with arbitrary bytes a failed read is as valid an outcome as a good one.
    // The cursor carries over to the next call, so a series of ops explores different positions.
    void Run(ZETO::Parcel &parcel, uint8_t op, uint8_t arg)
    {
        int32_t length = 0;
        // The remainder picks the group: op 30 gives 6, the float readers, and op 47 gives 23,
        // which falls to default. A new case needs a larger modulus too, or it is never reached.
        switch (op % 24) {
        case 0: {
            // Calls within a case run in sequence on the same cursor, so each starts where the one
            // before left it.
            bool b = false;
            (void)parcel.ReadBool();
            (void)parcel.ReadBool(b);
            (void)parcel.ReadBoolUnaligned();
            break;
        }
        case 1: {
            int8_t a = 0;
            uint8_t b = 0;
            (void)parcel.ReadInt8();
            (void)parcel.ReadUint8();
            (void)parcel.ReadInt8(a);
            (void)parcel.ReadUint8(b);
            (void)parcel.ReadInt8Unaligned(a);
            (void)parcel.ReadUint8Unaligned(b);
            break;
        }
        case 2: {
            int16_t a = 0;
            uint16_t b = 0;
            (void)parcel.ReadInt16();
            (void)parcel.ReadUint16();
            (void)parcel.ReadInt16(a);
            (void)parcel.ReadUint16(b);
            (void)parcel.ReadInt16Unaligned(a);
            (void)parcel.ReadUint16Unaligned(b);
            break;
        }
        case 3: {
            int32_t a = 0;
            uint32_t b = 0;
            (void)parcel.ReadInt32();
            (void)parcel.ReadUint32();
            (void)parcel.ReadInt32(a);
            (void)parcel.ReadUint32(b);
            break;
        }
        case 4: {
            int64_t a = 0;
            uint64_t b = 0;
            (void)parcel.ReadInt64();
            (void)parcel.ReadUint64();
            (void)parcel.ReadInt64(a);
            (void)parcel.ReadUint64(b);
            (void)parcel.ReadPointer();
            break;
        }
        case 5: {
            double a = 0;
            (void)parcel.ReadDouble();
            (void)parcel.ReadDouble(a);
            break;
        }
        case 6: {
            float a = 0;
            (void)parcel.ReadFloat();
            (void)parcel.ReadFloat(a);
            break;
        }
        case 7: {
            std::string text;
            std::u16string units;
            (void)parcel.ReadString(text);
            (void)parcel.ReadString16(units);
            break;
        }
        case 8:
            (void)parcel.ReadString();
            break;
        case 9:
            (void)parcel.ReadString16();
            break;
        case 10:
            (void)parcel.ReadString8WithLength(length);
            break;
        case 11:
            (void)parcel.ReadString16WithLength(length);
            break;
        case 12: {
            const char *text = parcel.ReadCString();
            if (text != nullptr) {
                // The terminator counts as part of the string: "abc" needs 4 bytes inside the
                // data. strlen itself runs on to the first zero byte, so a string left
                // unterminated shows up as a read outside the data under the sanitizers.
                Inside(text, strlen(text) + 1);
            }
            break;
        }
        case 13: {
            const uint8_t *buffer = parcel.ReadBuffer(arg);
            // Null is accepted as a refusal, for instance when arg is more than what is left to
            // read. Only a returned buffer must have all arg bytes inside the data.
            if (buffer != nullptr) {
                Inside(buffer, arg);
            }
            break;
        }
        case 14: {
            const uint8_t *buffer = parcel.ReadUnpadBuffer(arg);
            if (buffer != nullptr) {
                Inside(buffer, arg);
            }
            break;
        }
        case 15:
            // arg goes in without being compared to the data size, so with short data this also
            // tries to skip past the end.
            parcel.SkipBytes(arg);
            break;
        case 16:
            (void)parcel.RewindRead(arg);
            break;
        case 17: {
            std::vector<bool> v;
            (void)parcel.ReadBoolVector(&v);
            std::vector<int8_t> w;
            (void)parcel.ReadInt8Vector(&w);
            break;
        }
        case 18: {
            std::vector<int16_t> v;
            (void)parcel.ReadInt16Vector(&v);
            std::vector<uint16_t> w;
            (void)parcel.ReadUInt16Vector(&w);
            break;
        }
        case 19: {
            std::vector<int32_t> v;
            (void)parcel.ReadInt32Vector(&v);
            std::vector<uint8_t> w;
            (void)parcel.ReadUInt8Vector(&w);
            break;
        }
        case 20: {
            std::vector<int64_t> v;
            (void)parcel.ReadInt64Vector(&v);
            std::vector<double> w;
            (void)parcel.ReadDoubleVector(&w);
            std::vector<float> x;
            (void)parcel.ReadFloatVector(&x);
            break;
        }
        case 21: {
            std::vector<std::string> v;
            (void)parcel.ReadStringVector(&v);
            break;
        }
        case 22: {
            std::vector<std::u16string> v;
            (void)parcel.ReadString16Vector(&v);
            std::vector<uint32_t> w;
            (void)parcel.ReadUInt32Vector(&w);
            std::vector<uint64_t> x;
            (void)parcel.ReadUInt64Vector(&x);
            break;
        }
        // Only remainder 23 gets here.
        default:
            (void)parcel.CheckOffsets();
            break;
        }
        // Holds after every op, failed reads included. It catches a cursor that ran past the end:
        // with 8 bytes of data and a cursor at 12, an unsigned 8 - 12 would wrap to a huge count.
        FUZZ_REQUIRE(parcel.GetReadableBytes() <= parcel.GetDataSize());
    }

private:
    // Borrowed from the parcel and never freed here; end_ is one past the last byte.
    const uint8_t *begin_;
    const uint8_t *end_;
};

} // namespace parcel_fuzz

#endif
