// Vectors: layouts, round trips of every element type, and the count and
// room checks of the readers.
#include "parcel_bytes.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

using ZETO::Parcel;

// Checks vectors in three steps: the exact bytes each writer stores, the round trip through the
// matching reader, and how readers treat counts that don't fit the data. In all of them a vector
// is a 32-bit count followed by its elements, with the total brought up to a multiple of four. The
// layout cases pair a writing callback with the expected bytes. The reader tests build their
// parcels from raw bytes where no writer would produce such content, and the last test shows what
// remains after a writer ran out of room.
struct VectorLayoutCase {
    const char *name;
    // A callback, because every case calls another member function with another element type.
    std::function<bool(Parcel &)> write;
    Bytes expected;
};

// Holds no state of its own; it only ties the case type to the test body.
class VectorLayoutTest : public ::testing::TestWithParam<VectorLayoutCase> {};

TEST_P(VectorLayoutTest, StoresTheDocumentedBytes)
{
    Parcel parcel;
    ASSERT_TRUE(GetParam().write(parcel));
    EXPECT_EQ(DataOf(parcel), GetParam().expected);
}

// The expected bytes are little-endian: 1.0f is 0x3F800000 and so appears as 0, 0, 0x80, 0x3F. The
// Int16 case shows -1 filling a whole word with 0xFF, which means the value is sign-extended to 32
// bits. An empty vector is its count alone.
INSTANTIATE_TEST_SUITE_P(
    Vectors, VectorLayoutTest,
    ::testing::
        Values(
            VectorLayoutCase{"Int32",
                             [](Parcel &p) {
                                 return p.WriteInt32Vector({1, 2});
                             },
                             {2, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0}},
            VectorLayoutCase{"UInt8",
                             [](Parcel &p) {
                                 // Bytes are packed without gaps and only the end is padded: three
                                 // elements take one extra zero byte.
                                 return p.WriteUInt8Vector({1, 2, 3});
                             },
                             {3, 0, 0, 0, 1, 2, 3, 0}},
            VectorLayoutCase{"Int8Full",
                             [](Parcel &p) {
                                 // Four elements fill the word, so nothing is added.
                                 return p.WriteInt8Vector({-1, 2, 3, 4});
                             },
                             {4, 0, 0, 0, 0xFF, 2, 3, 4}},
            VectorLayoutCase{
                "UInt16", [](Parcel &p) { return p.WriteUInt16Vector({7}); }, {1, 0, 0, 0, 7, 0, 0, 0}},
            VectorLayoutCase{"Bool",
                             [](Parcel &p) {
                                 // Unlike bytes, each bool takes a full word: 4 for the count and
                                 // 2 x 4 for the elements.
                                 return p.WriteBoolVector({true, false});
                             },
                             {2, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0}},
            VectorLayoutCase{"Int16",
                             [](Parcel &p) { return p.WriteInt16Vector({-1}); },
                             {1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}},
            VectorLayoutCase{"Int64",
                             [](Parcel &p) { return p.WriteInt64Vector({-1}); },
                             {1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
            VectorLayoutCase{"Float",
                             [](Parcel &p) { return p.WriteFloatVector({1.0f}); },
                             {1, 0, 0, 0, 0, 0, 0x80, 0x3F}},
            VectorLayoutCase{
                "String",
                [](Parcel &p) {
                    // Each element has its own length, terminator and padding. "a" takes 4 + 2 + 2
                    // = 8 bytes and "" takes 4 + 1 + 3 = 8, which makes 20 with the count.
                    return p.WriteStringVector({"a", ""});
                },
                {2, 0, 0, 0, 1, 0, 0, 0, 'a', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
            VectorLayoutCase{"String16",
                             [](Parcel &p) { return p.WriteString16Vector({u"a"}); },
                             {1, 0, 0, 0, 1, 0, 0, 0, 'a', 0, 0, 0}},
            VectorLayoutCase{"Empty", [](Parcel &p) { return p.WriteDoubleVector({}); }, {0, 0, 0, 0}}),
    [](const ::testing::TestParamInfo<VectorLayoutCase> &info) { return std::string(info.param.name); });

// T is deduced from the two member pointers, since a braced list can't supply it; a writer and a
// reader of different element types therefore don't compile. The function returns void because the
// ASSERT macros need that, and a failed one leaves only this helper, so the caller goes on with
// the next type.
template <typename T>
void ExpectRoundTrip(bool (Parcel::*write)(const std::vector<T> &), bool (Parcel::*read)(std::vector<T> *),
                     const std::vector<T> &values)
{
    Parcel parcel;
    ASSERT_TRUE((parcel.*write)(values));
    // A guard word behind the vector: if the reader stops too early or too late, this value won't
    // come back.
    ASSERT_TRUE(parcel.WriteInt32(0x5A5A));
    ASSERT_EQ(parcel.GetDataSize() % 4, 0u);
    // Starts with three elements, so a reader that appended instead of replacing would fail the
    // comparison.
    std::vector<T> back(3);
    ASSERT_TRUE((parcel.*read)(&back));
    EXPECT_EQ(back, values);
    // The padding was passed: the next item reads back.
    EXPECT_EQ(parcel.ReadInt32(), 0x5A5A);
}

TEST(VectorRoundTripTest, EveryElementType)
{
    ExpectRoundTrip(&Parcel::WriteBoolVector, &Parcel::ReadBoolVector, {true, false, true});
    // Five bytes need three bytes of padding, which the guard word in the helper then checks.
    ExpectRoundTrip(&Parcel::WriteInt8Vector, &Parcel::ReadInt8Vector, {-128, 0, 127, 5, 6});
    ExpectRoundTrip(&Parcel::WriteUInt8Vector, &Parcel::ReadUInt8Vector, {0, 255});
    ExpectRoundTrip(&Parcel::WriteInt16Vector, &Parcel::ReadInt16Vector, {-32768, 32767, -1});
    ExpectRoundTrip(&Parcel::WriteUInt16Vector, &Parcel::ReadUInt16Vector, {0, 65535, 7});
    ExpectRoundTrip(&Parcel::WriteInt32Vector, &Parcel::ReadInt32Vector, {INT32_MIN, INT32_MAX});
    ExpectRoundTrip(&Parcel::WriteUInt32Vector, &Parcel::ReadUInt32Vector, {0, UINT32_MAX});
    ExpectRoundTrip(&Parcel::WriteInt64Vector, &Parcel::ReadInt64Vector, {INT64_MIN, INT64_MAX});
    ExpectRoundTrip(&Parcel::WriteUInt64Vector, &Parcel::ReadUInt64Vector, {0, UINT64_MAX});
    ExpectRoundTrip(&Parcel::WriteFloatVector, &Parcel::ReadFloatVector, {-1.5f, 3.25f});
    ExpectRoundTrip(&Parcel::WriteDoubleVector, &Parcel::ReadDoubleVector, {1e300, -0.5});
    ExpectRoundTrip(&Parcel::WriteStringVector, &Parcel::ReadStringVector, {"one", "", "three"});
    ExpectRoundTrip(&Parcel::WriteString16Vector, &Parcel::ReadString16Vector, {u"one", u"", u"\u00e9"});
    // With no elements, the three old entries of the target must disappear.
    ExpectRoundTrip(&Parcel::WriteInt32Vector, &Parcel::ReadInt32Vector, {});
}

TEST(VectorReaderTest, Int16VectorThenAWord)
{
    Parcel parcel;
    // The single element takes a full word in the data, so the reader has to move on by four bytes
    // and not by two to find the 12.
    ASSERT_TRUE(parcel.WriteInt16Vector({-1}));
    ASSERT_TRUE(parcel.WriteInt32(12));
    std::vector<int16_t> values;
    ASSERT_TRUE(parcel.ReadInt16Vector(&values));
    EXPECT_EQ(values, std::vector<int16_t>{-1});
    EXPECT_EQ(parcel.ReadInt32(), 12);
}

TEST(VectorReaderTest, NoBytesLeftReadsAsEmpty)
{
    Parcel parcel;
    std::vector<int32_t> values{1, 2};
    // A parcel without even a count is not an error: the call succeeds and the old elements are
    // removed.
    EXPECT_TRUE(parcel.ReadInt32Vector(&values));
    EXPECT_TRUE(values.empty());
    std::vector<std::string> texts{"x"};
    EXPECT_TRUE(parcel.ReadStringVector(&texts));
    EXPECT_TRUE(texts.empty());
}

TEST(VectorReaderTest, NullVectorIsRefused)
{
    Parcel parcel;
    ASSERT_TRUE(parcel.WriteInt32Vector({1}));
    EXPECT_FALSE(parcel.ReadInt32Vector(nullptr));
    EXPECT_FALSE(parcel.ReadStringVector(nullptr));
    // A null target is refused before the count is read, so the same vector can still be read
    // afterwards.
    EXPECT_EQ(parcel.GetReadPosition(), 0u);
}

// Every reader of a parcel holding only the count -1.
TEST(VectorReaderTest, NegativeCountIsRefused)
{
    // The zeros behind the count make sure that a refusal comes from the negative count and not
    // from missing bytes.
    const Bytes minusOne{0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0};
    // Each reader needs a vector of its own type, so the calls are wrapped to fit one list. The
    // index printed on failure is the position in this list.
    const std::vector<std::function<bool(Parcel &)>> readers = {
        [](Parcel &p) {
            std::vector<bool> v;
            return p.ReadBoolVector(&v);
        },
        [](Parcel &p) {
            std::vector<int8_t> v;
            return p.ReadInt8Vector(&v);
        },
        [](Parcel &p) {
            std::vector<uint8_t> v;
            return p.ReadUInt8Vector(&v);
        },
        [](Parcel &p) {
            std::vector<int16_t> v;
            return p.ReadInt16Vector(&v);
        },
        [](Parcel &p) {
            std::vector<uint16_t> v;
            return p.ReadUInt16Vector(&v);
        },
        [](Parcel &p) {
            std::vector<int32_t> v;
            return p.ReadInt32Vector(&v);
        },
        [](Parcel &p) {
            std::vector<uint32_t> v;
            return p.ReadUInt32Vector(&v);
        },
        [](Parcel &p) {
            std::vector<int64_t> v;
            return p.ReadInt64Vector(&v);
        },
        [](Parcel &p) {
            std::vector<uint64_t> v;
            return p.ReadUInt64Vector(&v);
        },
        [](Parcel &p) {
            std::vector<float> v;
            return p.ReadFloatVector(&v);
        },
        [](Parcel &p) {
            std::vector<double> v;
            return p.ReadDoubleVector(&v);
        },
        [](Parcel &p) {
            std::vector<std::string> v;
            return p.ReadStringVector(&v);
        },
        [](Parcel &p) {
            std::vector<std::u16string> v;
            return p.ReadString16Vector(&v);
        },
    };
    for (size_t i = 0; i < readers.size(); ++i) {
        // A new parcel for each reader, because even a refused read moves the cursor.
        ForeignParcel parcel(minusOne);
        EXPECT_FALSE(readers[i](*parcel)) << i;
        // The count itself has been used up, unlike with a null target, where the cursor stays at
        // 0.
        EXPECT_EQ(parcel->GetReadPosition(), 4u) << i;
    }
}

TEST(VectorReaderTest, CountBeyondTheBytesLeft)
{
    // Three 32-bit elements announced, two present.
    ForeignParcel parcel({3, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0});
    std::vector<int32_t> values{9};
    EXPECT_FALSE(parcel->ReadInt32Vector(&values));
    // 12 bytes are needed and 8 are left. The target keeps its old content here, whereas a parcel
    // with no bytes left empties it.
    EXPECT_EQ(values, std::vector<int32_t>{9});

    // Three bytes announced, three present with the padding missing.
    ForeignParcel bytes({3, 0, 0, 0, 1, 2, 3});
    std::vector<uint8_t> small;
    // Only the elements have to be present. Missing padding at the end of the data is tolerated.
    EXPECT_TRUE(bytes->ReadUInt8Vector(&small));
    EXPECT_EQ(small, (std::vector<uint8_t>{1, 2, 3}));

    // Two 16-bit units announced, one present.
    ForeignParcel units({2, 0, 0, 0, 7, 0});
    std::vector<uint16_t> wide;
    EXPECT_FALSE(units->ReadUInt16Vector(&wide));
}

TEST(VectorReaderTest, MalformedStringElementReadsAsEmpty)
{
    // The first element is a proper "a". The second announces one character, but 'c' stands where
    // its terminator should be.
    ForeignParcel parcel({3, 0, 0, 0, 1, 0, 0, 0, 'a', 0, 0, 0, 1, 0, 0, 0, 'b', 'c', 0, 0, 0, 0, 0, 0});
    std::vector<std::string> texts;
    // A bad element doesn't stop the read or shorten the result: the call returns true with all
    // three announced entries, the unreadable ones empty. Callers can't detect the damage from the
    // return value.
    EXPECT_TRUE(parcel->ReadStringVector(&texts));
    EXPECT_EQ(texts, (std::vector<std::string>{"a", "", ""}));
}

TEST(VectorWriterTest, FailedElementLeavesWhatWasWritten)
{
    Parcel parcel;
    // Leaves 8 bytes up to 204800, enough for the count and one of the two elements.
    ASSERT_TRUE(parcel.WriteBuffer(Bytes(204792).data(), 204792));
    EXPECT_FALSE(parcel.WriteInt32Vector({1, 2}));
    EXPECT_EQ(parcel.GetDataSize(), 204800u);
    // The parcel now holds the count 2 but just the element 1. A caller that gets false must not
    // treat the parcel as unchanged.
    ASSERT_TRUE(parcel.RewindRead(204792));
    EXPECT_EQ(parcel.ReadInt32(), 2);
    EXPECT_EQ(parcel.ReadInt32(), 1);
}

} // namespace
