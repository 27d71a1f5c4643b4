// Read-only parcels over foreign memory, replacing the allocator, and
// flushing the buffer.
#include "parcel_bytes.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <set>

namespace {

using ZETO::Parcel;

// malloc-based, counting what it hands out and takes back.
class CountingAllocator : public ZETO::DefaultAllocator {
public:
    // The count is held by reference because the parcel deletes its allocator, and the tests read
    // the count after that. With failAlloc set only Alloc fails, while Realloc still works.
    explicit CountingAllocator(int &live, bool failAlloc = false) : live_(live), failAlloc_(failAlloc) {}
    void *Alloc(size_t size) override
    {
        if (failAlloc_) {
            return nullptr;
        }
        ++live_;
        return DefaultAllocator::Alloc(size);
    }
    void *Realloc(void *data, size_t size) override
    {
        // Realloc of null acts as a first allocation and counts as a new block. Growing an
        // existing block leaves the count alone, so a parcel that grows several times still shows
        // 1.
        if (data == nullptr) {
            ++live_;
        }
        return DefaultAllocator::Realloc(data, size);
    }
    void Dealloc(void *data) override
    {
        // Freeing null is a valid no-op and must not lower the count.
        if (data != nullptr) {
            --live_;
        }
        DefaultAllocator::Dealloc(data);
    }

private:
    int &live_;
    bool failAlloc_;
};

// The blocks an allocator made, and the calls it got about any other.
struct BlockLedger {
    // The ledger lives outside the allocator, so that the destructor can still be counted and the
    // blocks checked once the allocator is gone.
    std::set<void *> blocks;
    int foreign = 0;
    int destroyed = 0;
};

// malloc-based; a block it did not make is counted and left alone.
class LedgerAllocator : public ZETO::Allocator {
public:
    explicit LedgerAllocator(BlockLedger &ledger) : ledger_(ledger) {}
    ~LedgerAllocator() override { ++ledger_.destroyed; }
    void *Realloc(void *data, size_t size) override
    {
        // Null is tested first: a first allocation through Realloc is legitimate, and asking Made
        // about null would count it as foreign.
        if (data != nullptr && !Made(data)) {
            return nullptr;
        }
        void *grown = realloc(data, size);
        // When realloc fails the old block stays valid, so its entry has to stay too. On success
        // the erase must come before the insert: a block grown in place keeps its address, and the
        // reverse order would drop the entry just made.
        if (grown != nullptr) {
            ledger_.blocks.erase(data);
            ledger_.blocks.insert(grown);
        }
        return grown;
    }
    void *Alloc(size_t size) override
    {
        void *block = malloc(size);
        ledger_.blocks.insert(block);
        return block;
    }
    void Dealloc(void *data) override
    {
        if (data != nullptr && Made(data)) {
            ledger_.blocks.erase(data);
            free(data);
        }
    }

private:
    bool Made(void *block)
    {
        // The lookup has a side effect: each miss raises foreign, so Made is asked just once per
        // call.
        const bool made = ledger_.blocks.count(block) != 0;
        ledger_.foreign += made ? 0 : 1;
        return made;
    }

