// Reading strings and C strings from bytes that may be malformed: every
// reader stays inside the data and leaves the cursor where documented.
#include "parcel_bytes.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using ZETO::Parcel;

// Feeds hand-made byte sequences to the string readers and checks the returned text together with
// the read cursor, since a wrong cursor would spoil every later read. The malformed cases share
// one test body, which wraps the bytes in a new ForeignParcel for each reader so that no read
// starts where another stopped. The remaining tests cover null strings, UTF-16, missing padding
// and C strings. The last one goes the other way and shows what a failed write leaves in the
// parcel.
struct MalformedCase {
    // Becomes part of the test's name, so it must be unique and hold only letters and digits.
    const char *name;
    Bytes bytes;
    size_t cursorAfter; // where the failed read leaves the cursor
};

class MalformedStringTest : public ::testing::TestWithParam<MalformedCase> {};

// Each case is read by every string reader in turn.
TEST_P(MalformedStringTest, ReadsAsEmpty)
{
    const MalformedCase &c = GetParam();
    ForeignParcel parcel(c.bytes);
    EXPECT_EQ(parcel->ReadString(), "");
    EXPECT_EQ(parcel->GetReadPosition(), c.cursorAfter);

    ForeignParcel second(c.bytes);
    // Starts with old text to show that a failed read clears the output instead of leaving it
    // alone.
    std::string text = "old";
    EXPECT_FALSE(second->ReadString(text));
    EXPECT_EQ(text, "");
    EXPECT_EQ(second->GetReadPosition(), c.cursorAfter);

    ForeignParcel third(c.bytes);
    int32_t length = 12345;
    EXPECT_EQ(third->ReadString8WithLength(length), "");
    EXPECT_EQ(third->GetReadPosition(), c.cursorAfter);
}

// Negative lengths and 0x7FFFFFFF are used up, leaving the cursor at 4. Where the length is
// plausible but the bytes don't fit it, the cursor goes back to 0. LengthBeyondData needs 4
// characters and a terminator, 5 bytes, but only 4 follow. HugeLength is one below 0x7FFFFFFF, so
// it is turned down by the size of the data and not as a special value.
INSTANTIATE_TEST_SUITE_P(
    Strings, MalformedStringTest,
    ::testing::Values(MalformedCase{"NoLengthWord", {3, 0, 0}, 0},
                      MalformedCase{"NullLength", {0xFF, 0xFF, 0xFF, 0xFF, 'a', 0, 0, 0}, 4},
                      MalformedCase{"NegativeLength", {0, 0, 0, 0x80, 'a', 0, 0, 0}, 4},
                      MalformedCase{"InvalidLength", {0xFF, 0xFF, 0xFF, 0x7F, 'a', 0, 0, 0}, 4},
                      MalformedCase{"LengthBeyondData", {4, 0, 0, 0, 'a', 'b', 'c', 'd'}, 0},
                      MalformedCase{"HugeLength", {0xFE, 0xFF, 0xFF, 0x7F, 'a', 0, 0, 0}, 0},
                      MalformedCase{"TerminatorNotZero", {3, 0, 0, 0, 'a', 'b', 'c', 'd'}, 0},
                      MalformedCase{"EmptyWithoutTerminator", {0, 0, 0, 0, 'x', 0, 0, 0}, 0}),
    [](const ::testing::TestParamInfo<MalformedCase> &info) { return std::string(info.param.name); });

TEST(StringReaderTest, LengthOfANullStringIsReported)
{
    ForeignParcel parcel({0xFF, 0xFF, 0xFF, 0xFF});
    int32_t length = 0;
    EXPECT_EQ(parcel->ReadString8WithLength(length), "");
    // The text is empty for a null string and for a string of length 0; only the length of -1
    // tells them apart.
    EXPECT_EQ(length, -1);
    EXPECT_EQ(parcel->GetReadPosition(), 4u);

    ForeignParcel wide({0xFF, 0xFF, 0xFF, 0xFF});
    EXPECT_EQ(wide->ReadString16WithLength(length), u"");
    EXPECT_EQ(length, -1);
}

