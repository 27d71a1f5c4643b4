// Parcelables, remote objects with their roll-back, held references and the
// table of object offsets.
#include "parcel_bytes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

using ZETO::Parcel;
using ZETO::Parcelable;
using ZETO::sptr;

// Writes its value, or fails after writing it when asked to.
class Item : public Parcelable {
public:
    // destroyed is a counter owned by the test and must outlive the item. Leave it null when the
    // moment of destruction doesn't matter.
    Item(int32_t value, bool remote, int *destroyed = nullptr, bool fail = false)
        : Parcelable(remote), value_(value), destroyed_(destroyed), fail_(fail)
    {
    }
    ~Item() override
    {
        // Counts destructor runs, so a test can tell both that the last reference was dropped and
        // that it was dropped just once.
        if (destroyed_ != nullptr) {
            ++*destroyed_;
        }
    }
    // The write stands on the left of && and so runs even for a failing item: four bytes are
    // already in the parcel when false is returned. The two failure tests depend on those bytes.
    bool Marshal(Parcel &parcel) const override { return parcel.WriteInt32(value_) && !fail_; }
    bool Holds() const { return (behaviorFlags_ & BEHAVIOR_HOLD_OBJECT) != 0; }
    void Hold() { behaviorFlags_ |= BEHAVIOR_HOLD_OBJECT; }

private:
    int32_t value_;
    int *destroyed_;
    bool fail_;
};

// A remote object that flattens a remote child, and then may fail.
class Parent : public Parcelable {
public:
    Parent(const Parcelable &child, bool fail) : Parcelable(true), child_(child), fail_(fail) {}
    bool Marshal(Parcel &parcel) const override { return parcel.WriteParcelable(&child_) && !fail_; }

private:
    const Parcelable &child_;
    bool fail_;
};

// The offsets recorded, in table order.
std::vector<uint64_t> OffsetsOf(Parcel &parcel)
{
    const auto *table = reinterpret_cast<const uint64_t *>(parcel.GetObjectOffsets());
    return table == nullptr ? std::vector<uint64_t>()
                            : std::vector<uint64_t>(table, table + parcel.GetOffsetsSize());
}