    BlockLedger &ledger_;
};

TEST(ReadOnlyParcelTest, ParseFromWrapsForeignMemory)
{
    // Twelve bytes in the parcel's layout: the integer 7, the string length 3, then three
    // characters and their terminator.
    Bytes bytes = {7, 0, 0, 0, 3, 0, 0, 0, 'a', 'b', 'c', 0};
    const Bytes original = bytes;
    int deallocs = 0;
    {
        Parcel parcel(new ForeignAllocator(&deallocs));
        ASSERT_TRUE(parcel.ParseFrom(reinterpret_cast<uintptr_t>(bytes.data()), bytes.size()));
        EXPECT_EQ(parcel.GetData(), reinterpret_cast<uintptr_t>(bytes.data()));
        EXPECT_EQ(parcel.GetDataSize(), bytes.size());
        EXPECT_EQ(parcel.GetDataCapacity(), bytes.size());
        EXPECT_EQ(parcel.ReadInt32(), 7);
        EXPECT_EQ(parcel.ReadString(), "abc");

        EXPECT_FALSE(parcel.WriteInt32(1));
        EXPECT_FALSE(parcel.WriteString("x"));
        // Even a request for no extra bytes is refused, so the answer depends on the parcel being
        // read-only and not on the room left.
        EXPECT_FALSE(parcel.EnsureWritableCapacity(0));
        // Nor the writers that use room already there.
        const uint8_t raw[4] = {9, 9, 9, 9};
        EXPECT_FALSE(parcel.WriteDataBytes(raw, sizeof(raw)));
        parcel.WritePadBytes(3);
        EXPECT_EQ(parcel.GetWritePosition(), 0u);
        // A parcel that already wraps a buffer takes no second one. The size stays 12 instead of
        // becoming 4.
        EXPECT_FALSE(parcel.ParseFrom(reinterpret_cast<uintptr_t>(bytes.data()), 4));
        EXPECT_EQ(parcel.GetDataSize(), bytes.size());
    }
    // The inner scope has destroyed the parcel by now, which hands the wrapped buffer to the
    // allocator once. The comparison after it shows that none of the refused writers touched the
    // bytes.
    EXPECT_EQ(deallocs, 1);
    EXPECT_EQ(bytes, original);
}

TEST(ReadOnlyParcelTest, ParseFromNeedsAnAddressForItsSize)
{
    Parcel parcel;
    // A size without an address is refused, and the refusal must not leave the parcel read-only:
    // the write below still works.
    EXPECT_FALSE(parcel.ParseFrom(0, 16));
    EXPECT_EQ(parcel.GetDataSize(), 0u);
    EXPECT_TRUE(parcel.WriteInt32(1));

    // A parcel holding data of its own cannot be turned into a wrapper.
    Parcel written;
    ASSERT_TRUE(written.WriteInt32(1));
    Bytes bytes(4);
    EXPECT_FALSE(written.ParseFrom(reinterpret_cast<uintptr_t>(bytes.data()), bytes.size()));
}

TEST(ReadOnlyParcelTest, FlushKeepsTheParcelReadOnly)
{
    Bytes bytes(8, 1);
    int deallocs = 0;
    Parcel parcel(new ForeignAllocator(&deallocs));
    ASSERT_TRUE(parcel.ParseFrom(reinterpret_cast<uintptr_t>(bytes.data()), bytes.size()));
    // The buffer is released by the flush itself: the count is checked while the parcel is still
    // alive, so the destructor cannot account for it.
    parcel.FlushBuffer();
    EXPECT_EQ(deallocs, 1);
    EXPECT_EQ(parcel.GetData(), 0u);
    EXPECT_EQ(parcel.GetDataSize(), 0u);
    EXPECT_EQ(parcel.GetDataCapacity(), 0u);
    EXPECT_FALSE(parcel.WriteInt32(1));
    // Empty again: it may wrap another buffer.
    EXPECT_TRUE(parcel.ParseFrom(reinterpret_cast<uintptr_t>(bytes.data()), 4));
}

TEST(AllocatorTest, SetAllocatorMovesTheData)
{
    int oldLive = 0;
    int newLive = 0;
    {
        Parcel parcel(new CountingAllocator(oldLive));
        ASSERT_TRUE(parcel.WriteInt32(11));
        ASSERT_TRUE(parcel.WriteString("moved"));
        const size_t size = parcel.GetDataSize();
        const uintptr_t before = parcel.GetData();
        EXPECT_EQ(oldLive, 1);

        // The data is copied to a block of the new allocator and the old block is given back, so
        // the single live block moves from one count to the other.
        ASSERT_TRUE(parcel.SetAllocator(new CountingAllocator(newLive)));
        EXPECT_EQ(oldLive, 0);
        EXPECT_EQ(newLive, 1);
        // The addresses are sure to differ only if the new block is made while the old one is
        // still held.
        EXPECT_NE(parcel.GetData(), before);
        EXPECT_EQ(parcel.GetDataSize(), size);
        // The new block is exactly as large as the data, so the next write finds no room and has
        // to grow.
        EXPECT_EQ(parcel.GetDataCapacity(), size);
        EXPECT_EQ(parcel.ReadInt32(), 11);
        EXPECT_EQ(parcel.ReadString(), "moved");
        // Growing goes through the new allocator.
        ASSERT_TRUE(parcel.WriteInt32(12));
        EXPECT_EQ(newLive, 1);
    }
    EXPECT_EQ(newLive, 0);
}

TEST(AllocatorTest, SetAllocatorRefusals)
{
    int live = 0;
    Parcel parcel(new CountingAllocator(live));
    EXPECT_FALSE(parcel.SetAllocator(nullptr));
    ASSERT_TRUE(parcel.WriteInt32(5));

    // This one can live on the stack because a refused allocator is not deleted by the parcel.
    CountingAllocator failing(live, true);
    EXPECT_FALSE(parcel.SetAllocator(&failing));
    EXPECT_EQ(parcel.ReadInt32(), 5);

    // An empty parcel only swaps allocators.
    Parcel empty;
    int emptyLive = 0;
    // With no data there is nothing to copy, so the new allocator is not asked for a block.
    EXPECT_TRUE(empty.SetAllocator(new CountingAllocator(emptyLive)));
    EXPECT_EQ(emptyLive, 0);
}

// A buffer that holds no data is still a block of the old allocator: it
// goes back to that allocator, and the new one only sees its own blocks.
TEST(AllocatorTest, SetAllocatorOnAnEmptiedBuffer)
{
    BlockLedger before;
    BlockLedger after;
    {
        Parcel parcel(new LedgerAllocator(before));
        ASSERT_TRUE(parcel.WriteInt32(1));
        // Rewinding to 0 leaves no data but keeps the block, which is the state this test is
        // about.
        ASSERT_TRUE(parcel.RewindWrite(0));
        ASSERT_TRUE(parcel.SetAllocator(new LedgerAllocator(after)));
        EXPECT_TRUE(before.blocks.empty());
        EXPECT_EQ(before.destroyed, 1);
        EXPECT_EQ(parcel.GetData(), 0u);
        EXPECT_EQ(parcel.GetDataCapacity(), 0u);
        ASSERT_TRUE(parcel.WriteInt32(2));
        EXPECT_EQ(after.blocks.size(), 1u);
        EXPECT_EQ(parcel.ReadInt32(), 2);
    }
    // Read after the parcel is gone, so that its last Dealloc is covered as well.
    EXPECT_EQ(before.foreign, 0);
    EXPECT_EQ(after.foreign, 0);
    EXPECT_TRUE(after.blocks.empty());
}

// A refused allocator stays the caller's: the parcel neither deletes nor
// keeps it, and goes on with its own.
TEST(AllocatorTest, ARefusedAllocatorStaysWithTheCaller)
{
    BlockLedger own;
    Parcel parcel(new LedgerAllocator(own));
    ASSERT_TRUE(parcel.WriteInt32(5));
    int live = 0;
    auto *failing = new CountingAllocator(live, true);
    EXPECT_FALSE(parcel.SetAllocator(failing));
    delete failing;
    // Had the parcel kept the refused allocator, growing here would call a deleted object.
    ASSERT_TRUE(parcel.WriteBuffer(Bytes(100).data(), 100));
    EXPECT_EQ(own.blocks.size(), 1u);
    EXPECT_EQ(own.foreign, 0);
    EXPECT_EQ(own.destroyed, 0);
    EXPECT_EQ(parcel.ReadInt32(), 5);
}

TEST(AllocatorTest, DefaultAllocator)
{
    ZETO::DefaultAllocator allocator;
    void *block = allocator.Alloc(16);
    ASSERT_NE(block, nullptr);
    block = allocator.Realloc(block, 32);
    ASSERT_NE(block, nullptr);
    allocator.Dealloc(block);
    allocator.Dealloc(nullptr);
}

TEST(AllocatorTest, FlushBufferEmptiesAWritableParcel)
{
    int live = 0;
    Parcel parcel(new CountingAllocator(live));
    ASSERT_TRUE(parcel.WriteInt32(1));
    // Room in the offset table has to be made first, since WriteObjectOffset refuses when there is
    // none.
    ASSERT_TRUE(parcel.EnsureObjectsCapacity());
    ASSERT_TRUE(parcel.WriteObjectOffset(0));
    parcel.FlushBuffer();
    EXPECT_EQ(live, 0);
    EXPECT_EQ(parcel.GetDataSize(), 0u);
    EXPECT_EQ(parcel.GetWritePosition(), 0u);
    EXPECT_EQ(parcel.GetOffsetsSize(), 0u);
    EXPECT_EQ(parcel.GetObjectOffsets(), 0u);
    // Unlike a flushed read-only parcel, this one takes writes again and starts from position 0.
    EXPECT_TRUE(parcel.WriteInt32(2));
    EXPECT_EQ(parcel.ReadInt32(), 2);
}

} // namespace
