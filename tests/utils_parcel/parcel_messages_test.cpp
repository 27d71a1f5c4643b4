// The parcel's diagnostics, read from the log daemon's socket.
#include "parcel_bytes.h"
#include "utils_log_env.h"

#include <gtest/gtest.h>
#include <uvofyrofw/kolog_record.h>

#include <functional>
#include <string>

namespace {

using ZETO::Parcel;

// The log records are shared by all tests, so each one starts by clearing them; otherwise
// ExpectOnly would count messages of an earlier test.
class ParcelMessagesTest : public ::testing::Test {
protected:
    void SetUp() override { UtilsLogEnv::Logs().Clear(); }

    // Demands exactly one record, so a second or repeated message fails as much as a missing one.
    // The size check is an ASSERT because records[0] must exist below; it leaves only this helper,
    // not the calling test.
    static void ExpectOnly(const std::string &message, uint32_t level)
    {
        auto records = UtilsLogEnv::Logs().Records();
        ASSERT_EQ(records.size(), 1u) << message;
        EXPECT_EQ(records[0].message, message);
        EXPECT_EQ(records[0].level, level);
        EXPECT_EQ(records[0].type, 3u);
        EXPECT_EQ(records[0].domain, KologRecordDomain(0xD003D00u));
        EXPECT_EQ(records[0].tag, "utils_base");
    }
};

TEST_F(ParcelMessagesTest, WriteIntoADriverBuffer)
{
    Bytes bytes(4);
    Parcel parcel(new ForeignAllocator());
    ASSERT_TRUE(parcel.ParseFrom(reinterpret_cast<uintptr_t>(bytes.data()), bytes.size()));
    EXPECT_FALSE(parcel.WriteInt32(1));
    // The text is compared letter for letter, so changing the wording in the library breaks this
    // test.
    ExpectOnly("this parcel data is alloc by driver, which is can not be writen", UtilsLogEnv::WARN);
}

TEST_F(ParcelMessagesTest, GrowthBeyondTheLimit)
{
    Parcel parcel;
    // Fills the parcel to its limit and must log nothing, since only the record of the next write
    // is expected.
    ASSERT_TRUE(parcel.WriteBuffer(Bytes(204800).data(), 204800));
    EXPECT_FALSE(parcel.WriteInt32(1));
    // The write needs 204800 + 4 = 204804 bytes, but the new capacity is capped at 204800 and so
    // falls short.
    ExpectOnly("Failed to ensure parcel capacity, newCapacity = 204800, dataCapacity_ = 204800, "
               "minNewCapacity = 204804",
               UtilsLogEnv::WARN);
}

// Fails for both a first allocation and a resize, while Dealloc stays inherited.
class FailingAllocator : public ZETO::DefaultAllocator {
public:
    void *Realloc(void *, size_t) override { return nullptr; }
    void *Alloc(size_t) override { return nullptr; }
};

TEST_F(ParcelMessagesTest, FailedReallocation)
{
    Parcel parcel(new FailingAllocator());
    EXPECT_FALSE(parcel.WriteInt32(1));
    // The first buffer is requested through Realloc as well: growth from capacity 0 to the minimum
    // of 64.
    ExpectOnly("Failed to realloc parcel capacity, newCapacity = 64, dataCapacity_ = 0", UtilsLogEnv::WARN);
}

TEST_F(ParcelMessagesTest, FailedAllocationOfANewAllocator)
{
    Parcel parcel;
    ASSERT_TRUE(parcel.WriteInt32(1));
    // A stack object works here because the parcel refuses it and keeps its own allocator.
    FailingAllocator failing;
    EXPECT_FALSE(parcel.SetAllocator(&failing));
    // Logged as an error, while the failed growth above is only a warning. The size is that of the
    // one int32 written.
    ExpectOnly("Failed to alloc parcel size, dataSize_ = 4", UtilsLogEnv::ERROR);
}

TEST_F(ParcelMessagesTest, NoObjectAtTheReadCursor)
{
    Parcel parcel;
    // Plain bytes with no object offset recorded, so nothing is registered at the read cursor.
    ASSERT_TRUE(parcel.WriteBuffer(Bytes(24).data(), 24));
    EXPECT_FALSE(parcel.CheckOffsets());
    ExpectOnly("CheckOffsets Invalid obj: obj not found.", UtilsLogEnv::WARN);
}

// The bytes open with a four-byte element count that promises more than follows. The read function
// calls the matching vector reader, and the message gives both numbers.
struct VectorMessageCase {
    const char *name;
    Bytes bytes;
    std::function<bool(Parcel &)> read;
    std::string message;
};

// Takes SetUp and ExpectOnly from the fixture and adds only the parameter interface; TestWithParam
// would bring in a second Test base.
class VectorMessagesTest : public ParcelMessagesTest,
                           public ::testing::WithParamInterface<VectorMessageCase> {};

TEST_P(VectorMessagesTest, CountBeyondTheBytesLeft)
{
    // Wraps the bytes in place, so the reader sees exactly this many and no spare capacity.
    ForeignParcel parcel(GetParam().bytes);
    EXPECT_FALSE(GetParam().read(*parcel));
    ExpectOnly(GetParam().message, UtilsLogEnv::ERROR);
}

// The second number is what is left after the count, in units that depend on the reader. Int32 has
// 8 bytes, or 2 elements. Bool and Int16 elements take four bytes each, so 3 bytes hold 0 and 4
// bytes hold 1. UInt16 is packed in two bytes, so 5 bytes hold 2. The string readers compare with
// the plain number of bytes, 4, because their elements have no fixed size.
INSTANTIATE_TEST_SUITE_P(
    Vectors, VectorMessagesTest,
    ::testing::Values(VectorMessageCase{"Int32",
                                        {3, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0},
                                        [](Parcel &p) {
                                            std::vector<int32_t> v;
                                            return p.ReadInt32Vector(&v);
                                        },
                                        "Failed to read vector, size = 3, readAbleSize = 2"},
                      VectorMessageCase{"Bool",
                                        {2, 0, 0, 0, 1, 0, 0},
                                        [](Parcel &p) {
                                            std::vector<bool> v;
                                            return p.ReadBoolVector(&v);
                                        },
                                        "Failed to fixed aligned read vector, size = 2, readAbleSize = 0"},
                      VectorMessageCase{"Int16",
                                        {2, 0, 0, 0, 1, 0, 0, 0},
                                        [](Parcel &p) {
                                            std::vector<int16_t> v;
                                            return p.ReadInt16Vector(&v);
                                        },
                                        "Failed to fixed aligned read vector, size = 2, readAbleSize = 1"},
                      VectorMessageCase{"String",
                                        {9, 0, 0, 0, 0, 0, 0, 0},
                                        [](Parcel &p) {
                                            std::vector<std::string> v;
                                            return p.ReadStringVector(&v);
                                        },
                                        "Failed to read string vector, size = 9, readAbleSize = 4"},
                      VectorMessageCase{"String16",
                                        {9, 0, 0, 0, 0, 0, 0, 0},
                                        [](Parcel &p) {
                                            std::vector<std::u16string> v;
                                            return p.ReadString16Vector(&v);
                                        },
                                        "Failed to read u16string vector, size = 9, readAbleSize = 4"},
                      VectorMessageCase{"UInt16",
                                        {3, 0, 0, 0, 1, 0, 2, 0, 3},
                                        [](Parcel &p) {
                                            std::vector<uint16_t> v;
                                            return p.ReadUInt16Vector(&v);
                                        },
                                        "Failed to read vector, size = 3, readAbleSize = 2"}),
    [](const ::testing::TestParamInfo<VectorMessageCase> &info) { return std::string(info.param.name); });

// A count of -1 is refused before the comparison with the bytes left, so the read fails without a
// message.
TEST_F(ParcelMessagesTest, NegativeCountIsSilent)
{
    ForeignParcel parcel({0xFF, 0xFF, 0xFF, 0xFF});
    std::vector<int32_t> values;
    EXPECT_FALSE(parcel->ReadInt32Vector(&values));
    EXPECT_TRUE(UtilsLogEnv::Logs().Records().empty());
}

} // namespace