TEST(ParcelableTest, MarkerThenTheObject)
{
    Parcel parcel;
    Item item(6, false);
    ASSERT_TRUE(parcel.WriteParcelable(&item));
    ASSERT_TRUE(parcel.WriteParcelable(nullptr));
    // A present object is the marker 1 followed by its own bytes, here the value 6. A null pointer
    // is the marker 0 alone, which gives 4 + 4 + 4 = 12 bytes.
    EXPECT_EQ(DataOf(parcel), (Bytes{1, 0, 0, 0, 6, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(parcel.GetOffsetsSize(), 0u);
}

TEST(ParcelableTest, FailingLocalObjectKeepsWhatItWrote)
{
    Parcel parcel;
    Item item(6, false, nullptr, true);
    EXPECT_FALSE(parcel.WriteParcelable(&item));
    // A local object gets no roll-back: the marker and the value stay although the call returned
    // false.
    EXPECT_EQ(DataOf(parcel), (Bytes{1, 0, 0, 0, 6, 0, 0, 0}));
}

TEST(ParcelableTest, RemoteObjectIsRecordedAtItsOffset)
{
    Parcel parcel;
    ASSERT_TRUE(parcel.WriteInt32(0));
    Item remote(9, true);
    ASSERT_TRUE(parcel.WriteParcelable(&remote));
    EXPECT_EQ(DataOf(parcel), (Bytes{0, 0, 0, 0, 1, 0, 0, 0, 9, 0, 0, 0}));
    ASSERT_EQ(parcel.GetOffsetsSize(), 1u);
    // The recorded offset is that of the object, not of its marker: 4 bytes for the leading
    // integer plus 4 for the marker make 8.
    EXPECT_EQ(reinterpret_cast<const uint64_t *>(parcel.GetObjectOffsets())[0], 8u);
    // Writing through a plain pointer does not turn on holding; WriteStrongParcelable does that.
    EXPECT_FALSE(remote.Holds());
}

TEST(ParcelableTest, FailingRemoteObjectIsRolledBack)
{
    Parcel parcel;
    ASSERT_TRUE(parcel.WriteInt32(3));
    Item remote(9, true, nullptr, true);
    EXPECT_FALSE(parcel.WriteParcelable(&remote));
    // Only the leading integer is left. The marker, the value and the table entry of the failed
    // object are all taken back, so cursor, size and table agree again.
    EXPECT_EQ(parcel.GetWritePosition(), 4u);
    EXPECT_EQ(parcel.GetDataSize(), 4u);
    EXPECT_EQ(parcel.GetOffsetsSize(), 0u);
}

// The child's offset goes with the data it pointed at: plain data written
// there later is no object.
TEST(ParcelableTest, FailingRemoteParentTakesItsChildAlong)
{
    Parcel parcel;
    ASSERT_TRUE(parcel.WriteInt32(3));
    Item child(9, true);
    Parent parent(child, true);
    EXPECT_FALSE(parcel.WriteParcelable(&parent));
    EXPECT_EQ(parcel.GetDataSize(), 4u);
    EXPECT_EQ(OffsetsOf(parcel), std::vector<uint64_t>());

    ASSERT_TRUE(parcel.WriteBuffer(Bytes(32, 0xEE).data(), 32));
    ASSERT_TRUE(parcel.RewindRead(12)); // where the child lay
    EXPECT_FALSE(parcel.CheckOffsets());
}

// A remote object that flushes or cuts the parcel while it is flattened,
// then fails: the roll-back puts the cursor and size back only as far as
// the block still reaches, so the readers stay inside it.
TEST(ParcelableTest, RollBackAfterTheObjectCutTheParcel)
{
    const struct {
        const char *name;
        void (*cut)(Parcel &);
        size_t size;
    } cases[] = {
        {"FlushBuffer", [](Parcel &p) { p.FlushBuffer(); }, 0},
        {"RewindWrite", [](Parcel &p) { p.RewindWrite(4); }, 8},
    };
    for (const auto &c : cases) {
        class Cutting : public Parcelable {
        public:
            explicit Cutting(void (*cut)(Parcel &)) : Parcelable(true), cut_(cut) {}
            bool Marshal(Parcel &parcel) const override
            {
                cut_(parcel);
                return false;
            }

        private:
            void (*cut_)(Parcel &);
        } object(c.cut);
        Parcel parcel;
        ASSERT_TRUE(parcel.WriteInt32(1));
        ASSERT_TRUE(parcel.WriteInt32(2));
        EXPECT_FALSE(parcel.WriteParcelable(&object)) << c.name;
        EXPECT_EQ(parcel.GetDataSize(), c.size) << c.name;
        EXPECT_EQ(parcel.GetWritePosition(), c.size) << c.name;
        if (parcel.GetDataSize() > parcel.GetDataCapacity()) {
            ADD_FAILURE() << c.name << ": the data outgrew the block";
            continue;
        }
        EXPECT_EQ(parcel.ReadInt32(), c.size > 0 ? 1 : 0) << c.name;
        EXPECT_EQ(parcel.ReadInt32(), c.size > 0 ? 2 : 0) << c.name;
    }
}

// The child takes a table entry while the parent is being flattened; the
// parent's offset is still recorded when the table was one entry short.
TEST(ParcelableTest, RemoteParentAndChildBothRecordedInAFullTable)
{
    Parcel parcel;
    Item first(1, true);
    ASSERT_TRUE(parcel.WriteParcelable(&first));
    ASSERT_TRUE(parcel.WriteParcelable(&first));
    ASSERT_EQ(parcel.GetOffsetsSize(), 2u); // of the 3 entries of the first table
    Item child(9, true);
    Parent parent(child, false);
    ASSERT_TRUE(parcel.WriteParcelable(&parent));
    EXPECT_EQ(OffsetsOf(parcel), (std::vector<uint64_t>{4, 12, 24, 20}));
}

TEST(ParcelableTest, WriteRemoteObjectRefusals)
{
    Parcel parcel;
    Item local(1, false);
    EXPECT_FALSE(parcel.WriteRemoteObject(nullptr));
    EXPECT_FALSE(parcel.WriteRemoteObject(&local));
    // Both refusals come before anything is written, so a null or a local object leaves not even a
    // marker behind.
    EXPECT_EQ(parcel.GetDataSize(), 0u);
}

TEST(ParcelableTest, StrongParcelableIsHeldUntilTheObjectsAreCleared)
{
    int destroyed = 0;
    Parcel parcel;
    {
        sptr<Parcelable> remote(new Item(4, true, &destroyed));
        ASSERT_TRUE(parcel.WriteStrongParcelable(remote));
        EXPECT_TRUE(static_cast<Item *>(remote.GetRefPtr())->Holds());
        // One reference is the handle's, the other the parcel's.
        EXPECT_EQ(remote->GetSptrRefCount(), 2);
    }
    // The handle is gone by now, so only the parcel's reference keeps the object alive.
    EXPECT_EQ(destroyed, 0);
    // Drops the held references and the offsets but leaves the data bytes, which the size check at
    // the end still counts.
    parcel.ClearObjects();
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(parcel.GetOffsetsSize(), 0u);

    // A held local object is written but not kept.
    sptr<Parcelable> local(new Item(5, false, &destroyed));
    ASSERT_TRUE(parcel.WriteStrongParcelable(local));
    EXPECT_EQ(local->GetSptrRefCount(), 1);

    ASSERT_TRUE(parcel.WriteStrongParcelable(nullptr));
    // 8 bytes for the cleared remote object, 8 for the local one (marker and value each time) and
    // 4 for the null marker.
    EXPECT_EQ(DataOf(parcel).size(), 8u + 8u + 4u);
}

TEST(ParcelableTest, ParcelReleasesHeldObjectsWhenDestroyed)
{
    int destroyed = 0;
    {
        Parcel parcel;
        Item *item = new Item(4, true, &destroyed);
        // With the flag set by hand, even the plain WriteParcelable takes a reference.
        item->Hold();
        sptr<Parcelable> handle(item);
        ASSERT_TRUE(parcel.WriteParcelable(item));
        ASSERT_TRUE(parcel.WriteParcelable(item));
        // One reference from the handle and one for each write: the same object written twice is
        // held twice, and both references have to be released.
        EXPECT_EQ(item->GetSptrRefCount(), 3);
    }
    // The handle was declared after the parcel and so goes first. The parcel then gives back its
    // two references, and the object dies exactly once.
    EXPECT_EQ(destroyed, 1);
}

TEST(ObjectOffsetTest, TableRules)
{
    Parcel parcel;
    ASSERT_TRUE(parcel.WriteBuffer(Bytes(48).data(), 48));
    // No room yet: refused instead of written past the table.
    EXPECT_FALSE(parcel.WriteObjectOffset(0));
    ASSERT_TRUE(parcel.EnsureObjectsCapacity());
    EXPECT_TRUE(parcel.WriteObjectOffset(0));
    // The table still has room here, so it is the duplicate that is refused.
    EXPECT_FALSE(parcel.WriteObjectOffset(0));
    EXPECT_FALSE(parcel.WriteObjectOffset(49));
    // An offset equal to the data size is still accepted; 49 is the first one beyond the 48 bytes.
    EXPECT_TRUE(parcel.WriteObjectOffset(48));
    EXPECT_TRUE(parcel.WriteObjectOffset(24));
    // The table holds 3 entries now.
    EXPECT_FALSE(parcel.WriteObjectOffset(8));
    EXPECT_EQ(parcel.GetOffsetsSize(), 3u);
    ASSERT_TRUE(parcel.EnsureObjectsCapacity());
    // The same offset was refused a moment ago for lack of room. Growing the table keeps the
    // earlier entries, and the order stays that of writing, not of value.
    EXPECT_TRUE(parcel.WriteObjectOffset(8));
    const auto *table = reinterpret_cast<const uint64_t *>(parcel.GetObjectOffsets());
    EXPECT_EQ(table[0], 0u);
    EXPECT_EQ(table[1], 48u);
    EXPECT_EQ(table[2], 24u);
    EXPECT_EQ(table[3], 8u);
}

TEST(ObjectOffsetTest, InjectOffsetsLeavesOutRefusedOnes)
{
    Parcel parcel;
    ASSERT_TRUE(parcel.WriteBuffer(Bytes(64).data(), 64));
    // The second 24 is a duplicate and 100 lies beyond the 64 bytes, so 8 of the 10 entries
    // remain, in their given order. The table grows during the call; no capacity was requested
    // before.
    const uint64_t offsets[] = {0, 24, 24, 100, 40, 8, 16, 32, 48, 56};
    parcel.InjectOffsets(reinterpret_cast<uintptr_t>(offsets), 10);
    ASSERT_EQ(parcel.GetOffsetsSize(), 8u);
    const auto *table = reinterpret_cast<const uint64_t *>(parcel.GetObjectOffsets());
    const uint64_t expected[] = {0, 24, 40, 8, 16, 32, 48, 56};
    for (size_t i = 0; i < 8; ++i) {
        EXPECT_EQ(table[i], expected[i]) << i;
    }
    // A zero address is ignored whatever the count says, and the existing table stays as it is.
    parcel.InjectOffsets(0, 3);
    EXPECT_EQ(parcel.GetOffsetsSize(), 8u);
}

// Cutting the data (RewindWrite, or SetDataSize below the cursor) drops the
// offsets that lay in what was cut; a cut at the end cuts nothing, and an
// offset recorded there stays.
TEST(ObjectOffsetTest, CuttingTheDataDropsTheOffsetsOfTheCutPart)
{
    const struct {
        size_t cutTo;
        std::vector<uint64_t> kept;
    } cases[] = {
        {32, {0, 24, 8, 32}}, {25, {0, 24, 8}}, {24, {0, 8}}, {9, {0, 8}}, {8, {0}}, {0, {}},
    };
    const struct {
        const char *name;
        bool (Parcel::*cut)(size_t);
    } cuts[] = {{"RewindWrite", &Parcel::RewindWrite}, {"SetDataSize", &Parcel::SetDataSize}};
    for (const auto &cut : cuts) {
        for (const auto &c : cases) {
            Parcel parcel;
            ASSERT_TRUE(parcel.WriteBuffer(Bytes(32).data(), 32));
            const uint64_t offsets[] = {0, 24, 8, 32};
            parcel.InjectOffsets(reinterpret_cast<uintptr_t>(offsets), 4);
            ASSERT_EQ(parcel.GetOffsetsSize(), 4u);
            ASSERT_TRUE((parcel.*cut.cut)(c.cutTo));
            EXPECT_EQ(OffsetsOf(parcel), c.kept) << cut.name << " " << c.cutTo;

            ASSERT_TRUE(parcel.WriteBuffer(Bytes(32, 0xEE).data(), 32));
            for (uint64_t offset : offsets) {
                ASSERT_TRUE(parcel.RewindRead(offset));
                const bool kept = std::find(c.kept.begin(), c.kept.end(), offset) != c.kept.end();
                EXPECT_EQ(parcel.CheckOffsets(), kept) << cut.name << " " << c.cutTo << " " << offset;
            }
        }
    }
}

// An object recorded at the cursor needs a whole record before the end of
// the data.
TEST(ObjectOffsetTest, CheckOffsetsNeedsRoomForARecord)
{
    for (size_t size : {size_t{23}, size_t{24}, size_t{25}}) {
        Parcel parcel;
        ASSERT_TRUE(parcel.WriteBuffer(Bytes(8 + size).data(), 8 + size));
        ASSERT_TRUE(parcel.RewindWrite(8 + size));
        ASSERT_TRUE(parcel.EnsureObjectsCapacity());
        ASSERT_TRUE(parcel.WriteObjectOffset(8));
        parcel.SkipBytes(8);
        EXPECT_EQ(parcel.CheckOffsets(), size >= 24) << size;
    }
}

TEST(ObjectOffsetTest, CheckOffsets)
{
    Parcel parcel;
    // 52 bytes are 4 in front plus two stretches of 24, so the cursor can stand at 28 with exactly
    // 24 bytes left.
    ASSERT_TRUE(parcel.WriteBuffer(Bytes(52).data(), 52));
    ASSERT_TRUE(parcel.EnsureObjectsCapacity());
    ASSERT_TRUE(parcel.WriteObjectOffset(4));
    // The check looks at the read cursor, which is still at 0, while the only recorded offset is
    // 4.
    EXPECT_FALSE(parcel.CheckOffsets());
    parcel.SkipBytes(4);
    EXPECT_TRUE(parcel.CheckOffsets());
    parcel.SkipBytes(24);
    EXPECT_TRUE(parcel.GetReadableBytes() == 24u);
    // There is room for 24 bytes at cursor 28, so the refusal comes from the missing table entry
    // alone.
    EXPECT_FALSE(parcel.CheckOffsets());
    // Fewer than 24 bytes left: no record can lie there.
    parcel.SkipBytes(4);
    EXPECT_FALSE(parcel.CheckOffsets());
}

} // namespace