TEST(StringReaderTest, String16Malformed)
{
    // Two units announced, one present with its terminator.
    ForeignParcel beyond({2, 0, 0, 0, 'a', 0, 0, 0});
    std::u16string units = u"old";
    EXPECT_FALSE(beyond->ReadString16(units));
    EXPECT_EQ(units, u"");
    EXPECT_EQ(beyond->GetReadPosition(), 0u);

    // The unit after 'a' should be the zero terminator but is 'b', so the text is dropped and the
    // cursor returns to the length word.
    ForeignParcel unterminated({1, 0, 0, 0, 'a', 0, 'b', 0});
    EXPECT_EQ(unterminated->ReadString16(), u"");
    EXPECT_EQ(unterminated->GetReadPosition(), 0u);

    // One unit and its terminator fill 4 bytes exactly, so no padding follows and the 9 is read
    // from offset 8.
    ForeignParcel good({1, 0, 0, 0, 'a', 0, 0, 0, 9, 0, 0, 0});
    int32_t length = 0;
    EXPECT_EQ(good->ReadString16WithLength(length), u"a");
    EXPECT_EQ(length, 1);
    EXPECT_EQ(good->ReadInt32(), 9);
}

TEST(StringReaderTest, PaddingPastTheEndIsSkippedToTheCapacity)
{
    // "ab" and its terminator, without the padding byte.
    ForeignParcel parcel({2, 0, 0, 0, 'a', 'b', 0});
    EXPECT_EQ(parcel->ReadString(), "ab");
    // Seven bytes are present while the padded string would take eight; the count left must come
    // out as 0 and not wrap around.
    EXPECT_EQ(parcel->GetReadableBytes(), 0u);
}

TEST(CStringReaderTest, ReadsUpToTheZeroByte)
{
    Parcel parcel;
    ASSERT_TRUE(parcel.WriteCString("abc"));
    // Even an empty C string takes a whole word: its zero byte and three bytes of padding.
    ASSERT_TRUE(parcel.WriteCString(""));
    ASSERT_TRUE(parcel.WriteInt32(5));
    EXPECT_STREQ(parcel.ReadCString(), "abc");
    EXPECT_EQ(parcel.GetReadPosition(), 4u);
    EXPECT_STREQ(parcel.ReadCString(), "");
    EXPECT_EQ(parcel.GetReadPosition(), 8u);
    EXPECT_EQ(parcel.ReadInt32(), 5);
}

TEST(CStringReaderTest, PaddingBeyondTheDataEndsAtTheCapacity)
{
    ForeignParcel parcel({'a', 'b', 0});
    EXPECT_STREQ(parcel->ReadCString(), "ab");
    EXPECT_EQ(parcel->GetReadPosition(), parcel->GetDataCapacity());
    EXPECT_EQ(parcel->GetReadableBytes(), 0u);
}

TEST(CStringReaderTest, NoZeroByteInTheData)
{
    ForeignParcel parcel({'a', 'b', 'c', 'd'});
    // Null means that no terminator was found, unlike the empty string, which is a valid result.
    // The cursor stays where it was.
    EXPECT_EQ(parcel->ReadCString(), nullptr);
    EXPECT_EQ(parcel->GetReadPosition(), 0u);
    ForeignParcel empty({});
    EXPECT_EQ(empty->ReadCString(), nullptr);
}

TEST(StringWriterTest, LengthWordStaysWhenTheRestFails)
{
    Parcel parcel;
    // Leaves 4 bytes up to 204800: enough for the length word, not for the characters.
    ASSERT_TRUE(parcel.WriteBuffer(Bytes(204796).data(), 204796));
    EXPECT_FALSE(parcel.WriteString("abc"));
    EXPECT_EQ(parcel.GetDataSize(), 204800u);
    // Goes back to where the string began; the 3 found there is the length of "abc", left by the
    // failed write.
    ASSERT_TRUE(parcel.RewindRead(204796));
    EXPECT_EQ(parcel.ReadInt32(), 3);
}

} // namespace
