// What each writer stores, byte for byte, and that every reader gives it
// back; the growth of the buffer and its limit.
#include "parcel_bytes.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cstring>
#include <functional>
#include <limits>
#include <string>

namespace {

using ZETO::Parcel;

// Pins down the exact bytes, cursor positions and sizes that ZETO::Parcel produces. Rows of this
// type feed one parameterised test, which runs the row's write on an empty parcel and compares the
// result with the expected bytes; the name becomes part of the test's name. The remaining tests
// each build their own parcel and walk through a sequence where every expected number follows from
// the bytes written before it. Reading and writing use separate cursors over the same block, so a
// test can write, read and write on without rewinding.
struct LayoutCase {
    const char *name;
    std::function<bool(Parcel &)> write;
    Bytes expected;
};

class WriterLayoutTest : public ::testing::TestWithParam<LayoutCase> {};

// Checking the cursor as well as the data shows that padding counts as written: StringAbc ends at
// 8, from 4 bytes of length, 3 characters and 1 terminator.
TEST_P(WriterLayoutTest, StoresTheDocumentedBytes)
{
    Parcel parcel;
    ASSERT_TRUE(GetParam().write(parcel));
    EXPECT_EQ(DataOf(parcel), GetParam().expected);
    EXPECT_EQ(parcel.GetWritePosition(), GetParam().expected.size());
}

// Longer than the one unit its case asks for, so the row also shows that the length argument, not
// the terminator, ends the copy.
const char16_t UNITS[] = u"xyz";
const uint8_t BUFFER[] = {9, 8, 7, 6, 5};

// Values are little-endian. A string is its length without the terminator, the characters, a
// terminator, then zeros up to a multiple of 4: "abcd" needs 4 + 4 + 1 = 9 bytes and takes 12. A
// null string with a length is just -1, with no body. Narrow integers widen to 4 bytes by their
// sign, so Int8 -1 fills all four with 0xFF while Uint8 255 fills one. Padding depends on the size
// of the item, not on its offset: in MixedAlignment the int32 starts at offset 1 and the total is
// 5.
INSTANTIATE_TEST_SUITE_P(
    Writers, WriterLayoutTest,
    ::testing::Values(
        LayoutCase{
            "StringAbc", [](Parcel &p) { return p.WriteString("abc"); }, {3, 0, 0, 0, 'a', 'b', 'c', 0}},
        LayoutCase{"StringEmpty", [](Parcel &p) { return p.WriteString(""); }, {0, 0, 0, 0, 0, 0, 0, 0}},
        LayoutCase{"StringFourBytes",
                   [](Parcel &p) { return p.WriteString("abcd"); },
                   {4, 0, 0, 0, 'a', 'b', 'c', 'd', 0, 0, 0, 0}},
        LayoutCase{"CString", [](Parcel &p) { return p.WriteCString("ab"); }, {'a', 'b', 0, 0}},
        LayoutCase{"CStringThreeBytes", [](Parcel &p) { return p.WriteCString("abc"); }, {'a', 'b', 'c', 0}},
        LayoutCase{"String16", [](Parcel &p) { return p.WriteString16(u"a"); }, {1, 0, 0, 0, 'a', 0, 0, 0}},
        LayoutCase{"String16Two",
                   [](Parcel &p) { return p.WriteString16(u"ab"); },
                   {2, 0, 0, 0, 'a', 0, 'b', 0, 0, 0, 0, 0}},
        LayoutCase{"String8WithLengthReadsOnlyLength",
                   [](Parcel &p) { return p.WriteString8WithLength("abX", 2); },
                   {2, 0, 0, 0, 'a', 'b', 0, 0}},
        LayoutCase{"String8WithLengthNull",
                   [](Parcel &p) { return p.WriteString8WithLength(nullptr, 5); },
                   {0xFF, 0xFF, 0xFF, 0xFF}},
        LayoutCase{"String16WithLength",
                   [](Parcel &p) { return p.WriteString16WithLength(UNITS, 1); },
                   {1, 0, 0, 0, 'x', 0, 0, 0}},
        LayoutCase{"String16WithLengthNull",
                   [](Parcel &p) { return p.WriteString16WithLength(nullptr, 1); },
                   {0xFF, 0xFF, 0xFF, 0xFF}},
        LayoutCase{"Int8", [](Parcel &p) { return p.WriteInt8(-1); }, {0xFF, 0xFF, 0xFF, 0xFF}},
        LayoutCase{"Uint8", [](Parcel &p) { return p.WriteUint8(255); }, {0xFF, 0, 0, 0}},
        LayoutCase{"Int16", [](Parcel &p) { return p.WriteInt16(-2); }, {0xFE, 0xFF, 0xFF, 0xFF}},
        LayoutCase{"Uint16", [](Parcel &p) { return p.WriteUint16(0xFFFE); }, {0xFE, 0xFF, 0, 0}},
        LayoutCase{"BoolTrue", [](Parcel &p) { return p.WriteBool(true); }, {1, 0, 0, 0}},
        LayoutCase{"BoolFalse", [](Parcel &p) { return p.WriteBool(false); }, {0, 0, 0, 0}},
        LayoutCase{"BoolUnaligned", [](Parcel &p) { return p.WriteBoolUnaligned(true); }, {1}},
        LayoutCase{"Int8Unaligned", [](Parcel &p) { return p.WriteInt8Unaligned(-3); }, {0xFD}},
        LayoutCase{"Uint16Unaligned", [](Parcel &p) { return p.WriteUint16Unaligned(0x0102); }, {2, 1}},
        LayoutCase{"Int32", [](Parcel &p) { return p.WriteInt32(0x01020304); }, {4, 3, 2, 1}},
        LayoutCase{"Int64",
                   [](Parcel &p) { return p.WriteInt64(-2); },
                   {0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
        LayoutCase{"Pointer", [](Parcel &p) { return p.WritePointer(0x10); }, {0x10, 0, 0, 0, 0, 0, 0, 0}},
        LayoutCase{"Float", [](Parcel &p) { return p.WriteFloat(1.0f); }, {0, 0, 0x80, 0x3F}},
        LayoutCase{"Double", [](Parcel &p) { return p.WriteDouble(-2.0); }, {0, 0, 0, 0, 0, 0, 0, 0xC0}},
        LayoutCase{"Buffer", [](Parcel &p) { return p.WriteBuffer(BUFFER, 5); }, {9, 8, 7, 6, 5, 0, 0, 0}},
        LayoutCase{"UnpadBuffer", [](Parcel &p) { return p.WriteUnpadBuffer(BUFFER, 4); }, {9, 8, 7, 6}},
        LayoutCase{"MixedAlignment",
                   [](Parcel &p) { return p.WriteUint8Unaligned(1) && p.WriteInt32(2); },
                   {1, 2, 0, 0, 0}}),
    [](const ::testing::TestParamInfo<LayoutCase> &info) { return std::string(info.param.name); });

// The parcel stores no types, so the reads must follow the writes in order and width. The values
// up to the pointer take 64 bytes and the five unaligned ones add 1 + 1 + 2 + 1 + 2 = 7, so
// everything from "text" on is read from offset 71, which is not a multiple of 4.
TEST(ParcelRoundTripTest, EveryValueReadsBack)
{
    Parcel parcel;
    ASSERT_TRUE(parcel.WriteBool(true));
    ASSERT_TRUE(parcel.WriteInt8(-128));
    ASSERT_TRUE(parcel.WriteInt16(-32768));
    ASSERT_TRUE(parcel.WriteInt32(INT32_MIN));
    ASSERT_TRUE(parcel.WriteInt64(INT64_MIN));
    ASSERT_TRUE(parcel.WriteUint8(200));
    ASSERT_TRUE(parcel.WriteUint16(60000));
    ASSERT_TRUE(parcel.WriteUint32(UINT32_MAX));
    ASSERT_TRUE(parcel.WriteUint64(UINT64_MAX));
    ASSERT_TRUE(parcel.WriteFloat(FLT_MIN));
    ASSERT_TRUE(parcel.WriteDouble(DBL_MAX));
    ASSERT_TRUE(parcel.WritePointer(UINTPTR_MAX));
    ASSERT_TRUE(parcel.WriteBoolUnaligned(true));
    ASSERT_TRUE(parcel.WriteInt8Unaligned(-5));
    ASSERT_TRUE(parcel.WriteInt16Unaligned(-300));
    ASSERT_TRUE(parcel.WriteUint8Unaligned(250));
    ASSERT_TRUE(parcel.WriteUint16Unaligned(65000));
    ASSERT_TRUE(parcel.WriteString("text"));
    ASSERT_TRUE(parcel.WriteString16(u"unit\u00e9"));
    ASSERT_TRUE(parcel.WriteCString("c-string"));
    ASSERT_TRUE(parcel.WriteString8WithLength("with length", 11));
    ASSERT_TRUE(parcel.WriteString16WithLength(u"sixteen", 7));
    // Stores only the length -1, and so reads back below as an empty string with length -1,
    // although 0 was passed here.
    ASSERT_TRUE(parcel.WriteString8WithLength(nullptr, 0));
    ASSERT_TRUE(parcel.WriteBuffer("buffer", 6));
    // Despite the name, this pads as well: 5 bytes take 8, and the following int32 comes after 3
    // zeros.
    ASSERT_TRUE(parcel.WriteUnpadBuffer("unpad", 5));
    ASSERT_TRUE(parcel.WriteInt32(77));

    // Second pass with the reference forms.
    for (int pass = 0; pass < 2; ++pass) {
        // Reading consumes nothing but the cursor position, so going back to 0 gives the second
        // pass the same data.
        ASSERT_TRUE(parcel.RewindRead(0));
        if (pass == 0) {
            EXPECT_TRUE(parcel.ReadBool());
            EXPECT_EQ(parcel.ReadInt8(), -128);
            EXPECT_EQ(parcel.ReadInt16(), -32768);
            EXPECT_EQ(parcel.ReadInt32(), INT32_MIN);
            EXPECT_EQ(parcel.ReadInt64(), INT64_MIN);
            EXPECT_EQ(parcel.ReadUint8(), 200);
            EXPECT_EQ(parcel.ReadUint16(), 60000);
            EXPECT_EQ(parcel.ReadUint32(), UINT32_MAX);
            EXPECT_EQ(parcel.ReadUint64(), UINT64_MAX);
            EXPECT_EQ(parcel.ReadFloat(), FLT_MIN);
            EXPECT_EQ(parcel.ReadDouble(), DBL_MAX);
            EXPECT_EQ(parcel.ReadPointer(), UINTPTR_MAX);
        } else {
            // The reference forms report success separately, which the value forms cannot: there a
            // failed read and a stored 0 look alike. The variables start at values that differ
            // from the written ones, so a reader that returned true without storing anything would
            // fail.
            bool b = false;
            int8_t i8 = 0;
            int16_t i16 = 0;
            int32_t i32 = 0;
            int64_t i64 = 0;
            uint8_t u8 = 0;
            uint16_t u16 = 0;
            uint32_t u32 = 0;
            uint64_t u64 = 0;
            float f = 0;
            double d = 0;
            EXPECT_TRUE(parcel.ReadBool(b) && b);
            EXPECT_TRUE(parcel.ReadInt8(i8) && i8 == -128);
            EXPECT_TRUE(parcel.ReadInt16(i16) && i16 == -32768);
            EXPECT_TRUE(parcel.ReadInt32(i32) && i32 == INT32_MIN);
            EXPECT_TRUE(parcel.ReadInt64(i64) && i64 == INT64_MIN);
            EXPECT_TRUE(parcel.ReadUint8(u8) && u8 == 200);
            EXPECT_TRUE(parcel.ReadUint16(u16) && u16 == 60000);
            EXPECT_TRUE(parcel.ReadUint32(u32) && u32 == UINT32_MAX);
            EXPECT_TRUE(parcel.ReadUint64(u64) && u64 == UINT64_MAX);
            EXPECT_TRUE(parcel.ReadFloat(f) && f == FLT_MIN);
            EXPECT_TRUE(parcel.ReadDouble(d) && d == DBL_MAX);
            EXPECT_EQ(parcel.ReadPointer(), UINTPTR_MAX);
        }
        int8_t i8 = 0;
        int16_t i16 = 0;
        uint8_t u8 = 0;
        uint16_t u16 = 0;
        EXPECT_TRUE(parcel.ReadBoolUnaligned());
        EXPECT_TRUE(parcel.ReadInt8Unaligned(i8) && i8 == -5);
        EXPECT_TRUE(parcel.ReadInt16Unaligned(i16) && i16 == -300);
        EXPECT_TRUE(parcel.ReadUint8Unaligned(u8) && u8 == 250);
        EXPECT_TRUE(parcel.ReadUint16Unaligned(u16) && u16 == 65000);
        if (pass == 0) {
            EXPECT_EQ(parcel.ReadString(), "text");
            EXPECT_EQ(parcel.ReadString16(), u"unit\u00e9");
        } else {
            std::string text;
            std::u16string units;
            EXPECT_TRUE(parcel.ReadString(text));
            EXPECT_EQ(text, "text");
            EXPECT_TRUE(parcel.ReadString16(units));
            EXPECT_EQ(units, u"unit\u00e9");
        }
        EXPECT_STREQ(parcel.ReadCString(), "c-string");
        int32_t length = 0;
        EXPECT_EQ(parcel.ReadString8WithLength(length), "with length");
        EXPECT_EQ(length, 11);
        EXPECT_EQ(parcel.ReadString16WithLength(length), u"sixteen");
        EXPECT_EQ(length, 7);
        EXPECT_EQ(parcel.ReadString8WithLength(length), "");
        EXPECT_EQ(length, -1);
        // This reader does pass the padding: it returns 6 bytes but moves 8, or "unpad" would not
        // be found by the next read.
        const uint8_t *buffer = parcel.ReadUnpadBuffer(6);
        ASSERT_NE(buffer, nullptr);
        EXPECT_EQ(memcmp(buffer, "buffer", 6), 0);
        buffer = parcel.ReadBuffer(5);
        ASSERT_NE(buffer, nullptr);
        EXPECT_EQ(memcmp(buffer, "unpad", 5), 0);
        // ReadBuffer does not pass the padding.
        parcel.SkipBytes(3);
        EXPECT_EQ(parcel.ReadInt32(), 77);
        // Zero here means that the padding and terminators were consumed along with the values; a
        // reader that stopped short would leave a remainder.
        EXPECT_EQ(parcel.GetReadableBytes(), 0u);
    }
}

TEST(ParcelGrowthTest, CapacitySequence)
{
    Parcel parcel;
    // Nothing is allocated until the first write, so an empty parcel has no data address either.
    EXPECT_EQ(parcel.GetDataCapacity(), 0u);
    EXPECT_EQ(parcel.GetData(), 0u);
    ASSERT_TRUE(parcel.WriteInt32(1));
    EXPECT_EQ(parcel.GetDataCapacity(), 64u);
    // 4 + 60 = 64 fills the first block exactly; growth starts only with the byte after it.
    ASSERT_TRUE(parcel.WriteBuffer(Bytes(60).data(), 60));
    EXPECT_EQ(parcel.GetDataCapacity(), 64u);
    ASSERT_TRUE(parcel.WriteUint8Unaligned(1));
    EXPECT_EQ(parcel.GetDataSize(), 65u);
    EXPECT_EQ(parcel.GetDataCapacity(), 128u);
    // The size is 65 + 4028 = 4093 after this. 4028 is a multiple of 4, so no padding is added,
    // and the three single bytes that follow land exactly on 4096.
    ASSERT_TRUE(parcel.WriteBuffer(Bytes(4096 - 65 - 3).data(), 4096 - 65 - 3));
    ASSERT_TRUE(parcel.WriteUint8Unaligned(1));
    ASSERT_TRUE(parcel.WriteUint8Unaligned(1));
    ASSERT_TRUE(parcel.WriteUint8Unaligned(1));
    EXPECT_EQ(parcel.GetDataSize(), 4096u);
    EXPECT_EQ(parcel.GetDataCapacity(), 4096u);
    // Up to 4096 the capacity doubles; from here it grows by 4096 at a time, so 4097 bytes get a
    // block of 8192.
    ASSERT_TRUE(parcel.WriteUint8Unaligned(1));
    EXPECT_EQ(parcel.GetDataCapacity(), 8192u);
    EXPECT_EQ(parcel.GetWritableBytes(), 8192u - 4097u);
}

// Up to 4096 the expected result is the smallest power of two, at least 64, that holds the
// minimum. Above that it is the next multiple of 4096 strictly beyond it, so 8192 gives 12288 and
// not 8192, and 200000 gives 49 * 4096 = 200704. The limit caps everything: for 204801 the result
// is smaller than the minimum, so a caller must compare the two before relying on the room.
TEST(ParcelGrowthTest, CalcNewCapacity)
{
    Parcel parcel;
    const struct {
        size_t minimum;
        size_t capacity;
    } cases[] = {{0, 64},          {1, 64},          {64, 64},          {65, 128},        {2049, 4096},
                 {4096, 4096},     {4097, 8192},     {8192, 12288},     {200000, 200704}, {200704, 204800},
                 {204800, 204800}, {204801, 204800}, {SIZE_MAX, 204800}};
    for (const auto &c : cases) {
        EXPECT_EQ(parcel.CalcNewCapacity(c.minimum), c.capacity) << c.minimum;
    }
    // With the limit raised the same request is no longer capped: 204801 lies just past 50 * 4096
    // and gets 51 * 4096 = 208896.
    ASSERT_TRUE(parcel.SetMaxCapacity(1000000));
    EXPECT_EQ(parcel.CalcNewCapacity(204801), 208896u);
}

TEST(ParcelGrowthTest, TheLimitStopsGrowth)
{
    Parcel parcel;
    EXPECT_EQ(parcel.GetMaxCapacity(), 204800u);
    // A multiple of 4, so the buffer is stored without padding and fills the default limit to the
    // last byte.
    Bytes big(204800);
    ASSERT_TRUE(parcel.WriteBuffer(big.data(), big.size()));
    EXPECT_EQ(parcel.GetDataCapacity(), 204800u);
    EXPECT_FALSE(parcel.WriteInt32(1));
    EXPECT_EQ(parcel.GetDataSize(), 204800u);

    Parcel raised;
    // The limit can only be raised: the current value is refused just as a smaller one is.
    EXPECT_FALSE(raised.SetMaxCapacity(204800));
    EXPECT_FALSE(raised.SetMaxCapacity(100));
    EXPECT_EQ(raised.GetMaxCapacity(), 204800u);
    EXPECT_FALSE(raised.WriteBuffer(big.data(), big.size() + 1));
    EXPECT_EQ(raised.GetDataSize(), 0u);
    ASSERT_TRUE(raised.SetMaxCapacity(1 << 20));
    EXPECT_TRUE(raised.WriteBuffer(big.data(), big.size()));
    // Brings the data to 204804 bytes, which the default limit would have refused.
    EXPECT_TRUE(raised.WriteInt32(1));
}

TEST(ParcelPositionsTest, RewindAndSizes)
{
    Parcel parcel;
    ASSERT_TRUE(parcel.WriteInt32(1));
    ASSERT_TRUE(parcel.WriteInt32(2));
    ASSERT_TRUE(parcel.WriteInt32(3));
    EXPECT_EQ(parcel.ReadInt32(), 1);
    EXPECT_EQ(parcel.GetReadPosition(), 4u);
    EXPECT_EQ(parcel.GetReadableBytes(), 8u);
    // There are 12 bytes of data, so 13 is out of range; a refused rewind leaves the cursor alone.
    EXPECT_FALSE(parcel.RewindRead(13));
    EXPECT_TRUE(parcel.RewindRead(8));
    EXPECT_EQ(parcel.ReadInt32(), 3);

    EXPECT_FALSE(parcel.RewindWrite(13));
    // Moving the write cursor back also cuts the data to 4 bytes. The 9 then takes the place of
    // the old 2 at offset 4, where the read cursor is sent next.
    EXPECT_TRUE(parcel.RewindWrite(4));
    EXPECT_EQ(parcel.GetDataSize(), 4u);
    EXPECT_EQ(parcel.GetWritePosition(), 4u);
    ASSERT_TRUE(parcel.WriteInt32(9));
    ASSERT_TRUE(parcel.RewindRead(4));
    EXPECT_EQ(parcel.ReadInt32(), 9);

    // The bound is the capacity of 64, not the number of bytes written, so 64 is accepted with
    // only 8 written.
    EXPECT_FALSE(parcel.SetDataSize(65));
    EXPECT_TRUE(parcel.SetDataSize(64));
    EXPECT_EQ(parcel.GetDataSize(), 64u);
    // The capacity must be larger than the data size, so 64 is refused while the data is 64 bytes
    // long. An accepted capacity is taken as given: 100 is not rounded up to a power of two.
    EXPECT_FALSE(parcel.SetDataCapacity(64));
    EXPECT_TRUE(parcel.SetDataCapacity(100));
    EXPECT_EQ(parcel.GetDataCapacity(), 100u);
    EXPECT_TRUE(parcel.ValidateReadData(12345));
    EXPECT_EQ(parcel.BasicReadBuffer(4), nullptr);
}

// A data size declared ahead of the write cursor: writes inside the data
// overwrite it, and only a write past its end extends it, so the data never
// outgrows the block and the readers stay inside it.
TEST(ParcelPositionsTest, DataDeclaredAheadOfTheCursorStaysInTheBlock)
{
    Parcel parcel;
    ASSERT_TRUE(parcel.WriteInt32(1));
    ASSERT_TRUE(parcel.SetDataSize(parcel.GetDataCapacity()));
    ASSERT_EQ(parcel.GetDataSize(), 64u);
    // Writable bytes are counted from the write cursor, which is still at 4, and not from the end
    // of the declared data. The loop therefore writes (64 - 4) / 4 = 15 values, the ones read back
    // below.
    while (parcel.GetWritableBytes() > 0) {
        ASSERT_TRUE(parcel.WriteInt32(2));
        ASSERT_LE(parcel.GetDataSize(), parcel.GetDataCapacity());
    }
    EXPECT_EQ(parcel.GetDataSize(), 64u);
    EXPECT_EQ(parcel.ReadInt32(), 1);
    for (int i = 1; i < 16; ++i) {
        EXPECT_EQ(parcel.ReadInt32(), 2) << i;
    }
    EXPECT_EQ(parcel.GetReadableBytes(), 0u);
    EXPECT_EQ(parcel.ReadString(), "");
    // The cursor now stands at the end of the data, so this write extends it to 68 and makes the
    // block grow; the read cursor, waiting at 64, finds the new value.
    ASSERT_TRUE(parcel.WriteInt32(3));
    EXPECT_EQ(parcel.GetDataSize(), 68u);
    EXPECT_EQ(parcel.ReadInt32(), 3);
}

// A data size set below the write cursor cuts the data there, as
// RewindWrite does: the next write follows the data, and no smaller block
// can leave the cursor behind its end.
TEST(ParcelPositionsTest, SetDataSizeBelowTheCursorCutsTheData)
{
    Parcel parcel;
    ASSERT_TRUE(parcel.WriteInt32(1));
    ASSERT_TRUE(parcel.WriteInt32(2));
    ASSERT_TRUE(parcel.WriteInt32(3));
    ASSERT_TRUE(parcel.SetDataSize(4));
    EXPECT_EQ(parcel.GetWritePosition(), 4u);
    ASSERT_TRUE(parcel.WriteInt32(9));
    EXPECT_EQ(DataOf(parcel), (Bytes{1, 0, 0, 0, 9, 0, 0, 0}));

    // The size has to go to 0 first, because a capacity of 4 is accepted only while the data is
    // shorter than that. It also moves the write cursor to 0, so the next int32 fits the small
    // block exactly.
    ASSERT_TRUE(parcel.SetDataSize(0));
    ASSERT_TRUE(parcel.SetDataCapacity(4));
    EXPECT_EQ(parcel.GetWritePosition(), 0u);
    ASSERT_TRUE(parcel.WriteInt32(5));
    EXPECT_EQ(DataOf(parcel), (Bytes{5, 0, 0, 0}));
}

TEST(ParcelPositionsTest, ShortReadsDoNotMove)
{
    Parcel parcel;
    ASSERT_TRUE(parcel.WriteUint8Unaligned(1));
    ASSERT_TRUE(parcel.WriteUint16Unaligned(2));
    // Only 3 bytes are stored, one fewer than an int32 needs. The value form gives 0 rather than a
    // number made from part of the bytes.
    EXPECT_EQ(parcel.ReadInt32(), 0);
    // Starts at a value no failed read would produce, which shows that the variable is left
    // untouched.
    int32_t value = 42;
    EXPECT_FALSE(parcel.ReadInt32(value));
    EXPECT_EQ(value, 42);
    double d = 1.5;
    EXPECT_FALSE(parcel.ReadDouble(d));
    EXPECT_EQ(d, 1.5);
    EXPECT_EQ(parcel.ReadInt64(), 0);
    // The first byte is 1, but an aligned bool takes 4 bytes, so this is a failed read and not a
    // stored false.
    EXPECT_FALSE(parcel.ReadBool());
    EXPECT_EQ(parcel.GetReadPosition(), 0u);
    EXPECT_EQ(parcel.ReadBuffer(4), nullptr);
    EXPECT_EQ(parcel.GetReadPosition(), 0u);
}

TEST(ParcelPositionsTest, SkipBytes)
{
    Parcel parcel;
    ASSERT_TRUE(parcel.WriteInt32(1));
    ASSERT_TRUE(parcel.WriteInt32(2));
    parcel.SkipBytes(4);
    EXPECT_EQ(parcel.ReadInt32(), 2);
    ASSERT_TRUE(parcel.RewindRead(0));
    // Only 8 bytes are readable. Skipping more puts the cursor at the capacity, 64, and not at the
    // end of the data; the readable count must then be 0 and not wrap below zero, and every reader
    // must fail.
    parcel.SkipBytes(9);
    EXPECT_EQ(parcel.GetReadPosition(), parcel.GetDataCapacity());
    EXPECT_EQ(parcel.GetReadableBytes(), 0u);
    EXPECT_EQ(parcel.ReadInt32(), 0);
    EXPECT_EQ(parcel.ReadCString(), nullptr);
    EXPECT_EQ(parcel.ReadBuffer(0), nullptr);
    parcel.SkipBytes(1);
    EXPECT_EQ(parcel.GetReadPosition(), parcel.GetDataCapacity());
}

TEST(ParcelWriterTest, RefusedWritesLeaveTheParcel)
{
    Parcel parcel;
    const uint8_t byte = 1;
    EXPECT_FALSE(parcel.WriteBuffer(&byte, 0));
    EXPECT_FALSE(parcel.WriteBuffer(nullptr, 4));
    EXPECT_FALSE(parcel.WriteUnpadBuffer(nullptr, 4));
    EXPECT_FALSE(parcel.WriteCString(nullptr));
    // With the terminator this length is 0x80000000, and the one below gives (0x3FFFFFFF + 1) * 2,
    // the same number, one more than an int32 can hold. The refusal has to come before the copy,
    // since the source is a single character.
    EXPECT_FALSE(parcel.WriteString8WithLength("a", 0x7FFFFFFF));
    EXPECT_FALSE(parcel.WriteString16WithLength(u"a", 0x3FFFFFFF));
    EXPECT_FALSE(parcel.WriteBufferAddTerminator(nullptr, 4, 1));
    EXPECT_FALSE(parcel.WriteBufferAddTerminator("ab", 1, 2));
    // One check covers all the calls above: had a refused write left even its length behind, the
    // size would not be 0.
    EXPECT_EQ(parcel.GetDataSize(), 0u);

    EXPECT_TRUE(parcel.WriteBuffer(&byte, 1));
    EXPECT_EQ(parcel.GetWritePosition(), 4u);
}

TEST(ParcelWriterTest, DataAndPadBytesStayInTheRoomThere)
{
    Parcel parcel;
    const Bytes bytes(64, 0xAB);
    // This writer never allocates: a new parcel has no room, so even one byte is refused until
    // EnsureWritableCapacity has made the block.
    EXPECT_FALSE(parcel.WriteDataBytes(bytes.data(), 1));
    ASSERT_TRUE(parcel.EnsureWritableCapacity(8));
    ASSERT_EQ(parcel.GetWritableBytes(), 64u);
    EXPECT_FALSE(parcel.WriteDataBytes(bytes.data(), 65));
    EXPECT_TRUE(parcel.WriteDataBytes(bytes.data(), 62));
    // Only 2 bytes are left, so a request for 3 writes nothing at all rather than part of it. The
    // call returns nothing, so the unchanged size is the only sign of it.
    parcel.WritePadBytes(3);
    EXPECT_EQ(parcel.GetDataSize(), 62u);
    parcel.WritePadBytes(2);
    EXPECT_EQ(parcel.GetDataSize(), 64u);
    // The data is all 0xAB, so a final 0 can only come from the padding.
    EXPECT_EQ(DataOf(parcel).back(), 0);
    parcel.WritePadBytes(1);
    EXPECT_EQ(parcel.GetDataSize(), 64u);
}

} // namespace
